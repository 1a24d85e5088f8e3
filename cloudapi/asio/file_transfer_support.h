// Pieces shared by the per-file transfers of the message connection and of
// the TLS file connection: the size and hash checks against the server's
// last message, the file a download is written to before it is complete,
// and local paths built from names that the server sends.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "cloudapi/asio/message.h"
#include "halvex/util/json/json.h"
#include "halvex/util/paths/local_target.h"

// Progress of a file connection: phase 0 at the start (0, 0), 1 after each
// chunk (chunk length, total), 2 at the end (total, total).
using asioProgressFn = std::function<void(int phase, const std::string& transferJson, uint64_t a, uint64_t b)>;

// The per-file result of an upload that has nothing to send: such a file is
// reported on its own instead of passing for a transfer.
extern const char* const kAsioZeroByteReason;

// Checks the server's size (check bit 1, popped first) and SHA-1 (bit 0)
// from `last` against the local file, writing "serverFileSize",
// "sizeMismatch", "clientHash", "serverHash" and "hashMismatch" into the
// report. False when a check fails or the server left its value out.
bool asioCheckAgainstServer(zqv::net::message<unsigned int>& last, uint32_t checkFlags,
                            const std::u16string& localFile, hlvJson& report);

// The report's timing members for `bytes` moved in `seconds`.
void asioReportRate(hlvJson& report, uint64_t bytes, double seconds);

// A download lands in "<target>.partial" and takes the target's name only
// when it has passed every check; otherwise it is removed, so that a broken
// or mismatched transfer never shows up as the file (nor replaces an older
// complete copy). Both names are opened, renamed and removed below the
// target's folder without following a link.
class asioPartialFile {
 public:
  explicit asioPartialFile(hlvLocalTargetW target);
  ~asioPartialFile();
  asioPartialFile(const asioPartialFile&) = delete;
  asioPartialFile& operator=(const asioPartialFile&) = delete;

  bool open();
  bool write(const void* bytes, size_t count);
  void close();
  // Closes and renames to the target; false when the rename fails.
  bool commit();
  const std::u16string& path() const { return partial_; }

 private:
  hlvLocalTargetW target_;
  std::string partialName_;
  std::u16string partial_;
  hlvConfinedRootPtr folder_;
  std::FILE* file_ = nullptr;
  bool opened_ = false;
  bool committed_ = false;
};

// Closes a download after its last chunk and checks it: the server's checks
// as asioCheckAgainstServer, and in any case the received size against the
// announced one (a short or long file is no complete file, whatever checks
// were asked for).
bool asioCheckFinishedDownload(zqv::net::message<unsigned int>& last, uint32_t checkFlags,
                               asioPartialFile& target, uint64_t received, uint64_t expected,
                               hlvJson& report);

struct asioFileCloser {
  void operator()(std::FILE* file) const {
    if (file) std::fclose(file);
  }
};
using asioFilePtr = std::unique_ptr<std::FILE, asioFileCloser>;

// Opens an upload's source and reads its size. A file that cannot be opened
// or is empty gives null, with "abortReason" (and for an empty file
// "clientFileSize" 0) written into the report: an empty file is reported on
// its own, never sent.
asioFilePtr asioOpenUploadSource(const std::u16string& clientFile, hlvJson& report,
                                 uint64_t* size);

// `folder` + "/" + the server's relative name (either separator), refused
// (false) when the name is empty, absolute, has a drive letter, a NUL, or a
// "." or ".." component (see hlvConfinedCheckName). Text only: files are
// written through hlvLocalTargetW, which also refuses links on the way.
bool asioLocalPathBelow(const std::u16string& folder, const std::u16string& serverName, std::u16string& out);
