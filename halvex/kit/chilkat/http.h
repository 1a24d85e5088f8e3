// HTTPS downloads. Only "https" addresses are fetched (redirects too); a
// plain "http" address is refused. Certificates and host names are checked
// against the system's trusted authorities and the extra CA file of the
// setting tls.ca_file.
#pragma once

#include <cstdint>

// Progress of a download: the address being fetched, percent done (0 while
// the total is unknown), bytes received and expected (0 when unknown). The
// values never go down from one call to the next; the last call of a
// successful download reports 100.
typedef void (*HLV_HTTP_PROGRESS)(const char* address, unsigned percent, uint64_t bytesDone,
                                  uint64_t bytesTotal, void* user);

// Fetches the address into the destination file: the content length is asked
// first (HEAD), then the body is received into a private temporary file
// beside the destination, which replaces the destination only when the whole
// body arrived. 1 on success; 0 on any failure (refused address, error status
// such as 404, TLS failure, stalled transfer), leaving no new file and any
// existing destination as it was. The progress callback may be null.
int hlvChilkatHttpDownload(const char* address, const char* destinationPath, HLV_HTTP_PROGRESS progress,
                           void* user);
// As hlvChilkatHttpDownload, also failing (logged, no new file) when the
// announced length or the body passes maxBytes.
int hlvChilkatHttpDownloadLimited(const char* address, const char* destinationPath, uint64_t maxBytes,
                                  HLV_HTTP_PROGRESS progress, void* user);

// The content length the server announces for the address (HEAD request);
// -1 when the request fails or the server gives none.
int64_t hlvChilkatHttpContentLength(const char* address);
