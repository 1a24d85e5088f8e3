// The content-addressed project upload over the QUIC session: announce,
// hydrate / upload / ingest per file on 5 workers, retry rounds, close the
// transfer and send the run's log.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cinttypes>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "cloudapi/core/cloud_api.h"
#include "cloudapi/quic/client/quic_client.h"
#include "cloudapi/sync/client/cas_upload.h"
#include "cloudapi/sync/sync_client.h"
#include "halvex/core/clock.h"
#include "halvex/core/log.h"
#include "halvex/core/settings.h"
#include "halvex/util/sqlite/sqlite.h"
#include "halvex/util/sync/machine.h"
#include "halvex/util/sync/timing.h"
#include "halvex/util/text/format.h"
#include "halvex/util/text/keyed_log.h"
#include "halvex/util/text/strings.h"

namespace {

constexpr const char* kSummaryRule = "--------------------------------";

uint32_t settingCount(HLV_SETTING_ID id, uint32_t fallback) {
  int64_t value = hlvSettingInt(id);
  return value > 0 ? static_cast<uint32_t>(value) : fallback;
}

std::string textMember(const hlvJson& object, const char* key, const char* fallbackKey = nullptr) {
  for (const char* name : {key, fallbackKey}) {
    if (!name) continue;
    auto found = object.find(name);
    if (found != object.end() && found->is_string()) return found->get<std::string>();
  }
  return {};
}

bool casEnabled(const hlvJson& request) {
  for (const char* name : {"casEnable", "useQuicCas"}) {
    auto found = request.find(name);
    if (found == request.end()) continue;
    if (found->is_boolean()) return found->get<bool>();
    if (found->is_number()) return found->get<double>() != 0;
    return false;
  }
  return false;
}

int64_t qfaDataType(const hlvJson& request) {
  auto found = request.find("qfaDataType");
  return found != request.end() && found->is_number_integer() ? found->get<int64_t>() : 0;
}

// One GET_JSON exchange without time-out; a reply that is not JSON counts
// as no reply.
bool askJson(hlvMsQuicClient* client, uint32_t code, const hlvJson& message, hlvJson& reply) {
  try {
    return client->requestJson(code, message, reply, 0);
  } catch (const std::exception&) {
    reply = nullptr;
    return false;
  }
}

// Everything the workers of one run share.
struct quicRun {
  hlvMsQuicClient* client = nullptr;
  hlvJson& request;
  std::mutex requestLock;  // the workers touch the request object on a cancel
  ZQV_CLOUD_SYNC_PROGRESS progress = nullptr;
  void* user = nullptr;
  hlvLogLines* lines = nullptr;
  bool cas = false;
  std::string cid, qid, kxd, id, serverFolder, transferId;
  std::atomic<uint64_t> filesDone{0}, bytesDone{0};
  uint64_t totalBytes = 0;
  std::chrono::steady_clock::time_point announced;
  uint32_t fileAttempts = 3;
  uint32_t fileRetryMs = 10;
  uint32_t pollMs = 10;
  // The first round reads the stored hashes; see hashAhead::readStored.
  bool useStored = false;

  explicit quicRun(hlvJson& object) : request(object) {}

