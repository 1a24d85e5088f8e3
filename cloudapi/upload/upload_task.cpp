// The project upload task: the common start, the choice of road, step T
// and the end, with the steps several roads share.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "cloudapi/core/cloud_api.h"
#include "cloudapi/core/events.h"
#include "cloudapi/core/job_state.h"
#include "cloudapi/core/op_client.h"
#include "cloudapi/project_sync/profiles.h"
#include "cloudapi/udm/udm_client.h"
#include "cloudapi/upload/upload_manager.h"
#include "cloudapi/upload/upload_task.h"
#include "cloudapi/watch/asio_control_start.h"
#include "halvex/core/clock.h"
#include "halvex/core/list.h"
#include "halvex/core/log.h"
#include "halvex/core/store.h"
#include "halvex/files/below_roots.h"
#include "halvex/files/files.h"
#include "halvex/files/local_path.h"
#include "halvex/files/paths.h"
#include "halvex/platform/system/system.h"
#include "tarvelon/layouts/cloud_job.h"
#include "tarvelon/layouts/requests.h"
#include "tarvelon/layouts/udm_records.h"

namespace {

// Job Flags3 and Flags4 bits the task reads.
constexpr uint32_t kFlags3AsperaOption = 0x2;
constexpr uint32_t kFlags3RemoveFolder = 0x10;
constexpr uint32_t kFlags3NothingToUpload = 0x200;
constexpr uint32_t kFlags4SmartFlag = 0x20;
constexpr uint32_t kFlags2ServerProject = 0x20000000;  // the project is synced on the farm
// UDM options of a job upload: untar to the target, wait, don't encrypt.
constexpr uint32_t kUdmJobOptions = 0x16;
constexpr uint32_t kUdmAsperaOption = 0x4000;
constexpr uint32_t kUdmJobUpload = 1;
constexpr size_t kEventTextLimit = 4096;

// The job's list of what to send (UTF-8 bytes of a binary object).
std::string uploadListOf(HLV_CONTAINER* job) {
  size_t length = 0;
  const void* bytes = hlvContainerBinaryGet(job, CLOUD_JOB_SYNC_UPLOAD_LIST, &length);
  std::string text(bytes ? static_cast<const char*>(bytes) : "", bytes ? length : 0);
  // A stored terminator is not part of the text.
  while (!text.empty() && text.back() == '\0') text.pop_back();
  return text;
}

void readJob(ZQV_UPLOAD_TASK& t) {
  HLV_CONTAINER* job = t.job;
  t.qid = hlvContainerGetText(job, CLOUD_JOB_QID);
  t.cid = hlvContainerGetText(job, CLOUD_JOB_CID);
  t.uid = hlvContainerGetText(job, CLOUD_JOB_UID);
  t.lid = hlvContainerGetText(job, CLOUD_JOB_LID);
  t.jobId = hlvContainerGetText(job, CLOUD_JOB_JOB_ID);
  t.userName = hlvContainerGetText(job, CLOUD_JOB_USER_NAME);
  t.folder = hlvContainerGetText(job, CLOUD_JOB_USER_PROJECT_FOLDER);
  t.syncList = uploadListOf(job);
  t.priority = hlvContainerInternalGetUint(job, CLOUD_JOB_PRIORITY);
  t.jobFlags = hlvContainerInternalGetUint(job, CLOUD_JOB_FLAGS);
  t.flags3 = hlvContainerInternalGetUint(job, CLOUD_JOB_FLAGS3);
  t.flags4 = hlvContainerInternalGetUint(job, CLOUD_JOB_FLAGS4);
}

struct RoadRow {
  ZQV_UPLOAD_ROAD road;
  ZQV_UPLOAD_OUTCOME (*run)(ZQV_UPLOAD_TASK&);
  bool attachesJob;  // the QID joins the operation first (roads without the QUIC flag)
};
constexpr RoadRow kRoads[] = {
    {ZQV_UPLOAD_ROAD_QUIC, zqvCloudUploadRoadQuic, false},
    {ZQV_UPLOAD_ROAD_ASIO_SYNC, zqvCloudUploadRoadAsioSync, false},
    {ZQV_UPLOAD_ROAD_EXTERNAL_SYNC, zqvCloudUploadRoadExternalSync, true},
    {ZQV_UPLOAD_ROAD_SYNC_PROFILE, zqvCloudUploadRoadSyncProfile, true},
    {ZQV_UPLOAD_ROAD_SMART_SYNC, zqvCloudUploadRoadSmartSync, true},
    {ZQV_UPLOAD_ROAD_UDM, zqvCloudUploadRoadUdm, true},
};

// Only a project the client generated goes with the mark: such projects lie
// below its temporary folder, reached without a link or "..". Any other
// folder is the user's, whatever the job's mark says.
bool generatedProject(const std::string& folder) {
  std::string temp = zqvCloudTempPath();
  std::string local = _hlvLocalPath(folder.c_str());
  std::vector<hlvBelowRoot> below = hlvPathBelowRoots(local, {temp});
  bool strictlyBelow = !below.empty() && std::none_of(below.begin(), below.end(), [](const hlvBelowRoot& b) {
    return b.name.empty();
  });
  return strictlyBelow && hlvFolderBelowRoots(local, {temp});
}

// The tail of every road that reached the operation. The project folder
// goes only once the project is on the farm (a failed or cancelled upload
// keeps the user's only copy); a requeued entry keeps its operation for the
// next attempt.
void finish(ZQV_UPLOAD_TASK& t, const ZQV_UPLOAD_OUTCOME& outcome) {
  if (outcome.end == ZQV_UPLOAD_END::kTail && outcome.succeeded && (t.flags3 & kFlags3RemoveFolder) &&
      !t.folder.empty()) {
    if (generatedProject(t.folder))
      hlvFolderRemoveIfOlder(t.folder.c_str(), 1, 1, 0);
    else
      zqvCloudUploadLog(HLV_LOG_WARN, "Project '%s' is not below the temporary folder: it stays.\n", t.folder.c_str());
  }
  if (!t.requeued) zqvCloudOpClientCancel(t.operation);
}

// A project synced on the farm has nothing to send: the farm says so (flag
// 0x100) and the job goes on to the render queue. A project folder that is
// no absolute path names no folder of this computer (a server project's
// name): it is never read relative to the working folder. False when the
// task ends here.
bool localProject(ZQV_UPLOAD_TASK& t, const std::string& operationId) {
  const bool onFarm = hlvContainerIsFlagSet2(t.job, CLOUD_JOB_FLAGS2, kFlags2ServerProject);
  if (onFarm && (t.flags & (ZQV_UPLOAD_FLAG_NOTHING | ZQV_UPLOAD_FLAG_NOTHING_TOO))) {
    zqvCloudUploadReportState(t, ZQV_UPLOAD_JOB_STATE_RENDER_QUEUE);
  } else if (!_hlvLocalPath(t.folder.c_str()).starts_with('/')) {
    zqvCloudUploadLog(HLV_LOG_WARN, "Project '%s' of job %s is no local folder: nothing is uploaded.\n",
                      t.folder.c_str(), t.entryJobId.c_str());
  } else {
    return true;
  }
  zqvCloudOpClientCancel(zqvCloudOpClientFind(operationId.c_str()));
  return false;
}

// Steps 2 to 5 and the road.
void run(ZQV_UPLOAD_TASK& t) {
  uint32_t limit = static_cast<uint32_t>(hlvSettingInt(HLV_SETTING_CLOUDAPI_UPLOAD_ATTEMPTS));
  if (t.attempts >= limit) return;
  hlvContainerSet(t.entry, ZQV_JOB_TRANSFER_ATTEMPTS, ++t.attempts);
  zqvCloudUploadLog(HLV_LOG_INFO, "Uploading project: %s AttemptNo: %u....\n", t.entryJobId.c_str(), t.attempts);
  t.job = hlvContainerBinaryGetCon(t.entry, ZQV_JOB_TRANSFER_JOB);
  if (!t.job) {
    zqvCloudUploadLog(HLV_LOG_WARN, "Container missing job container for job id '%s' ....\n", t.entryJobId.c_str());
    return;
  }
  hlvContainerUpdateConInPlace(t.job, tarvelonContainerCloudJob);
  readJob(t);
  std::string operationId = hlvContainerGetText(t.job, CLOUD_JOB_OPERATIONS_ID);
  if (t.flags3 & kFlags3NothingToUpload) {
    zqvCloudUploadReportState(t, ZQV_UPLOAD_JOB_STATE_RENDER_QUEUE);
    // The job is done with: its operation must not stay open for ever.
    zqvCloudOpClientCancel(zqvCloudOpClientFind(operationId.c_str()));
    return;
  }
  if (!localProject(t, operationId)) return;
  zqvCloudUploadLog(HLV_LOG_INFO, "Creating operation id for project: %s ....\n", t.folder.c_str());
  t.operation = zqvCloudOpClientFind(operationId.c_str());
  if (!t.operation) {
    zqvCloudUploadLog(HLV_LOG_WARN, "Error creating operation id for project: %s ....\n", t.entryJobId.c_str());
    return;
  }
  zqvCloudUploadLog(HLV_LOG_INFO, "Got operation id for project: %s ....\n", t.entryJobId.c_str());
  bool quic = t.flags & ZQV_UPLOAD_FLAG_QUIC;
  ZQV_UPLOAD_ROAD road = zqvCloudUploadRoad(t.flags, !quic && zqvCloudAsioControlReady(t.uid.c_str()));
  for (const RoadRow& row : kRoads) {
    if (row.road != road) continue;
    if (row.attachesJob && !quic) zqvCloudOpClientSetJobId(t.operation, t.qid.c_str());
    finish(t, row.run(t));
    return;
  }
}

}  // namespace

