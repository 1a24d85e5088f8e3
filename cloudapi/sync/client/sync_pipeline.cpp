// One upload try's pipeline: the scan thread (sync list, check list or a
// walk of the local folder) with its hash workers, the check thread that
// asks the server which files it lacks, and the send thread.
#include <fcntl.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <future>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include "cloudapi/core/cloud_api.h"
#include "cloudapi/sync/client/sync_run.h"
#include "cloudapi/udm/udm_client.h"
#include "halvex/container/container.h"
#include "halvex/container/container_list.h"
#include "halvex/core/clock.h"
#include "halvex/core/digest.h"
#include "halvex/core/list.h"
#include "halvex/core/log.h"
#include "halvex/core/settings.h"
#include "halvex/core/store.h"
#include "halvex/core/text_log.h"
#include "halvex/core/thread.h"
#include "halvex/core/utf.h"
#include "halvex/files/file_list.h"
#include "halvex/files/files.h"
#include "halvex/platform/system/system.h"
#include "halvex/util/paths/dir_scan.h"
#include "halvex/util/paths/paths.h"
#include "halvex/util/sync/machine.h"
#include "halvex/util/sync/safe_queue.h"
#include "halvex/util/sync/semaphore.h"
#include "halvex/util/text/format.h"
#include "tarvelon/layouts/requests.h"
#include "tarvelon/layouts/udm_records.h"
#include "tarvelon/protocol/msg_types.h"

