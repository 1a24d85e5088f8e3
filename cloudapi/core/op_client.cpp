#include "cloudapi/core/op_client.h"

#include <atomic>
#include <mutex>
#include <unordered_map>

#include "cloudapi/core/cloud_api.h"
#include "cloudapi/core/request_pattern.h"
#include "halvex/container/container_list.h"
#include "halvex/core/clock.h"
#include "halvex/core/list.h"
#include "halvex/core/log.h"
#include "halvex/core/settings.h"
#include "halvex/core/strings.h"
#include "halvex/core/thread.h"
#include "halvex/core/stop.h"
#include "tarvelon/layouts/requests.h"
#include "tarvelon/protocol/msg_types.h"
#include "tarvelon/request/request.h"

namespace {

std::atomic<HLV_LIST*> g_operations{nullptr};
std::atomic<uint32_t> g_passCount{0};

// Holds the list's lock, also while the list is empty.
class ListLock {
 public:
  explicit ListLock(HLV_LIST* list) : list_(list) { hlvListLockAlways(list_); }
  ~ListLock() { hlvListUnlock(list_); }
  ListLock(const ListLock&) = delete;
  ListLock& operator=(const ListLock&) = delete;

 private:
  HLV_LIST* list_;
};

// Sends the record with the command set; the answer (the caller frees it), or null.
HLV_CONTAINER* sendCommand(HLV_CONTAINER* record, uint32_t command) {
  zqv_request::Handle handle(hlvContainerInternalGetStr(record, CLOUD_OPERATION_HOST),
                             hlvContainerInternalGetUint(record, CLOUD_OPERATION_PORT));
  if (!handle) return nullptr;
  hlvContainerSet(record, CLOUD_OPERATION_COMMAND, command);
  return zqv_request::exchangeRecord(handle.ssl(), TARVELON_MSG_TYPE_CLOUD_OPERATION_REQUEST, record);
}

// Polls in a row that got no answer, per record; only the thread's passes
// touch it.
std::unordered_map<HLV_CONTAINER*, uint32_t> g_misses;

// A server that stopped answering for good: the record is given up.
void missed(HLV_CONTAINER* record) {
  uint32_t misses = ++g_misses[record];
  if (misses < static_cast<uint32_t>(hlvSettingInt(HLV_SETTING_CLOUDAPI_OPERATION_POLL_MISSES))) return;
  zqvCloudLogPrint(ZQV_CLOUD_CHANNEL_KXD_API, HLV_LOG_WARN,
                   "Operation %s: no answer from %s:%u to %u polls in a row, given up\n",
                   hlvContainerGetText(record, CLOUD_OPERATION_ID).c_str(),
                   hlvContainerGetText(record, CLOUD_OPERATION_HOST).c_str(),
                   hlvContainerInternalGetUint(record, CLOUD_OPERATION_PORT), misses);
  hlvContainerFlagSet2(record, CLOUD_OPERATION_FLAGS, ZQV_CLOUD_OPERATION_FINISHED);
}

void poll(HLV_CONTAINER* record) {
  HLV_CONTAINER* answer = sendCommand(record, ZQV_CLOUD_OPERATION_POLL);
  if (!answer) return missed(record);
  g_misses.erase(record);
  if (hlvContainerIsFlagSet2(answer, CLOUD_OPERATION_FLAGS, ZQV_CLOUD_OPERATION_SERVER_DONE))
    hlvContainerFlagSet2(record, CLOUD_OPERATION_FLAGS, ZQV_CLOUD_OPERATION_FINISHED);
  hlvContainerFree(answer);
}

void onePass(HLV_LIST* list) {
  g_passCount = static_cast<uint32_t>(hlvListCountUnlocked(list));
  if (!hlvListLock(list)) return;
  HLV_LIST_POS cursor = nullptr;
  while (auto* record = static_cast<HLV_CONTAINER*>(hlvListNext(list, &cursor))) {
    if (hlvContainerIsFlagSet2(record, CLOUD_OPERATION_FLAGS, ZQV_CLOUD_OPERATION_FINISHED)) {
      hlvListRemoveCurrent(list, &cursor);
      g_misses.erase(record);
      hlvContainerFree(record);
      continue;
    }
    poll(record);
  }
  hlvListUnlock(list);
}

void* operationThread(void* argument) {
  auto* list = static_cast<HLV_LIST*>(argument);
  while (!hlvStopRequested()) {
    onePass(list);
    hlvSleepUnlessStopped(static_cast<uint64_t>(hlvSettingInt(HLV_SETTING_CLOUDAPI_OPERATION_POLL_SECONDS)) * 1000);
  }
  return nullptr;
}

// The list's record whose string object equals the text; the caller holds the lock.
HLV_CONTAINER* findLocked(HLV_LIST* list, HLV_CONTAINER_OID oid, const char* text) {
  HLV_LIST_POS cursor = nullptr;
  while (auto* record = static_cast<HLV_CONTAINER*>(hlvListNext(list, &cursor)))
    if (hlvStrCaseCmp(hlvContainerInternalGetStr(record, oid), text) == 0) return record;
  return nullptr;
}

// Cancel of a record the caller found in the list, under the list's lock:
// the thread cannot free it meanwhile.
void cancelLocked(HLV_CONTAINER* record) {
  HLV_CONTAINER* answer = sendCommand(record, ZQV_CLOUD_OPERATION_CANCEL);
  if (answer) hlvContainerFree(answer);
  hlvContainerFlagSet2(record, CLOUD_OPERATION_FLAGS, ZQV_CLOUD_OPERATION_FINISHED);
}

}  // namespace

