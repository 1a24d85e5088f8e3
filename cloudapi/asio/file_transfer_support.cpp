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

asioPartialFile::asioPartialFile(std::u16string target) : target_(std::move(target)), partial_(target_ + u".partial") {}

asioPartialFile::~asioPartialFile() {
  close();
  if (!committed_) std::remove(hlvWideToUtf8(partial_).c_str());
}

bool asioPartialFile::open() {
  close();
  try {
    file_ = std::fopen(hlvWideToUtf8(partial_).c_str(), "wb");
  } catch (const std::exception&) {
    file_ = nullptr;
  }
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
  if (std::rename(hlvWideToUtf8(partial_).c_str(), hlvWideToUtf8(target_).c_str()) != 0) return false;
  committed_ = true;
  return true;
}

bool asioLocalPathBelow(const std::u16string& folder, const std::u16string& serverName, std::u16string& out) {
  if (serverName.empty() || folder.empty()) return false;
  if (serverName[0] == u'/' || serverName[0] == u'\\') return false;
  if (serverName.size() >= 2 && serverName[1] == u':') return false;
  if (serverName.find(u'\0') != std::u16string::npos) return false;
  std::u16string joined = folder;
  while (joined.size() > 1 && joined.back() == u'/') joined.pop_back();
  size_t start = 0;
  bool any = false;
  while (start <= serverName.size()) {
    size_t end = serverName.find_first_of(u"/\\", start);
    if (end == std::u16string::npos) end = serverName.size();
    std::u16string part = serverName.substr(start, end - start);
    if (part == u"." || part == u"..") return false;
    if (!part.empty()) {
      joined += u'/';
      joined += part;
      any = true;
    }
    start = end + 1;
  }
  if (!any) return false;
  out = std::move(joined);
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
