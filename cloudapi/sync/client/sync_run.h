// The folder-sync client's runs (delivery method 8): the request layer on
// the server's sync port, the upload attempts, the scan/check/send pipeline
// and the sync check with its reports. The run object is UDM_SYNC_CLIENT
// (sync_client.h).
//
// Connections. A run speaks to (record host, setting port.udm_sync: 17393)
// over one CLOUD_TRANSFER handle; every sub-command is a
// TARVELON_MSG_TYPE_CLOUD_UDM_SYNC (198) message whose payload is a sync
// request container (tarvelonContainerUdmSyncRequest) and whose answer is one
// such container, its status in 0x10002 (1 OK, 131 the server already holds
// the file). Job states (573) and progress commands go on connections of
// their own.
//
// Process-wide limits (counting gates): 10 live upload clients, 50 requests
// in flight, 3 files sending data at once.
//
// Threads. zqvCloudUdmSyncUpload and zqvCloudUdmSyncCheck run on the
// caller's thread and start the pipeline threads they join before they
// return. The keep-alive thread (detached, started by the first client)
// stamps the record of every client that is inside a request or a list scan
// every 5 s (setting sync_client.keep_alive_ms), so that the download watchdog (180
// s without a stamp) leaves a busy run alone. Every call below may come from
// any thread; the client's counters are updated atomically.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "cloudapi/sync/sync_client.h"
#include "tarvelon/layouts/requests.h"

class CStore;
class hlvCountGate;

// UDM_SYNC_OP sub-commands the client sends (tarvelon/names/names.h).
enum : uint32_t {
  ZQV_SYNC_OP_INIT = 0,
  ZQV_SYNC_OP_UPLOAD_LIST = 1,
  ZQV_SYNC_OP_UPLOAD = 2,
  ZQV_SYNC_OP_DOWNLOAD_LIST = 3,
  ZQV_SYNC_OP_DOWNLOAD_DIR = 4,   // the record's source is a folder
  ZQV_SYNC_OP_DOWNLOAD_FILE = 5,
  ZQV_SYNC_OP_REMOVE_LIST = 6,
  ZQV_SYNC_OP_COMPLETE = 8,
  ZQV_SYNC_OP_RENAME_LIST = 9,
  ZQV_SYNC_OP_CHECK_LIST = 10,
  ZQV_SYNC_OP_UPLOAD_FILE = 11,  // counter only: lost data pieces
  ZQV_SYNC_OP_UPLOAD_CRC = 12,   // counter only
  ZQV_SYNC_OP_UPLOAD_NONE = 13,  // counter only: a try without uploads
  ZQV_SYNC_OP_UPLOAD_PACK_FILE = 14,
};

// Request flags (0x10005).
enum : uint32_t {
  ZQV_SYNC_REQ_FLAG_PREPARED = 0x1,      // INIT: the record brings prepared lists
  ZQV_SYNC_REQ_FLAG_FINAL = 0x8,         // COMPLETE: no try follows
  ZQV_SYNC_REPLY_FLAG_NOTHING = 0x4,     // CHECK_LIST: nothing synced
  ZQV_SYNC_REPLY_FLAG_PACKING = 0x20,    // INIT: packing supported
  ZQV_SYNC_REPLY_FLAG_COMPRESS = 0x40,   // INIT: compress pack entries
};
// Sync file record flags (UDM_SYNC_FILE_FLAGS).
enum : uint32_t {
  ZQV_SYNC_FILE_NOT_FILE = 0x1,
  ZQV_SYNC_FILE_ABSOLUTE = 0x2,          // ParentKey holds the local path
  ZQV_SYNC_FILE_NOT_SYNCED = 0x4,
  ZQV_SYNC_FILE_SIZE_MISMATCH = 0x8,
  ZQV_SYNC_FILE_MOD_TIME_MISMATCH = 0x10,
  ZQV_SYNC_FILE_HASH_MISMATCH = 0x20,
  ZQV_SYNC_FILE_PACK = 0x40,
  ZQV_SYNC_FILE_PACK_CHECKED = 0x80,
};
// The last-piece flag of a data piece (ZQV_SYNC_PIECE_FLAGS).
constexpr uint32_t ZQV_SYNC_PIECE_LAST = 0x1;
// The first server version that streams whole files (the DIRECT method).
constexpr uint32_t ZQV_SYNC_DIRECT_SERVER_VERSION = 301;
// The client version every request names (0x1000D).
constexpr uint32_t ZQV_SYNC_CLIENT_VERSION = 176;
// UDM attempts of one upload record (its Error Count), tries per attempt.
constexpr uint32_t ZQV_SYNC_UDM_ATTEMPTS = 10;
constexpr uint32_t ZQV_SYNC_UPLOAD_TRIES = 3;

