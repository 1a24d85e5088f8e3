// Internal to the upload manager: one task's view of its entry and the
// steps its roads share.
#pragma once

#include <cstdint>
#include <string>

#include "cloudapi/core/cloud_api.h"
#include "cloudapi/upload/upload_manager.h"
#include "halvex/core/settings.h"
#include "tarvelon/protocol/status.h"

struct HLV_SSL;

// Counts one task more (true) or less (false) in zqvCloudUploadTasksRunning.
void _zqvCloudUploadTaskCounted(bool more);

// What a task reads of its entry and job, taken once at its start.
struct ZQV_UPLOAD_TASK {
  HLV_CONTAINER* entry = nullptr;      // owned by the task
  HLV_CONTAINER* job = nullptr;        // decoded from the entry, owned by the task
  HLV_CONTAINER* operation = nullptr;  // the operation client's record (not owned)
  std::string entryJobId;              // the entry's job id (log lines)
  std::string host;
  uint32_t port = 0;
  uint32_t flags = 0;     // upload flags
  uint32_t attempts = 0;  // counting this one
  std::string qid, cid, uid, lid, jobId, userName, folder, syncList;
  uint32_t priority = 0, jobFlags = 0, flags3 = 0, flags4 = 0;
  bool requeued = false;  // a copy of the entry went back on the upload list
};

// How a road ended.
enum class ZQV_UPLOAD_END {
  kDone,     // ends the operation only (no tail)
  kTail,     // step T: the operation ends; the folder goes when succeeded
};
struct ZQV_UPLOAD_OUTCOME {
  ZQV_UPLOAD_END end;
  bool succeeded;  // the project is on the farm
};

// The roads (upload_quic.cpp, upload_roads.cpp).
ZQV_UPLOAD_OUTCOME zqvCloudUploadRoadQuic(ZQV_UPLOAD_TASK& task);
ZQV_UPLOAD_OUTCOME zqvCloudUploadRoadAsioSync(ZQV_UPLOAD_TASK& task);
ZQV_UPLOAD_OUTCOME zqvCloudUploadRoadExternalSync(ZQV_UPLOAD_TASK& task);
ZQV_UPLOAD_OUTCOME zqvCloudUploadRoadSyncProfile(ZQV_UPLOAD_TASK& task);
ZQV_UPLOAD_OUTCOME zqvCloudUploadRoadSmartSync(ZQV_UPLOAD_TASK& task);
ZQV_UPLOAD_OUTCOME zqvCloudUploadRoadUdm(ZQV_UPLOAD_TASK& task);

// Shared steps.
// The server's answer to the smart-sync question of roads B and E.
struct ZQV_UPLOAD_SMART_ANSWER {
  ZQV_CLOUD_STATUS status = ZQV_CLOUD_STATUS_CONNECTION_RETRY;
  std::string serverPath, userPath;  // empty for an answer of 150
};
// Asks the server on the handle where the job's folder belongs: again while
// no answer comes, up to cloudapi.upload_smart_tries (5) tries
// cloudapi.upload_smart_try_ms (1 s) apart, each miss but the last posting
// "Sync Failure " (140 after the last); again after
// cloudapi.upload_busy_wait_ms (10 s) while the folder is busy (59, 83).
// 150 (project upload disabled) counts as 1 with nothing to send; any other
// status posts "Sync Failure ".
ZQV_UPLOAD_SMART_ANSWER zqvCloudUploadAskSmartSync(HLV_SSL* ssl, const ZQV_UPLOAD_TASK& task);
// Reports the job's new state to the entry's server (its status: 1 sent).
ZQV_CLOUD_STATUS zqvCloudUploadReportState(const ZQV_UPLOAD_TASK& task, uint32_t state);
// The smart-sync question (459) for the job, as a new UDM_SYNC_HEAD record.
HLV_CONTAINER* zqvCloudUploadSyncHead(const ZQV_UPLOAD_TASK& task);
// The job's project folder in its wire form ("\" between names).
std::string zqvCloudUploadWireFolder(const ZQV_UPLOAD_TASK& task);
// Posts a UI event of the task (type 6) with the title and text.
void zqvCloudUploadEvent(const char* title, const char* format, ...) __attribute__((format(printf, 2, 3)));
// The UDM job upload of roads D and F to the target; its status.
ZQV_CLOUD_STATUS zqvCloudUploadUdm(const ZQV_UPLOAD_TASK& task, const char* target);
// Appends a copy of the entry to the upload list (its attempts kept).
void zqvCloudUploadRequeue(ZQV_UPLOAD_TASK& task);
// Waits one setting's time (scaled).
void zqvCloudUploadPause(HLV_SETTING_ID setting);

#define zqvCloudUploadLog(level, ...) zqvCloudLogPrint(ZQV_CLOUD_CHANNEL_KXD_API, level, __VA_ARGS__)
