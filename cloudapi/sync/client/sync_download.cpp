// Downloads of the folder-sync client: the attempt loop of one download
// record, the file list, and the piece-by-piece transfer with its CRC check.
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>

#include "cloudapi/core/cloud_api.h"
#include "cloudapi/sync/client/sync_run.h"
#include "cloudapi/udm/udm_client.h"
#include "cloudapi/udm/udm_engine.h"
#include "cloudapi/udm/udm_stream.h"
#include "halvex/container/container.h"
#include "halvex/container/container_list.h"
#include "halvex/core/digest.h"
#include "halvex/core/list.h"
#include "halvex/core/log.h"
#include "halvex/core/text_log.h"
#include "halvex/files/confined.h"
#include "halvex/files/files.h"
#include "halvex/util/sync/semaphore.h"
#include "tarvelon/layouts/requests.h"
#include "tarvelon/layouts/udm_records.h"
#include "tarvelon/protocol/msg_types.h"

namespace {

// Runs one folder-sync download from its transfer record to a final status. Each attempt makes a
// client, exchanges INIT, fetches the file list and hands it to the LIST method here or to the
// DIRECT method. Attempts repeat only while the record carries the timed-out flag and its error
// count is below the limit. In the LIST method files go one at a time: a request names the file,
// pieces are asked for until the last, and the file stays only if it closed properly and its CRC
// agrees. The record carries flags and error count between attempts; the client carries counters
// and progress within one.
template <typename... Values>
void logDownload(const char* format, Values... values) {
  zqvCloudLogPrint(ZQV_CLOUD_CHANNEL_UDM_DOWNLOAD, HLV_LOG_INFO, format, values...);
}

// The flag lives on the record, not the client, so it can still be read after runAttempt has freed
// its client.
bool timedOut(HLV_CONTAINER* record) {
  return hlvContainerIsFlagSet2(record, UDM_TRANSFER_FLAGS_OID, ZQV_UDM_FLAG_TIMED_OUT) != 0;
}

uint32_t errorCount(HLV_CONTAINER* record) { return hlvContainerInternalGetUint(record, UDM_TRANSFER_ERROR_COUNT); }

// One gate for the whole process, shared by the downloads of all clients: at most 50 files are
// received at once through downloadOne. It is allocated once and not destroyed, so threads still
// running at exit can use it.
hlvCountGate& downloadGate() {
  static hlvCountGate* gate = new hlvCountGate(50);
  return *gate;
}


// What the pieces of one file brought.
struct Received {
  bool complete = false;  // the last piece came
  uint32_t localCrc = 0;
  uint32_t serverCrc = 0;
  // Counts what arrived, whether or not it was written.
  uint64_t bytes = 0;
};

// Asks for the pieces of the file the server accepted and writes them.
Received receivePieces(UDM_SYNC_CLIENT* client, FILE* file) {
  Received received;
  // The same request serves for every piece and names no file, so the server has to know the file
  // from the request accepted just before.
  hlvContainerPtr ask(tarvelonContainerFileChunk());
  while (!zqvCloudUdmSyncAborted(client)) {
    hlvContainerPtr piece(zqvCloudUdmSyncRequest(client, TARVELON_MSG_TYPE_CLOUD_UDM_SYNC, ask.get()));
    if (!piece) break;
    size_t length = 0;
    const void* bytes = hlvContainerBinaryGet(piece.get(), ZQV_SYNC_PIECE_DATA, &length);
    // Only a piece written in full enters the local CRC.
    if (length && fwrite(bytes, 1, length, file) == length)
      received.localCrc = hlvCrc32Update(received.localCrc, bytes, length);
    received.bytes += length;
    zqvCloudUdmSyncMoved(client, length);
    zqvCloudUdmSyncProgress(client);
    // Each piece overwrites this value, so the CRC compared in the end is the one the last piece
    // carried.
    received.serverCrc = hlvContainerInternalGetUint(piece.get(), ZQV_SYNC_PIECE_CRC);
    if (hlvContainerIsFlagSet2(piece.get(), ZQV_SYNC_PIECE_FLAGS, ZQV_SYNC_PIECE_LAST)) {
      received.complete = true;
      // A last piece without a CRC vouches for what arrived.
      if (received.serverCrc == 0) received.serverCrc = received.localCrc;
      break;
    }
  }
  return received;
}

// kRetry stands for one case only: the file came whole but its CRC differs. A refused name, a
// refused request, an unopened file or a broken transfer is kFailed.
enum class FileOutcome { kDelivered, kRetry, kFailed };

FileOutcome downloadOne(UDM_SYNC_CLIENT* client, uint32_t op, HLV_CONTAINER* record, HLV_CONFINED* root,
                        const std::string& name) {
  // The name comes from the server, so it is checked before anything is requested, opened or
  // removed under it.
  if (hlvConfinedCheckName(name) != HLV_CONFINED_OK) {
    zqvCloudLogPrint(ZQV_CLOUD_CHANNEL_UDM_DOWNLOAD, HLV_LOG_ERROR, "Refusing server file name: %s\n", name.c_str());
    return FileOutcome::kFailed;
  }
  Received received;
  {
    // Held from the request to the last piece: the piece requests name no file, so another
    // exchange on this client in between would mix two transfers.
    std::lock_guard<std::mutex> lock(client->requestLock);
    hlvContainerPtr request(zqvCloudUdmSyncRequestCreate(client, op));
    hlvContainerBinarySetCon(request.get(), ZQV_SYNC_REQ_PAYLOAD, record);
    hlvContainerPtr reply(zqvCloudUdmSyncRequest(client, TARVELON_MSG_TYPE_CLOUD_UDM_SYNC, request.get()));
    if (zqvCloudUdmSyncReplyStatus(reply.get()) != ZQV_CLOUD_STATUS_OK) return FileOutcome::kFailed;
    hlvCountGate& gate = downloadGate();
    // Taken only after the server accepted the file. Nothing between here and the release may
    // return early, or the place is lost for the rest of the process.
    gate.acquire();
    hlvFilePtr file(hlvConfinedFopen(root, name, HLV_CONFINED_WRITE));
    if (file) received = receivePieces(client, file.get());
    // Closing flushes buffered bytes, so a full disk may show only here. release() gives up
    // ownership first, so that the holder does not close the file again.
    bool closed = file && fclose(file.release()) == 0;
    gate.release();
    received.complete = received.complete && closed;
  }
  if (received.complete && received.localCrc == received.serverCrc) return FileOutcome::kDelivered;
  // Nothing that did not arrive whole stays under the file's own name.
  hlvConfinedRemove(root, name);
  if (!received.complete) return FileOutcome::kFailed;
  // The listing has already counted this file; a mismatch adds it and its received bytes once
  // more. With 3 files listed and one mismatch, transferredFiles becomes 4.
  zqvCloudUdmSyncCountSigned(client->counters[UDM_SYNC_COUNTER_CRC_ERRORS]);
  zqvCloudUdmSyncCount(client->transferredFiles);
  zqvCloudUdmSyncCount64(client->transferSize, received.bytes);
  return FileOutcome::kRetry;
}

}  // namespace

