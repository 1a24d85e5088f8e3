/*
 * Creates the sync profile of a project folder on the render farm and later brings the farm's copy
 * up to date. Creation checks size limits, registers the profile, transfers the whole folder and
 * reports the local list's signature; an update compares that signature with a fresh local list,
 * fetches the server's list only if they differ, and uploads the new and modified files. Uploads
 * run in the UDM client and report back through zqvCloudSyncTransferDone, whose counters
 * waitForUploads polls. The server's signature list is updated only after every queued upload has
 * arrived, so a failed run leaves its differences to be found again.
 */
#include "cloudapi/project_sync/profiles.h"

#include <strings.h>

#include <cinttypes>
#include <memory>
#include <cstdio>
#include <set>
#include <string>

#include "cloudapi/core/events.h"
#include "cloudapi/core/op_client.h"
#include "cloudapi/core/request_pattern.h"
#include "cloudapi/core/requests_archives.h"
#include "cloudapi/project_sync/profile_common.h"
#include "cloudapi/project_sync/signature.h"
#include "cloudapi/udm/udm_client.h"
#include "halvex/container/container.h"
#include "halvex/container/container_list.h"
#include "halvex/core/clock.h"
#include "halvex/core/store.h"
#include "halvex/core/strings.h"
#include "halvex/core/time_text.h"
#include "halvex/files/files.h"
#include "halvex/platform/system/system.h"
#include "tarvelon/layouts/cloud_records.h"
#include "tarvelon/layouts/udm_records.h"
#include "tarvelon/protocol/msg_types.h"
#include "tarvelon/request/request.h"
#include "tarvelon/ssl/ssl.h"

namespace {

using zqv_sync::exchange;
using zqv_sync::textOf;

// Above this many uploads in the UDM client the delta holds its next file.
constexpr uint32_t kPendingUploadsLimit = 50;
// Milliseconds between two looks at the upload state; the 30 rounds after a cancel in
// waitForUploads therefore last about 30 seconds.
constexpr uint32_t kPollMs = 1000;

// The three limits are written by the setters below and read by checkLimits. A maximum or an
// allowance of 0 means that the check is skipped.
std::atomic<uint32_t> g_maxProjectGigabytes{0};
std::atomic<uint32_t> g_storageInUseGigabytes{0};
std::atomic<uint32_t> g_storageAllowedGigabytes{0};

// The pointer is valid only as long as the string passed in, so the result for a temporary may be
// used only within the same statement.
const char* orNull(const std::string& text) { return text.empty() ? nullptr : text.c_str(); }

// The limits noted before anything is sent: 1, 99, 100 or 63.
ZQV_CLOUD_STATUS checkLimits(const char* folder) {
  // A size of 0 skips all the checks, the storage check included, although that one does not
  // depend on the folder.
  uint64_t size = hlvFolderSize(folder, nullptr, nullptr);
  if (size == 0) return ZQV_CLOUD_STATUS_OK;
  bool overProject = false, overStorage = false;
  if (uint32_t limit = g_maxProjectGigabytes.load()) {
    SYNC_LOG("Project folder size %" PRIu64 " GB. Allowed %u GB  ...\n", size >> 30, limit);
    // The shift drops the fraction of a gigabyte: with a limit of 10, a folder of 10.9 GB counts
    // as 10 and passes, and one of 11 GB is refused.
    overProject = limit < (size >> 30);
  }
  if (uint32_t allowed = g_storageAllowedGigabytes.load()) {
    uint32_t inUse = g_storageInUseGigabytes.load();
    SYNC_LOG("Current sync folder size %u GB. Allowed %u GB  ...\n", inUse, allowed);
    overStorage = allowed < inUse;
  }
  std::string temp = zqvCloudTempPath();
  uint64_t free = hlvSystemGetDiskFree(temp.c_str());
  // The free space below the temporary folder must hold the whole project. This result wins over
  // the two limits noted above, which are reported only when the space suffices, storage before
  // project size.
  if (free < size) {
    zqvCloudLogPrint(ZQV_CLOUD_CHANNEL_KXD_SYNC, HLV_LOG_ERROR,
                     "Project folder to too large (%" PRIu64 ") for current TEMP folder (%" PRIu64 ") ...\n",
                     size, free);
    return ZQV_CLOUD_STATUS_LOW_DISK_SPACE;
  }
  if (overStorage) return ZQV_CLOUD_STATUS_SYNC_STORAGE_SIZE_EXCEEDED;
  if (overProject) return ZQV_CLOUD_STATUS_PROJECT_UPLOAD_SIZE_EXCEEDED;
  return ZQV_CLOUD_STATUS_OK;
}

// The operation record of a create or sync, cancelled whatever the outcome.
class Operation {
 public:
  // The record may be null when the client could not create it, so callers test the object before
  // they use get or id.
  Operation(const char* host, uint32_t port) : record_(zqvCloudOpClientCreate(host, port, nullptr)) {}
  ~Operation() { zqvCloudOpClientCancel(record_); }
  // A copy would cancel the same record a second time from its own destructor.
  Operation(const Operation&) = delete;
  Operation& operator=(const Operation&) = delete;
  explicit operator bool() const { return record_ != nullptr; }
  HLV_CONTAINER* get() const { return record_; }
  std::string id() const { return textOf(record_, CLOUD_OPERATION_ID); }