namespace {

constexpr unsigned kScanWorkers = 3;
constexpr size_t kHashBatch = 256;


UDM_SYNC_CLIENT* asClient(void* argument) { return static_cast<UDM_SYNC_CLIENT*>(argument); }

uint32_t settingU32(HLV_SETTING_ID id) { return static_cast<uint32_t>(hlvSettingInt(id)); }

void logUpload(const char* format, auto... values) {
  zqvCloudLogPrint(ZQV_CLOUD_CHANNEL_UDM_UPLOAD, HLV_LOG_INFO, format, values...);
}

uint32_t recordFlags(HLV_CONTAINER* record) { return hlvContainerInternalGetUint(record, UDM_SYNC_FILE_FLAGS); }

std::string relativePath(HLV_CONTAINER* record) { return zqvCloudUdmSyncRelativePath(record); }

void setRelativePath(HLV_CONTAINER* record, const std::string& path) {
  hlvContainerBinarySet(record, UDM_SYNC_FILE_REF_PATH_UTF8, path.data(), path.size());
}

bool queuesEmpty(UDM_SYNC_CLIENT* c, bool withHash) {
  return (!withHash || hlvListCount(c->hashQueue) == 0) && hlvListCount(c->checkQueue) == 0 &&
         hlvListCount(c->transferQueue) == 0 && hlvListCount(c->removalQueue) == 0 &&
         hlvListCount(c->renameQueue) == 0;
}


HLV_CONTAINER* fileRecord(const std::string& userPath, uint32_t modTime, uint64_t size) {
  HLV_CONTAINER* record = tarvelonContainerUdmSyncFile();
  hlvContainerSet(record, UDM_SYNC_FILE_MOD_TIME, modTime);
  hlvContainerSetUint64(record, UDM_SYNC_FILE_SIZE, size);
  CStore store;
  hlvContainerSet(record, UDM_SYNC_FILE_USER_PATH_SHA1, hlvSha1Key(userPath.c_str(), &store));
  return record;
}

// The job's SyncIgnoreDirList items: trimmed, without duplicates and empties.
std::vector<std::string> ignoreItems(const char* list) {
  std::vector<std::string> items;
  std::string text = list ? list : "";
  size_t start = 0;
  while (start <= text.size()) {
    size_t comma = text.find(',', start);
    if (comma == std::string::npos) comma = text.size();
    std::string item = text.substr(start, comma - start);
    item.erase(0, item.find_first_not_of(" \t"));
    item.erase(item.find_last_not_of(" \t") + 1);
    if (!item.empty() && std::find(items.begin(), items.end(), item) == items.end()) items.push_back(item);
    start = comma + 1;
  }
  return items;
}

// ---------------------------------------------------------------------------
// List scan

std::mutex& hashingLock() {
  static std::mutex* lock = new std::mutex();
  return *lock;
}

struct ListScan {
  explicit ListScan(UDM_SYNC_CLIENT* owner) : client(owner) {}
  UDM_SYNC_CLIENT* client;
  hlvFileQueue lines;
  std::mutex pathMutex;
  std::unordered_set<std::string> paths;
  HLV_LIST* scanned = hlvContainerListCreate();
  HLV_LIST* checked = hlvContainerListCreate();
  std::atomic<uint64_t> bytesScanned{0};
  std::atomic<uint64_t> bytesHashed{0};
  std::atomic<uint64_t> filesFound{0};
  zqvCloudSyncClaimedKeys claimed;
  ~ListScan() {
    hlvContainerListDestroy(scanned);
    hlvContainerListDestroy(checked);
  }
};

std::string trimmed(std::string text) {
  text.erase(0, text.find_first_not_of(" \t\r"));
  text.erase(text.find_last_not_of(" \t\r") + 1);
  return text;
}

void listFile(ListScan& scan, const std::string& path, std::string serverFolder) {
  UDM_SYNC_CLIENT* client = scan.client;
  int64_t size = hlvFileSize64(path.c_str());
  if (hlvFileAccess(path.c_str(), 4) != 0 || size < 0) {
    hlvTextLogPrint(client->attemptLog, "Synclist File: <NOT ACCESSIBLE> '%s'", path.c_str());
    zqvCloudUdmSyncCount(client->unaccessibleFiles);
    return;
  }
  if (!serverFolder.empty() && serverFolder.back() == '/') serverFolder.pop_back();
  if (!serverFolder.empty() && serverFolder.back() == '\\') serverFolder.pop_back();
  std::string serverRelative = serverFolder + "/" + hlvPathFileName(path);
  serverRelative.erase(0, serverRelative.find_first_not_of('/'));
  HLV_CONTAINER* record = fileRecord(path, hlvFileModTime(path.c_str()), static_cast<uint64_t>(size));
  hlvContainerSet(record, UDM_SYNC_FILE_PARENT_KEY, path.c_str());
  setRelativePath(record, serverRelative);
  hlvContainerSet(record, UDM_SYNC_FILE_FLAGS, uint32_t{ZQV_SYNC_FILE_ABSOLUTE});
  scan.bytesScanned += static_cast<uint64_t>(size);
  hlvTextLogPrint(client->attemptLog, "Synclist File: '%s' --> '%s'\n", path.c_str(), serverRelative.c_str());
  zqvCloudUdmSyncCount(client->detectedFiles);
  hlvListAdd(scan.scanned, record);
  if (++scan.filesFound % 10000 == 0) zqvCloudUdmSyncStamp(client);
}

void listLine(ListScan& scan, const std::u16string& wide) {
  std::string line;
  hlvUtf16ToUtf8(wide.data(), wide.size(), &line);
  line = trimmed(line);
  if (line.empty() || line[0] == '#') return;
  size_t comma = line.find(',');
  std::string path = trimmed(line.substr(0, comma));
  std::string serverFolder = comma == std::string::npos ? std::string() : trimmed(line.substr(comma + 1));
  if (serverFolder == "\\" || serverFolder == "/") serverFolder.clear();
  UDM_SYNC_CLIENT* client = scan.client;
  {
    std::lock_guard<std::mutex> lock(scan.pathMutex);
    if (!scan.paths.insert(path).second) {
      zqvCloudUdmSyncCount(client->listDuplicates);
      return;
    }
  }
  if (hlvFileAccess(path.c_str(), 0) != 0) {
    hlvTextLogPrint(client->attemptLog, "Synclist File: <NOT FOUND> '%s'", path.c_str());
    zqvCloudUdmSyncCount(client->missingFiles);
    return;
  }
  if (hlvIsDirectory(path.c_str())) {
    std::u16string folder;
    hlvUtf8ToUtf16(path.data(), path.size(), &folder);
    hlvFileQueue files;
    hlvDirScanToQueue(folder, files, true);
    std::u16string suffix;
    hlvUtf8ToUtf16(serverFolder.data(), serverFolder.size(), &suffix);
    std::u16string file;
    while (files.tryPop(file)) scan.lines.push(file + u"," + suffix);
    return;
  }
  listFile(scan, path, serverFolder);
}

void zqvCloudUdmSyncListLineWorker(ListScan& scan) {
  std::u16string line;
  while (scan.lines.tryPop(line)) listLine(scan, line);
}

// Records taken from the scanned list at once: the table is asked about
// their paths in one statement.
std::vector<HLV_CONTAINER*> takeScanned(ListScan& scan) {
  std::vector<HLV_CONTAINER*> records;
  while (records.size() < kHashBatch)
    if (auto* record = static_cast<HLV_CONTAINER*>(hlvListPopHead(scan.scanned)))
      records.push_back(record);
    else
      break;
  return records;
}

void zqvCloudUdmSyncHashWorker(ListScan& scan) {
  UDM_SYNC_CLIENT* client = scan.client;
  zqvCloudSyncGatheredRows gathered(scan.claimed);
  for (std::vector<HLV_CONTAINER*> records; !(records = takeScanned(scan)).empty();) {
    if (zqvCloudUdmSyncAborted(client)) {
      for (HLV_CONTAINER* record : records) hlvContainerFree(record);
      continue;
    }
    for (HLV_CONTAINER* record : records) scan.bytesHashed += hlvContainerGetUint64(record, UDM_SYNC_FILE_SIZE);
    zqvCloudUdmSyncHashCheckBatch(client, records.data(), records.size(), gathered);
    for (HLV_CONTAINER* record : records) {
      hlvListAdd(scan.checked, record);
      if (hlvListCount(scan.checked) % 1000 == 0) zqvCloudUdmSyncStamp(client);
    }
  }
}

void runWorkers(unsigned count, const std::function<void()>& body) {
  std::vector<std::thread> workers;
  for (unsigned i = 0; i < std::max(count, 1u); ++i) workers.emplace_back(body);
  for (std::thread& worker : workers) worker.join();
}

void splitLines(const char16_t* text, hlvFileQueue& lines) {
  std::u16string all = text ? text : u"";
  size_t start = 0;
  while (start < all.size()) {
    size_t end = all.find(u'\n', start);
    if (end == std::u16string::npos) end = all.size();
    std::u16string line = all.substr(start, end - start);
    if (!line.empty() && line.back() == u'\r') line.pop_back();
    lines.push(std::move(line));
    start = end + 1;
  }
}

// Scanned list checked with the server at once (packing path): the records
// it lacks stay in the checked list. The returned count.
size_t inlineCheck(ListScan& scan) {
  UDM_SYNC_CLIENT* client = scan.client;
  zqvCloudUdmSyncJobState(client, ZQV_SYNC_JOB_SERVER_CHECK, "{}");
  hlvContainerPtr request(zqvCloudUdmSyncRequestCreate(client, ZQV_SYNC_OP_UPLOAD_LIST));
  auto count = static_cast<uint32_t>(hlvListCount(scan.checked));
  logUpload("Upload sync check send size: %u....\n", count);
  hlvTextLogPrint(client->attemptLog, "Upload check send: %u files\n", count);
  HLV_LIST_POS pos = nullptr;
  if (hlvListLock(scan.checked)) {
    while (auto* record = static_cast<HLV_CONTAINER*>(hlvListNext(scan.checked, &pos)))
      hlvContainerFlagSet2(record, UDM_SYNC_FILE_FLAGS, ZQV_SYNC_FILE_PACK_CHECKED);
    hlvListUnlock(scan.checked);
  }
  hlvContainerBinaryTableSet(request.get(), ZQV_SYNC_REQ_PAYLOAD, scan.checked);
  hlvContainerPtr reply;
  {
    std::lock_guard<std::mutex> lock(client->requestLock);
    reply.reset(zqvCloudUdmSyncRequest(client, TARVELON_MSG_TYPE_CLOUD_UDM_SYNC, request.get()));
  }
  if (!reply) return 0;
  hlvListClear(scan.checked);
  client->duplicateFiles = client->detectedFiles;
  uint32_t status = zqvCloudUdmSyncReplyStatus(reply.get());
  hlvContainerListPtr returned(status == 1 || status == 131 ? hlvContainerBinaryTableGet(reply.get(), ZQV_SYNC_REQ_PAYLOAD)
                                                : nullptr);
  if (!returned) return 0;
  auto back = static_cast<uint32_t>(hlvListCount(returned.get()));
  client->duplicateFiles = client->detectedFiles - back;
  logUpload("Upload sync check returned size: %u....\n", back);
  hlvTextLogPrint(client->attemptLog, "Upload check returned: %u files\n", back);
  hlvContainerListCopy(scan.checked, returned.get(), 1);
  return back;
}

// The files the server lacks are packed; those left unpacked go to the send
// thread as they are.
void packAndSend(ListScan& scan) {
  UDM_SYNC_CLIENT* client = scan.client;
  logUpload("Packing sync list starting. Size: %u....\n", static_cast<uint32_t>(hlvListCount(scan.checked)));
  std::atomic_ref<uint64_t>(client->transferSize).store(0);
  zqvCloudUdmSyncJobState(client, ZQV_SYNC_JOB_PACKING, "{}");
  hlvContainerListPtr unpacked(hlvContainerListCreate());
  zqvCloudUdmSyncPackRun(client, scan.checked, unpacked.get());
  while (auto* record = static_cast<HLV_CONTAINER*>(hlvListPopHead(unpacked.get()))) {
    uint64_t size = hlvContainerGetUint64(record, UDM_SYNC_FILE_SIZE);
    zqvCloudUdmSyncCount64(client->transferSize, size);
    zqvCloudUdmSyncCount64(client->nonPackBytes, size);
    zqvCloudUdmSyncCount(client->filesToUpload);
    zqvCloudUdmSyncCount(client->transferredFiles);
    hlvListAdd(client->transferQueue, record);
  }
  zqvCloudUdmSyncProgress(client);
}

uint64_t elapsedSince(uint64_t startMs) { return hlvTickMs64() - startMs; }

}  // namespace

