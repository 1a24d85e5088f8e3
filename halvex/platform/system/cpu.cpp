// Processor facts from sysconf, the CPU topology under /sys and /proc/cpuinfo.
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <set>
#include <string>
#include <utility>

#include "halvex/platform/system/proc_text.h"
#include "halvex/platform/system/system.h"

namespace {

std::string _sysRoot() { return "/sys/devices/system/cpu"; }

bool _readUnsigned(const std::string& path, unsigned long* value) {
  std::ifstream in(path);
  unsigned long v = 0;
  if (!(in >> v)) return false;
  *value = v;
  return true;
}

// Online processors as the kernel lists them ("0-3,6,8-9").
std::set<unsigned> _onlineCpus() {
  std::set<unsigned> cpus;
  std::ifstream in(_sysRoot() + "/online");
  std::string list;
  if (!std::getline(in, list)) return cpus;
  size_t pos = 0;
  while (pos < list.size()) {
    size_t end = list.find(',', pos);
    if (end == std::string::npos) end = list.size();
    std::string item = list.substr(pos, end - pos);
    pos = end + 1;
    char* rest = nullptr;
    unsigned long first = strtoul(item.c_str(), &rest, 10);
    if (rest == item.c_str()) continue;
    unsigned long last = first;
    if (*rest == '-') last = strtoul(rest + 1, nullptr, 10);
    for (unsigned long cpu = first; cpu <= last && cpu - first < 65536; ++cpu) cpus.insert(unsigned(cpu));
  }
  return cpus;
}

bool _countsFromSys(unsigned* physical, unsigned* logical) {
  std::set<unsigned> cpus = _onlineCpus();
  if (cpus.empty()) return false;
  std::set<std::pair<unsigned long, unsigned long>> cores;
  for (unsigned cpu : cpus) {
    std::string topology = _sysRoot() + "/cpu" + std::to_string(cpu) + "/topology/";
    unsigned long package = 0, core = 0;
    if (!_readUnsigned(topology + "physical_package_id", &package) ||
        !_readUnsigned(topology + "core_id", &core))
      return false;
    cores.insert({package, core});
  }
  *physical = unsigned(cores.size());
  *logical = unsigned(cpus.size());
  return true;
}

bool _countsFromCpuinfo(unsigned* physical, unsigned* logical) {
  std::set<std::pair<std::string, std::string>> cores;
  unsigned processors = 0;
  std::string package, core;
  bool sawCoreId = false;
  _hlvForEachProcField("/proc/cpuinfo", [&](const std::string& key, const std::string& value) {
    if (key == "processor") {
      ++processors;
      package.clear();
      core.clear();
    } else if (key == "physical id") {
      package = value;
    } else if (key == "core id") {
      core = value;
      sawCoreId = true;
      cores.insert({package, core});
    }
    return true;
  });
  if (processors == 0) return false;
  *logical = processors;
  *physical = sawCoreId ? unsigned(cores.size()) : processors;
  return true;
}

}  // namespace

unsigned hlvSystemGetCpuCount() {
  static const unsigned count = [] {
    long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? unsigned(online) : 1u;
  }();
  return count;
}

int hlvSystemGetCoreCounts(unsigned* physicalCores, unsigned* logicalProcessors) {
  unsigned physical = 0, logical = 0;
  if (!_countsFromSys(&physical, &logical) && !_countsFromCpuinfo(&physical, &logical)) {
    int error = errno ? errno : ENOENT;
    printf("\nError %d\n", error);
    return 3;
  }
  if (physicalCores) *physicalCores = physical;
  if (logicalProcessors) *logicalProcessors = logical;
  return 0;
}

const char* hlvSystemGetCpuName() {
  static char name[512];
  static std::once_flag once;
  std::call_once(once, [] {
    // x86 names the model; other architectures use one of the later keys.
    static const char* const kKeys[] = {"model name", "Processor", "cpu model", "Hardware", "cpu"};
    std::string best;
    size_t bestRank = std::size(kKeys);
    _hlvForEachProcField("/proc/cpuinfo", [&](const std::string& key, const std::string& value) {
      for (size_t rank = 0; rank < bestRank; ++rank) {
        if (key == kKeys[rank] && !value.empty()) {
          best = value;
          bestRank = rank;
        }
      }
      return bestRank != 0;  // the first "model name" is the answer
    });
    snprintf(name, sizeof(name), "%s", best.c_str());
  });
  return name[0] ? name : nullptr;
}

unsigned hlvSystemGetCpuMhz() {
  unsigned long kHz = 0;
  if (_readUnsigned(_sysRoot() + "/cpu0/cpufreq/cpuinfo_max_freq", &kHz) && kHz > 0)
    return unsigned(kHz / 1000);
  double mhz = 0;
  _hlvForEachProcField("/proc/cpuinfo", [&](const std::string& key, const std::string& value) {
    if (key != "cpu MHz") return true;
    mhz = strtod(value.c_str(), nullptr);
    return false;
  });
  return mhz > 0 && std::isfinite(mhz) ? unsigned(std::lround(mhz)) : 0;
}