 private:
  HLV_CONTAINER* record_;
};

// unique_ptr calls this only for a non-null record, so an Owned can take the result of a call that
// may return null and be tested afterwards.
struct Freed {
  void operator()(HLV_CONTAINER* record) const { hlvContainerFree(record); }
};
using Owned = std::unique_ptr<HLV_CONTAINER, Freed>;

void setText(HLV_CONTAINER* record, HLV_CONTAINER_OID oid, const std::string& text) {
  hlvContainerSet(record, oid, text.c_str());
}

// The delta uploads of this sync as the UDM client holds them. An upload
// that ends in error stays listed without a completion, and one whose
// registration is refused is dropped without one: both count as failed, so
// the wait for completions ends.
struct DeltaUploads {
  uint32_t running = 0;
  uint32_t failed = 0;
  uint32_t lost = 0;
};

// Sorts this sync's uploads into running, failed and lost. A listed record belongs to the sync
// when both its user id and its source path match; other uploads in the same client are passed
// over.
DeltaUploads lookAt(const std::string& sid, const std::set<std::string>& sources,
                    const ZQV_CLOUD_SYNC_DELTA_COUNTERS& counters) {
  // Staging first: a record joins the upload list before it leaves staging.
  uint32_t staging = zqvCloudUdmClientUploadStagingCount();
  DeltaUploads seen;
  HLV_LIST* uploads = zqvCloudUdmClientUploadList();
  for (HLV_CONTAINER* record : CHlvContainerList(uploads, true)) {
    if (textOf(record, UDM_TRANSFER_USER_ID1) != sid || !sources.count(textOf(record, UDM_TRANSFER_SOURCE_PATH)))
      continue;
    if (hlvContainerInternalGetUint(record, UDM_TRANSFER_STATE_OID) == ZQV_UDM_STATE_ERROR)
      ++seen.failed;
    else
      ++seen.running;  // complete ones too: their callback is still to come
  }
  hlvContainerListDestroy(uploads);
  // The counters are read after the list was taken: an upload that completes in between is counted
  // twice for one poll, which hides a loss at worst until the next one. Read the other way round,
  // it could be missed in both places and be taken for lost.
  uint32_t accounted = counters.completed.load() + seen.failed + seen.running;
  // With 5 queued, 2 completed, 1 running and 1 failed, 4 are accounted for and 1 is lost. The
  // staging count covers the whole client, so staged uploads of other jobs also put off this
  // verdict.
  if (staging == 0 && accounted < counters.queued.load()) seen.lost = counters.queued.load() - accounted;
  return seen;
}

// Waits until every queued upload completed or failed; true when every one
// arrived. Failed uploads still listed are cancelled.
bool waitForUploads(HLV_SSL* session, const std::string& sid, const std::set<std::string>& sources,
                    ZQV_CLOUD_SYNC_DELTA_COUNTERS* counters) {
  DeltaUploads seen;
  // With nothing queued the loop is skipped, the counters are deleted and the result is true, so a
  // set of differences without uploads still goes on to the signature update.
  while (counters->completed.load() < counters->queued.load()) {
    hlvSleepMs(kPollMs);
    seen = lookAt(sid, sources, *counters);
    // Failed and lost uploads may never raise completed by themselves; counting them here lets the
    // wait end. While one upload is still running, the failed ones are left alone.
    if (seen.running == 0 && counters->completed.load() + seen.failed + seen.lost >= counters->queued.load()) break;
  }
  if (seen.failed) {
    // Cancels by the sync's id as a whole, which is possible here because no upload of it was seen
    // running any more.
    zqvCloudUdmClientCancelJob(session, sid.c_str());
    // Cancelled records complete soon: their callbacks come before the
    // counters go; if they never come the counters are left to them.
    for (int i = 0; i < 30 && counters->completed.load() + seen.lost < counters->queued.load(); ++i)
      hlvSleepMs(kPollMs);
  }
  // Lost and failed uploads stay in queued but never reach succeeded: 5 queued with 4 succeeded
  // and 1 lost gives false.
  bool allArrived = counters->succeeded.load() == counters->queued.load();
  // Freed only when no listed upload can still call back with this pointer; otherwise the object
  // is deliberately left allocated for the late callbacks.
  if (counters->completed.load() + seen.lost >= counters->queued.load()) delete counters;
  return allArrived;
}

// Both arguments are always passed on, so a format with a single %s leaves the second, empty by
// default, unused.
void postEvent(uint32_t type, const char* title, const char* format, const char* a, const char* b = "") {
  zqvCloudPostEventMessage(type, title, 0, format, a, b);
}

}  // namespace

