#include "cloudapi/core/requests_downloads.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <string>
#include <vector>

#include "cloudapi/core/cloud_api.h"
#include "cloudapi/core/handoffs.h"
#include "cloudapi/core/request_pattern.h"
#include "cloudapi/push/server_paths.h"
#include "halvex/container/container_list.h"
#include "halvex/core/list.h"
#include "halvex/core/log.h"
#include "halvex/core/strings.h"
#include "halvex/core/strlist.h"
#include "halvex/core/thread.h"
#include "halvex/files/files.h"
#include "tarvelon/layouts/answer_records.h"
#include "tarvelon/layouts/layouts.h"
#include "tarvelon/protocol/msg_types.h"
#include "tarvelon/request/request.h"
#include "tarvelon/ssl/ssl.h"

namespace {

constexpr uint32_t kListDownloadPriority = 12;
constexpr uint32_t kTypeFiles = 0;
constexpr uint32_t kTypeJobImages = 2;
constexpr uint32_t kTypeJobVideo = 4;

// One download queued under the session's request lock, unless the UDM
// client still uploads the job.
ZQV_CLOUD_STATUS queueJobDownload(HLV_SSL* ssl, const char* jobId,
                                  const ZQV_CLOUD_UDM_TRANSFER_ARGS& args) {
  zqv_request::SessionLock lock(ssl);
  if (_zqvCloudUdmUploadListHasUserId1(jobId)) return ZQV_CLOUD_STATUS_NO_CONNECTION;
  return _zqvCloudUdmTransferSSL(ssl, args);
}

struct JobDownloadKind {
  uint32_t message;
  uint32_t type;
  HLV_CONTAINER_OID source;
  HLV_CONTAINER_OID target;
  const char* what;
};
constexpr JobDownloadKind kJobImages = {TARVELON_MSG_TYPE_CLOUD_DOWNLOAD_JOB_IMAGES, kTypeJobImages,
                                        ZQV_JOB_TRANSFER_SOURCE, ZQV_JOB_TRANSFER_OUTPUT, "Job images download"};
constexpr JobDownloadKind kJobVideo = {TARVELON_MSG_TYPE_CLOUD_VIDEO_FILE_GET, kTypeJobVideo,
                                       ZQV_JOB_TRANSFER_VIDEO_SOURCE, ZQV_JOB_TRANSFER_VIDEO_OUTPUT,
                                       "Job video download"};

const char* jobText(HLV_CONTAINER* job, HLV_CONTAINER_OID oid) {
  return hlvContainerInternalGetStr(job, oid);
}

ZQV_CLOUD_STATUS jobDownloadSSL(HLV_SSL* ssl, HLV_CONTAINER* job, const JobDownloadKind& kind) {
  if (!ssl || !job) return ZQV_CLOUD_STATUS_NO_CONNECTION;
  zqv_request::SessionLock lock(ssl);
  zqv_request::Record request(tarvelonContainerJobTransferRequest,
                              {{ZQV_JOB_TRANSFER_QID, jobText(job, CLOUD_JOB_QID)},
                               {ZQV_JOB_TRANSFER_CID, jobText(job, CLOUD_JOB_CID)},
                               {ZQV_JOB_TRANSFER_UID, jobText(job, CLOUD_JOB_UID)},
                               {ZQV_JOB_TRANSFER_LID, jobText(job, CLOUD_JOB_LID)},
                               {ZQV_JOB_TRANSFER_JOB_ID, jobText(job, CLOUD_JOB_JOB_ID)},
                               {ZQV_JOB_TRANSFER_PROJECT, jobText(job, CLOUD_JOB_USER_PROJECT_FOLDER)},
                               {ZQV_JOB_TRANSFER_SCENE_FILE, jobText(job, CLOUD_JOB_SCENE_FILE)}});
  if (!request.get() || !hlvContainerBinarySetCon(request.get(), ZQV_JOB_TRANSFER_JOB, job))
    return ZQV_CLOUD_STATUS_NO_CONNECTION;
  ZQV_CLOUD_STATUS status = ZQV_CLOUD_STATUS_NO_CONNECTION;
  HLV_CONTAINER* answer = zqvCloudSendConGetCon(ssl, kind.message, &status, nullptr, request.get());
  if (status == ZQV_CLOUD_STATUS_OK && answer) {
    ZQV_CLOUD_UDM_TRANSFER_ARGS args{};
    args.direction = ZQV_CLOUD_UDM_DOWNLOAD;
    args.type = kind.type;
    args.priority = hlvContainerInternalGetUint(job, CLOUD_JOB_PRIORITY);
    args.userId1 = jobText(job, CLOUD_JOB_QID);
    args.userId2 = jobText(job, CLOUD_JOB_JOB_ID);
    args.job = answer;
    args.cid = jobText(job, CLOUD_JOB_CID);
    args.kxd = jobText(job, CLOUD_JOB_UID);
    args.lid = jobText(job, CLOUD_JOB_LID);
    std::string target = zqvCloudServerTarget(hlvContainerGetText(job, CLOUD_JOB_CID),
                                              hlvContainerGetText(job, CLOUD_JOB_UID),
                                              hlvContainerGetText(job, CLOUD_JOB_QID),
                                              hlvContainerGetText(answer, kind.target), kind.what);
    if (target.empty()) {
      hlvContainerFree(answer);
      return ZQV_CLOUD_STATUS_TARGET_FILE_WRITE_ERROR;
    }
    hlvContainerSet(answer, kind.target, target.c_str());
    args.source = hlvContainerInternalGetStr(answer, kind.source);
    args.target = hlvContainerInternalGetStr(answer, kind.target);
    args.callback = _zqvCloudTransferDoneEvent();
    args.options = ZQV_CLOUD_UDM_OPTIONS_DOWNLOAD;
    status = _zqvCloudUdmTransferSSL(ssl, args);
  }
  if (answer) hlvContainerFree(answer);
  return status;
}

std::string lowerCase(const char* text) {
  std::string lowered = text ? text : "";
  std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lowered;
}

}  // namespace

