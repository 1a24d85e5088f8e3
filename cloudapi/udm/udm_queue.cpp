// Queueing a transfer, the requests that carry one record to its server,
// and cancelling a job's transfers.
#include <strings.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "cloudapi/core/cloud_api.h"
#include "cloudapi/core/handoffs.h"
#include "cloudapi/udm/udm_client.h"
#include "cloudapi/udm/udm_internal.h"
#include "halvex/container/container_list.h"
#include "halvex/core/computer_name.h"
#include "halvex/core/list.h"
#include "halvex/core/log.h"
#include "halvex/core/store.h"
#include "halvex/files/files.h"
#include "halvex/platform/system/system.h"
#include "tarvelon/protocol/msg_types.h"
#include "tarvelon/request/request.h"
#include "tarvelon/ssl/ssl.h"
#include "tarvelon/transfer/transfer.h"

namespace {

constexpr uint32_t kHighestPriority = 25;
constexpr uint32_t kPriorityAboveRange = 24;
constexpr const char* kNone = "NONE";

const char* orNone(const char* text) { return text ? text : kNone; }

bool exists(const char* path) { return path && hlvFileAccess(path, 0) == 0; }

// A record already waiting in that direction with the same User ID1,
// source and target (letter case ignored).
bool isDuplicate(const ZQV_CLOUD_UDM_TRANSFER_ARGS& a) {
  uint32_t direction = a.direction == ZQV_UDM_UPLOAD ? ZQV_UDM_UPLOAD : ZQV_UDM_DOWNLOAD;
  for (HLV_LIST* list : {_zqvCloudUdmStagingList(direction), _zqvCloudUdmList(direction)})
    if (hlvContainerListFindStr3(list, UDM_TRANSFER_USER_ID1, orNone(a.userId1),
                                 UDM_TRANSFER_SOURCE_PATH, a.source, UDM_TRANSFER_TARGET_PATH,
                                 a.target))
      return true;
  return false;
}

// Fills a new record in the order the service expects its objects.
HLV_CONTAINER* makeRecord(HLV_SSL* session, const ZQV_CLOUD_UDM_TRANSFER_ARGS& a) {
  HLV_CONTAINER* r = tarvelonContainerUdmTransfer();
  if (!r) return nullptr;
  CStore store;
  uint32_t now = zqvCloudUdmNow();
  hlvContainerSet(r, UDM_TRANSFER_UID, zqvCloudUniqueId("UDMID", &store, 0));
  hlvContainerSet(r, UDM_TRANSFER_SESSION_ID, zqvCloudSessionIdGet());
  hlvContainerSet(r, UDM_TRANSFER_REQUEST_COMMAND, ZQV_UDM_COMMAND_REGISTER);
  hlvContainerSet(r, UDM_TRANSFER_STATE_OID, ZQV_UDM_STATE_QUEUED);
  hlvContainerSet(r, UDM_TRANSFER_CLIENT_TYPE, _zqvCloudUdm().clientType.load());
  hlvContainerSet(r, UDM_TRANSFER_SERVER_HOST, hlvSslGetHost(session));
  hlvContainerSet(r, UDM_TRANSFER_SERVER_PORT, hlvSslGetPort(session));
  hlvContainerSet(r, UDM_TRANSFER_PRIORITY, a.priority <= kHighestPriority ? a.priority : kPriorityAboveRange);
  hlvContainerSet(r, UDM_TRANSFER_CID, a.cid);
  hlvContainerSet(r, UDM_TRANSFER_KXD, a.kxd);
  hlvContainerSet(r, UDM_TRANSFER_LID, a.lid);
  hlvContainerSet(r, UDM_TRANSFER_SOURCE_PATH, a.source);
  hlvContainerSet(r, UDM_TRANSFER_TARGET_PATH, a.target);
  hlvContainerSet(r, UDM_TRANSFER_HOSTNAME, hlvSystemGetComputerName());
  hlvContainerSet(r, UDM_TRANSFER_TYPE_OID, a.type);
  hlvContainerSet(r, UDM_TRANSFER_OPTIONS_OID, a.options);
  hlvContainerSet(r, UDM_TRANSFER_REQUEST_QUEUE_TIME, now);
  hlvContainerSet(r, UDM_TRANSFER_CLIENT_STATUS_TIME, now);
  hlvContainerSet(r, UDM_TRANSFER_COMPLETION_CALLBACK, reinterpret_cast<const void*>(a.callback));
  hlvContainerSet(r, UDM_TRANSFER_CALLBACK_ARGUMENT, static_cast<const void*>(a.argument));
  hlvContainerSet(r, UDM_TRANSFER_USER_VALUE, a.userValue);
  hlvContainerSet(r, UDM_TRANSFER_USER_TEXT, a.userText);
  hlvContainerSet(r, UDM_TRANSFER_NUM_USER_CORES, hlvSystemGetCpuCount());
  hlvContainerSet(r, UDM_TRANSFER_FIXED_50, 1u);
  hlvContainerFlagSet2(r, UDM_TRANSFER_FIXED_FLAGS_54, 0x1 | 0x4);
  udmSet(r, ZQV_UDM_FLAG_NEW);
  bool upload = a.direction == ZQV_UDM_UPLOAD;
  if (upload && !(a.options & ZQV_UDM_OPTION_NO_SIZES)) {
    uint64_t size = static_cast<uint64_t>(std::max<int64_t>(hlvPathSize(a.source), 0));
    hlvContainerSetUint64(r, UDM_TRANSFER_SOURCE_SIZE, size);
    hlvContainerSetUint64(r, UDM_TRANSFER_TRANSFER_SIZE, size);
  }
  if (upload && hlvIsDirectory(a.source)) udmSet(r, ZQV_UDM_FLAG_FOLDER);
  if (!upload && (a.options & ZQV_UDM_OPTION_FILE_LIST)) {
    if (HLV_LIST* files = hlvContainerListCreateFromFile(a.userText)) {
      hlvContainerBinaryTableSet(r, UDM_TRANSFER_FILE_LIST, files);
      hlvContainerListDestroy(files);
    }
  }
  hlvContainerSet(r, UDM_TRANSFER_USER_ID1, orNone(a.userId1));
  hlvContainerSet(r, UDM_TRANSFER_USER_ID2, orNone(a.userId2));
  if (a.job) hlvContainerBinarySetCon(r, UDM_TRANSFER_JOB_RECORD, a.job);
  if (!upload) udmSet(r, ZQV_UDM_FLAG_DOWNLOAD);
  return r;
}

// Option 0x4: registered at once, then the caller waits for the end.
ZQV_CLOUD_STATUS registerAndWait(HLV_SSL* session, HLV_CONTAINER* record) {
  ZQV_CLOUD_STATUS status = ZQV_CLOUD_STATUS_NO_CONNECTION;
  HLV_CONTAINER* copy = zqvCloudUdmRegisterSSL(session, record, &status);
  if (!copy || status != ZQV_CLOUD_STATUS_OK) {
    if (copy) hlvContainerFree(copy);
    return status == ZQV_CLOUD_STATUS_OK ? ZQV_CLOUD_STATUS_NO_CONNECTION : status;
  }
  hlvContainerSet(copy, UDM_TRANSFER_COMPLETION_CALLBACK,
                  reinterpret_cast<const void*>(hlvContainerGet(record, UDM_TRANSFER_COMPLETION_CALLBACK)));
  hlvContainerSet(copy, UDM_TRANSFER_CALLBACK_ARGUMENT,
                  reinterpret_cast<const void*>(hlvContainerGet(record, UDM_TRANSFER_CALLBACK_ARGUMENT)));
  hlvListAdd(_zqvCloudUdmListOf(copy), copy);
  return zqvCloudUdmUploadProjectStatus(copy);
}

ZQV_CLOUD_STATUS queueTransfer(HLV_SSL* session, const ZQV_CLOUD_UDM_TRANSFER_ARGS& a) {
  if (_zqvCloudUdm().stopping || !_zqvCloudUdm().initialised || !a.source)
    return ZQV_CLOUD_STATUS_NO_CONNECTION;
  if (a.direction == ZQV_UDM_UPLOAD && !exists(a.source)) return ZQV_CLOUD_STATUS_PATH_NOT_FOUND;
  HLV_CONTAINER* record = makeRecord(session, a);
  if (!record) return ZQV_CLOUD_STATUS_NO_CONNECTION;
  if (a.options & ZQV_UDM_OPTION_WAIT) {
    ZQV_CLOUD_STATUS status = registerAndWait(session, record);
    hlvContainerFree(record);
    return status;
  }
  hlvListAdd(_zqvCloudUdmStagingList(a.direction == ZQV_UDM_UPLOAD ? ZQV_UDM_UPLOAD : ZQV_UDM_DOWNLOAD),
             record);
  _zqvCloudUdmWakeStaging();
  return ZQV_CLOUD_STATUS_OK;
}

// A local copy stands in for the transfer only when it copied everything.
bool copiedLocally(const ZQV_CLOUD_UDM_TRANSFER_ARGS& a) {
  return (a.options & ZQV_UDM_OPTION_LOCAL_COPY) && exists(a.source) && exists(a.target) &&
         hlvFolderCopy(a.source, nullptr, a.target, 1) == 1;
}

ZQV_CLOUD_STATUS transferSSL(HLV_SSL* session, const ZQV_CLOUD_UDM_TRANSFER_ARGS& a) {
  if (copiedLocally(a)) return ZQV_CLOUD_STATUS_LOCAL_COPY_SUCCESS;
  ZQV_CLOUD_STATUS status = ZQV_CLOUD_STATUS_NO_CONNECTION;
  uint32_t attempts = udmSetting(HLV_SETTING_UDM_QUEUE_ATTEMPTS, 1);
  for (uint32_t i = 0; i < attempts; ++i) {
    status = queueTransfer(session, a);
    if (status != ZQV_CLOUD_STATUS_REQUEUE_TRANSFER) break;
  }
  return status;
}

ZQV_CLOUD_UDM_TRANSFER_ARGS args(uint32_t direction, uint32_t type, uint32_t priority,
                                 const char* userId1, const char* userId2, HLV_CONTAINER* job,
                                 const char* cid, const char* kxd, const char* lid,
                                 const char* source, const char* target,
                                 ZQV_CLOUD_UDM_DONE_CALLBACK callback, void* argument,
                                 uint32_t userValue, const char* userText, uint32_t options) {
  return {direction, type,     priority, userId1,   userId2,  job,     cid,     kxd,
          lid,       source,   target,   callback,  argument, userValue, userText, options};
}

// A copy of the record as it is now, with the sub-command, sent under the
// session's request lock whatever its flags.
ZQV_CLOUD_STATUS sendCopy(HLV_CONTAINER* record, uint32_t subCommand,
                          const std::function<void(HLV_CONTAINER*)>& adjust, bool evenWhileRunning) {
  UdmConnection handle(record);
  if (!handle.ssl()) return ZQV_CLOUD_STATUS_OK;
  HLV_CONTAINER* copy = _hlvContainerDup(record);
  if (!copy) return ZQV_CLOUD_STATUS_OK;
  if (adjust) adjust(copy);
  ZQV_CLOUD_STATUS status = ZQV_CLOUD_STATUS_OK;
  HLV_CONTAINER* answer = nullptr;
  if (evenWhileRunning) {
    hlvContainerSet(copy, UDM_TRANSFER_REQUEST_COMMAND, subCommand);
    hlvSslLock(handle.ssl());
    answer = zqvCloudSendConGetCon(handle.ssl(), TARVELON_MSG_TYPE_CLOUD_UDM_REQUEST, &status,
                                   nullptr, copy);
    hlvSslUnlock(handle.ssl());
  } else {
    answer = zqvCloudUdmRequest(handle.ssl(), copy, subCommand, &status);
  }
  if (answer) hlvContainerFree(answer);
  hlvContainerFree(copy);
  return status;
}

}  // namespace

