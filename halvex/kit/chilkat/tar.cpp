#include "halvex/kit/chilkat/tar.h"

#include <archive.h>
#include <archive_entry.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "halvex/core/log.h"
#include "halvex/files/confined.h"

namespace fs = std::filesystem;

namespace {

struct ReadFree {
  void operator()(archive* a) const { archive_read_free(a); }
};
struct WriteFree {
  void operator()(archive* a) const { archive_write_free(a); }
};

bool endsWith(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

void enableFilterFor(archive* reader, std::string_view name) {
  if (endsWith(name, ".tar.gz") || endsWith(name, ".tgz"))
    archive_read_support_filter_gzip(reader);
  else if (endsWith(name, ".tar.bz2"))
    archive_read_support_filter_bzip2(reader);
  else if (endsWith(name, ".tar.Z"))
    archive_read_support_filter_compress(reader);
  else
    archive_read_support_filter_none(reader);
}

bool hasDotDot(std::string_view path) {
  size_t begin = 0;
  for (;;) {
    size_t slash = path.find('/', begin);
    if (path.substr(begin, slash == std::string_view::npos ? slash : slash - begin) == "..") return true;
    if (slash == std::string_view::npos) return false;
    begin = slash + 1;
  }
}

// The reason a member is refused, or null when it may be written.
const char* refusal(archive_entry* entry) {
  const char* name = archive_entry_pathname(entry);
  if (!name || !*name) return "empty name";
  if (name[0] == '/') return "absolute path";
  if (hasDotDot(name)) return "\"..\" in the path";
  const char* hard = archive_entry_hardlink(entry);
  if (hard && (hard[0] == '/' || hasDotDot(hard))) return "hard link outside the folder";
  // Where a symbolic link leads is known only once the members before it
  // are on disk (they may be links too): see linksStayInside().
  mode_t type = archive_entry_filetype(entry);
  if (!hard && type != AE_IFREG && type != AE_IFDIR && type != AE_IFLNK)
    return "neither a file, a folder nor a symbolic link";
  return nullptr;
}

// No set-id bit from an archive; folders stay open to their owner, so that
// the staged tree can be checked and removed whatever the archive says.
void maskPermissions(archive_entry* entry) {
  mode_t perm = archive_entry_perm(entry) & ~static_cast<mode_t>(S_ISUID | S_ISGID);
  if (archive_entry_filetype(entry) == AE_IFDIR) perm |= S_IRWXU;
  archive_entry_set_perm(entry, perm);
}

std::vector<std::string> components(std::string_view path) {
  std::vector<std::string> parts;
  size_t begin = 0;
  while (begin <= path.size()) {
    size_t slash = path.find('/', begin);
    size_t end = slash == std::string_view::npos ? path.size() : slash;
    parts.emplace_back(path.substr(begin, end - begin));
    begin = end + 1;
  }
  return parts;
}

// Follows a link's target from the link's folder (components below the
// root) through the links of the staged tree, as the system would; false
// as soon as it climbs above the root, reaches an absolute target or goes
// round more often than the system allows.
bool resolvesInside(const std::string& root, std::vector<std::string> folder, const std::string& target) {
  constexpr int kMaxHops = 40;
  int hops = 0;
  if (target.empty() || target[0] == '/') return false;
  std::vector<std::string> parts = components(target);
  std::deque<std::string> pending(parts.begin(), parts.end());
  while (!pending.empty()) {
    std::string part = std::move(pending.front());
    pending.pop_front();
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (folder.empty()) return false;
      folder.pop_back();
      continue;
    }
    std::string path = root;
    for (const auto& name : folder) path += "/" + name;
    path += "/" + part;
    struct stat info;
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
      folder.push_back(std::move(part));  // a file, a folder or nothing yet: taken as named
      continue;
    }
    std::error_code error;
    std::string next = fs::read_symlink(path, error).string();
    if (error || next.empty() || next[0] == '/' || ++hops > kMaxHops) return false;
    std::vector<std::string> inner = components(next);
    pending.insert(pending.begin(), inner.begin(), inner.end());
  }
  return true;
}

// Every symbolic link of the staged tree leads to a place inside it, also
// through chains of links (a "d -> ." member lets "d/d/d/../../.." climb
// further than its text shows).
bool linksStayInside(const char* archivePath, const std::string& staging) {
  std::error_code error;
  fs::recursive_directory_iterator walk(staging, error), end;
  for (; !error && walk != end; walk.increment(error)) {
    if (!walk->is_symlink(error)) continue;
    fs::path relative = walk->path().lexically_relative(staging);
    std::vector<std::string> folder;
    for (const fs::path& part : relative.parent_path()) folder.push_back(part.string());
    std::string target = fs::read_symlink(walk->path(), error).string();
    if (error || !resolvesInside(staging, std::move(folder), target)) {
      hlvLogError("extract: '%s' refused: member '%s' links to '%s', outside the folder\n", archivePath,
                  relative.c_str(), target.c_str());
      return false;
    }
  }
  if (error) {
    hlvLogError("extract: '%s' refused: the unpacked members cannot be checked: %s\n", archivePath,
                error.message().c_str());
    return false;
  }
  return true;
}

