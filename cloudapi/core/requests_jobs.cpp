#include "cloudapi/core/requests_jobs.h"

#include <atomic>
#include <mutex>

#include "cloudapi/core/cloud_api.h"
#include "cloudapi/core/handoffs.h"
#include "cloudapi/core/op_client.h"
#include "cloudapi/core/request_pattern.h"
#include "halvex/core/log.h"
#include "halvex/core/strlist.h"
#include "tarvelon/layouts/layouts.h"
#include "tarvelon/protocol/msg_types.h"
#include "tarvelon/request/request.h"

using zqv_request::StatusForm;

namespace {

// A bit of ZQV_JOB_TRANSFER_FLAGS: the statistics request's mark.
constexpr uint32_t kStatisticsFlag = 64;

std::atomic<uint32_t> g_queueCounter1{0};
std::atomic<uint32_t> g_queueCounter2{0};

}  // namespace

ZQV_CLOUD_STATUS zqvCloudChangeJobState(const char* host, uint32_t port, const char* jobId,
                                        uint32_t state, uint32_t flags) {
  return zqv_request::status(host, port, TARVELON_MSG_TYPE_CLOUD_CHANGE_STATE, tarvelonContainerRequest,
                             {{ZQV_REQUEST_JOB_ID, jobId}, {ZQV_REQUEST_NEW_STATE, state},
                              {ZQV_REQUEST_FLAGS, flags}});
}

ZQV_CLOUD_STATUS zqvCloudChangePriority(const char* host, uint32_t port, const char* jobId,
                                        uint32_t priority) {
  return zqv_request::status(host, port, TARVELON_MSG_TYPE_CLOUD_CHANGE_PRIORITY,
                             tarvelonContainerRequest,
                             {{ZQV_REQUEST_JOB_ID, jobId}, {ZQV_REQUEST_PRIORITY, priority},
                              {ZQV_REQUEST_TEXT, "cloud-server"}},
                             StatusForm::kStatusOrTransport);
}

ZQV_CLOUD_STATUS zqvCloudJobRestart(const char* host, uint32_t port, const char* jobId) {
  return zqv_request::status(host, port, TARVELON_MSG_TYPE_JOB_RESTART, tarvelonContainerRequest,
                             {{ZQV_REQUEST_JOB_ID, jobId}});
}

ZQV_CLOUD_STATUS zqvCloudJobSliceRestart(const char* host, uint32_t port, const char* jobId,
                                         CStrList* slices) {
  CStore store;
  const char* indexes = slices ? slices->join(&store) : nullptr;
  return zqv_request::status(host, port, TARVELON_MSG_TYPE_JOBSLICE_RESTART_BY_INDEX,
                             tarvelonContainerRequest,
                             {{ZQV_REQUEST_JOB_ID, jobId}, {ZQV_REQUEST_TEXT, indexes}});
}

ZQV_CLOUD_STATUS zqvCloudSetRenderOrder(const char* host, uint32_t port, const char* entries) {
  return zqv_request::status(host, port, TARVELON_MSG_TYPE_CLOUD_RENDER_ORDER, tarvelonContainerRequest,
                             {{ZQV_REQUEST_TEXT, entries}});
}

ZQV_CLOUD_STATUS zqvCloudClearRenderOrder(const char* host, uint32_t port, const char* studio) {
  return zqv_request::status(host, port, ZQV_CLOUD_MSG_CLEAR_RENDER_ORDER, tarvelonContainerRequest,
                             {{ZQV_REQUEST_TEXT, studio}});
}

HLV_CONTAINER* zqvCloudEventList(const char* host, uint32_t port, const char* jobId) {
  return zqv_request::record(host, port, TARVELON_MSG_TYPE_EVENT_LIST_GET, tarvelonContainerRequest,
                             {{ZQV_REQUEST_JOB_ID, jobId}});
}

HLV_CONTAINER* zqvCloudResourceList(const char* host, uint32_t port, const char* jobId) {
  return zqv_request::record(host, port, TARVELON_MSG_TYPE_RESOURCE_LIST_GET, tarvelonContainerRequest,
                             {{ZQV_REQUEST_JOB_ID, jobId}});
}

