#include "halvex/core/named_lock.h"

#include <map>
#include <mutex>
#include <string>

// Entries live for the rest of the process (a name map grows with the names
// used, which are few: server hosts and channel names), so a handle stays valid
// after release.
struct HLV_NAMED_LOCK {
  bool held = false;
  std::string note;
};

namespace {

struct NameMap {
  std::mutex mutex;
  std::map<std::string, HLV_NAMED_LOCK> locks;
};

NameMap& nameMap() {
  static NameMap* map = new NameMap();
  return *map;
}

}  // namespace

HLV_NAMED_LOCK* hlvNamedLockTry(const char* name, const char* note) {
  if (!name) return nullptr;
  NameMap& map = nameMap();
  std::lock_guard<std::mutex> guard(map.mutex);
  HLV_NAMED_LOCK& lock = map.locks[name];
  if (lock.held) return nullptr;
  lock.held = true;
  lock.note = note ? note : "";
  return &lock;
}

void hlvNamedLockRelease(HLV_NAMED_LOCK* lock) {
  if (!lock) return;
  NameMap& map = nameMap();
  std::lock_guard<std::mutex> guard(map.mutex);
  lock->held = false;
  lock->note.clear();
}