namespace {

// A files download of a job (type 0, priority 12, User ID2 the job id).
ZQV_CLOUD_UDM_TRANSFER_ARGS jobFilesDownload(const char* cid, const char* kxd, const char* lid,
                                             const char* jobId, const char* source,
                                             const char* target, uint32_t options) {
  ZQV_CLOUD_UDM_TRANSFER_ARGS args{};
  args.direction = ZQV_CLOUD_UDM_DOWNLOAD;
  args.type = kTypeFiles;
  args.priority = kListDownloadPriority;
  args.userId2 = jobId;
  args.cid = cid;
  args.kxd = kxd;
  args.lid = lid;
  args.source = source;
  args.target = target;
  args.options = options;
  return args;
}

}  // namespace

ZQV_CLOUD_STATUS zqvCloudUdmDownloadList(const char* host, uint32_t port, const char* cid,
                                         const char* kxd, const char* lid, const char* jobId,
                                         const char* serverPaths, const char* targetFolder) {
  zqv_request::Handle handle(host, port);
  if (!handle) return ZQV_CLOUD_STATUS_NO_CONNECTION;
  CStrList paths(serverPaths);
  ZQV_CLOUD_STATUS result = ZQV_CLOUD_STATUS_NO_CONNECTION;
  for (size_t i = 0; i < paths.count(); ++i)
    result = queueJobDownload(handle.ssl(), jobId,
                              jobFilesDownload(cid, kxd, lid, jobId, paths.getAt(i), targetFolder,
                                               ZQV_CLOUD_UDM_OPTIONS_LIST_DOWNLOAD));
  return result;
}

ZQV_CLOUD_STATUS zqvCloudUdmDownload(const char* host, uint32_t port, const char* cid,
                                     const char* kxd, const char* lid, const char* jobId,
                                     const char* sourcePath, const char* targetPath,
                                     ZQV_CLOUD_UDM_DONE_CALLBACK callback, void* argument) {
  zqv_request::Handle handle(host, port);
  if (!handle) return ZQV_CLOUD_STATUS_NO_CONNECTION;
  ZQV_CLOUD_UDM_TRANSFER_ARGS args = jobFilesDownload(cid, kxd, lid, jobId, sourcePath, targetPath,
                                                      ZQV_CLOUD_UDM_OPTIONS_DOWNLOAD);
  args.callback = callback;
  args.argument = argument;
  return queueJobDownload(handle.ssl(), jobId, args);
}

