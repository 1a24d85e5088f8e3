// Admission: once a second the client asks each server, for each direction,
// whether it may start its next transfer; a grant hands the record to a
// delivery thread. Also the per-server entries and their bookkeeping.
#include <strings.h>

#include <cstdio>
#include <string>
#include <vector>

#include "cloudapi/core/cloud_api.h"
#include "cloudapi/udm/udm_client.h"
#include "cloudapi/udm/udm_internal.h"
#include "halvex/container/container_list.h"
#include "halvex/core/clock.h"
#include "halvex/core/list.h"
#include "halvex/core/log.h"
#include "halvex/core/thread.h"
#include "halvex/core/stop.h"
#include "tarvelon/names/names.h"
#include "tarvelon/ssl/ssl.h"
#include "tarvelon/transfer/transfer.h"

namespace {

// What admission reads and writes of an entry for one direction.
struct Direction {
  bool upload;
  // The two ids name fields of the server entry, not values, so one code path serves both
  // directions. The entry itself holds the live count and the retry time under these ids.
  HLV_CONTAINER_OID running;
  HLV_CONTAINER_OID retryAfter;
  const char* threadName;
  HLV_THREAD_PROC thread;
};
constexpr Direction kUploads = {true, UDM_SERVER_ENTRY_RUNNING_UPLOADS, UDM_SERVER_ENTRY_UPLOAD_RETRY_AFTER,
                                "CLOUD_CLIENT_UPLOAD_THREAD", zqvCloudUdmUploadThread};
constexpr Direction kDownloads = {false, UDM_SERVER_ENTRY_RUNNING_DOWNLOADS,
                                  UDM_SERVER_ENTRY_DOWNLOAD_RETRY_AFTER, "CLOUD_CLIENT_DOWNLOAD_THREAD",
                                  zqvCloudUdmDownloadThread};

// Returns the list's own entry, not a copy, and null for a null or unknown host.
HLV_CONTAINER* findEntry(const char* host) {
  return host ? hlvContainerListFindStr(_zqvCloudUdm().servers, UDM_SERVER_ENTRY_HOST, host, 0) : nullptr;
}

// Not cancelled, not granted, and in the state where it waits for a grant:
// an upload ready to go; a download queued, or ready at the server when
// Aspera or the sync client fetch it.
bool isWaiting(HLV_CONTAINER* record, bool upload) {
  if (udmHas(record, ZQV_UDM_FLAG_DELETE | ZQV_UDM_FLAG_GRANTED)) return false;
  uint32_t state = udmState(record);
  if (upload) return state == ZQV_UDM_STATE_UPLOAD_READY;
  if (state == ZQV_UDM_STATE_QUEUED) return true;
  uint32_t protocol = udmNumber(record, UDM_TRANSFER_PROTOCOL);
  return state == ZQV_UDM_STATE_DOWNLOAD_READY &&
         (protocol == ZQV_UDM_DELIVERY_SYNC_CLIENT || protocol == ZQV_UDM_DELIVERY_ASPERA);
}

// A copy of the first waiting record of the entry's server; null when none.
HLV_CONTAINER* candidateOf(HLV_LIST* list, const std::string& host, bool upload) {
  // The copy lets the request to the server run without the list's lock. Whatever is later set on
  // it does not reach the listed record, and the caller must free it.
  HLV_CONTAINER* copy = nullptr;
  HLV_LIST_POS pos = nullptr;
  if (!hlvListLock(list)) return nullptr;
  while (auto* record = static_cast<HLV_CONTAINER*>(hlvListNext(list, &pos))) {
    if (strcasecmp(udmText(record, UDM_TRANSFER_SERVER_HOST).c_str(), host.c_str()) != 0) continue;
    if (!isWaiting(record, upload)) continue;
    copy = _hlvContainerDup(record);
    break;
  }
  hlvListUnlock(list);
  return copy;
}

// Runs fn under the list's lock on the waiting record of that UID.
bool withWaiting(HLV_LIST* list, const std::string& uid, bool upload,
                 const std::function<void(HLV_CONTAINER*)>& fn) {
  bool found = false;
  udmWithListed(list, UDM_TRANSFER_UID, uid.c_str(), [&](HLV_CONTAINER* record) {
    if (!isWaiting(record, upload)) return;
    fn(record);
    found = true;
  });
  return found;
}

void refused(HLV_LIST* list, HLV_CONTAINER* entry, HLV_CONTAINER* answer, const Direction& d) {
  uint32_t backoff = udmNumber(answer, UDM_TRANSFER_REMAINING_TIME);
  zqvCloudLogPrint(ZQV_CLOUD_CHANNEL_KXD_API, HLV_LOG_INFO,
                   "Asking server if OK to transfer. Server says '%s'  Backoff Time: %u  Status: %s\n", "NO",
                   backoff,
                   udmAdmissionReasonName(static_cast<UDM_ADMISSION_REASON>(udmNumber(answer, UDM_TRANSFER_LAST_STATUS))));
  // A drop sets no retry time. The marked record no longer counts as waiting, so the next pass can
  // already ask for the one behind it.
  if (udmHas(answer, ZQV_UDM_FLAG_DROP)) {
    withWaiting(list, udmText(answer, UDM_TRANSFER_TRANSFER_ID), d.upload,
                [](HLV_CONTAINER* record) { udmSet(record, ZQV_UDM_FLAG_DELETE); });
    return;
  }
  hlvContainerSet(entry, d.retryAfter, zqvCloudUdmDeadline(backoff));
}

// Starts the granted record's delivery; the record is listed and locked.
bool start(HLV_CONTAINER* record, HLV_CONTAINER* entry, HLV_CONTAINER* answer, const Direction& d) {
  // Kept for the failure path below, because a download may come here from state 0 or from state
  // 13.
  uint32_t before = udmState(record);
  hlvContainerSet(record, UDM_TRANSFER_TRANSFER_GRANT_TIME, zqvCloudUdmNow());
  udmSet(record, ZQV_UDM_FLAG_GRANTED);
  if (d.upload) {
    udmSetState(record, ZQV_UDM_STATE_UPLOADING);
  } else {
    udmSetState(record, ZQV_UDM_STATE_DOWNLOADING);
    // Must come before the saving is worked out, which reads the transfer size back from the
    // record.
    hlvContainerSetUint64(record, UDM_TRANSFER_TRANSFER_SIZE,
                          hlvContainerGetUint64(answer, UDM_TRANSFER_TRANSFER_SIZE));
    hlvContainerSet(record, UDM_TRANSFER_TRANSFER_FILE, udmText(answer, UDM_TRANSFER_TRANSFER_FILE).c_str());
  }
  uint64_t source = hlvContainerGetUint64(record, UDM_TRANSFER_SOURCE_SIZE);
  // A source size of 0 is skipped because it would be the divisor. Example: source 200 and
  // transfer 50 give 100 - 50 * 100 / 200 = 75 percent; a transfer of 250 gives -25, so the value
  // can be negative.
  if (source)
    hlvContainerSetDouble(record, UDM_TRANSFER_COMPRESSION_SAVING,
                          100.0 - static_cast<double>(hlvContainerGetUint64(record, UDM_TRANSFER_TRANSFER_SIZE)) *
                                      100.0 / static_cast<double>(source));
  hlvContainerInc(entry, d.running);
  hlvContainerSet(entry, d.retryAfter, 0u);
  // State, grant flag, count and hold are all in place before the thread starts, since it may run
  // at once.
  udmHold(record);
  if (hlvThreadStart(d.threadName, d.thread, record) == 0) return true;
  // No thread: the record waits for the next grant.
  udmRelease(record);
  hlvContainerDec(entry, d.running);
  // State and flag must both go back: with either left as granted, isWaiting would pass the record
  // over on every later pass. The retry time stays 0, so the next pass may ask again.
  udmSetState(record, before);
  udmClear(record, ZQV_UDM_FLAG_GRANTED);
  return false;
}

// Returns 1 only when a delivery thread was started, otherwise 0. One call starts at most one
// transfer.
int admit(const Direction& d, HLV_LIST* list, HLV_CONTAINER* entry) {
  ZQV_UDM_CLIENT& c = _zqvCloudUdm();
  // Held across the whole exchange with the server, so the running count cannot change through
  // another admission or a done call between the limit check and the increment in start.
  std::lock_guard<std::mutex> lock(c.admissionMutex);
  uint32_t retryAfter = udmNumber(entry, d.retryAfter);
  // 0 means no wait. The deadline second itself still waits: with a retry time of 500, clock 500
  // returns here and 501 goes on.
  if (retryAfter && zqvCloudUdmNow() <= retryAfter) return 0;
  std::string host = udmText(entry, UDM_SERVER_ENTRY_HOST);
  HLV_CONTAINER* candidate = candidateOf(list, host, d.upload);
  if (!candidate) return 0;
  uint32_t running = udmNumber(entry, d.running);
  // Cleared before asking, so only a refusal with a backoff sets it again. A failed connection or
  // request leaves it 0 and the next pass tries anew.
  hlvContainerSet(entry, d.retryAfter, 0u);
  int result = 0;
  // The limit comes from the candidate record. With a limit of 2, one running transfer still lets
  // the client ask and two do not; a limit of 0 never asks.
  if (running < udmNumber(candidate, UDM_TRANSFER_MAX_USER_TRANSFERS)) {
    UdmConnection connection(candidate);
    if (HLV_SSL* ssl = connection.ssl()) {
      hlvContainerSet(candidate, UDM_TRANSFER_CONNECT_TIME, hlvSslConnectTime(ssl));
      hlvContainerClear(candidate, UDM_TRANSFER_USER_ID1);
      hlvContainerClear(candidate, UDM_TRANSFER_USER_ID2);
      ZQV_CLOUD_STATUS status = ZQV_CLOUD_STATUS_NO_CONNECTION;
      HLV_CONTAINER* answer = zqvCloudUdmRequest(ssl, candidate, ZQV_UDM_COMMAND_ADMIT, &status);
      if (answer && status == ZQV_CLOUD_STATUS_OK) {
        // The server's answer names the record, so the grant or drop applies to that UID even when
        // it differs from the candidate's.
        std::string granted = udmText(answer, UDM_TRANSFER_TRANSFER_ID);
        if (!udmHas(answer, ZQV_UDM_FLAG_GRANTED)) {
          refused(list, entry, answer, d);
        } else if (!withWaiting(list, granted, d.upload, [&](HLV_CONTAINER* record) {
                     result = start(record, entry, answer, d) ? 1 : 0;
                   })) {
          // Reached when the granted record has left the list or stopped waiting meanwhile;
          // nothing was counted as running. A thread that failed to start does not come here,
          // because the record was found.
          std::printf("Error looking up transfer con '%s'\n", granted.c_str());
          std::fflush(stdout);
        }
      }
      if (answer) hlvContainerFree(answer);
    }
  }
  // The connection was built from the candidate, and its scope has closed by now.
  hlvContainerFree(candidate);
  return result;
}

// A nonzero flag counts one more running transfer; zero counts a completion and one fewer running.
// It takes the mutex admit holds, so it must not be called from inside admit.
void done(const Direction& d, uint32_t flag, const char* host) {
  ZQV_UDM_CLIENT& c = _zqvCloudUdm();
  std::lock_guard<std::mutex> lock(c.admissionMutex);
  HLV_CONTAINER* entry = findEntry(host);
  if (!entry) return;
  if (flag) {
    hlvContainerInc(entry, d.running);
  } else {
    (d.upload ? c.completedUploads : c.completedDownloads)++;
    // The check keeps the unsigned count from wrapping below 0.
    if (udmNumber(entry, d.running)) hlvContainerDec(entry, d.running);
  }
  // The count has changed, so an earlier backoff no longer holds the next request back.
  hlvContainerSet(entry, d.retryAfter, 0u);
}

}  // namespace

