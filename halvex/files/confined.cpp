// Names below a root folder, resolved without links or "..": openat2 where
// the kernel has it, one openat per component otherwise.
#include "halvex/files/confined.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include "halvex/core/log.h"
#include "halvex/files/files.h"
#include "halvex/files/local_path.h"

struct HLV_CONFINED {
  int fd = -1;
  std::string path;
};

namespace {

std::atomic<bool> gOpenat2Wanted{true};
std::atomic<bool> gOpenat2Missing{false};

bool openat2Usable() { return gOpenat2Wanted && !gOpenat2Missing; }

// openat2 below dirFd; -1 with errno as openat2 sets it. A kernel without the
// call is remembered, and the component walk takes over for good.
int openBeneath(int dirFd, const std::string& name, int flags, mode_t mode) {
  struct open_how how {};
  how.flags = static_cast<uint64_t>(flags);
  how.mode = (flags & O_CREAT) ? mode : 0;
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
  long fd = ::syscall(SYS_openat2, dirFd, name.c_str(), &how, sizeof how);
  if (fd < 0 && errno == ENOSYS) gOpenat2Missing = true;
  return static_cast<int>(fd);
}

class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() { reset(); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }
  void reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_;
};

using Parts = std::vector<std::string_view>;

bool isSeparator(char c) { return c == '/' || c == '\\'; }

// The components of a name; the reason when the name is refused.
const char* splitName(std::string_view name, Parts* parts) {
  if (name.empty()) return "empty name";
  if (name.find('\0') != std::string_view::npos) return "NUL in the name";
  if (isSeparator(name[0])) return "absolute name";
  bool letter = (name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z');
  if (name.size() >= 2 && letter && name[1] == ':') return "drive letter";
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = start;
    while (end < name.size() && !isSeparator(name[end])) ++end;
    std::string_view part = name.substr(start, end - start);
    if (part == "." || part == "..") return "\".\" or \"..\" component";
    if (!part.empty()) parts->push_back(part);
    start = end + 1;
  }
  return parts->empty() ? "empty name" : nullptr;
}

std::string joinParts(const Parts& parts, size_t count) {
  std::string joined;
  for (size_t i = 0; i < count; ++i) {
    if (i) joined += '/';
    joined += parts[i];
  }
  return joined;
}

// What one call found: the result and, for a failure, why.
struct Outcome {
  int result = HLV_CONFINED_OK;
  std::string why;
  int error = 0;  // errno of a system failure
};

Outcome failed(int result, std::string why) { return {result, std::move(why), 0}; }

Outcome systemError(const std::string& what, int error) {
  return {HLV_CONFINED_IO, what + ": " + std::strerror(error), error};
}

// Why `shown` (component `part` of the folder dirFd) could not be opened as
// wanted, from the entry itself.
Outcome explain(int dirFd, const std::string& part, const std::string& shown, int openError,
                bool wantFolder) {
  struct stat info;
  if (::fstatat(dirFd, part.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) return failed(HLV_CONFINED_NOT_FOUND, "'" + shown + "' does not exist");
    return systemError("'" + shown + "'", errno);
  }
  if (S_ISLNK(info.st_mode)) return failed(HLV_CONFINED_LINK, "'" + shown + "' is a link");
  if (openError == EEXIST) return failed(HLV_CONFINED_EXISTS, "'" + shown + "' exists");
  if (wantFolder && !S_ISDIR(info.st_mode))
    return failed(HLV_CONFINED_WRONG_TYPE, "'" + shown + "' is not a folder");
  if (!wantFolder && !S_ISREG(info.st_mode))
    return failed(HLV_CONFINED_WRONG_TYPE, "'" + shown + "' is not a regular file");
  return systemError("'" + shown + "'", openError);
}

// The result of a call, with its one log line for a refusal or a failure.
int finish(const HLV_CONFINED* root, std::string_view name, const Outcome& outcome) {
  int result = outcome.result;
  if (result == HLV_CONFINED_OK || result == HLV_CONFINED_NOT_FOUND || result == HLV_CONFINED_EXISTS)
    return result;
  hlvLogError("confined: '%.*s' below '%s' refused: %s", static_cast<int>(name.size()), name.data(),
              root->path.c_str(), outcome.why.c_str());
  if (outcome.error) errno = outcome.error;
  return result;
}

// What openat2 refused, for when the walk finds nothing to blame.
Outcome openat2Refusal(const std::string& shown, int error) {
  if (error == ELOOP || error == EXDEV)
    return failed(HLV_CONFINED_LINK, "'" + shown + "' leads through a link");
  if (error == ENOTDIR) return failed(HLV_CONFINED_WRONG_TYPE, "'" + shown + "' is not a folder");
  return systemError("'" + shown + "'", error);
}