// ---------------------------------------------------------------------------

size_t zqvCloudUdmSyncListScan(UDM_SYNC_CLIENT* client) {
  if (!client || !client->syncListText) return 0;
  zqvCloudUdmSyncActiveEnter(client);
  logUpload("Scan sync list starting ....\n");
  ListScan scan(client);
  uint64_t start = hlvTickMs64();
  splitLines(client->syncListText, scan.lines);
  scan.lines.shuffle();
  zqvCloudUdmSyncJobState(client, ZQV_SYNC_JOB_SCANNING_LIST, "{}");
  unsigned threads = hlvHardwareThreads();
  runWorkers(threads, [&scan] { zqvCloudUdmSyncListLineWorker(scan); });
  size_t found = hlvListCount(scan.scanned);
  char json[160];
  snprintf(json, sizeof json, "{\"projectFileSize\": %llu, \"totalFiles\": %zu, \"uploadStarted\": true}",
           static_cast<unsigned long long>(scan.bytesScanned.load()), found);
  zqvCloudUdmSyncJobState(client, ZQV_SYNC_JOB_HASHING_LIST, json);
  uint64_t scanMs = elapsedSince(start);
  logUpload("Hash sync list starting ....\n");
  start = hlvTickMs64();
  {
    std::lock_guard<std::mutex> lock(hashingLock());
    runWorkers(threads, [&scan] { zqvCloudUdmSyncHashWorker(scan); });
  }
  uint64_t hashMs = elapsedSince(start), checkMs = 0, packMs = 0;
  uint64_t total = 0, freeBytes = 0;
  bool spaceKnown =
      hlvSystemGetDiskSpace(zqvCloudUdmClientTempPath().c_str(), &total, &freeBytes, nullptr) != 0;
  size_t uploadCount = 0;
  if (!client->packingSupported || !spaceKnown || scan.bytesScanned >= freeBytes || zqvCloudUdmSyncAborted(client)) {
    hlvContainerListCopy(client->checkQueue, scan.checked, 1);
  } else {
    start = hlvTickMs64();
    uploadCount = inlineCheck(scan);
    checkMs = elapsedSince(start);
    if (hlvListCount(scan.checked) != 0) {
      start = hlvTickMs64();
      packAndSend(scan);
      packMs = elapsedSince(start);
    }
  }
  snprintf(json, sizeof json, "{\"numPackFilesCreated\": %u}", client->packFiles);
  zqvCloudUdmSyncJobState(client, ZQV_SYNC_JOB_TRANSFERRING, json);
  logUpload("Scan sync list completed:\n");
  logUpload("\t Scan Time            : %lu ms:\n", static_cast<unsigned long>(scanMs));
  logUpload("\t Hash Time            : %lu ms:\n", static_cast<unsigned long>(hashMs));
  logUpload("\t Pack Time            : %lu ms:\n", static_cast<unsigned long>(packMs));
  logUpload("\t Check Time           : %lu ms:\n", static_cast<unsigned long>(checkMs));
  logUpload("\t Temp Pack Path total : %s:\n", hlvSizeText(total).c_str());
  logUpload("\t Temp Pack Path free  : %s:\n", hlvSizeText(freeBytes).c_str());
  logUpload("\t Num pack files       : %u:\n", client->packFiles);
  logUpload("\t Num packed files     : %u:\n", client->packedFiles);
  logUpload("\t Pack file size       : %llu:\n", static_cast<unsigned long long>(client->packBytes));
  logUpload("\t Non Pack file size   : %llu:\n", static_cast<unsigned long long>(client->nonPackBytes));
  logUpload("\t Scan List size       : %llu\n", static_cast<unsigned long long>(scan.bytesScanned.load()));
  logUpload("\t Total transfer size  : %llu:\n", static_cast<unsigned long long>(client->transferSize));
  logUpload("\t Checked              : %zu:\n", scan.paths.size());
  logUpload("\t Num upload files     : %zu:\n", uploadCount);
  logUpload("\t Detected             : %u:\n", client->detectedFiles);
  logUpload("\t Not found            : %u:\n", client->missingFiles);
  logUpload("\t Not accessible       : %u:\n", client->unaccessibleFiles);
  logUpload("\t Num duplicates       : %u:\n", client->listDuplicates);
  logUpload("\t Num Matching found   : %lu:\n", static_cast<unsigned long>(scan.filesFound.load()));
  zqvCloudUdmSyncActiveLeave(client);
  return found;
}