  void counted(uint64_t size) {
    filesDone += 1;
    bytesDone += size;
  }
  void reportProgress() {
    if (progress) progress(bytesDone.load(), totalBytes, user);
  }
};

std::string hydrateText(quicRun& run, const char* operation, const std::string& hash, const std::string& serverPath,
                        uint64_t size) {
  uint64_t done = run.bytesDone.load();
  uint64_t total = run.totalBytes;
  double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - run.announced).count();
  uint64_t wholeSeconds = static_cast<uint64_t>(elapsed);
  std::string eta = total ? hlvEtaText(elapsed, done, total) : std::string("-");
  zqvCloudCasHydrateFields fields;
  fields.operation = operation;
  fields.qid = run.qid;
  fields.cid = run.cid;
  fields.kxd = run.kxd;
  fields.id = run.id;
  fields.hash = hash;
  fields.path = serverPath;
  fields.transferId = run.transferId;
  fields.eta = eta;
  fields.numFilesUploaded = run.filesDone.load();
  fields.numBytesUploaded = done;
  fields.totalBytes = total;
  fields.pctComplete = total ? static_cast<uint64_t>(static_cast<double>(done) / total * 100) : 0;
  fields.bitRate = wholeSeconds ? static_cast<double>(done) * 8 / static_cast<double>(wholeSeconds) : 0.0;
  fields.fileSize = static_cast<int64_t>(size);
  return zqvCloudCasHydrateText(fields);
}

// A CAS operation whose request text makeText writes; false as askJson,
// and also for a text that cannot be written (not UTF-8).
template <typename MakeText>
bool askCasText(hlvMsQuicClient* client, MakeText&& makeText, hlvJson& reply) {
  try {
    return client->requestJsonText(TARVELON_MSG_TYPE_CLOUD_CAS_UPLOAD_OPERATION, makeText(), reply, 0);
  } catch (const std::exception&) {
    reply = nullptr;
    return false;
  }
}

// A hydrate or ingest exchange.
bool askCas(quicRun& run, const char* operation, const std::string& hash, const std::string& serverPath,
            uint64_t size, hlvJson& reply) {
  return askCasText(run.client, [&] { return hydrateText(run, operation, hash, serverPath, size); }, reply);
}

bool uploadWithRetries(quicRun& run, const std::string& localPath, const std::string& serverPath) {
  std::u16string wide = hlvUtf8ToWide(localPath);
  for (uint32_t attempt = 1; attempt <= run.fileAttempts; ++attempt) {
    if (run.client->uploadFile(0, wide, serverPath, nullptr)) return true;
    if (attempt < run.fileAttempts) hlvSleepMs(run.fileRetryMs);
  }
  return false;
}


// A file of the list with its content hash, ready for its exchanges.
struct hashedWork {
  zqvCloudSyncWork work;
  std::string hash;
};

// Hashing runs ahead of the exchanges: hashers (one per hardware thread, at
// most kMostHashers) take the round's files, learn their hashes from the
// hash database or by reading the changed ones, and hand them to the
// workers, which only wait on the farm. A round then costs about the larger
// of hashing and exchanging, not their sum. A bounded number of hashed
// files waits; a cancel drops them with the rest of the queue.
class hashAhead {
 public:
  hashAhead(quicRun& run, zqvCloudSyncUploadQueue& queue)
      : run_(run), queue_(queue), hasherCount_(std::clamp(hlvHardwareThreads(), 1u, kMostHashers)) {
    running_ = hasherCount_;
    for (unsigned i = 0; i < hasherCount_; ++i) hashers_.emplace_back([this] { hashFiles(); });
  }
  ~hashAhead() {
    drop();
    for (auto& thread : hashers_) thread.join();
  }
  hashAhead(const hashAhead&) = delete;
  hashAhead& operator=(const hashAhead&) = delete;

  // The next hashed file; false once every file was taken or after drop().
  bool next(hashedWork& out) {
    std::unique_lock<std::mutex> lock(mutex_);
    hashed_.wait(lock, [this] { return dropped_ || !ready_.empty() || running_ == 0; });
    if (dropped_ || ready_.empty()) return false;
    out = std::move(ready_.front());
    ready_.pop_front();
    // The hashers resume once half the files are taken, not at every one:
    // an unchanged file is quick to look up, and waking a hasher for each
    // would cost a thread switch per file.
    if (refill_ || ready_.size() > kReadyLimit / 2) return true;
    refill_ = true;
    lock.unlock();
    taken_.notify_all();
    return true;
  }

