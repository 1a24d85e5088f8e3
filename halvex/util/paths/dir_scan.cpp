#include "halvex/util/paths/dir_scan.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utf8.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <iostream>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

#include "halvex/util/sync/machine.h"
#include "halvex/util/text/strings.h"

// The walk runs over directory descriptors: every name is looked up relative
// to its open folder, so a 100,000-file tree costs one short stat per file
// instead of a full path resolution, and the folder's wide prefix is built
// once rather than converting each full path. A recursive walk reads
// folders on every hardware thread: listing a big tree is mostly waiting
// for stat, one file at a time. The files of one folder reach the queue
// together; folders come in no set order, as a single walk's readdir order
// is none either.

namespace {

struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};
using DirHandle = std::unique_ptr<DIR, DirCloser>;

// A folder waiting to be read. It is opened below its parent, which stays
// open while any of its sub-folders waits, so that a folder swapped for a
// link while the walk runs is not followed.
struct FolderJob {
  std::shared_ptr<DIR> parent;  // null for the root
  std::string name;             // below parent; the whole path for the root
  std::string path;             // UTF-8 as it is reported in error lines
  std::string prefix;           // the same with a trailing '/'
  std::u16string wide;          // the prefix in wide form, when it has one
  bool wideValid = true;        // false below a folder whose name is not UTF-8
};

// Whole lines, so that the lines of several walking threads do not mix.
void _reportError(const std::string& line) { std::cerr << line << std::flush; }

void _reportFolderError(const std::string& path, int error) {
  _reportError("Error: cannot read folder \"" + path + "\": " + std::strerror(error) + "\n");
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
// folders sees it; `size` is set for files (0 when it cannot be read, and
// for plain files when no sizes are wanted).
EntryKind _classify(int dirFd, const dirent& entry, bool withSizes, uint64_t& size) {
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
      if (!withSizes) return EntryKind::kFile;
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
  Walk(hlvFileQueue& queue, bool recursive, bool withSizes)
      : queue_(queue), recursive_(recursive), withSizes_(withSizes) {}

  // Reads folders on up to `threads` threads, this one among them, until
  // every folder is read or the first folder that cannot be opened or read
  // ends the walk. A helper starts only when a folder waits that no idle
  // thread can take: a tree of one folder is read without starting any.
  void run(FolderJob root, unsigned threads) {
    pending_.push_back(std::move(root));
    threads_ = threads;
    work();
    // Helpers start only while a folder waits, so none starts after the
    // walk ended and this thread left work().
    for (auto& helper : helpers_) helper.join();
  }

  size_t count() const { return count_; }

 private:
  void work() {
    std::vector<std::pair<std::u16string, uint64_t>> files;
    std::vector<FolderJob> found;
    for (;;) {
      FolderJob job;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        wake_.wait(lock, [this] { return failed_ || !pending_.empty() || busy_ == 0; });
        if (failed_ || pending_.empty()) return;
        job = std::move(pending_.back());
        pending_.pop_back();
        ++busy_;
      }
      bool read = readFolder(job, files, found);
      count_ += files.size();
      queue_.pushAll(files);
      {
        std::lock_guard<std::mutex> lock(mutex_);
        --busy_;
        if (!read) failed_ = true;
        for (auto& folder : found) pending_.push_back(std::move(folder));
        if (!failed_) startHelpers();
      }
      found.clear();
      wake_.notify_all();
    }
  }

  // Under the lock: one more thread for each waiting folder beyond the idle
  // threads, as long as the limit allows.
  void startHelpers() {
    size_t idle = 1 + helpers_.size() - busy_;
    while (pending_.size() > idle && 1 + helpers_.size() < threads_) {
      helpers_.emplace_back([this] { work(); });
      ++idle;
    }
  }

  // Lists one folder: its files into `files`, its sub-folders into `found`.
  bool readFolder(FolderJob& job, std::vector<std::pair<std::u16string, uint64_t>>& files,
                  std::vector<FolderJob>& found) {
    int parentFd = job.parent ? ::dirfd(job.parent.get()) : AT_FDCWD;
    DirHandle opened = _openFolder(parentFd, job.name.c_str(), job.parent ? O_NOFOLLOW : 0);
    job.parent.reset();
    if (!opened) {
      _reportFolderError(job.path, errno);
      return false;
    }
    std::shared_ptr<DIR> dir(opened.release(), DirCloser());
    for (;;) {
      errno = 0;
      const dirent* entry = ::readdir(dir.get());
      if (!entry) {
        if (errno == 0) return true;
        _reportFolderError(job.prefix, errno);
        return false;
      }
      std::string_view name(entry->d_name);
      if (name == "." || name == "..") continue;
      uint64_t size = 0;
      switch (_classify(::dirfd(dir.get()), *entry, withSizes_, size)) {
        case EntryKind::kFile:
          addFile(job, name, size, files);
          break;
        case EntryKind::kFolder:
          if (recursive_) found.push_back(subFolder(job, dir, name));
          break;
        case EntryKind::kSkip:
          break;
      }
    }
  }

  static void addFile(const FolderJob& job, std::string_view name, uint64_t size,
                      std::vector<std::pair<std::u16string, uint64_t>>& files) {
    std::u16string path;
    if (job.wideValid) {
      path.reserve(job.wide.size() + name.size());
      path.append(job.wide);
    }
    if (!job.wideValid || !_appendWide(name, path)) {
      // A name that is not UTF-8 has no wide form: skip it, keep walking.
      _reportError("Error: file name is not UTF-8: " + job.prefix + std::string(name) + "\n");
      return;
    }
    files.emplace_back(std::move(path), size);
  }

  static FolderJob subFolder(const FolderJob& parent, const std::shared_ptr<DIR>& dir, std::string_view name) {
    FolderJob job;
    job.parent = dir;
    job.name = name;
    job.path = parent.prefix;
    job.path.append(name);
    job.prefix = job.path + '/';
    job.wideValid = parent.wideValid;
    if (job.wideValid) {
      job.wide = parent.wide;
      job.wideValid = _appendWide(name, job.wide);
      if (job.wideValid) job.wide += u'/';
    }
    return job;
  }

  hlvFileQueue& queue_;
  bool recursive_;
  bool withSizes_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::vector<FolderJob> pending_;  // read last-in first: the walk stays deep and keeps few folders open
  unsigned busy_ = 0;
  unsigned threads_ = 1;
  std::vector<std::thread> helpers_;  // started under the lock
  bool failed_ = false;
  std::atomic<size_t> count_{0};
};

}  // namespace

size_t hlvDirScanToQueue(const std::u16string& folder, hlvFileQueue& queue, bool recursive, bool withSizes) {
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

  FolderJob top;
  top.name = root;
  top.path = root;
  top.prefix = _withSlash(root);
  top.wide = _withSlash(folder);
  Walk walk(queue, recursive, withSizes);
  walk.run(std::move(top), recursive ? std::max(1u, hlvHardwareThreads()) : 1);
  queue.close();
  return walk.count();
}
