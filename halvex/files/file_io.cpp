// Single files: existence, size, time, whole-file reads and writes, deletes.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "halvex/core/alloc.h"
#include "halvex/core/log.h"
#include "halvex/core/random.h"
#include "halvex/core/settings.h"
#include "halvex/core/store.h"
#include "halvex/files/files.h"
#include "halvex/files/local_path.h"

namespace {

// 1 MiB, the largest piece hlvRandomFile hands to one _writeAll call.
constexpr size_t kRandomBlockSize = 1u << 20;

// Closes a descriptor when the scope ends.
class FileDescriptor {
 public:
  // Takes ownership of the descriptor. A negative value from a failed open is accepted, and the
  // destructor then closes nothing.
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  // With a copy, two destructors would close the same number, which by then may belong to another
  // open file.
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }
  // Closes now and reports whether the close succeeded (a late write error
  // shows only here on some file systems).
  bool close() {
    // The member is cleared before the close, so the destructor can't close the number a second
    // time, even when this close fails. Closing twice reports success.
    int fd = fd_;
    fd_ = -1;
    return fd < 0 || ::close(fd) == 0;
  }

 private:
  int fd_;
};

// stat follows links, so size, time and folder checks describe the link's target, while the delete
// calls look at the entry itself with lstat.
bool _statLocal(const std::string& local, struct stat* info) {
  return !local.empty() && ::stat(local.c_str(), info) == 0;
}

int _access(const std::string& local, int mode) {
  if (local.empty()) return -1;
  return ::access(local.c_str(), mode) == 0 ? 0 : -1;
}

// -1 stands for a folder or a file that can't be examined, which keeps it apart from 0, the size
// of an existing empty file.
int64_t _size(const std::string& local) {
  struct stat info;
  if (!_statLocal(local, &info) || S_ISDIR(info.st_mode)) return -1;
  return static_cast<int64_t>(info.st_size);
}

uint32_t _modTime(const std::string& local) {
  struct stat info;
  if (!_statLocal(local, &info)) return 0;
  return static_cast<uint32_t>(info.st_mtim.tv_sec);
}

// write may take fewer bytes than asked: if 4096 of 10000 are taken, next moves on by 4096 and the
// loop goes round with 5904 left. A signal (EINTR) only repeats the call. On failure errno is left
// as write set it, for the caller's log line. Length 0 succeeds without touching bytes, which may
// then be null.
bool _writeAll(int fd, const void* bytes, size_t length) {
  const char* next = static_cast<const char*>(bytes);
  while (length > 0) {
    ssize_t written = ::write(fd, next, length);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    next += written;
    length -= static_cast<size_t>(written);
  }
  return true;
}

bool _readAll(int fd, char* buffer, size_t length) {
  while (length > 0) {
    ssize_t got = ::read(fd, buffer, length);
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // End of file before length bytes means the file became shorter after its size was taken, and
    // a partly filled buffer must not pass as the whole.
    if (got == 0) return false;
    buffer += got;
    length -= static_cast<size_t>(got);
  }
  return true;
}