// A sliceIndex of 0 means the run is not a slice: the job state is sent and the JSON leaves the
// index out.
void zqvCloudUdmSyncDownloadState(UDM_SYNC_CLIENT* client, uint32_t sliceState, uint32_t jobState, double percent) {
  if (!client) return;
  char json[256];
  if (client->sliceIndex != 0)
    snprintf(json, sizeof json, "{\"numFiles\": %u, \"totalBytes\": %" PRIu64 ", \"pctComplete\": %.15g, \"sliceIndex\": %u}",
             client->transferredFiles, client->transferSize, percent, client->sliceIndex);
  else
    snprintf(json, sizeof json, "{\"numFiles\": %u, \"totalBytes\": %" PRIu64 ", \"pctComplete\": %.15g}",
             client->transferredFiles, client->transferSize, percent);
  zqvCloudUdmSyncJobState(client, client->sliceIndex != 0 ? sliceState : jobState, json);
}

namespace {

// What one attempt ended with.
struct AttemptResult {
  bool clientMade = false;
  uint32_t status = 0;  // 0: no answer; 1 when the list came
  uint32_t failedFiles = 0;
};

AttemptResult runAttempt(HLV_CONTAINER* record, HLV_TEXT_LOG* log) {
  AttemptResult result;
  uint32_t op = hlvContainerIsFlagSet2(record, UDM_TRANSFER_FLAGS_OID, ZQV_UDM_FLAG_FOLDER) ? ZQV_SYNC_OP_DOWNLOAD_DIR
                                                                                           : ZQV_SYNC_OP_DOWNLOAD_FILE;
  // Cleared first, because the caller reads the flag after the attempt: one left from the attempt
  // before would force another round.
  hlvContainerFlagClear2(record, UDM_TRANSFER_FLAGS_OID, ZQV_UDM_FLAG_TIMED_OUT);
  UDM_SYNC_CLIENT* client = zqvCloudUdmSyncClientCreate(record, nullptr);
  if (!client) return result;
  result.clientMade = true;
  // The log belongs to the caller, which destroys it after its last attempt.
  client->attemptLog = log;
  hlvContainerSet(record, UDM_TRANSFER_BYTES_TRANSFERRED, uint64_t{0});
  hlvContainerSet(record, UDM_TRANSFER_START_TIME, zqvCloudUdmNow());
  hlvContainerFlagSet2(record, UDM_TRANSFER_FLAGS_OID, ZQV_UDM_FLAG_STARTED);
  hlvContainerFlagClear2(record, UDM_TRANSFER_FLAGS_OID, ZQV_UDM_FLAG_DONE);
  zqvCloudUdmSendCommand(record, ZQV_UDM_COMMAND_STARTED);
  hlvContainerPtr init(zqvCloudUdmSyncRequestCreate(client, ZQV_SYNC_OP_INIT));
  hlvContainerPtr reply(zqvCloudUdmSyncRequest(client, TARVELON_MSG_TYPE_CLOUD_UDM_SYNC, init.get()));
  if (reply) {
    client->threadPercent = hlvContainerInternalGetUint(reply.get(), ZQV_SYNC_REQ_THREAD_PERCENT);
    client->serverVersion = hlvContainerInternalGetUint(reply.get(), ZQV_SYNC_REQ_SERVER_VERSION);
    result.status = zqvCloudUdmSyncReplyStatus(reply.get());
  }
  if (result.status == ZQV_CLOUD_STATUS_OK) {
    hlvContainerPtr ask(zqvCloudUdmSyncRequestCreate(client, ZQV_SYNC_OP_DOWNLOAD_LIST));
    reply.reset(zqvCloudUdmSyncRequest(client, TARVELON_MSG_TYPE_CLOUD_UDM_SYNC, ask.get()));
    // Back to 0 when no reply came, so that the OK of INIT does not stand for a list that was
    // never received.
    result.status = reply ? zqvCloudUdmSyncReplyStatus(reply.get()) : 0;
    hlvContainerListPtr files(reply ? hlvContainerBinaryTableGet(reply.get(), ZQV_SYNC_REQ_PAYLOAD) : nullptr);
    if (result.status == ZQV_CLOUD_STATUS_OK && files) {
      HLV_LIST_POS pos = nullptr;
      // The totals are taken before the download starts, because both methods pop the records off
      // this list.
      if (hlvListLock(files.get())) {
        while (auto* file = static_cast<HLV_CONTAINER*>(hlvListNext(files.get(), &pos))) {
          zqvCloudUdmSyncCount(client->transferredFiles);
          zqvCloudUdmSyncCount64(client->transferSize, hlvContainerGetUint64(file, UDM_SYNC_FILE_SIZE));
        }
        hlvListUnlock(files.get());
      }
      zqvCloudUdmSyncDownloadState(client, ZQV_SYNC_JOB_SLICE_LISTED, ZQV_SYNC_JOB_DOWNLOAD_LISTED, 0);
      logDownload("Downloading %u files %llu bytes ....\n", client->transferredFiles,
                  static_cast<unsigned long long>(client->transferSize));
      // DIRECT needs a server of at least this version; the option on the record forces LIST even
      // then.
      if (client->serverVersion < ZQV_SYNC_DIRECT_SERVER_VERSION ||
          hlvContainerIsFlagSet2(record, UDM_TRANSFER_OPTIONS_OID, ZQV_UDM_OPTION_SYNC_LIST_DOWNLOAD)) {
        logDownload("Using DOWNLOAD LIST method\n");
        result.failedFiles = zqvCloudUdmSyncDownloadList(client, op, files.get());
      } else {
        logDownload("Using DOWNLOAD DIRECT method\n");
        result.failedFiles = zqvCloudUdmSyncDownloadDirect(client, op, files.get(), client->transferSize);
      }
      zqvCloudUdmSyncDownloadState(client, ZQV_SYNC_JOB_SLICE_DONE, ZQV_SYNC_JOB_DOWNLOAD_DONE, 100);
    } else if (result.status == ZQV_CLOUD_STATUS_OK) {
      result.status = ZQV_CLOUD_STATUS_ERROR;  // a list reply without its list
    }
  }
  zqvCloudUdmSyncSummary(client, false);
  zqvCloudUdmSyncClientFree(client);
  return result;
}

}  // namespace

