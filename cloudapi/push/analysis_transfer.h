// The work the server asks the client to do on its behalf: a JSON request
// with a member "request" ("echo", "analysisTransferScene",
// "analysisTransferAssets", "archiveImageDownload", "jobUpdated",
// "analyseScene"). It arrives as a QUIC GET_JSON of code 582
// (quic_session.h: acknowledged at once, carried out on a detached thread,
// answered by a POST_JSON of code 582) or as a JSON push on the push channel
// (push_channel.h: answered on the channel). The answer is the request
// object itself with members added, removed or changed.
//
// Local paths in a request are the server's choice: they are taken only
// below the account's folders (server_paths.h); a refused path fails that
// request's transfer and nothing is written or read there.
//
// Threads: a request runs synchronously on the caller's thread, its uploads
// included; their progress callbacks run on the upload workers. Log lines
// go to the cloud API log, channel KXD_API.
#pragma once

#include <cstdint>
#include <string>

#include "halvex/util/json/json.h"

// Carries out the request (changed in place) for the session's host and
// port; the answer text (indent 4), or "" for no answer. A member of the
// wrong JSON type raises the JSON accessors' error (no answer then).
std::string zqvCloudAnalysisTransferHandler(const std::string& host, uint32_t port, hlvJson& request);

// Body of the thread a 582 GET_JSON starts: runs the request and posts a
// non-empty answer on the token's session (none when it closed meanwhile).
void zqvCloudAnalysisAnswerThread(const std::string& sessionToken, const std::string& host, uint32_t port,
                                  const std::string& requestText);

// Where an upload's progress reports go, copied out of the request before
// the upload starts (the run may change the request meanwhile).
struct ZQV_CLOUD_ANALYSIS_PROGRESS {
  std::string server;
  uint32_t port = 0;
  hlvJson analysisProfileKey;
};
// The progress callback of the asset uploads (user: a
// ZQV_CLOUD_ANALYSIS_PROGRESS). Process-wide, at most one report per
// cloudapi.analysis_progress_ms (5 s, scaled), and always the final one
// (done equal to total): message 582 with the report in a JSON container on
// a connection handle of its own to the server and port.
void zqvCloudAnalysisUploadProgress(uint64_t done, uint64_t total, void* user);