int zqvCloudUdmSyncDetectFile(const HLV_FILE_LIST* entry, void* argument) {
  UDM_SYNC_CLIENT* client = asClient(argument);
  if (zqvCloudUdmSyncAborted(client)) return 0;
  if (entry->isFolder != HLV_FILE_KIND_FILE && entry->isFolder != HLV_FILE_KIND_FOLDER) return 1;
  uint32_t fullMark = settingU32(HLV_SETTING_SYNC_CLIENT_CHECK_QUEUE_MAX);
  while (hlvListCount(client->checkQueue) >= fullMark && !zqvCloudUdmSyncAborted(client))
    hlvSleepMs(settingU32(HLV_SETTING_SYNC_CLIENT_FULL_QUEUE_MS));
  if (hlvFileAccess(entry->path, 4) != 0 || hlvFileSize64(entry->path) < 0) {
    zqvCloudUdmSyncCount(client->unaccessibleFiles);
    return 1;
  }
  std::string relative = entry->relPath;
  for (const std::string& item : ignoreItems(client->ignoreList))
    if (relative.find(item) != std::string::npos) return 1;
  HLV_CONTAINER* record = fileRecord(entry->path, entry->modTime, entry->size);
  setRelativePath(record, relative);
  if (entry->isFolder == HLV_FILE_KIND_FILE) {
    hlvTextLogPrint(client->attemptLog, "Detected File: '%s' %llu\n", relative.c_str(),
                    static_cast<unsigned long long>(entry->size));
    zqvCloudUdmSyncCount(client->detectedFiles);
  } else {
    hlvContainerSet(record, UDM_SYNC_FILE_FLAGS, uint32_t{ZQV_SYNC_FILE_NOT_FILE});
  }
  hlvListAdd(client->hashQueue, record);
  return 1;
}

