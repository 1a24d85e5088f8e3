// Content-addressed project uploads: every file of a sync list is offered by
// the SHA-1 of its content first ("hydrate"); only files whose content the
// farm lacks are sent, and their arrival is confirmed ("ingest"). Hashes come
// from the sync client's hash database, so an unchanged file is read once
// per upload (to send it) or not at all.
//
// Two roads:
// - over the QUIC session (zqvCloudUdmSyncQuicUpload / ...Run): an
//   announcement (596) opens a transfer, 5 workers share the shuffled list,
//   failed files are tried again in up to 3 retry rounds (250, 500, 750 ms
//   after the previous round, scaled), "projectUploadDone" (596) closes the
//   transfer and "transferLog" (590) carries the run's log with a summary;
// - over the message connection (zqvCloudUdmSyncCasUpload): "hydrate" and
//   "ingest" in message 590 on a connection handle per file, the bytes by
//   the single-file upload (581); one worker per hardware thread, no
//   announcement, no retries, no summary.
//
// Sync-list text: UTF-8 lines "<local path>,<relative folder>" (further
// fields ignored, both trimmed); empty lines and lines starting with "#" are
// skipped; a folder stands for every file below it. A file goes to
// "<server folder>/<relative folder>/<file name>".
//
// Threads: both runs are synchronous; the workers are standard threads
// joined before the run returns. The progress callback runs on the workers
// (bytes done, total bytes, callback data). Log lines are added from the
// workers under the log's own lock.
//
// Replies that are not JSON, or whose "transferId" is not a string or
// "status" not a boolean, fail that step (the announcement, or that file's
// try), never the run.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "cloudapi/sync/sync_upload.h"
#include "halvex/util/json/json.h"
#include "halvex/util/sync/safe_queue.h"

class hlvMsQuicClient;
class hlvLogLines;

// One line of a sync list ("<local file>,<relative folder>", UTF-16) and the
// file's size; all bits set when the size cannot be read.
struct zqvCloudSyncListEntry {
  std::u16string line;
  uint64_t size = UINT64_MAX;
};
constexpr uint64_t ZQV_CLOUD_SYNC_NO_SIZE = UINT64_MAX;
using zqvCloudSyncUploadQueue = hlvSafeVector<zqvCloudSyncListEntry>;

// What a run did, for callers that judge it: files done (uploaded or
// already held by the farm), their bytes, and the entries that could be
// uploaded at all (a known size and a server folder to put them in). A run
// succeeded when filesDone equals usableEntries.
struct zqvCloudCasUploadCounts {
  uint64_t filesDone = 0;
  uint64_t bytesDone = 0;
  uint64_t totalBytes = 0;
  uint64_t entries = 0;        // entries in the list (after folders were walked)
  uint64_t usableEntries = 0;
};

// Connects to the QUIC session (host, port, session token), runs the upload
// and closes the client. Files done; 0 when no session could be connected
// (nothing sent).
uint64_t zqvCloudUdmSyncQuicUpload(const std::string& host, uint16_t port, const std::string& sessionToken,
                                   hlvJson& request, ZQV_CLOUD_SYNC_PROGRESS progress, void* user,
                                   hlvLogLines* lines, zqvCloudCasUploadCounts* counts = nullptr);
// The upload on a connected client (not closed here). The request object's
// fields: "operation", "qfaDataType", "cid", "qid", "kxd", "jobId" (else
// "analysisProfileKey"), "syncList" (the text itself), "serverPath" (else
// "syncPath"), "casEnable" (else "useQuicCas"; zero or absent: every file is
// uploaded without hydrate or ingest), "analysisProfileKey". When the server
// cancels the job the run writes "cancelTransfer": true into it. Files done;
// 0 for a null client or null lines.
uint64_t zqvCloudUdmSyncQuicUploadRun(hlvMsQuicClient* client, hlvJson& request, ZQV_CLOUD_SYNC_PROGRESS progress,
                                      void* user, hlvLogLines* lines, zqvCloudCasUploadCounts* counts = nullptr);

// The same decision over the message connection (host and port of the
// server's message port; texts UTF-8). Files done.
uint64_t zqvCloudUdmSyncCasUpload(const char* host, uint32_t port, const char* cid, const char* syncList,
                                  const char* serverFolder, ZQV_CLOUD_SYNC_PROGRESS progress, void* user,
                                  hlvLogLines* lines, zqvCloudCasUploadCounts* counts = nullptr);

// ---------------------------------------------------------------------------
// Shared by both roads

// Reads the list text into the queue (folders walked), adding every known
// size to totalBytes; the queue is left open. Lines that are not UTF-8 are
// skipped.
void zqvCloudSyncListRead(const std::string& listText, zqvCloudSyncUploadQueue& queue, uint64_t& totalBytes);
// Splits an entry's line into its local path and relative folder (UTF-8,
// trimmed); false for an empty line, a comment or a line that is not UTF-16.
bool zqvCloudSyncEntrySplit(const std::u16string& line, std::string& localPath, std::string& relative);
// "<server folder>/<relative>/<file name of the local path>".
std::string zqvCloudSyncServerPath(const std::string& serverFolder, const std::string& relative,
                                   const std::string& localPath);
// A worker's next entry that it can try: skips empty and comment lines,
// entries without a size and everything when the server folder is empty;
// waits pollMs (scaled) at a time on an open, empty queue. Fills the entry,
// its local path and its server path; false once the queue is closed and
// empty.
struct zqvCloudSyncWork {
  zqvCloudSyncListEntry entry;
  std::string localPath;
  std::string serverPath;
};
bool zqvCloudSyncNextWork(zqvCloudSyncUploadQueue& queue, const std::string& serverFolder, uint32_t pollMs,
                          zqvCloudSyncWork& work);
// Entries that a worker would try: a known size, and a server folder.
uint64_t zqvCloudSyncUsableEntries(zqvCloudSyncUploadQueue& queue, const std::string& serverFolder);

// The members of a hydrate or ingest request over the QUIC session; the
// texts are views of strings that outlive the call.
struct zqvCloudCasHydrateFields {
  std::string_view operation;  // "hydrate" or "ingest"
  std::string_view qid, cid, kxd, id, hash, path, transferId, eta;
  int direction = 1;
  uint64_t numFilesUploaded = 0, numBytesUploaded = 0, totalBytes = 0, pctComplete = 0;
  double bitRate = 0;
  int64_t fileSize = 0;
};
// Its JSON text: byte for byte the compact dump of the JSON object with the
// same members. A text that is not UTF-8 raises the JSON library's error.
std::string zqvCloudCasHydrateText(const zqvCloudCasHydrateFields& fields);
// The text of the run's closing "transferLog" request (cid, qid and the
// log's lines), byte for byte as zqvCloudCasHydrateText writes its own.
std::string zqvCloudCasTransferLogText(std::string_view cid, std::string_view qid, std::string_view clientLog);
