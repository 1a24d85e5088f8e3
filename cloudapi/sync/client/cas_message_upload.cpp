// The content-addressed upload over the message connection: "hydrate" and
// "ingest" travel as JSON containers in message 590 on a connection handle
// per file; a file the farm lacks goes by the single-file upload (581).
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "cloudapi/sync/client/cas_upload.h"
#include "cloudapi/sync/sync_client.h"
#include "halvex/container/container.h"
#include "halvex/core/settings.h"
#include "halvex/util/sync/machine.h"
#include "halvex/util/text/keyed_log.h"
#include "tarvelon/protocol/msg_types.h"
#include "tarvelon/request/request.h"
#include "tarvelon/transfer/transfer.h"

namespace {

// One instance is shared by reference among the workers of a call. Once they start, only the two
// atomic counters change; the other fields are set beforehand and read without a lock, so a field
// written during the run would need its own protection.
struct messageRun {
  const char* host = nullptr;
  uint32_t port = 0;
  std::string cid, serverFolder;
  ZQV_CLOUD_SYNC_PROGRESS progress = nullptr;
  void* user = nullptr;
  hlvLogLines* lines = nullptr;
  std::atomic<uint64_t> filesDone{0}, bytesDone{0};
  uint64_t totalBytes = 0;
  uint32_t pollMs = 10;
};

// Lets each early return in oneEntry close the connection handle.
struct transferCloser {
  void operator()(CLOUD_TRANSFER* transfer) const { zqvCloudTransferClose(transfer); }
};

// Sends one operation and parses the reply's text; false when no reply
// container came back (a text that is not JSON parses as null).
bool exchange(CLOUD_TRANSFER* transfer, const hlvJson& message, hlvJson& reply) {
  HLV_CONTAINER* request = hlvContainerJsonCreate(hlvJsonDump(message, 4).c_str());
  ZQV_CLOUD_STATUS status = ZQV_CLOUD_STATUS_ERROR;
  HLV_CONTAINER* answer =
      zqvCloudSendConGetCon(transfer->ssl, TARVELON_MSG_TYPE_CLOUD_CAS_UPLOAD_OPERATION, &status, nullptr, request);
  hlvContainerFree(request);
  if (!answer) return false;
  const char* text = hlvContainerJsonGet(answer);
  // The text is parsed before its container is freed; a missing text is parsed as an empty one, so
  // the caller sees no status in it.
  reply = hlvJsonParse(text ? text : "");
  hlvContainerFree(answer);
  return true;
}

// A file is counted when the farm reports status true, or when both the upload and the ingest
// exchange after it succeed. A failure at an earlier step leaves the counters alone, and the entry
// is not queued again.
void oneEntry(messageRun& run, const std::string& localPath, const std::string& serverPath, uint64_t size) {
  std::string hash = zqvCloudUdmSyncFileHash(localPath.c_str());
  if (hash.empty()) return;
  std::unique_ptr<CLOUD_TRANSFER, transferCloser> transfer(zqvCloudTransferOpen(run.host, run.port));
  if (!transfer) return;
  hlvJson hydrate = {{"operation", "hydrate"}, {"cid", run.cid}, {"hash", hash}, {"path", serverPath}};
  hlvJson reply;
  if (!exchange(transfer.get(), hydrate, reply)) return;
  auto status = reply.is_object() ? reply.find("status") : reply.end();
  if (status != reply.end() && status->is_boolean()) {
    if (status->get<bool>()) {
      run.filesDone += 1;
      run.bytesDone += size;
      hlvLogLinesPrintf(run.lines, HLV_LOG_LINE_INFO, "File already uploaded: %s Size: %lld", serverPath.c_str(),
                        static_cast<long long>(size));
    } else if (zqvCloudUdmSyncUploadFile(run.host, run.port, localPath.c_str(), serverPath.c_str(), nullptr,
                                         nullptr)) {
      // The ingest repeats the cid, hash and path of the hydrate. Its reply is not read: getting a
      // reply container is what counts the file.
      hydrate["operation"] = "ingest";
      hlvJson ignored;
      if (exchange(transfer.get(), hydrate, ignored)) {
        run.filesDone += 1;
        run.bytesDone += size;
        hlvLogLinesPrintf(run.lines, HLV_LOG_LINE_INFO, "Uploaded file: %s Size: %lld", serverPath.c_str(),
                          static_cast<long long>(size));
      }
    }
  }
  // Runs on the worker's thread, so several calls may overlap. It also follows a refused or failed
  // upload, with this file's bytes left out; the returns above skip it.
  if (run.progress) run.progress(run.bytesDone.load(), run.totalBytes, run.user);
}

void zqvCloudUdmSyncCasUploadWorker(messageRun& run, zqvCloudSyncUploadQueue& queue) {
  zqvCloudSyncWork work;
  while (zqvCloudSyncNextWork(queue, run.serverFolder, run.pollMs, work))
    oneEntry(run, work.localPath, work.serverPath, work.entry.size);
}

}  // namespace

// Returns the number of files done. With a null host or null lines it returns 0 and leaves counts
// untouched. An empty server folder makes the workers drop every entry, so nothing is sent.
uint64_t zqvCloudUdmSyncCasUpload(const char* host, uint32_t port, const char* cid, const char* syncList,
                                  const char* serverFolder, ZQV_CLOUD_SYNC_PROGRESS progress, void* user,
                                  hlvLogLines* lines, zqvCloudCasUploadCounts* counts) {
  if (!host || !lines) return 0;
  messageRun run;
  run.host = host;
  run.port = port;
  run.cid = cid ? cid : "";
  run.serverFolder = serverFolder ? serverFolder : "";
  run.progress = progress;
  run.user = user;
  run.lines = lines;
  int64_t poll = hlvSettingInt(HLV_SETTING_SYNC_QUEUE_POLL_MS);
  run.pollMs = poll > 0 ? static_cast<uint32_t>(poll) : 10;

  zqvCloudSyncUploadQueue queue;
  zqvCloudUdmSyncDbOpen(0);
  zqvCloudSyncListRead(syncList ? syncList : "", queue, run.totalBytes);
  // Must precede the join: a worker leaves its loop only when the queue is both closed and empty,
  // and would otherwise go on polling.
  queue.close();
  // Both figures are taken before the workers start, because they drain the queue.
  uint64_t entries = queue.size();
  uint64_t usable = zqvCloudSyncUsableEntries(queue, run.serverFolder);
  std::vector<std::thread> workers;
  // At least one worker, or the queue would never be emptied.
  unsigned count = std::max(1u, hlvHardwareThreads());
  for (unsigned i = 0; i < count; ++i) workers.emplace_back([&] { zqvCloudUdmSyncCasUploadWorker(run, queue); });
  for (auto& thread : workers) thread.join();
  // With a server folder set, files of 100 and 200 bytes plus one of unreadable size give 3
  // entries, 2 usable and 300 total bytes; if only the first succeeds, 1 file and 100 bytes are
  // done.
  if (counts) *counts = {run.filesDone.load(), run.bytesDone.load(), run.totalBytes, entries, usable};
  return run.filesDone.load();
}
