/*
 * Keeps a list of records, one per account pair, and for the watched client types runs a polling
 * thread on a record that mirrors the server's job queue. A pass goes from zqvCloudJobQueueCheck
 * to zqvCloudJobQueueFetch, which settles cancellations and exchanges the queue request, and on to
 * _zqvCloudJobQueueMerge, whose workers update or add jobs and then refresh slices and start image
 * downloads. Submitted jobs and changes pushed by the server enter the same lists through the
 * functions at the end. Three locks divide the state: the manager mutex for the record lists, the
 * cloud API mutex for the cancellation list, and the display lock for what the interface walks.
 * Where the last two nest, the API mutex is taken first.
 */
#include "cloudapi/watch/job_queue_watch.h"

#include <algorithm>
#include <cstdarg>
#include <climits>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "cloudapi/core/cloud_api.h"
#include "cloudapi/core/handoffs.h"
#include "cloudapi/core/op_client.h"
#include "cloudapi/core/recent_jobs.h"
#include "cloudapi/core/request_pattern.h"
#include "cloudapi/core/requests_jobs.h"
#include "cloudapi/watch/job_downloads.h"
#include "cloudapi/watch/watch_log.h"
#include "cloudapi/watch/watch_record.h"
#include "halvex/container/container_list.h"
#include "halvex/core/clock.h"
#include "halvex/core/list.h"
#include "halvex/core/log.h"
#include "halvex/core/named_lock.h"
#include "halvex/core/settings.h"
#include "halvex/core/strings.h"
#include "halvex/core/strlist.h"
#include "halvex/core/thread.h"
#include "halvex/files/files.h"
#include "halvex/util/sqlite/sqlite.h"
#include "halvex/util/sync/machine.h"
#include "halvex/util/text/strings.h"
#include "halvex/core/stop.h"
#include "tarvelon/layouts/layouts.h"
#include "tarvelon/names/names.h"
#include "tarvelon/protocol/msg_types.h"
#include "tarvelon/ssl/ssl.h"
#include "tarvelon/transfer/transfer.h"

