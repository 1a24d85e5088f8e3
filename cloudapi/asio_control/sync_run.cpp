// Project sync: which files of a project folder must travel. Candidates come
// from the entry's sync list or a scan of the folder; each is hashed (or its
// hash taken from the table when the file did not change), the server is
// asked which hashes it lacks, and those files are queued smallest first.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <iostream>
#include <thread>
#include <unordered_map>
#include <vector>

#include "cloudapi/asio_control/control.h"
#include "cloudapi/asio_control/sync_list.h"
#include "cloudapi/asio_control/sync_rows.h"
#include "halvex/core/clock.h"
#include "halvex/core/digest.h"
#include "halvex/core/settings.h"
#include "halvex/core/store.h"
#include "halvex/files/files.h"
#include "halvex/util/paths/dir_scan.h"
#include "halvex/util/sqlite/sqlite.h"
#include "halvex/util/sync/machine.h"
#include "halvex/util/text/format.h"
#include "halvex/util/text/strings.h"
#include "tarvelon/layouts/udm_records.h"

namespace {

uint32_t settingMs(HLV_SETTING_ID id, uint32_t fallback) {
  int64_t ms = hlvSettingInt(id);
  return ms > 0 ? static_cast<uint32_t>(ms) : fallback;
}

std::string sha1OfFile(const std::string& path) {
  CStore store;
  const char* hash = hlvSha1File(path.c_str(), &store);
  return hash ? hash : "";
}

std::string sha1OfText(const std::string& text) {
  char hash[41];
  return hlvSha1HexBuf(text.data(), text.size(), hash, sizeof hash) ? hash : "";
}

// Records of the files one thread hashed, handed to the pending map together.
using pendingRecords = std::unordered_map<std::string, std::vector<std::shared_ptr<cloudAsioControl::hashData>>>;

// A file as far as it can be looked at before the table's rows are read.
struct seenFile {
  std::u16string path;
  std::string utf8;
  std::string key;  // SHA-1 of the path's UTF-8 text
  uint64_t size = 0;
  uint32_t modTime = 0;
};

// One hashing thread's work on the files it takes. Records, log lines and
// new rows gather here and reach the pending map, the entry's log and the
// writer together: on a busy machine a thread that waits for a lock can
// lose its processor for a long time, so the threads should seldom meet.
class fileHasher {
 public:
  fileHasher(asioSyncRows* cache, cloudAsioControl::QueueEntry& entry) : cache_(cache), entry_(entry) {}
  ~fileHasher() { handOverRows(); }
  fileHasher(const fileHasher&) = delete;
  fileHasher& operator=(const fileHasher&) = delete;

  seenFile look(std::u16string path);
  void hash(seenFile file);

  // New rows go to the writer after every share of the queue, so that it
  // is busy from the start. The one writer stores every new row and the
  // check waits for it at the end: on a busy machine it should not queue
  // behind the hashers that feed it, so a hasher that has rows for it steps
  // back (a re-check of unchanged files has none and keeps its priority).
  void handOverRows() {
    if (!cache_ || newRows_.empty()) return;
    if (!yielded_) {
      hlvThreadLowerPriority(kPriorityDropForWriter);
      yielded_ = true;
    }
    cache_->queueInserts(newRows_);
  }
  // Records and log lines, and the count of the files they stand for.
  void handOverRecords(cloudAsioControl::hashMap& pending, std::atomic<uint64_t>& taken, uint64_t files) {
    hlvKeyedLogAppendBatch(&entry_.log, &log_);
    pending.mergeAll(records_);
    entry_.checkedBytes += lookedBytes_;
    lookedBytes_ = 0;
    taken += files;
  }
  hlvKeyedLogBatch& log() { return log_; }

 private:
  std::string hashThroughTable(const std::string& key, const std::u16string& path, const std::string& utf8,
                               uint64_t size, uint32_t modTime);
  std::string updateRow(const std::string& key, const std::string& utf8, uint64_t size, uint32_t modTime,
                        bool createdHere);

  static constexpr int kPriorityDropForWriter = 5;

