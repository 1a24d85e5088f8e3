// Folders: creating paths, sizes, clean-up and the tree copy.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>

#include "halvex/core/log.h"
#include "halvex/core/random.h"
#include "halvex/core/settings.h"
#include "halvex/files/files.h"
#include "halvex/files/folder_reader.h"
#include "halvex/files/local_path.h"

namespace {

bool _makeFolder(const std::string& local, mode_t mode) {
  if (::mkdir(local.c_str(), mode) == 0) return true;
  struct stat info;
  return errno == EEXIST && ::stat(local.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// --- sizes ---------------------------------------------------------------------

struct FolderTotals {
  uint64_t bytes = 0;
  uint64_t files = 0;
  uint64_t folders = 0;
};

void _sumFolder(_HlvFolderReader& folder, FolderTotals* totals) {
  while (const struct dirent* entry = folder.next()) {
    struct stat info;
    if (!_hlvStatEntry(folder.fd(), entry->d_name, &info)) continue;
    if (!S_ISDIR(info.st_mode)) {
      totals->bytes += static_cast<uint64_t>(info.st_size);
      ++totals->files;
      continue;
    }
    ++totals->folders;
    if (!_hlvIsRealFolder(folder.fd(), entry)) continue;
    _HlvFolderReader child(folder.fd(), entry->d_name, true);
    if (child.isOpen()) _sumFolder(child, totals);
  }
}

// --- removal -------------------------------------------------------------------

unsigned _removeContents(_HlvFolderReader& folder, bool recursive) {
  unsigned removed = 0;
  while (const struct dirent* entry = folder.next()) {
    if (!_hlvIsRealFolder(folder.fd(), entry)) {
      if (::unlinkat(folder.fd(), entry->d_name, 0) == 0) ++removed;
      continue;
    }
    if (!recursive) continue;
    {
      _HlvFolderReader child(folder.fd(), entry->d_name, true);
      if (child.isOpen()) removed += _removeContents(child, true);
    }
    if (::unlinkat(folder.fd(), entry->d_name, AT_REMOVEDIR) == 0) ++removed;
  }
  return removed;
}

// --- copy ----------------------------------------------------------------------

bool _copyBytes(int from, int to) {
  for (;;) {
    ssize_t moved = ::copy_file_range(from, nullptr, to, nullptr, 1u << 30, 0);
    if (moved == 0) return true;
    if (moved > 0) continue;
    if (errno == EINTR) continue;
    if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
      return false;
    break;  // not offered between these files: plain reads and writes
  }
  constexpr size_t kBlock = 1u << 20;
  std::unique_ptr<char[]> buffer(new char[kBlock]);
  for (;;) {
    ssize_t got = ::read(from, buffer.get(), kBlock);
    if (got == 0) return true;
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    for (ssize_t done = 0; done < got;) {
      ssize_t put = ::write(to, buffer.get() + done, static_cast<size_t>(got - done));
      if (put < 0) {
        if (errno == EINTR) continue;
        return false;
      }
      done += put;
    }
  }
}

// Makes room for a new entry of the target: a link or file in the way goes.
void _clearTargetEntry(int toDir, const char* name) {
  struct stat info;
  if (::fstatat(toDir, name, &info, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(info.st_mode))
    ::unlinkat(toDir, name, 0);
}

bool _copyFileOnce(int fromDir, int toDir, const char* name, const struct stat& source) {
  int from = ::openat(fromDir, name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (from < 0) return false;
  int flags = O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW;
  int to = ::openat(toDir, name, flags, source.st_mode & 0777);
  if (to < 0 && errno == ELOOP) {
    _clearTargetEntry(toDir, name);
    to = ::openat(toDir, name, flags, source.st_mode & 0777);
  }
  bool ok = to >= 0 && _copyBytes(from, to);
  if (ok) {
    struct timespec times[2] = {source.st_atim, source.st_mtim};
    ok = ::futimens(to, times) == 0;
    ::fchmod(to, source.st_mode & 0777);
  }
  if (to >= 0 && ::close(to) != 0) ok = false;
  ::close(from);
  return ok;
}

bool _copyLink(int fromDir, int toDir, const char* name, const struct stat& source) {
  char target[PATH_MAX];
  ssize_t length = ::readlinkat(fromDir, name, target, sizeof target - 1);
  if (length < 0) return false;
  target[length] = 0;
  _clearTargetEntry(toDir, name);
  if (::symlinkat(target, toDir, name) != 0) return false;
  struct timespec times[2] = {source.st_atim, source.st_mtim};
  ::utimensat(toDir, name, times, AT_SYMLINK_NOFOLLOW);
  return true;
}

struct CopyRun {
  std::string sourceRoot;
  long files = 0;
  bool failed = false;

  void fail(const std::string& relative, const char* what) {
    hlvLogError("hlvFolderCopy: %s '%s/%s': %s", what, sourceRoot.c_str(), relative.c_str(),
                std::strerror(errno));
    failed = true;
  }
};

void _copyTree(_HlvFolderReader& from, int toDir, const std::string& relative, CopyRun* run);

void _copyEntry(int fromDir, int toDir, const char* name, const std::string& relative,
                CopyRun* run) {
  struct stat info;
  if (::fstatat(fromDir, name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
    run->fail(relative, "cannot read");
    return;
  }
  if (S_ISDIR(info.st_mode)) {
    if (::mkdirat(toDir, name, (info.st_mode & 0777) | S_IRWXU) != 0 && errno != EEXIST) {
      run->fail(relative, "cannot create the folder for");
      return;
    }
    _HlvFolderReader from(fromDir, name, true);
    _HlvFolderReader to(toDir, name, true);
    if (!from.isOpen() || !to.isOpen()) {
      run->fail(relative, "cannot open");
      return;
    }
    _copyTree(from, to.fd(), relative, run);
    struct timespec times[2] = {info.st_atim, info.st_mtim};
    ::futimens(to.fd(), times);
    ::fchmod(to.fd(), (info.st_mode & 0777) | S_IRWXU);
    return;
  }
  bool copied = false;
  if (S_ISLNK(info.st_mode)) {
    copied = _copyLink(fromDir, toDir, name, info);
  } else if (S_ISREG(info.st_mode)) {
    int64_t attempts = hlvSettingInt(HLV_SETTING_FILES_COPY_ATTEMPTS);
    for (int64_t i = 0; i < attempts && !copied; ++i)
      copied = _copyFileOnce(fromDir, toDir, name, info);
  } else {
    return;  // devices, pipes and sockets are not content to copy
  }
  if (copied)
    ++run->files;
  else
    run->fail(relative, "cannot copy");
}

void _copyTree(_HlvFolderReader& from, int toDir, const std::string& relative, CopyRun* run) {
  errno = 0;
  while (const struct dirent* entry = from.next()) {
    std::string child = relative.empty() ? entry->d_name : relative + "/" + entry->d_name;
    _copyEntry(from.fd(), toDir, entry->d_name, child, run);
    errno = 0;
  }
  if (errno != 0) run->fail(relative, "cannot list");
}

// The absolute form of a path that may not exist yet: its longest existing
// head resolved, the rest appended as written.
std::string _resolvedForm(const std::string& local) {
  std::string head = local;
  std::string tail;
  for (;;) {
    char resolved[PATH_MAX];
    if (::realpath(head.empty() ? "." : head.c_str(), resolved)) {
      std::string result(resolved);
      if (!tail.empty()) result += (result == "/" ? "" : "/") + tail;
      return result;
    }
    size_t cut = head.find_last_of('/');
    std::string last = cut == std::string::npos ? head : head.substr(cut + 1);
    if (last != "." && !last.empty()) tail = tail.empty() ? last : last + "/" + tail;
    if (cut == std::string::npos) head.clear();
    else head = cut == 0 ? "/" : head.substr(0, cut);
  }
}

bool _isSameOrInside(const std::string& inner, const std::string& outer) {
  if (inner == outer) return true;
  std::string prefix = outer == "/" ? outer : outer + "/";
  return inner.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

bool hlvDirCreate(const char* path, unsigned mode) {
  std::string local = _hlvLocalPath(path);
  return !local.empty() && ::mkdir(local.c_str(), static_cast<mode_t>(mode)) == 0;
}

bool hlvPathCreate(const char* path) {
  std::string local = _hlvLocalPath(path);
  if (local.empty()) return false;
  for (size_t at = local.find('/', 1); at != std::string::npos; at = local.find('/', at + 1)) {
    if (local[at - 1] == '/') continue;
    _makeFolder(local.substr(0, at), 0777);
  }
  if (_makeFolder(local, 0777)) return true;
  hlvLogError("hlvPathCreate: cannot create '%s': %s", local.c_str(), std::strerror(errno));
  return false;
}

int hlvPathCreateFor(const char* path) {
  if (!path) return 0;
  std::string text;
  for (const char* c = path; *c; ++c)
    if (*c != '"') text += *c;
  bool namesFolder = !text.empty() && (text.back() == '/' || text.back() == '\\');
  std::string local = _hlvLocalPath(text.c_str());
  if (local.empty()) return 0;
  size_t cut = local.find_last_of('/');
  std::string last = cut == std::string::npos ? local : local.substr(cut + 1);
  if (!namesFolder && last.find('.') != std::string::npos) {
    if (cut == std::string::npos) return hlvIsDirectory(".") ? 1 : 0;
    local = cut == 0 ? "/" : local.substr(0, cut);
  }
  if (hlvIsDirectory(local.c_str())) return 1;
  return hlvPathCreate(local.c_str()) ? 1 : 0;
}

uint64_t hlvFolderSize(const char* folder, uint64_t* fileCount, uint64_t* folderCount) {
  FolderTotals totals;
  std::string local = _hlvLocalPath(folder);
  if (!local.empty()) {
    _HlvFolderReader root(AT_FDCWD, local.c_str(), false);
    if (root.isOpen()) _sumFolder(root, &totals);
  }
  if (fileCount) *fileCount = totals.files;
  if (folderCount) *folderCount = totals.folders;
  return totals.bytes;
}

int64_t hlvPathSize(const char* path) {
  std::string local = _hlvLocalPath(path);
  struct stat info;
  if (local.empty() || ::stat(local.c_str(), &info) != 0) return -1;
  if (!S_ISDIR(info.st_mode)) return static_cast<int64_t>(info.st_size);
  return static_cast<int64_t>(hlvFolderSize(local.c_str(), nullptr, nullptr));
}

bool hlvFolderIsWritable(const char* folder) {
  std::string local = _hlvLocalPath(folder);
  if (local.empty()) return false;
  for (int attempt = 0; attempt < 4; ++attempt) {
    unsigned char bytes[4];
    if (!hlvCryptoRandomBytes(bytes, sizeof bytes)) return false;
    char name[16];
    std::snprintf(name, sizeof name, "%02X%02X%02X%02X.txt", bytes[0], bytes[1], bytes[2],
                  bytes[3]);
    std::string probe = local + "/" + name;
    int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
      ::close(fd);
      ::unlink(probe.c_str());
      return true;
    }
    if (errno != EEXIST) return false;
  }
  return false;
}

unsigned hlvFolderRemoveIfOlder(const char* folder, int recursive, int removeFolder,
                                unsigned minimumAgeSeconds) {
  std::string local = _hlvLocalPath(folder);
  if (local.empty()) return 0;
  struct stat info;
  if (::lstat(local.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return 0;
  if (minimumAgeSeconds > 0) {
    time_t age = std::time(nullptr) - info.st_mtim.tv_sec;
    if (age < static_cast<time_t>(minimumAgeSeconds)) return 0;
  }
  unsigned removed = 0;
  {
    _HlvFolderReader root(AT_FDCWD, local.c_str(), true);
    if (!root.isOpen()) {
      hlvLogError("hlvFolderRemoveIfOlder: cannot open '%s': %s", local.c_str(),
                  std::strerror(errno));
      return 0;
    }
    removed = _removeContents(root, recursive != 0);
  }
  if (removeFolder && ::rmdir(local.c_str()) == 0) ++removed;
  return removed;
}

int hlvFolderCopy(const char* source, const char* unused, const char* target, int mirror) {
  (void)unused;
  const int failure = mirror ? 0 : -1;
  std::string from = _hlvLocalPath(source);
  std::string to = _hlvLocalPath(target);
  if (from.empty() || to.empty() || !hlvIsDirectory(from.c_str())) {
    hlvLogError("hlvFolderCopy: source '%s' is not a folder or the target is missing",
                source ? source : "(null)");
    return failure;
  }
  if (_isSameOrInside(_resolvedForm(to), _resolvedForm(from))) {
    hlvLogError("hlvFolderCopy: target '%s' lies inside the source '%s'", to.c_str(),
                from.c_str());
    return failure;
  }
  if (!hlvPathCreate(to.c_str())) return failure;
  _HlvFolderReader fromRoot(AT_FDCWD, from.c_str(), false);
  _HlvFolderReader toRoot(AT_FDCWD, to.c_str(), false);
  if (!fromRoot.isOpen() || !toRoot.isOpen()) {
    hlvLogError("hlvFolderCopy: cannot open '%s' or '%s': %s", from.c_str(), to.c_str(),
                std::strerror(errno));
    return failure;
  }
  CopyRun run;
  run.sourceRoot = from;
  _copyTree(fromRoot, toRoot.fd(), "", &run);
  if (run.failed) return failure;
  return mirror ? 1 : static_cast<int>(run.files);
}