namespace {

// A bit of QUEUE_LIST_FLAGS: only the watched QIDs and the changes since the mark.
constexpr uint32_t kQueueFlagIncremental = 0x20000;

// ---------------------------------------------------------------------------
// The manager list

struct Managers {
  // Guards both vectors, but not the contents of the records they point to.
  std::mutex mutex;
  std::vector<_CLOUD_DOWNLOAD_MANAGER_INFO*> records;
  // Records of ended sessions: windows and threads may still hold them.
  std::vector<_CLOUD_DOWNLOAD_MANAGER_INFO*> ended;
};
// The list is allocated once and never deleted, so threads still running while the process exits
// do not meet a destroyed mutex or vector.
Managers& managers() {
  static Managers* list = new Managers;
  return *list;
}

// Needs the manager mutex held. Case is ignored, and a null kxd matches the first record made for
// the cid. Host and port are not compared, so a pair has a single active record even if it is
// asked for with another host.
_CLOUD_DOWNLOAD_MANAGER_INFO* findLocked(const char* cid, const char* kxd) {
  for (_CLOUD_DOWNLOAD_MANAGER_INFO* record : managers().records)
    if (hlvStrCaseCmp(record->cid.c_str(), cid) == 0 && (!kxd || hlvStrCaseCmp(record->kxd.c_str(), kxd) == 0))
      return record;
  return nullptr;
}

// The record of the pair, made when missing (*made tells).
_CLOUD_DOWNLOAD_MANAGER_INFO* addRecord(const char* host, uint32_t port, const char* cid, const char* kxd,
                                        const char* lid, bool* made) {
  *made = false;
  if (!host || !cid || !kxd || !lid) return nullptr;
  std::lock_guard<std::mutex> lock(managers().mutex);
  // Lookup and insertion share one lock hold, so two callers racing on the same pair get the same
  // record and just one of them sees *made true.
  if (_CLOUD_DOWNLOAD_MANAGER_INFO* existing = findLocked(cid, kxd)) return existing;
  auto* record = new _CLOUD_DOWNLOAD_MANAGER_INFO;
  record->host = host;
  record->port = port;
  record->cid = cid;
  record->kxd = kxd;
  record->lid = lid;
  managers().records.push_back(record);
  *made = true;
  return record;
}

// Accepts types 0, 1, 3, 4 and 5; type 2 and anything above 5 get no queue thread.
bool watchedClientType(uint32_t type) { return type <= 1 || (type >= 3 && type <= 5); }

// ---------------------------------------------------------------------------
// The queue thread

uint64_t scaledSeconds(HLV_SETTING_ID id) { return hlvScaleMs(static_cast<uint64_t>(hlvSettingInt(id)) * 1000); }

// The first pass is a full one, which is also what triggers the staging check; the later passes
// are incremental. Leaving the loop does not free the record, because windows and other threads
// may still hold it.
void* zqvCloudJobQueueThread(void* argument) {
  auto* record = static_cast<_CLOUD_DOWNLOAD_MANAGER_INFO*>(argument);
  zqvCloudJobQueueCheck(record, 1);
  uint64_t next = hlvTickMs64();
  while (!hlvStopRequested() && !record->ended) {
    uint64_t now = hlvTickMs64();
    if (now > next) {
      zqvCloudJobQueueCheck(record, 0);
      uint64_t after = hlvTickMs64();
      uint64_t took = after - now;
      // A quick pass is followed by the fixed interval, counted from its end. A slow one gets a
      // random pause below the smaller of its own duration and the limit. With unscaled settings
      // of 10 s per pass and a 60 s limit, a 4 s pass waits 10 s, a 25 s pass waits somewhere
      // under 25 s, and a 90 s pass somewhere under 60 s.
      if (took < scaledSeconds(HLV_SETTING_CLOUDAPI_WATCH_PASS_SECONDS)) {
        next = after + scaledSeconds(HLV_SETTING_CLOUDAPI_WATCH_PASS_SECONDS);
      } else {
        uint64_t limit = std::min(took, scaledSeconds(HLV_SETTING_CLOUDAPI_WATCH_PAUSE_LIMIT_SECONDS));
        // A limit setting of zero would make the modulo divide by zero, hence the test; the next
        // pass is then due at once.
        next = after + (limit ? hlvRandomUint() % limit : 0);
      }
    }
    // Sleeps one short tick rather than the whole pause, so a stop request or an ended record is
    // noticed within about a tick.
    hlvSleepUnlessStopped(static_cast<uint64_t>(hlvSettingInt(HLV_SETTING_CLOUDAPI_WATCH_TICK_MS)));
  }
  return nullptr;
}

// ---------------------------------------------------------------------------
// Jobs leaving the watch

// A gone job's output folder is removed only where the client makes test
// jobs: the folder's name comes from the server.
void removeTestJobOutput(HLV_CONTAINER* job) {
  std::string folder = hlvContainerGetText(job, CLOUD_JOB_USER_OUTPUT_DIR);
  std::string temp = zqvCloudTempPath();
  if (folder.empty() || temp.empty()) return;
  std::string testJobs = temp + "/" + hlvSettingText(HLV_SETTING_CLOUDAPI_TEST_JOBS_FOLDER);
  // realpath resolves symbolic links and ".." parts, so the comparison below works on the real
  // locations and not on the spelling the server sent. It gives null for a folder that does not
  // exist, and then there is nothing to remove.
  char* resolved = realpath(folder.c_str(), nullptr);
  char* base = realpath(testJobs.c_str(), nullptr);
  std::string real = resolved ? resolved : "";
  std::string root = base ? base : "";
  free(resolved);
  free(base);
  if (real.empty()) return;
  // The folder must lie strictly below the root. The size test keeps the root itself, and the '/'
  // test rejects siblings that share its prefix: with root "/tmp/t", the path "/tmp/t2/x" passes
  // the prefix comparison but has '2' at index 6 and is kept.
  if (root.empty() || real.size() <= root.size() || real.compare(0, root.size(), root) != 0 ||
      real[root.size()] != '/') {
    zqvCloudWatchLog(HLV_LOG_ERROR, "Output folder '%s' of job '%s' is not below the test jobs folder: kept\n",
            folder.c_str(), hlvContainerGetText(job, CLOUD_JOB_JOB_ID).c_str());
    return;
  }
  hlvFolderRemoveIfOlder(real.c_str(), 1, 1, 0);
}

// Takes the job of the QID out of every list of the record, archives and
// frees it. False when the record does not watch it.
bool dropJob(_CLOUD_DOWNLOAD_MANAGER_INFO* record, const std::string& qid, bool goneOnServer) {
  // Taking the job out of the list first decides ownership: a second caller with the same QID gets
  // null and returns false, so the job is archived and freed once. It must also be off the display
  // list before it is freed, since the interface walks those pointers.
  HLV_CONTAINER* job = record->jobs.take(qid.c_str());
  if (!job) return false;
  zqvCloudWatchDisplayRemove(*record, job);
  record->slices.removeJob(qid.c_str());
  // Callers pass goneOnServer as false for cancellations applied before the exchange, which leaves
  // the output folder alone at that point.
  if (goneOnServer && (hlvContainerInternalGetUint(job, CLOUD_JOB_FLAGS4) & ZQV_JOB_FLAG4_REMOVE_OUTPUT))
    removeTestJobOutput(job);
  zqvCloudJobArchive(job);
  hlvContainerFree(job);
  return true;
}

// A tick of 0 means that no listing has arrived yet, and this counts as old. zqvCloudJobQueueFetch
// therefore never stores 0.
bool listingIsOld(const _CLOUD_DOWNLOAD_MANAGER_INFO* record) {
  uint64_t last = record->lastListingTick;
  return last == 0 || hlvTickMs64() - last > scaledSeconds(HLV_SETTING_CLOUDAPI_WATCH_FULL_LIST_SECONDS);
}

// A full request carries no QIDs and mark 0. An incremental one carries the watched QIDs and their
// change mark, both read in one call.
HLV_CONTAINER* queueRequest(_CLOUD_DOWNLOAD_MANAGER_INFO* record, int full) {
  HLV_CONTAINER* request = tarvelonContainerQueueListRequest();
  if (!request) return nullptr;
  zqv_request::setFields(request, {{QUEUE_LIST_CID, record->cid.c_str()},
                                   {QUEUE_LIST_KXD, record->kxd.c_str()},
                                   {QUEUE_LIST_LID, record->lid.c_str()}});
  uint64_t mark = 0;
  if (!full) {
    std::string qids;
    record->jobs.changeMarks(&qids, &mark);
    hlvContainerSet(request, QUEUE_LIST_QIDS, qids.c_str());
  }
  size_t watched = record->jobs.count();
  // With few watched jobs and an old listing, the mark falls back to 0 while the QIDs stay in the
  // request. If the setting is 5, then 3 watched jobs trigger this once the listing is old,
  // whereas 9 jobs keep their mark.
  if (watched >= 1 && watched <= static_cast<size_t>(hlvSettingInt(HLV_SETTING_CLOUDAPI_WATCH_FULL_LIST_JOBS)) &&
      listingIsOld(record))
    mark = 0;
  hlvContainerSetUint64(request, QUEUE_LIST_CHANGE_MARK, mark);
  hlvContainerFlagSet2(request, QUEUE_LIST_FLAGS, kQueueFlagIncremental);
  return request;
}

// ---------------------------------------------------------------------------
// Workers

struct WorkerContext {
  // One context is shared by all the workers of a merge and lives on the stack of
  // _zqvCloudJobQueueMerge, which joins them before it returns.
  _CLOUD_DOWNLOAD_MANAGER_INFO* record;
  HLV_LIST* jobs;
  // Progress number for the log, atomic because several workers raise it. Updates advance it and
  // additions do not, so it can end below count.
  std::atomic<uint32_t> counter{0};
  int full;
  uint32_t count;
};

// Runs on a worker with neither the API mutex nor the display lock held, as the slice refresh goes
// to the server. It relies on the job states being ordered by number: anything below the render
// queue is skipped.
void afterRenderQueue(_CLOUD_DOWNLOAD_MANAGER_INFO* record, HLV_CONTAINER* job) {
  if (hlvContainerInternalGetUint(job, CLOUD_JOB_STATE) < ZQV_JOB_STATE_RENDER_QUEUE) return;
  zqvCloudJobSliceRefresh(record, job);
  zqvCloudJobImagesDownload(record, job);
}

// The new job joins the display list and the job list unless one of its
// QID is shown already; false (the job not taken) then.
bool addNewJob(_CLOUD_DOWNLOAD_MANAGER_INFO* record, HLV_CONTAINER* job) {
  std::string qid = hlvContainerGetText(job, CLOUD_JOB_QID);
  // The duplicate check and both appends happen under one lock hold; otherwise two threads
  // bringing the same QID could both find it absent and add it twice.
  std::lock_guard<std::mutex> lock(zqvCloudWatchDisplayLock());
  if (record->display.has(qid.c_str())) return false;
  // Every watched job declares the whole layout, so that the flags and
  // fields the watch writes are stored and archived.
  hlvContainerUpdateConInPlace(job, tarvelonContainerCloudJob);
  // The job list comes first: if it refuses the job, the display list has not been touched and
  // cannot be left pointing at a job the caller is about to free.
  if (!record->jobs.append(job)) return false;
  record->display.append(job);
  return true;
}

bool autoDownload(HLV_CONTAINER* job) {
  return (hlvContainerInternalGetUint(job, CLOUD_JOB_FLAGS) & ZQV_JOB_FLAG_AUTO_DOWNLOAD) != 0;
}

// Takes over the popped job: it is freed after its fields were copied, handed to the record's
// lists, or freed because it was not wanted.
void mergeJob(WorkerContext& context, HLV_CONTAINER* job) {
  _CLOUD_DOWNLOAD_MANAGER_INFO* record = context.record;
  std::string qid = hlvContainerGetText(job, CLOUD_JOB_QID);
  if (autoDownload(job)) record->autoDownloads = true;
  if (HLV_CONTAINER* watched = record->jobs.find(qid.c_str())) {
    // Copies into the watched container instead of replacing it, so pointers held by the display
    // list stay valid.
    hlvContainerCopy(watched, job);
    zqvCloudWatchLog(HLV_LOG_INFO, "[ %u of %u ] Job queue list: Updating '%s' State: '%s'....\n", context.counter.load(),
            context.count, hlvContainerGetText(watched, CLOUD_JOB_JOB_ID).c_str(),
            jobStateName(static_cast<JOB_STATE>(hlvContainerInternalGetUint(watched, CLOUD_JOB_STATE))));
    ++context.counter;
    hlvContainerFree(job);
    afterRenderQueue(record, watched);
    return;
  }
  // The ignored flag keeps a job from being added, but a job that is already watched was updated
  // above regardless of it.
  if (!(hlvContainerInternalGetUint(job, CLOUD_JOB_FLAGS) & ZQV_JOB_FLAG_IGNORED) && addNewJob(record, job)) {
    zqvCloudWatchLog(HLV_LOG_INFO, "[ %u of %u ] Job queue list: Adding '%s' ....\n", context.counter.load(), context.count,
            hlvContainerGetText(job, CLOUD_JOB_JOB_ID).c_str());
    afterRenderQueue(record, job);
    return;
  }
  hlvContainerFree(job);
}

// Workers share one list and pop until it is empty, so a slow job holds up one worker while the
// others go on with the rest.
void* zqvCloudJobQueueCheckWorker(void* argument) {
  auto& context = *static_cast<WorkerContext*>(argument);
  while (auto* job = static_cast<HLV_CONTAINER*>(hlvListPopHead(context.jobs))) mergeJob(context, job);
  return nullptr;
}

// Jobs of this account still staging when the client starts cannot finish
// their upload: they are cancelled once, in the record's first pass.
void zqvCloudCancelStagingJobs(_CLOUD_DOWNLOAD_MANAGER_INFO* record, HLV_LIST* fetched) {
  // Limited to client type 0 and skipped once a job has been submitted through this record,
  // because a job in staging may then be one that is really being uploaded.
  if (zqvCloudClientType() != 0 || record->stagingCheckDone || record->submissions) return;
  CStrList qids;
  HLV_LIST_POS position = nullptr;
  if (hlvListLock(fetched)) {
    // Walks the list without removing anything; the workers still need these jobs afterwards.
    while (auto* job = static_cast<HLV_CONTAINER*>(hlvListNext(fetched, &position))) {
      if (hlvContainerInternalGetUint(job, CLOUD_JOB_STATE) > ZQV_JOB_STATE_LAST_STAGING) continue;
      if (hlvStrCaseCmp(hlvContainerGetText(job, CLOUD_JOB_UID).c_str(), record->kxd.c_str()) != 0) continue;
      zqvCloudWatchLog(HLV_LOG_ERROR, "Job id '%s' is in staging state. Canceling ....\n",
              hlvContainerGetText(job, CLOUD_JOB_JOB_ID).c_str());
      qids.add(hlvContainerGetText(job, CLOUD_JOB_QID).c_str());
    }
    hlvListUnlock(fetched);
  }
  if (qids.count()) {
    {
      // The QIDs go on the local list before the server is contacted, so they are noted even if
      // the connection fails. The current merge may still add these jobs; the next pass drops them
      // in queueRequestLocked.
      std::lock_guard<std::mutex> lock(zqvCloudApiMutex());
      zqvCloudWatchLog(HLV_LOG_INFO, "Adding QIDs to local cancellation list.\n");
      zqvCloudCancelListAddLocked(qids.join());
    }
    zqv_request::Handle handle(record->host.c_str(), record->port);
    zqvCloudWatchLog(HLV_LOG_INFO, "Sending cancellation list to server\n");
    if (handle) {
      zqv_request::Record request(tarvelonContainerRequest,
                                  {{ZQV_REQUEST_TEXT, qids.join()}, {ZQV_REQUEST_TEXT2, "Wrong startup state."}});
      zqv_request::exchangeStatus(handle.ssl(), TARVELON_MSG_TYPE_CLOUD_CANCEL_JOBS, request.get(),
                                  zqv_request::StatusForm::kStatus);
    }
    for (size_t i = 0; i < qids.count(); ++i) {
      zqvCloudOpClientCancelByJob(qids.getAt(i));
      _zqvCloudUdmCancelJob(handle.ssl(), qids.getAt(i));
    }
  }
  // Set even when nothing was found or the server could not be reached, so the check is not
  // repeated for this record.
  record->stagingCheckDone = 1;
}

// ---------------------------------------------------------------------------
// Slices

HLV_CONTAINER* sliceListFromServer(_CLOUD_DOWNLOAD_MANAGER_INFO* record, const char* qid, uint64_t highestMark,
                                   const void* marks, size_t length) {
  // Opens a connection of its own for each call, as several workers may ask for slices of
  // different jobs at the same time.
  zqv_request::Handle handle(record->host.c_str(), record->port);
  if (!handle) return nullptr;
  ZQV_CLOUD_STATUS status = ZQV_CLOUD_STATUS_NO_CONNECTION;
  return zqvCloudSliceListSSL(handle.ssl(), qid, highestMark, marks, length, &status);
}

// Atomic because workers load it while _zqvCloudWatchSetSliceSource may be replacing it.
std::atomic<ZQV_WATCH_SLICE_SOURCE> g_sliceSource{sliceListFromServer};

void mergeSlices(_CLOUD_DOWNLOAD_MANAGER_INFO* record, HLV_CONTAINER* answer) {
  size_t length = 0;
  const void* table = hlvContainerBinaryGet(answer, SLICE_LIST_SLICES, &length);
  HLV_LIST* slices = table ? hlvContainerListFromStream(table, length) : nullptr;
  if (!slices) return;
  while (auto* slice = static_cast<HLV_CONTAINER*>(hlvListPopHead(slices))) {
    // Name and number are read for the log before the merge, which takes the slice over; it must
    // not be touched afterwards.
    std::string name = hlvContainerGetText(slice, ZQV_SLICE_JOB_NAME);
    uint32_t number = hlvContainerInternalGetUint(slice, ZQV_SLICE_NUMBER);
    bool updated = record->slices.merge(slice);
    zqvCloudWatchLog(HLV_LOG_INFO, updated ? "\tJobslice queue list: Updating '%s::%u' ....\n"
                                  : "\tJobslice queue list: Adding '%s::%u' ....\n",
            name.c_str(), number);
  }
  hlvContainerListDestroy(slices);
}

}  // namespace

