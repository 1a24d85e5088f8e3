// Sync-list entries of the content-addressed uploads: reading the list,
// splitting a line, forming a file's server path.
#include <algorithm>
#include <atomic>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "cloudapi/sync/client/cas_upload.h"
#include "halvex/core/clock.h"
#include "halvex/files/files.h"
#include "halvex/util/paths/dir_scan.h"
#include "halvex/util/sync/machine.h"
#include "halvex/util/text/strings.h"

namespace {

bool splitUtf8(const std::string& line, std::string& localPath, std::string& relative) {
  std::string text = hlvTrim(line);
  if (text.empty() || text[0] == '#') return false;
  size_t comma = text.find(',');
  localPath = hlvTrim(text.substr(0, comma));
  relative.clear();
  if (comma != std::string::npos) {
    size_t next = text.find(',', comma + 1);
    relative = hlvTrim(text.substr(comma + 1, next == std::string::npos ? std::string::npos : next - comma - 1));
  }
  return true;
}

uint64_t sizeOf(const std::string& path) {
  int64_t size = hlvFileSize64(path.c_str());
  return size < 0 ? ZQV_CLOUD_SYNC_NO_SIZE : static_cast<uint64_t>(size);
}

// A list entry whose size is still to be read.
struct pendingEntry {
  std::u16string line;
  std::string path;
  uint64_t size = ZQV_CLOUD_SYNC_NO_SIZE;
};

// Every file below the folder, with the line's relative folder.
void addFolder(const std::string& folder, const std::string& relative, std::vector<pendingEntry>& entries) {
  // The walk reads no sizes: readSizes reads each file's once.
  hlvFileQueue files;
  hlvDirScanToQueue(hlvUtf8ToWide(folder), files, true, false);
  std::u16string suffix(1, u',');
  suffix += hlvUtf8ToWide(relative);
  std::u16string file;
  while (files.tryPop(file)) {
    std::string path = hlvWideToUtf8(file);
    entries.push_back({file + suffix, std::move(path)});
  }
}

// One usable line of the list: a file, or a folder to walk.
struct listLine {
  std::string text, localPath, relative;
};

std::vector<listLine> usableLines(const std::string& listText) {
  std::vector<listLine> lines;
  size_t start = 0;
  while (start < listText.size()) {
    size_t end = listText.find('\n', start);
    listLine line;
    line.text = listText.substr(start, end == std::string::npos ? std::string::npos : end - start);
    start = end == std::string::npos ? listText.size() : end + 1;
    if (!line.text.empty() && line.text.back() == '\r') line.text.pop_back();
    if (splitUtf8(line.text, line.localPath, line.relative)) lines.push_back(std::move(line));
  }
  return lines;
}

// The entries of one line: the files below its folder, or the line itself.
std::vector<pendingEntry> lineEntries(const listLine& line) {
  std::vector<pendingEntry> entries;
  try {
    if (hlvIsDirectory(line.localPath.c_str()))
      addFolder(line.localPath, line.relative, entries);
    else
      entries.push_back({hlvUtf8ToWide(line.text), line.localPath});
  } catch (const std::runtime_error&) {
    // Not UTF-8: no file can be named by it.
  }
  return entries;
}

// A list of many folders spends its reading waiting on the file system, one
// folder at a time: the lines are walked on several threads, and their
// entries joined in the list's order.
std::vector<pendingEntry> walkLines(const std::vector<listLine>& lines) {
  std::vector<std::vector<pendingEntry>> perLine(lines.size());
  std::atomic<size_t> nextLine{0};
  auto walk = [&] {
    for (size_t i; (i = nextLine++) < lines.size();) perLine[i] = lineEntries(lines[i]);
  };
  hlvRunOnThreads(static_cast<unsigned>(std::min<size_t>(std::max(1u, hlvHardwareThreads()), lines.size())),
                  [&](unsigned) { walk(); });
  size_t total = 0;
  for (const auto& entries : perLine) total += entries.size();
  std::vector<pendingEntry> all;
  all.reserve(total);
  for (auto& entries : perLine) std::move(entries.begin(), entries.end(), std::back_inserter(all));
  return all;
}

// A large list spends most of its reading on one stat per file: the sizes
// are read on several threads, each a contiguous share of the entries.
void readSizes(std::vector<pendingEntry>& entries) {
  constexpr size_t kPerThread = 2048;
  size_t threads = std::min<size_t>(std::max(1u, hlvHardwareThreads()), entries.size() / kPerThread + 1);
  size_t share = (entries.size() + threads - 1) / threads;
  hlvRunOnThreads(static_cast<unsigned>(threads), [&](unsigned t) {
    size_t first = t * share;
    for (size_t i = first; i < std::min(entries.size(), first + share); ++i) entries[i].size = sizeOf(entries[i].path);
  });
}

}  // namespace

void zqvCloudSyncListRead(const std::string& listText, zqvCloudSyncUploadQueue& queue, uint64_t& totalBytes) {
  std::vector<pendingEntry> entries = walkLines(usableLines(listText));
  readSizes(entries);
  for (pendingEntry& entry : entries) {
    if (entry.size != ZQV_CLOUD_SYNC_NO_SIZE) totalBytes += entry.size;
    queue.push(zqvCloudSyncListEntry{std::move(entry.line), entry.size},
               entry.size == ZQV_CLOUD_SYNC_NO_SIZE ? 0 : entry.size);
  }
}

bool zqvCloudSyncEntrySplit(const std::u16string& line, std::string& localPath, std::string& relative) {
  try {
    return splitUtf8(hlvWideToUtf8(line), localPath, relative);
  } catch (const std::runtime_error&) {
    return false;
  }
}

std::string zqvCloudSyncServerPath(const std::string& serverFolder, const std::string& relative,
                                   const std::string& localPath) {
  size_t slash = localPath.find_last_of('/');
  std::string name = slash == std::string::npos ? localPath : localPath.substr(slash + 1);
  return serverFolder + "/" + relative + "/" + name;
}

uint64_t zqvCloudSyncUsableEntries(zqvCloudSyncUploadQueue& queue, const std::string& serverFolder) {
  if (serverFolder.empty()) return 0;
  std::lock_guard<std::mutex> lock(queue.mutex());
  uint64_t usable = 0;
  for (const zqvCloudSyncListEntry& entry : queue.itemsLocked()) usable += entry.size != ZQV_CLOUD_SYNC_NO_SIZE;
  return usable;
}

bool zqvCloudSyncNextWork(zqvCloudSyncUploadQueue& queue, const std::string& serverFolder, uint32_t pollMs,
                          zqvCloudSyncWork& work) {
  for (;;) {
    if (!queue.tryPop(work.entry)) {
      if (queue.isClosed() && queue.size() == 0) return false;
      hlvSleepMs(pollMs);
      continue;
    }
    std::string relative;
    if (!zqvCloudSyncEntrySplit(work.entry.line, work.localPath, relative) ||
        work.entry.size == ZQV_CLOUD_SYNC_NO_SIZE || serverFolder.empty())
      continue;
    work.serverPath = zqvCloudSyncServerPath(serverFolder, relative, work.localPath);
    return true;
  }
}