// JOB_SYNC_STATE values the client reports (573).
enum : uint32_t {
  ZQV_SYNC_JOB_SCANNING_LIST = 1,
  ZQV_SYNC_JOB_HASHING_LIST = 2,
  ZQV_SYNC_JOB_SERVER_CHECK = 3,
  ZQV_SYNC_JOB_PACKING = 4,
  ZQV_SYNC_JOB_TRANSFERRING = 6,
  ZQV_SYNC_JOB_SLICE_LISTED = 7,     // downloads of one slice ("sliceIndex" in the JSON)
  ZQV_SYNC_JOB_SLICE_PROGRESS = 8,
  ZQV_SYNC_JOB_SLICE_DONE = 9,
  ZQV_SYNC_JOB_DOWNLOAD_LISTED = 10,  // downloads of a whole job
  ZQV_SYNC_JOB_DOWNLOAD_PROGRESS = 11,
  ZQV_SYNC_JOB_DOWNLOAD_DONE = 12,
};

// ---------------------------------------------------------------------------
// Request layer

// A new request container for the sub-command, with the client's names and
// paths (the caller frees it); null for a null client.
HLV_CONTAINER* zqvCloudUdmSyncRequestCreate(UDM_SYNC_CLIENT* client, uint32_t op);
// Sends the request (message type 198 for every sub-command and data piece)
// on the client's connection and returns the answer container (the caller
// frees it), or null after three failed tries 1 s apart (setting
// sync_client.request_retry_ms, scaled), which set the record's time-out flag. The
// client stays in the active-client map (keep-alive) for the whole call.
// Callers that share the connection hold client->requestLock.
HLV_CONTAINER* zqvCloudUdmSyncRequest(UDM_SYNC_CLIENT* client, uint32_t type, HLV_CONTAINER* request);
// The answer's status (0x10002); 0 for null.
uint32_t zqvCloudUdmSyncReplyStatus(HLV_CONTAINER* reply);
// True when the run must stop: its connection was aborted, or the record
// has the time-out flag or is marked for deletion. False for a client
// without a record (a check).
bool zqvCloudUdmSyncAborted(UDM_SYNC_CLIENT* client);
// Copies the byte counters into the record (Bytes Transferred, Transfer and
// Source Size, connection statistics, rate text) and, at most every 15 s
// (setting sync_client.progress_report_ms, scaled), sends the progress command (11)
// to the server's sync port. Nothing without a record.
void zqvCloudUdmSyncProgress(UDM_SYNC_CLIENT* client);
// Reports a job sync state (573) on a connection of its own: the JSON
// object text (may be null: {}) gains "qid" and "state" and is sent indented
// by 4. Nothing when the client has no qid or no record.
void zqvCloudUdmSyncJobState(UDM_SYNC_CLIENT* client, uint32_t state, const char* json);
// The job map (QID -> transfer UID): 1 registered; 0 for a null argument or
// a QID already registered. The UDM engine's registration hook.
int zqvCloudUdmSyncJobRegister(const char* qid, const char* uid);
// Whether the QID is registered (tests).
bool zqvCloudUdmSyncJobRegistered(const char* qid);
// Puts and removes a client in the active-client map that the keep-alive
// thread stamps (nested puts count).
void zqvCloudUdmSyncActiveEnter(UDM_SYNC_CLIENT* client);
void zqvCloudUdmSyncActiveLeave(UDM_SYNC_CLIENT* client);
// One pass of the keep-alive thread: stamps the record of every active
// client. The thread body loops over it.
void zqvCloudUdmSyncKeepAlivePass();
void* zqvCloudUdmSyncKeepAliveThread(void*);

// The gates.
hlvCountGate& zqvCloudUdmSyncClientGate();
hlvCountGate& zqvCloudUdmSyncRequestGate();
hlvCountGate& zqvCloudUdmSyncSendGate();

// Atomic counter updates of the client's fields.
void zqvCloudUdmSyncCount(uint32_t& field, uint32_t amount = 1);
void zqvCloudUdmSyncCount64(uint64_t& field, uint64_t amount);
void zqvCloudUdmSyncCountSigned(int32_t& field, int32_t amount = 1);
void zqvCloudUdmSyncMoved(UDM_SYNC_CLIENT* client, uint64_t bytes);
// A failed try of the sub-command (when below 15) and a network error.
void zqvCloudUdmSyncCountFailure(UDM_SYNC_CLIENT* client, uint32_t op);

// The pipeline's phase flags (scanDone, hashDone, checkDone), read and set
// across threads.
inline bool zqvCloudUdmSyncPhaseDone(const uint32_t& flag) { return std::atomic_ref<const uint32_t>(flag).load() != 0; }
inline void zqvCloudUdmSyncPhaseSet(uint32_t& flag) { std::atomic_ref<uint32_t>(flag).store(1); }

