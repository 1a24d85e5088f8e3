// Physical memory and volume space.
#include <sys/statvfs.h>
#include <sys/sysinfo.h>

#include <cstdlib>
#include <string>

#include "halvex/core/log.h"
#include "halvex/platform/system/proc_text.h"
#include "halvex/platform/system/system.h"

namespace {

// /proc/meminfo gives kB; MemAvailable counts the reclaimable page cache,
// which is what "available" means to a user, unlike sysinfo's freeram.
bool _memoryFromMeminfo(uint64_t* total, uint64_t* available) {
  uint64_t totalKb = 0, availableKb = 0;
  bool haveTotal = false, haveAvailable = false;
  _hlvForEachProcField("/proc/meminfo", [&](const std::string& key, const std::string& value) {
    if (key == "MemTotal") {
      totalKb = strtoull(value.c_str(), nullptr, 10);
      haveTotal = true;
    } else if (key == "MemAvailable") {
      availableKb = strtoull(value.c_str(), nullptr, 10);
      haveAvailable = true;
    }
    return !(haveTotal && haveAvailable);
  });
  if (!haveTotal || !haveAvailable || totalKb == 0) return false;
  *total = totalKb << 10;
  *available = availableKb << 10;
  return true;
}

bool _memoryFromSysinfo(uint64_t* total, uint64_t* available) {
  struct sysinfo info {};
  if (sysinfo(&info) != 0 || info.totalram == 0) return false;
  uint64_t unit = info.mem_unit ? info.mem_unit : 1;
  *total = uint64_t(info.totalram) * unit;
  *available = (uint64_t(info.freeram) + uint64_t(info.bufferram)) * unit;
  return true;
}

bool _volume(const char* path, struct statvfs* out) {
  if (!path || !*path) return false;
  if (statvfs(path, out) != 0) return false;
  return true;
}

}  // namespace

int hlvSystemGetMemoryStatus(uint64_t* totalBytes, uint64_t* availableBytes) {
  uint64_t total = 0, available = 0;
  if (!_memoryFromMeminfo(&total, &available) && !_memoryFromSysinfo(&total, &available)) {
    hlvLogError("hlvSystemGetMemoryStatus: the memory size cannot be read\n");
    return 0;
  }
  if (totalBytes) *totalBytes = total;
  if (availableBytes) *availableBytes = available;
  return 1;
}

uint64_t hlvSystemGetDiskFree(const char* folder) {
  struct statvfs volume {};
  if (!_volume(folder, &volume)) return 0;
  return uint64_t(volume.f_bavail) * volume.f_frsize;
}

int hlvSystemGetDiskSpace(const char* path, uint64_t* totalBytes, uint64_t* freeBytes,
                          double* usedPercent) {
  struct statvfs volume {};
  if (!_volume(path, &volume)) {
    hlvLogError("hlvSystemGetDiskSpace: cannot query the volume of '%s'\n", path ? path : "(null)");
    return 0;
  }
  uint64_t totalMiB = (uint64_t(volume.f_blocks) * volume.f_frsize) >> 20;
  uint64_t freeMiB = (uint64_t(volume.f_bavail) * volume.f_frsize) >> 20;
  if (freeMiB > totalMiB) freeMiB = totalMiB;
  if (totalBytes) *totalBytes = totalMiB << 20;
  if (freeBytes) *freeBytes = freeMiB << 20;
  if (usedPercent) *usedPercent = totalMiB ? double(totalMiB - freeMiB) * 100.0 / double(totalMiB) : 0.0;
  return 1;
}