// ---------------------------------------------------------------------------

void zqvCloudStartDownloadManager(HLV_SSL* session, const char* cid, const char* kxd, const char* lid) {
  const char* host = hlvSslGetHost(session);
  if (!host) return;
  uint32_t port = hlvSslGetPort(session);
  // Registered before the client type is tested, so clients without a queue thread have the
  // transfer server too.
  zqvCloudUdmServerAdd(host, port);
  if (!watchedClientType(zqvCloudClientType())) return;
  bool made = false;
  _CLOUD_DOWNLOAD_MANAGER_INFO* record = addRecord(host, port, cid, kxd, lid, &made);
  // False both for a missing argument and for a pair that already has a record, so repeated calls
  // do not start a second thread on one record.
  if (!made) return;
  if (hlvThreadStart("CLOUD_JOB_QUEUE_THREAD", zqvCloudJobQueueThread, record) != 0)
    zqvCloudWatchLog(HLV_LOG_ERROR, "Cannot start CLOUD_JOB_QUEUE_THREAD CLI: %s\n", kxd);
}

// Makes or finds the record without starting a thread. A later zqvCloudStartDownloadManager for
// the same pair finds this record and starts none either.
_CLOUD_DOWNLOAD_MANAGER_INFO* _zqvCloudDownloadManagerAdd(const char* host, uint32_t port, const char* cid,
                                                          const char* kxd, const char* lid) {
  bool made = false;
  return addRecord(host, port, cid, kxd, lid, &made);
}