// Stamps the record's Thread last update with the current time (seconds).
void zqvCloudUdmSyncStamp(UDM_SYNC_CLIENT* client);
// The local path of a sync file record: localPath + "/" + RefPathUtf8, or
// ParentKey under flag 0x2, normalised to the local form.
std::string zqvCloudUdmSyncLocalPath(UDM_SYNC_CLIENT* client, HLV_CONTAINER* record);
// A sync file record's RefPathUtf8 as text, up to its first NUL; "" when unset.
std::string zqvCloudUdmSyncRelativePath(HLV_CONTAINER* record);

// ---------------------------------------------------------------------------
// Upload

// Delivery method 8, upload: runs the attempts on the calling thread. A run
// whose last try left nothing missing ends in State 20 with Last Status 1
// and the complete command (13); any other run ends in State 19 with its
// failing status and the error command (15), and the record is cancelled
// ("Upload error") so that supervision finishes it.
void zqvCloudUdmSyncUpload(HLV_CONTAINER* record);
// The end of a delivery run of the record: the started and granted flags
// cleared, done and done-sent set, Transfer Time (seconds since start), Last
// Status and Transfer File stamped. Status 1 completes it (State 20, command
// 13); any other fails it (State 19, command 15) and cancels it with the
// reason.
void zqvCloudUdmSyncFinish(HLV_CONTAINER* record, uint32_t start, uint32_t status, const std::string& transferFile,
                           const char* cancelReason);
// The attempt loop of one upload (see zqvCloudUdmSyncUpload); the prepared
// lists (null, or three container lists) go to the first client. 1 when the
// last try completed (no retry was asked for), else 0.
int zqvCloudUdmSyncUploadRun(HLV_CONTAINER* record, HLV_LIST* const* preparedLists);

// ---------------------------------------------------------------------------
// Pipeline (one upload try, and the check's scan)

void* zqvCloudUdmSyncScanThread(void* client);
size_t zqvCloudUdmSyncListScan(UDM_SYNC_CLIENT* client);
void* zqvCloudUdmSyncScanSubThread(void* client);
// Folder walk callback (user: the client): 1 to go on, 0 when the run is aborted.
struct HLV_FILE_LIST;
int zqvCloudUdmSyncDetectFile(const HLV_FILE_LIST* entry, void* client);
void* zqvCloudUdmSyncUploadCheckThread(void* client);
void* zqvCloudUdmSyncUploadSendThread(void* client);
// Sends one record's file with the buffer (sync.upload_piece_bytes long) and
// releases the record.
void zqvCloudUdmSyncSendFile(UDM_SYNC_CLIENT* client, HLV_CONTAINER* record, uint8_t* buffer);

// ---------------------------------------------------------------------------
// Pack files (the list scan's packing step)

// One packing run: its open pack file, pack number and name prefix, shared
// by its workers under its pack lock.
struct UDM_SYNC_PACK_RUN;
// Packs the records of input (taken from it) into ".zqcat" files of the UDM
// temporary folder ("<10 random characters>_<00000>.zqcat"), each closed
// before its entries' stored sizes would pass setting
// sync_client.pack_limit_bytes (4,000,000,000) and queued on transferQueue
// as a pack record (flags 0x40 | 0x2). A file of packSizeMiB MiB or more, or
// one that cannot be read or written into the pack, goes to output as it
// is. Runs zqvCloudUdmSyncWorkersFor(threadPercent) workers, on the calling thread's behalf and returns when they are joined.
void zqvCloudUdmSyncPackRun(UDM_SYNC_CLIENT* client, HLV_LIST* input, HLV_LIST* output);
// The body of one packing worker.
void zqvCloudUdmSyncPackWorker(UDM_SYNC_CLIENT* client, UDM_SYNC_PACK_RUN* run);
// Closes the open pack and queues its record; called with the pack lock held.
void zqvCloudUdmSyncPackClose(UDM_SYNC_CLIENT* client, UDM_SYNC_PACK_RUN* run);
// Removes the files of the pack records still in transferQueue (a try that
// ended before sending them); the records stay queued.
void zqvCloudUdmSyncRemoveUnsentPacks(UDM_SYNC_CLIENT* client);

// ---------------------------------------------------------------------------
// Check and reports

// The sync check of a folder or of a list file against the server at
// host:port: the report text (plain: database size line, one line per file,
// closing block; CSV: "path,status words" lines) owned by the store, or null
// when the report file cannot be made in the temporary folder (an ERROR line
// on SYNC_CLNT says so) or the host is not a UDM server registered at
// sign-in (zqvCloudUdmServerAdd).
const char* zqvCloudUdmSyncCheck(const char* host, uint32_t port, const char* cid, const char* path,
                                 CStore* store, int csv);