void* zqvCloudUploadTask(void* entry) {
  ZQV_UPLOAD_TASK t;
  t.entry = static_cast<HLV_CONTAINER*>(entry);
  if (t.entry) {
    hlvContainerUpdateConInPlace(t.entry, tarvelonContainerJobTransferRequest);
    t.entryJobId = hlvContainerGetText(t.entry, ZQV_JOB_TRANSFER_JOB_ID);
    t.host = hlvContainerGetText(t.entry, ZQV_JOB_TRANSFER_HOST);
    t.port = hlvContainerInternalGetUint(t.entry, ZQV_JOB_TRANSFER_PORT);
    t.flags = hlvContainerInternalGetUint(t.entry, ZQV_JOB_TRANSFER_FLAGS);
    t.attempts = hlvContainerInternalGetUint(t.entry, ZQV_JOB_TRANSFER_ATTEMPTS);
    run(t);
  }
  if (t.job) hlvContainerFree(t.job);
  if (t.entry) hlvContainerFree(t.entry);
  _zqvCloudUploadTaskCounted(false);
  return nullptr;
}

ZQV_CLOUD_STATUS zqvCloudUploadReportState(const ZQV_UPLOAD_TASK& t, uint32_t state) {
  return zqvCloudReportJobState(t.host.c_str(), t.port, t.qid.c_str(), t.jobId.c_str(), state);
}