HLV_CONTAINER* zqvCloudUdmServerEntryGet(HLV_CONTAINER* record) {
  ZQV_UDM_CLIENT& c = _zqvCloudUdm();
  std::string host = udmText(record, UDM_TRANSFER_SERVER_HOST);
  // Search and insertion share one lock, so two threads asking for the same new host get one
  // entry. It is listed only after its host and zeroed fields are set.
  std::lock_guard<std::mutex> lock(c.serverMutex);
  if (HLV_CONTAINER* entry = findEntry(host.c_str())) return entry;
  HLV_CONTAINER* entry = tarvelonContainerUdmServer();
  if (!entry) return nullptr;
  hlvContainerSet(entry, UDM_SERVER_ENTRY_HOST, host.c_str());
  for (HLV_CONTAINER_OID oid : {UDM_SERVER_ENTRY_RUNNING_UPLOADS, UDM_SERVER_ENTRY_RUNNING_DOWNLOADS,
                                UDM_SERVER_ENTRY_UPLOAD_RETRY_AFTER, UDM_SERVER_ENTRY_DOWNLOAD_RETRY_AFTER})
    hlvContainerSet(entry, oid, 0u);
  hlvListAdd(c.servers, entry);
  return entry;
}

void zqvCloudUdmAdmitAll() {
  ZQV_UDM_CLIENT& c = _zqvCloudUdm();
  // Host names are gathered first, so the loop's requests do not run during the walk of the server
  // list.
  std::vector<std::string> hosts;
  udmCollectHosts(c.servers, UDM_SERVER_ENTRY_HOST, &hosts);
  uint32_t uploads = 0, downloads = 0;
  for (const std::string& host : hosts) {
    HLV_CONTAINER* entry = findEntry(host.c_str());  // entries are never removed
    if (!entry) continue;
    // Read before admit, so the sums leave out this pass's own grants: with 1 running and 1
    // granted now, this pass adds 1 and the next adds 2 if both still run.
    uint32_t up = udmNumber(entry, UDM_SERVER_ENTRY_RUNNING_UPLOADS);
    admit(kUploads, c.uploads, entry);
    uint32_t down = udmNumber(entry, UDM_SERVER_ENTRY_RUNNING_DOWNLOADS);
    admit(kDownloads, c.downloads, entry);
    uploads += up;
    downloads += down;
  }
  c.activeUploads = uploads;
  c.activeDownloads = downloads;
}

void* zqvCloudUdmMainThread(void*) {
  while (!hlvStopRequested()) {
    zqvCloudUdmAdmitAll();
    hlvSleepUnlessStopped(udmSetting(HLV_SETTING_UDM_ADMISSION_PASS_MS, 1));
  }
  return nullptr;
}

// Asks at once, outside the regular pass, but under the same mutex, retry time and limit. Returns
// 0 for a null or unknown host as well as when nothing started.
int zqvCloudUdmAdmitUploads(const char* host) {
  HLV_CONTAINER* entry = findEntry(host);
  return entry ? admit(kUploads, _zqvCloudUdm().uploads, entry) : 0;
}

int zqvCloudUdmAdmitDownloads(const char* host) {
  HLV_CONTAINER* entry = findEntry(host);
  return entry ? admit(kDownloads, _zqvCloudUdm().downloads, entry) : 0;
}

void zqvCloudUdmUploadDone(uint32_t flag, const char* host) { done(kUploads, flag, host); }
void zqvCloudUdmDownloadDone(uint32_t flag, const char* host) { done(kDownloads, flag, host); }