// The whole regular file in a new tracked buffer with a zero byte after it;
// null for missing, empty, unreadable or short files.
char* _readWhole(const char* path, size_t* length, const char* caller) {
  // Cleared first, so that each early return below leaves the caller with length 0 beside the
  // null.
  if (length) *length = 0;
  std::string local = _hlvLocalPath(path);
  if (local.empty()) return nullptr;
  FileDescriptor fd(::open(local.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return nullptr;
  struct stat info;
  // The check is made on the open descriptor, so it describes the very file that is read, even if
  // the path is replaced meanwhile. Files that report size 0, as many under /proc do, give null
  // too.
  if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= 0)
    return nullptr;
  size_t size = static_cast<size_t>(info.st_size);
  // The extra byte holds the closing zero, which lets text callers use the buffer as a C string;
  // *length doesn't count it.
  char* buffer = static_cast<char*>(hlvMalloc(size + 1));
  if (!buffer) {
    hlvLogError("%s: no memory for %zu bytes of '%s'", caller, size, local.c_str());
    return nullptr;
  }
  if (!_readAll(fd.get(), buffer, size)) {
    hlvLogError("%s: '%s' could not be read completely", caller, local.c_str());
    hlvFree(buffer);
    return nullptr;
  }
  buffer[size] = 0;
  if (length) *length = size;
  return buffer;
}

// Waits until the file shows the expected size, a second at a time.
void _waitForSize(const std::string& local, size_t expected) {
  // Gives up silently after the configured number of checks, so the caller's result doesn't depend
  // on it. With 0 the size isn't checked at all.
  int64_t attempts = hlvSettingInt(HLV_SETTING_FILES_WRITE_WAIT_SECONDS);
  for (int64_t i = 0; i < attempts; ++i) {
    if (_size(local) == static_cast<int64_t>(expected)) return;
    _hlvFilesWaitMs(1000);
  }
}

// A link whose target is gone still counts as present, because lstat looks at the link. Errors
// other than ENOENT, such as a denied folder, don't count as missing either.
bool _isMissing(const std::string& local) {
  struct stat info;
  return ::lstat(local.c_str(), &info) != 0 && errno == ENOENT;
}

// False for a link to a folder, so the delete calls may unlink such a link.
bool _isFolderEntry(const std::string& local) {
  struct stat info;
  return ::lstat(local.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

int hlvFileAccess(const char* path, int mode) { return _access(_hlvLocalPath(path), mode); }
int hlvFileAccessW(const char16_t* path, int mode) { return _access(_hlvLocalPathW(path), mode); }

bool hlvIsDirectory(const char* path) {
  struct stat info;
  return _statLocal(_hlvLocalPath(path), &info) && S_ISDIR(info.st_mode);
}

int64_t hlvFileSize64(const char* path) { return _size(_hlvLocalPath(path)); }
int64_t hlvFileSize64W(const char16_t* path) { return _size(_hlvLocalPathW(path)); }

uint32_t hlvFileModTime(const char* path) { return _modTime(_hlvLocalPath(path)); }
uint32_t hlvFileModTimeW(const char16_t* path) { return _modTime(_hlvLocalPathW(path)); }

FILE* hlvFileOpen(const char* path, const char* mode) {
  std::string local = _hlvLocalPath(path);
  if (local.empty() || !mode) return nullptr;
  return std::fopen(local.c_str(), mode);
}

int hlvFileSeek(FILE* file, int64_t offset) {
  if (!file || offset < 0) return -1;
  return fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0 ? 0 : -1;
}

// The caller releases the buffer with hlvFree. An empty file gives null, just like a missing one.
char* hlvFileReadText(const char* path) { return _readWhole(path, nullptr, "hlvFileReadText"); }

// Without a store nothing would own the buffer, so the file isn't even read.
const char* hlvFileReadTextStore(const char* path, CStore* store) {
  if (!store) return nullptr;
  return static_cast<const char*>(store->adopt(_readWhole(path, nullptr, "hlvFileReadTextStore")));
}

void* hlvFileReadAll(const char* path, size_t* length) {
  return _readWhole(path, length, "hlvFileReadAll");
}

// The string is built from the length, so zero bytes inside the file are kept. An empty result may
// mean an empty file or a failed read.
std::string hlvReadFileText(const char* path) {
  size_t length = 0;
  char* text = _readWhole(path, &length, "hlvReadFileText");
  if (!text) return {};
  std::string result(text, length);
  hlvFree(text);
  return result;
}

namespace {

// An existing file keeps its mode through O_CREAT; `ownerOnly` takes every
// other access away from it too, and refuses to write through a link.
bool writeWholeFile(const char* path, const void* bytes, size_t length, bool ownerOnly) {
  std::string local = _hlvLocalPath(path);
  // Null bytes are allowed with length 0, which creates or truncates to an empty file.
  if (local.empty() || (!bytes && length > 0)) return false;
  const int flags = O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | (ownerOnly ? O_NOFOLLOW : 0);
  FileDescriptor fd(::open(local.c_str(), flags, 0600));
  if (fd.get() < 0) {
    hlvLogError("hlvFileWrite: cannot create '%s': %s", local.c_str(), std::strerror(errno));
    return false;
  }
  // The order matters: an existing file loses its wider mode before the first byte is written, and
  // the close comes last because it can still report a write error. If an earlier step fails, the
  // destructor closes the descriptor.
  if ((ownerOnly && ::fchmod(fd.get(), 0600) != 0) || !_writeAll(fd.get(), bytes, length) || !fd.close()) {
    hlvLogError("hlvFileWrite: writing '%s' failed: %s", local.c_str(), std::strerror(errno));
    return false;
  }
  _waitForSize(local, length);
  return true;
}

}  // namespace

bool hlvFileWrite(const char* path, const void* bytes, size_t length) {
  return writeWholeFile(path, bytes, length, false);
}

bool hlvFileWritePrivate(const char* path, const void* bytes, size_t length) {
  return writeWholeFile(path, bytes, length, true);
}

bool hlvFileWriteText(const char* path, const char* text) {
  // Empty text is refused before the file is opened, so an existing file keeps its content.
  if (!text || !*text) return false;
  return hlvFileWrite(path, text, std::strlen(text));
}

uint64_t hlvRandomFile(const char* path, uint64_t length) {
  std::string local = _hlvLocalPath(path);
  if (local.empty()) return 0;
  std::vector<unsigned char> block(kRandomBlockSize);
  // The random block is filled before the open, so a failure here leaves an existing file
  // untouched.
  if (!hlvCryptoRandomBytes(block.data(), block.size())) return 0;
  FileDescriptor fd(::open(local.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
  if (fd.get() < 0) {
    hlvLogError("hlvRandomFile: cannot create '%s': %s", local.c_str(), std::strerror(errno));
    return 0;
  }
  uint64_t written = 0;
  bool ok = true;
  while (ok && written < length) {
    // For 2,500,000 bytes the pieces are 1,048,576, 1,048,576 and 402,848. Each is taken from the
    // start of the same block, so content repeats after 1 MiB.
    size_t piece = static_cast<size_t>(std::min<uint64_t>(length - written, block.size()));
    ok = _writeAll(fd.get(), block.data(), piece);
    if (ok) written += piece;
  }
  // The close stands first so that it runs even after a failed write.
  ok = fd.close() && ok;
  if (!ok) {
    hlvLogError("hlvRandomFile: writing '%s' failed: %s", local.c_str(), std::strerror(errno));
    ::unlink(local.c_str());
    return 0;
  }
  return written;
}

int hlvFileDelete(const char* path) {
  std::string local = _hlvLocalPath(path);
  // 1 is returned only if the entry was there at the start. A missing file gives 0 here, while one
  // that vanishes during the attempts below counts as deleted.
  if (local.empty() || _isMissing(local) || _isFolderEntry(local)) return 0;
  int64_t attempts = hlvSettingInt(HLV_SETTING_FILES_DELETE_ATTEMPTS);
  uint32_t pause = static_cast<uint32_t>(hlvSettingInt(HLV_SETTING_FILES_DELETE_RETRY_MS));
  for (int64_t attempt = 1; attempt <= attempts; ++attempt) {
    if (::unlink(local.c_str()) == 0 || errno == ENOENT) return 1;
    // Pauses fall between attempts, not after the last: 3 attempts make 2 pauses.
    if (attempt < attempts) _hlvFilesWaitMs(pause);
  }
  hlvLogError("hlvFileDelete: '%s' is still present: %s", local.c_str(), std::strerror(errno));
  return 0;
}

int hlvFileDeleteForce(const char* path) {
  std::string local = _hlvLocalPath(path);
  if (local.empty() || _isFolderEntry(local)) return 0;
  if (::unlink(local.c_str()) == 0) return 1;
  if (errno == ENOENT) return 0;
  struct stat info;
  // chmod follows links and would change the target's mode, so links are left out. Otherwise owner
  // write is added to the existing bits: 0444 becomes 0644.
  if (::lstat(local.c_str(), &info) == 0 && !S_ISLNK(info.st_mode))
    ::chmod(local.c_str(), (info.st_mode & 07777) | S_IWUSR);
  if (::unlink(local.c_str()) == 0) return 1;
  hlvLogError("hlvFileDeleteForce: cannot delete '%s': %s", local.c_str(), std::strerror(errno));
  return 0;
}

int hlvFileDeleteWait(const char* path, unsigned seconds) {
  std::string local = _hlvLocalPath(path);
  if (local.empty() || _isFolderEntry(local)) return 0;
  // The first attempt comes at once and one more after each second: with seconds = 3 there are up
  // to four attempts and three waits, with 0 a single attempt. Unlike in hlvFileDelete, a file
  // that was missing from the start counts as success.
  for (unsigned waited = 0;; ++waited) {
    if (::unlink(local.c_str()) == 0 || _isMissing(local)) return 1;
    if (waited >= seconds) break;
    _hlvFilesWaitMs(1000);
  }
  hlvLogError("hlvFileDeleteWait: '%s' is still present after %u s", local.c_str(), seconds);
  return 0;
}