_CLOUD_DOWNLOAD_MANAGER_INFO* zqvCloudFindDownloadManager(const char* cid, const char* kxd) {
  if (!cid) return nullptr;
  std::lock_guard<std::mutex> lock(managers().mutex);
  return findLocked(cid, kxd);
}

// Here host and port must match as well, unlike in the lookup. The record is marked and moved, not
// freed: its thread sees the flag at its next tick, and a later start for the pair makes a fresh
// record.
void zqvCloudEndDownloadManager(const char* host, uint32_t port, const char* cid, const char* kxd) {
  if (!host || !cid || !kxd) return;
  Managers& list = managers();
  std::lock_guard<std::mutex> lock(list.mutex);
  for (auto at = list.records.begin(); at != list.records.end();) {
    _CLOUD_DOWNLOAD_MANAGER_INFO* record = *at;
    if (hlvStrCaseCmp(record->cid.c_str(), cid) != 0 || hlvStrCaseCmp(record->kxd.c_str(), kxd) != 0 ||
        hlvStrCaseCmp(record->host.c_str(), host) != 0 || record->port != port) {
      ++at;
      continue;
    }
    record->ended = true;
    list.ended.push_back(record);
    at = list.records.erase(at);
  }
}

int zqvCloudJobQueueCheck(_CLOUD_DOWNLOAD_MANAGER_INFO* record, int full) {
  if (!record || record->ended) return 0;
  // The lock is named by host, so passes of different records on one host exclude each other too.
  // It is only tried: a busy host means 0 and no pass, with no waiting. A return of 1 says that a
  // pass ran, not that the server answered.
  HLV_NAMED_LOCK* lock = hlvNamedLockTry(record->host.c_str(), "zqvCloudJobQueueCheck");
  if (!lock) return 0;
  zqvCloudWatchLog(HLV_LOG_TRACE, "Checking server '%s' for new jobs CLI: %s....\n", record->host.c_str(),
          record->kxd.c_str());
  {
    zqv_request::Handle handle(record->host.c_str(), record->port);
    if (!handle) {
      zqvCloudWatchLog(HLV_LOG_ERROR, "Error checking server for new jobs CLI: %s....\n", record->kxd.c_str());
    } else if (HLV_LIST* fetched = zqvCloudJobQueueFetch(handle.ssl(), record, full)) {
      _zqvCloudJobQueueMerge(record, fetched, full);
      hlvContainerListDestroy(fetched);
    }
  }
  zqvCloudWatchLog(HLV_LOG_TRACE, ".... Checking complete.\n");
  hlvNamedLockRelease(lock);
  return 1;
}