HLV_CONTAINER* zqvCloudJobSliceLog(const char* host, uint32_t port, const char* jobId,
                                   uint32_t slice) {
  return zqv_request::record(host, port, TARVELON_MSG_TYPE_CLOUD_JOBSLICE_LOG, tarvelonContainerRequest,
                             {{ZQV_REQUEST_JOB_ID, jobId}, {ZQV_REQUEST_SLICE, slice}});
}

HLV_CONTAINER* zqvCloudProgressiveImage(const char* host, uint32_t port, const char* jobId) {
  return zqv_request::record(host, port, TARVELON_MSG_TYPE_CLOUD_PROGRESSIVE_GET,
                             tarvelonContainerRequest, {{ZQV_REQUEST_TEXT, jobId}});
}

HLV_CONTAINER* zqvCloudProgressiveTileImage(const char* host, uint32_t port, const char* jobId) {
  return zqv_request::record(host, port, TARVELON_MSG_TYPE_TILE_RENDER_PREVIEW_GET,
                             tarvelonContainerRequest, {{ZQV_REQUEST_JOB_ID, jobId}});
}

HLV_CONTAINER* zqvCloudPreviewImageSmall(const char* host, uint32_t port, const char* jobId,
                                         uint32_t slice) {
  return zqv_request::record(host, port, TARVELON_MSG_TYPE_CLOUD_PREVIEW_IMAGE_SMALL_GET,
                             tarvelonContainerRequest,
                             {{ZQV_REQUEST_TEXT, jobId}, {ZQV_REQUEST_SLICE, slice}});
}

HLV_LIST* zqvCloudHistorySliceList(const char* host, uint32_t port, const char* jobId,
                                   uint32_t first, uint32_t second) {
  if (!jobId) return nullptr;
  return zqv_request::list(host, port, TARVELON_MSG_TYPE_CLOUD_HISTORY_SLICE_LIST,
                           tarvelonContainerRequest,
                           {{ZQV_REQUEST_TEXT, jobId}, {ZQV_REQUEST_NUMBER1, first},
                            {ZQV_REQUEST_NUMBER2, second}});
}

HLV_CONTAINER* zqvCloudSliceListSSL(HLV_SSL* ssl, const char* qid, uint64_t changeMark,
                                    const void* table, size_t tableLength,
                                    ZQV_CLOUD_STATUS* status) {
  if (!ssl) {
    if (status) *status = ZQV_CLOUD_STATUS_NO_CONNECTION;
    return nullptr;
  }
  zqv_request::Record request(tarvelonContainerSliceListRequest,
                              {{SLICE_LIST_QID, qid}, {SLICE_LIST_CHANGE_MARK, changeMark},
                               {SLICE_LIST_MARKS, zqv_request::Bytes{table, tableLength}}});
  if (!request.get()) return nullptr;
  return zqvCloudSendConGetCon(ssl, TARVELON_MSG_TYPE_CLOUD_SLICE_LIST_GET, status, nullptr,
                               request.get());
}

void zqvCloudJobEventMessage(const char* host, uint32_t port, uint32_t first, uint32_t second,
                             const char* text1, const char* text2) {
  if (!text1 || !text2) return;
  zqv_request::none(host, port, TARVELON_MSG_TYPE_CLOUD_JOB_EVENT_MESSAGE, tarvelonContainerRequest,
                    {{ZQV_REQUEST_NUMBER1, first}, {ZQV_REQUEST_NUMBER2, second},
                     {ZQV_REQUEST_TEXT2, text1}, {ZQV_REQUEST_TEXT3, text2}});
}

HLV_CONTAINER* zqvCloudQueueListForUserSSL(HLV_SSL* ssl, HLV_CONTAINER* request,
                                           ZQV_CLOUD_STATUS* status, uint32_t* second) {
  if (!ssl || !request) return nullptr;
  return zqvCloudSendConGetCon(ssl, TARVELON_MSG_TYPE_CLOUD_QUEUE_LIST_FOR_USER, status, second,
                               request);
}

