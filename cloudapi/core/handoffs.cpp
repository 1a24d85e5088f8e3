#include "cloudapi/core/handoffs.h"

#include "halvex/container/container.h"

void _zqvCloudUdmClientInit(uint32_t) {}

void _zqvCloudUdmSetTempPath(const char*) {}

ZQV_CLOUD_STATUS _zqvCloudUdmTransferSSL(HLV_SSL*, const ZQV_CLOUD_UDM_TRANSFER_ARGS&) {
  return ZQV_CLOUD_STATUS_NO_CONNECTION;
}

bool _zqvCloudUdmUploadListHasUserId1(const char*) { return false; }

void _zqvCloudUdmCancelJob(HLV_SSL*, const char*) {}

void _zqvCloudPackSetLog(HLV_LOG*) {}

void _zqvCloudPackSetLogLevel(uint32_t) {}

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
