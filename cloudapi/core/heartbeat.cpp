#include "cloudapi/core/heartbeat.h"

#include <mutex>
#include <string>
#include <vector>

#include "cloudapi/core/cloud_api.h"
#include "cloudapi/core/request_pattern.h"
#include "halvex/container/container_list.h"
#include "halvex/core/clock.h"
#include "halvex/core/list.h"
#include "halvex/core/random.h"
#include "halvex/core/settings.h"
#include "halvex/core/strings.h"
#include "halvex/platform/process/process.h"
#include "halvex/platform/system/system.h"
#include "halvex/core/stop.h"
#include "tarvelon/layouts/layouts.h"
#include "tarvelon/protocol/msg_types.h"
#include "tarvelon/request/request.h"

#include <unistd.h>

namespace {

struct Callback {
  ZQV_CLOUD_HEARTBEAT_CALLBACK function = nullptr;
  void* argument = nullptr;
  void call() const {
    if (function) function(argument);
  }
};

struct Callbacks {
  std::mutex mutex;
  Callback reconnect;
  Callback disconnect;
};

Callbacks& callbacks() {
  static Callbacks* c = new Callbacks;  // read by the detached thread up to the exit
  return *c;
}

Callback current(Callback Callbacks::*which) {
  std::lock_guard<std::mutex> lock(callbacks().mutex);
  return callbacks().*which;
}

void store(Callback Callbacks::*which, ZQV_CLOUD_HEARTBEAT_CALLBACK function, void* argument) {
  std::lock_guard<std::mutex> lock(callbacks().mutex);
  callbacks().*which = Callback{function, argument};
}

bool registered(HLV_LIST* list, const char* kxd) {
  HLV_LIST_POS cursor = nullptr;
  while (void* item = hlvListNext(list, &cursor))
    if (hlvStrCaseCmp(hlvContainerInternalGetStr(static_cast<HLV_CONTAINER*>(item), ZQV_HEARTBEAT_KXD), kxd) == 0)
      return true;
  return false;
}

uint32_t staleSeconds() {
  return static_cast<uint32_t>(hlvScaleMs(1000 * static_cast<uint64_t>(hlvSettingInt(HLV_SETTING_CLOUDAPI_HEARTBEAT_STALE_SECONDS))) / 1000);
}

// Acts on the answer's flags in the order 2, 4, 1.
void obey(uint32_t flags, const Callback& reconnect) {
  if (flags & ZQV_HEARTBEAT_RECONNECT) reconnect.call();
  if (flags & ZQV_HEARTBEAT_DISCONNECT) current(&Callbacks::disconnect).call();
  if (flags & ZQV_HEARTBEAT_END_PROCESS) ProcessTerminate(getpid());
}

void beat(HLV_CONTAINER* record) {
  Callback reconnect = current(&Callbacks::reconnect);
  const char* host = hlvContainerInternalGetStr(record, ZQV_HEARTBEAT_HOST);
  zqv_request::Handle handle(host, hlvContainerInternalGetUint(record, ZQV_HEARTBEAT_PORT));
  if (handle) {
    if (reconnect.function) hlvContainerSet(record, ZQV_HEARTBEAT_RESET, uint32_t{0});
    if (HLV_CONTAINER* answer =
            zqvCloudSendConGetCon(handle.ssl(), TARVELON_MSG_TYPE_CLOUD_HEARTBEAT, nullptr, nullptr, record)) {
      hlvContainerSet(record, ZQV_HEARTBEAT_LAST, hlvTimeSeconds());
      hlvContainerInc(record, ZQV_HEARTBEAT_COUNT);
      obey(hlvContainerInternalGetUint(answer, ZQV_HEARTBEAT_FLAGS), reconnect);
      hlvContainerFree(answer);
    }
  }
  uint32_t last = hlvContainerInternalGetUint(record, ZQV_HEARTBEAT_LAST);
  if (hlvContainerInternalGetUint(record, ZQV_HEARTBEAT_COUNT) != 0 && last + staleSeconds() < hlvTimeSeconds())
    current(&Callbacks::reconnect).call();
}

// Records of ended sessions: a pass may still hold them in its copy, so the
// heartbeat thread frees them before it makes its next copy.
struct Retired {
  std::mutex mutex;
  std::vector<HLV_CONTAINER*> records;
};

Retired& retired() {
  static Retired* r = new Retired;
  return *r;
}

void freeRetired() {
  std::vector<HLV_CONTAINER*> ended;
  {
    std::lock_guard<std::mutex> lock(retired().mutex);
    ended.swap(retired().records);
  }
  for (HLV_CONTAINER* record : ended) hlvContainerFree(record);
}

bool sameSession(HLV_CONTAINER* record, const char* host, uint32_t port, const char* kxd) {
  return hlvStrCaseCmp(hlvContainerInternalGetStr(record, ZQV_HEARTBEAT_KXD), kxd) == 0 &&
         hlvStrCaseCmp(hlvContainerInternalGetStr(record, ZQV_HEARTBEAT_HOST), host) == 0 &&
         hlvContainerInternalGetUint(record, ZQV_HEARTBEAT_PORT) == port;
}

void pass() {
  freeRetired();
  HLV_LIST* copy = hlvContainerListShallowCopy(zqvCloudHeartbeatList());
  if (!copy) return;
  HLV_LIST_POS cursor = nullptr;
  if (hlvListLock(copy)) {
    while (void* record = hlvListNext(copy, &cursor)) beat(static_cast<HLV_CONTAINER*>(record));
    hlvListUnlock(copy);
  }
  hlvListDestroy(copy);
}

}  // namespace

