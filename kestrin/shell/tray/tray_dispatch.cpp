// The request codes of the tray server.

#include <mutex>
#include <string>

#include "cloudapi/core/events.h"
#include "cloudapi/core/submit_job.h"
#include "cloudapi/core/test_job.h"
#include "cloudapi/project_sync/profiles.h"
#include "cloudapi/sync/client/sync_run.h"
#include "halvex/container/container.h"
#include "halvex/container/container_list.h"
#include "halvex/core/list.h"
#include "halvex/core/random.h"
#include "halvex/core/store.h"
#include "halvex/core/strlist.h"
#include "halvex/files/files.h"
#include "halvex/util/json/json.h"
#include "kestrin/shell/tray/tray_server.h"
#include "kestrin/shell/tray/tray_state.h"
#include "tarvelon/layouts/cloud_job.h"
#include "tarvelon/layouts/cloud_records.h"

namespace {

// The template id of a list entry that code 8 filters on (0: every template).
constexpr HLV_CONTAINER_OID kListTemplateOid = 0x10002;
constexpr uint32_t kRenderQueueCount = 25;
constexpr uint32_t kRenderQueueBits = (1u << kRenderQueueCount) - 1;

// The fields a reply may carry beyond the request's own: a short container
// from a peer is brought to the whole layout so that its answer arrives.
constexpr HLV_CONTAINER_OID kReplyFields[] = {
    CLOUD_MESSAGE_STATUS,           CLOUD_MESSAGE_RENDER_PLUGIN_LIST, CLOUD_MESSAGE_TEXT_2C,
    CLOUD_MESSAGE_SIZE,             CLOUD_MESSAGE_SYNC_CHECK_DATA,    CLOUD_MESSAGE_RENDER_FARM_URL,
    CLOUD_MESSAGE_RENDER_FARM_PORT_NO, CLOUD_MESSAGE_RENDER_QUEUE_MASK};

void declareReplyFields(HLV_CONTAINER* request) {
  for (HLV_CONTAINER_OID oid : kReplyFields)
    if (!hlvContainerDeclare(request, oid)) {
      hlvContainerUpdateConInPlace(request, tarvelonContainerCloudMessage);
      return;
    }
}

std::string text(HLV_CONTAINER* request, HLV_CONTAINER_OID oid) {
  return hlvContainerGetText(request, oid);
}
std::string host(HLV_CONTAINER* request) { return text(request, CLOUD_MESSAGE_RENDER_FARM_URL); }
uint32_t port(HLV_CONTAINER* request) {
  return hlvContainerInternalGetUint(request, CLOUD_MESSAGE_RENDER_FARM_PORT_NO);
}

uint32_t submitJob(HLV_CONTAINER* request) {
  HLV_CONTAINER* job = hlvContainerBinaryGetCon(request, CLOUD_MESSAGE_JOB_REQUEST);
  if (!job) return ZQV_CLOUD_STATUS_OK;
  uint32_t status = zqvCloudAddJob(host(request).c_str(), port(request), job);
  if (status == ZQV_CLOUD_STATUS_OK)
    zqvCloudPostJobSubmittedEvent(hlvContainerGetText(job, CLOUD_JOB_JOB_ID).c_str());
  hlvContainerFree(job);
  return status;
}

uint32_t checkProjectFolder(HLV_CONTAINER* request) {
  std::string folder = text(request, CLOUD_MESSAGE_PROJECT_FOLDER);
  return folder.empty() || hlvFileAccess(folder.c_str(), 0) != 0 ? ZQV_CLOUD_STATUS_USER_PROJECT_NOT_FOUND
                                                                : ZQV_CLOUD_STATUS_OK;
}

uint32_t jobList(HLV_CONTAINER* request, const TrayHooks& hooks) {
  if (!hooks.jobList) return ZQV_CLOUD_STATUS_ERROR;
  HLV_LIST* source = hooks.jobList(nullptr);
  uint32_t templateId = hlvContainerInternalGetUint(request, CLOUD_MESSAGE_TEMPLATE_ID);
  HLV_LIST* matching = hlvContainerListCreate();
  HLV_LIST_POS at = nullptr;
  if (hlvListLock(source)) {
    while (auto* entry = static_cast<HLV_CONTAINER*>(hlvListNext(source, &at))) {
      uint32_t entryTemplate = hlvContainerInternalGetUint(entry, kListTemplateOid);
      if (entryTemplate == templateId || entryTemplate == 0) hlvListAdd(matching, _hlvContainerDup(entry));
    }
    hlvListUnlock(source);
  }
  hlvContainerListDestroy(source);
  hlvContainerBinaryTableSet(request, CLOUD_MESSAGE_RENDER_PLUGIN_LIST, matching);
  hlvContainerListDestroy(matching);
  return ZQV_CLOUD_STATUS_OK;
}

uint32_t syncListCheck(HLV_CONTAINER* request) {
  CStrList lines;
  uint64_t checked = 0;
  uint32_t status = zqvCloudCheckSyncList(text(request, CLOUD_MESSAGE_SYNC_CHECK_DATA).c_str(), &lines, &checked, 0);
  hlvContainerClear(request, CLOUD_MESSAGE_SYNC_CHECK_DATA);
  hlvContainerSetUint64(request, CLOUD_MESSAGE_SIZE, checked);
  CStore store;
  if (const char* joined = lines.join(&store)) hlvContainerSet(request, CLOUD_MESSAGE_SYNC_CHECK_DATA, joined);
  return status;
}

// The check's report itself travels back in the unnamed text.
uint32_t syncCheck(HLV_CONTAINER* request) {
  CStore store;
  const char* report = zqvCloudUdmSyncCheck(host(request).c_str(), port(request), text(request, CLOUD_MESSAGE_CID).c_str(),
                                       text(request, CLOUD_MESSAGE_PROJECT_FOLDER).c_str(), &store,
                                       hlvContainerIsFlagSet2(request, CLOUD_MESSAGE_FLAGS, 0x2));
  if (report) hlvContainerSet(request, CLOUD_MESSAGE_TEXT_2C, report);
  return ZQV_CLOUD_STATUS_OK;
}

uint32_t testJob(HLV_CONTAINER* request) {
  uint32_t mask = hlvContainerInternalGetUint(request, CLOUD_MESSAGE_RENDER_QUEUE_MASK);
  if ((mask & kRenderQueueBits) == 0) return ZQV_CLOUD_STATUS_OK;
  hlvSafeJsonMap options;
  if (hlvContainerIsSet(request, CLOUD_MESSAGE_TEXT_2C)) options.loadJson(text(request, CLOUD_MESSAGE_TEXT_2C));
  uint32_t queue = 0;
  do queue = hlvCryptoRandomUint() % kRenderQueueCount;
  while (!(mask & (1u << queue)));
  return zqvCloudSubmitTestJob(host(request).c_str(), port(request), text(request, CLOUD_MESSAGE_STUDIO_NAME).c_str(),
                               text(request, CLOUD_MESSAGE_CID).c_str(), text(request, CLOUD_MESSAGE_LID).c_str(),
                               text(request, CLOUD_MESSAGE_KXD).c_str(), text(request, CLOUD_MESSAGE_USERNAME).c_str(),
                               queue, &options);
}

uint32_t serve(HLV_CONTAINER* request, const TrayHooks& hooks) {
  switch (hlvContainerInternalGetUint(request, CLOUD_MESSAGE_MSG_TYPE)) {
    case CLOUD_TRAY_REQUEST_NOP: return ZQV_CLOUD_STATUS_OK;
    case CLOUD_TRAY_REQUEST_SUBMIT_JOB: return submitJob(request);
    case CLOUD_TRAY_REQUEST_ACTIVATE: zqvCloudPostActivateEvent(); return ZQV_CLOUD_STATUS_OK;
    // This client keeps no thread list: ThreadList stays empty.
    case CLOUD_TRAY_REQUEST_THREAD_LIST: return ZQV_CLOUD_STATUS_OK;
    case CLOUD_TRAY_REQUEST_CHECK_PROJECT_FOLDER: return checkProjectFolder(request);
    case CLOUD_TRAY_REQUEST_SYNC_PROJECT: return static_cast<uint32_t>(zqvCloudSyncStartProjectThread(request));
    case CLOUD_TRAY_REQUEST_JOB_LIST: return jobList(request, hooks);
    case CLOUD_TRAY_REQUEST_SYNC_LIST_CHECK: return syncListCheck(request);
    case CLOUD_TRAY_REQUEST_SYNC_CHECK: return syncCheck(request);
    case CLOUD_TRAY_REQUEST_TEST_JOB: return testJob(request);
    default: return ZQV_CLOUD_STATUS_UNKNOWN_OPENSSL_MESSAGE;
  }
}

}  // namespace

uint8_t* zqvCloudSysTrayDispatch(HLV_CONTAINER* request, size_t* length) {
  if (length) *length = 0;
  if (!request) return nullptr;
  declareReplyFields(request);
  TrayHooks hooks = trayHooks();
  uint32_t status = ZQV_CLOUD_STATUS_NO_CONNECTION;
  if (hooks.request && hooks.request(request, hooks.requestArgument)) status = serve(request, hooks);
  hlvContainerSet(request, CLOUD_MESSAGE_STATUS, status);
  size_t size = 0;
  uint8_t* stream = hlvContainerStreamCreate(request, &size);
  if (length) *length = size;
  return stream;
}
