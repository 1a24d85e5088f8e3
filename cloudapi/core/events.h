// UI events of the cloud API: CLOUD_APP_EVENT records that any thread posts
// on the UI event list (zqvCloudGetEventList) and the application's event
// thread drains once a second; and the event-notification table.
//
// Ownership: a posted record belongs to the list; whoever takes it out owns
// it and frees it with hlvContainerFree. Before zqvCloudInit there is no list
// and posting does nothing (a record handed to zqvCloudPostEvent is freed).
//
// Threads: every call may come from any thread; the list's own mutex guards
// the appends. Notification callbacks run on the thread that fires them.
#pragma once

#include <cstdint>

#include "halvex/container/container.h"

// CLOUD_APP_EVENT: the ten-slot event layout (tarvelonContainerEventNotify).
constexpr HLV_CONTAINER_OID CLOUD_APP_EVENT_TIME = 0x10000;    // seconds since 1970
constexpr HLV_CONTAINER_OID CLOUD_APP_EVENT_TYPE = 0x10001;    // ZQV_CLOUD_EVENT_TYPE
constexpr HLV_CONTAINER_OID CLOUD_APP_EVENT_JOB = 0x70002;     // job id or job name
constexpr HLV_CONTAINER_OID CLOUD_APP_EVENT_PATH = 0x70003;    // a transfer's target path
constexpr HLV_CONTAINER_OID CLOUD_APP_EVENT_VALUE = 0x10004;   // a transfer's user value
constexpr HLV_CONTAINER_OID CLOUD_APP_EVENT_TEXT = 0x70005;    // message text or title
constexpr HLV_CONTAINER_OID CLOUD_APP_EVENT_CODE = 0x10006;    // the poster's code
constexpr HLV_CONTAINER_OID CLOUD_APP_EVENT_SOURCE = 0x70007;  // the poster's source name or text
constexpr HLV_CONTAINER_OID CLOUD_APP_EVENT_NAME = 0x70008;    // second text (path or name)
constexpr HLV_CONTAINER_OID CLOUD_APP_EVENT_EXTRA = 0x10009;

enum ZQV_CLOUD_EVENT_TYPE : uint32_t {
  ZQV_CLOUD_EVENT_SLICE_IMAGES = 1,
  ZQV_CLOUD_EVENT_JOB_IMAGES = 2,
  ZQV_CLOUD_EVENT_ACTIVATE = 4,
  ZQV_CLOUD_EVENT_JOB_SUBMITTED = 5,
  ZQV_CLOUD_EVENT_SLICE_FAILED = 6,
  ZQV_CLOUD_EVENT_JOB_VIDEO = 8,
  ZQV_CLOUD_EVENT_UPLOAD_COMPLETED = 9,
};

// Largest formatted text of zqvCloudPostEventMessage, terminator included.
constexpr size_t ZQV_CLOUD_EVENT_TEXT_LIMIT = 16384;

// A new event record with its time (now) and type set; the caller owns it.
HLV_CONTAINER* zqvCloudEventCreate(uint32_t type);
// Appends the record to the UI event list, which then owns it. 1; 0 (and the
// record freed) before zqvCloudInit or for a null record.
int zqvCloudPostEvent(HLV_CONTAINER* event);

// A second instance asked this one to show itself: type 4, only the time set.
void zqvCloudPostActivateEvent();
// A job arrived through the local tray server: type 5, the name in
// CLOUD_APP_EVENT_JOB and CLOUD_APP_EVENT_NAME.
void zqvCloudPostJobSubmittedEvent(const char* jobName);
// An event with type, text (formatted, cut to ZQV_CLOUD_EVENT_TEXT_LIMIT - 1
// bytes), code and source name. Nothing when the source or the format is null.
void zqvCloudPostEventMessage(uint32_t type, const char* source, uint32_t code, const char* format,
                              ...) __attribute__((format(printf, 4, 5)));

// Event notifications: entries keyed by a text (letter case ignored), each
// with a callback and three values. Fire removes the entry of the key and,
// when there was one, calls its callback (key, 0, value1, value2, value3),
// then frees the entry. The system itself adds no entries.
typedef void (*ZQV_CLOUD_EVENT_NOTIFY_CALLBACK)(const char* key, uint64_t zero, uint64_t value1,
                                                uint64_t value2, uint64_t value3);
void zqvCloudEventNotifyFire(const char* key);
