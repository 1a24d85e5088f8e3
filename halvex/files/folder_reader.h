// Internal: reading folders through descriptors, so that deep trees are walked
// without rebuilding every path for each system call and without following
// symbolic links into other trees.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

// An open folder: owns the DIR stream and its descriptor.
class _HlvFolderReader {
 public:
  // Opens name below the folder parentFd (AT_FDCWD for a path); a symbolic
  // link as the last component is refused when noFollow is set.
  _HlvFolderReader(int parentFd, const char* name, bool noFollow) {
    int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (noFollow ? O_NOFOLLOW : 0);
    int fd = ::openat(parentFd, name, flags);
    if (fd < 0) return;
    dir_ = ::fdopendir(fd);
    if (!dir_) ::close(fd);
  }
  ~_HlvFolderReader() {
    if (dir_) ::closedir(dir_);
  }
  _HlvFolderReader(const _HlvFolderReader&) = delete;
  _HlvFolderReader& operator=(const _HlvFolderReader&) = delete;

  bool isOpen() const { return dir_ != nullptr; }
  int fd() const { return dir_ ? ::dirfd(dir_) : -1; }

  // The next entry other than "." and ".."; null at the end.
  const struct dirent* next() {
    if (!dir_) return nullptr;
    while (const struct dirent* entry = ::readdir(dir_)) {
      const char* n = entry->d_name;
      if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) continue;
      return entry;
    }
    return nullptr;
  }

 private:
  DIR* dir_ = nullptr;
};

// stat of an entry, following a symbolic link; a dangling link is described
// by the link itself. False when neither can be read.
inline bool _hlvStatEntry(int dirFd, const char* name, struct stat* info) {
  if (::fstatat(dirFd, name, info, 0) == 0) return true;
  return ::fstatat(dirFd, name, info, AT_SYMLINK_NOFOLLOW) == 0;
}

// True when the named entry is a folder itself, not a link to one.
inline bool _hlvIsRealFolderNamed(int dirFd, const char* name) {
  struct stat info;
  return ::fstatat(dirFd, name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(info.st_mode);
}

// The same from a folder entry, without a system call when the type is known.
inline bool _hlvIsRealFolder(int dirFd, const struct dirent* entry) {
  if (entry->d_type == DT_DIR) return true;
  if (entry->d_type != DT_UNKNOWN) return false;
  return _hlvIsRealFolderNamed(dirFd, entry->d_name);
}