namespace zqv_sync {

std::string textOf(HLV_CONTAINER* record, uint32_t oid) {
  const char* text = record ? hlvContainerInternalGetStr(record, oid) : nullptr;
  return text ? text : "";
}

// An open session takes precedence, and host and port are then ignored. Without one, the
// connection lives just for this request. The status is set before anything is tried, so a
// connection that fails to open leaves a defined result.
HLV_CONTAINER* exchange(HLV_SSL* session, const char* host, uint32_t port, uint32_t type,
                        HLV_CONTAINER* request, ZQV_CLOUD_STATUS* status) {
  *status = ZQV_CLOUD_STATUS_NO_CONNECTION;
  if (session) return zqvCloudSendConGetCon(session, type, status, nullptr, request);
  zqv_request::Handle handle(host, port);
  if (!handle) return nullptr;
  return zqvCloudSendConGetCon(handle.ssl(), type, status, nullptr, request);
}

}  // namespace zqv_sync

int zqvCloudSyncSetMaxProjectSize(uint32_t gigabytes) {
  g_maxProjectGigabytes = gigabytes;
  return 1;
}

// The two values come in different units: the amount in use in gigabytes, the allowance in
// multiples of 1024 GB. An allowance of 2 is kept as 2048, which checkLimits compares directly
// with the amount in use.
int zqvCloudSyncSetStorageLimit(uint32_t currentGigabytes, uint32_t allowed) {
  g_storageInUseGigabytes = currentGigabytes;
  g_storageAllowedGigabytes = allowed * 1024;
  return 1;
}