// The folder made of the first `count` components, one openat without
// following a link per component; with create, missing ones are made on the
// way. -1 and the outcome on failure.
int walkFolders(const HLV_CONFINED* root, const Parts& parts, size_t count, bool create,
                Outcome* outcome) {
  Fd current(::fcntl(root->fd, F_DUPFD_CLOEXEC, 0));
  if (current.get() < 0) {
    *outcome = systemError("root", errno);
    return -1;
  }
  for (size_t i = 0; i < count; ++i) {
    std::string part(parts[i]);
    const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW;
    int next = ::openat(current.get(), part.c_str(), flags);
    if (next < 0 && errno == ENOENT && create) {
      if (::mkdirat(current.get(), part.c_str(), 0777) != 0 && errno != EEXIST) {
        *outcome = systemError("cannot make '" + joinParts(parts, i + 1) + "'", errno);
        return -1;
      }
      next = ::openat(current.get(), part.c_str(), flags);
    }
    if (next < 0) {
      *outcome = explain(current.get(), part, joinParts(parts, i + 1), errno, true);
      return -1;
    }
    current.reset(next);
  }
  return current.release();
}

// The folder made of the first `count` components below the root, made
// where missing with create. openat2 decides where the kernel has it; the
// walk then only makes missing folders and names the component to blame.
int openFolders(const HLV_CONFINED* root, const Parts& parts, size_t count, bool create,
                Outcome* outcome) {
  if (count == 0) {
    int fd = ::fcntl(root->fd, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) *outcome = systemError("root", errno);
    return fd;
  }
  if (!openat2Usable()) return walkFolders(root, parts, count, create, outcome);
  const std::string joined = joinParts(parts, count);
  const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW;
  int fd = openBeneath(root->fd, joined, flags, 0);
  if (fd >= 0) return fd;
  int error = errno;
  if (error == ENOSYS) return walkFolders(root, parts, count, create, outcome);
  Fd walked(walkFolders(root, parts, count, create && error == ENOENT, outcome));
  if (walked.get() < 0) return -1;
  if (error == ENOENT && create) {
    fd = openBeneath(root->fd, joined, flags, 0);
    if (fd >= 0) return fd;
    error = errno;
  }
  *outcome = openat2Refusal(joined, error);
  return -1;
}

int openFlags(int mode) {
  // Non-blocking while it is checked, so that a FIFO in the file's place
  // cannot hold the caller.
  const int common = O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK;
  switch (mode) {
    case HLV_CONFINED_WRITE: return common | O_WRONLY | O_CREAT;
    case HLV_CONFINED_CREATE_NEW: return common | O_WRONLY | O_CREAT | O_EXCL;
    case HLV_CONFINED_APPEND: return common | O_WRONLY | O_CREAT | O_APPEND;
    default: return common | O_RDONLY;
  }
}

// The last component opened below its folder: by openat2 where the kernel
// has it (after making the missing folders, when it creates), else below
// the walked folder.
int openLast(const HLV_CONFINED* root, const Parts& parts, int flags, Outcome* outcome) {
  const bool create = (flags & O_CREAT) != 0;
  const std::string shown = joinParts(parts, parts.size());
  int error = ENOSYS;
  if (openat2Usable()) {
    int fd = openBeneath(root->fd, shown, flags, 0666);
    if (fd >= 0) return fd;
    error = errno;
    if (error == ENOENT && create && parts.size() > 1) {
      Fd made(openFolders(root, parts, parts.size() - 1, true, outcome));
      if (made.get() < 0) return -1;
      fd = openBeneath(root->fd, shown, flags, 0666);
      if (fd >= 0) return fd;
      error = errno;
    }
  }
  Fd folder(openFolders(root, parts, parts.size() - 1, create && error == ENOSYS, outcome));
  if (folder.get() < 0) return -1;
  std::string last(parts.back());
  if (error == ENOSYS) {
    int fd = ::openat(folder.get(), last.c_str(), flags, 0666);
    if (fd >= 0) return fd;
    error = errno;
  }
  *outcome = explain(folder.get(), last, shown, error, false);
  return -1;
}

