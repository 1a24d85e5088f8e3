#include "halvex/kit/regex/file_find.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "halvex/core/store.h"
#include "halvex/kit/regex/regex_cache.h"

namespace {

enum class Kind { File, Folder };

struct Entry {
  std::string name;
  bool isFolder;  // a link to a folder counts as a folder
  bool isLink;
};

struct DirClose {
  void operator()(DIR* dir) const { closedir(dir); }
};

std::string localFolder(const char* folder) {
  std::string path(folder);
  std::replace(path.begin(), path.end(), '\\', '/');
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

Entry describe(const std::string& folder, const dirent* item) {
  Entry entry{item->d_name, item->d_type == DT_DIR, item->d_type == DT_LNK};
  if (item->d_type == DT_LNK || item->d_type == DT_UNKNOWN) {
    std::string path = folder + "/" + item->d_name;
    struct stat info;
    if (item->d_type == DT_UNKNOWN && lstat(path.c_str(), &info) == 0) entry.isLink = S_ISLNK(info.st_mode);
    entry.isFolder = stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
  }
  return entry;
}

std::vector<Entry> readFolder(const std::string& folder) {
  std::vector<Entry> entries;
  std::unique_ptr<DIR, DirClose> dir(opendir(folder.c_str()));
  if (!dir) return entries;
  while (const dirent* item = readdir(dir.get())) {
    std::string_view name(item->d_name);
    if (name == "." || name == "..") continue;
    entries.push_back(describe(folder, item));
  }
  std::sort(entries.begin(), entries.end(),
            [](const Entry& a, const Entry& b) { return a.name < b.name; });
  return entries;
}

void walk(const std::string& folder, const char* pattern, Kind kind, bool recursive, std::string* joined) {
  for (const Entry& entry : readFolder(folder)) {
    std::string path = folder == "/" ? "/" + entry.name : folder + "/" + entry.name;
    bool wanted = entry.isFolder == (kind == Kind::Folder);
    if (wanted && _hlvRegexSearch(entry.name, pattern)) {
      if (!joined->empty()) joined->push_back(',');
      joined->append(path);
    }
    if (entry.isFolder && !entry.isLink && recursive) walk(path, pattern, kind, recursive, joined);
  }
}

}  // namespace

const char* hlvFileListFindFiles(const char* folder, const char* pattern, int recursive, CStore* store) {
  if (!folder || !pattern || !store) return nullptr;
  std::string joined;
  walk(localFolder(folder), pattern, Kind::File, recursive != 0, &joined);
  return store->strdup(joined.c_str());
}

const char* hlvFileListFindFolders(const char* folder, const char* pattern, CStore* store, int recursive) {
  if (!folder || !pattern || !store) return nullptr;
  std::string joined;
  walk(localFolder(folder), pattern, Kind::Folder, recursive != 0, &joined);
  return joined.empty() ? nullptr : store->strdup(joined.c_str());
}
