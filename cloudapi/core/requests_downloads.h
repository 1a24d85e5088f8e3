// Downloads: requests that queue transfers through the UDM client, the
// single-file download, and the local copies of the job-queue watch's lists
// (result forms: requests.h).
//
// The UDM client and the job-queue watch are units built over this frame;
// until they are linked in (handoffs.h), nothing is queued: the queueing
// calls report 3, the job-queue copies find no watch record.
#pragma once

#include <cstdint>

#include "tarvelon/protocol/status.h"

struct HLV_CONTAINER;
struct HLV_LIST;
struct HLV_SSL;

// A UDM completion callback: called once, on a UDM thread, when the transfer
// completes, with its record, the callback argument, the user value and text.
typedef void (*ZQV_CLOUD_UDM_DONE_CALLBACK)(HLV_CONTAINER* transfer, void* argument,
                                            uint32_t userValue, const char* text);

// UDM options of the downloads queued here.
constexpr uint32_t ZQV_CLOUD_UDM_OPTIONS_LIST_DOWNLOAD = 2194;
constexpr uint32_t ZQV_CLOUD_UDM_OPTIONS_DOWNLOAD = 18;

// One UDM download per server path of the comma-separated list (trimmed,
// empty and duplicate entries dropped) into the target folder, each queued
// under the connection's request lock: type 0, priority 12, User ID2 the job
// id. A path is skipped (3) while the UDM upload list holds a record whose
// User ID1 equals the job id. The result of the last path; 3 when none was
// queued or no connection opened.
ZQV_CLOUD_STATUS zqvCloudUdmDownloadList(const char* host, uint32_t port, const char* cid,
                                         const char* kxd, const char* lid, const char* jobId,
                                         const char* serverPaths, const char* targetFolder);
// The same for one path, with the caller's completion callback. The transfer
// call's result; 3 when skipped or no connection opened.
ZQV_CLOUD_STATUS zqvCloudUdmDownload(const char* host, uint32_t port, const char* cid,
                                     const char* kxd, const char* lid, const char* jobId,
                                     const char* sourcePath, const char* targetPath,
                                     ZQV_CLOUD_UDM_DONE_CALLBACK callback, void* argument);

// 580, UDM transfer layout: CID 0x70002, KXD 0x70003, 0x70004 empty, server
// path 0x70013. The answer's content (0x60057) replaces the local file.
// Status: 1 written; 89 (ZQV_CLOUD_STATUS_NO_FILES_FOUND) when the answer
// holds no content; 20 (ZQV_CLOUD_STATUS_TARGET_FILE_WRITE_ERROR) when the
// file cannot be written; otherwise the answer's status; 3 without an answer.
ZQV_CLOUD_STATUS zqvCloudDownloadFile(const char* host, uint32_t port, const char* cid,
                                      const char* kxd, const char* serverPath,
                                      const char* localPath);

// 256 on an open connection, job-transfer layout: the job's QID, CID, UID
// 0x70000-0x70002, LID 0x70003, JobId 0x70004, UserProjectFolder 0x70009,
// SceneFile 0x70013, the whole job record as binary 0x60005. On status 1 the
// job's images are queued for download (type 2) on the same connection and
// the status becomes the transfer call's result. 3 for a null connection or
// job. Request and answer are freed.
ZQV_CLOUD_STATUS zqvCloudDownloadJobImagesSSL(HLV_SSL* ssl, HLV_CONTAINER* job);
// 235: the same for the job's video (type 4).
ZQV_CLOUD_STATUS zqvCloudDownloadJobVideoSSL(HLV_SSL* ssl, HLV_CONTAINER* job);
// 269: opens a handle and asks for one slice's images on it (the job-queue
// watch's slice download). That status; 3 when no connection opened.
ZQV_CLOUD_STATUS zqvCloudDownloadSlice(const char* host, uint32_t port, const char* cid,
                                       const char* kxd, const char* lid, const char* qid,
                                       const char* transferName, uint32_t priority,
                                       uint32_t slice, const char* slicePath);

// No message: copies of the jobs the job-queue watch holds for the CID (QID
// set, not on the cancellation list, first occurrence of each QID), or null
// when no watch record has that CID. The caller destroys the list.
HLV_LIST* zqvCloudGetJobQueue(const char* cid);
// No message: copies of the watch record's slices of the job (0x7001C equals
// the QID, letter case ignored); an empty list when no watch record has that
// CID; null only when no list can be made.
HLV_LIST* zqvCloudGetJobSliceList(const char* cid, const char* qid);

// Starts the detached thread "CLOUD_FILE_CATALYST_THREAD" with a general
// request record holding the host 0x70027, the port 0x10025 and the KXD
// 0x70028, which the thread owns. Nothing when the host is null.
void zqvCloudStartFileCatalystThread(const char* host, uint32_t port, const char* kxd);