// Records of the client's check list into hashQueue; their number.
size_t zqvCloudUdmSyncCheckListParse(UDM_SYNC_CLIENT* client);
void* zqvCloudUdmSyncCheckMoveThread(void* client);
void* zqvCloudUdmSyncCheckReportThread(void* client);
// The Transfer Details block into the attempt log; the upload delta
// (detected files not accounted for; 0 when every one is).
uint32_t zqvCloudUdmSyncTransferDetails(UDM_SYNC_CLIENT* client);
// The summary into the attempt log and COMPLETE (final unless a retry follows).
void zqvCloudUdmSyncSummary(UDM_SYNC_CLIENT* client, bool retryFollows);
// The status words of a checked record ("notSynced" alone, else
// "sizeMismatch", "modtimeMismatch", "HashMismatch" joined with ",", else
// "synced"), counting each in the client's check counters.
std::string zqvCloudUdmSyncStatusWords(UDM_SYNC_CLIENT* client, uint32_t flags);

// ---------------------------------------------------------------------------
// Download

// Delivery method 8, download: runs the attempts on the calling thread (at
// most 10 by the record's Error Count; an attempt whose connection failed or
// timed out costs one). Each attempt sends INIT and DOWNLOAD_LIST and brings
// every listed file below the Target Path: by the LIST method when the
// server's version is below 301 or the record has option 0x800, else by the
// DIRECT method. A run that delivered every file
// ends in State 20 with Last Status 1 and the complete command (13); any
// other run ends in State 19 with its failing status and the error command
// (15), and the record is cancelled ("Download error") so that supervision
// finishes it.
void zqvCloudUdmSyncDownload(HLV_CONTAINER* record);
// Brings each record of the file list (taken from it, freed) below the
// client's localPath on the client's connection: a request with the
// sub-command and the record, then the server's pieces with the CRC-32 of
// the whole file in the last (0: not checked). A mismatch retries the file
// once. A file the server names with an absolute form, a drive, "." or ".."
// is refused; a file that did not arrive whole and right is removed. The
// number of files not delivered.
uint32_t zqvCloudUdmSyncDownloadList(UDM_SYNC_CLIENT* client, uint32_t op, HLV_LIST* files);
// Brings each record of the file list (taken from it, freed) below the
// client's localPath over connections of its own (record host, setting
// port.udm_sync): one CLOUD_UDM_SYNC_DOWNLOAD_FILE (576) request naming the
// server file, answered by replies whose 0x60007 holds the next bytes until
// one has flag 0x2, and one closing reply after it. Workers: see
// zqvCloudUdmSyncDirectWorkers; each runs on a thread of its own, joined
// before the call returns. Progress goes out as job sync state 8 (slice) or
// 11 at most every 15 s (setting sync_client.download_state_ms, scaled)
// against totalBytes. No CRC and no retry; names are refused and cut files
// removed as in the LIST method. The sub-command is not sent (the request
// names its file by path). The number of files not delivered.
uint32_t zqvCloudUdmSyncDownloadDirect(UDM_SYNC_CLIENT* client, uint32_t op, HLV_LIST* files, uint64_t totalBytes);
// Workers for the farm's threadPercent: the percent clamped to 0..100 (in
// 64 bits), of the hardware threads, at least 1 and never more than them.
uint32_t zqvCloudUdmSyncWorkersFor(uint64_t threadPercent);
// The DIRECT run's workers: zqvCloudUdmSyncWorkersFor, and 1 when more
// DIRECT workers than that already run in the process.
uint32_t zqvCloudUdmSyncDirectWorkers(uint32_t threadPercent);
// Starts `count` threads running the body into *threads; false (logged)
// when one could not be made: the caller joins those started and fails its
// run.
bool zqvCloudUdmSyncStartWorkers(uint32_t count, const std::function<void()>& body, std::vector<std::thread>* threads);
// The server's name of a file below the download's server folder: folder +
// "\" + relative in Windows form when the folder (trimmed) begins with "\\"
// or a drive letter and ":" or holds a "\", else the forward-slash form with
// a leading "/".
std::string zqvCloudUdmSyncServerFilePath(const char* folder, const std::string& relative);
// Job sync state sliceState (the client has a slice index) or jobState with
// {"numFiles", "totalBytes", "pctComplete": percent[, "sliceIndex"]}.
void zqvCloudUdmSyncDownloadState(UDM_SYNC_CLIENT* client, uint32_t sliceState, uint32_t jobState, double percent);