ZQV_CLOUD_STATUS zqvCloudUdmClientQueueTransfer(HLV_SSL* session, uint32_t direction, uint32_t type,
                                                uint32_t priority, const char* userId1,
                                                const char* userId2, HLV_CONTAINER* job,
                                                const char* cid, const char* kxd, const char* lid,
                                                const char* source, const char* target,
                                                ZQV_CLOUD_UDM_DONE_CALLBACK callback,
                                                void* argument, uint32_t userValue,
                                                const char* userText, uint32_t options) {
  return queueTransfer(session, args(direction, type, priority, userId1, userId2, job, cid, kxd, lid,
                                     source, target, callback, argument, userValue, userText, options));
}

ZQV_CLOUD_STATUS zqvCloudUdmClientTransferSSL(HLV_SSL* session, uint32_t direction, uint32_t type,
                                              uint32_t priority, const char* userId1,
                                              const char* userId2, HLV_CONTAINER* job,
                                              const char* cid, const char* kxd, const char* lid,
                                              const char* source, const char* target,
                                              ZQV_CLOUD_UDM_DONE_CALLBACK callback, void* argument,
                                              uint32_t userValue, const char* userText,
                                              uint32_t options) {
  return transferSSL(session, args(direction, type, priority, userId1, userId2, job, cid, kxd, lid,
                                   source, target, callback, argument, userValue, userText, options));
}

