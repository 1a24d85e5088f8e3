// Project folder sync profiles: the conversations with the server that
// create a synced project (a whole-folder "clone" upload), bring it up to
// date (a "delta" upload of the new and modified files) and hand a folder to
// the smart sync. The server keeps each profile (CLOUD_SYNC) with the
// signature of the last synchronised folder (UserShaq) and its file list
// (SignatureBuffer, signature.h).
//
// Statuses (ZQV_CLOUD_STATUS): 1 done; 3 no connection, a missing argument,
// no operation record, or a delta upload that could not open its
// connection; 53 the folder is missing; 59 the profile is busy (Status not
// 0, or no signature); 63 the temporary folder's volume has no room for the
// project; 72 no such profile; 83 no file found for a sync, or the profile
// is referenced by renders; 89 no file found for a creation; 92 the
// sub-folder lies outside the profile's BaseSubFolder; 93 the BaseSubFolder
// folder is missing; 99 / 100 the project / sync storage limit is exceeded;
// otherwise what the server or the UDM client answered.
//
// A sync records the new signature on the server (290 and 287) only when
// every delta upload completed with status 1; a failed file leaves the old
// signature, so the next sync sends it again.
//
// Threads: create and sync run on the caller's thread (the upload task) and
// block until their transfers are done; the folder transfer runs its own
// joinable "PTHREAD_CAPI_SYNC_TRANSFER" threads; the delta uploads' completion
// callback runs on the UDM client's staging thread; the smart sync runs on
// a detached "CLOUD_SYNC_PROJECT_THREAD" per request. The size limits are
// atomics, set after sign-in. All log lines go to KXD_SYNC at INFO unless
// an ERROR is named.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "cloudapi/core/requests_downloads.h"
#include "tarvelon/protocol/status.h"

struct HLV_CONTAINER;
struct HLV_LIST;
struct HLV_SSL;

// UDM transfer types and options of the sync transfers.
constexpr uint32_t ZQV_SYNC_TRANSFER_FILES = 0;
constexpr uint32_t ZQV_SYNC_TRANSFER_CLONE = 5;
constexpr uint32_t ZQV_SYNC_TRANSFER_DELTA = 7;
constexpr uint32_t ZQV_SYNC_OPTIONS_CLONE = 0x56;
constexpr uint32_t ZQV_SYNC_OPTIONS_DELTA = 0x13B2;
constexpr uint32_t ZQV_SYNC_OPTIONS_SMART = 0x2016;
// CLOUD_SYNC Flags bits.
constexpr uint32_t ZQV_SYNC_FLAG_WANT_LIST = 0x10;
constexpr uint32_t ZQV_SYNC_FLAG_RENDERS_MAY_USE = 0x80;
// UI event types the sync posts.
constexpr uint32_t ZQV_SYNC_EVENT_FAILURE = 6;
constexpr uint32_t ZQV_SYNC_EVENT_NOTICE = 7;

// Creates the profile of a folder and uploads the whole folder. threadCount 0
// means 10 transfer threads; baseSubFolder may be null.
ZQV_CLOUD_STATUS zqvCloudSyncCreate(const char* server, uint32_t port, const char* cid, const char* kxd,
                                    const char* lid, const char* qid, const char* folder,
                                    uint32_t threadCount, const char* baseSubFolder, uint32_t flags);

// Brings the profile named syncName up to date with the folder (below the
// sub-folder, else the profile's BaseSubFolder). The first form opens and
// closes its own connection (3 when the server, cid, kxd or lid is missing).
ZQV_CLOUD_STATUS zqvCloudSyncProject(const char* server, uint32_t port, const char* cid, const char* kxd,
                                     const char* lid, const char* qid, const char* syncName,
                                     const char* folder, const char* subFolder);
ZQV_CLOUD_STATUS zqvCloudSyncProjectSSL(HLV_SSL* session, const char* cid, const char* kxd, const char* lid,
                                        const char* qid, const char* syncName, const char* folder,
                                        const char* subFolder);

// 1 when the profile has no BaseSubFolder, or when the sub-folder (if any)
// lies within it and it exists; 92 / 93 otherwise.
ZQV_CLOUD_STATUS zqvCloudSyncCheckPath(HLV_CONTAINER* profile, const char* subFolder);

// Counts shared with the completion callback of the delta uploads.
struct ZQV_CLOUD_SYNC_DELTA_COUNTERS {
  std::atomic<uint32_t> queued{0};
  std::atomic<uint32_t> completed{0};
  std::atomic<uint32_t> succeeded{0};  // completed in state COMPLETE with status 1
};

// Uploads the NEW and MODIFIED entries of the difference list one file at a
// time (holding the next while the UDM client has more than 50 uploads),
// waits for every one to end and then sends the difference list (290).
// 1 when all of that succeeded; 3 without a connection; the first failing
// queueing result, or 2 (ZQV_CLOUD_STATUS_ERROR) when a queued file did not
// arrive, and then 290 is not sent.
ZQV_CLOUD_STATUS zqvCloudSyncUploadChanges(const char* server, uint32_t port, HLV_CONTAINER* profile,
                                           const char* cid, const char* kxd, const char* lid,
                                           const char* qid, HLV_CONTAINER* differences,
                                           const char* localFolder, const char* serverFolder,
                                           uint32_t transferType);

// Moves the whole file list as one batch through the UDM client (an upload
// list file, option 0x40) on threadCount threads (10 for 0), then sends the
// batch as the profile's signature list (290) when its queueing succeeded.
// Always 1.
int zqvCloudSyncTransferFolder(const char* server, uint32_t port, HLV_CONTAINER* profile, uint32_t direction,
                               const char* cid, const char* kxd, const char* lid, const char* qid,
                               HLV_CONTAINER* fileList, const char* localFolder, const char* serverFolder,
                               uint32_t transferType, uint32_t threadCount);
// The body of each "PTHREAD_CAPI_SYNC_TRANSFER" (its work record).
void* zqvCloudSyncTransferThread(void* work);

// The delta uploads' completion callback; argument: the delta counters.
void zqvCloudSyncTransferDone(HLV_CONTAINER* transfer, void* argument, uint32_t userValue, const char* text);

// Stores the list as the profile's SignatureBuffer and sends 290 on a new
// connection: 1 when an answer record came, else the request's status.
ZQV_CLOUD_STATUS zqvCloudSyncSignatureUpdate(const char* server, uint32_t port, HLV_CONTAINER* profile,
                                             HLV_CONTAINER* list);

// The smart sync: a copy of the CLOUD_MESSAGE request (Cid, Lid, Kxd,
// RenderFarmUrl, RenderFarmPortNo, ProjectFolder) goes to a new
// "CLOUD_SYNC_PROJECT_THREAD", which asks the server (459) where the folder
// belongs and queues its upload. 1; 0 when the request is null or the thread
// cannot start.
int zqvCloudSyncStartProjectThread(HLV_CONTAINER* request);
void* zqvCloudSyncProjectThread(void* requestCopy);
// The folder text 459 sends: "/" as "\", doubled separators collapsed, no
// trailing separator, a bare drive "X:" as "X:\".
std::string zqvCloudSyncSmartPath(const char* folder);

// Size limits read by creation (0: none). The storage limit takes the
// allowed size in units of 1024 GB. Both return 1.
int zqvCloudSyncSetMaxProjectSize(uint32_t gigabytes);
int zqvCloudSyncSetStorageLimit(uint32_t currentGigabytes, uint32_t allowed);