ZQV_CLOUD_STATUS zqvCloudDownloadFile(const char* host, uint32_t port, const char* cid,
                                      const char* kxd, const char* serverPath,
                                      const char* localPath) {
  zqv_request::Handle handle(host, port);
  if (!handle) return ZQV_CLOUD_STATUS_NO_CONNECTION;
  zqv_request::Record request(tarvelonContainerUdmTransfer,
                              {{UDM_TRANSFER_CID, cid}, {UDM_TRANSFER_KXD, kxd},
                               {UDM_TRANSFER_LID, ""}, {UDM_TRANSFER_SOURCE_PATH, serverPath}});
  if (!request.get()) return ZQV_CLOUD_STATUS_NO_CONNECTION;
  ZQV_CLOUD_STATUS status = ZQV_CLOUD_STATUS_NO_CONNECTION;
  HLV_CONTAINER* answer = zqvCloudSendConGetCon(handle.ssl(), TARVELON_MSG_TYPE_CLOUD_DOWNLOAD_FILE,
                                                &status, nullptr, request.get());
  if (status == ZQV_CLOUD_STATUS_NO_CONNECTION && !answer) return status;
  size_t length = 0;
  const void* content = hlvContainerBinaryGet(answer, UDM_TRANSFER_FILE_CONTENT, &length);
  ZQV_CLOUD_STATUS result = ZQV_CLOUD_STATUS_NO_FILES_FOUND;
  if (content && length) {
    // A file that could not be written is no success, whatever the answer said.
    result = hlvFileWrite(localPath, content, length) ? ZQV_CLOUD_STATUS_OK
                                                      : ZQV_CLOUD_STATUS_TARGET_FILE_WRITE_ERROR;
  }
  if (answer) hlvContainerFree(answer);
  return result;
}

ZQV_CLOUD_STATUS zqvCloudDownloadJobImagesSSL(HLV_SSL* ssl, HLV_CONTAINER* job) {
  return jobDownloadSSL(ssl, job, kJobImages);
}

ZQV_CLOUD_STATUS zqvCloudDownloadJobVideoSSL(HLV_SSL* ssl, HLV_CONTAINER* job) {
  return jobDownloadSSL(ssl, job, kJobVideo);
}

ZQV_CLOUD_STATUS zqvCloudDownloadSlice(const char* host, uint32_t port, const char* cid,
                                       const char* kxd, const char* lid, const char* qid,
                                       const char* transferName, uint32_t priority,
                                       uint32_t slice, const char* slicePath) {
  zqv_request::Handle handle(host, port);
  if (!handle) return ZQV_CLOUD_STATUS_NO_CONNECTION;
  return _zqvCloudDownloadSliceSSL(handle.ssl(), cid, kxd, lid, qid, transferName, priority, slice,
                                   slicePath);
}

HLV_LIST* zqvCloudGetJobQueue(const char* cid) {
  std::vector<HLV_CONTAINER*> copies;
  std::set<std::string> seen;
  bool found = _zqvCloudWatchVisitJobs(cid, [&](HLV_CONTAINER* job) {
    const char* qid = hlvContainerInternalGetStr(job, CLOUD_JOB_QID);
    if (!qid || !*qid || !seen.insert(lowerCase(qid)).second) return;
    copies.push_back(_hlvContainerDup(job));
  });
  if (!found) return nullptr;
  // The cancellation list is read after the watch's lock is given up: the
  // watch takes the cloud API mutex first and its job-list lock second.
  HLV_LIST* jobs = hlvContainerListCreate();
  for (HLV_CONTAINER* job : copies) {
    if (!job) continue;
    if (!jobs || zqvCloudCancelListContains(hlvContainerInternalGetStr(job, CLOUD_JOB_QID)))
      hlvContainerFree(job);
    else
      hlvListAdd(jobs, job);
  }
  return jobs;
}

HLV_LIST* zqvCloudGetJobSliceList(const char* cid, const char* qid) {
  HLV_LIST* slices = hlvContainerListCreate();
  if (!slices) return nullptr;
  _zqvCloudWatchVisitSlices(cid, [&](HLV_CONTAINER* slice) {
    if (hlvStrCaseCmp(hlvContainerInternalGetStr(slice, ZQV_SLICE_QID), qid) == 0)
      hlvListAdd(slices, _hlvContainerDup(slice));
  });
  return slices;
}

void zqvCloudStartFileCatalystThread(const char* host, uint32_t port, const char* kxd) {
  if (!host) return;
  HLV_CONTAINER* record = tarvelonContainerRequest();
  if (!record) return;
  zqv_request::setFields(record, {{ZQV_REQUEST_TEXT2, host}, {ZQV_REQUEST_FLAGS, port},
                                  {ZQV_REQUEST_TEXT3, kxd}});
  if (hlvThreadStart("CLOUD_FILE_CATALYST_THREAD", _zqvCloudFileCatalystThread, record) != 0) {
    hlvLogError("zqvCloudStartFileCatalystThread(): cannot start CLOUD_FILE_CATALYST_THREAD\n");
    hlvContainerFree(record);
  }
}
