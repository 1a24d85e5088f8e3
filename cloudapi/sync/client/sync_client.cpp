// Creation and release of the folder-sync run object, with the process-wide
// state every run shares: the local folders being uploaded, the job map and
// the client gate.
#include "cloudapi/sync/sync_client.h"

#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <string>

#include "cloudapi/core/cloud_api.h"
#include "cloudapi/sync/client/sync_run.h"
#include "cloudapi/udm/udm_client.h"
#include "halvex/container/container.h"
#include "halvex/container/container_list.h"
#include "halvex/core/alloc.h"
#include "halvex/core/base64.h"
#include "halvex/core/clock.h"
#include "halvex/core/list.h"
#include "halvex/core/log.h"
#include "halvex/core/settings.h"
#include "halvex/core/store.h"
#include "halvex/core/thread.h"
#include "halvex/files/paths.h"
#include "halvex/util/paths/paths.h"
#include "halvex/util/sync/semaphore.h"
#include "tarvelon/layouts/cloud_job.h"
#include "tarvelon/layouts/udm_records.h"
#include "tarvelon/ssl/ssl.h"
#include "tarvelon/transfer/transfer.h"

namespace {

// Local folders of the uploads alive now: two uploads of one folder never
// overlap. The wait for a folder happens outside the creation lock, so
// that one waiting upload does not hold up every other client.
struct FolderSet {
  std::mutex mutex;
  std::set<std::string> folders;
};
FolderSet& folderSet() {
  static FolderSet* set = new FolderSet();
  return *set;
}

struct JobMap {
  std::mutex mutex;
  std::map<std::string, std::string> uids;  // QID -> transfer UID
};
JobMap& jobMap() {
  static JobMap* map = new JobMap();
  return *map;
}

std::mutex& creationLock() {
  static std::mutex* lock = new std::mutex();
  return *lock;
}

std::once_flag g_keepAliveStarted;

// Takes the folder once no other upload holds it; polls as the other ends.
void claimFolder(const std::string& folder) {
  FolderSet& set = folderSet();
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(set.mutex);
      if (set.folders.insert(folder).second) return;
    }
    hlvSleepMs(static_cast<uint32_t>(hlvSettingInt(HLV_SETTING_SYNC_CLIENT_FOLDER_POLL_MS)));
  }
}

void releaseFolder(const std::string& folder) {
  FolderSet& set = folderSet();
  std::lock_guard<std::mutex> lock(set.mutex);
  set.folders.erase(folder);
}

// Moves every container of the prepared list into the queue; the prepared
// list is left empty.
void takeItems(HLV_LIST* queue, HLV_LIST* prepared) {
  if (!prepared) return;
  while (void* item = hlvListPopHead(prepared)) hlvListAdd(queue, item);
}

char* ownedText(const std::string& text) { return text.empty() ? nullptr : hlvStrdup(text.c_str()); }

std::string localForm(const std::string& path) {
  CStore store;
  const char* normal = hlvPathNormalize(path.c_str(), &store);
  return normal ? hlvPathToPosix(normal) : std::string();
}

// The record's sync list: Base64 of the UTF-16 text's bytes.
char16_t* syncListOf(HLV_CONTAINER* record) {
  std::string encoded = hlvContainerGetText(record, UDM_TRANSFER_USER_TEXT);
  if (encoded.empty()) return nullptr;
  CStore store;
  size_t length = 0;
  const char* bytes = hlvBase64DecodeToStore(encoded.c_str(), &store, &length);
  if (!bytes || length < sizeof(char16_t)) return nullptr;
  std::u16string text(length / sizeof(char16_t), u'\0');
  memcpy(text.data(), bytes, text.size() * sizeof(char16_t));
  text.resize(std::char_traits<char16_t>::length(text.c_str()));
  return hlvWcsdup(text.c_str());
}

void takeJobTexts(UDM_SYNC_CLIENT* client, HLV_CONTAINER* record) {
  HLV_CONTAINER* job = hlvContainerBinaryGetCon(record, UDM_TRANSFER_JOB_RECORD);
  if (job) {
    client->qid = ownedText(hlvContainerGetText(job, CLOUD_JOB_QID));
    client->jobId = ownedText(hlvContainerGetText(job, CLOUD_JOB_JOB_ID));
    client->ignoreList = ownedText(hlvContainerGetText(job, CLOUD_JOB_SYNC_IGNORE_DIR_LIST));
    hlvContainerFree(job);
  }
}

void fillFromRecord(UDM_SYNC_CLIENT* client, HLV_CONTAINER* record, CLOUD_TRANSFER* connection) {
  bool download = hlvContainerIsFlagSet2(record, UDM_TRANSFER_FLAGS_OID, ZQV_UDM_FLAG_DOWNLOAD);
  std::string source = hlvContainerGetText(record, UDM_TRANSFER_SOURCE_PATH);
  std::string target = hlvContainerGetText(record, UDM_TRANSFER_TARGET_PATH);
  client->localPath = ownedText(localForm(download ? target : source));
  client->serverPath = ownedText(download ? source : target);
  if (!download) takeJobTexts(client, record);
  client->cid = ownedText(hlvContainerGetText(record, UDM_TRANSFER_CID));
  client->name = ownedText(hlvContainerGetText(record, UDM_TRANSFER_UID));
  client->syncListText = syncListOf(record);
  client->sliceIndex = hlvContainerInternalGetUint(record, UDM_TRANSFER_USER_VALUE);
  client->connection = connection;
  client->connectMs = connection ? hlvSslConnectTime(connection->ssl) : 0;
  hlvContainerFlagClear2(record, UDM_TRANSFER_FLAGS_OID, ZQV_UDM_FLAG_TIMED_OUT);
  if (!client->qid) client->qid = ownedText(hlvContainerGetText(record, UDM_TRANSFER_USER_ID1));
  if (!client->jobId) client->jobId = ownedText(hlvContainerGetText(record, UDM_TRANSFER_USER_ID2));
}

