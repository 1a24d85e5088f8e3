#include "cloudapi/asio/file_transfer_support.h"

#include <cstring>

#include "halvex/core/digest.h"
#include "halvex/core/store.h"
#include "halvex/files/files.h"
#include "halvex/util/paths/paths.h"
#include "halvex/util/text/format.h"
#include "halvex/util/text/strings.h"

const char* const kAsioZeroByteReason = "file has zero bytes";

bool asioCheckAgainstServer(zqv::net::message<unsigned int>& last, uint32_t checkFlags,
                            const std::u16string& localFile, hlvJson& report) {
  bool ok = true;
  if (checkFlags & ASIO_CHECK_SIZE) {
    uint64_t serverSize = 0;
    if (!last.pop(serverSize)) {
      report["sizeMismatch"] = "server sent no file size";
      ok = false;
    } else {
      report["serverFileSize"] = serverSize;
      int64_t localSize = hlvFileSizeW(localFile);
      if (localSize < 0 || static_cast<uint64_t>(localSize) != serverSize) {
        report["sizeMismatch"] = "server size does not match client side ";
        ok = false;
      }
    }
  }
  if (checkFlags & ASIO_CHECK_HASH) {
    std::string serverHash;
    if (!last.popString(serverHash)) {
      report["hashMismatch"] = "server sent no SHA-1 hash";
      return false;
    }
    if (hlvFileAccessW(localFile.c_str(), 0) == 0) {
      CStore store;
      const char* hash = hlvSha1FileW(localFile.c_str(), &store);
      std::string clientHash = hash ? hash : "";
      report["clientHash"] = clientHash;
      report["serverHash"] = serverHash;
      if (clientHash.empty() || clientHash != serverHash) {
        report["hashMismatch"] = "SHA-1 of the client file differs from the server's";
        ok = false;
      }
    }
  }
  return ok;
}

void asioReportRate(hlvJson& report, uint64_t bytes, double seconds) {
  report["transfer(sec)"] = seconds;
  report["bitrate"] = hlvTransferRateText(bytes, seconds);
  report["byterate"] = hlvByteRateText(bytes, seconds);
}

asioPartialFile::asioPartialFile(hlvLocalTargetW target)
    : target_(std::move(target)), partialName_(target_.name() + ".partial"),
      partial_(target_.valid() ? target_.path() + u".partial" : std::u16string()) {}

asioPartialFile::~asioPartialFile() {
  close();
  // Only a file this download made goes; whatever stood in its way stays.
  if (!committed_ && opened_) hlvConfinedRemove(folder_.get(), partialName_);
}

bool asioPartialFile::open() {
  close();
  if (!folder_) folder_ = target_.openFolder();
  if (folder_) file_ = hlvConfinedFopen(folder_.get(), partialName_, HLV_CONFINED_WRITE);
  opened_ = opened_ || file_ != nullptr;
  return file_ != nullptr;
}

bool asioPartialFile::write(const void* bytes, size_t count) {
  if (!file_) return false;
  return count == 0 || std::fwrite(bytes, 1, count, file_) == count;
}

void asioPartialFile::close() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
}

bool asioPartialFile::commit() {
  close();
  if (!folder_ || hlvConfinedRename(folder_.get(), partialName_, target_.name()) != HLV_CONFINED_OK) return false;
  committed_ = true;
  return true;
}

bool asioLocalPathBelow(const std::u16string& folder, const std::u16string& serverName, std::u16string& out) {
  hlvLocalTargetW target(folder, serverName);
  if (!target.valid()) return false;
  out = target.path();
  return true;
}

bool asioCheckFinishedDownload(zqv::net::message<unsigned int>& last, uint32_t checkFlags,
                               asioPartialFile& target, uint64_t received, uint64_t expected,
                               hlvJson& report) {
  target.close();
  bool ok = asioCheckAgainstServer(last, checkFlags, target.path(), report) && received == expected;
  if (received != expected && !report.contains("sizeMismatch"))
    report["sizeMismatch"] = "received size does not match the announced size";
  return ok;
}

asioFilePtr asioOpenUploadSource(const std::u16string& clientFile, hlvJson& report,
                                 uint64_t* size) {
  asioFilePtr source(std::fopen(hlvWideToUtf8(clientFile).c_str(), "rb"));
  int64_t length = source ? hlvFileSizeW(clientFile) : -1;
  if (!source || length < 0) {
    report["abortReason"] = "can't open source file";
    return nullptr;
  }
  if (length == 0) {
    report["clientFileSize"] = 0;
    report["abortReason"] = kAsioZeroByteReason;
    return nullptr;
  }
  *size = static_cast<uint64_t>(length);
  return source;
}