// A file that has other names is not written through: truncating it would
// change them too. It is replaced by a new file of its own.
int replaceShared(const HLV_CONFINED* root, const Parts& parts, int flags, Outcome* outcome) {
  Fd folder(openFolders(root, parts, parts.size() - 1, false, outcome));
  if (folder.get() < 0) return -1;
  std::string last(parts.back());
  std::string shown = joinParts(parts, parts.size());
  if (::unlinkat(folder.get(), last.c_str(), 0) != 0) {
    *outcome = systemError("cannot replace '" + shown + "'", errno);
    return -1;
  }
  int fd = ::openat(folder.get(), last.c_str(), flags | O_EXCL, 0666);
  if (fd < 0) *outcome = explain(folder.get(), last, shown, errno, false);
  return fd;
}

// Empties a file opened for writing. One that is empty already (a new file)
// is left alone: on ext4 a truncation to 0 makes the file's close write back
// everything written since, a guard for files rewritten in place that would
// stall a new multi-GB download for seconds at its end.
bool emptied(int fd) {
  struct stat info;
  if (::fstat(fd, &info) != 0) return false;
  return info.st_size == 0 || ::ftruncate(fd, 0) == 0;
}

// Checks what was opened and readies it for its mode.
int settle(const HLV_CONFINED* root, const Parts& parts, int mode, int flags, Fd& file,
           Outcome* outcome) {
  std::string shown = joinParts(parts, parts.size());
  struct stat info;
  if (::fstat(file.get(), &info) != 0) {
    *outcome = systemError("'" + shown + "'", errno);
    return -1;
  }
  if (!S_ISREG(info.st_mode)) {
    *outcome = failed(HLV_CONFINED_WRONG_TYPE, "'" + shown + "' is not a regular file");
    return -1;
  }
  if (info.st_nlink > 1 && mode == HLV_CONFINED_APPEND) {
    *outcome = failed(HLV_CONFINED_LINK, "'" + shown + "' has other names (hard links)");
    return -1;
  }
  if (info.st_nlink > 1 && mode == HLV_CONFINED_WRITE) {
    file.reset(replaceShared(root, parts, flags, outcome));
    if (file.get() < 0) return -1;
  }
  int status = ::fcntl(file.get(), F_GETFL);
  if (status < 0 || ::fcntl(file.get(), F_SETFL, status & ~O_NONBLOCK) != 0 ||
      (mode == HLV_CONFINED_WRITE && !emptied(file.get()))) {
    *outcome = systemError("'" + shown + "'", errno);
    return -1;
  }
  return file.release();
}

const char* streamMode(int mode) {
  switch (mode) {
    case HLV_CONFINED_READ: return "rb";
    case HLV_CONFINED_APPEND: return "ab";
    default: return "wb";
  }
}

// The components of a name for a call, or the refusal.
bool parse(std::string_view name, Parts* parts, Outcome* outcome) {
  if (const char* why = splitName(name, parts)) {
    *outcome = failed(HLV_CONFINED_BAD_NAME, why);
    return false;
  }
  return true;
}

}  // namespace

int hlvConfinedOpenRoot(const char* folder, int create, HLV_CONFINED** root) {
  if (!root) return HLV_CONFINED_MISUSE;
  *root = nullptr;
  std::string local = _hlvLocalPath(folder);
  if (local.empty()) return HLV_CONFINED_MISUSE;
  if (create && !hlvIsDirectory(local.c_str()) && !hlvPathCreate(local.c_str())) return HLV_CONFINED_IO;
  int fd = ::open(local.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    int error = errno;
    hlvLogError("confined: cannot open the folder '%s': %s", local.c_str(), std::strerror(error));
    if (error == ENOENT) return HLV_CONFINED_NOT_FOUND;
    return error == ENOTDIR ? HLV_CONFINED_WRONG_TYPE : HLV_CONFINED_IO;
  }
  *root = new HLV_CONFINED{fd, local};
  return HLV_CONFINED_OK;
}

void hlvConfinedClose(HLV_CONFINED* root) {
  if (!root) return;
  ::close(root->fd);
  delete root;
}

const char* hlvConfinedRootPath(const HLV_CONFINED* root) { return root ? root->path.c_str() : ""; }

int hlvConfinedCheckName(std::string_view name, const char** why) {
  Parts parts;
  const char* reason = splitName(name, &parts);
  if (why) *why = reason;
  return reason ? HLV_CONFINED_BAD_NAME : HLV_CONFINED_OK;
}

std::string hlvConfinedJoin(std::string_view folder, std::string_view name) {
  Parts parts;
  if (folder.empty() || splitName(name, &parts)) return {};
  std::string joined(folder);
  while (joined.size() > 1 && isSeparator(joined.back())) joined.pop_back();
  if (joined != "/") joined += '/';
  return joined + joinParts(parts, parts.size());
}

