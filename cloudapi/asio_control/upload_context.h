// One file that a project sync sends: where it lies, where it goes on the
// server, and the content hash the sync found for it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "halvex/util/paths/paths.h"
#include "halvex/util/sync/safe_queue.h"

struct hlvAsioUploadContext {
  hlvAsioUploadContext(std::u16string clientPath_, std::u16string serverPath_, std::u16string relPath_,
                       std::string sha1Hash_, uint64_t size_)
      : clientPath(std::move(clientPath_)),
        serverPath(std::move(serverPath_)),
        relPath(std::move(relPath_)),
        sha1Hash(std::move(sha1Hash_)),
        size(size_) {
    if (size == 0) {
      int64_t onDisk = hlvFileSizeW(clientPath);
      size = onDisk > 0 ? static_cast<uint64_t>(onDisk) : 0;
    }
  }

  std::u16string clientPath;
  std::u16string serverPath;  // the entry's server path + "/" + relPath
  std::u16string relPath;
  std::string sha1Hash;  // 40 upper-case hex digits, or empty when unknown
  uint64_t size;
};

using hlvAsioUploadQueue = hlvSafeVector<std::shared_ptr<hlvAsioUploadContext>>;