// Checks that need no connection come first: folder, limits, then the file list. The farm gets the
// profile request next, the files after that, and finally the message that the clone is complete,
// with the signature in it.
ZQV_CLOUD_STATUS zqvCloudSyncCreate(const char* server, uint32_t port, const char* cid, const char* kxd,
                                    const char* lid, const char* qid, const char* folder,
                                    uint32_t threadCount, const char* baseSubFolder, uint32_t flags) {
  if (!server) return ZQV_CLOUD_STATUS_NO_CONNECTION;
  if (!folder || !hlvIsDirectory(folder)) return ZQV_CLOUD_STATUS_PATH_NOT_FOUND;
  ZQV_CLOUD_STATUS status = checkLimits(folder);
  if (status != ZQV_CLOUD_STATUS_OK) return status;
  uint32_t start = hlvTimeSeconds();
  SYNC_LOG("Creating sync profile. Path: '%s'  ...\n", folder);
  Owned list(zqvCloudSyncFileList(folder, baseSubFolder));
  if (!list) return ZQV_CLOUD_STATUS_NO_FILES_FOUND;
  Operation operation(server, port);
  if (!operation) return ZQV_CLOUD_STATUS_NO_CONNECTION;
  CStore store;
  // A create has no sync name to use as job id, so a random one is drawn; zqvCloudSyncProjectSSL
  // uses the sync name instead.
  zqvCloudOpClientSetJobId(operation.get(), hlvRandomHex(5, &store));

  zqv_request::Record request(tarvelonContainerCloudSync,
                              {{CLOUD_SYNC_CID, cid},
                               {CLOUD_SYNC_KXD, kxd},
                               {CLOUD_SYNC_QID, qid},
                               {CLOUD_SYNC_FLAGS, flags},
                               {CLOUD_SYNC_KEY_SOURCE, folder},
                               {CLOUD_SYNC_BASE_SUB_FOLDER, baseSubFolder},
                               {CLOUD_SYNC_OPERATION_ID, orNull(operation.id())}});
  Owned profile(exchange(nullptr, server, port, TARVELON_MSG_TYPE_CLOUD_SYNC_CREATE, request.get(), &status));
  if (!profile || status != ZQV_CLOUD_STATUS_OK) {
    // A missing profile with an OK status would look like success to the caller, so it is turned
    // into a connection error.
    if (status == ZQV_CLOUD_STATUS_OK) status = ZQV_CLOUD_STATUS_NO_CONNECTION;
    SYNC_LOG("Sync failure: Project: '%s' Error: %s\n", folder, zqvCloudStatusName(status));
    return status;
  }
  hlvContainerUpdateConInPlace(profile.get(), tarvelonContainerCloudSync);
  SYNC_LOG("Transferrring project. Path: '%s'  ...\n", folder);
  // The target folder is chosen by the server and comes with its answer, so the transfer cannot
  // begin before the profile exists.
  std::string serverPath = textOf(profile.get(), CLOUD_SYNC_SERVER_PATH);
  zqvCloudSyncTransferFolder(server, port, profile.get(), ZQV_UDM_UPLOAD, cid, kxd, lid, qid, list.get(), folder,
                             serverPath.c_str(), ZQV_SYNC_TRANSFER_CLONE, threadCount);

  // This is the value a later zqvCloudSyncProjectSSL compares with its own list. It describes the
  // list made before the transfer, not the folder as it may look by now.
  setText(profile.get(), CLOUD_SYNC_USER_SHAQ, textOf(list.get(), SYNC_FILE_LIST_SIGNATURE));
  hlvContainerSetUint64(profile.get(), CLOUD_SYNC_SIZE, hlvContainerGetUint64(list.get(), SYNC_FILE_LIST_TOTAL));
  zqv_request::Handle handle(server, port);
  if (!handle) return ZQV_CLOUD_STATUS_NO_CONNECTION;
  zqvCloudSendCon(handle.ssl(), TARVELON_MSG_TYPE_CLOUD_SYNC_CLONE_COMPLETE, &status, nullptr, profile.get());
  if (status == ZQV_CLOUD_STATUS_OK) {
    SYNC_LOG("Total sync creation time: %s ...\n", hlvDurationTextStore(hlvTimeSeconds() - start, &store));
    postEvent(ZQV_SYNC_EVENT_NOTICE, "Sync Creation Succeeded", "Project '%s' successfully synced on server.",
              folder);
  }
  return status;
}