  // Ends the round: nothing waiting or still in the queue is tried.
  void drop() {
    queue_.clear();
    {
      std::lock_guard<std::mutex> lock(mutex_);
      dropped_ = true;
      ready_.clear();
    }
    hashed_.notify_all();
    taken_.notify_all();
  }

 private:
  // Enough to keep the workers busy while a hasher reads a large file, and
  // so many that the hashers run far ahead and are woken seldom: each
  // refill wakes every hasher, and a wake-up costs the exchanges more than
  // the few MiB the waiting files hold.
  static constexpr size_t kReadyLimit = 8192;
  // Four hashers keep well ahead of the exchanges, whose pace the farm sets;
  // more would only take cores from the workers and the connection's thread.
  static constexpr unsigned kMostHashers = 4;
  // Most files a hasher takes at once: one read of their stored hashes.
  static constexpr size_t kBatch = 512;

  // The next files of the round for one hasher, a fair share of what is
  // queued (so that the last files of a round, large ones too, still spread
  // over every hasher); false once none are left.
  bool takeBatch(std::vector<zqvCloudSyncWork>& batch) {
    batch.clear();
    size_t share = std::clamp<size_t>((queue_.size() + hasherCount_ - 1) / hasherCount_, 1, kBatch);
    zqvCloudSyncWork work;
    while (batch.size() < share && !isDropped() &&
           zqvCloudSyncNextWork(queue_, run_.serverFolder, run_.pollMs, work))
      batch.push_back(std::move(work));
    return !batch.empty();
  }

  // The first round learns the batch's stored hashes in one read, beside
  // the exchanges already running; the retry rounds ask the table, which
  // holds what the first round hashed.
  bool readStored(const std::vector<zqvCloudSyncWork>& batch, hlvSqliteReader* reader,
                  zqvCloudSyncStoredHashes& stored) {
    if (!run_.useStored) return false;
    std::vector<std::string> paths;
    paths.reserve(batch.size());
    for (const zqvCloudSyncWork& work : batch) paths.push_back(work.localPath);
    return zqvCloudUdmSyncStoredHashes(paths, stored, reader);
  }

  // Waits for room, then hands the file to the workers; false once dropped.
  bool offer(hashedWork& item) {
    std::unique_lock<std::mutex> lock(mutex_);
    taken_.wait(lock, [this] { return dropped_ || refill_; });
    if (dropped_) return false;
    ready_.push_back(std::move(item));
    if (ready_.size() >= kReadyLimit) refill_ = false;
    lock.unlock();
    hashed_.notify_one();
    return true;
  }

  void hashFiles() {
    std::vector<zqvCloudSyncWork> batch;
    zqvCloudSyncStoredHashes stored;
    zqvCloudSyncNewRows newRows;
    // Each hasher reads the stored hashes on a connection of its own, so
    // that the hashers do not queue for the table's one connection.
    std::unique_ptr<hlvSqliteReader, void (*)(hlvSqliteReader*)> reader(
        run_.useStored ? zqvCloudUdmSyncStoredHashReader() : nullptr, hlvSqliteReaderClose);
    hashedWork item;
    bool open = true;
    while (open && takeBatch(batch)) {
      bool known = readStored(batch, reader.get(), stored);
      for (zqvCloudSyncWork& work : batch) {
        item.work = std::move(work);
        const char* path = item.work.localPath.c_str();
        item.hash = known ? zqvCloudUdmSyncFileHashKnown(path, stored, newRows) : zqvCloudUdmSyncFileHash(path);
        if (item.hash.empty()) {
          hlvLogLinesPrintf(run_.lines, HLV_LOG_LINE_ERROR, "Can't get hash for file: %s Size: %lld", path,
                            static_cast<long long>(item.work.entry.size));
          continue;
        }
        if (!(open = offer(item))) break;
      }
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      running_ -= 1;
    }
    hashed_.notify_all();
  }
  bool isDropped() {
    std::lock_guard<std::mutex> lock(mutex_);
    return dropped_;
  }

