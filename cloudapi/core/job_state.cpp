#include "cloudapi/core/job_state.h"

#include "cloudapi/core/events.h"
#include "cloudapi/core/request_pattern.h"
#include "halvex/core/clock.h"
#include "halvex/core/settings.h"
#include "tarvelon/layouts/layouts.h"
#include "tarvelon/protocol/msg_types.h"

namespace {

void postRenderQueueEvent(const char* qid, const char* displayName) {
  HLV_CONTAINER* event = zqvCloudEventCreate(ZQV_CLOUD_EVENT_UPLOAD_COMPLETED);
  hlvContainerSet(event, CLOUD_APP_EVENT_TEXT, "Render Queue");
  hlvContainerSet(event, CLOUD_APP_EVENT_CODE, 0u);
  hlvContainerSet(event, CLOUD_APP_EVENT_SOURCE, "Upload completed successfully. Adding to render queue");
  hlvContainerSet(event, CLOUD_APP_EVENT_JOB, qid);
  hlvContainerSet(event, CLOUD_APP_EVENT_NAME, displayName);
  zqvCloudPostEvent(event);
}

// One attempt: the status container of the answer, or null.
HLV_CONTAINER* askProjectStatus(const char* host, uint32_t port, const char* jobId) {
  HLV_CONTAINER* answer = zqv_request::record(host, port, TARVELON_MSG_TYPE_SYNCTHING_PROJECT_STATUS,
                                              tarvelonContainerRequest, {{ZQV_REQUEST_TEXT, jobId}});
  if (!answer) return nullptr;
  HLV_CONTAINER* projectStatus = hlvContainerBinaryGetCon(answer, ZQV_REQUEST_TABLE);
  hlvContainerFree(answer);
  return projectStatus;
}

}  // namespace

ZQV_CLOUD_STATUS zqvCloudReportJobState(const char* host, uint32_t port, const char* qid,
                                        const char* displayName, uint32_t state) {
  zqv_request::Handle handle(host, port);
  if (!handle) return ZQV_CLOUD_STATUS_NO_CONNECTION;
  zqv_request::Record request(tarvelonContainerRequest,
                              {{ZQV_REQUEST_TEXT, qid}, {ZQV_REQUEST_FLAGS, state}});
  zqv_request::exchangeStatus(handle.ssl(), TARVELON_MSG_TYPE_CLOUD_CHANGE_JOB_STATE, request.get(),
                              zqv_request::StatusForm::kTransport);
  if (state == ZQV_CLOUD_JOB_STATE_RENDER_QUEUE) postRenderQueueEvent(qid, displayName);
  return ZQV_CLOUD_STATUS_OK;
}

HLV_CONTAINER* zqvCloudSyncthingProjectStatus(const char* host, uint32_t port, HLV_CONTAINER* job) {
  const char* jobId = hlvContainerInternalGetStr(job, CLOUD_JOB_JOB_ID);
  int64_t attempts = hlvSettingInt(HLV_SETTING_CLOUDAPI_PROJECT_STATUS_ATTEMPTS);
  auto pauseMs = static_cast<uint32_t>(hlvSettingInt(HLV_SETTING_CLOUDAPI_PROJECT_STATUS_PAUSE_MS));
  for (int64_t attempt = 1; attempt <= attempts; ++attempt) {
    if (HLV_CONTAINER* projectStatus = askProjectStatus(host, port, jobId)) return projectStatus;
    if (attempt < attempts) hlvSleepMs(pauseMs);
  }
  return nullptr;
}
