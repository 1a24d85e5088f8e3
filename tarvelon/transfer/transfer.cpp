/*
 * Opens, tracks and closes connection handles, and runs the two background threads that serve
 * them. An open handle enters a shared set, and a caller may pair it with a transfer record to
 * have it watched. Progress is reported by stamping the record; the watchdog compares those stamps
 * with the clock and aborts a connection whose stamp is too old, while its owner still has to
 * close it. The set and the watch list share one mutex, and closing takes a handle out of both
 * before freeing it.
 */
#include "tarvelon/transfer/transfer.h"

#include <algorithm>
#include <mutex>
#include <set>
#include <vector>

#include "halvex/container/container.h"
#include "halvex/core/alloc.h"
#include "halvex/core/clock.h"
#include "halvex/core/log.h"
#include "halvex/core/settings.h"
#include "halvex/core/thread.h"
#include "halvex/core/stop.h"
#include "tarvelon/layouts/udm_records.h"
#include "tarvelon/protocol/msg_types.h"
#include "tarvelon/request/request.h"
#include "tarvelon/ssl/ssl.h"
#include "tarvelon/transfer/transfer_internal.h"

namespace {

constexpr uint32_t kFlagDeletion = 0x100;
constexpr uint32_t kFlagTimedOut = 0x200000;

// Neither pointer is owned. The entry must be removed before its record is freed, because each
// round reads the record through it.
struct WatchEntry {
  CLOUD_TRANSFER* transfer;
  HLV_CONTAINER* record;
  bool fired = false;
};

// Every list of this layer under one mutex: the watchdog never looks at a
// handle that Close has begun to free, because Close drops its entries
// under the same lock first.
struct TransferState {
  std::mutex mutex;
  std::set<CLOUD_TRANSFER*> handles;  // the handle cache: every open handle
  std::vector<WatchEntry> watches;
  bool threadsStarted = false;
};

TransferState& state() {
  static TransferState* s = new TransferState;  // used by detached threads
  return *s;
}

// A setting of zero or less counts as not set, so it can't turn a period or a number of attempts
// into 0.
uint32_t settingCount(HLV_SETTING_ID id, uint32_t fallback) {
  int64_t value = hlvSettingInt(id);
  return value > 0 ? static_cast<uint32_t>(value) : fallback;
}

// A finished handshake does not show that the server handles messages, so one empty message must
// come back with the same type and a good status.
bool onlineCheck(HLV_SSL* ssl) {
  if (zqvCloudWriteMsg(ssl, TARVELON_MSG_TYPE_CLOUD_ONLINE_CHECK, 0, 0, nullptr, 0) !=
      ZQV_CLOUD_STATUS_OK)
    return false;
  uint32_t type = 0, status = 0;
  uint8_t* answer = zqvCloudReadMsg(ssl, &type, &status, nullptr, nullptr);
  if (!answer) return false;
  hlvFree(answer);
  return type == TARVELON_MSG_TYPE_CLOUD_ONLINE_CHECK && status == ZQV_CLOUD_STATUS_OK;
}

// The monotonic clock's milliseconds, kept to the 32 bits of the stamp.
uint32_t tickStamp() { return static_cast<uint32_t>(hlvTickMs64()); }

// The mutex is held for the whole round: closing needs it before it frees anything, so the handles
// read here stay valid. With the default setting the limit is 180 * 1000 = 180000 ms before
// scaling.
void watchdogRound() {
  TransferState& s = state();
  uint64_t limitMs =
      hlvScaleMs(uint64_t{settingCount(HLV_SETTING_TARVELON_WATCHDOG_LIMIT_SECONDS, 180)} * 1000);
  std::lock_guard<std::mutex> lock(s.mutex);
  uint32_t now = tickStamp();
  for (WatchEntry& entry : s.watches) {
    if (entry.fired) continue;
    if (hlvContainerIsFlagSet2(entry.record, UDM_TRANSFER_FLAGS_OID, kFlagDeletion)) continue;
    // The difference wraps with the stamps, so it holds across the wrap.
    uint32_t ageMs = now - hlvContainerInternalGetUint(entry.record, UDM_TRANSFER_THREAD_LAST_UPDATE);
    // A stamp of 0xFFFFFF00 and a clock of 0x00000100 give an age of 0x200, or 512 ms. An age
    // equal to the limit still passes.
    if (ageMs <= limitMs) continue;
    hlvLogWarn("UDM_DOWNLOAD_WATCHDOG_THREAD: no progress on %s:%u for %u ms, aborting\n",
               entry.transfer->host, entry.transfer->port, ageMs);
    // The flag and the count are set before the abort, so an owner woken by its failed read
    // already finds the reason in the record.
    hlvContainerFlagSet2(entry.record, UDM_TRANSFER_FLAGS_OID, kFlagTimedOut);
    hlvContainerInc(entry.record, UDM_TRANSFER_ERROR_COUNT);
    hlvSslAbort(entry.transfer->ssl);
    // The entry stays listed until its owner removes it; without this mark each later round would
    // count another error.
    entry.fired = true;
  }
}

// The wait comes first, so the first round runs one period after the start. The setting is read
// again for each wait, so a changed period takes effect without a restart.
void* watchdogThread(void*) {
  while (hlvSleepUnlessStopped(uint64_t{settingCount(HLV_SETTING_TARVELON_WATCHDOG_PERIOD_SECONDS, 30)} * 1000)) {
    watchdogRound();
  }
  return nullptr;
}

void* tickleThread(void*) {
  while (hlvSleepUnlessStopped(uint64_t{settingCount(HLV_SETTING_TARVELON_TICKLE_SECONDS, 60)} * 1000)) {
    _zqvCloudUdmServersSend(ZQV_UDM_COMMAND_TICKLE);
  }
  return nullptr;
}

}  // namespace

