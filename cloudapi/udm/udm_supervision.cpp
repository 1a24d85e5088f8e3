// Supervision of registered records: the completion check, the delayed
// free, the manage check, cancellation and the shutdown.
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
#include "halvex/core/strlist.h"
#include "halvex/files/files.h"
#include "halvex/platform/process/process.h"
#include "halvex/core/stop.h"
#include "tarvelon/ssl/ssl.h"
#include "tarvelon/transfer/transfer.h"

namespace {

// No thread of the record runs: no stream, no delivery thread (it holds the
// record until its last touch), no packing thread.
bool nothingRuns(HLV_CONTAINER* record) {
  return udmNumber(record, UDM_TRANSFER_NUM_THREADS_RUNNING) == 0 &&
         udmNumber(record, UDM_TRANSFER_CUR_TRANSFER_STREAMS) == 0 && !udmIsHeld(record);
}

// Whether a complete record may leave: nothing of it runs, its waiting
// caller (option 0x4) has seen the end, no packing thread holds it, no
// delivery run is granted or started, and with option 0x100 the server has
// forgotten it.
bool mayFinish(HLV_CONTAINER* record) {
  if (!nothingRuns(record)) return false;
  uint32_t options = udmOptions(record);
  if ((options & ZQV_UDM_OPTION_WAIT) && !udmHas(record, ZQV_UDM_FLAG_CALLER_SAW)) return false;
  if (udmHas(record, ZQV_UDM_FLAG_GRANTED | ZQV_UDM_FLAG_STARTED)) return false;
  if (options & ZQV_UDM_OPTION_WAIT_SERVER)
    return zqvCloudUdmTransferGone(record) == ZQV_CLOUD_STATUS_TRANSFER_ID_NOT_FOUND;
  return true;
}

// Takes the record off the packing lists unless a packing or unpacking
// thread holds it. The dispatcher hands records to those threads under the
// same locks, so a record never leaves while one starts.
bool leavePackingLists(HLV_CONTAINER* record) {
  ZQV_UDM_CLIENT& c = _zqvCloudUdm();
  hlvListLockAlways(c.compression);
  hlvListLockAlways(c.decompression);
  bool free = !udmHas(record, ZQV_UDM_FLAG_PACKING);
  if (free) {
    hlvListRemove(c.compression, record);
    hlvListRemove(c.decompression, record);
  }
  hlvListUnlock(c.decompression);
  hlvListUnlock(c.compression);
  return free;
}

void finish(HLV_LIST* list, HLV_CONTAINER* record) {
  ZQV_UDM_CLIENT& c = _zqvCloudUdm();
  if (!leavePackingLists(record)) return;
  if (udmHas(record, ZQV_UDM_FLAG_REMOVE_FILE)) {
    std::string file = udmText(record, UDM_TRANSFER_TRANSFER_FILE);
    if (!file.empty()) hlvFileDelete(file.c_str());
  }
  uint64_t bytes = hlvContainerGetUint64(record, UDM_TRANSFER_BYTES_TRANSFERRED);
  (udmIsDownload(record) ? c.downloadedBytes : c.uploadedBytes) += bytes;
  auto callback = reinterpret_cast<ZQV_CLOUD_UDM_DONE_CALLBACK>(
      hlvContainerGet(record, UDM_TRANSFER_COMPLETION_CALLBACK));
  if (callback && !udmHas(record, ZQV_UDM_FLAG_CALLBACK_CALLED)) {
    std::string text = udmText(record, UDM_TRANSFER_USER_TEXT);
    callback(record, reinterpret_cast<void*>(hlvContainerGet(record, UDM_TRANSFER_CALLBACK_ARGUMENT)),
             udmNumber(record, UDM_TRANSFER_USER_VALUE),
             hlvContainerIsSet(record, UDM_TRANSFER_USER_TEXT) ? text.c_str() : nullptr);
    udmSet(record, ZQV_UDM_FLAG_CALLBACK_CALLED);
  }
  {
    std::lock_guard<std::mutex> lock(c.serverMutex);
    hlvContainerSet(record, UDM_TRANSFER_REMAINING_TIME,
                    zqvCloudUdmDeadline(udmSetting(HLV_SETTING_UDM_FREE_DELAY_SECONDS)));
  }
  // On the delay-free list before it leaves its own: whoever no longer
  // finds it listed finds it waiting to be freed.
  hlvListAdd(c.delayFree, record);
  hlvListRemove(c.uploadStaging, record);
  hlvListRemove(c.downloadStaging, record);
  hlvListRemove(list, record);
}

void checkOne(HLV_LIST* list, HLV_CONTAINER* record) {
  if (udmHas(record, ZQV_UDM_FLAG_DELETE) && nothingRuns(record)) {
    udmSetState(record, ZQV_UDM_STATE_COMPLETE);
    udmClear(record, ZQV_UDM_FLAG_GRANTED);
  }
  switch (udmState(record)) {
    case ZQV_UDM_STATE_QUEUED:
      if (udmIsDownload(record)) break;
      zqvCloudUdmReportState(record, ZQV_UDM_STATE_COMPRESS_WAIT, 0, 0);
      udmSetState(record, ZQV_UDM_STATE_COMPRESS_WAIT);
      udmSet(record, ZQV_UDM_FLAG_PACK_WAIT);
      hlvListAdd(_zqvCloudUdm().compression, record);
      break;
    case ZQV_UDM_STATE_COMPRESSING: {
      std::string archive = udmText(record, UDM_TRANSFER_COMPRESSION_FILE);
      if (!archive.empty())
        hlvContainerSetUint64(record, UDM_TRANSFER_COMPRESSION_SIZE,
                              static_cast<uint64_t>(std::max<int64_t>(hlvFileSize64(archive.c_str()), 0)));
      break;
    }
    case ZQV_UDM_STATE_COMPLETE:
      if (mayFinish(record)) finish(list, record);
      break;
    default: break;
  }
}

// The record of a UID on the upload list, else the download list, changed
// under that list's lock.
void withRecord(const std::string& uid, const std::function<void(HLV_CONTAINER*)>& fn) {
  for (uint32_t direction : {ZQV_UDM_UPLOAD, ZQV_UDM_DOWNLOAD})
    if (udmWithListed(_zqvCloudUdmList(direction), UDM_TRANSFER_UID, uid.c_str(), fn)) return;
}

// The registered records of the host that have moved nothing and said
// nothing for longer than the idle time.
std::vector<std::string> idleUids(const std::string& host) {
  std::vector<std::string> uids;
  uint32_t now = zqvCloudUdmNow();
  uint32_t idle = udmSetting(HLV_SETTING_UDM_IDLE_SECONDS);
  for (uint32_t direction : {ZQV_UDM_UPLOAD, ZQV_UDM_DOWNLOAD}) {
    HLV_LIST* list = _zqvCloudUdmList(direction);
    HLV_LIST_POS pos = nullptr;
    if (!hlvListLock(list)) continue;
    while (auto* record = static_cast<HLV_CONTAINER*>(hlvListNext(list, &pos))) {
      uint32_t state = udmState(record);
      if (strcasecmp(udmText(record, UDM_TRANSFER_SERVER_HOST).c_str(), host.c_str()) != 0) continue;
      if (udmHas(record, ZQV_UDM_FLAG_DELETE | ZQV_UDM_FLAG_PACK_WAIT) ||
          !udmHas(record, ZQV_UDM_FLAG_REGISTERED))
        continue;
      if (state == ZQV_UDM_STATE_COMPLETE || state == ZQV_UDM_STATE_DECOMPRESSING) continue;
      if (hlvContainerGetUint64(record, UDM_TRANSFER_BYTES_TRANSFERRED) != 0) continue;
      if (uint64_t{udmNumber(record, UDM_TRANSFER_CLIENT_STATUS_TIME)} + idle >= now) continue;
      uids.push_back(udmText(record, UDM_TRANSFER_UID));
    }
    hlvListUnlock(list);
  }
  return uids;
}

void checkHost(const std::string& host) {
  std::vector<std::string> idle = idleUids(host);
  if (idle.empty()) return;
  std::string joined;
  for (const std::string& uid : idle) joined += (joined.empty() ? "" : ",") + uid;
  HLV_CONTAINER* request = tarvelonContainerUdmTransfer();
  hlvContainerSet(request, UDM_TRANSFER_SERVER_HOST, host.c_str());
  hlvContainerSet(request, UDM_TRANSFER_SERVER_PORT, uint32_t{hlvSettingPort(HLV_SETTING_PORT_UDM_SYNC)});
  hlvContainerSet(request, UDM_TRANSFER_UID, joined.c_str());
  CStrList unknown;
  ZQV_CLOUD_STATUS status = zqvCloudUdmListServerIds(&unknown, request);
  hlvContainerFree(request);
  if (status != ZQV_CLOUD_STATUS_OK) return;
  uint32_t misses = udmSetting(HLV_SETTING_UDM_MANAGE_MISSES);
  for (size_t i = 0; i < unknown.count(); ++i)
    withRecord(unknown.getAt(i), [&](HLV_CONTAINER* record) {
      hlvContainerInc(record, UDM_TRANSFER_ERROR_COUNT);
      if (udmNumber(record, UDM_TRANSFER_ERROR_COUNT) > misses && udmState(record) != ZQV_UDM_STATE_COMPLETE)
        zqvCloudUdmCancelTransfer(record, "Transfer Id Not Found");
    });
  uint32_t now = zqvCloudUdmNow();
  for (const std::string& uid : idle) {
    if (unknown.contains(uid.c_str())) continue;
    withRecord(uid, [&](HLV_CONTAINER* record) {
      hlvContainerSet(record, UDM_TRANSFER_CLIENT_STATUS_TIME, now);
      hlvContainerSet(record, UDM_TRANSFER_ERROR_COUNT, 0u);
    });
  }
}

void releaseDeliveryState(HLV_CONTAINER* record) {
  for (HLV_CONTAINER_OID oid : {UDM_TRANSFER_PACKET_LIST, UDM_TRANSFER_PACKET_NUMBER_QUEUE}) {
    auto* list = reinterpret_cast<HLV_LIST*>(hlvContainerGet(record, oid));
    hlvContainerSet(record, oid, nullptr);
    if (list) hlvListDestroy(list);
  }
  if (auto* file = reinterpret_cast<FILE*>(hlvContainerGet(record, UDM_TRANSFER_SOURCE_FILE_HANDLE))) {
    hlvContainerSet(record, UDM_TRANSFER_SOURCE_FILE_HANDLE, nullptr);
    std::fclose(file);
  }
}

void delayFreePass() {
  HLV_LIST* list = _zqvCloudUdm().delayFree;
  uint32_t now = zqvCloudUdmNow();
  HLV_LIST_POS pos = nullptr;
  if (!hlvListLock(list)) return;
  while (auto* record = static_cast<HLV_CONTAINER*>(hlvListNext(list, &pos))) {
    if (now <= udmNumber(record, UDM_TRANSFER_REMAINING_TIME)) continue;
    releaseDeliveryState(record);
    hlvListRemoveCurrent(list, &pos);
    hlvContainerFree(record);
  }
  hlvListUnlock(list);
}

size_t deliveriesRunning() {
  size_t running = 0;
  for (uint32_t direction : {ZQV_UDM_UPLOAD, ZQV_UDM_DOWNLOAD}) {
    HLV_LIST* list = _zqvCloudUdmList(direction);
    HLV_LIST_POS pos = nullptr;
    if (!hlvListLock(list)) continue;
    while (auto* record = static_cast<HLV_CONTAINER*>(hlvListNext(list, &pos)))
      running += udmHas(record, ZQV_UDM_FLAG_STARTED);
    hlvListUnlock(list);
  }
  return running;
}

}  // namespace

