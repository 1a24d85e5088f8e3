#include "cloudapi/core/handoffs.h"

#include "cloudapi/core/file_catalyst_bandwidth.h"
#include "cloudapi/udm/udm_client.h"
#include "cloudapi/watch/job_downloads.h"
#include "cloudapi/watch/job_queue_watch.h"
#include "halvex/container/container.h"
#include "halvex/container/pack.h"

void _zqvCloudUdmClientInit(uint32_t clientType) { zqvCloudUdmClientInit(clientType); }

void _zqvCloudUdmSetTempPath(const char* folder) { zqvCloudUdmClientSetTempPath(folder); }

ZQV_CLOUD_STATUS _zqvCloudUdmTransferSSL(HLV_SSL* session, const ZQV_CLOUD_UDM_TRANSFER_ARGS& a) {
  return zqvCloudUdmClientTransferSSL(session, a.direction, a.type, a.priority, a.userId1, a.userId2,
                                      a.job, a.cid, a.kxd, a.lid, a.source, a.target, a.callback,
                                      a.argument, a.userValue, a.userText, a.options);
}

bool _zqvCloudUdmUploadListHasUserId1(const char* userId1) {
  return zqvCloudUdmClientFindByUserId1(ZQV_UDM_UPLOAD, userId1) != nullptr;
}

void _zqvCloudUdmCancelJob(HLV_SSL* session, const char* qid) { zqvCloudUdmClientCancelJob(session, qid); }

void _zqvCloudPackSetLog(HLV_LOG* log) { hlvPackSetLog(log); }

void _zqvCloudPackSetLogLevel(uint32_t enable) { hlvPackSetLogLevel(enable); }

bool _zqvCloudWatchVisitJobs(const char* cid, const std::function<void(HLV_CONTAINER*)>& visit) {
  return zqvCloudWatchVisitDisplay(cid, visit);
}

bool _zqvCloudWatchAddSubmittedJob(const char* cid, HLV_CONTAINER* job) {
  return zqvCloudWatchAddSubmittedJob(cid, job) != 0;
}

bool _zqvCloudWatchVisitSlices(const char* cid, const std::function<void(HLV_CONTAINER*)>& visit) {
  return zqvCloudWatchVisitSlices(cid, visit);
}

ZQV_CLOUD_STATUS _zqvCloudDownloadSliceSSL(HLV_SSL* session, const char* cid, const char* kxd,
                                           const char* lid, const char* qid,
                                           const char* transferName, uint32_t priority,
                                           uint32_t slice, const char* slicePath) {
  return zqvCloudDownloadSliceSSL(session, cid, kxd, lid, qid, transferName, priority, slice,
                                  slicePath);
}

ZQV_CLOUD_UDM_DONE_CALLBACK _zqvCloudTransferDoneEvent() { return zqvCloudTransferDoneEvent; }

void* _zqvCloudFileCatalystThread(void* record) { return zqvCloudFileCatalystThread(record); }