  quicRun& run_;
  zqvCloudSyncUploadQueue& queue_;
  const unsigned hasherCount_;
  std::mutex mutex_;
  std::condition_variable hashed_, taken_;
  std::deque<hashedWork> ready_;
  unsigned running_ = 0;
  bool refill_ = true;  // room for hashed files; false from full until half taken
  bool dropped_ = false;
  std::vector<std::thread> hashers_;
};

enum class entryResult { done, failed, cancelled };

void logUploaded(quicRun& run, const char* what, const std::string& serverPath, uint64_t size) {
  hlvLogLinesPrintf(run.lines, HLV_LOG_LINE_INFO, "%s: %s Size: %lld", what, serverPath.c_str(),
                    static_cast<long long>(size));
}

entryResult casEntry(quicRun& run, hashAhead& files, const hashedWork& item) {
  const std::string& localPath = item.work.localPath;
  const std::string& serverPath = item.work.serverPath;
  const std::string& hash = item.hash;
  uint64_t size = item.work.entry.size;
  hlvJson reply;
  if (!askCas(run, "hydrate", hash, serverPath, size, reply)) {
    hlvLogLinesPrintf(run.lines, HLV_LOG_LINE_ERROR, "Quic getJson returned false");
    return entryResult::failed;
  }
  if (reply.is_object() && reply.contains("cancelTransfer")) {
    std::string jobId;
    {
      std::lock_guard<std::mutex> lock(run.requestLock);
      run.request["cancelTransfer"] = true;
      jobId = textMember(run.request, "jobId");
    }
    files.drop();
    zqvCloudLogPrint(ZQV_CLOUD_CHANNEL_KXD_API, HLV_LOG_INFO, "Job '%s' was cancelled. Aborting upload...",
                     jobId.c_str());
    return entryResult::cancelled;
  }
  entryResult result = entryResult::failed;
  auto status = reply.is_object() ? reply.find("status") : reply.end();
  if (!reply.is_object() || status == reply.end() || !status->is_boolean()) {
    hlvLogLinesPrintf(run.lines, HLV_LOG_LINE_ERROR, "Quic server did't return status field");
  } else if (status->get<bool>()) {
    run.counted(size);
    logUploaded(run, "File already uploaded", serverPath, size);
    result = entryResult::done;
  } else if (uploadWithRetries(run, localPath, serverPath)) {
    hlvJson ignored;
    if (askCas(run, "ingest", hash, serverPath, size, ignored)) {
      run.counted(size);
      logUploaded(run, "Uploaded file", serverPath, size);
      result = entryResult::done;
    }
  }
  run.reportProgress();
  return result;
}

entryResult plainEntry(quicRun& run, const std::string& localPath, const std::string& serverPath, uint64_t size) {
  if (!uploadWithRetries(run, localPath, serverPath)) return entryResult::failed;
  run.counted(size);
  logUploaded(run, "Uploaded file", serverPath, size);
  run.reportProgress();
  return entryResult::done;
}

// A failed or cancelled entry goes to the next round, unless this is the last.
void settle(entryResult result, const zqvCloudSyncListEntry& entry, zqvCloudSyncUploadQueue& retries,
            bool lastRound) {
  if ((result == entryResult::failed || result == entryResult::cancelled) && !lastRound)
    retries.push(entry, entry.size);
}

void casWorker(quicRun& run, hashAhead& files, zqvCloudSyncUploadQueue& retries, bool lastRound) {
  hashedWork item;
  while (files.next(item)) settle(casEntry(run, files, item), item.work.entry, retries, lastRound);
}

void plainWorker(quicRun& run, zqvCloudSyncUploadQueue& queue, zqvCloudSyncUploadQueue& retries, bool lastRound) {
  zqvCloudSyncWork work;
  while (zqvCloudSyncNextWork(queue, run.serverFolder, run.pollMs, work))
    settle(plainEntry(run, work.localPath, work.serverPath, work.entry.size), work.entry, retries, lastRound);
}

