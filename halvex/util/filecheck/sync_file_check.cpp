#include "halvex/util/filecheck/sync_file_check.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <thread>
#include <unordered_set>

namespace {

std::string trimmed(const std::string& text) {
  const char* blanks = " \t\r\n";
  size_t first = text.find_first_not_of(blanks);
  if (first == std::string::npos) return {};
  size_t last = text.find_last_not_of(blanks);
  return text.substr(first, last - first + 1);
}

std::vector<std::string> listedPaths(const std::string& listText) {
  std::vector<std::string> paths;
  size_t start = 0;
  while (start <= listText.size()) {
    size_t end = listText.find('\n', start);
    if (end == std::string::npos) end = listText.size();
    std::string line = trimmed(listText.substr(start, end - start));
    start = end + 1;
    if (line.empty() || line[0] == '#') continue;
    std::string path = trimmed(line.substr(0, line.find(',')));
    if (!path.empty()) paths.push_back(path);
  }
  return paths;
}

// The farm's file servers store names under Windows rules: these characters
// (and control characters) cannot appear in a stored name.
bool hasInvalidCharacters(const std::string& path) {
  for (unsigned char c : path)
    if (c < 0x20 || c == '<' || c == '>' || c == '"' || c == '|' || c == '?' || c == '*') return true;
  return false;
}

// A name ending in "." or a blank loses that ending on the farm's file
// servers, so two different local files could land on one stored file.
bool hasInvalidExtension(const std::string& path) {
  std::string name = path.substr(path.find_last_of('/') + 1);
  return !name.empty() && (name.back() == '.' || name.back() == ' ');
}

int checkOnDisk(const std::string& path) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0)
    return errno == ENOENT || errno == ENOTDIR ? HLV_SYNC_FILE_NOT_FOUND : HLV_SYNC_FILE_CANT_ACCESS;
  if (access(path.c_str(), R_OK) != 0) return HLV_SYNC_FILE_CANT_ACCESS;
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return HLV_SYNC_FILE_CANT_OPEN;
  close(fd);
  return HLV_SYNC_FILE_USABLE;
}

}  // namespace

hlvSyncFileCheck::hlvSyncFileCheck(const std::string& listText, unsigned threads) {
  std::vector<std::string> paths = listedPaths(listText);
  results_.resize(paths.size());

  // Duplicates are decided in list order, before the workers run, so that
  // the first mention is checked and the later ones are the duplicates.
  std::unordered_set<std::string> seen;
  std::vector<bool> duplicate(paths.size());
  for (size_t i = 0; i < paths.size(); ++i) duplicate[i] = !seen.insert(paths[i]).second;

  std::atomic<size_t> next{0};
  auto worker = [&] {
    for (size_t i; (i = next.fetch_add(1)) < paths.size();) {
      const std::string& path = paths[i];
      int code;
      if (duplicate[i])
        code = HLV_SYNC_FILE_DUPLICATE;
      else if (hasInvalidCharacters(path))
        code = HLV_SYNC_FILE_INVALID_CHARS;
      else if (hasInvalidExtension(path))
        code = HLV_SYNC_FILE_INVALID_EXT;
      else
        code = checkOnDisk(path);
      results_[i] = {path, code};
    }
  };
  unsigned count = threads ? threads : 3;
  count = static_cast<unsigned>(std::min<size_t>(count, std::max<size_t>(paths.size(), 1)));
  std::vector<std::thread> workers;
  for (unsigned t = 0; t < count; ++t) workers.emplace_back(worker);
  for (auto& w : workers) w.join();
}

size_t hlvSyncFileCheck::errorCount(int code) const {
  return static_cast<size_t>(
      std::count_if(results_.begin(), results_.end(), [code](const auto& r) { return r.second == code; }));
}
