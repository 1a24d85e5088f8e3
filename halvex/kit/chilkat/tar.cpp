#include "halvex/kit/chilkat/tar.h"

#include <archive.h>
#include <archive_entry.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>

#include "halvex/core/log.h"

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

// Depth of a relative path after walking its components; -1 as soon as it
// climbs above its start. The start depth lets a link's target be measured
// from the link's own folder.
int climb(std::string_view path, int depth) {
  size_t begin = 0;
  while (begin <= path.size()) {
    size_t slash = path.find('/', begin);
    std::string_view part = path.substr(begin, slash == std::string_view::npos ? slash : slash - begin);
    if (part == "..") {
      if (--depth < 0) return -1;
    } else if (!part.empty() && part != ".") {
      ++depth;
    }
    if (slash == std::string_view::npos) break;
    begin = slash + 1;
  }
  return depth;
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
  if (const char* hard = archive_entry_hardlink(entry)) {
    if (hard[0] == '/' || hasDotDot(hard)) return "hard link outside the folder";
  }
  if (archive_entry_filetype(entry) == AE_IFLNK) {
    const char* target = archive_entry_symlink(entry);
    if (!target || target[0] == '/') return "symbolic link to an absolute path";
    int folderDepth = climb(name, 0) - 1;  // the link itself is not a folder
    if (folderDepth < 0 || climb(target, folderDepth) < 0) return "symbolic link outside the folder";
  }
  return nullptr;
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

// Moves everything in `from` into `to`, merging folders that both hold.
bool moveInto(const fs::path& from, const fs::path& to) {
  std::error_code error;
  for (const fs::directory_entry& item : fs::directory_iterator(from, error)) {
    fs::path target = to / item.path().filename();
    fs::file_status there = fs::symlink_status(target, error);
    if (fs::is_directory(there) && item.is_directory() && !item.is_symlink()) {
      if (!moveInto(item.path(), target)) return false;
      continue;
    }
    fs::rename(item.path(), target, error);
    if (error) {
      hlvLogError("extract: cannot move '%s' into place: %s\n", target.c_str(), error.message().c_str());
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
  ok = ok && unpack(archivePath, staging) && moveInto(staging, destinationFolder);
  fs::remove_all(staging, error);
  return ok ? 1 : 0;
}