void runRound(quicRun& run, zqvCloudSyncUploadQueue& queue, zqvCloudSyncUploadQueue& retries, bool lastRound) {
  std::unique_ptr<hashAhead> files = run.cas ? std::make_unique<hashAhead>(run, queue) : nullptr;
  std::vector<std::thread> workers;
  uint32_t count = settingCount(HLV_SETTING_SYNC_CAS_WORKERS, 5);
  for (uint32_t i = 0; i < count; ++i)
    workers.emplace_back([&] {
      if (files)
        casWorker(run, *files, retries, lastRound);
      else
        plainWorker(run, queue, retries, lastRound);
    });
  for (auto& thread : workers) thread.join();
}

bool announce(quicRun& run, uint64_t entries) {
  hlvJson announcement = {{"operation", textMember(run.request, "operation")},
                          {"qid", run.qid},
                          {"id", run.id},
                          {"qfaTransport", 5},
                          {"qfaDataType", qfaDataType(run.request)},
                          {"fileCount", entries},
                          {"byteCount", run.totalBytes}};
  if (run.request.contains("analysisProfileKey")) announcement["analysisProfileKey"] = run.request["analysisProfileKey"];
  hlvJson reply;
  if (!askJson(run.client, TARVELON_MSG_TYPE_QUIC_OPERATION, announcement, reply)) return false;
  auto transferId = reply.is_object() ? reply.find("transferId") : reply.end();
  if (transferId == reply.end() || !transferId->is_string()) return false;
  run.transferId = transferId->get<std::string>();
  return true;
}

void retryRounds(quicRun& run, zqvCloudSyncUploadQueue& retries) {
  uint32_t rounds = settingCount(HLV_SETTING_SYNC_CAS_RETRY_ROUNDS, 3);
  uint32_t step = settingCount(HLV_SETTING_SYNC_CAS_RETRY_STEP_MS, 250);
  for (uint32_t i = 1; i <= rounds && !run.client->isClosed() && retries.size() > 0; ++i) {
    hlvSleepMs(step * i);
    zqvCloudSyncUploadQueue again;
    zqvCloudSyncListEntry entry;
    while (retries.tryPop(entry)) again.push(std::move(entry), 0);
    again.close();
    runRound(run, again, retries, i == rounds);
  }
}

void summary(quicRun& run, uint64_t entries, hlvStopwatch& stopwatch) {
  hlvLogLines* lines = run.lines;
  uint64_t done = run.bytesDone.load();
  hlvLogLinesPrintf(lines, HLV_LOG_LINE_INFO, "%s", "");
  hlvLogLinesPrintf(lines, HLV_LOG_LINE_INFO, "SUMMARY");
  hlvLogLinesPrintf(lines, HLV_LOG_LINE_INFO, "%s", kSummaryRule);
  hlvLogLinesPrintf(lines, HLV_LOG_LINE_INFO, "Server path        : %s", run.serverFolder.c_str());
  hlvLogLinesPrintf(lines, HLV_LOG_LINE_INFO, "Threads used       : %u", settingCount(HLV_SETTING_SYNC_CAS_WORKERS, 5));
  hlvLogLinesPrintf(lines, HLV_LOG_LINE_INFO, "Files in synclist  : %zu", static_cast<size_t>(entries));
  hlvLogLinesPrintf(lines, HLV_LOG_LINE_INFO, "Using CAS          : %s", run.cas ? "Yes" : "No");
  hlvLogLinesPrintf(lines, HLV_LOG_LINE_INFO, "File uploaded      : %s", hlvNumberWithCommas(run.filesDone.load()).c_str());
  // The bytes of the files done: the list's total would claim bytes that
  // never arrived.
  hlvLogLinesPrintf(lines, HLV_LOG_LINE_INFO, "Bytes uploaded     : %s (%s)", hlvNumberWithCommas(done).c_str(),
                    hlvSizeText(done).c_str());
  hlvLogLinesPrintf(lines, HLV_LOG_LINE_INFO, "Total time         : %s", stopwatch.text().c_str());
  hlvLogLinesPrintf(lines, HLV_LOG_LINE_INFO, "Bitrate            : %s",
                    hlvTransferRateText(run.totalBytes, stopwatch.elapsedSec()).c_str());
}

