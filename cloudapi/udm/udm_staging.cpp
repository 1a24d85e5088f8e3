// Staging: every queued record is registered with its server on a staging
// thread of its own; the server's copy replaces it on the upload or download
// list. Also the option 0x4 wait for a transfer's end and the server's
// verdict on the project.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "cloudapi/core/cloud_api.h"
#include "cloudapi/sync/client/sync_run.h"
#include "cloudapi/udm/udm_client.h"
#include "cloudapi/udm/udm_internal.h"
#include "halvex/container/container_list.h"
#include "halvex/core/clock.h"
#include "halvex/core/list.h"
#include "halvex/core/log.h"
#include "halvex/core/store.h"
#include "halvex/core/thread.h"
#include "halvex/core/stop.h"
#include "tarvelon/layouts/cloud_job.h"
#include "tarvelon/protocol/msg_types.h"
#include "tarvelon/request/request.h"
#include "tarvelon/ssl/ssl.h"
#include "tarvelon/transfer/transfer.h"

namespace {

struct StagingContext {
  HLV_LIST* staging;
  HLV_LIST* target;
  std::string uid;
};

const char* statusText(ZQV_CLOUD_STATUS status, CStore* store) { return zqvCloudStatusText(status, store); }

bool due(HLV_CONTAINER* record, uint32_t now) {
  uint32_t retry = udmNumber(record, UDM_TRANSFER_STAGING_RETRY_TIME);
  return retry == 0 || now > retry;
}

void* zqvCloudUdmStagingItemThread(void* argument);

// The result of one dispatch: threads started, and the earliest retry time
// of a staged record that was not due (0: none).
struct Dispatched {
  size_t started = 0;
  uint32_t nextDue = 0;
};

void zqvCloudUdmStagingDispatch(HLV_LIST* staging, HLV_LIST* target, Dispatched* result) {
  ZQV_UDM_CLIENT& c = _zqvCloudUdm();
  if (c.stagingGate.isFull()) return;
  uint32_t now = zqvCloudUdmNow();
  HLV_LIST_POS pos = nullptr;
  if (!hlvListLock(staging)) return;
  while (auto* record = static_cast<HLV_CONTAINER*>(hlvListNext(staging, &pos))) {
    if (c.stagingGate.count() >= c.stagingGate.limit()) break;
    std::string uid = udmText(record, UDM_TRANSFER_UID);
    {
      std::lock_guard<std::mutex> lock(c.stagingSetMutex);
      if (c.stagingSet.count(uid)) continue;
    }
    // A record waiting out its retry pause gets no thread: the cycle sleeps
    // until the first one is due instead of starting threads that find
    // nothing to do.
    if (!due(record, now)) {
      uint32_t retry = udmNumber(record, UDM_TRANSFER_STAGING_RETRY_TIME);
      if (!result->nextDue || retry < result->nextDue) result->nextDue = retry;
      continue;
    }
    auto* context = new StagingContext{staging, target, uid};
    c.stagingGate.acquire();
    {
      std::lock_guard<std::mutex> lock(c.stagingSetMutex);
      c.stagingSet.insert(uid);
    }
    if (hlvThreadStart("UDM_STAGING_THREAD", zqvCloudUdmStagingItemThread, context) != 0) {
      {
        std::lock_guard<std::mutex> lock(c.stagingSetMutex);
        c.stagingSet.erase(uid);
      }
      c.stagingGate.release();
      delete context;
      break;
    }
    ++result->started;
    ++c.stagingThreadsStarted;
  }
  hlvListUnlock(staging);
}

// The staged record of that UID when it is due; only its own staging
// thread removes it, so the pointer stays good for the thread's life.
HLV_CONTAINER* dueRecord(const StagingContext& context) {
  HLV_CONTAINER* record = hlvContainerListFindStr(context.staging, UDM_TRANSFER_UID, context.uid.c_str(), 0);
  return record && due(record, zqvCloudUdmNow()) ? record : nullptr;
}

void accept(const StagingContext& context, HLV_CONTAINER* staged, HLV_CONTAINER* copy) {
  hlvContainerSet(staged, UDM_TRANSFER_ERROR_COUNT, 0u);
  hlvContainerSet(staged, UDM_TRANSFER_STAGING_RETRY_TIME, 0u);
  hlvContainerSet(copy, UDM_TRANSFER_COMPLETION_CALLBACK,
                  reinterpret_cast<const void*>(hlvContainerGet(staged, UDM_TRANSFER_COMPLETION_CALLBACK)));
  hlvContainerSet(copy, UDM_TRANSFER_CALLBACK_ARGUMENT,
                  reinterpret_cast<const void*>(hlvContainerGet(staged, UDM_TRANSFER_CALLBACK_ARGUMENT)));
  hlvListAdd(context.target, copy);
  hlvListRemoveItem(context.staging, staged);
}

void refuse(const StagingContext& context, HLV_CONTAINER* staged, ZQV_CLOUD_STATUS status) {
  CStore store;
  std::string source = udmText(staged, UDM_TRANSFER_SOURCE_PATH);
  std::string target = udmText(staged, UDM_TRANSFER_TARGET_PATH);
  zqvCloudLogPrint(ZQV_CLOUD_CHANNEL_KXD_API, HLV_LOG_ERROR,
                   "UDM staging error: Source: '%s' Target: '%s' Status: '%s'\n", source.c_str(),
                   target.c_str(), statusText(status, &store));
  uint32_t errors = udmNumber(staged, UDM_TRANSFER_ERROR_COUNT);
  if (status != ZQV_CLOUD_STATUS_NO_CONNECTION || errors > udmSetting(HLV_SETTING_UDM_STAGING_MAX_ERRORS)) {
    hlvListRemoveItem(context.staging, staged);  // dropped: the caller is not called back
    return;
  }
  uint32_t delay = udmSetting(HLV_SETTING_UDM_STAGING_RETRY_SECONDS);
  hlvContainerSet(staged, UDM_TRANSFER_STAGING_RETRY_TIME, zqvCloudUdmDeadline(delay));
  hlvContainerSet(staged, UDM_TRANSFER_ERROR_COUNT, errors + 1);
  zqvCloudLogPrint(ZQV_CLOUD_CHANNEL_KXD_API, HLV_LOG_ERROR,
                   "UDM staging retry: Source: '%s' Target: '%s' Retry: %u Delay: %u secs\n",
                   source.c_str(), target.c_str(), errors + 1, delay);
}

void stageOne(const StagingContext& context) {
  HLV_CONTAINER* staged = dueRecord(context);
  if (!staged) return;
  // A server that cannot be reached counts as a failed registration: it is
  // tried again after the pause, and given up after the last attempt.
  UdmConnection handle(staged);
  ZQV_CLOUD_STATUS status = ZQV_CLOUD_STATUS_NO_CONNECTION;
  HLV_CONTAINER* copy = nullptr;
  if (handle.ssl()) {
    if (udmOptions(staged) & ZQV_UDM_OPTION_MARK) udmSet(staged, ZQV_UDM_FLAG_MARKED);
    copy = zqvCloudUdmRegisterSSL(handle.ssl(), staged, &status);
  }
  if (copy)
    accept(context, staged, copy);
  else
    refuse(context, staged, status);
}

void* zqvCloudUdmStagingItemThread(void* argument) {
  auto* context = static_cast<StagingContext*>(argument);
  stageOne(*context);
  ZQV_UDM_CLIENT& c = _zqvCloudUdm();
  {
    std::lock_guard<std::mutex> lock(c.stagingSetMutex);
    c.stagingSet.erase(context->uid);
  }
  delete context;
  c.stagingGate.release();
  _zqvCloudUdmWakeStaging();
  return nullptr;
}

// Sleeps up to the cycle time, less when a staged record falls due sooner,
// and ends early when woken.
void waitForWork(uint32_t nextDue) {
  ZQV_UDM_CLIENT& c = _zqvCloudUdm();
  uint64_t waitMs = hlvScaleMs(udmSetting(HLV_SETTING_UDM_STAGING_CYCLE_MS, 1));
  if (nextDue) {
    uint32_t now = zqvCloudUdmNow();
    uint64_t untilDue = nextDue >= now ? hlvScaleMs(uint64_t{nextDue - now + 1} * 1000) : 0;
    waitMs = std::min(waitMs, std::max<uint64_t>(untilDue, 1));
  }
  std::unique_lock<std::mutex> lock(c.stagingWakeMutex);
  c.stagingWake.wait_for(lock, std::chrono::milliseconds(waitMs), [&] { return c.stagingWoken; });
  c.stagingWoken = false;
}

// Lets the option 0x4 caller go: the record may now be finished.
void releaseWaiter(HLV_CONTAINER* record) { udmSet(record, ZQV_UDM_FLAG_CALLER_SAW); }

// A run that ended in State 19 with no thread of it left: nothing more
// will happen to the record unless it is cancelled.
bool failedForGood(HLV_CONTAINER* record) {
  return udmState(record) == ZQV_UDM_STATE_ERROR && !udmIsHeld(record) &&
         !udmHas(record, ZQV_UDM_FLAG_GRANTED | ZQV_UDM_FLAG_STARTED | ZQV_UDM_FLAG_PACKING);
}

// The waiter of a failed run gives it up: the record is cancelled so that
// it completes and leaves its list; the run's failure is the result.
ZQV_CLOUD_STATUS giveUpFailed(HLV_CONTAINER* record) {
  uint32_t last = udmNumber(record, UDM_TRANSFER_LAST_STATUS);
  ZQV_CLOUD_STATUS status = last && last != ZQV_CLOUD_STATUS_OK ? static_cast<ZQV_CLOUD_STATUS>(last)
                                                                 : ZQV_CLOUD_STATUS_ERROR;
  std::string uid = udmText(record, UDM_TRANSFER_UID);
  CStore store;
  zqvCloudLogPrint(ZQV_CLOUD_CHANNEL_KXD_API, HLV_LOG_ERROR, "Upload %s failed: %s\n", uid.c_str(),
                   statusText(status, &store));
  zqvCloudUdmCancelTransfer(record, "Transfer failed");
  releaseWaiter(record);
  _zqvCloudUdmWakeStaging();
  return status;
}

// The project-status request, sent up to three times.
ZQV_CLOUD_STATUS projectStatus(HLV_CONTAINER* record) {
  ZQV_CLOUD_STATUS result = ZQV_CLOUD_STATUS_OK;
  std::string host = udmText(record, UDM_TRANSFER_SERVER_HOST);
  uint32_t port = udmNumber(record, UDM_TRANSFER_SERVER_PORT);
  uint32_t attempts = udmSetting(HLV_SETTING_UDM_STATUS_ATTEMPTS, 1);
  for (uint32_t attempt = 0; attempt < attempts; ++attempt) {
    UdmConnection handle(host, port);
    ZQV_CLOUD_STATUS status = ZQV_CLOUD_STATUS_NO_CONNECTION;
    HLV_CONTAINER* answer =
        handle.ssl() ? zqvCloudUdmRequest(handle.ssl(), record, ZQV_UDM_COMMAND_PROJECT_STATUS, &status)
                     : nullptr;
    if (answer) {
      CStore store;
      zqvCloudLogPrint(ZQV_CLOUD_CHANNEL_KXD_API, HLV_LOG_INFO, "Upload project status: %s\n",
                       statusText(status, &store));
      if (hlvContainerIsFlagSet2(answer, UDM_TRANSFER_FLAGS_OID, ZQV_UDM_FLAG_PROJECT_SIZE))
        zqvCloudLogPrint(ZQV_CLOUD_CHANNEL_KXD_API, HLV_LOG_INFO, "Upload project size: %lld  Status: %s\n",
                         static_cast<long long>(hlvContainerGetUint64(answer, UDM_TRANSFER_BYTES_TRANSFERRED)),
                         statusText(status, &store));
      hlvContainerFree(answer);
      return status;
    }
    zqvCloudLogPrint(ZQV_CLOUD_CHANNEL_KXD_API, HLV_LOG_WARN, "Error connecting to %s::%u. Attempts: %u of %u\n",
                     host.c_str(), port, attempt, attempts);
    hlvSleepMs(udmSetting(HLV_SETTING_UDM_STATUS_RETRY_MS));
  }
  return result;
}

}  // namespace

