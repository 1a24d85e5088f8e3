// Container files: one stream per file, under the library's file lock.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <string>

#include "halvex/container/container_internal.h"
#include "halvex/core/log.h"

std::mutex& _hlvContainerFileLock() {
  static auto* lock = new std::mutex();
  return *lock;
}

bool _hlvReadWholeFile(const char* path, std::string* bytes) {
  bytes->clear();
  int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info;
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return false;
  }
  bytes->resize(static_cast<size_t>(info.st_size));
  size_t done = 0;
  while (done < bytes->size()) {
    ssize_t n = ::read(fd, bytes->data() + done, bytes->size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  ::close(fd);
  bytes->resize(done);
  return true;
}

bool _hlvWriteWholeFile(const char* path, const void* bytes, size_t length) {
  int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  // An existing file keeps its mode through O_CREAT; stored records are the
  // owner's alone.
  ::fchmod(fd, 0600);
  const char* p = static_cast<const char*>(bytes);
  size_t done = 0;
  while (done < length) {
    ssize_t n = ::write(fd, p + done, length - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  bool ok = done == length;
  if (::close(fd) != 0) ok = false;
  return ok;
}

HLV_CONTAINER* hlvContainerFileLoad(const char* path) {
  if (!path) return nullptr;
  std::string bytes;
  {
    std::lock_guard<std::mutex> lock(_hlvContainerFileLock());
    if (!_hlvReadWholeFile(path, &bytes)) return nullptr;
  }
  if (bytes.empty()) return nullptr;
  HLV_CONTAINER* container = _hlvStreamDecode(bytes.data(), bytes.size(), false, nullptr, __FILE__, __LINE__);
  if (!container) hlvLogError("hlvContainerFileLoad(): '%s' holds no container stream\n", path);
  return container;
}

int hlvContainerFileSave(HLV_CONTAINER* container, const char* path) {
  if (!_hlvContainerValid(container) || !path) return 0;
  size_t length = 0;
  uint8_t* stream = hlvContainerStreamCreate(container, &length);
  if (!stream) return 0;
  bool ok;
  {
    std::lock_guard<std::mutex> lock(_hlvContainerFileLock());
    ok = _hlvWriteWholeFile(path, stream, length);
  }
  hlvContainerStreamFree(stream);
  if (!ok) hlvLogError("hlvContainerFileSave(): cannot write '%s'\n", path);
  return ok ? 1 : 0;
}