HLV_CONTAINER* zqvCloudQueueListForUser(const char* host, uint32_t port, HLV_CONTAINER* request,
                                        ZQV_CLOUD_STATUS* status, uint32_t* second) {
  if (status) *status = ZQV_CLOUD_STATUS_OK;
  if (!request) return nullptr;
  zqv_request::Handle handle(host, port);
  if (!handle) return nullptr;
  hlvContainerSet(request, QUEUE_LIST_CLIENT_TYPE, zqvCloudClientType());
  HLV_CONTAINER* answer = zqvCloudQueueListForUserSSL(handle.ssl(), request, status, second);
  if (answer) {
    g_queueCounter1 = hlvContainerInternalGetUint(answer, QUEUE_LIST_COUNTER1);
    g_queueCounter2 = hlvContainerInternalGetUint(answer, QUEUE_LIST_COUNTER2);
  }
  return answer;
}

void zqvCloudLastQueueCounters(uint32_t* first, uint32_t* second) {
  if (first) *first = g_queueCounter1;
  if (second) *second = g_queueCounter2;
}

ZQV_CLOUD_STATUS zqvCloudJobStatisticsSSL(HLV_SSL* ssl, const char* qid, const char* jobId,
                                          const char* lid, const char* cid, const char* kxd,
                                          uint32_t withFlag) {
  if (!ssl) return ZQV_CLOUD_STATUS_NO_CONNECTION;
  zqv_request::Record request(tarvelonContainerJobTransferRequest, {{ZQV_JOB_TRANSFER_QID, qid},
                                                                    {ZQV_JOB_TRANSFER_JOB_ID, jobId},
                                                                    {ZQV_JOB_TRANSFER_LID, lid},
                                                                    {ZQV_JOB_TRANSFER_CID, cid},
                                                                    {ZQV_JOB_TRANSFER_UID, kxd}});
  if (withFlag) hlvContainerFlagSet2(request.get(), ZQV_JOB_TRANSFER_FLAGS, kStatisticsFlag);
  return zqv_request::exchangeStatus(ssl, TARVELON_MSG_TYPE_CLOUD_GET_JOB_STATISTICS, request.get(),
                                     StatusForm::kStatus);
}

ZQV_CLOUD_STATUS zqvCloudJobStatistics(const char* host, uint32_t port, const char* qid,
                                       const char* jobId, const char* lid, const char* cid,
                                       const char* kxd, uint32_t withFlag) {
  zqv_request::Handle handle(host, port);
  if (!handle) return ZQV_CLOUD_STATUS_NO_CONNECTION;
  return zqvCloudJobStatisticsSSL(handle.ssl(), qid, jobId, lid, cid, kxd, withFlag);
}

ZQV_CLOUD_STATUS zqvCloudCancelJobs(const char* host, uint32_t port, const char* qids,
                                    const char* cid) {
  if (!host || !qids || !*qids) return ZQV_CLOUD_STATUS_NO_CONNECTION;
  {
    // Only the list under the mutex: the exchanges below run outside it.
    std::lock_guard<std::mutex> lock(zqvCloudApiMutex());
    zqvCloudLogPrint(ZQV_CLOUD_CHANNEL_KXD_API, HLV_LOG_INFO, "Adding QIDs to local cancellation list.\n");
    zqvCloudCancelListAddLocked(qids);
  }
  zqv_request::Handle handle(host, port);
  if (!handle) return ZQV_CLOUD_STATUS_NO_CONNECTION;
  zqvCloudLogPrint(ZQV_CLOUD_CHANNEL_KXD_API, HLV_LOG_INFO, "Sending cancellation list to server\n");
  ZQV_CLOUD_STATUS status;
  {
    zqv_request::Record request(tarvelonContainerRequest,
                                {{ZQV_REQUEST_TEXT, qids}, {ZQV_REQUEST_TEXT2, cid}});
    status = zqv_request::exchangeStatus(handle.ssl(), TARVELON_MSG_TYPE_CLOUD_CANCEL_JOBS,
                                         request.get(), StatusForm::kStatusOrTransport);
  }
  CStrList jobs(qids);
  for (size_t i = 0; i < jobs.count(); ++i) {
    zqvCloudOpClientCancelByJob(jobs.getAt(i));
    _zqvCloudUdmCancelJob(handle.ssl(), jobs.getAt(i));
  }
  return status;
}