ZQV_CLOUD_STATUS zqvCloudUdmClientTransfer(const char* host, uint32_t port, uint32_t direction,
                                           uint32_t type, uint32_t priority, const char* userId1,
                                           const char* userId2, HLV_CONTAINER* job,
                                           const char* cid, const char* kxd, const char* lid,
                                           const char* source, const char* target,
                                           ZQV_CLOUD_UDM_DONE_CALLBACK callback, void* argument,
                                           uint32_t userValue, const char* userText,
                                           uint32_t options) {
  if (!host || !cid || !kxd || !lid || !source || !target) return ZQV_CLOUD_STATUS_NO_CONNECTION;
  ZQV_CLOUD_UDM_TRANSFER_ARGS a = args(direction, type, priority, userId1, userId2, job, cid, kxd,
                                       lid, source, target, callback, argument, userValue, userText,
                                       options);
  if (isDuplicate(a)) return ZQV_CLOUD_STATUS_DUPLICATE_ENTRY;
  UdmConnection handle(host, port);
  if (!handle.ssl()) return ZQV_CLOUD_STATUS_NO_CONNECTION;
  return transferSSL(handle.ssl(), a);
}

ZQV_CLOUD_STATUS zqvCloudUdmReportState(HLV_CONTAINER* record, uint32_t state, uint32_t cancelled,
                                        uint64_t transferSize) {
  if (!record) return ZQV_CLOUD_STATUS_OK;
  return sendCopy(
      record, ZQV_UDM_COMMAND_REPORT_STATE,
      [&](HLV_CONTAINER* copy) {
        udmSetState(copy, state);
        hlvContainerSetUint64(copy, UDM_TRANSFER_TRANSFER_SIZE, transferSize);
        if (cancelled) udmSet(copy, ZQV_UDM_FLAG_CANCELLED);
      },
      false);
}