ZQV_CLOUD_STATUS zqvCloudSyncProject(const char* server, uint32_t port, const char* cid, const char* kxd,
                                     const char* lid, const char* qid, const char* syncName,
                                     const char* folder, const char* subFolder) {
  // A missing account value is answered like a missing server, before a connection is opened. The
  // folder is checked later, in zqvCloudSyncProjectSSL.
  if (!server || !cid || !kxd || !lid) return ZQV_CLOUD_STATUS_NO_CONNECTION;
  zqv_request::Handle handle(server, port);
  if (!handle) return ZQV_CLOUD_STATUS_NO_CONNECTION;
  return zqvCloudSyncProjectSSL(handle.ssl(), cid, kxd, lid, qid, syncName, folder, subFolder);
}

// A profile without a base subfolder sets no bounds. Otherwise the requested subfolder, if given,
// must lie within the base, and the base itself must exist on this machine; a null subfolder skips
// only the first test.
ZQV_CLOUD_STATUS zqvCloudSyncCheckPath(HLV_CONTAINER* profile, const char* subFolder) {
  std::string base = textOf(profile, CLOUD_SYNC_BASE_SUB_FOLDER);
  if (base.empty()) return ZQV_CLOUD_STATUS_OK;
  if (subFolder && !zqvCloudSyncPathWithin(base.c_str(), subFolder, nullptr))
    return ZQV_CLOUD_STATUS_SYNC_PARENT_FOLDER_ERROR;
  return hlvIsDirectory(base.c_str()) ? ZQV_CLOUD_STATUS_OK : ZQV_CLOUD_STATUS_SYNC_BASE_PATH_NOT_FOUND;
}