void* zqvCloudUdmSyncScanSubThread(void* argument) {
  UDM_SYNC_CLIENT* client = asClient(argument);
  uint32_t passMs = settingU32(HLV_SETTING_SYNC_CLIENT_PASS_MS);
  while ((!zqvCloudUdmSyncAborted(client) && !zqvCloudUdmSyncPhaseDone(client->scanDone)) || hlvListCount(client->hashQueue) != 0) {
    while (auto* record = static_cast<HLV_CONTAINER*>(hlvListPopHead(client->hashQueue))) {
      if (!(recordFlags(record) & ZQV_SYNC_FILE_NOT_FILE))
        hlvTextLogPrint(client->attemptLog, "From HashQueue: '%s'\n", relativePath(record).c_str());
      zqvCloudUdmSyncHashCheck(client, record);
      if (hlvContainerIsSet(record, UDM_SYNC_FILE_SHA1)) {
        hlvListAdd(client->checkQueue, record);
      } else {
        zqvCloudUdmSyncCount(client->noSha1Files);
        hlvContainerFree(record);
      }
      if (zqvCloudUdmSyncAborted(client)) break;
    }
    hlvSleepMs(passMs);
  }
  return nullptr;
}

void* zqvCloudUdmSyncScanThread(void* argument) {
  UDM_SYNC_CLIENT* client = asClient(argument);
  logUpload("Starting '%u' threads to calculate/check file SHA1 hashes ...\n", kScanWorkers);
  hlvTextLogPrint(client->attemptLog, "Starting '%u' threads to calculate/check file SHA1 hashes ...\n", kScanWorkers);
  HLV_THREAD* workers[kScanWorkers] = {};
  for (HLV_THREAD*& worker : workers)
    hlvThreadCreate(&worker, "PTHREAD_CAPI_UDM_SYNC_CLIENT_UPLOAD_SCAN_SUB", nullptr, zqvCloudUdmSyncScanSubThread,
                    client);
  if (zqvCloudUdmSyncListScan(client) == 0 && zqvCloudUdmSyncCheckListParse(client) == 0 &&
      hlvListCount(client->transferQueue) == 0 && hlvListCount(client->removalQueue) == 0 &&
      hlvListCount(client->renameQueue) == 0)
    hlvFileListWalk(client->localPath ? client->localPath : "", zqvCloudUdmSyncDetectFile, client, 1);
  zqvCloudUdmSyncPhaseSet(client->scanDone);
  for (HLV_THREAD* worker : workers)
    if (worker) hlvThreadJoin(worker, nullptr);
  zqvCloudUdmSyncPhaseSet(client->hashDone);
  logUpload("Completed threads that calculated/checked file SHA1 hashes !!\n");
  return nullptr;
}

// ---------------------------------------------------------------------------
// Check thread

