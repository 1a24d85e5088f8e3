// The DIRECT method of folder-sync downloads: workers that each fetch whole
// files over connections of their own, the server streaming one file as a
// run of replies to a single request.
#include <algorithm>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "cloudapi/core/cloud_api.h"
#include "cloudapi/sync/client/sync_run.h"
#include "halvex/container/container.h"
#include "halvex/container/stream_view.h"
#include "halvex/core/clock.h"
#include "halvex/core/list.h"
#include "halvex/core/log.h"
#include "halvex/core/settings.h"
#include "halvex/core/text_log.h"
#include "halvex/files/confined.h"
#include "halvex/files/files.h"
#include "halvex/util/paths/paths.h"
#include "halvex/util/sync/machine.h"
#include "tarvelon/layouts/requests.h"
#include "tarvelon/layouts/udm_records.h"
#include "tarvelon/protocol/message.h"
#include "tarvelon/protocol/msg_types.h"
#include "tarvelon/request/request.h"
#include "tarvelon/ssl/ssl.h"
#include "tarvelon/transfer/transfer.h"

namespace {

// Reply flag (0x10005) of the last reply of a streamed file.
constexpr uint32_t kDirectLast = 0x2;

std::atomic<uint32_t>& directWorkersRunning() {
  static std::atomic<uint32_t> running{0};
  return running;
}

struct TransferCloser {
  void operator()(CLOUD_TRANSFER* transfer) const { zqvCloudTransferClose(transfer); }
};

// State shared by the workers of one DIRECT run.
struct DirectRun {
  UDM_SYNC_CLIENT* client = nullptr;
  HLV_LIST* files = nullptr;
  HLV_CONFINED* root = nullptr;
  uint64_t totalBytes = 0;
  std::string host;
  std::mutex stateLock;  // the progress state and its interval
  uint64_t lastStateMs = 0;
  std::atomic<uint32_t> failed{0};
};

// State 8 (slice) or 11 (job) with the share moved so far, at most once per
// interval across the run's workers.
void reportDirectState(DirectRun& run) {
  std::lock_guard<std::mutex> lock(run.stateLock);
  uint64_t now = hlvTickMs64();
  if (now - run.lastStateMs < hlvScaleMs(static_cast<uint64_t>(hlvSettingInt(HLV_SETTING_SYNC_CLIENT_DOWNLOAD_STATE_MS))))
    return;
  run.lastStateMs = now;
  auto moved = static_cast<double>(std::atomic_ref<int64_t>(run.client->bytesMoved).load());
  double percent = run.totalBytes ? moved / static_cast<double>(run.totalBytes) * 100.0 : 100.0;
  zqvCloudUdmSyncDownloadState(run.client, ZQV_SYNC_JOB_SLICE_PROGRESS, ZQV_SYNC_JOB_DOWNLOAD_PROGRESS, percent);
}

// One streamed reply as it was read: the message in a buffer kept for the
// next one, the reply's fields, and its data left where the message holds it.
struct StreamedReply {
  TARVELON_MSG_BUFFER message;
  hlvContainerPtr fields;
  HLV_STREAM_LEFT data;
};
using StreamedReplyPtr = std::unique_ptr<StreamedReply>;

// Reads the next reply into the buffer; false when none came whole.
bool readStreamedReply(HLV_SSL* ssl, StreamedReply& reply) {
  size_t total = 0;
  hlvSslLock(ssl);
  bool read = tarvelonMsgReadInto([ssl](void* bytes, size_t size) { return hlvSslRead(ssl, bytes, size) == 1; },
                                  &reply.message, &total);
  hlvSslUnlock(ssl);
  reply.fields.reset(read && total > TARVELON_MSG_HEADER_SIZE
                         ? hlvContainerFromStreamLeaving(tarvelonMsgPayloadOf(reply.message.bytes),
                                                         total - TARVELON_MSG_HEADER_SIZE, ZQV_SYNC_REQ_PAYLOAD,
                                                         &reply.data)
                         : nullptr);
  return reply.fields != nullptr;
}

// Writes the bytes; false when they did not all go to disk.
bool writeBytes(DirectRun& run, FILE* file, const void* bytes, size_t length) {
  bool written = length == 0 || fwrite(bytes, 1, length, file) == length;
  zqvCloudUdmSyncMoved(run.client, length);
  return written;
}

// Writes a streamed file's replies on a thread of its own, so that the next
// reply is read while the last one goes to disk. One reply at most waits for
// the writer and the buffers go round, so memory stays at three replies
// however large the file.
class ReplyWriter {
 public:
  ReplyWriter(DirectRun& run, FILE* file) : run_(run), file_(file), thread_([this] { writeAll(); }) {}
  ~ReplyWriter() { finish(); }
  ReplyWriter(const ReplyWriter&) = delete;
  ReplyWriter& operator=(const ReplyWriter&) = delete;