namespace {

// The list work before the exchange: drops the locally cancelled jobs and
// builds the request, or null when there is nothing to ask (mutex held).
HLV_CONTAINER* queueRequestLocked(_CLOUD_DOWNLOAD_MANAGER_INFO* record, int full) {
  // Locally cancelled jobs leave the record before its QIDs are collected, so the request no
  // longer names them. The list itself is kept until an answer has arrived.
  for (const std::string& qid : zqvCloudCancelListSnapshotLocked()) dropJob(record, qid, false);
  {
    std::lock_guard<std::mutex> lock(zqvCloudWatchDisplayLock());
    // Repairs the display list when the counts differ, for example 3 jobs against 4 displayed:
    // entries the job list no longer holds are removed.
    if (record->jobs.count() != record->display.count())
      record->display.removeIf([record](HLV_CONTAINER* job) { return !record->jobs.holds(job); });
    zqvCloudWatchLog(HLV_LOG_TRACE, "Queue Sizes '%s':: Job: %zu : Slice: %zu : Display: %zu\n", record->host.c_str(),
            record->jobs.count(), record->slices.count(), record->display.count());
  }
  uint32_t counter1 = 0, counter2 = 0;
  zqvCloudLastQueueCounters(&counter1, &counter2);
  // With nothing watched, no full pass and both counters at zero, the exchange is skipped
  // altogether.
  if (record->jobs.count() == 0 && !full && counter1 == 0 && counter2 == 0) return nullptr;
  return queueRequest(record, full);
}

}  // namespace

