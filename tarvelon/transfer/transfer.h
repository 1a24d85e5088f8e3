// Connection handles (CLOUD_TRANSFER): a checked TLS connection to one
// server, opened and closed around each request; the download watchdog that
// aborts stalled ones; the UDM server registry with its tickle; the UDM
// request and the transfer rate text.
#pragma once

#include <cstdint>

#include "tarvelon/protocol/status.h"

struct HLV_SSL;
struct HLV_CONTAINER;

struct CLOUD_TRANSFER {
  char* sessionId;    // this client's UDM session id
  char* host;         // server host
  uint32_t port;
  uint32_t openTime;  // seconds since 1970
  HLV_SSL* ssl;       // the open connection; request functions use only this
  uint32_t state;     // 1 while open
};

// Creates the UDM server list, the watchdog list and the handle cache, and
// starts "UDM_TICKLE_THREAD" and "UDM_DOWNLOAD_WATCHDOG_THREAD" (once).
// 1, or 0 when a thread cannot be started.
int zqvCloudTransferInit();

// A new handle to host:port: up to 3 attempts (setting tarvelon.open_attempts)
// 1 s apart (tarvelon.open_retry_ms, scaled), each a TLS connect checked with
// TARVELON_MSG_TYPE_CLOUD_ONLINE_CHECK answered with status 1. Null for a
// null host, port 0, or when every attempt fails.
CLOUD_TRANSFER* zqvCloudTransferOpen(const char* host, uint32_t port);
// The same with one attempt and no pause: for a report that is skipped
// rather than held back when the server cannot be reached.
CLOUD_TRANSFER* zqvCloudTransferOpenOnce(const char* host, uint32_t port);
// Drops the handle's watch entries, closes its connection, frees it.
void zqvCloudTransferClose(CLOUD_TRANSFER* transfer);

// Watches the handle for the transfer record: stamps the record's Thread
// last update (0x1004A) now. Every 30 s (scaled) the watchdog looks at each
// entry whose record is not marked for deletion (flag 0x100 of 0x1000E);
// when the stamp is older than 180 s (scaled, in milliseconds) it sets flag
// 0x200000, adds 1 to Error Count (0x10049) and aborts the connection, once
// per entry. The record must outlive the entry. 1, or 0 for null arguments.
int zqvCloudTransferWatchAdd(CLOUD_TRANSFER* transfer, HLV_CONTAINER* record);
// Stamps Thread last update with now: the monotonic clock's milliseconds,
// their low 32 bits (the watchdog's ages wrap with them). Every sign of
// progress of a watched transfer stamps through here. Null is ignored.
void zqvCloudTransferStamp(HLV_CONTAINER* record);
// Ends the watch entry of that handle and record; 1 when there was one.
int zqvCloudTransferWatchRemove(CLOUD_TRANSFER* transfer, HLV_CONTAINER* record);

// Updates a UDM_TRANSFER record's rate, remaining time, peak rate, percent
// and ETA text from Bytes Transferred, Transfer Size and Start Time. 1 when
// updated; 0 when nothing was moved yet or no second has passed.
int zqvCloudTransferRateText(HLV_CONTAINER* record);

// The UDM session id of this process: one unique text per process.
const char* zqvCloudSessionIdGet();

// Sends the UDM_TRANSFER record as TARVELON_MSG_TYPE_CLOUD_UDM_REQUEST with
// the sub-command written into it (0x10008), under the session's request
// lock and the process-wide UDM request mutex. The answer's record (the
// caller frees it), or null. A record whose flags (0x1000E) have 0x4 (a
// delivery run in progress) is not sent: null, status unchanged.
HLV_CONTAINER* zqvCloudUdmRequest(HLV_SSL* session, HLV_CONTAINER* record, uint32_t subCommand,
                                  ZQV_CLOUD_STATUS* status);

// Registers a UDM server once. 1 when added; 0 for a null host, port 0, a
// server already known or one that cannot be reached.
int zqvCloudUdmServerAdd(const char* host, uint32_t port);
// 1 when a server of that host (letter case ignored) is registered, on any
// port; 0 otherwise and for a null or empty host.
int zqvCloudUdmServerKnown(const char* host);
// Sends the shutdown notice (sub-command 9, with the session id) to every
// registered server; the number that answered with status 1.
int zqvCloudUdmServersNotify();
// Forgets every registered server; the number removed.
int zqvCloudUdmServersClose();

// UDM request sub-commands this layer sends itself.
constexpr uint32_t ZQV_UDM_COMMAND_TICKLE = 5;
constexpr uint32_t ZQV_UDM_COMMAND_SHUTDOWN = 9;