bool copyData(archive* reader, archive* writer) {
  const void* block;
  size_t size;
  la_int64_t offset;
  for (;;) {
    int rc = archive_read_data_block(reader, &block, &size, &offset);
    if (rc == ARCHIVE_EOF) return true;
    if (rc < ARCHIVE_OK) return false;
    if (archive_write_data_block(writer, block, size, offset) < ARCHIVE_OK) return false;
  }
}

bool unpack(const char* archivePath, const std::string& staging) {
  std::unique_ptr<archive, ReadFree> reader(archive_read_new());
  std::unique_ptr<archive, WriteFree> writer(archive_write_disk_new());
  if (!reader || !writer) return false;
  archive_read_support_format_tar(reader.get());
  enableFilterFor(reader.get(), archivePath);
  // Names are made absolute below the staging folder (whose own path holds no
  // link, see realpath), so the absolute-path flag would refuse them all; the
  // checks in refusal() take its place.
  archive_write_disk_set_options(writer.get(), ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_PERM |
                                                   ARCHIVE_EXTRACT_SECURE_SYMLINKS |
                                                   ARCHIVE_EXTRACT_SECURE_NODOTDOT);
  if (archive_read_open_filename(reader.get(), archivePath, 1 << 16) != ARCHIVE_OK) {
    hlvLogError("extract: cannot open '%s': %s\n", archivePath, archive_error_string(reader.get()));
    return false;
  }
  archive_entry* entry;
  for (;;) {
    int rc = archive_read_next_header(reader.get(), &entry);
    if (rc == ARCHIVE_EOF) break;
    if (rc < ARCHIVE_WARN) {
      hlvLogError("extract: '%s' is damaged: %s\n", archivePath, archive_error_string(reader.get()));
      return false;
    }
    std::string name = archive_entry_pathname(entry) ? archive_entry_pathname(entry) : "";
    if (const char* why = refusal(entry)) {
      hlvLogError("extract: '%s' refused: member '%s': %s\n", archivePath, name.c_str(), why);
      return false;
    }
    maskPermissions(entry);
    archive_entry_set_pathname(entry, (staging + "/" + name).c_str());
    if (const char* hard = archive_entry_hardlink(entry))
      archive_entry_set_hardlink(entry, (staging + "/" + hard).c_str());
    if (archive_write_header(writer.get(), entry) < ARCHIVE_WARN ||
        (archive_entry_size(entry) > 0 && !copyData(reader.get(), writer.get())) ||
        archive_write_finish_entry(writer.get()) < ARCHIVE_WARN) {
      hlvLogError("extract: '%s': cannot write member '%s': %s\n", archivePath, name.c_str(),
                  archive_error_string(writer.get()));
      return false;
    }
  }
  return archive_write_close(writer.get()) == ARCHIVE_OK;
}

// Moves what the staged folder holds at `relative` to the same place below
// the destination, merging folders that both hold. The staging folder lies
// below the destination, so both ends are names below its root, and a link
// already in the destination never leads a member elsewhere.
bool moveInto(HLV_CONFINED* destination, const std::string& stagingName, const fs::path& staged,
              const std::string& relative) {
  std::error_code error;
  for (const fs::directory_entry& item : fs::directory_iterator(staged / relative, error)) {
    std::string name = relative.empty() ? item.path().filename().string()
                                        : relative + "/" + item.path().filename().string();
    struct stat there;
    bool folderThere = hlvConfinedStat(destination, name, &there) == HLV_CONFINED_OK && S_ISDIR(there.st_mode);
    if (folderThere && item.is_directory() && !item.is_symlink()) {
      if (!moveInto(destination, stagingName, staged, name)) return false;
      continue;
    }
    if (hlvConfinedRename(destination, stagingName + "/" + name, name) != HLV_CONFINED_OK) {
      hlvLogError("extract: cannot move '%s' into place\n", name.c_str());
      return false;
    }
  }
  return !error;
}

}  // namespace

int hlvChilkatExtract(const char* archivePath, const char* destinationFolder) {
  if (!archivePath || !destinationFolder || !*destinationFolder) return 0;
  struct stat info;
  if (stat(archivePath, &info) != 0 || !S_ISREG(info.st_mode)) {
    hlvLogError("extract: no archive '%s'\n", archivePath);
    return 0;
  }
  std::error_code error;
  fs::create_directories(destinationFolder, error);
  if (!fs::is_directory(destinationFolder, error)) {
    hlvLogError("extract: cannot create '%s'\n", destinationFolder);
    return 0;
  }
  std::string pattern = std::string(destinationFolder) + "/.extract-XXXXXX";
  if (!mkdtemp(pattern.data())) {
    hlvLogError("extract: cannot create a folder in '%s': %s\n", destinationFolder, strerror(errno));
    return 0;
  }
  char resolved[PATH_MAX];
  bool ok = realpath(pattern.c_str(), resolved) != nullptr;
  std::string staging = ok ? resolved : pattern;
  HLV_CONFINED* opened = nullptr;
  ok = ok && hlvConfinedOpenRoot(destinationFolder, 0, &opened) == HLV_CONFINED_OK;
  hlvConfinedRootPtr destination(opened);
  ok = ok && unpack(archivePath, staging) && linksStayInside(archivePath, staging) &&
       moveInto(destination.get(), fs::path(staging).filename().string(), staging, "");
  fs::remove_all(staging, error);
  return ok ? 1 : 0;
}