namespace {

// Accepts a null list, since an answer need not contain a job table. The walk only remembers the
// match, the last one if several share the QID, and the removal waits until the walk is over.
void dropListedJob(HLV_LIST* jobs, const std::string& qid) {
  if (!jobs) return;
  HLV_LIST_POS position = nullptr;
  HLV_CONTAINER* found = nullptr;
  if (!hlvListLock(jobs)) return;
  while (auto* job = static_cast<HLV_CONTAINER*>(hlvListNext(jobs, &position)))
    if (hlvStrCaseCmp(hlvContainerGetText(job, CLOUD_JOB_QID).c_str(), qid.c_str()) == 0) found = job;
  hlvListUnlock(jobs);
  if (found) hlvListRemoveItem(jobs, found);
}

}  // namespace

// Works in three steps: build the request under the API mutex, exchange without it, then take it
// again to apply the answer. The cancellation list can grow in between, so it is read afresh
// afterwards. Without an answer the list stays as it is for the next pass.
HLV_LIST* zqvCloudJobQueueFetch(HLV_SSL* connection, _CLOUD_DOWNLOAD_MANAGER_INFO* record, int full) {
  if (!connection || !record) return nullptr;
  HLV_CONTAINER* request = nullptr;
  {
    std::lock_guard<std::mutex> apiLock(zqvCloudApiMutex());
    request = queueRequestLocked(record, full);
  }
  if (!request) return nullptr;
  // The exchange runs outside the cloud API mutex: a slow farm must not
  // hold up whoever else takes it (the window among them).
  ZQV_CLOUD_STATUS status = ZQV_CLOUD_STATUS_NO_CONNECTION;
  HLV_CONTAINER* answer = zqvCloudQueueListForUserSSL(connection, request, &status, nullptr);
  hlvContainerFree(request);
  if (!answer) return nullptr;

  std::lock_guard<std::mutex> apiLock(zqvCloudApiMutex());
  HLV_LIST* result = nullptr;
  size_t length = 0;
  if (const void* table = hlvContainerBinaryGet(answer, QUEUE_LIST_JOBS, &length)) {
    result = hlvContainerListFromStream(table, length);
    if (result) {
      record->lastListingTime = hlvTimeSeconds();
      // At least 1, because listingIsOld reads 0 as never listed.
      record->lastListingTick = std::max<uint64_t>(1, hlvTickMs64());
    }
  }
  // QIDs named by the server join the local cancellations, so one loop removes both kinds from the
  // record and from the fetched list.
  zqvCloudCancelListAddLocked(hlvContainerGetText(answer, QUEUE_LIST_QIDS).c_str());
  // A job cancelled while this answer was on its way leaves the answer too:
  // the farm listed it before it heard of the cancellation.
  for (const std::string& qid : zqvCloudCancelListSnapshotLocked()) {
    dropJob(record, qid, true);
    dropListedJob(result, qid);
  }
  // Cleared in the same lock hold as the snapshot above; a QID added between the two would
  // otherwise be lost without having been applied.
  zqvCloudCancelListClearLocked();
  hlvContainerFree(answer);
  return result;
}