int zqvCloudTransferInit() {
  TransferState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (s.threadsStarted) return 1;
  _zqvCloudUdmServersInit();
  if (hlvThreadStart("UDM_TICKLE_THREAD", tickleThread, nullptr) != 0 ||
      hlvThreadStart("UDM_DOWNLOAD_WATCHDOG_THREAD", watchdogThread, nullptr) != 0) {
    hlvLogError("zqvCloudTransferInit(): cannot start the connection threads\n");
    return 0;
  }
  s.threadsStarted = true;
  return 1;
}

namespace {

// Pauses come only between attempts: three attempts at 1000 ms make two pauses, and none follows
// the last failure. The inner open gets 0 extra attempts, so this loop alone decides how often to
// try.
CLOUD_TRANSFER* openWithAttempts(const char* host, uint32_t port, uint32_t attempts) {
  if (!host || !*host || port == 0) return nullptr;
  uint32_t pauseMs = settingCount(HLV_SETTING_TARVELON_OPEN_RETRY_MS, 1000);
  HLV_SSL* ssl = nullptr;
  for (uint32_t attempt = 0; attempt < attempts && !ssl; ++attempt) {
    if (attempt) hlvSleepMs(pauseMs);
    ssl = zqvCloudNetOpen(host, port, 0);
    if (ssl && !onlineCheck(ssl)) {
      zqvCloudNetClose(ssl);
      ssl = nullptr;
    }
  }
  if (!ssl) {
    hlvLogError("zqvCloudTransferOpen(): %s:%u is not online after %u attempts\n", host, port,
                attempts);
    return nullptr;
  }
  auto* transfer = new CLOUD_TRANSFER{};
  transfer->sessionId = hlvStrdup(zqvCloudSessionIdGet());
  transfer->host = hlvStrdup(host);
  transfer->port = port;
  transfer->openTime = hlvTimeSeconds();
  transfer->ssl = ssl;
  transfer->state = 1;
  TransferState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.handles.insert(transfer);
  return transfer;
}

}  // namespace

CLOUD_TRANSFER* zqvCloudTransferOpen(const char* host, uint32_t port) {
  return openWithAttempts(host, port, settingCount(HLV_SETTING_TARVELON_OPEN_ATTEMPTS, 3));
}

CLOUD_TRANSFER* zqvCloudTransferOpenOnce(const char* host, uint32_t port) { return openWithAttempts(host, port, 1); }

void zqvCloudTransferClose(CLOUD_TRANSFER* transfer) {
  if (!transfer) return;
  TransferState& s = state();
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    // Erasing from the set compares the pointer without reading through it, so a handle that is no
    // longer listed is refused before anything is touched.
    if (!s.handles.erase(transfer)) {
      hlvLogError("zqvCloudTransferClose(): %p is not an open handle\n", static_cast<void*>(transfer));
      return;
    }
    std::erase_if(s.watches, [transfer](const WatchEntry& e) { return e.transfer == transfer; });
  }
  // The handle is out of both lists by now, so the slow part, the close notice on the network,
  // runs without holding up the watchdog or other opens.
  transfer->state = 0;
  zqvCloudNetClose(transfer->ssl);
  hlvFree(transfer->sessionId);
  hlvFree(transfer->host);
  delete transfer;
}

int zqvCloudTransferWatchAdd(CLOUD_TRANSFER* transfer, HLV_CONTAINER* record) {
  if (!transfer || !record) return 0;
  // Stamped before the entry is listed; otherwise an old stamp left in the record could make the
  // next round abort a transfer that has just begun.
  zqvCloudTransferStamp(record);
  TransferState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (!s.handles.count(transfer)) return 0;
  s.watches.push_back(WatchEntry{transfer, record});
  return 1;
}

void zqvCloudTransferStamp(HLV_CONTAINER* record) {
  if (record) hlvContainerSet(record, UDM_TRANSFER_THREAD_LAST_UPDATE, tickStamp());
}

// This waits for a running round to finish, so once it returns, no round still uses the record
// through this entry. Equal entries added twice go together.
int zqvCloudTransferWatchRemove(CLOUD_TRANSFER* transfer, HLV_CONTAINER* record) {
  TransferState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  size_t removed = std::erase_if(s.watches, [&](const WatchEntry& e) {
    return e.transfer == transfer && e.record == record;
  });
  return removed ? 1 : 0;
}

void _zqvCloudTransferWatchdogRound() { watchdogRound(); }