int zqvCloudOpClientInit() {
  static std::mutex mutex;
  std::lock_guard<std::mutex> lock(mutex);
  if (g_operations.load()) return 1;
  HLV_LIST* list = hlvContainerListCreate();
  if (!list) return 0;
  if (hlvThreadStart("OP_CLIENT_THREAD", operationThread, list) != 0) {
    hlvLogError("zqvCloudOpClientInit(): cannot start OP_CLIENT_THREAD\n");
    hlvContainerListDestroy(list);
    return 0;
  }
  g_operations = list;
  return 1;
}

HLV_CONTAINER* zqvCloudOpClientCreate(const char* host, uint32_t port, const char*) {
  HLV_LIST* list = g_operations;
  if (!list) return nullptr;
  zqv_request::Handle handle(host, port);
  if (!handle) return nullptr;
  zqv_request::Record request(tarvelonContainerOperationRequest,
                              {{CLOUD_OPERATION_HOST, host},
                               {CLOUD_OPERATION_PORT, port},
                               {CLOUD_OPERATION_ID, ""},
                               {CLOUD_OPERATION_COMMAND, uint32_t{ZQV_CLOUD_OPERATION_CREATE}}});
  HLV_CONTAINER* answer = zqv_request::exchangeRecord(
      handle.ssl(), TARVELON_MSG_TYPE_CLOUD_OPERATION_REQUEST, request.get());
  if (!answer) return nullptr;
  // An answer that lacks some of the layout's objects still takes the
  // command and the flags the client writes into it later.
  hlvContainerUpdateConInPlace(answer, tarvelonContainerOperationRequest);
  hlvListAdd(list, answer);
  return answer;
}

void zqvCloudOpClientCancel(HLV_CONTAINER* record) {
  HLV_LIST* list = g_operations;
  if (!list || !record) return;
  ListLock lock(list);
  HLV_LIST_POS cursor = nullptr;
  while (void* item = hlvListNext(list, &cursor)) {
    if (item == record) {
      cancelLocked(record);
      return;
    }
  }
}

void zqvCloudOpClientCancelByJob(const char* qid) {
  HLV_LIST* list = g_operations;
  if (!list || !qid) return;
  ListLock lock(list);
  if (HLV_CONTAINER* record = findLocked(list, CLOUD_OPERATION_QID, qid)) cancelLocked(record);
}

HLV_CONTAINER* zqvCloudOpClientFind(const char* operationId) {
  HLV_LIST* list = g_operations;
  if (!list || !operationId) return nullptr;
  ListLock lock(list);
  return findLocked(list, CLOUD_OPERATION_ID, operationId);
}

void zqvCloudOpClientSetJobId(HLV_CONTAINER* record, const char* qid) {
  if (record && qid) hlvContainerSet(record, CLOUD_OPERATION_QID, qid);
}

uint32_t zqvCloudOpClientCount() { return g_passCount; }