void zqvCloudUdmCheckList(HLV_LIST* list) {
  // A snapshot: other threads add and remove meanwhile. Only this thread
  // takes records off the list, so every one of them stays alive.
  HLV_LIST* snapshot = hlvContainerListShallowCopy(list);
  HLV_LIST_POS pos = nullptr;
  if (hlvListLock(snapshot)) {
    while (auto* record = static_cast<HLV_CONTAINER*>(hlvListNext(snapshot, &pos))) checkOne(list, record);
    hlvListUnlock(snapshot);
  }
  hlvContainerListDestroy(snapshot);
}

void* zqvCloudUdmDelayFreeThread(void*) {
  while (!hlvStopRequested()) {
    delayFreePass();
    hlvSleepUnlessStopped(udmSetting(HLV_SETTING_UDM_DELAY_FREE_PASS_MS, 1));
  }
  return nullptr;
}

void zqvCloudUdmManageCheck() {
  std::vector<std::string> hosts;
  udmCollectHosts(_zqvCloudUdm().uploads, UDM_TRANSFER_SERVER_HOST, &hosts);
  udmCollectHosts(_zqvCloudUdm().downloads, UDM_TRANSFER_SERVER_HOST, &hosts);
  for (const std::string& host : hosts) checkHost(host);
}

