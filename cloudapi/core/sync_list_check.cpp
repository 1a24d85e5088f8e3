#include <cstdint>

#include "cloudapi/core/cloud_api.h"
#include "cloudapi/core/test_job.h"
#include "halvex/core/clock.h"
#include "halvex/core/log.h"
#include "halvex/core/strlist.h"
#include "halvex/util/filecheck/sync_file_check.h"
#include "halvex/util/sync/machine.h"

namespace {

// The line prefix of each check result; null: no line.
const char* linePrefix(int code, bool listUsable) {
  switch (code) {
    case HLV_SYNC_FILE_NOT_FOUND: return "NOT_FOUND: ";
    case HLV_SYNC_FILE_CANT_OPEN: return "CANT_OPEN: ";
    case HLV_SYNC_FILE_CANT_ACCESS: return "CANT_ACCESS: ";
    case HLV_SYNC_FILE_INVALID_CHARS: return "INVALID_CHARS: ";
    case HLV_SYNC_FILE_INVALID_EXT: return "INVALID_EXT: ";
    case HLV_SYNC_FILE_USABLE: return listUsable ? "OK: " : nullptr;
    default: return nullptr;
  }
}

// One row per total the log reports after a check.
struct TotalRow {
  const char* format;
  int code;
};
constexpr TotalRow kTotals[] = {
    {"\t Not found errors    : %zu:\n", HLV_SYNC_FILE_NOT_FOUND},
    {"\t Can't open errors   : %zu:\n", HLV_SYNC_FILE_CANT_OPEN},
    {"\t Can't access errors : %zu:\n", HLV_SYNC_FILE_CANT_ACCESS},
    {"\t Duplicate errors    : %zu:\n", HLV_SYNC_FILE_DUPLICATE},
    {"\t Invalid characters  : %zu:\n", HLV_SYNC_FILE_INVALID_CHARS},
    {"\t Invalid extentions  : %zu:\n", HLV_SYNC_FILE_INVALID_EXT},
};

void logTotals(const hlvSyncFileCheck& check, uint32_t seconds, size_t lines) {
  auto info = [](const char* format, auto value) {
    zqvCloudLogPrint(ZQV_CLOUD_CHANNEL_UDM_UPLOAD, HLV_LOG_INFO, format, value);
  };
  zqvCloudLogPrint(ZQV_CLOUD_CHANNEL_UDM_UPLOAD, HLV_LOG_INFO, "Check sync list completed:\n");
  info("\t Time                : %u secs:\n", seconds);
  info("\t Checked             : %zu:\n", check.checkedCount());
  for (const TotalRow& row : kTotals) info(row.format, check.errorCount(row.code));
  info("\t Exception count     : %zu:\n", lines);
}

}  // namespace

ZQV_CLOUD_STATUS zqvCloudCheckSyncList(const char* listText, CStrList* lines, uint64_t* checked,
                                       int listUsable) {
  if (lines) {
    lines->clear();
    // A path may hold the separator; every result is a line of its own.
    lines->setFlags(HLV_STRLIST_ALLOW_DUPLICATES | HLV_STRLIST_NO_SPLIT);
  }
  if (checked) *checked = 0;
  if (listText && lines) {
    zqvCloudLogPrint(ZQV_CLOUD_CHANNEL_UDM_UPLOAD, HLV_LOG_INFO, "Check sync list starting ....\n");
    uint32_t start = hlvTimeSeconds();
    hlvSyncFileCheck check(listText, 4 * hlvHardwareThreads());
    for (const auto& [path, code] : check.results())
      if (const char* prefix = linePrefix(code, listUsable != 0)) lines->add((prefix + path).c_str());
    if (checked) *checked = check.checkedCount();
    logTotals(check, hlvTimeSeconds() - start, lines->count());
  }
  bool problems = lines && lines->count() > 0;
  return listUsable == 0 && problems ? ZQV_CLOUD_STATUS_FILE_NOT_FOUND : ZQV_CLOUD_STATUS_OK;
}