ZQV_CLOUD_STATUS zqvCloudSyncProjectSSL(HLV_SSL* session, const char* cid, const char* kxd, const char* lid,
                                        const char* qid, const char* syncName, const char* folder,
                                        const char* subFolder) {
  if (!session) return ZQV_CLOUD_STATUS_NO_CONNECTION;
  SYNC_LOG("Syncing project folder  %s ...\n", folder ? folder : "");
  if (!folder || !hlvIsDirectory(folder)) return ZQV_CLOUD_STATUS_PATH_NOT_FOUND;
  // Kept because several later steps open connections of their own to the same farm instead of
  // using the session.
  const char* host = hlvSslGetHost(session);
  uint32_t port = hlvSslGetPort(session);
  SYNC_LOG("Fetching sync profile from render farm ...\n");
  Owned profile(zqvCloudSyncProfileFetchSSL(session, cid, syncName));
  if (!profile) return ZQV_CLOUD_STATUS_SYNC_PROFILE_NOT_FOUND;
  hlvContainerUpdateConInPlace(profile.get(), tarvelonContainerCloudSync);
  if (hlvContainerInternalGetUint(profile.get(), CLOUD_SYNC_STATUS) != 0) return ZQV_CLOUD_STATUS_FOLDER_ALREADY_SYNCING;
  std::string userShaq = textOf(profile.get(), CLOUD_SYNC_USER_SHAQ);
  // zqvCloudSyncCreate sends the signature only with its closing message, so an empty one is taken
  // as a first transfer that has not finished and answered like a running sync.
  if (userShaq.empty()) return ZQV_CLOUD_STATUS_FOLDER_ALREADY_SYNCING;
  ZQV_CLOUD_STATUS status = zqvCloudSyncCheckPath(profile.get(), subFolder);
  if (status != ZQV_CLOUD_STATUS_OK) return status;

  SYNC_LOG("Creating local signature folder...\n");
  std::string base = textOf(profile.get(), CLOUD_SYNC_BASE_SUB_FOLDER);
  // A subfolder given by the caller narrows the list; without it the profile's base applies, and
  // with neither the argument is null.
  Owned local(zqvCloudSyncFileList(folder, subFolder ? subFolder : orNull(base)));
  if (!local) return ZQV_CLOUD_STATUS_SYNC_ACCESS_DENIED;
  SYNC_LOG("Checking for differences ...\n");
  std::string signature = textOf(local.get(), SYNC_FILE_LIST_SIGNATURE);
  // The comparison ignores case, so signatures that differ only in the case of their hex letters
  // count as equal. Equal signatures save the whole exchange of lists; only the sync time is
  // renewed, and its answer does not change the result.
  if (strcasecmp(signature.c_str(), userShaq.c_str()) == 0) {
    SYNC_LOG("No sync required ...\n");
    if (HLV_CONTAINER* answer = zqvCloudUpdateSyncTimeSSL(session, cid, syncName)) hlvContainerFree(answer);
    return ZQV_CLOUD_STATUS_OK;
  }
  SYNC_LOG("Differences found !!!\n");
  // Changing files under a render that refers to them is refused unless the profile's flags allow
  // it. The test comes after the signature comparison, so an unchanged project succeeds even while
  // renders use it.
  if (hlvContainerInternalGetUint(profile.get(), CLOUD_SYNC_RENDER_REF_COUNT) != 0 &&
      !hlvContainerIsFlagSet2(profile.get(), CLOUD_SYNC_FLAGS, ZQV_SYNC_FLAG_RENDERS_MAY_USE))
    return ZQV_CLOUD_STATUS_SYNC_ACCESS_DENIED;

  // Without an operation nothing may travel: that is no success.
  Operation operation(host, port);
  if (!operation) return ZQV_CLOUD_STATUS_NO_CONNECTION;
  // Set before the start message, which sends this same profile record to the farm.
  setText(profile.get(), CLOUD_SYNC_OPERATION_ID, operation.id());
  zqvCloudOpClientSetJobId(operation.get(), syncName);

  zqvCloudSendCon(session, TARVELON_MSG_TYPE_CLOUD_SYNC_START, &status, nullptr, profile.get());
  if (status != ZQV_CLOUD_STATUS_OK) return status;

  SYNC_LOG("Retreiving signature list from server ...\n");
  hlvContainerFlagSet2(profile.get(), CLOUD_SYNC_FLAGS, ZQV_SYNC_FLAG_WANT_LIST);
  ZQV_CLOUD_STATUS signatureStatus;
  Owned answer(exchange(nullptr, host, port, TARVELON_MSG_TYPE_CLOUD_SYNC_SIGNATURE, profile.get(), &signatureStatus));
  // The answer is merged into the profile first, and the server's list is then read from the
  // profile. Fields read from here on, such as the server path, are those after the merge.
  if (answer) hlvContainerCopy(profile.get(), answer.get());
  Owned server(answer ? hlvContainerBinaryGetCon(profile.get(), CLOUD_SYNC_SIGNATURE_BUFFER) : nullptr);
  if (!server) {
    SYNC_LOG("Project signature file not found on server !!\n");
    fputs("\nNo signature file found. Maybe need to run \"--synUpdate\" ?\n", stdout);
    return ZQV_CLOUD_STATUS_OK;
  }
  zqvCloudSyncPrint(local.get(), 0);
  zqvCloudSyncPrint(server.get(), 0);
  SYNC_LOG("Deriving differences ...\n");
  Owned differences(zqvCloudSyncDiff(local.get(), server.get()));
  // The signatures differed but the lists show no file to change. The farm has already accepted
  // the start message, so the sync is still closed with a complete message.
  if (!differences) {
    fputs("\nNo changes detected.\n", stdout);
    zqvCloudSendCon(session, TARVELON_MSG_TYPE_CLOUD_SYNC_COMPLETE, &status, nullptr, profile.get());
    return status;
  }
  zqvCloudSyncPrint(differences.get(), 0);
  std::string serverPath = textOf(profile.get(), CLOUD_SYNC_SERVER_PATH);
  status = zqvCloudSyncUploadChanges(host, port, profile.get(), cid, kxd, lid, qid, differences.get(), folder,
                                     serverPath.c_str(), ZQV_SYNC_TRANSFER_DELTA);
  // Leaving here keeps the new signature out of the profile; a later run then compares with the
  // old one and sees the differences again.
  if (status != ZQV_CLOUD_STATUS_OK) return status;
  setText(profile.get(), CLOUD_SYNC_USER_SHAQ, signature);
  hlvContainerSetUint64(profile.get(), CLOUD_SYNC_SIZE, hlvContainerGetUint64(local.get(), SYNC_FILE_LIST_TOTAL));
  zqv_request::Handle handle(host, port);
  if (!handle) return ZQV_CLOUD_STATUS_NO_CONNECTION;
  zqvCloudSendCon(handle.ssl(), TARVELON_MSG_TYPE_CLOUD_SYNC_COMPLETE, &status, nullptr, profile.get());
  if (status == ZQV_CLOUD_STATUS_OK) {
    SYNC_LOG("Sync successful !\n");
    postEvent(ZQV_SYNC_EVENT_NOTICE, "Sync Update Success", "Project '%s' successfully updated on server.", folder);
  }
  return status;
}