void zqvCloudAddHeartbeat(const char* host, uint32_t port, const char* cid, const char* kxd, const char* lid) {
  HLV_LIST* list = zqvCloudHeartbeatList();
  if (!list || !host || !cid || !kxd || !lid) return;
  std::string temp = zqvCloudTempPath();
  hlvListLockAlways(list);
  if (!registered(list, kxd)) {
    HLV_CONTAINER* record = tarvelonContainerHeartbeat();
    zqv_request::setFields(record, {{ZQV_HEARTBEAT_HOST, host},
                                    {ZQV_HEARTBEAT_PORT, port},
                                    {ZQV_HEARTBEAT_CID, cid},
                                    {ZQV_HEARTBEAT_KXD, kxd},
                                    {ZQV_HEARTBEAT_LID, lid},
                                    {ZQV_HEARTBEAT_LAST, hlvTimeSeconds()},
                                    {ZQV_HEARTBEAT_FREE_BYTES, temp.empty() ? uint64_t{0} : hlvSystemGetDiskFree(temp.c_str())}});
    hlvListAddUnlocked(list, record);
  }
  hlvListUnlock(list);
}

void zqvCloudRemoveHeartbeat(const char* host, uint32_t port, const char* kxd) {
  HLV_LIST* list = zqvCloudHeartbeatList();
  if (!list || !host || !kxd) return;
  std::vector<HLV_CONTAINER*> taken;
  hlvListLockAlways(list);
  HLV_LIST_POS cursor = nullptr;
  while (void* item = hlvListNext(list, &cursor))
    if (sameSession(static_cast<HLV_CONTAINER*>(item), host, port, kxd))
      taken.push_back(static_cast<HLV_CONTAINER*>(hlvListRemoveCurrent(list, &cursor)));
  hlvListUnlock(list);
  std::lock_guard<std::mutex> lock(retired().mutex);
  retired().records.insert(retired().records.end(), taken.begin(), taken.end());
}

void zqvCloudSetReconnectCallback(ZQV_CLOUD_HEARTBEAT_CALLBACK callback, void* argument) {
  store(&Callbacks::reconnect, callback, argument);
}

void zqvCloudSetDisconnectCallback(ZQV_CLOUD_HEARTBEAT_CALLBACK callback, void* argument) {
  store(&Callbacks::disconnect, callback, argument);
}

void* zqvCloudHeartbeatThread(void*) {
  while (!hlvStopRequested()) {
    pass();
    uint32_t limit = static_cast<uint32_t>(hlvSettingInt(HLV_SETTING_CLOUDAPI_HEARTBEAT_PAUSE_LIMIT_SECONDS));
    hlvSleepUnlessStopped(uint64_t{limit ? hlvCryptoRandomUint() % limit : 0} * 1000);
  }
  return nullptr;
}