  void push(StreamedReplyPtr reply) {
    std::unique_lock<std::mutex> lock(lock_);
    changed_.wait(lock, [this] { return !waiting_; });
    waiting_ = std::move(reply);
    changed_.notify_all();
  }
  // A buffer the writer is done with, or a new one.
  StreamedReplyPtr spare() {
    std::lock_guard<std::mutex> lock(lock_);
    StreamedReplyPtr reply = spare_ ? std::move(spare_) : std::make_unique<StreamedReply>();
    return reply;
  }
  // Waits for the replies pushed so far; true when they all went to disk.
  bool finish() {
    {
      std::lock_guard<std::mutex> lock(lock_);
      ended_ = true;
      changed_.notify_all();
    }
    if (thread_.joinable()) thread_.join();
    return written_;
  }

 private:
  void writeAll() {
    for (;;) {
      StreamedReplyPtr reply;
      {
        std::unique_lock<std::mutex> lock(lock_);
        changed_.wait(lock, [this] { return waiting_ || ended_; });
        if (!waiting_) return;
        reply = std::move(waiting_);
        changed_.notify_all();
      }
      written_ = writeBytes(run_, file_, reply->data.bytes, reply->data.length) && written_;
      zqvCloudUdmSyncProgress(run_.client);
      std::lock_guard<std::mutex> lock(lock_);
      spare_ = std::move(reply);
    }
  }

  DirectRun& run_;
  FILE* file_;
  std::mutex lock_;
  std::condition_variable changed_;
  StreamedReplyPtr waiting_;
  StreamedReplyPtr spare_;
  bool ended_ = false;
  bool written_ = true;  // the writer's own; read after the join
  std::thread thread_;
};

bool isLastReply(HLV_CONTAINER* reply) { return hlvContainerIsFlagSet2(reply, ZQV_SYNC_REQ_FLAGS, kDirectLast) != 0; }

// The replies of one file after the first: until the last, then the one
// closing reply the server sends after it. True when the file came whole.
bool receiveStream(DirectRun& run, HLV_SSL* ssl, FILE* file, HLV_CONTAINER* first) {
  size_t length = 0;
  const void* bytes = hlvContainerBinaryGet(first, ZQV_SYNC_REQ_PAYLOAD, &length);
  bool written = writeBytes(run, file, bytes, length);
  reportDirectState(run);
  bool last = isLastReply(first);
  if (!last) {
    ReplyWriter writer(run, file);
    while (!last && !zqvCloudUdmSyncAborted(run.client)) {
      StreamedReplyPtr next = writer.spare();
      if (!readStreamedReply(ssl, *next)) break;
      last = isLastReply(next->fields.get());
      writer.push(std::move(next));
    }
    written = writer.finish() && written;
  }
  zqvCloudUdmSyncProgress(run.client);
  if (!last) return false;
  hlvContainerPtr closing(zqvCloudReadCon(ssl));
  return written;
}

bool downloadDirectOne(DirectRun& run, HLV_CONTAINER* record) {
  UDM_SYNC_CLIENT* client = run.client;
  std::string name = zqvCloudUdmSyncRelativePath(record);
  if (hlvConfinedCheckName(name) != HLV_CONFINED_OK) {
    zqvCloudLogPrint(ZQV_CLOUD_CHANNEL_UDM_DOWNLOAD, HLV_LOG_ERROR, "Refusing server file name: %s\n", name.c_str());
    return false;
  }
  std::unique_ptr<CLOUD_TRANSFER, TransferCloser> transfer(
      zqvCloudTransferOpen(run.host.c_str(), hlvSettingPort(HLV_SETTING_PORT_UDM_SYNC)));
  if (!transfer) return false;
  hlvContainerPtr request(tarvelonContainerUdmSyncRequest());
  std::string serverFile = zqvCloudUdmSyncServerFilePath(client->serverPath, name);
  hlvContainerSet(request.get(), ZQV_SYNC_REQ_SERVER_PATH, serverFile.c_str());
  ZQV_CLOUD_STATUS status = ZQV_CLOUD_STATUS_ERROR;
  hlvContainerPtr reply(zqvCloudSendConGetCon(transfer->ssl, TARVELON_MSG_TYPE_CLOUD_UDM_SYNC_DOWNLOAD_FILE, &status,
                                              nullptr, request.get()));
  if (zqvCloudUdmSyncReplyStatus(reply.get()) != ZQV_CLOUD_STATUS_OK) return false;
  hlvFilePtr file(hlvConfinedFopen(run.root, name, HLV_CONFINED_WRITE));
  bool complete = file && receiveStream(run, transfer->ssl, file.get(), reply.get());
  complete = file && fclose(file.release()) == 0 && complete;
  // Nothing that did not arrive whole stays under the file's own name.
  if (!complete) hlvConfinedRemove(run.root, name);
  return complete;
}

void zqvCloudUdmSyncDownloadWorker(DirectRun& run) {
  while (auto* popped = static_cast<HLV_CONTAINER*>(hlvListPopHead(run.files))) {
    hlvContainerPtr record(popped);
    bool delivered = !zqvCloudUdmSyncAborted(run.client) && downloadDirectOne(run, record.get());
    if (!delivered) {
      ++run.failed;
      hlvTextLogPrint(run.client->attemptLog, "\t:Download failed: %s\n",
                      zqvCloudUdmSyncRelativePath(record.get()).c_str());
    }
  }
  --directWorkersRunning();
}

bool windowsFolder(const std::string& folder) {
  std::string trimmed = folder;
  trimmed.erase(0, trimmed.find_first_not_of(" \t\r\n"));
  trimmed.erase(trimmed.find_last_not_of(" \t\r\n") + 1);
  bool unc = trimmed.rfind("\\\\", 0) == 0;
  bool drive = trimmed.size() >= 2 && std::isalpha(static_cast<unsigned char>(trimmed[0])) && trimmed[1] == ':';
  return unc || drive || trimmed.find('\\') != std::string::npos;
}

}  // namespace

