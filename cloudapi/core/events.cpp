#include "cloudapi/core/events.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "cloudapi/core/cloud_api.h"
#include "cloudapi/core/cloud_api_internal.h"
#include "halvex/core/alloc.h"
#include "halvex/core/clock.h"
#include "halvex/core/hash.h"
#include "halvex/core/list.h"
#include "halvex/core/strings.h"
#include "tarvelon/layouts/requests.h"

namespace {

struct NotifyEntry {
  char* key;
  ZQV_CLOUD_EVENT_NOTIFY_CALLBACK callback;
  uint64_t values[3];
};

int matchKey(const void* item, const void* key) {
  return hlvStrCaseCmp(static_cast<const NotifyEntry*>(item)->key, static_cast<const char*>(key)) == 0;
}

constexpr uint32_t kNotifyBuckets = 1024;

}  // namespace

HLV_CONTAINER* zqvCloudEventCreate(uint32_t type) {
  HLV_CONTAINER* event = tarvelonContainerEventNotify();
  hlvContainerSet(event, CLOUD_APP_EVENT_TIME, hlvTimeSeconds());
  hlvContainerSet(event, CLOUD_APP_EVENT_TYPE, type);
  return event;
}

int zqvCloudPostEvent(HLV_CONTAINER* event) {
  HLV_LIST* list = zqvCloudGetEventList();
  if (!event) return 0;
  if (!list) {
    hlvContainerFree(event);
    return 0;
  }
  return hlvListAdd(list, event);
}

void zqvCloudPostActivateEvent() {
  if (zqvCloudGetEventList()) zqvCloudPostEvent(zqvCloudEventCreate(ZQV_CLOUD_EVENT_ACTIVATE));
}

void zqvCloudPostJobSubmittedEvent(const char* jobName) {
  if (!zqvCloudGetEventList()) return;
  HLV_CONTAINER* event = zqvCloudEventCreate(ZQV_CLOUD_EVENT_JOB_SUBMITTED);
  hlvContainerSet(event, CLOUD_APP_EVENT_JOB, jobName);
  hlvContainerSet(event, CLOUD_APP_EVENT_NAME, jobName);
  zqvCloudPostEvent(event);
}

void zqvCloudPostEventMessage(uint32_t type, const char* source, uint32_t code, const char* format,
                              ...) {
  if (!source || !format || !zqvCloudGetEventList()) return;
  std::vector<char> text(ZQV_CLOUD_EVENT_TEXT_LIMIT);
  va_list args;
  va_start(args, format);
  std::vsnprintf(text.data(), text.size(), format, args);
  va_end(args);
  HLV_CONTAINER* event = zqvCloudEventCreate(type);
  hlvContainerSet(event, CLOUD_APP_EVENT_TEXT, text.data());
  hlvContainerSet(event, CLOUD_APP_EVENT_CODE, code);
  hlvContainerSet(event, CLOUD_APP_EVENT_SOURCE, source);
  zqvCloudPostEvent(event);
}

void zqvCloudEventNotifyFire(const char* key) {
  auto* entry = static_cast<NotifyEntry*>(hlvHashRemove(zqvCloudEventNotifyTable(), key));
  if (!entry) return;
  if (entry->callback)
    entry->callback(entry->key, 0, entry->values[0], entry->values[1], entry->values[2]);
  hlvFree(entry->key);
  delete entry;
}

HLV_HASH* _zqvCloudEventNotifyCreate() {
  return hlvHashCreate("CLOUD_EVENT_NOTIFY", kNotifyBuckets, nullptr, matchKey, nullptr);
}

int _zqvCloudEventNotifyAdd(const char* key, ZQV_CLOUD_EVENT_NOTIFY_CALLBACK callback,
                            uint64_t value1, uint64_t value2, uint64_t value3) {
  HLV_HASH* table = zqvCloudEventNotifyTable();
  if (!table || !key) return 0;
  auto* entry = new NotifyEntry{hlvStrdup(key), callback, {value1, value2, value3}};
  return hlvHashInsert(table, entry->key, entry);
}