std::string zqvCloudUploadWireFolder(const ZQV_UPLOAD_TASK& t) {
  CStore store;
  const char* wire = hlvPathNormalize(t.folder.c_str(), &store);
  return wire ? wire : "";
}

HLV_CONTAINER* zqvCloudUploadSyncHead(const ZQV_UPLOAD_TASK& t) {
  HLV_CONTAINER* head = tarvelonContainerUdmSyncHead();
  std::string userPath = zqvCloudUploadWireFolder(t);
  uint32_t flags = 0;
  if (t.flags & ZQV_UPLOAD_FLAG_SYNC) flags |= ZQV_SYNC_HEAD_FLAG_SYNC;
  if (t.flags4 & kFlags4SmartFlag) flags |= ZQV_SYNC_HEAD_FLAG_SMART;
  CStore store;
  if (hlvSystemGetDriveUncPath(userPath.c_str(), &store)) flags |= ZQV_SYNC_HEAD_FLAG_NETWORK;
  hlvContainerSet(head, UDM_SYNC_HEAD_FLAGS, flags);
  hlvContainerSet(head, UDM_SYNC_HEAD_CID, t.cid.c_str());
  hlvContainerSet(head, UDM_SYNC_HEAD_LID, t.lid.c_str());
  hlvContainerSet(head, UDM_SYNC_HEAD_KXD, t.uid.c_str());
  hlvContainerSet(head, UDM_SYNC_HEAD_JOB_QID, t.qid.c_str());
  hlvContainerSet(head, UDM_SYNC_HEAD_JOB_ID, t.jobId.c_str());
  hlvContainerSet(head, UDM_SYNC_HEAD_USER_PATH, userPath.c_str());
  return head;
}

void zqvCloudUploadEvent(const char* title, const char* format, ...) {
  char text[kEventTextLimit];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  zqvCloudPostEventMessage(ZQV_SYNC_EVENT_FAILURE, title, 0, "%s", text);
}

ZQV_CLOUD_STATUS zqvCloudUploadUdm(const ZQV_UPLOAD_TASK& t, const char* target) {
  uint32_t options = kUdmJobOptions | ((t.flags3 & kFlags3AsperaOption) ? kUdmAsperaOption : 0);
  // The job keeps its project folder in the service's "\" form; the packing
  // tool reads the disk's.
  std::string folder = t.folder;
  for (char& c : folder)
    if (c == '\\') c = '/';
  // The entry rides along as the transfer's job record; its QUIC secrets
  // stay behind.
  HLV_CONTAINER* record = _hlvContainerDup(t.entry);
  hlvContainerClear(record, ZQV_JOB_TRANSFER_PASSWORD);
  hlvContainerClear(record, ZQV_JOB_TRANSFER_SESSION_TOKEN);
  ZQV_CLOUD_STATUS status = zqvCloudUdmClientTransfer(
      t.host.c_str(), t.port, ZQV_UDM_UPLOAD, kUdmJobUpload, t.priority, t.qid.c_str(), t.jobId.c_str(), record,
      t.cid.c_str(), t.uid.c_str(), t.lid.c_str(), folder.c_str(), target, nullptr, nullptr, 0, nullptr, options);
  if (record) hlvContainerFree(record);
  return status;
}

void zqvCloudUploadRequeue(ZQV_UPLOAD_TASK& t) {
  HLV_CONTAINER* copy = _hlvContainerDup(t.entry);
  if (!copy) return;
  if (hlvListAdd(zqvCloudUploadList(), copy))
    t.requeued = true;
  else
    hlvContainerFree(copy);
}

void zqvCloudUploadPause(HLV_SETTING_ID setting) { hlvSleepMs(static_cast<uint32_t>(hlvSettingInt(setting))); }
