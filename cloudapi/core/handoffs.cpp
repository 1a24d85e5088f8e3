#include "cloudapi/core/handoffs.h"

#include "cloudapi/udm/udm_client.h"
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

bool _zqvCloudWatchVisitJobs(const char*, const std::function<void(HLV_CONTAINER*)>&) {
  return false;
}

bool _zqvCloudWatchVisitSlices(const char*, const std::function<void(HLV_CONTAINER*)>&) {
  return false;
}

ZQV_CLOUD_STATUS _zqvCloudDownloadSliceSSL(HLV_SSL*, const char*, const char*, const char*,
                                           const char*, const char*, uint32_t, uint32_t,
                                           const char*) {
  return ZQV_CLOUD_STATUS_NO_CONNECTION;
}

ZQV_CLOUD_UDM_DONE_CALLBACK _zqvCloudTransferDoneEvent() { return nullptr; }

void* _zqvCloudFileCatalystThread(void* record) {
  hlvContainerFree(static_cast<HLV_CONTAINER*>(record));
  return nullptr;
}