namespace {

// One batch of the check queue asked about; the records the server lacks
// join the transfer queue. A batch without an accepted answer goes back.
void checkBatch(UDM_SYNC_CLIENT* client, uint32_t& requeued) {
  logUpload("Upload sync list queue size: %u....\n", static_cast<uint32_t>(hlvListCount(client->checkQueue)));
  hlvContainerListPtr batch(hlvContainerListCreate());
  uint32_t batchMost = settingU32(HLV_SETTING_SYNC_CLIENT_BATCH);
  uint32_t filesChecked = 0;
  while (hlvListCount(batch.get()) < batchMost) {
    auto* record = static_cast<HLV_CONTAINER*>(hlvListPopHead(client->checkQueue));
    if (!record) break;
    hlvTextLogPrint(client->attemptLog, "Upload check: '%s'\n", relativePath(record).c_str());
    if (!(recordFlags(record) & ZQV_SYNC_FILE_NOT_FILE)) {
      ++filesChecked;
      zqvCloudUdmSyncCountSigned(client->counters[UDM_SYNC_COUNTER_FILES_CHECKED]);
    }
    std::string local = zqvCloudUdmSyncLocalPath(client, record);
    if (hlvFileAccess(local.c_str(), 0) != 0) {
      printf("MISSING: %s\n", local.c_str());
      hlvContainerFree(record);
      continue;
    }
    hlvListAdd(batch.get(), record);
  }
  if (hlvListCount(batch.get()) == 0) return;
  hlvContainerPtr request(zqvCloudUdmSyncRequestCreate(client, ZQV_SYNC_OP_UPLOAD_LIST));
  hlvContainerBinaryTableSet(request.get(), ZQV_SYNC_REQ_PAYLOAD, batch.get());
  auto sent = static_cast<uint32_t>(hlvListCount(batch.get()));
  logUpload("Upload sync check send size: %u....\n", sent);
  hlvTextLogPrint(client->attemptLog, "Upload check send: %u files\n", sent);
  hlvContainerPtr reply;
  {
    std::lock_guard<std::mutex> lock(client->requestLock);
    reply.reset(zqvCloudUdmSyncRequest(client, TARVELON_MSG_TYPE_CLOUD_UDM_SYNC, request.get()));
  }
  if (!reply || zqvCloudUdmSyncReplyStatus(reply.get()) != 1) {
    requeued += sent;
    zqvCloudUdmSyncCountSigned(client->counters[UDM_SYNC_COUNTER_REQUEUED_FILES], static_cast<int32_t>(sent));
    hlvContainerListCopy(client->checkQueue, batch.get(), 1);
    logUpload("Upload sync check reque count: %u....\n", requeued);
    return;
  }
  hlvContainerListPtr returned(hlvContainerBinaryTableGet(reply.get(), ZQV_SYNC_REQ_PAYLOAD));
  if (!returned) {
    hlvTextLogPrint(client->attemptLog, "Upload check returned: NO LIST !!\n");
    zqvCloudUdmSyncCount(client->ignoredFiles, filesChecked);
    return;
  }
  auto back = static_cast<uint32_t>(hlvListCount(returned.get()));
  logUpload("Upload sync check returned size: %u....\n", back);
  hlvTextLogPrint(client->attemptLog, "Upload check returned: %u files\n", back);
  uint32_t returnedFiles = 0;
  while (auto* record = static_cast<HLV_CONTAINER*>(hlvListPopHead(returned.get()))) {
    if (!(recordFlags(record) & ZQV_SYNC_FILE_NOT_FILE)) ++returnedFiles;
    zqvCloudUdmSyncCount(client->filesToUpload);
    zqvCloudUdmSyncCount(client->transferredFiles);
    zqvCloudUdmSyncCount64(client->transferSize, hlvContainerGetUint64(record, UDM_SYNC_FILE_SIZE));
    hlvTextLogPrint(client->attemptLog, "Adding to upload queue: '%s'\n", relativePath(record).c_str());
    hlvListAdd(client->transferQueue, record);
  }
  zqvCloudUdmSyncCount(client->ignoredFiles, filesChecked >= returnedFiles ? filesChecked - returnedFiles : 0);
}

// Sends a removal or rename queue as one list; status 1 empties it.
void sendQueue(UDM_SYNC_CLIENT* client, HLV_LIST* queue, uint32_t op) {
  if (hlvListCount(queue) == 0) return;
  hlvContainerPtr request(zqvCloudUdmSyncRequestCreate(client, op));
  hlvContainerListPtr copy(hlvContainerListShallowCopy(queue));
  hlvContainerBinaryTableSet(request.get(), ZQV_SYNC_REQ_PAYLOAD, copy.get());
  hlvContainerPtr reply;
  {
    std::lock_guard<std::mutex> lock(client->requestLock);
    reply.reset(zqvCloudUdmSyncRequest(client, TARVELON_MSG_TYPE_CLOUD_UDM_SYNC, request.get()));
  }
  if (!reply) return;
  zqvCloudUdmSyncStamp(client);
  if (zqvCloudUdmSyncReplyStatus(reply.get()) == 1) hlvListClear(queue);
}

}  // namespace