void* zqvCloudUdmManageCheckThread(void*) {
  while (!hlvStopRequested()) {
    zqvCloudUdmManageCheck();
    hlvSleepUnlessStopped(udmSetting(HLV_SETTING_UDM_MANAGE_CHECK_MS, 1));
  }
  return nullptr;
}

ZQV_CLOUD_STATUS zqvCloudUdmListServerIds(CStrList* unknown, HLV_CONTAINER* record) {
  HLV_CONTAINER* answer = nullptr;
  {
    UdmConnection connection(record);
    if (!connection.ssl()) return ZQV_CLOUD_STATUS_NO_CONNECTION;
    ZQV_CLOUD_STATUS status = ZQV_CLOUD_STATUS_NO_CONNECTION;
    answer = zqvCloudUdmRequest(connection.ssl(), record, ZQV_UDM_COMMAND_LIST_UNKNOWN, &status);
  }
  if (!answer) return ZQV_CLOUD_STATUS_NO_CONNECTION;
  if (unknown) unknown->add(udmText(answer, UDM_TRANSFER_UID).c_str());
  hlvContainerFree(answer);
  return ZQV_CLOUD_STATUS_OK;
}

ZQV_CLOUD_STATUS zqvCloudUdmTransferGone(HLV_CONTAINER* record) {
  CStrList unknown;
  if (zqvCloudUdmListServerIds(&unknown, record) != ZQV_CLOUD_STATUS_OK || unknown.count() == 0)
    return ZQV_CLOUD_STATUS_OK;
  return strcasecmp(unknown.getAt(0), udmText(record, UDM_TRANSFER_UID).c_str()) == 0
             ? ZQV_CLOUD_STATUS_TRANSFER_ID_NOT_FOUND
             : ZQV_CLOUD_STATUS_OK;
}

void zqvCloudUdmCancelTransfer(HLV_CONTAINER* record, const char* reason) {
  if (!record || udmState(record) == ZQV_UDM_STATE_COMPLETE) return;
  hlvContainerSet(record, UDM_TRANSFER_DELETION_REASON, reason);
  udmSet(record, ZQV_UDM_FLAG_DELETE);
  if (uint32_t pid = udmNumber(record, UDM_TRANSFER_PROCESS_ID)) ProcessKillTree(static_cast<pid_t>(pid));
}

void zqvCloudUdmClientShutdown() {
  _zqvCloudUdm().stopping = true;
  while (deliveriesRunning()) hlvSleepMs(udmSetting(HLV_SETTING_UDM_SHUTDOWN_STEP_MS, 1));
  zqvCloudUdmServersNotify();
  zqvCloudUdmServersClose();
}
