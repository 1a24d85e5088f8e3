// Whole-folder transfers over one message client: a pool of workers takes
// files from a shared queue and moves each over a TLS file connection of its
// own when the transfer JSON names a file server, else over the message
// connection. Every folder transfer ends with a JSON summary report.
#pragma once

#include <cstdint>
#include <string>

#include "cloudapi/asio_control/upload_context.h"
#include "halvex/util/json/json.h"
#include "halvex/util/sync/safe_queue.h"

class hlvAsioClient;

// The member as a count: 0 when it is missing, not a number, negative or
// 2^64 and above; a fraction is cut off. Peers send counts as integers or
// doubles.
uint64_t hlvAsioJsonUnsigned(const hlvJson& object, const char* key);

// Downloads every server file of `names` into `clientFolder`, keeping each
// file's place below `serverFolder`. Names that would leave the client
// folder are refused and listed as failures.
bool hlvAsioDownloadDir(hlvAsioClient& client, const std::string& transferId, const std::u16string& serverFolder,
                        hlvFileQueue& names, const std::u16string& clientFolder, uint32_t checkFlags,
                        const std::string& transferJson, std::string& reportText);

// Uploads every queued file. Each file is sent with its own copy of the
// transfer JSON; a hashed file's copy also carries its relPath, sha1Hash,
// clientPath and modTime. The first failed file stops every worker after
// its current file.
bool hlvAsioUploadDir(hlvAsioClient& client, const std::string& transferId, const std::u16string& clientFolder,
                      hlvAsioUploadQueue& uploads, const std::u16string& serverFolder, uint32_t checkFlags,
                      const std::string& transferJson, std::string& reportText);
