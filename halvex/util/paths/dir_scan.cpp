#include "halvex/util/paths/dir_scan.h"

#include <filesystem>
#include <iostream>

#include "halvex/util/text/strings.h"

namespace fs = std::filesystem;

namespace {

// Pushes the regular files the walk meets; `count` keeps the number pushed
// even when a folder that cannot be read ends the walk with an exception.
template <typename Walk>
void pushFiles(Walk walk, hlvFileQueue& queue, size_t& count) {
  std::error_code error;
  for (auto it = fs::begin(walk); it != fs::end(walk); it.increment(error)) {
    std::error_code entryError;
    if (!it->is_regular_file(entryError)) continue;
    uint64_t size = it->file_size(entryError);
    std::u16string path;
    try {
      path = hlvUtf8ToWide(it->path().string());
    } catch (const std::exception&) {
      // A name that is not UTF-8 has no wide form: skip it, keep walking.
      std::cerr << "Error: file name is not UTF-8: " << it->path().string() << "\n";
      continue;
    }
    queue.push(std::move(path), entryError ? 0 : size);
    ++count;
  }
  if (error) throw fs::filesystem_error("cannot read folder", error);
}

}  // namespace

size_t hlvDirScanToQueue(const std::u16string& folder, hlvFileQueue& queue, bool recursive) {
  fs::path root;
  try {
    root = fs::path(hlvWideToUtf8(folder));
  } catch (const std::exception& e) {
    std::cerr << "Error: " << e.what() << "\n";
    return 0;
  }
  std::error_code error;
  fs::file_status status = fs::status(root, error);
  if ((error && status.type() != fs::file_type::not_found) || status.type() == fs::file_type::regular)
    return 0;

  size_t count = 0;
  try {
    if (recursive)
      pushFiles(fs::recursive_directory_iterator(root), queue, count);
    else
      pushFiles(fs::directory_iterator(root), queue, count);
  } catch (const std::exception& e) {
    std::cerr << "Error: " << e.what() << "\n";
  }
  queue.close();
  return count;
}