std::string zqvCloudUdmSyncRelativePath(HLV_CONTAINER* record) {
  size_t length = 0;
  const auto* bytes = static_cast<const char*>(hlvContainerBinaryGet(record, UDM_SYNC_FILE_REF_PATH_UTF8, &length));
  // Cuts at the first zero byte without reading past the stored length: the 6 bytes of "a.txt" and
  // its terminator give "a.txt". A record without a path gives an empty string.
  return bytes ? std::string(bytes, strnlen(bytes, length)) : std::string();
}

// Returns how many files failed and empties the list as it goes. If the local root cannot be
// opened, every listed file counts as failed.
uint32_t zqvCloudUdmSyncDownloadList(UDM_SYNC_CLIENT* client, uint32_t op, HLV_LIST* files) {
  if (!client || !files) return 0;
  HLV_CONFINED* opened = nullptr;
  if (hlvConfinedOpenRoot(client->localPath ? client->localPath : "", 1, &opened) != HLV_CONFINED_OK)
    return static_cast<uint32_t>(hlvListCount(files));
  hlvConfinedRootPtr root(opened);
  uint32_t failed = 0;
  std::string retried;
  while (hlvListCount(files)) {
    hlvContainerPtr record(static_cast<HLV_CONTAINER*>(hlvListPopHead(files)));
    // After an abort the rest of the list is still popped, so that each remaining file is freed
    // and counted as failed.
    if (zqvCloudUdmSyncAborted(client)) {
      ++failed;
      continue;
    }
    std::string name = zqvCloudUdmSyncRelativePath(record.get());
    FileOutcome outcome = downloadOne(client, op, record.get(), root.get(), name);
    // One retry per file. At the first CRC mismatch of "a.txt" `retried` holds another name, so
    // the record returns to the head and comes up next; at the second the names are equal and the
    // file fails. One string is enough because the retry follows at once.
    if (outcome == FileOutcome::kRetry && retried != name) {
      retried = name;
      // release() hands the record back to the list; otherwise it would be freed while still
      // listed.
      hlvListAddHead(files, record.release());
      continue;
    }
    if (outcome != FileOutcome::kDelivered) {
      ++failed;
      hlvTextLogPrint(client->attemptLog, "\t:Download failed: %s\n", name.c_str());
    }
    zqvCloudUdmSyncProgress(client);
  }
  return failed;
}

