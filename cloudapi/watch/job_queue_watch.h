// The job-queue watch: a local copy of each signed-in account's jobs and
// their slices, refreshed from the server in the background.
//
// One record (_CLOUD_DOWNLOAD_MANAGER_INFO, watch_record.h) exists per CID
// and KXD name while their session lasts; a later sign-in with the same pair
// reuses it whatever server the new session uses, until the session ends
// (zqvCloudEndDownloadManager). Records are never freed. Each record has one
// detached thread "CLOUD_JOB_QUEUE_THREAD" that runs check passes: a full
// one first (change mark 0, all jobs), then incremental ones (the watched
// QIDs and the highest SqlLastUpdateTime) about every 6 s, a slow pass
// being followed by a random pause below its own duration (at most 59 s).
//
// A pass (message 247) merges the changed jobs into the record on
// "PTHREAD_CAPI_JOB_QUEUE_CHECK" workers (one per logical processor), which
// refresh the slices (268) of every job in the render queue or later and
// hand it to the image-download decision (job_downloads.h). Jobs the server
// reports gone, and jobs on the cancellation list, leave every list and are
// archived in the recent-jobs table.
//
// Locks, always taken in this order: the cloud API mutex (held by the
// fetch for its whole run, network included), the display lock, a record's
// job-list mutex, a record's slice-list mutex. Passes of records of one
// server host never overlap (a named lock of the host). Log lines go to the
// cloud API log, channel KXD_API.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "halvex/container/container.h"
#include "tarvelon/layouts/answer_records.h"

struct HLV_CONTAINER;
struct HLV_LIST;
struct HLV_SSL;
struct _CLOUD_DOWNLOAD_MANAGER_INFO;

// SLICE_STATE values the watch and the downloads act on.
enum : uint32_t {
  ZQV_SLICE_READY_FOR_DOWNLOAD = 5,
  ZQV_SLICE_DOWNLOAD_PENDING = 6,
  ZQV_SLICE_DOWNLOADING = 7,
  ZQV_SLICE_DOWNLOAD_COMPLETE = 9,
};

// Job states: the render queue, and the last staging state.
constexpr uint32_t ZQV_JOB_STATE_RENDER_QUEUE = 9;
constexpr uint32_t ZQV_JOB_STATE_LAST_STAGING = 8;

// Flags bits the watch acts on.
constexpr uint32_t ZQV_JOB_FLAG_AUTO_DOWNLOAD = 0x1;
constexpr uint32_t ZQV_JOB_FLAG_IGNORED = 0x2;
constexpr uint32_t ZQV_JOB_FLAG_ALL_SLICES_DOWNLOADED = 0x8000;
// Flags4: the job's output folder goes with the job.
constexpr uint32_t ZQV_JOB_FLAG4_REMOVE_OUTPUT = 0x20000;
// Flags3: the job left the watch.
constexpr uint32_t ZQV_JOB_FLAG3_ARCHIVED = 0x800;

// Called once after each sign-in with the open session. Registers the
// session's server as a UDM server; then, unless a record of the CID and
// KXD name exists or an argument is null, makes the record (client types
// 0, 1, 3, 4 and 5 only) and starts its thread. The session is only read.
void zqvCloudStartDownloadManager(HLV_SSL* session, const char* cid, const char* kxd, const char* lid);
// The session of the CID and KXD name at host:port ended: its record stops
// (its thread ends after the pass under way, checks do nothing) and leaves
// the list, so that finding the pair gives null and a later sign-in makes a
// new record. The record stays in memory for those that hold it.
void zqvCloudEndDownloadManager(const char* host, uint32_t port, const char* cid, const char* kxd);
// The first record of the CID (and of the KXD name when given), letter case
// ignored; null for a null CID or when none matches.
_CLOUD_DOWNLOAD_MANAGER_INFO* zqvCloudFindDownloadManager(const char* cid, const char* kxd);

// One check pass (also run by the "jobUpdated" server request on a thread
// of its own). 1 when it ran, 0 when a pass for the same host held the
// named lock (skipped) or the record is null or ended.
int zqvCloudJobQueueCheck(_CLOUD_DOWNLOAD_MANAGER_INFO* record, int full);
// The fetch of a pass on an open connection: drops cancelled and gone jobs,
// asks for the changed ones. A new container list of them (the caller
// destroys it), or null (no request sent, no answer, no job table).
HLV_LIST* zqvCloudJobQueueFetch(HLV_SSL* connection, _CLOUD_DOWNLOAD_MANAGER_INFO* record, int full);
// Stores a job that leaves the watch in the recent-jobs table: DeletionTime
// now, Flags3 0x800 set, its event list, sync logs and sync upload list
// cleared. The job stays the caller's.
void zqvCloudJobArchive(HLV_CONTAINER* job);

// Adds a job the server accepted for the record's CID: a copy joins the job
// and display lists unless a job of its QID is shown already; the
// submission is counted either way. 0 when no record has the CID.
int zqvCloudWatchAddSubmittedJob(const char* cid, HLV_CONTAINER* job);

// For the interface's copies: visit for each job of the display list of the
// CID's record, holding the display lock; for each slice of its slice list,
// holding that list's mutex. False when no record has the CID.
bool zqvCloudWatchVisitDisplay(const char* cid, const std::function<void(HLV_CONTAINER*)>& visit);
bool zqvCloudWatchVisitSlices(const char* cid, const std::function<void(HLV_CONTAINER*)>& visit);

// Calls visit for each record in the order they were made (a snapshot of
// the manager list: records are never freed).
void zqvCloudWatchVisitRecords(const std::function<void(_CLOUD_DOWNLOAD_MANAGER_INFO*)>& visit);

// A job the server reports changed ("jobUpdate" over QUIC): its new
// container (the watch then owns or frees it) is copied into the watched job
// of its QID, else it joins the job list and the display list, as a job
// the client submitted does. A cancel takes the job of the QID out of every
// list and frees it. Null arguments do nothing (a given job is freed).
void zqvCloudWatchServerUpdate(_CLOUD_DOWNLOAD_MANAGER_INFO* record, HLV_CONTAINER* job);
void zqvCloudWatchServerCancel(_CLOUD_DOWNLOAD_MANAGER_INFO* record, const char* qid);

// Makes and lists a record without starting its thread (tests and the
// benchmark run its passes themselves); an existing record of the pair is
// returned as it is. Null for a null argument.
_CLOUD_DOWNLOAD_MANAGER_INFO* _zqvCloudDownloadManagerAdd(const char* host, uint32_t port, const char* cid,
                                                          const char* kxd, const char* lid);
// The merge of a pass's fetched jobs into the record, with its workers (as
// zqvCloudJobQueueCheck runs it after the fetch). The list is emptied.
void _zqvCloudJobQueueMerge(_CLOUD_DOWNLOAD_MANAGER_INFO* record, HLV_LIST* fetched, int full);

// Where the slice refresh gets its 268 answer: by default a new connection
// handle to the record's server. The benchmark replaces it; null restores
// the default. The answer is the caller's to free.
typedef HLV_CONTAINER* (*ZQV_WATCH_SLICE_SOURCE)(_CLOUD_DOWNLOAD_MANAGER_INFO* record, const char* qid,
                                                  uint64_t highestMark, const void* marks, size_t length);
void _zqvCloudWatchSetSliceSource(ZQV_WATCH_SLICE_SOURCE source);
// The slice refresh of one watched job.
void zqvCloudJobSliceRefresh(_CLOUD_DOWNLOAD_MANAGER_INFO* record, HLV_CONTAINER* job);
