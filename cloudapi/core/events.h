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
#include "tarvelon/layouts/requests.h"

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