void _zqvCloudUdmWakeStaging() {
  ZQV_UDM_CLIENT& c = _zqvCloudUdm();
  {
    std::lock_guard<std::mutex> lock(c.stagingWakeMutex);
    c.stagingWoken = true;
  }
  c.stagingWake.notify_one();
}

void* zqvCloudUdmStagingThread(void*) {
  ZQV_UDM_CLIENT& c = _zqvCloudUdm();
  while (!hlvStopRequested()) {
    ++c.stagingCycles;
    Dispatched dispatched;
    zqvCloudUdmStagingDispatch(c.uploadStaging, c.uploads, &dispatched);
    zqvCloudUdmStagingDispatch(c.downloadStaging, c.downloads, &dispatched);
    zqvCloudUdmCheckList(c.uploads);
    zqvCloudUdmCheckList(c.downloads);
    // A cycle that started nobody waits: for a staging thread to end, for a
    // record to be staged, for a retry pause to end, or the cycle time.
    if (!dispatched.started) waitForWork(dispatched.nextDue);
  }
  return nullptr;
}

HLV_CONTAINER* zqvCloudUdmRegisterSSL(HLV_SSL* session, HLV_CONTAINER* record, ZQV_CLOUD_STATUS* status) {
  *status = ZQV_CLOUD_STATUS_NO_CONNECTION;
  hlvSslLock(session);
  HLV_CONTAINER* answer =
      zqvCloudSendConGetCon(session, TARVELON_MSG_TYPE_CLOUD_UDM_REQUEST, status, nullptr, record);
  hlvSslUnlock(session);
  if (!answer) return nullptr;
  if (*status != ZQV_CLOUD_STATUS_OK) {
    hlvContainerFree(answer);
    return nullptr;
  }
  // The server's copy comes back anonymous: it takes the record's layout again.
  hlvContainerUpdateConInPlace(answer, tarvelonContainerUdmTransfer);
  udmSet(answer, ZQV_UDM_FLAG_REGISTERED);
  ZQV_UDM_SYNC_JOB_REGISTER hook = _zqvCloudUdm().syncJobRegister;
  if (!hook) hook = zqvCloudUdmSyncJobRegister;
  if (hook && (udmOptions(answer) & ZQV_UDM_OPTION_NO_SIZES)) {
    if (HLV_CONTAINER* job = hlvContainerBinaryGetCon(answer, UDM_TRANSFER_JOB_RECORD)) {
      std::string qid = udmText(job, CLOUD_JOB_QID);
      std::string uid = udmText(answer, UDM_TRANSFER_UID);
      hook(qid.c_str(), uid.c_str());
      hlvContainerFree(job);
    }
  }
  zqvCloudUdmServerEntryGet(answer);
  return answer;
}

