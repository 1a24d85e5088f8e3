// Where the frame hands work to the units built over it: the UDM client and
// its pack layer, the job-queue watch with its slice downloads and
// completion events, and the FileCatalyst bandwidth test. Each unit, when it
// joins, replaces the body of its calls in handoffs.cpp with its own entry
// point; until then a call does the documented minimum so that the frame's
// callers behave as if the unit had nothing to do.
//
// Internal to the cloud API.
#pragma once

#include <cstdint>
#include <functional>

#include "cloudapi/core/requests_downloads.h"
#include "tarvelon/protocol/status.h"

struct HLV_CONTAINER;
struct HLV_LIST;
struct HLV_LOG;
struct HLV_SSL;

// The arguments of one UDM transfer, in the order the UDM client takes them.
struct ZQV_CLOUD_UDM_TRANSFER_ARGS {
  uint32_t direction;  // 0 upload, anything else a download
  uint32_t type;       // 0 files, 1 job upload, 2 job images, 3 slice images, 4 job video
  uint32_t priority;
  const char* userId1;
  const char* userId2;
  HLV_CONTAINER* job;  // the job record, or null
  const char* cid;
  const char* kxd;
  const char* lid;
  const char* source;
  const char* target;
  ZQV_CLOUD_UDM_DONE_CALLBACK callback;
  void* argument;
  uint32_t userValue;
  const char* userText;
  uint32_t options;
};
constexpr uint32_t ZQV_CLOUD_UDM_DOWNLOAD = 1;

// UDM client (cloudapi/udm/udm_client.h) and its pack layer
// (halvex/container/pack.h).
void _zqvCloudUdmClientInit(uint32_t clientType);
void _zqvCloudUdmSetTempPath(const char* folder);
// Queues a transfer on the open session (the session form: no duplicate check).
ZQV_CLOUD_STATUS _zqvCloudUdmTransferSSL(HLV_SSL* session, const ZQV_CLOUD_UDM_TRANSFER_ARGS& args);
// True while the UDM upload list holds a record whose User ID1 equals the text.
bool _zqvCloudUdmUploadListHasUserId1(const char* userId1);
// Cancels every upload and download of the job on the session.
void _zqvCloudUdmCancelJob(HLV_SSL* session, const char* qid);
// The pack layer's "PACK" channel in the cloud API log, and its enable flag.
void _zqvCloudPackSetLog(HLV_LOG* log);
void _zqvCloudPackSetLogLevel(uint32_t enable);

// Job-queue watch (cloudapi/watch/job_queue_watch.h, job_downloads.h).
// Calls visit for each job of the display list of the watch record of the
// CID (letter case ignored), holding the watch's display lock; false when
// no record has that CID.
bool _zqvCloudWatchVisitJobs(const char* cid, const std::function<void(HLV_CONTAINER*)>& visit);
// Shows an accepted job at once in the watch of its account
// (zqvCloudWatchAddSubmittedJob): in the watch record of the CID, a copy
// joins its job and display lists unless a job of its QID is shown already,
// and the submission is counted. The job stays the caller's. False when no
// record has that CID.
bool _zqvCloudWatchAddSubmittedJob(const char* cid, HLV_CONTAINER* job);
// The same over the record's slice list (through a snapshot taken under its lock).
bool _zqvCloudWatchVisitSlices(const char* cid, const std::function<void(HLV_CONTAINER*)>& visit);
// Asks the session for one slice and queues its download.
ZQV_CLOUD_STATUS _zqvCloudDownloadSliceSSL(HLV_SSL* session, const char* cid, const char* kxd,
                                           const char* lid, const char* qid,
                                           const char* transferName, uint32_t priority,
                                           uint32_t slice, const char* slicePath);
// The completion callback of job-image and video downloads.
ZQV_CLOUD_UDM_DONE_CALLBACK _zqvCloudTransferDoneEvent();

// FileCatalyst bandwidth test: the body of "CLOUD_FILE_CATALYST_THREAD",
// owning the request record (host 0x70027, port 0x10025, KXD 0x70028).
void* _zqvCloudFileCatalystThread(void* record);
