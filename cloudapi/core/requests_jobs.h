// Job control and job information requests (result forms: requests.h).
// Requests are general request records (tarvelonContainerRequest) unless a
// line names another layout.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tarvelon/protocol/status.h"

struct HLV_CONTAINER;
struct HLV_LIST;
struct HLV_SSL;
class CStrList;

// The message type the service gives no name: clearing a studio's render order.
constexpr uint32_t ZQV_CLOUD_MSG_CLEAR_RENDER_ORDER = 367;

// 297: job id 0x70004, new state 0x10003, flags 0x10025. Status.
ZQV_CLOUD_STATUS zqvCloudChangeJobState(const char* host, uint32_t port, const char* jobId,
                                        uint32_t state, uint32_t flags);
// 298: job id 0x70004, priority 0x10005, and always "cloud-server" in
// 0x70024. Status or transport.
ZQV_CLOUD_STATUS zqvCloudChangePriority(const char* host, uint32_t port, const char* jobId,
                                        uint32_t priority);
// 47: job id (or QIDs joined with ",") 0x70004. Status.
ZQV_CLOUD_STATUS zqvCloudJobRestart(const char* host, uint32_t port, const char* jobId);
// 60: job id 0x70004, the slice indexes joined with "," 0x70024. Status.
ZQV_CLOUD_STATUS zqvCloudJobSliceRestart(const char* host, uint32_t port, const char* jobId,
                                         CStrList* slices);
// 362: entries "QID|order" joined with "," 0x70024. Status.
ZQV_CLOUD_STATUS zqvCloudSetRenderOrder(const char* host, uint32_t port, const char* entries);
// 367: studio name 0x70024. Status.
ZQV_CLOUD_STATUS zqvCloudClearRenderOrder(const char* host, uint32_t port, const char* studio);

// 325: job id 0x70004. Record (events as a binary table in 0x60019).
HLV_CONTAINER* zqvCloudEventList(const char* host, uint32_t port, const char* jobId);
// 226: job id 0x70004. Record (resources as a binary table in 0x60019).
HLV_CONTAINER* zqvCloudResourceList(const char* host, uint32_t port, const char* jobId);
// 289: job id 0x70004, slice index 0x10009. Record (the log text in 0x70024).
HLV_CONTAINER* zqvCloudJobSliceLog(const char* host, uint32_t port, const char* jobId,
                                   uint32_t slice);
// 322: job id 0x70024. Record (file name 0x70027, image bytes 0x60026).
HLV_CONTAINER* zqvCloudProgressiveImage(const char* host, uint32_t port, const char* jobId);
// 324: job id 0x70004. Record (image bytes 0x60019, file-name suffix 0x70024).
HLV_CONTAINER* zqvCloudProgressiveTileImage(const char* host, uint32_t port, const char* jobId);
// 426: job id 0x70024, slice index 0x10009. Record (image bytes 0x60026).
HLV_CONTAINER* zqvCloudPreviewImageSmall(const char* host, uint32_t port, const char* jobId,
                                         uint32_t slice);
// 394: needs the job id; job id 0x70024, the two numbers 0x10021, 0x10022. List.
HLV_LIST* zqvCloudHistorySliceList(const char* host, uint32_t port, const char* jobId,
                                   uint32_t first, uint32_t second);
// 268 on an open connection, slice-list layout: QID 0x70000, change mark
// 0xA000B, the binary table (bytes, length) 0x6000C. Record; *status gets the
// answer's status only when an answer was read (3 for a null connection).
HLV_CONTAINER* zqvCloudSliceListSSL(HLV_SSL* ssl, const char* qid, uint64_t changeMark,
                                    const void* table, size_t tableLength,
                                    ZQV_CLOUD_STATUS* status);
// 520: needs both texts; the numbers 0x10021, 0x10022, the texts 0x70027,
// 0x70028. None.
void zqvCloudJobEventMessage(const char* host, uint32_t port, uint32_t first, uint32_t second,
                             const char* text1, const char* text2);

// 247 with a caller-built queue-list request (tarvelonContainerQueueListRequest):
// sets its 0x10033 to the client type, runs zqvCloudQueueListForUserSSL on a
// new handle and keeps the answer's 0x10031 and 0x10032 as the last queue
// counters. Record; *status is 1 until an answer says otherwise (so it still
// reads 1 when no connection opened), *second the answer's parameter 2.
HLV_CONTAINER* zqvCloudQueueListForUser(const char* host, uint32_t port, HLV_CONTAINER* request,
                                        ZQV_CLOUD_STATUS* status, uint32_t* second);
// The same exchange on an open connection, the request sent unchanged.
HLV_CONTAINER* zqvCloudQueueListForUserSSL(HLV_SSL* ssl, HLV_CONTAINER* request,
                                           ZQV_CLOUD_STATUS* status, uint32_t* second);
// The answer objects 0x10031 and 0x10032 of the latest zqvCloudQueueListForUser.
void zqvCloudLastQueueCounters(uint32_t* first, uint32_t* second);

// 261, job-transfer layout: QID 0x70000, job id 0x70004, LID 0x70003, CID
// 0x70001, KXD 0x70002, and bit 64 of 0x1000A when withFlag is set; the
// answer is freed. Status: 3 when no answer was read, never 1 then.
ZQV_CLOUD_STATUS zqvCloudJobStatistics(const char* host, uint32_t port, const char* qid,
                                       const char* jobId, const char* lid, const char* cid,
                                       const char* kxd, uint32_t withFlag);
ZQV_CLOUD_STATUS zqvCloudJobStatisticsSSL(HLV_SSL* ssl, const char* qid, const char* jobId,
                                          const char* lid, const char* cid, const char* kxd,
                                          uint32_t withFlag);

// Cancels jobs, all under the cloud API mutex: adds the QIDs to the
// cancellation list (also when the server cannot be reached), writes
// "Adding QIDs to local cancellation list.\n" and "Sending cancellation list
// to server\n" (INFO, KXD_API), sends 257 with the QIDs 0x70024 and the CID
// 0x70027, then for each QID cancels its pending operation and its UDM
// transfers. Status or transport; 3 for a null host or an empty QID list.
ZQV_CLOUD_STATUS zqvCloudCancelJobs(const char* host, uint32_t port, const char* qids,
                                    const char* cid);
