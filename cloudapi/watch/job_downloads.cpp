/*
 * Decides which output of a watched job this machine fetches, and starts those downloads. A job
 * first passes local tests on its flags, folder and machine; then a connection is opened and the
 * delivery method leads to a whole-job download, a slice-by-slice one or only a statistics report.
 * A slice request asks the server for source and target, checks the target locally and queues a
 * UDM transfer, whose callback posts an event and, for a bridge, reports the new slice state.
 * State is kept in the job and slice records, so a later pass does not repeat a request or report
 * that succeeded.
 */
#include "cloudapi/watch/job_downloads.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "cloudapi/core/cloud_api.h"
#include "cloudapi/core/events.h"
#include "cloudapi/core/request_pattern.h"
#include "cloudapi/core/requests_downloads.h"
#include "cloudapi/core/requests_jobs.h"
#include "cloudapi/core/submitted_jobs.h"
#include "cloudapi/push/server_paths.h"
#include "cloudapi/udm/udm_client.h"
#include "cloudapi/watch/asio_control_start.h"
#include "cloudapi/watch/job_queue_watch.h"
#include "cloudapi/watch/watch_log.h"
#include "cloudapi/watch/watch_record.h"
#include "halvex/core/computer_name.h"
#include "halvex/core/log.h"
#include "halvex/core/settings.h"
#include "halvex/core/store.h"
#include "halvex/core/strings.h"
#include "halvex/files/confined.h"
#include "halvex/files/files.h"
#include "tarvelon/layouts/layouts.h"
#include "tarvelon/protocol/msg_types.h"
#include "tarvelon/request/request.h"
#include "tarvelon/ssl/ssl.h"
#include "tarvelon/transfer/transfer.h"