void zqvCloudSyncTransferDone(HLV_CONTAINER* transfer, void* argument, uint32_t, const char*) {
  auto* counters = static_cast<ZQV_CLOUD_SYNC_DELTA_COUNTERS*>(argument);
  if (!counters) return;
  // All three must hold: a cancelled record may end as complete and yet carry a deletion reason,
  // and then it counts as completed but not as succeeded.
  bool arrived = hlvContainerInternalGetUint(transfer, UDM_TRANSFER_STATE_OID) == ZQV_UDM_STATE_COMPLETE &&
                 hlvContainerInternalGetUint(transfer, UDM_TRANSFER_LAST_STATUS) == ZQV_CLOUD_STATUS_OK &&
                 textOf(transfer, UDM_TRANSFER_DELETION_REASON).empty();
  // Raised before completed: the waiter reads succeeded once completed has reached queued, and in
  // the other order it could miss the last arrival and report a failure.
  if (arrived) ++counters->succeeded;
  uint32_t completed = ++counters->completed;
  SYNC_LOG("Transfer complete: %u of %u Status: %s.\n", completed, counters->queued.load(),
           textOf(transfer, UDM_TRANSFER_SOURCE_PATH).c_str());
}

// Uploads the entries marked new or modified. Other entries cause no transfer but stay in the
// differences, which go to the server as a whole with the signature update. An empty table is a
// success without any connection.
ZQV_CLOUD_STATUS zqvCloudSyncUploadChanges(const char* server, uint32_t port, HLV_CONTAINER* profile,
                                           const char* cid, const char* kxd, const char* lid,
                                           const char* qid, HLV_CONTAINER* differences,
                                           const char* localFolder, const char* serverFolder,
                                           uint32_t transferType) {
  HLV_LIST* table = hlvContainerBinaryTableGet(differences, SYNC_FILE_LIST_ENTRIES);
  CHlvContainerList entries(table, true);
  hlvContainerListDestroy(table);
  if (entries.empty()) return ZQV_CLOUD_STATUS_OK;
  zqv_request::Handle handle(server, port);
  // Without a connection nothing travels: the old signature must stay.
  if (!handle) return ZQV_CLOUD_STATUS_NO_CONNECTION;

  // Completions may still come after a give-up: the counters outlive this call then.
  auto* counters = new ZQV_CLOUD_SYNC_DELTA_COUNTERS;
  std::string sid = textOf(profile, CLOUD_SYNC_SID);
  std::set<std::string> sources;
  ZQV_CLOUD_STATUS result = ZQV_CLOUD_STATUS_OK;
  CStore store;
  for (HLV_CONTAINER* entry : entries) {
    if (hlvContainerInternalGetUint(entry, SYNC_FILE_FLAGS) & (ZQV_SYNC_FILE_NEW | ZQV_SYNC_FILE_MODIFIED)) {
      std::string name = textOf(entry, SYNC_FILE_NAME);
      std::string local = name;
      // Names in the list may use backslashes. The local path needs slashes, while the server path
      // keeps the name as it is.
      for (char& c : local) if (c == '\\') c = '/';
      std::string source = std::string(localFolder) + "/" + local;
      std::string serverPath = std::string(serverFolder ? serverFolder : "") + "/" + name;
      if (hlvFileAccess(source.c_str(), 0) == 0) {
        // For the name "tex\wood.png" the target is the server folder followed by "/tex". A
        // separator is always found, because one was put before the name; a file at the top level
        // yields the server folder itself.
        std::string target = serverPath.substr(0, serverPath.find_last_of("\\/"));
        SYNC_LOG("Upload source: %s\n", source.c_str());
        SYNC_LOG("Upload target: %s\n", target.c_str());
        postEvent(ZQV_SYNC_EVENT_NOTICE, "Sync File Update", "Uploading '%s' ....", source.c_str());
        // Counted before the call, because the completion may arrive on another thread before it
        // returns and would then log "1 of 0". A refused upload is taken off again below.
        ++counters->queued;
        ZQV_CLOUD_STATUS queued = zqvCloudUdmClientTransferSSL(
            handle.ssl(), ZQV_UDM_UPLOAD, transferType, 0, sid.c_str(), qid, nullptr, cid, kxd, lid, source.c_str(),
            target.c_str(), zqvCloudSyncTransferDone, counters, 0, nullptr, ZQV_SYNC_OPTIONS_DELTA);
        if (queued == ZQV_CLOUD_STATUS_OK) {
          sources.insert(source);
          SYNC_LOG("Upload success: %s\n", serverPath.c_str());
        } else {
          --counters->queued;
          // The first refusal is kept as the result, but the remaining files are still tried.
          if (result == ZQV_CLOUD_STATUS_OK) result = queued;
          SYNC_LOG("Upload failure: %s\n", zqvCloudStatusName(queued));
          postEvent(ZQV_SYNC_EVENT_FAILURE, "Sync File Update Failure", "Uploading '%s' Error: %s....",
                    source.c_str(), zqvCloudStatusName(queued));
        }
      }
    }
    while (zqvCloudUdmClientUploadCount() > kPendingUploadsLimit) hlvSleepMs(kPollMs);
  }
  // Runs even after a refusal, since accepted uploads still hold the counters. The handle must
  // stay open until here, as the wait may need it to cancel.
  bool allArrived = waitForUploads(handle.ssl(), sid, sources, counters);
  // Uploads that were accepted but did not arrive become a general error, unless a refusal has
  // already given a more exact status.
  if (result == ZQV_CLOUD_STATUS_OK && !allArrived) result = ZQV_CLOUD_STATUS_ERROR;
  if (result != ZQV_CLOUD_STATUS_OK) return result;
  SYNC_LOG("Updating server signature file.\n");
  return zqvCloudSyncSignatureUpdate(server, port, profile, differences);
}

ZQV_CLOUD_STATUS zqvCloudSyncSignatureUpdate(const char* server, uint32_t port, HLV_CONTAINER* profile,
                                             HLV_CONTAINER* list) {
  zqv_request::Handle handle(server, port);
  if (!handle) return ZQV_CLOUD_STATUS_NO_CONNECTION;
  // Overwrites whatever list the profile's buffer held, such as the one fetched from the server,
  // so that list must have been read out before.
  hlvContainerBinarySetCon(profile, CLOUD_SYNC_SIGNATURE_BUFFER, list);
  ZQV_CLOUD_STATUS status = ZQV_CLOUD_STATUS_NO_CONNECTION;
  HLV_CONTAINER* answer =
      zqvCloudSendConGetCon(handle.ssl(), TARVELON_MSG_TYPE_CLOUD_SYNC_SIGNATURE_UPDATE, &status, nullptr, profile);
  if (!answer) return status;
  hlvContainerFree(answer);
  return ZQV_CLOUD_STATUS_OK;
}
