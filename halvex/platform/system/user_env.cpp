// The user, the running executable, the environment and the volume roots.
#include <pwd.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "halvex/core/log.h"
#include "halvex/core/store.h"
#include "halvex/platform/system/system.h"

namespace {

constexpr size_t kEnvValueLimit = 10240;  // including the terminator

}  // namespace

const char* hlvSystemGetUserName() {
  static char name[256];
  static std::once_flag once;
  std::call_once(once, [] {
    std::vector<char> buffer(16384);
    struct passwd entry {};
    struct passwd* found = nullptr;
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_name && *found->pw_name) {
      snprintf(name, sizeof(name), "%s", found->pw_name);
      return;
    }
    for (const char* variable : {"USER", "LOGNAME"}) {
      const char* value = getenv(variable);
      if (value && *value) {
        snprintf(name, sizeof(name), "%s", value);
        return;
      }
    }
    snprintf(name, sizeof(name), "UNKNOWN");
  });
  return name;
}

const char* hlvSystemGetModulePath(CStore* store) {
  if (!store) return nullptr;
  char path[PATH_MAX + 1];
  ssize_t length = readlink("/proc/self/exe", path, PATH_MAX);
  if (length <= 0) {
    hlvLogError("hlvSystemGetModulePath: /proc/self/exe cannot be read\n");
    return nullptr;
  }
  return store->strndup(path, size_t(length));
}

const char* hlvGetEnv(const char* name, CStore* store) {
  if (!name || !*name || !store) return nullptr;
  const char* value = getenv(name);
  if (!value) return nullptr;
  return store->strndup(value, strnlen(value, kEnvValueLimit - 1));
}

const char* hlvSystemGetDriveUncPath(const char*, CStore*) { return nullptr; }

const char* hlvSystemGetFixedDrives(CStore* store) { return store ? store->strdup("/") : nullptr; }