void _zqvCloudJobQueueMerge(_CLOUD_DOWNLOAD_MANAGER_INFO* record, HLV_LIST* fetched, int full) {
  if (!record || !fetched) return;
  if (full) zqvCloudCancelStagingJobs(record, fetched);
  // Recomputed from the watched and the fetched jobs together, so the flag can also fall back to
  // false. It has to be settled before the workers start, because they empty the fetched list.
  bool autoDownloads = record->jobs.anyFlag(ZQV_JOB_FLAG_AUTO_DOWNLOAD);
  HLV_LIST_POS position = nullptr;
  if (!autoDownloads && hlvListLock(fetched)) {
    while (auto* job = static_cast<HLV_CONTAINER*>(hlvListNext(fetched, &position)))
      autoDownloads = autoDownloads || autoDownload(job);
    hlvListUnlock(fetched);
  }
  record->autoDownloads = autoDownloads;
  WorkerContext context;
  context.record = record;
  context.jobs = fetched;
  context.full = full;
  // Counted before the workers start popping, so the log shows the full total.
  context.count = static_cast<uint32_t>(hlvListCount(fetched));
  unsigned workers = hlvHardwareThreads();
  // A result of 0 is treated as an unknown processor count, and two workers are used.
  if (workers == 0) workers = 2;
  std::vector<HLV_THREAD*> threads;
  for (unsigned i = 0; i < workers; ++i) {
    HLV_THREAD* thread = nullptr;
    if (hlvThreadCreate(&thread, "PTHREAD_CAPI_JOB_QUEUE_CHECK", nullptr, zqvCloudJobQueueCheckWorker, &context) == 0)
      threads.push_back(thread);
  }
  // All started workers must finish here: they use the context on this stack, and the caller
  // destroys the fetched list right after the return.
  for (HLV_THREAD* thread : threads) hlvThreadJoin(thread, nullptr);
}

// Changes the job itself and not a copy, so it is meant for a job that has already left the lists,
// as in dropJob. The caller still owns it afterwards.
void zqvCloudJobArchive(HLV_CONTAINER* job) {
  if (!job) return;
  hlvContainerSet(job, CLOUD_JOB_DELETION_TIME, hlvTimeSeconds());
  hlvContainerFlagSet2(job, CLOUD_JOB_FLAGS3, ZQV_JOB_FLAG3_ARCHIVED);
  // The bulky fields are emptied before the insert, which keeps them out of the stored row.
  for (HLV_CONTAINER_OID large : {CLOUD_JOB_EVENT_LIST, CLOUD_JOB_SYNC_LOG, CLOUD_JOB_SYNC_UPLOAD_LIST,
                                  CLOUD_JOB_SYNC_LOG_CLIENT})
    hlvContainerClear(job, large);
  if (hlvSqliteTable* table = zqvCloudRecentJobsTable()) hlvSqliteTableInsert(table, job);
}

int zqvCloudWatchAddSubmittedJob(const char* cid, HLV_CONTAINER* job) {
  _CLOUD_DOWNLOAD_MANAGER_INFO* record = zqvCloudFindDownloadManager(cid, nullptr);
  if (!record || !job) return 0;
  // The record gets its own copy, freed again if its QID is already shown; the caller keeps the
  // job it passed in.
  HLV_CONTAINER* copy = _hlvContainerDup(job);
  if (copy && autoDownload(copy)) record->autoDownloads = true;
  if (copy && !addNewJob(record, copy)) hlvContainerFree(copy);
  // Counted even when the copy was not added, since any submission must switch off the cancelling
  // of staging jobs.
  ++record->submissions;
  return 1;
}

void _zqvCloudWatchSetSliceSource(ZQV_WATCH_SLICE_SOURCE source) {
  g_sliceSource = source ? source : sliceListFromServer;
}