namespace {

// Bits of the slice answer's ZQV_JOB_TRANSFER_FLAGS.
constexpr uint32_t kAnswerSingleFile = 0x200;
// With this bit the slice comes from the host and port named in the answer, not over the session
// that asked.
constexpr uint32_t kAnswerBridge = 0x1000;

// UDM options of a slice download: untar into the target, no encryption;
// single file without compression when the answer says so.
constexpr uint32_t kSliceOptions = ZQV_UDM_OPTION_UNTAR_TO_TARGET | ZQV_UDM_OPTION_NO_ENCRYPT;
constexpr uint32_t kSliceOptionSingleFile = 0x80;

// The type also steers the completion event: 3 becomes a slice event in eventTypeOf(), while
// bridge downloads use 0 and have a callback that picks the event itself.
constexpr uint32_t kTypeFiles = 0;
constexpr uint32_t kTypeSliceImages = 3;

// The slice state a bridge report (454) names: this one after a failed
// download, the next after a good one.
constexpr uint32_t kBridgeSliceDone = 8;

// Job states and Flags bits the decision reads.
constexpr uint32_t kStateReadyForDownload = 11;
constexpr uint32_t kStateFinished = 19;

enum : uint32_t {
  kFlagAutoDownload = 0x1,
  kFlagIgnored = 0x2,
  // Two bits that count only together: a job with just 0x20 or just 0x40 gets no video download.
  kFlagVideo = 0x20 | 0x40,
  kFlagNoDownloadTypes34 = 0x80,
  // Lifts the kFlags2NoDownload and kFlagStatisticsReported stops in zqvCloudJobImagesDownload(),
  // but not the ignored flag, the cancel list or the tests in eligible().
  kFlagForce = 0x200,
  kFlagArchiveRequested = 0x400,
  // Set on the local job record once the server accepted the statistics. From then on the job is
  // passed over, unless kFlagForce is set.
  kFlagStatisticsReported = 0x1000,
  kFlagStatisticsWhenFinished = 0x4000,
  kFlagStatisticsWhenAllIn = 0x8000,
  kFlagNoVideo = 0x800000,
  kFlagArchiveHeld = 0x10000000,
  kFlagArchiveReleased = 0x20000000,
};
constexpr uint32_t kFlags2NoDownload = 0x2;
constexpr uint32_t kFlags2SkipSlices = 0x200;
// The stop bits are read in eligible() and hold even for a job with kFlagForce.
constexpr uint32_t kFlags2Stop = 0x800;
constexpr uint32_t kFlags2StopTypes01 = 0x80000000;
constexpr uint32_t kFlags3Stop = 0x40000;
constexpr uint32_t kTagMaskAllImages = 0x1;
// An array, so sizeof counts the terminator: 20 bytes, of which the 19 characters go into the
// file.
constexpr char kTagMarker[] = "allImagesDownloaded";

// The text is copied into a string while the store still exists, so callers may keep the result.
std::string statusText(uint32_t status) {
  CStore store;
  const char* text = zqvCloudStatusText(status, &store);
  return text ? text : "";
}

uint32_t number(HLV_CONTAINER* job, HLV_CONTAINER_OID oid) { return hlvContainerInternalGetUint(job, oid); }
std::string text(HLV_CONTAINER* job, HLV_CONTAINER_OID oid) { return hlvContainerGetText(job, oid); }
// Two empty strings compare equal here, which is why submittedHere() tests the impersonated name
// for emptiness before comparing it.
bool same(const std::string& first, const std::string& second) {
  return hlvStrCaseCmp(first.c_str(), second.c_str()) == 0;
}

// The server pushes the account's images itself over the asio control or a
// QUIC session.
bool imagesArrivePushed(const _CLOUD_DOWNLOAD_MANAGER_INFO& record) {
  // This call can wait while the account's control is still starting, so it comes before the
  // session mutex is taken.
  if (zqvCloudAsioControlDownloads(record.kxd.c_str())) return true;
  ZQV_CLOUD_QUIC_SESSIONS& sessions = zqvCloudQuicSessions();
  std::lock_guard<std::mutex> lock(sessions.mutex);
  return !sessions.clients.empty();
}

// The job's output folder exists; a missing one is made only where it is
// the folder this client recorded when it submitted the job (the farm's
// record names it too, but that is no folder of ours).
bool outputFolderReady(HLV_CONTAINER* job) {
  std::string folder = text(job, CLOUD_JOB_USER_OUTPUT_DIR);
  if (folder.empty()) return false;
  if (!hlvIsDirectory(folder.c_str()) && folder == zqvCloudSubmittedJobOutputFolder(text(job, CLOUD_JOB_QID)))
    hlvPathCreate(folder.c_str());
  // The disk is asked again after the attempt to create the folder, so a failed creation ends as
  // "not ready" without a check of its own.
  return hlvIsDirectory(folder.c_str());
}

// The account may match as the job's owner or as the impersonated name, but the submitting
// computer must match in either case.
bool submittedHere(const _CLOUD_DOWNLOAD_MANAGER_INFO& record, HLV_CONTAINER* job) {
  std::string impersonated = text(job, CLOUD_JOB_IMPERSONATED_KXD);
  bool account = same(text(job, CLOUD_JOB_UID), record.kxd) || (!impersonated.empty() && same(impersonated, record.kxd));
  return account && same(text(job, CLOUD_JOB_SUBMIT_NODE), hlvSystemGetComputerName());
}

// With a designated download client, only that machine fetches, into
// "<its folder>/<JobId>" (the job id is the server's name: made below the
// folder through the confined calls).
bool designatedClientTakes(const std::string& host, const std::string& folder, HLV_CONTAINER* job) {
  // Both tests come before anything is created, so a machine that is not the designated one makes
  // no job folder.
  if (!same(host, hlvSystemGetComputerName()) || !hlvIsDirectory(folder.c_str())) return false;
  HLV_CONFINED* root = nullptr;
  if (hlvConfinedOpenRoot(folder.c_str(), 0, &root) != HLV_CONFINED_OK) return false;
  hlvConfinedRootPtr owned(root);
  return hlvConfinedMakeFolders(root, text(job, CLOUD_JOB_JOB_ID)) == HLV_CONFINED_OK;
}

bool eligible(const _CLOUD_DOWNLOAD_MANAGER_INFO& record, HLV_CONTAINER* job) {
  bool ours = submittedHere(record, job);
  uint32_t method = number(job, CLOUD_JOB_DELIVERY_METHOD);
  std::string host, folder;
  // For methods 0 and 1 this replaces the earlier answer instead of adding to it: the submitting
  // machine drops out unless it is the designated one, and the designated one also takes jobs
  // submitted elsewhere.
  if (method <= 1 && zqvCloudDownloadClient(&host, &folder)) ours = designatedClientTakes(host, folder, job);
  uint32_t flags = number(job, CLOUD_JOB_FLAGS);
  uint32_t flags2 = number(job, CLOUD_JOB_FLAGS2);
  uint32_t flags3 = number(job, CLOUD_JOB_FLAGS3);
  // Client types 0 and 1 and types 3 and 4 share two stop bits and have one more of their own;
  // other types have no stops and depend on the machine test alone.
  switch (zqvCloudClientType()) {
    case 0:
    case 1:
      if ((flags2 & (kFlags2StopTypes01 | kFlags2Stop)) || (flags3 & kFlags3Stop)) return false;
      break;
    case 3:
    case 4:
      if ((flags & kFlagNoDownloadTypes34) || (flags2 & kFlags2Stop) || (flags3 & kFlags3Stop)) return false;
      break;
    default:
      break;
  }
  return ours;
}

// The marker goes only to a file inside the job's own output folder that
// is absent or already the marker: the path is the server's.
void writeTagFile(HLV_CONTAINER* job) {
  std::string folder = text(job, CLOUD_JOB_USER_OUTPUT_DIR);
  std::string path = text(job, CLOUD_JOB_TAG_FOLDER_PATH);
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  // With folder "/out", the path "/out/tag" passes and leaves the name "tag". "/outer/x" fails
  // because the character after the prefix is "e" and not "/", and "/out/" fails because no name
  // is left.
  if (folder.empty() || path.size() <= folder.size() + 1 || path.compare(0, folder.size(), folder) != 0 ||
      path[folder.size()] != '/') {
    zqvCloudWatchLog(HLV_LOG_ERROR, "Tag file '%s' is outside the output folder '%s': not written\n", path.c_str(),
            folder.c_str());
    return;
  }
  std::string name = path.substr(folder.size() + 1);
  HLV_CONFINED* root = nullptr;
  if (hlvConfinedOpenRoot(folder.c_str(), 0, &root) != HLV_CONFINED_OK) return;
  hlvConfinedRootPtr owned(root);
  int fd = -1;
  // Creating only a new file means an existing one is never truncated; the branch below then just
  // reads it to see whether the marker is already there.
  int result = hlvConfinedOpenFile(root, name, HLV_CONFINED_CREATE_NEW, &fd);
  if (result == HLV_CONFINED_OK) {
    ssize_t written = write(fd, kTagMarker, sizeof kTagMarker - 1);
    close(fd);
    if (written != static_cast<ssize_t>(sizeof kTagMarker - 1))
      zqvCloudWatchLog(HLV_LOG_ERROR, "Tag file '%s' could not be written\n", path.c_str());
    return;
  }
  if (result != HLV_CONFINED_EXISTS || hlvConfinedOpenFile(root, name, HLV_CONFINED_READ, &fd) != HLV_CONFINED_OK)
    return;
  // The buffer is one byte longer than the marker, so a file that begins with the marker and goes
  // on reads as 20 bytes instead of 19 and counts as something else.
  char existing[sizeof kTagMarker] = {};
  ssize_t got = read(fd, existing, sizeof existing);
  close(fd);
  if (got != static_cast<ssize_t>(sizeof kTagMarker - 1) || std::string(existing, got) != kTagMarker)
    zqvCloudWatchLog(HLV_LOG_ERROR, "Tag file '%s' holds something else: not overwritten\n", path.c_str());
}

// The mask names the flag that asks for statistics at this point in the job's life. Flags are read
// afresh from the job, so a report made earlier in the same pass is seen.
void statisticsTest(_CLOUD_DOWNLOAD_MANAGER_INFO* record, HLV_SSL* session, HLV_CONTAINER* job, uint32_t mask) {
  uint32_t flags = number(job, CLOUD_JOB_FLAGS);
  if ((flags & mask) && !(flags & kFlagStatisticsReported)) zqvCloudJobStatisticsReport(record, session, job);
}

void allSlicesTest(_CLOUD_DOWNLOAD_MANAGER_INFO* record, HLV_SSL* session, HLV_CONTAINER* job) {
  uint32_t slices = number(job, CLOUD_JOB_NUM_SLICES);
  // The zero test matters: a job with no slice count yet would otherwise match with 0 of 0
  // downloaded and report too early.
  if (slices != 0 && number(job, CLOUD_JOB_NUM_SLICES_DOWNLOADED) == slices)
    statisticsTest(record, session, job, kFlagStatisticsWhenAllIn);
}

void wholeJob(_CLOUD_DOWNLOAD_MANAGER_INFO* record, HLV_SSL* session, HLV_CONTAINER* job) {
  uint32_t flags = number(job, CLOUD_JOB_FLAGS);
  // A held archive that is not released stops the statistics report below as well as the download.
  if ((flags & kFlagArchiveHeld) && !(flags & kFlagArchiveReleased)) return;
  uint32_t state = number(job, CLOUD_JOB_STATE);
  if (state == kStateReadyForDownload && !(flags & kFlagArchiveRequested)) {
    zqvCloudWatchLog(HLV_LOG_TRACE, "Downloading ALL images for JobId: '%s'....\n", text(job, CLOUD_JOB_JOB_ID).c_str());
    ZQV_CLOUD_STATUS result = zqvCloudDownloadJobImagesSSL(session, job);
    // An already started transfer is the normal answer when a later pass meets the same job, so it
    // is not logged as an error.
    if (result != ZQV_CLOUD_STATUS_OK && result != ZQV_CLOUD_STATUS_TRANSFER_ALREADY_STARTED)
      zqvCloudWatchLog(HLV_LOG_ERROR, "JOB IMAGES DOWNLOAD ERROR ERROR %s\n", statusText(result).c_str());
  } else if (state == kStateFinished) {
    statisticsTest(record, session, job, kFlagStatisticsWhenAllIn);
  }
}

// One ready slice asked for; its state follows the server's answer.
void downloadSlice(_CLOUD_DOWNLOAD_MANAGER_INFO* record, HLV_SSL* session, HLV_CONTAINER* job,
                   HLV_CONTAINER* slice, const std::string& name) {
  zqvCloudWatchLog(HLV_LOG_TRACE, "Downloading job slice: '%s'....\n", name.c_str());
  ZQV_CLOUD_STATUS result = zqvCloudDownloadSliceSSL(
      session, record->cid.c_str(), record->kxd.c_str(), record->lid.c_str(), text(job, CLOUD_JOB_QID).c_str(),
      name.c_str(), number(job, CLOUD_JOB_PRIORITY), number(slice, ZQV_SLICE_NUMBER),
      text(slice, ZQV_SLICE_PATH).c_str());
  // The new state keeps the next pass from asking again. After any other status the slice stays
  // ready, so a later pass repeats the request.
  if (result == ZQV_CLOUD_STATUS_OK || result == ZQV_CLOUD_STATUS_SLICE_ALREADY_DOWNLOAD_PENDING)
    hlvContainerSet(slice, ZQV_SLICE_STATE, ZQV_SLICE_DOWNLOAD_PENDING);
  else if (result == ZQV_CLOUD_STATUS_SLICE_ALREADY_DOWNLOADING)
    hlvContainerSet(slice, ZQV_SLICE_STATE, ZQV_SLICE_DOWNLOADING);
  else
    zqvCloudWatchLog(HLV_LOG_ERROR, "SLICE DOWNLOAD ERROR %s\n", statusText(result).c_str());
}

// A slice the server counts as pending whose download the UDM client no
// longer has goes back to the server, which makes it ready again.
void resetLostSlice(HLV_SSL* session, HLV_CONTAINER* job, const std::string& name) {
  zqvCloudWatchLog(HLV_LOG_TRACE, "Something wrong !!!.  Resetting job slice: '%s' to DOWNLOAD_READY state....\n",
          name.c_str());
  zqv_request::exchangeStatus(session, TARVELON_MSG_TYPE_CLOUD_RESET_DOWNLOAD_READY, job,
                              zqv_request::StatusForm::kTransport);
}

void perSlice(_CLOUD_DOWNLOAD_MANAGER_INFO* record, HLV_SSL* session, HLV_CONTAINER* job) {
  if (!(number(job, CLOUD_JOB_FLAGS2) & kFlags2SkipSlices)) {
    std::string qid = text(job, CLOUD_JOB_QID);
    // Slices stay listed while the job is watched: the pass that could
    // drop them does not run beside this one.
    std::vector<HLV_CONTAINER*> slices;
    bool pending = false;
    // The visit only collects pointers and looks for pending slices; the server exchanges follow
    // once it has returned, so no network wait happens inside it.
    record->slices.visitJob(qid.c_str(), [&](HLV_CONTAINER* slice) {
      slices.push_back(slice);
      pending = pending || number(slice, ZQV_SLICE_STATE) == ZQV_SLICE_DOWNLOAD_PENDING;
    });
    // A pending slice is reason enough to go on even when the server counts none as ready, because
    // its download may have been lost and need a reset.
    if (number(job, CLOUD_JOB_NUM_SLICES_READY) != 0 || pending) {
      std::string jobId = text(job, CLOUD_JOB_JOB_ID);
      for (HLV_CONTAINER* slice : slices) {
        // The same name is given to the transfer and used to look it up, so both must come from
        // zqvCloudSliceTransferName(); a different spelling would make a running download look
        // lost.
        std::string name = zqvCloudSliceTransferName(jobId.c_str(), number(slice, ZQV_SLICE_NUMBER));
        uint32_t state = number(slice, ZQV_SLICE_STATE);
        // A ready slice with flag 0x80 is passed over, and its state is left as it is.
        if (state == ZQV_SLICE_READY_FOR_DOWNLOAD && !(number(slice, ZQV_SLICE_FLAGS) & 0x80))
          downloadSlice(record, session, job, slice, name);
        else if (state == ZQV_SLICE_DOWNLOAD_PENDING && !zqvCloudUdmClientFindByUserId2(ZQV_UDM_DOWNLOAD, name.c_str()))
          resetLostSlice(session, job, name);
      }
    }
  }
  // Runs even when slices are skipped by flag or none is ready, so the statistics do not depend on
  // a download in this pass.
  allSlicesTest(record, session, job);
}

void byDeliveryMethod(_CLOUD_DOWNLOAD_MANAGER_INFO* record, HLV_SSL* session, HLV_CONTAINER* job) {
  bool finished = number(job, CLOUD_JOB_STATE) == kStateFinished;
  // Only methods 0 and 1 fetch images. Method 2 goes by the slice counts and not by the job state,
  // methods 4, 6, 7 and 8 wait for the finished state, and other values do nothing.
  switch (number(job, CLOUD_JOB_DELIVERY_METHOD)) {
    case 0:
      wholeJob(record, session, job);
      break;
    case 1:
      perSlice(record, session, job);
      break;
    case 2:
      allSlicesTest(record, session, job);
      break;
    case 4:
    case 7:
    case 8:
      if (finished) statisticsTest(record, session, job, kFlagStatisticsWhenAllIn);
      break;
    // Differs from the cases above in the flag it needs: kFlagStatisticsWhenFinished instead of
    // kFlagStatisticsWhenAllIn.
    case 6:
      if (finished) statisticsTest(record, session, job, kFlagStatisticsWhenFinished);
      break;
    default:
      break;
  }
}

// Other transfer types give 0, which postTransferEvent() passes on to zqvCloudEventCreate(); if
// that returns no event, nothing is posted.
uint32_t eventTypeOf(uint32_t transferType) {
  switch (transferType) {
    case 2:
      return ZQV_CLOUD_EVENT_JOB_IMAGES;
    case 3:
      return ZQV_CLOUD_EVENT_SLICE_IMAGES;
    case 4:
      return ZQV_CLOUD_EVENT_JOB_VIDEO;
    default:
      return 0;
  }
}

void postTransferEvent(uint32_t type, HLV_CONTAINER* transfer, uint32_t userValue, const char* text) {
  // Without an event list there is nobody to tell, so no event is built.
  if (!zqvCloudGetEventList()) return;
  HLV_CONTAINER* event = zqvCloudEventCreate(type);
  if (!event) return;
  std::string name = hlvContainerGetText(transfer, UDM_TRANSFER_USER_ID2);
  hlvContainerSet(event, CLOUD_APP_EVENT_JOB, name.c_str());
  hlvContainerSet(event, CLOUD_APP_EVENT_NAME, name.c_str());
  hlvContainerSet(event, CLOUD_APP_EVENT_PATH, hlvContainerGetText(transfer, UDM_TRANSFER_TARGET_PATH).c_str());
  hlvContainerSet(event, CLOUD_APP_EVENT_VALUE, userValue);
  hlvContainerSet(event, CLOUD_APP_EVENT_TEXT, text ? text : "");
  zqvCloudPostEvent(event);
}

// The result has at least one element, even for null or empty text, so a caller may read the first
// without a size check. Empty fields are kept: "a||b" gives "a", "" and "b", which keeps later
// fields in their places.
std::vector<std::string> splitBars(const char* text) {
  std::vector<std::string> parts;
  std::string all = text ? text : "";
  size_t start = 0;
  for (;;) {
    size_t bar = all.find('|', start);
    parts.push_back(all.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  return parts;
}

ZQV_CLOUD_STATUS queueBridgeSlice(HLV_SSL* session, HLV_CONTAINER* answer, const char* qid, const char* name,
                                  uint32_t priority, uint32_t slice, const std::string& target, uint32_t options) {
  std::string host = text(answer, ZQV_JOB_TRANSFER_HOST);
  uint32_t port = number(answer, ZQV_JOB_TRANSFER_PORT);
  // The registry is what the sync check trusts: only the signed-in
  // session's own server joins it, never a host a farm's answer names.
  const char* sessionHost = hlvSslGetHost(session);
  if (sessionHost && hlvStrCaseCmp(sessionHost, host.c_str()) == 0)
    zqvCloudUdmServerAdd(host.c_str(), port);
  else
    zqvCloudWatchLog(HLV_LOG_INFO, "Bridge server '%s' is not the session's: not registered\n", host.c_str());
  zqvCloudWatchLog(HLV_LOG_INFO, "Bridge Download from '%s'\n", host.c_str());
  // Becomes the callback's text and is split again in zqvCloudBridgeSliceDownloadDone(), so both
  // ends must keep the order host, port, target, as in "farm|4000|/out/a". It names the session's
  // server and not the bridge, because the slice state is reported there.
  std::string report = std::string(hlvSslGetHost(session) ? hlvSslGetHost(session) : "") + "|" +
                       std::to_string(hlvSslGetPort(session)) + "|" + target;
  std::string source = text(answer, ZQV_JOB_TRANSFER_SOURCE);
  // By now the caller has replaced the answer's output with the checked local folder; calling this
  // earlier would use the server's own path.
  std::string folder = text(answer, ZQV_JOB_TRANSFER_OUTPUT);
  // The account fields come from the answer here, while the direct download in
  // zqvCloudDownloadSliceSSL() uses those of its caller.
  ZQV_CLOUD_STATUS result = zqvCloudUdmClientTransfer(
      host.c_str(), port, ZQV_UDM_DOWNLOAD, kTypeFiles, priority, qid, name, answer,
      text(answer, ZQV_JOB_TRANSFER_CID).c_str(), text(answer, ZQV_JOB_TRANSFER_UID).c_str(),
      text(answer, ZQV_JOB_TRANSFER_LID).c_str(), source.c_str(), folder.c_str(),
      zqvCloudBridgeSliceDownloadDone, nullptr, slice, report.c_str(), options);
  if (result != ZQV_CLOUD_STATUS_OK)
    zqvCloudWatchLog(HLV_LOG_ERROR, "Bridge: zqvCloudDownloadSliceSSL()  %u %s %s\n", result, source.c_str(), folder.c_str());
  return result;
}

// The local folder of a slice: the answer's target checked below the
// account's roots. A relative target goes below the job's output folder as
// this client recorded it, or else below the caller's slice folder when
// that is a local folder (the frames window's choice, itself checked).
std::string sliceTarget(const char* cid, const char* kxd, const char* qid, const std::string& named,
                        const char* slicePath) {
  const char* what = "Slice download";
  std::string path = slicePath ? slicePath : "";
  // Needs a relative target, no recorded output folder and an absolute slice path. Then "beauty"
  // with "/home/frames" is checked as "/home/frames/beauty". In every other case, an empty target
  // included, zqvCloudServerTarget() decides; an empty result means the target is refused.
  if (!named.empty() && named[0] != '/' && zqvCloudSubmittedJobOutputFolder(qid ? qid : "").empty() &&
      !path.empty() && path[0] == '/')
    return zqvCloudServerFolder(cid ? cid : "", kxd ? kxd : "", path + "/" + named, what);
  return zqvCloudServerTarget(cid ? cid : "", kxd ? kxd : "", qid ? qid : "", named, what);
}

}  // namespace

// Job id "J12" and slice 7 give "J12 (slice:7)". The name also serves as the key by which a
// running slice download is found.
std::string zqvCloudSliceTransferName(const char* jobId, uint32_t slice) {
  return std::string(jobId ? jobId : "") + " (slice:" + std::to_string(slice) + ")";
}

void zqvCloudJobImagesDownload(_CLOUD_DOWNLOAD_MANAGER_INFO* record, HLV_CONTAINER* job) {
  if (!record || !job) return;
  if (imagesArrivePushed(*record)) return;
  uint32_t flags = number(job, CLOUD_JOB_FLAGS);
  // Either the job's own flag or the account's general setting is enough to switch downloads on.
  if (!(flags & kFlagAutoDownload) && !record->autoDownloads) return;
  if ((flags & kFlagIgnored) || zqvCloudCancelListContains(text(job, CLOUD_JOB_QID).c_str())) return;
  if (!outputFolderReady(job)) return;
  if (!(flags & kFlagForce) && ((number(job, CLOUD_JOB_FLAGS2) & kFlags2NoDownload) || (flags & kFlagStatisticsReported)))
    return;
  // Comes last of the local tests because it may create the job's folder below the designated
  // root. Only a job that passes it costs a connection.
  if (!eligible(*record, job)) return;
  zqv_request::Handle handle(record->host.c_str(), record->port);
  if (!handle) return;
  zqvCloudWatchLog(HLV_LOG_TRACE, "Checking download status JobId: '%s'....\n", text(job, CLOUD_JOB_JOB_ID).c_str());
  // The comparison needs both video bits: flags 0x60 pass, 0x20 alone does not. The result of the
  // video request is not looked at, so the images are handled whatever it was.
  if ((flags & kFlagVideo) == kFlagVideo && !(flags & kFlagNoVideo)) zqvCloudDownloadJobVideoSSL(handle.ssl(), job);
  byDeliveryMethod(record, handle.ssl(), job);
}

ZQV_CLOUD_STATUS zqvCloudJobStatisticsReport(_CLOUD_DOWNLOAD_MANAGER_INFO* record, HLV_SSL* session,
                                             HLV_CONTAINER* job) {
  // Only the record and the job are tested here; the session goes on to zqvCloudJobStatisticsSSL()
  // as it came.
  if (!record || !job) return ZQV_CLOUD_STATUS_NO_CONNECTION;
  ZQV_CLOUD_STATUS status = zqvCloudJobStatisticsSSL(session, text(job, CLOUD_JOB_QID).c_str(),
                                                     text(job, CLOUD_JOB_JOB_ID).c_str(), record->lid.c_str(),
                                                     record->cid.c_str(), record->kxd.c_str(), 0);
  if (status != ZQV_CLOUD_STATUS_OK) {
    zqvCloudWatchLog(HLV_LOG_ERROR, "SLICE STATS ERROR %s\n", statusText(status).c_str());
    return status;
  }
  // Set only after success, so a failed report leaves the flag clear and a later pass can try
  // again. The tag file follows the report, and trouble writing it does not change the returned
  // status.
  hlvContainerFlagSet2(job, CLOUD_JOB_FLAGS, kFlagStatisticsReported);
  if ((number(job, CLOUD_JOB_TAG_MASK) & kTagMaskAllImages) && !text(job, CLOUD_JOB_TAG_FOLDER_PATH).empty())
    writeTagFile(job);
  return status;
}

ZQV_CLOUD_STATUS zqvCloudDownloadSliceSSL(HLV_SSL* session, const char* cid, const char* kxd, const char* lid,
                                          const char* qid, const char* transferName, uint32_t priority,
                                          uint32_t slice, const char* slicePath) {
  if (!session) return ZQV_CLOUD_STATUS_NO_CONNECTION;
  // Held until the function returns, so it covers both the question to the server and the queueing
  // of the transfer on the same session.
  zqv_request::SessionLock lock(session);
  zqv_request::Record request(tarvelonContainerJobTransferRequest, {{ZQV_JOB_TRANSFER_CID, cid},
                                                                    {ZQV_JOB_TRANSFER_UID, kxd},
                                                                    {ZQV_JOB_TRANSFER_QID, qid},
                                                                    {ZQV_JOB_TRANSFER_SLICE, slice}});
  if (!request.get()) return ZQV_CLOUD_STATUS_NO_CONNECTION;
  ZQV_CLOUD_STATUS status = ZQV_CLOUD_STATUS_NO_CONNECTION;
  // The answer belongs to this function: each return after the null test below frees it first.
  HLV_CONTAINER* answer = zqvCloudSendConGetCon(session, TARVELON_MSG_TYPE_CLOUD_DOWNLOAD_SLICE, &status, nullptr,
                                                request.get());
  if (!answer) {
    zqvCloudWatchLog(HLV_LOG_ERROR, "zqvCloudDownloadSliceSSL(): NULL Return Container  Status: %u\n", status);
    // Success without the answer's folders queued nothing.
    return status == ZQV_CLOUD_STATUS_OK ? ZQV_CLOUD_STATUS_NO_CONNECTION : status;
  }
  if (status != ZQV_CLOUD_STATUS_OK) {
    zqvCloudWatchLog(HLV_LOG_ERROR, "zqvCloudDownloadSliceSSL():  Status: %u   Jid: '%s', SliceIndex: '%u'\n", status,
            transferName ? transferName : "", slice);
    hlvContainerFree(answer);
    return status;
  }
  // A transfer of this name is already known to the UDM client, so no second one is queued. OK
  // lets downloadSlice() mark the slice as pending, just as after a fresh start.
  if (zqvCloudUdmClientFindByUserId2(ZQV_UDM_DOWNLOAD, transferName)) {
    hlvContainerFree(answer);
    return ZQV_CLOUD_STATUS_OK;
  }
  uint32_t answerFlags = number(answer, ZQV_JOB_TRANSFER_FLAGS);
  uint32_t options = kSliceOptions | ((answerFlags & kAnswerSingleFile) ? kSliceOptionSingleFile : 0);
  std::string named = text(answer, ZQV_JOB_TRANSFER_OUTPUT);
  std::string folder = sliceTarget(cid, kxd, qid, named, slicePath);
  // An empty folder means the check refused the target; returning here keeps the server's
  // unchecked path away from the transfer.
  if (folder.empty()) {
    zqvCloudWatchLog(HLV_LOG_ERROR, "zqvCloudDownloadSliceSSL(): target '%s' of '%s' refused: not fetched\n",
                     named.c_str(), transferName ? transferName : "");
    hlvContainerFree(answer);
    return ZQV_CLOUD_STATUS_TARGET_FILE_WRITE_ERROR;
  }
  // From here on the record carries the checked folder, which queueBridgeSlice() reads back. The
  // server's own spelling lives on only in the local copy used for the target text.
  hlvContainerSet(answer, ZQV_JOB_TRANSFER_OUTPUT, folder.c_str());
  // This is text for the callback and not the place written to: "/out" with slice path "beauty"
  // gives "/out/beauty", in the server's terms.
  std::string target = slicePath && *slicePath ? named + "/" + slicePath : named;
  ZQV_CLOUD_STATUS result;
  if (answerFlags & kAnswerBridge) {
    result = queueBridgeSlice(session, answer, qid, transferName, priority, slice, target, options);
  } else {
    std::string source = text(answer, ZQV_JOB_TRANSFER_SOURCE);
    result = zqvCloudUdmClientTransferSSL(session, ZQV_UDM_DOWNLOAD, kTypeSliceImages, priority, qid, transferName,
                                          answer, cid, kxd, lid, source.c_str(), folder.c_str(),
                                          zqvCloudTransferDoneEvent, nullptr, slice, target.c_str(), options);
    if (result != ZQV_CLOUD_STATUS_OK)
      zqvCloudWatchLog(HLV_LOG_ERROR, "Farm: zqvCloudDownloadSliceSSL()  %u %s %s\n", result, source.c_str(), folder.c_str());
  }
  hlvContainerFree(answer);
  return result;
}

// For a slice, the text is the target string handed over when the transfer was queued, and the
// user value is the slice number.
void zqvCloudTransferDoneEvent(HLV_CONTAINER* transfer, void*, uint32_t userValue, const char* text) {
  postTransferEvent(eventTypeOf(number(transfer, UDM_TRANSFER_TYPE_OID)), transfer, userValue, text);
}

void zqvCloudBridgeSliceDownloadDone(HLV_CONTAINER* transfer, void*, uint32_t userValue, const char* text) {
  std::vector<std::string> parts = splitBars(text);
  std::string host = parts[0];
  // A missing or empty port field falls back to the setting: "farm||/out" reports to host "farm"
  // on the configured port.
  uint32_t port = parts.size() > 1 && !parts[1].empty()
                      ? static_cast<uint32_t>(std::strtoul(parts[1].c_str(), nullptr, 10))
                      : static_cast<uint32_t>(hlvSettingInt(HLV_SETTING_CLOUDAPI_BRIDGE_REPORT_PORT));
  std::string target = parts.size() > 2 ? parts[2] : "";
  uint32_t status = number(transfer, UDM_TRANSFER_LAST_STATUS);
  zqvCloudWatchLog(HLV_LOG_INFO, "Bridge Download Complete: Status '%s'\n", statusText(status).c_str());
  // Posted before the report is sent, so the event does not wait for the network.
  postTransferEvent(status == ZQV_CLOUD_STATUS_OK ? ZQV_CLOUD_EVENT_SLICE_IMAGES : ZQV_CLOUD_EVENT_SLICE_FAILED, transfer, userValue,
                    target.c_str());
  std::string qid = hlvContainerGetText(transfer, UDM_TRANSFER_USER_ID1);
  // The new state is 9 after a good download (8 + 1) and 8 after a failed one, so the server hears
  // of both. The flags field carries the transfer time here, and the slice number comes from the
  // callback's user value.
  zqv_request::none(host.c_str(), port, TARVELON_MSG_TYPE_BRIDGE_UPDATE_SLICE_STATE, tarvelonContainerRequest,
                    {{ZQV_REQUEST_JOB_ID, qid.c_str()},
                     {ZQV_REQUEST_SLICE, userValue},
                     {ZQV_REQUEST_NEW_STATE, kBridgeSliceDone + (status == ZQV_CLOUD_STATUS_OK ? 1u : 0u)},
                     {ZQV_REQUEST_BYTES, hlvContainerGetUint64(transfer, UDM_TRANSFER_BYTES_TRANSFERRED)},
                     {ZQV_REQUEST_FLAGS, number(transfer, UDM_TRANSFER_TRANSFER_TIME)}});
}
