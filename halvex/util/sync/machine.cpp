#include "halvex/util/sync/machine.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "halvex/core/log.h"
#include "halvex/core/settings.h"
#include "halvex/platform/system/system.h"

namespace {

std::mutex heldMutex;
std::multimap<std::string, int> heldLocks;  // name -> locked descriptor

// Only plain file-name characters survive, so that a name can never reach
// outside the lock folder.
std::string lockFileName(const std::string& name) {
  std::string safe;
  for (char c : name) {
    bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                 c == '-' || c == '_' || c == '.';
    safe += plain ? c : '_';
  }
  if (safe.empty() || safe[0] == '.') safe.insert(0, 1, '_');
  return safe + ".lock";
}

std::string lockFolder() {
  std::string folder = std::string(hlvSettingsHome()) + "/" + hlvSettingText(HLV_SETTING_UTIL_LOCK_FOLDER);
  mkdir(folder.c_str(), 0700);
  return folder;
}

}  // namespace

bool hlvSystemMutexLock(const char* name) {
  if (!name) {
    hlvLogError("CreateMutex failed: %d (no name)", EINVAL);
    return false;
  }
  std::string path = lockFolder() + "/" + lockFileName(name);
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) {
    hlvLogError("CreateMutex failed: %d (%s)", errno, path.c_str());
    return false;
  }
  int rc;
  while ((rc = flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
  }
  if (rc != 0) {
    hlvLogError("CreateMutex failed: %d (%s)", errno, path.c_str());
    close(fd);
    return false;
  }
  std::lock_guard<std::mutex> lock(heldMutex);
  heldLocks.emplace(name, fd);
  return true;
}

bool hlvSystemMutexUnlock(const char* name) {
  if (!name) return false;
  int fd;
  {
    std::lock_guard<std::mutex> lock(heldMutex);
    auto it = heldLocks.find(name);
    if (it == heldLocks.end()) return false;
    fd = it->second;
    heldLocks.erase(it);
  }
  flock(fd, LOCK_UN);
  close(fd);
  return true;
}

unsigned hlvHardwareThreads() {
  unsigned count = std::thread::hardware_concurrency();
  return count ? count : hlvSystemGetCpuCount();
}

void hlvRunOnThreads(unsigned count, const std::function<void(unsigned index)>& work) {
  std::vector<std::thread> others;
  for (unsigned index = 1; index < count; ++index) others.emplace_back(work, index);
  if (count > 0) work(0);
  for (auto& other : others) other.join();
}

bool hlvThreadLowerPriority(int steps) {
  if (steps <= 0) return steps == 0;
  // Linux keeps a nice value per thread: this one's, not the process's.
  const auto self = static_cast<id_t>(gettid());
  errno = 0;
  int now = getpriority(PRIO_PROCESS, self);
  if (now == -1 && errno != 0) return false;
  return setpriority(PRIO_PROCESS, self, std::min(19, now + std::min(steps, 19))) == 0;
}

double hlvProcessUptimeSec() {
  std::ifstream statFile("/proc/self/stat");
  std::string stat((std::istreambuf_iterator<char>(statFile)), std::istreambuf_iterator<char>());
  // The command name may hold blanks and parentheses: count fields from the
  // last ')'. The start time is field 22, the 20th after it.
  size_t close = stat.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream fields(stat.substr(close + 1));
  std::string field;
  for (int i = 0; i < 20 && (fields >> field); ++i) {
  }
  if (!fields) return -1;
  long ticksPerSecond = sysconf(_SC_CLK_TCK);
  if (ticksPerSecond <= 0) return -1;
  double startedAfterBoot = std::strtod(field.c_str(), nullptr) / static_cast<double>(ticksPerSecond);

  std::ifstream uptimeFile("/proc/uptime");
  double sinceBoot = 0;
  if (!(uptimeFile >> sinceBoot)) return -1;
  double uptime = sinceBoot - startedAfterBoot;
  return uptime < 0 ? 0 : uptime;
}