void* zqvCloudUdmSyncUploadCheckThread(void* argument) {
  UDM_SYNC_CLIENT* client = asClient(argument);
  logUpload("Upload sync list starting ....\n");
  uint64_t start = hlvTickMs64();
  uint32_t requeued = 0;
  uint32_t passMs = settingU32(HLV_SETTING_SYNC_CLIENT_CHECK_PASS_MS);
  for (;;) {
    if (zqvCloudUdmSyncAborted(client)) break;
    if (zqvCloudUdmSyncPhaseDone(client->scanDone) && zqvCloudUdmSyncPhaseDone(client->hashDone) && queuesEmpty(client, true)) break;
    if (hlvListCount(client->checkQueue) != 0) checkBatch(client, requeued);
    sendQueue(client, client->removalQueue, ZQV_SYNC_OP_REMOVE_LIST);
    sendQueue(client, client->renameQueue, ZQV_SYNC_OP_RENAME_LIST);
    hlvSleepMs(passMs);
  }
  zqvCloudUdmSyncPhaseSet(client->checkDone);
  logUpload("Upload sync list completed:\n");
  logUpload("\t Time               : %u secs:\n", static_cast<uint32_t>(elapsedSince(start) / 1000));
  logUpload("\t Checked            : %u:\n", static_cast<uint32_t>(client->counters[UDM_SYNC_COUNTER_FILES_CHECKED]));
  logUpload("\t Queued             : %u:\n", client->filesToUpload);
  logUpload("\t Requeued           : %u:\n", requeued);
  logUpload("\t Ignored            : %u:\n", client->ignoredFiles);
  return nullptr;
}

// ---------------------------------------------------------------------------
// Send thread

namespace {


// One piece of the file read into the buffer: its length, and whether the
// file ended with it.
struct ReadPiece {
  size_t read = 0;
  bool atEnd = true;
};

// A pack is the run's own copy, removed once sent: what was read of it
// already sits in its request, so it goes back to the file system while the
// answers are awaited rather than all at once when the pack is removed.
void releaseRead(FILE* file) {
  off_t read = ftello(file);
  if (read > 0) (void)fallocate(fileno(file), FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, 0, read);
}

ReadPiece readPiece(FILE* file, uint8_t* buffer, size_t pieceBytes, bool release) {
  if (release) releaseRead(file);
  ReadPiece piece;
  piece.read = fread(buffer, 1, pieceBytes, file);
  piece.atEnd = piece.read < pieceBytes || feof(file);
  return piece;
}

// The file's data pieces after the server asked for them. The next piece is
// read while the answer to the last one is awaited: the piece's bytes are
// copied into its request, so the one buffer takes the next piece at once,
// and requests and answers keep their order.
void sendPieces(UDM_SYNC_CLIENT* client, HLV_CONTAINER* record, const std::string& local, uint8_t* buffer,
                bool packFile) {
  hlvCountGate& gate = zqvCloudUdmSyncSendGate();
  gate.acquire();
  uint64_t size = hlvContainerGetUint64(record, UDM_SYNC_FILE_SIZE);
  if (size == 0) zqvCloudUdmSyncCountSigned(client->counters[UDM_SYNC_COUNTER_ZERO_BYTE_FILES]);
  // A pack is opened for writing as well, so that what was read can go.
  hlvFilePtr file(hlvFileOpen(local.c_str(), packFile ? "r+b" : "rb"));
  auto pieceBytes = static_cast<size_t>(hlvSettingInt(HLV_SETTING_SYNC_UPLOAD_PIECE_BYTES));
  hlvContainerPtr piece(tarvelonContainerFileChunk());
  uint64_t sent = 0;
  // Declared after the file, so that a read still running ends before it closes.
  std::future<ReadPiece> ahead;
  if (file) ahead = std::async(std::launch::deferred, readPiece, file.get(), buffer, pieceBytes, false);
  for (bool last = false; file && !last && !zqvCloudUdmSyncAborted(client);) {
    hlvContainerFlagClear2(piece.get(), ZQV_SYNC_PIECE_FLAGS, ZQV_SYNC_PIECE_LAST);
    hlvContainerSet(piece.get(), ZQV_SYNC_PIECE_KIND, uint32_t{1});
    auto [read, atEnd] = ahead.get();
    if (read && (atEnd || sent + read == size)) {
      zqvCloudUdmSyncCount(client->uploadedFiles);
      last = true;
    } else if (!read) {
      last = true;
    }
    if (last) hlvContainerFlagSet2(piece.get(), ZQV_SYNC_PIECE_FLAGS, ZQV_SYNC_PIECE_LAST);
    hlvContainerBinarySet(piece.get(), ZQV_SYNC_PIECE_DATA, buffer, read);
    if (!last) ahead = std::async(std::launch::async, readPiece, file.get(), buffer, pieceBytes, packFile);
    hlvContainerPtr reply(zqvCloudUdmSyncRequest(client, TARVELON_MSG_TYPE_CLOUD_UDM_SYNC, piece.get()));
    if (!reply) {
      zqvCloudUdmSyncCountFailure(client, ZQV_SYNC_OP_UPLOAD_FILE);
      break;
    }
    sent += read;
    zqvCloudUdmSyncMoved(client, read);
    zqvCloudUdmSyncProgress(client);
  }
  gate.release();
}

}  // namespace