// Whether this client holds a slot of the client gate and a local folder
// (an upload or download run, not a check).
bool isRun(const UDM_SYNC_CLIENT* client) { return client->record != nullptr; }

}  // namespace

void zqvCloudUdmSyncClientSetText(char** field, const char* text) {
  if (!field) return;
  if (*field) hlvFree(*field);
  *field = text ? hlvStrdup(text) : nullptr;
}

UDM_SYNC_CLIENT* zqvCloudUdmSyncClientCreate(HLV_CONTAINER* record, HLV_LIST* const* preparedLists) {
  CLOUD_TRANSFER* connection = nullptr;
  if (record) {
    std::call_once(g_keepAliveStarted,
                   [] { hlvThreadStart("CLOUD_SYNC_KEEP_ALIVE_THREAD", zqvCloudUdmSyncKeepAliveThread, nullptr); });
    std::string host = hlvContainerGetText(record, UDM_TRANSFER_SERVER_HOST);
    uint32_t port = hlvSettingPort(HLV_SETTING_PORT_UDM_SYNC);
    {
      std::lock_guard<std::mutex> lock(creationLock());
      zqvCloudLogPrint(ZQV_CLOUD_CHANNEL_SYNC_CLNT, HLV_LOG_TRACE, "Upload Server: %s::%u\n", host.c_str(), port);
      connection = zqvCloudTransferOpen(host.c_str(), port);
    }
    if (!connection) {
      hlvContainerInc(record, UDM_TRANSFER_ERROR_COUNT);
      hlvContainerFlagSet2(record, UDM_TRANSFER_FLAGS_OID, ZQV_UDM_FLAG_TIMED_OUT);
      return nullptr;
    }
    zqvCloudTransferWatchAdd(connection, record);
  }
  auto* client = new UDM_SYNC_CLIENT();
  client->record = record;
  if (record) {
    fillFromRecord(client, record, connection);
    bool download = hlvContainerIsFlagSet2(record, UDM_TRANSFER_FLAGS_OID, ZQV_UDM_FLAG_DOWNLOAD);
    if (!download) claimFolder(client->localPath ? client->localPath : "");
  }
  HLV_LIST** queues[] = {&client->hashQueue, &client->checkQueue, &client->transferQueue,
                         &client->removalQueue, &client->renameQueue};
  for (HLV_LIST** queue : queues) *queue = hlvContainerListCreate();
  if (preparedLists) {
    takeItems(client->transferQueue, preparedLists[0]);
    takeItems(client->removalQueue, preparedLists[1]);
    takeItems(client->renameQueue, preparedLists[2]);
    HLV_LIST_POS pos = nullptr;
    if (hlvListLock(client->transferQueue)) {
      while (void* item = hlvListNext(client->transferQueue, &pos)) {
        client->filesToUpload += 1;
        client->transferredFiles += 1;
        client->transferSize += hlvContainerGetUint64(static_cast<HLV_CONTAINER*>(item), UDM_SYNC_FILE_SIZE);
      }
      hlvListUnlock(client->transferQueue);
    }
  }
  if (record) zqvCloudUdmSyncClientGate().acquire();
  return client;
}

void zqvCloudUdmSyncClientFree(UDM_SYNC_CLIENT* client) {
  if (!client) return;
  bool run = isRun(client);
  bool upload = run && !hlvContainerIsFlagSet2(client->record, UDM_TRANSFER_FLAGS_OID, ZQV_UDM_FLAG_DOWNLOAD);
  if (upload) releaseFolder(client->localPath ? client->localPath : "");
  if (client->qid) {
    JobMap& map = jobMap();
    std::lock_guard<std::mutex> lock(map.mutex);
    map.uids.erase(client->qid);
  }
  if (client->connection && client->record) zqvCloudTransferWatchRemove(client->connection, client->record);
  char** texts[] = {&client->cid, &client->name, &client->localPath, &client->serverPath,
                    &client->qid, &client->ignoreList, &client->jobId};
  for (char** text : texts) zqvCloudUdmSyncClientSetText(text, nullptr);
  for (char16_t* text : {client->syncListText, client->checkListText})
    if (text) hlvFree(text);
  HLV_LIST* queues[] = {client->hashQueue, client->checkQueue, client->transferQueue,
                        client->removalQueue, client->renameQueue};
  for (HLV_LIST* queue : queues) hlvContainerListDestroy(queue);
  if (client->connection) zqvCloudTransferClose(client->connection);
  if (client->reportFile) fclose(client->reportFile);
  delete client;
  if (run) zqvCloudUdmSyncClientGate().release();
}

int zqvCloudUdmSyncJobRegister(const char* qid, const char* uid) {
  if (!qid || !uid) return 0;
  JobMap& map = jobMap();
  std::lock_guard<std::mutex> lock(map.mutex);
  return map.uids.emplace(qid, uid).second ? 1 : 0;
}

bool zqvCloudUdmSyncJobRegistered(const char* qid) {
  if (!qid) return false;
  JobMap& map = jobMap();
  std::lock_guard<std::mutex> lock(map.mutex);
  return map.uids.count(qid) != 0;
}

hlvCountGate& zqvCloudUdmSyncClientGate() {
  static hlvCountGate* gate = new hlvCountGate(10);
  return *gate;
}
