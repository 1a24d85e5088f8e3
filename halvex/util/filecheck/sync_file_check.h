// Checks every file named by a sync list before a job is submitted, so the
// user hears about missing or unusable files before any upload starts.
//
// A sync list is lines of "local path[,server sub-folder]"; empty lines and
// lines that begin with "#" are skipped. Each path gets one code, and the
// results keep the order of the list.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

enum HLV_SYNC_FILE_CODE {
  HLV_SYNC_FILE_NOT_FOUND = 1,
  HLV_SYNC_FILE_CANT_OPEN = 2,
  HLV_SYNC_FILE_CANT_ACCESS = 3,
  HLV_SYNC_FILE_DUPLICATE = 4,
  HLV_SYNC_FILE_INVALID_CHARS = 5,
  HLV_SYNC_FILE_INVALID_EXT = 6,
  HLV_SYNC_FILE_USABLE = 7,
};

class hlvSyncFileCheck {
 public:
  // Checks with `threads` workers (0 means 3).
  hlvSyncFileCheck(const std::string& listText, unsigned threads);

  const std::vector<std::pair<std::string, int>>& results() const { return results_; }
  size_t errorCount(int code) const;
  size_t checkedCount() const { return results_.size(); }

 private:
  std::vector<std::pair<std::string, int>> results_;
};
