#include "halvex/util/paths/dir_scan.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utf8.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <memory>
#include <string_view>
#include <vector>

#include "halvex/util/text/strings.h"

// The walk runs over directory descriptors: every name is looked up relative
// to its open folder, so a 100,000-file tree costs one short stat per file
// instead of a full path resolution, and the folder's wide prefix is built
// once rather than converting each full path.

namespace {

struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};
using DirHandle = std::unique_ptr<DIR, DirCloser>;

// One open folder of the walk with the prefixes its entries' paths share.
struct Level {
  DirHandle dir;
  std::string path;       // UTF-8, ends with '/', for error lines
  std::u16string wide;    // the same prefix in wide form, when it has one
  bool wideValid = true;  // false below a folder whose name is not UTF-8
};

void _reportFolderError(const std::string& path, int error) {
  std::cerr << "Error: cannot read folder \"" << path << "\": " << std::strerror(error) << "\n";
}

DirHandle _openFolder(int parent, const char* name, int flags) {
  int fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC | flags);
  if (fd < 0) return nullptr;
  DIR* dir = ::fdopendir(fd);
  if (!dir) {
    int error = errno;
    ::close(fd);
    errno = error;
  }
  return DirHandle(dir);
}

std::string _withSlash(std::string path) {
  if (path.empty() || path.back() != '/') path += '/';
  return path;
}

std::u16string _withSlash(std::u16string path) {
  if (path.empty() || path.back() != u'/') path += u'/';
  return path;
}

enum class EntryKind { kSkip, kFile, kFolder };

// What an entry is, as a walk that follows links to files but not to
// folders sees it; `size` is set for files (0 when it cannot be read).
EntryKind _classify(int dirFd, const dirent& entry, uint64_t& size) {
  struct stat info {};
  unsigned char type = entry.d_type;
  if (type == DT_UNKNOWN) {
    if (::fstatat(dirFd, entry.d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) return EntryKind::kSkip;
    if (S_ISDIR(info.st_mode)) return EntryKind::kFolder;
    if (S_ISREG(info.st_mode)) {
      size = static_cast<uint64_t>(info.st_size);
      return EntryKind::kFile;
    }
    if (!S_ISLNK(info.st_mode)) return EntryKind::kSkip;
    type = DT_LNK;
  }
  switch (type) {
    case DT_DIR:
      return EntryKind::kFolder;
    case DT_REG:
      size = ::fstatat(dirFd, entry.d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 ? static_cast<uint64_t>(info.st_size) : 0;
      return EntryKind::kFile;
    case DT_LNK:
      if (::fstatat(dirFd, entry.d_name, &info, 0) != 0 || !S_ISREG(info.st_mode)) return EntryKind::kSkip;
      size = static_cast<uint64_t>(info.st_size);
      return EntryKind::kFile;
    default:
      return EntryKind::kSkip;
  }
}

// Appends a UTF-8 name to a wide path; false when the name is not UTF-8.
bool _appendWide(std::string_view name, std::u16string& out) {
  if (utf8::find_invalid(name.begin(), name.end()) != name.end()) return false;
  utf8::unchecked::utf8to16(name.begin(), name.end(), std::back_inserter(out));
  return true;
}

class Walk {
 public:
  Walk(hlvFileQueue& queue, bool recursive) : queue_(queue), recursive_(recursive) {}

  // Walks depth first, entering each sub-folder where it is met; the first
  // folder that cannot be opened or read ends the walk.
  void run(DirHandle root, std::string path, std::u16string wide) {
    levels_.push_back(Level{std::move(root), _withSlash(std::move(path)), _withSlash(std::move(wide)), true});
    while (!levels_.empty()) {
      if (!step()) return;
    }
  }

  size_t count() const { return count_; }

 private:
  // Handles the next entry of the innermost folder; false when the walk must end.
  bool step() {
    Level& level = levels_.back();
    errno = 0;
    const dirent* entry = ::readdir(level.dir.get());
    if (!entry) {
      if (errno != 0) {
        _reportFolderError(level.path, errno);
        return false;
      }
      levels_.pop_back();
      return true;
    }
    std::string_view name(entry->d_name);
    if (name == "." || name == "..") return true;
    uint64_t size = 0;
    switch (_classify(::dirfd(level.dir.get()), *entry, size)) {
      case EntryKind::kFile:
        pushFile(level, name, size);
        return true;
      case EntryKind::kFolder:
        return !recursive_ || enter(level, name);
      case EntryKind::kSkip:
        return true;
    }
    return true;
  }

  void pushFile(const Level& level, std::string_view name, uint64_t size) {
    std::u16string path;
    if (level.wideValid) {
      path.reserve(level.wide.size() + name.size());
      path.append(level.wide);
    }
    if (!level.wideValid || !_appendWide(name, path)) {
      // A name that is not UTF-8 has no wide form: skip it, keep walking.
      std::cerr << "Error: file name is not UTF-8: " << level.path << name << "\n";
      return;
    }
    queue_.push(std::move(path), size);
    ++count_;
  }

  bool enter(const Level& parent, std::string_view name) {
    std::string path = parent.path;
    path.append(name);
    // A folder swapped for a link while the walk runs is not followed.
    DirHandle dir = _openFolder(::dirfd(parent.dir.get()), std::string(name).c_str(), O_NOFOLLOW);
    if (!dir) {
      _reportFolderError(path, errno);
      return false;
    }
    std::u16string wide;
    bool wideValid = parent.wideValid;
    if (wideValid) {
      wide = parent.wide;
      wideValid = _appendWide(name, wide);
    }
    path += '/';
    if (wideValid) wide += u'/';
    levels_.push_back(Level{std::move(dir), std::move(path), std::move(wide), wideValid});
    return true;
  }

  hlvFileQueue& queue_;
  bool recursive_;
  std::vector<Level> levels_;
  size_t count_ = 0;
};

}  // namespace

size_t hlvDirScanToQueue(const std::u16string& folder, hlvFileQueue& queue, bool recursive) {
  std::string root;
  try {
    root = hlvWideToUtf8(folder);
  } catch (const std::exception& e) {
    std::cerr << "Error: " << e.what() << "\n";
    return 0;
  }
  struct stat info {};
  if (::stat(root.c_str(), &info) == 0) {
    if (S_ISREG(info.st_mode)) return 0;
  } else if (errno != ENOENT && errno != ENOTDIR) {
    return 0;  // the type cannot be read
  }

  Walk walk(queue, recursive);
  DirHandle dir = _openFolder(AT_FDCWD, root.c_str(), 0);
  if (dir)
    walk.run(std::move(dir), root, folder);
  else
    _reportFolderError(root, errno);
  queue.close();
  return walk.count();
}