ZQV_CLOUD_STATUS zqvCloudUdmSendCommand(HLV_CONTAINER* record, uint32_t subCommand) {
  if (!record) return ZQV_CLOUD_STATUS_OK;
  return sendCopy(record, subCommand, nullptr, true);
}

void zqvCloudUdmClientCancelJob(HLV_SSL* session, const char* jobId) {
  if (!jobId) return;
  for (uint32_t direction : {ZQV_UDM_UPLOAD, ZQV_UDM_DOWNLOAD}) {
    // Cancelled and copied under the list's lock; the copies travel after it.
    std::vector<HLV_CONTAINER*> cancelled;
    HLV_LIST* list = _zqvCloudUdmList(direction);
    HLV_LIST_POS pos = nullptr;
    if (hlvListLock(list)) {
      while (auto* record = static_cast<HLV_CONTAINER*>(hlvListNext(list, &pos))) {
        bool ofJob = false;
        for (HLV_CONTAINER_OID oid : {UDM_TRANSFER_USER_ID1, UDM_TRANSFER_USER_ID2, UDM_TRANSFER_UID})
          ofJob = ofJob || strcasecmp(udmText(record, oid).c_str(), jobId) == 0;
        if (!ofJob) continue;
        if (udmState(record) != ZQV_UDM_STATE_COMPLETE)
          zqvCloudUdmCancelTransfer(record, "User request cancel");
        cancelled.push_back(_hlvContainerDup(record));
      }
      hlvListUnlock(list);
    }
    for (HLV_CONTAINER* copy : cancelled) {
      ZQV_CLOUD_STATUS status = ZQV_CLOUD_STATUS_OK;
      if (HLV_CONTAINER* answer = zqvCloudUdmRequest(session, copy, ZQV_UDM_COMMAND_CANCEL, &status))
        hlvContainerFree(answer);
      hlvContainerFree(copy);
    }
  }
}