void zqvCloudUdmSetSyncJobRegister(ZQV_UDM_SYNC_JOB_REGISTER hook) { _zqvCloudUdm().syncJobRegister = hook; }

ZQV_CLOUD_STATUS zqvCloudUdmUploadProjectStatus(HLV_CONTAINER* record) {
  if (!(udmOptions(record) & ZQV_UDM_OPTION_WAIT)) return ZQV_CLOUD_STATUS_NO_CONNECTION;
  HLV_LIST* list = _zqvCloudUdmListOf(record);
  bool upload = !udmIsDownload(record);
  uint32_t pollMs = udmSetting(upload ? HLV_SETTING_UDM_STATUS_UPLOAD_POLL_MS : HLV_SETTING_UDM_STATUS_DOWNLOAD_POLL_MS);
  // What the project-status request sends, taken before the record may be
  // finished and freed.
  HLV_CONTAINER* sent = nullptr;
  for (;;) {
    uint32_t state = 0;
    bool failed = false;
    if (!udmWhileListed(list, record, [&] {
          state = udmState(record);
          failed = failedForGood(record);
        }))
      break;
    if (failed) return giveUpFailed(record);
    // The record is listed and not finished (it waits for this flag), so it
    // may be used outside the lock until releaseWaiter.
    if (state == ZQV_UDM_STATE_COMPLETE &&
        (!upload || zqvCloudUdmTransferGone(record) == ZQV_CLOUD_STATUS_TRANSFER_ID_NOT_FOUND)) {
      sent = _hlvContainerDup(record);
      bool hasCallback = hlvContainerGet(record, UDM_TRANSFER_COMPLETION_CALLBACK) != 0;
      releaseWaiter(record);
      udmSet(sent, ZQV_UDM_FLAG_CALLER_SAW);
      // The callback has run once the record has left its list.
      while (hasCallback && udmWhileListed(list, record, [] {})) hlvSleepMs(1000);
      break;
    }
    hlvSleepMs(pollMs);
  }
  if (!sent) return ZQV_CLOUD_STATUS_NO_CONNECTION;
  ZQV_CLOUD_STATUS result = ZQV_CLOUD_STATUS_OK;
  if (upload && udmNumber(sent, UDM_TRANSFER_PROTOCOL) != ZQV_UDM_DELIVERY_SYNC_CLIENT) result = projectStatus(sent);
  hlvContainerFree(sent);
  return result;
}