std::string zqvCloudUdmSyncServerFilePath(const char* folder, const std::string& relative) {
  std::string base = folder ? folder : "";
  std::string joined = base + "/" + relative;
  return windowsFolder(base) ? hlvPathToWindows(joined) : hlvPathToPosix(joined);
}

uint32_t zqvCloudUdmSyncWorkersFor(uint64_t threadPercent) {
  uint64_t hardware = std::max(1u, hlvHardwareThreads());
  uint64_t workers = std::min<uint64_t>(threadPercent, 100) * hardware / 100;
  return static_cast<uint32_t>(std::clamp<uint64_t>(workers, 1, hardware));
}

uint32_t zqvCloudUdmSyncDirectWorkers(uint32_t threadPercent) {
  uint32_t workers = zqvCloudUdmSyncWorkersFor(threadPercent);
  if (directWorkersRunning().load() > workers) workers = 1;
  return workers;
}

bool zqvCloudUdmSyncStartWorkers(uint32_t count, const std::function<void()>& body, std::vector<std::thread>* threads) {
  try {
    for (uint32_t i = 0; i < count; ++i) threads->emplace_back(body);
    return true;
  } catch (const std::system_error& error) {
    zqvCloudLogPrint(ZQV_CLOUD_CHANNEL_SYNC_CLNT, HLV_LOG_ERROR,
                     "Sync run failed: only %zu of %u worker threads started: %s\n", threads->size(), count,
                     error.what());
    return false;
  }
}

uint32_t zqvCloudUdmSyncDownloadDirect(UDM_SYNC_CLIENT* client, uint32_t op, HLV_LIST* files, uint64_t totalBytes) {
  (void)op;  // a streamed request names its file by path alone
  if (!client || !files) return 0;
  HLV_CONFINED* opened = nullptr;
  if (hlvConfinedOpenRoot(client->localPath ? client->localPath : "", 1, &opened) != HLV_CONFINED_OK)
    return static_cast<uint32_t>(hlvListCount(files));
  hlvConfinedRootPtr root(opened);
  DirectRun run;
  run.client = client;
  run.files = files;
  run.root = root.get();
  run.totalBytes = totalBytes;
  run.host = client->record ? hlvContainerGetText(client->record, UDM_TRANSFER_SERVER_HOST) : std::string();
  run.lastStateMs = hlvTickMs64();
  uint32_t workers = zqvCloudUdmSyncDirectWorkers(client->threadPercent);
  directWorkersRunning() += workers;
  std::vector<std::thread> threads;
  bool started = zqvCloudUdmSyncStartWorkers(workers, [&run] { zqvCloudUdmSyncDownloadWorker(run); }, &threads);
  for (std::thread& thread : threads) thread.join();
  directWorkersRunning() -= workers - static_cast<uint32_t>(threads.size());
  if (!started) return std::max<uint32_t>(run.failed.load() + static_cast<uint32_t>(hlvListCount(files)), 1);
  return run.failed.load();
}