void zqvCloudUdmSyncSendFile(UDM_SYNC_CLIENT* client, HLV_CONTAINER* record, uint8_t* buffer) {
  std::string local = zqvCloudUdmSyncLocalPath(client, record);
  bool packFile = recordFlags(record) & ZQV_SYNC_FILE_PACK;
  if (hlvFileAccess(local.c_str(), 0) != 0) {
    zqvCloudUdmSyncCount(client->filesDequeued);
    hlvContainerFree(record);
    return;
  }
  {
    std::lock_guard<std::mutex> lock(client->requestLock);
    hlvContainerPtr request(
        zqvCloudUdmSyncRequestCreate(client, packFile ? ZQV_SYNC_OP_UPLOAD_PACK_FILE : ZQV_SYNC_OP_UPLOAD));
    hlvContainerBinarySetCon(request.get(), ZQV_SYNC_REQ_PAYLOAD, record);
    hlvContainerPtr reply(zqvCloudUdmSyncRequest(client, TARVELON_MSG_TYPE_CLOUD_UDM_SYNC, request.get()));
    uint32_t status = zqvCloudUdmSyncReplyStatus(reply.get());
    if (status == 1) {
      sendPieces(client, record, local, buffer, packFile);
    } else if (status == 131) {
      uint64_t size = hlvContainerGetUint64(record, UDM_SYNC_FILE_SIZE);
      zqvCloudUdmSyncCount(client->duplicateFiles);
      zqvCloudUdmSyncCount(client->transferredFiles);
      zqvCloudUdmSyncMoved(client, size);
      hlvTextLogPrint(client->attemptLog, "\t:Duplicate: %s : %u : %llu Server: %s ... \n", local.c_str(),
                      hlvContainerInternalGetUint(record, UDM_SYNC_FILE_MOD_TIME),
                      static_cast<unsigned long long>(size), relativePath(record).c_str());
      zqvCloudUdmSyncProgress(client);
    }
  }
  zqvCloudUdmSyncCount(client->filesDequeued);
  hlvContainerFree(record);
  if (packFile) hlvRemoveFileRetry(local, 60);
}

void* zqvCloudUdmSyncUploadSendThread(void* argument) {
  UDM_SYNC_CLIENT* client = asClient(argument);
  logUpload("Transfer sync list starting ....\n");
  uint64_t start = hlvTickMs64();
  std::vector<uint8_t> buffer(static_cast<size_t>(hlvSettingInt(HLV_SETTING_SYNC_UPLOAD_PIECE_BYTES)));
  uint32_t passMs = settingU32(HLV_SETTING_SYNC_CLIENT_PASS_MS);
  auto dequeued = [client] { return std::atomic_ref<uint32_t>(client->filesDequeued).load(); };
  auto toUpload = [client] { return std::atomic_ref<uint32_t>(client->filesToUpload).load(); };
  while (!zqvCloudUdmSyncAborted(client)) {
    if (dequeued() >= toUpload() && zqvCloudUdmSyncPhaseDone(client->checkDone) && hlvListCount(client->checkQueue) == 0 &&
        hlvListCount(client->transferQueue) == 0)
      break;
    while (auto* record = static_cast<HLV_CONTAINER*>(hlvListPopHead(client->transferQueue))) {
      if (recordFlags(record) & ZQV_SYNC_FILE_NOT_FILE) {
        zqvCloudUdmSyncCount(client->filesDequeued);
        hlvContainerFree(record);
      } else {
        zqvCloudUdmSyncSendFile(client, record, buffer.data());
      }
      if (zqvCloudUdmSyncAborted(client)) break;
    }
    hlvSleepMs(passMs);
  }
  logUpload("Transfer sync list completed:\n");
  logUpload("\t Time               : %u secs:\n", static_cast<uint32_t>(elapsedSince(start) / 1000));
  logUpload("\t Dequeued           : %u:\n", client->filesDequeued);
  return nullptr;
}