// Sends the server what is known about each slice and merges its answer. A job with 3 slices,
// where slice 1 has mark 40 and slice 3 has mark 55, gives marks {40, 0, 55}, highest 55 and a
// table of 24 bytes; 0 stands for a slice not yet seen.
void zqvCloudJobSliceRefresh(_CLOUD_DOWNLOAD_MANAGER_INFO* record, HLV_CONTAINER* job) {
  if (!record || !job) return;
  uint32_t slices = hlvContainerInternalGetUint(job, CLOUD_JOB_NUM_SLICES);
  if ((hlvContainerInternalGetUint(job, CLOUD_JOB_FLAGS) & ZQV_JOB_FLAG_IGNORED) || slices == 0) return;
  std::string qid = hlvContainerGetText(job, CLOUD_JOB_QID);
  zqvCloudWatchLog(HLV_LOG_TRACE, "Checking server for new slices JobId: '%s'....\n",
          hlvContainerGetText(job, CLOUD_JOB_JOB_ID).c_str());
  std::vector<uint64_t> marks(slices, 0);
  std::vector<bool> downloaded(slices, false);
  uint64_t highest = 0;
  record->slices.visitJob(qid.c_str(), [&](HLV_CONTAINER* slice) {
    uint32_t number = hlvContainerInternalGetUint(slice, ZQV_SLICE_NUMBER);
    uint64_t mark = hlvContainerGetUint64(slice, ZQV_SLICE_MARK);
    highest = std::max(highest, mark);
    // Slice numbers start at 1. One outside the job's range still counts towards the highest mark
    // but has no place in the tables.
    if (number < 1 || number > slices) return;
    marks[number - 1] = mark;
    if (hlvContainerInternalGetUint(slice, ZQV_SLICE_STATE) == ZQV_SLICE_DOWNLOAD_COMPLETE) downloaded[number - 1] = true;
  });
  // Judged from the slices known before this request, so a slice completed later is counted at the
  // next refresh. Downloads are noted per number, so a duplicate entry counts once.
  if (std::count(downloaded.begin(), downloaded.end(), true) == static_cast<long>(slices))
    hlvContainerFlagSet2(job, CLOUD_JOB_FLAGS, ZQV_JOB_FLAG_ALL_SLICES_DOWNLOADED);
  HLV_CONTAINER* answer = g_sliceSource.load()(record, qid.c_str(), highest, marks.data(),
                                               marks.size() * sizeof(uint64_t));
  if (!answer) return;
  mergeSlices(record, answer);
  hlvContainerFree(answer);
}

// ---------------------------------------------------------------------------
// The interface's copies

bool zqvCloudWatchVisitDisplay(const char* cid, const std::function<void(HLV_CONTAINER*)>& visit) {
  // The visitor runs with the display lock held. That mutex is not recursive, so a visitor that
  // calls back into this function or adds a job would deadlock.
  _CLOUD_DOWNLOAD_MANAGER_INFO* record = zqvCloudFindDownloadManager(cid, nullptr);
  if (!record) return false;
  std::lock_guard<std::mutex> lock(zqvCloudWatchDisplayLock());
  for (HLV_CONTAINER* job : record->display.items()) visit(job);
  return true;
}

bool zqvCloudWatchVisitSlices(const char* cid, const std::function<void(HLV_CONTAINER*)>& visit) {
  _CLOUD_DOWNLOAD_MANAGER_INFO* record = zqvCloudFindDownloadManager(cid, nullptr);
  if (!record) return false;
  record->slices.visit(visit);
  return true;
}

void zqvCloudWatchVisitRecords(const std::function<void(_CLOUD_DOWNLOAD_MANAGER_INFO*)>& visit) {
  std::vector<_CLOUD_DOWNLOAD_MANAGER_INFO*> records;
  {
    // Only the pointers are copied under the mutex, so a visitor may look up or end a record
    // without deadlocking. A record ended meanwhile is still visited, and its pointer stays valid
    // because ended records are kept.
    std::lock_guard<std::mutex> lock(managers().mutex);
    records = managers().records;
  }
  for (_CLOUD_DOWNLOAD_MANAGER_INFO* record : records) visit(record);
}

// ---------------------------------------------------------------------------
// Changes the server pushes

void zqvCloudWatchServerCancel(_CLOUD_DOWNLOAD_MANAGER_INFO* record, const char* qid) {
  if (!record || !qid) return;
  HLV_CONTAINER* job = record->jobs.take(qid);
  if (!job) return;
  zqvCloudWatchDisplayRemove(*record, job);
  record->slices.removeJob(qid);
  hlvContainerFree(job);
}

// Owns the passed job on every path: it is freed, or handed to the record by addNewJob.
void zqvCloudWatchServerUpdate(_CLOUD_DOWNLOAD_MANAGER_INFO* record, HLV_CONTAINER* job) {
  if (!record || !job) {
    hlvContainerFree(job);
    return;
  }
  std::string qid = hlvContainerGetText(job, CLOUD_JOB_QID);
  {
    // Held during the copy, so the interface does not read a half-updated job. The block has to
    // close before addNewJob, which takes the same mutex.
    std::lock_guard<std::mutex> lock(zqvCloudWatchDisplayLock());
    if (HLV_CONTAINER* watched = record->display.has(qid.c_str()) ? record->jobs.find(qid.c_str()) : nullptr) {
      zqvCloudWatchLog(HLV_LOG_INFO, "Updating job ...\n");
      hlvContainerCopy(watched, job);
      hlvContainerFree(job);
      return;
    }
  }
  zqvCloudWatchLog(HLV_LOG_INFO, "Adding job ...\n");
  // The lock was released in between, so another thread may have added the QID by now; addNewJob
  // checks again and the pushed job is then freed.
  if (!addNewJob(record, job)) hlvContainerFree(job);
}