  asioSyncRows* cache_;
  cloudAsioControl::QueueEntry& entry_;
  uint64_t lookedBytes_ = 0;  // sizes of the files looked at, not yet handed over
  bool yielded_ = false;
  hlvKeyedLogBatch log_;
  pendingRecords records_;
  std::vector<HLV_CONTAINER*> newRows_;
};

// Rewrites the row of a file that changed since it was hashed, through the
// row itself so that the rest of it stays; returns the hash now stored.
std::string fileHasher::updateRow(const std::string& key, const std::string& utf8, uint64_t size, uint32_t modTime,
                                  bool createdHere) {
  // A row made earlier in this check must be stored before it is read.
  if (createdHere) {
    handOverRows();
    cache_->drainInserts();
  }
  hlvSqliteRow* row = hlvSqliteRowGet(cache_->table(), key.c_str());
  if (!row) return {};
  const char* stored = hlvSqliteRowGetStr(row, UDM_SYNC_CLIENT_FILE_SHA1_FILE);
  bool unchanged = hlvSqliteRowGetUint(row, UDM_SYNC_CLIENT_FILE_MOD_TIME) == modTime &&
                   hlvSqliteRowGetUint64(row, UDM_SYNC_CLIENT_FILE_SIZE) == size && stored && *stored;
  if (!unchanged) {
    std::string hash = sha1OfFile(utf8);
    std::lock_guard<std::mutex> lock(asioSyncTableMutex());
    hlvSqliteRowSetStr(row, UDM_SYNC_CLIENT_FILE_SHA1_FILE, hash.empty() ? nullptr : hash.c_str());
    hlvSqliteRowSetUint(row, UDM_SYNC_CLIENT_FILE_MOD_TIME, modTime);
    hlvSqliteRowSetValue(row, UDM_SYNC_CLIENT_FILE_SIZE, size);
    hlvKeyedLogBatchPrintf(&log_, "Hash", "Something changed. Updating '%s' ....\n", utf8.c_str());
    entry_.hashUpdates += 1;
    hlvSqliteRowSetUint(row, UDM_SYNC_CLIENT_FILE_LAST_ACCESS_TIME, hlvTimeSeconds());
  }
  std::string hash;
  {
    std::lock_guard<std::mutex> lock(asioSyncTableMutex());
    const char* now = hlvSqliteRowGetStr(row, UDM_SYNC_CLIENT_FILE_SHA1_FILE);
    if (now) hash = now;
  }
  hlvSqliteRowRelease(row);
  return hash;
}

// The file's content hash from its row, rewriting the row when the file
// changed since it was hashed; creates the row on first sight.
std::string fileHasher::hashThroughTable(const std::string& key, const std::u16string& path, const std::string& utf8,
                                         uint64_t size, uint32_t modTime) {
  asioKnownRow known;
  if (!cache_->find(key, known)) {
    std::string hash = sha1OfFile(utf8);
    HLV_CONTAINER* row = tarvelonContainerUdmSyncClientFile();
    hlvKeyedLogBatchPrintf(&log_, "Hash", "Creating '%s' ....\n", utf8.c_str());
    entry_.hashCreates += 1;
    hlvContainerSet(row, UDM_SYNC_CLIENT_FILE_KEY, key.c_str());
    if (!hash.empty()) hlvContainerSet(row, UDM_SYNC_CLIENT_FILE_SHA1_FILE, hash.c_str());
    hlvContainerBinarySetWide(row, UDM_SYNC_CLIENT_FILE_PATH_UTF8, path.c_str());
    hlvContainerSet(row, UDM_SYNC_CLIENT_FILE_MOD_TIME, modTime);
    hlvContainerSetUint64(row, UDM_SYNC_CLIENT_FILE_SIZE, size);
    hlvContainerSet(row, UDM_SYNC_CLIENT_FILE_LAST_ACCESS_TIME, hlvTimeSeconds());
    cache_->remember(key, asioKnownRow{modTime, size, hash, true});
    newRows_.push_back(row);
    // The row holds exactly what was just computed.
    return hash;
  }
  if (known.modTime == modTime && known.size == size && !known.sha1.empty()) return std::move(known.sha1);
  std::string hash = updateRow(key, utf8, size, modTime, known.createdHere);
  cache_->remember(key, asioKnownRow{modTime, size, hash, known.createdHere});
  return hash;
}

seenFile fileHasher::look(std::u16string path) {
  seenFile file;
  file.utf8 = hlvWideToUtf8(path);
  file.key = sha1OfText(file.utf8);
  file.path = std::move(path);
  struct stat info {};
  if (::stat(file.utf8.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
    file.size = static_cast<uint64_t>(info.st_size);
    file.modTime = static_cast<uint32_t>(info.st_mtime);
    lookedBytes_ += file.size;
  }
  return file;
}

void fileHasher::hash(seenFile file) {
  std::string hash;
  if (cache_) {
    hash = hashThroughTable(file.key, file.path, file.utf8, file.size, file.modTime);
  } else {
    // Without the table nothing is kept: the file is read and counts as new.
    sha1OfFile(file.utf8);
    hlvKeyedLogBatchPrintf(&log_, "Hash", "Creating '%s' ....\n", file.utf8.c_str());
    entry_.hashCreates += 1;
  }
  if (file.key.empty()) {
    hlvKeyedLogBatchPrintf(&log_, "Error", "No hash for '%s' ....\n", file.utf8.c_str());
    return;
  }
  hlvKeyedLogBatchPrintf(&log_, "Hash", "'%s' Hash: '%s' Size: %zu\n", file.utf8.c_str(), hash.c_str(),
                         static_cast<size_t>(file.size));
  auto record = std::make_shared<cloudAsioControl::hashData>();
  record->path = std::move(file.path);
  record->sha1File = std::move(hash);
  record->size = file.size;
  records_[std::move(file.key)].push_back(std::move(record));
}

// Waits at most the poll time (scaled) for the queue to fill or close, in
// short naps: the scan usually pushes again within one, and a whole poll
// of idle threads would hold the check back.
void awaitFiles(hlvFileQueue& queue, uint32_t pollMs) {
  const auto budget = std::chrono::milliseconds(hlvScaleMs(pollMs));
  const auto nap = std::min(budget, std::chrono::milliseconds(1));
  const auto until = std::chrono::steady_clock::now() + budget;
  do {
    std::this_thread::sleep_for(nap);
  } while (queue.size() == 0 && !queue.isClosed() && std::chrono::steady_clock::now() < until);
}

// Files are taken in shares of the queue so that the threads seldom meet on
// its lock; records go to the pending map when enough have gathered or the
// thread is about to wait. Until the table's rows are read, files are only
// looked at (path hash, stat), so that the reading and the folder scan
// overlap that work. The taken count rises only once the records are in
// the map: the server question ends when every pushed file is taken and the
// map is empty.
void hashFolderThread(asioSyncRows* cache, cloudAsioControl::QueueEntry& entry, hlvFileQueue& queue,
                      cloudAsioControl::hashMap& pending, std::atomic<uint64_t>& taken, unsigned threads) {
  const uint32_t pollMs = settingMs(HLV_SETTING_ASIO_CONTROL_HASH_POLL_MS, 100);
  constexpr size_t kMostPerTake = 256;
  constexpr size_t kMostGathered = 2048;
  std::vector<std::u16string> paths;
  std::vector<seenFile> seen;
  fileHasher hasher(cache, entry);
  uint64_t gathered = 0;
  // A file that fails here is still counted as taken, so the server
  // question does not wait for its record for ever.
  auto guarded = [&](const auto& step) {
    try {
      step();
    } catch (const std::exception& error) {
      std::cerr << "Caught std::exception: " << error.what() << "\n";
      hlvKeyedLogBatchPrintf(&hasher.log(), "Error", "Exception '%s' caught in hashFolderThread()\n", error.what());
    } catch (...) {
      std::cerr << "An unknown error occurred!\n";
      hlvKeyedLogBatchPrintf(&hasher.log(), "Error", "Exception caught in hashFolderThread()\n");
    }
  };
  auto hashSeen = [&] {
    for (auto& file : seen) guarded([&] { hasher.hash(std::move(file)); });
    gathered += seen.size();
    seen.clear();
    hasher.handOverRows();
  };
  for (;;) {
    bool closed = false;
    if (!queue.tryPopShare(paths, threads, kMostPerTake, closed)) {
      if (!seen.empty()) {
        if (cache) cache->awaitLoaded();
        hashSeen();
      }
      hasher.handOverRecords(pending, taken, gathered);
      gathered = 0;
      if (closed) return;
      awaitFiles(queue, pollMs);
      continue;
    }
    for (auto& path : paths) {
      bool looked = false;
      guarded([&] {
        seen.push_back(hasher.look(std::move(path)));
        looked = true;
      });
      if (!looked) ++gathered;
    }
    if (!cache || cache->isLoaded()) hashSeen();
    if (gathered >= kMostGathered) {
      hasher.handOverRecords(pending, taken, gathered);
      gathered = 0;
    }
  }
}

std::u16string joinServerPath(const std::u16string& base, const std::u16string& rel) { return base + u"/" + rel; }

}  // namespace

void cloudAsioControl::hashFiles(hlvSqliteTable* table, QueueEntry& entry, hlvFileQueue& queue, hashMap& pending,
                                 std::atomic<uint64_t>& taken) {
  unsigned threads = hlvHardwareThreads();
  if (threads == 0) threads = 1;
  std::unique_ptr<asioSyncRows> cache;
  if (table) cache = std::make_unique<asioSyncRows>(table);
  std::vector<std::thread> pool;
  pool.reserve(threads);
  for (unsigned i = 0; i < threads; ++i)
    pool.emplace_back([&] { hashFolderThread(cache.get(), entry, queue, pending, taken, threads); });
  for (auto& thread : pool) thread.join();
}

void cloudAsioControl::syncRun(std::shared_ptr<QueueEntry> entry) {
  if (!hlvIsDirectoryW(entry->clientPath)) {
    finishEntry(*entry, false, "client path is not a folder");
    return;
  }
  entry->channelIndex = selectFileServer(*entry);
  auto client = entryClient(*entry);
  if (!client) {
    finishEntry(*entry, false, "no connection on the transfer channel");
    return;
  }
  client->report(entry->id, ASIO_STATE_SYNC_STARTED, entry->json, 0, 0);
  client->report(entry->id, ASIO_STATE_FILE_CHECK, "", 0, 0);
  client.reset();

  hlvJson profile = hlvJsonParse(entry->json);
  if (profile.is_object() && profile.contains("syncProfile")) {
    hlvFileQueue candidates;
    if (!buildSyncList(*entry, profile, candidates)) {
      // The hashers stat every file for its time anyway: they add up the
      // sizes, so the walk itself reads only the folders.
      entry->checkedBytes = 0;
      std::thread check([&] { uploadCheck(*entry, candidates); });
      hlvDirScanToQueue(entry->clientPath, candidates, true, false);
      check.join();
      entry->numSynced = candidates.pushedCount();
      entry->totalSize = entry->checkedBytes;
    }
    hlvKeyedLog* log = &entry->log;
    hlvKeyedLogPrintf(log, "Summary", "Num synced files    : %zu\n", static_cast<size_t>(entry->numSynced));
    hlvKeyedLogPrintf(log, "Summary", "Total size          : %s\n", hlvNumberWithCommas(entry->totalSize).c_str());
    hlvKeyedLogPrintf(log, "Summary", "Num errors          : %zu\n", hlvKeyedLogLineCount(log, "Error"));
    hlvKeyedLogPrintf(log, "Summary", "Num hash creates    : %llu\n",
                      static_cast<unsigned long long>(entry->hashCreates.load()));
    hlvKeyedLogPrintf(log, "Summary", "Num hash updates    : %llu\n",
                      static_cast<unsigned long long>(entry->hashUpdates.load()));
    hlvKeyedLogPrintf(log, "Summary", "Num upload checks   : %zu\n", static_cast<size_t>(entry->uploadChecks));
    hlvKeyedLogPrintf(log, "Summary", "Num upload attempts : %zu\n", static_cast<size_t>(entry->uploadAttempts));
    hlvKeyedLogPrintf(log, "Summary", "Num server copies   : %zu\n",
                      static_cast<size_t>(entry->uploadChecks - std::min(entry->uploadChecks, entry->uploadAttempts)));
  } else {
    hlvDirScanToQueue(entry->clientPath, entry->files, true);
    std::u16string path;
    while (entry->files.tryPop(path)) {
      auto context = makeUploadContext(*entry, path, "", 0);
      if (context) entry->uploads.push(context, 0);
    }
  }
  if (stopping_) {
    finishEntry(*entry, false, "the transfer control is stopping");
    return;
  }
  sortUploadQueue(*entry);
  client = entryClient(*entry);
  if (client) {
    client->report(entry->id, ASIO_STATE_SYNC_TOTALS, "", entry->uploads.pushedCount(),
                   std::max(entry->files.totalBytes(), entry->uploads.totalBytes()));
    client->report(entry->id, ASIO_STATE_QUEUED, "", 0, 0);
  }
  work_.push(entry, 0);
}

bool cloudAsioControl::buildSyncList(QueueEntry& entry, hlvJson& profile, hlvFileQueue& queue) {
  if (!profile.contains("syncList")) return false;
  std::string list = hlvJsonGetStr(profile, "syncList");
  if (list.empty() || list == "none") return false;
  profile.erase("syncList");
  entry.json = hlvJsonDump(profile, 0);
  std::thread check([&] { uploadCheck(entry, queue); });
  std::vector<std::u16string> seen;
  for (const auto& line : asioParseSyncList(list)) {
    std::string local = hlvWideToUtf8(line.localPath);
    uint64_t size = 0;
    if (!uploadFileCheck(entry, line.localPath, seen, size)) continue;
    std::u16string rel;
    if (line.serverRef.empty()) {
      rel = hlvRelativePathW(entry.clientPath, line.localPath);
      if (rel.empty() || rel == u".") {
        hlvKeyedLogPrintf(&entry.log, "Error", "'%s' not in project folder and no server ref path specified\n",
                          local.c_str());
        continue;
      }
    } else {
      std::u16string ref = line.serverRef;
      while (!ref.empty() && (ref.back() == u'/' || ref.back() == u'\\')) ref.pop_back();
      rel = ref + u"/" + hlvPathFileNameW(line.localPath);
    }
    std::u16string serverPath = joinServerPath(entry.serverPath, rel);
    hlvKeyedLogPrintf(&entry.log, "SyncList", "'%s' server path is: '%s' \n", local.c_str(),
                      hlvWideToUtf8(serverPath).c_str());
    entry.contexts.set(line.localPath,
                       std::make_shared<hlvAsioUploadContext>(line.localPath, serverPath, rel, "", size));
    queue.push(line.localPath, 0);
  }
  queue.close();
  check.join();
  return true;
}

bool cloudAsioControl::uploadFileCheck(QueueEntry& entry, const std::u16string& path,
                                       std::vector<std::u16string>& seen, uint64_t& size) {
  std::string utf8 = hlvWideToUtf8(path);
  const char* text = utf8.c_str();
  if (!hlvPathExistsW(path)) {
    hlvKeyedLogPrintf(&entry.log, "Error", "'%s' cannot be found\n", text);
    return false;
  }
  if (std::find(seen.begin(), seen.end(), path) != seen.end()) {
    hlvKeyedLogPrintf(&entry.log, "Error", "'%s' is a duplicate path\n", text);
    return false;
  }
  seen.push_back(path);
  if (::access(text, R_OK) != 0) {
    hlvKeyedLogPrintf(&entry.log, "Error", "'%s' does not have read permissions\n", text);
    return false;
  }
  int64_t bytes = hlvFileSize64W(path.c_str());
  if (bytes < 0) {
    hlvKeyedLogPrintf(&entry.log, "Error", "'%s' can't determine file size\n", text);
    return false;
  }
  if (bytes == 0) {
    hlvKeyedLogPrintf(&entry.log, "Error", "'%s' file size = zero bytes\n", text);
    return false;
  }
  entry.numSynced += 1;
  entry.totalSize += static_cast<uint64_t>(bytes);
  size = static_cast<uint64_t>(bytes);
  return true;
}

void cloudAsioControl::uploadCheck(QueueEntry& entry, hlvFileQueue& queue) {
  hashMap pending;
  hashMap sent;
  std::atomic<uint64_t> taken{0};
  hlvSqliteTable* table = syncTable_;
  std::thread hashing([&] { hashFiles(table, entry, queue, pending, taken); });

  hlvJson question = hlvJsonParse(entry.json);
  if (!question.is_object()) question = hlvJson::object();
  question["directoryUid"] = entry.id;
  const uint32_t pollMs = settingMs(HLV_SETTING_ASIO_CONTROL_HASH_POLL_MS, 100);
  const uint32_t firstBackoff = settingMs(HLV_SETTING_ASIO_CONTROL_SYNC_BACKOFF_MS, 1000);
  const uint32_t maxBackoff = std::max(firstBackoff, settingMs(HLV_SETTING_ASIO_CONTROL_SYNC_BACKOFF_MAX_MS, 60000));
  uint32_t backoff = firstBackoff;
  for (;;) {
    if (queue.isClosed() && taken >= queue.pushedCount() && pending.size() == 0) break;
    if (stopping_) break;
    sent.clear();
    if (pending.size() == 0) {
      hlvSleepMs(pollMs);
      continue;
    }
    hlvJson syncData = hlvJson::array();
    hlvKeyedLogBatch log;
    for (const auto& key : pending.keys()) {
      for (const auto& record : pending.get(key)) {
        std::string line = key + "|" + record->sha1File + "|" + hlvWideToUtf8(record->path);
        if (auto context = entry.contexts.find(record->path)) line += '|' + hlvWideToUtf8((*context)->relPath);
        hlvKeyedLogBatchPrintf(&log, "UploadCheck", "'%s' \n", line.c_str());
        syncData.push_back(std::move(line));
        sent.append(key, record);
      }
    }
    hlvKeyedLogAppendBatch(&entry.log, &log);
    if (syncData.empty()) continue;
    entry.uploadChecks += syncData.size();
    question["syncData"] = std::move(syncData);
    hlvJson reply;
    if (auto client = pickChannelClient(entry.channelIndex))
      reply = hlvJsonParse(client->request(TARVELON_MSG_TYPE_ASIO_SYNC_CHECK, hlvJsonDump(question, 4)));
    bool answered = reply.is_object() && reply.contains("status") && reply["status"].is_number_integer() &&
                    reply["status"].get<int64_t>() == 1;
    if (!answered) {
      // Asked again later: the server is not ready for us, so do not press it.
      std::cout << "something wrong\n" << std::flush;
      hlvSleepMs(backoff);
      backoff = std::min(maxBackoff, backoff * 2);
      continue;
    }
    backoff = firstBackoff;
    if (!reply.contains("syncData") || !reply["syncData"].is_array()) continue;
    for (const auto& lacking : reply["syncData"]) {
      if (!lacking.is_string()) continue;
      std::string key = lacking.get<std::string>();
      for (const auto& record : pending.get(key)) {
        hlvKeyedLogPrintf(&entry.log, "Upload", "'%s' \n", hlvWideToUtf8(record->path).c_str());
        entry.uploadAttempts += 1;
        auto context = makeUploadContext(entry, record->path, record->sha1File, record->size);
        if (context) entry.uploads.push(context, record->size);
      }
      pending.erase(key);
    }
    for (const auto& key : sent.keys())
      for (const auto& record : sent.get(key)) pending.removeValue(key, record);
  }
  // A stopping control may leave the queue open; the hashers end with it.
  queue.close();
  hashing.join();
}

std::shared_ptr<hlvAsioUploadContext> cloudAsioControl::makeUploadContext(QueueEntry& entry,
                                                                          const std::u16string& path,
                                                                          const std::string& sha1Hash, uint64_t size) {
  std::shared_ptr<hlvAsioUploadContext> context;
  if (auto named = entry.contexts.find(path)) {
    context = *named;
    context->sha1Hash = sha1Hash;
  } else {
    std::u16string rel = hlvRelativePath(path, entry.clientPath);
    if (rel.empty()) return nullptr;
    context = std::make_shared<hlvAsioUploadContext>(path, joinServerPath(entry.serverPath, rel), rel, sha1Hash, size);
  }
  // Nothing to send: the transfer would refuse it and stop the whole upload.
  if (context->size == 0) {
    hlvKeyedLogPrintf(&entry.log, "Error", "'%s' file size = zero bytes\n", hlvWideToUtf8(path).c_str());
    return nullptr;
  }
  return context;
}

void cloudAsioControl::sortUploadQueue(QueueEntry& entry) {
  std::lock_guard<std::mutex> lock(entry.uploads.mutex());
  auto& items = entry.uploads.itemsLocked();
  std::stable_sort(items.begin(), items.end(),
                   [](const auto& a, const auto& b) { return a->size < b->size; });
  for (const auto& item : items) std::cout << hlvWideToUtf8(item->clientPath) << " : " << item->size << "\n";
  std::cout << std::flush;
}