// The run's log closes it. A project's log has a line per file: its text
// is written once, without a JSON object holding a copy of it.
// A log that is not UTF-8 is not sent.
void sendTransferLog(quicRun& run) {
  hlvJson ignored;
  askCasText(run.client, [&] { return zqvCloudCasTransferLogText(run.cid, run.qid, hlvLogLinesText(run.lines)); },
             ignored);
}

}  // namespace

uint64_t zqvCloudUdmSyncQuicUploadRun(hlvMsQuicClient* client, hlvJson& request, ZQV_CLOUD_SYNC_PROGRESS progress,
                                      void* user, hlvLogLines* lines, zqvCloudCasUploadCounts* counts) {
  if (!client || !lines) return 0;
  if (!request.is_object()) request = hlvJson::object();
  quicRun run(request);
  run.client = client;
  run.progress = progress;
  run.user = user;
  run.lines = lines;
  run.cas = casEnabled(request);
  run.cid = textMember(request, "cid");
  run.qid = textMember(request, "qid");
  run.kxd = textMember(request, "kxd");
  run.id = textMember(request, "jobId", "analysisProfileKey");
  run.serverFolder = textMember(request, "serverPath", "syncPath");
  run.fileAttempts = settingCount(HLV_SETTING_SYNC_CAS_FILE_ATTEMPTS, 3);
  run.fileRetryMs = settingCount(HLV_SETTING_SYNC_CAS_FILE_RETRY_MS, 10);
  run.pollMs = settingCount(HLV_SETTING_SYNC_QUEUE_POLL_MS, 10);
  hlvStopwatch stopwatch;
  stopwatch.start();

  zqvCloudSyncUploadQueue queue;
  zqvCloudUdmSyncDbOpen(0);
  zqvCloudSyncListRead(textMember(request, "syncList"), queue, run.totalBytes);
  queue.shuffle();
  queue.close();
  uint64_t entries = queue.size();
  uint64_t usable = zqvCloudSyncUsableEntries(queue, run.serverFolder);
  run.useStored = run.cas;
  if (entries > 0) {
    zqvCloudSyncUploadQueue retries;
    if (announce(run, entries)) {
      run.announced = std::chrono::steady_clock::now();
      runRound(run, queue, retries, false);
      run.useStored = false;
      retryRounds(run, retries);
      hlvJson done = {{"operation", "projectUploadDone"}, {"transferId", run.transferId}};
      hlvJson ignored;
      askJson(client, TARVELON_MSG_TYPE_QUIC_OPERATION, done, ignored);
    }
  }
  stopwatch.stop();
  summary(run, entries, stopwatch);
  sendTransferLog(run);
  if (counts) *counts = {run.filesDone.load(), run.bytesDone.load(), run.totalBytes, entries, usable};
  return run.filesDone.load();
}

uint64_t zqvCloudUdmSyncQuicUpload(const std::string& host, uint16_t port, const std::string& sessionToken,
                                   hlvJson& request, ZQV_CLOUD_SYNC_PROGRESS progress, void* user,
                                   hlvLogLines* lines, zqvCloudCasUploadCounts* counts) {
  hlvMsQuicClient* client = hlvMsQuicConnectSession(host, port, sessionToken, hlvJson());
  if (!client) return 0;
  uint64_t done = zqvCloudUdmSyncQuicUploadRun(client, request, progress, user, lines, counts);
  hlvMsQuicClose(client);
  return done;
}