void zqvCloudUdmSyncDownload(HLV_CONTAINER* record) {
  if (!record) return;
  uint32_t start = zqvCloudUdmNow();
  hlvContainerSet(record, UDM_TRANSFER_SYNC_START_STATE, hlvContainerInternalGetUint(record, UDM_TRANSFER_STATE_OID));
  HLV_TEXT_LOG* log = hlvTextLogCreate(zqvCloudUdmClientTempPath().c_str());
  AttemptResult last;
  bool completed = false;
  // The count is kept on the record, so attempts spent earlier reduce those left. With none left
  // the loop is skipped, `last` keeps its defaults and the status becomes NO_CONNECTION.
  while (errorCount(record) < ZQV_SYNC_UDM_ATTEMPTS) {
    last = runAttempt(record, log);
    completed = last.status == ZQV_CLOUD_STATUS_OK && last.failedFiles == 0 && !timedOut(record);
    // Only a time-out leads to another attempt; a server error or failed files end the loop.
    if (!timedOut(record)) break;
    // A lost connection costs an attempt, so that a server that keeps
    // failing cannot hold the record for ever.
    if (last.clientMade) hlvContainerInc(record, UDM_TRANSFER_ERROR_COUNT);
  }
  hlvTextLogDestroy(log);
  uint32_t status = ZQV_CLOUD_STATUS_OK;
  if (!completed) {
    // Status 0 means that INIT or the list request got no answer. An OK status that still did not
    // complete, for example with 2 failed files, ends as the general error.
    if (!last.clientMade || last.status == 0)
      status = ZQV_CLOUD_STATUS_NO_CONNECTION;
    else if (last.status != ZQV_CLOUD_STATUS_OK)
      status = last.status;
    else
      status = ZQV_CLOUD_STATUS_ERROR;
  }
  zqvCloudUdmSyncFinish(record, start, status, hlvContainerGetText(record, UDM_TRANSFER_SOURCE_PATH), "Download error");
}