namespace {

int reachFolder(HLV_CONFINED* root, std::string_view name, bool create) {
  if (!root) return HLV_CONFINED_MISUSE;
  Parts parts;
  Outcome outcome;
  if (parse(name, &parts, &outcome)) Fd folder(openFolders(root, parts, parts.size(), create, &outcome));
  return finish(root, name, outcome);
}

}  // namespace

int hlvConfinedMakeFolders(HLV_CONFINED* root, std::string_view name) { return reachFolder(root, name, true); }

int hlvConfinedCheckFolder(HLV_CONFINED* root, std::string_view name) { return reachFolder(root, name, false); }

int hlvConfinedStat(HLV_CONFINED* root, std::string_view name, struct stat* info) {
  if (!root || !info) return HLV_CONFINED_MISUSE;
  Parts parts;
  Outcome outcome;
  if (parse(name, &parts, &outcome)) {
    Fd folder(openFolders(root, parts, parts.size() - 1, false, &outcome));
    std::string last(parts.back());
    if (folder.get() >= 0 && ::fstatat(folder.get(), last.c_str(), info, AT_SYMLINK_NOFOLLOW) != 0)
      outcome = errno == ENOENT ? failed(HLV_CONFINED_NOT_FOUND, "")
                                : systemError('\'' + joinParts(parts, parts.size()) + "'", errno);
  }
  return finish(root, name, outcome);
}

int hlvConfinedOpenFile(HLV_CONFINED* root, std::string_view name, int mode, int* fd) {
  if (fd) *fd = -1;
  if (!root || !fd) return HLV_CONFINED_MISUSE;
  Parts parts;
  Outcome outcome;
  if (parse(name, &parts, &outcome)) {
    int flags = openFlags(mode);
    Fd file(openLast(root, parts, flags, &outcome));
    if (file.get() >= 0) *fd = settle(root, parts, mode, flags, file, &outcome);
  }
  return finish(root, name, outcome);
}

FILE* hlvConfinedFopen(HLV_CONFINED* root, std::string_view name, int mode, int* result) {
  int fd = -1;
  int status = hlvConfinedOpenFile(root, name, mode, &fd);
  FILE* stream = nullptr;
  if (status == HLV_CONFINED_OK) {
    stream = ::fdopen(fd, streamMode(mode));
    if (!stream) {
      ::close(fd);
      status = HLV_CONFINED_IO;
    }
  }
  if (result) *result = status;
  return stream;
}

int hlvConfinedRename(HLV_CONFINED* root, std::string_view from, std::string_view to) {
  if (!root) return HLV_CONFINED_MISUSE;
  Parts source, target;
  Outcome outcome;
  if (!parse(from, &source, &outcome)) return finish(root, from, outcome);
  if (!parse(to, &target, &outcome)) return finish(root, to, outcome);
  Fd fromFolder(openFolders(root, source, source.size() - 1, false, &outcome));
  if (fromFolder.get() < 0) return finish(root, from, outcome);
  Fd toFolder(openFolders(root, target, target.size() - 1, true, &outcome));
  if (toFolder.get() < 0) return finish(root, to, outcome);
  std::string fromLast(source.back()), toLast(target.back());
  if (::renameat(fromFolder.get(), fromLast.c_str(), toFolder.get(), toLast.c_str()) != 0)
    outcome = errno == ENOENT ? failed(HLV_CONFINED_NOT_FOUND, "")
                              : systemError("cannot rename to '" + joinParts(target, target.size()) + "'", errno);
  return finish(root, from, outcome);
}

int hlvConfinedRemove(HLV_CONFINED* root, std::string_view name) {
  if (!root) return HLV_CONFINED_MISUSE;
  Parts parts;
  Outcome outcome;
  if (parse(name, &parts, &outcome)) {
    Fd folder(openFolders(root, parts, parts.size() - 1, false, &outcome));
    std::string last(parts.back());
    if (folder.get() >= 0 && ::unlinkat(folder.get(), last.c_str(), 0) != 0 &&
        (errno != EISDIR || ::unlinkat(folder.get(), last.c_str(), AT_REMOVEDIR) != 0))
      outcome = errno == ENOENT ? failed(HLV_CONFINED_NOT_FOUND, "")
                                : systemError("cannot remove '" + joinParts(parts, parts.size()) + "'", errno);
  }
  return finish(root, name, outcome);
}

void hlvConfinedUseOpenat2(int use) { gOpenat2Wanted = use != 0; }
