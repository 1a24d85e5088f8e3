// The sync client's hash database: content hashes of local files kept with
// the modification time and size they had when hashed, so that an unchanged
// file is never read again to learn its hash.
#include <sys/stat.h>

#include <atomic>
#include <cinttypes>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

#include "cloudapi/core/cloud_api.h"
#include "cloudapi/sync/sync_client.h"
#include "halvex/container/container.h"
#include "halvex/core/clock.h"
#include "halvex/core/digest.h"
#include "halvex/core/log.h"
#include "halvex/core/settings.h"
#include "halvex/core/store.h"
#include "halvex/core/text_log.h"
#include "halvex/core/thread.h"
#include "halvex/core/utf.h"
#include "halvex/files/files.h"
#include "halvex/files/local_path.h"
#include "halvex/files/paths.h"
#include "halvex/util/sqlite/sqlite.h"
#include "tarvelon/layouts/udm_records.h"

namespace {

constexpr const char* kDatabaseFile = "tarvelon_sync_client.db";
constexpr const char* kHandleName = "SQLITE_SYNC_CLIENT";
constexpr const char* kTableName = "SYNC_CLIENT_TABLE";
// New rows stored in one transaction.
constexpr size_t kNewRowBatch = 512;

hlvSqliteCtx* g_database = nullptr;
std::atomic<hlvSqliteTable*> g_table{nullptr};

// The counters of every client move under one lock: the hash workers of a
// run share their client.
std::mutex& counterLock() {
  static std::mutex lock;
  return lock;
}
// The existence test and the insert of a new path form one step, so two
// workers meeting one path make one row.
std::mutex& insertLock() {
  static std::mutex lock;
  return lock;
}
// A row object is shared by every thread that holds its key; its values
// are read and changed under this lock (a changed text frees the old one).
std::mutex& rowLock() {
  static std::mutex lock;
  return lock;
}

std::string contentHash(const std::string& localPath) {
  CStore store;
  const char* hash = hlvSha1File(localPath.c_str(), &store);
  return hash ? hash : "";
}

std::string textHash(const std::string& text) {
  char hash[41];
  return hlvSha1HexBuf(text.data(), text.size(), hash, sizeof hash) ? hash : "";
}

void count(uint32_t& counter) {
  std::lock_guard<std::mutex> lock(counterLock());
  counter += 1;
}

HLV_CONTAINER* newRow(const std::string& key, const std::string& hash, const std::string& path, uint32_t modTime,
                      uint64_t size) {
  HLV_CONTAINER* row = tarvelonContainerUdmSyncClientFile();
  hlvContainerSet(row, UDM_SYNC_CLIENT_FILE_KEY, key.c_str());
  if (!hash.empty()) hlvContainerSet(row, UDM_SYNC_CLIENT_FILE_SHA1_FILE, hash.c_str());
  hlvContainerBinarySet(row, UDM_SYNC_CLIENT_FILE_PATH_UTF8, path.data(), path.size());
  hlvContainerSet(row, UDM_SYNC_CLIENT_FILE_MOD_TIME, modTime);
  hlvContainerSetUint64(row, UDM_SYNC_CLIENT_FILE_SIZE, size);
  hlvContainerSet(row, UDM_SYNC_CLIENT_FILE_LAST_ACCESS_TIME, hlvTimeSeconds());
  return row;
}

// Stores a fresh hash with the time and size it belongs to.
void rewriteRow(hlvSqliteRow* row, const std::string& hash, uint32_t modTime, uint64_t size) {
  hlvSqliteRowSetStr(row, UDM_SYNC_CLIENT_FILE_SHA1_FILE, hash.empty() ? nullptr : hash.c_str());
  hlvSqliteRowSetUint(row, UDM_SYNC_CLIENT_FILE_MOD_TIME, modTime);
  hlvSqliteRowSetValue(row, UDM_SYNC_CLIENT_FILE_SIZE, size);
  hlvSqliteRowSetUint(row, UDM_SYNC_CLIENT_FILE_LAST_ACCESS_TIME, hlvTimeSeconds());
}

bool rowMatches(hlvSqliteRow* row, uint32_t modTime, uint64_t size) {
  const char* stored = hlvSqliteRowGetStr(row, UDM_SYNC_CLIENT_FILE_SHA1_FILE);
  return stored && *stored && hlvSqliteRowGetUint(row, UDM_SYNC_CLIENT_FILE_MOD_TIME) == modTime &&
         hlvSqliteRowGetUint64(row, UDM_SYNC_CLIENT_FILE_SIZE) == size;
}

std::string rowHash(hlvSqliteRow* row) {
  const char* stored = hlvSqliteRowGetStr(row, UDM_SYNC_CLIENT_FILE_SHA1_FILE);
  return stored ? stored : "";
}

// Stores the row unless the key has one by now, and frees it; true when
// this call stored it.
bool storeIfAbsent(hlvSqliteTable* table, const std::string& key, HLV_CONTAINER* row) {
  bool stored = false;
  if (row) {
    std::lock_guard<std::mutex> lock(insertLock());
    if (!hlvSqliteTableKeyExists(table, key.c_str())) stored = hlvSqliteTableInsert(table, row) == 1;
  }
  hlvContainerFree(row);
  return stored;
}

// Inserts the row made by makeRow when the table has none for the key;
// true when this call stored it. The row is made outside the lock, because
// making it reads the file: two workers meeting a new path may both read
// it, but one row is stored. A null row from makeRow stores nothing.
bool insertIfNew(hlvSqliteTable* table, const std::string& key, const std::function<HLV_CONTAINER*()>& makeRow) {
  if (hlvSqliteTableKeyExists(table, key.c_str())) return false;
  return storeIfAbsent(table, key, makeRow());
}

// What the existence test of a path's key found: a row (kTaken), the row
// another worker of the scan gathered (kPending), or none, and then the new
// row stored at once or gathered.
enum class NewKey { kTaken, kPending, kStored, kGathered };

// What a batch's one query said of a key: unknown without a query.
enum class KeyKnown { kUnknown, kStored, kAbsent };

bool keyExists(hlvSqliteTable* table, const std::string& key, KeyKnown known) {
  return known == KeyKnown::kUnknown ? hlvSqliteTableKeyExists(table, key.c_str()) != 0 : known == KeyKnown::kStored;
}

// As insertIfNew, but a row with a hash joins the worker's gathered rows,
// stored a batch at a time in one transaction. A key once claimed stays
// the scan's, so that two workers meeting one path make one row.
NewKey gatherIfNew(hlvSqliteTable* table, const std::string& key, KeyKnown known,
                   const std::function<HLV_CONTAINER*()>& makeRow, zqvCloudSyncGatheredRows& gathered) {
  if (keyExists(table, key, known)) return NewKey::kTaken;
  {
    std::lock_guard<std::mutex> lock(gathered.claimed.lock);
    if (!gathered.claimed.keys.insert(key).second) return NewKey::kPending;
  }
  HLV_CONTAINER* row = makeRow();
  if (row && hlvContainerIsSet(row, UDM_SYNC_CLIENT_FILE_SHA1_FILE)) {
    gathered.rows.rows.push_back(row);
    if (gathered.rows.rows.size() >= kNewRowBatch) zqvCloudUdmSyncStoreNewRows(gathered.rows);
    return NewKey::kGathered;
  }
  // Without a hash the row is stored at once, so that the look below finds
  // it and tries the file again.
  return storeIfAbsent(table, key, row) ? NewKey::kStored : NewKey::kTaken;
}

// Which of the keys have a row, in one statement; false when the read fails.
bool storedKeys(hlvSqliteTable* table, const std::vector<std::string>& keys, std::unordered_set<std::string>* found) {
  std::string list = "[";
  list.reserve(keys.size() * 43 + 2);
  for (const std::string& key : keys) {
    if (list.size() > 1) list += ',';
    list.append(1, '"').append(key).append(1, '"');
  }
  list += ']';
  std::string query = std::string("SELECT ") + hlvSqliteTableKeyName(table) + " FROM " + hlvSqliteTableName(table) +
                      " WHERE " + hlvSqliteTableKeyName(table) + " IN (SELECT value FROM json_each(?));";
  auto onRow = [&](const hlvSqliteResultRow* row) {
    if (const char* key = hlvSqliteResultText(row, 0)) found->insert(key);
  };
  return hlvSqliteTableQuery(table, query.c_str(), {list}, onRow) >= 0;
}

void* purgeThread(void*) {
  zqvCloudUdmSyncDbPurge();
  return nullptr;
}

// The path text of a record (the key is its hash) and the same path as the
// local file system reads it.
bool recordPath(UDM_SYNC_CLIENT* client, HLV_CONTAINER* record, std::string& text, std::string& local) {
  if (hlvContainerInternalGetUint(record, UDM_SYNC_FILE_FLAGS) & 0x2) {
    CStore store;
    const char* normalised = hlvPathNormalize(hlvContainerInternalGetStr(record, UDM_SYNC_FILE_PARENT_KEY), &store);
    if (!normalised) return false;
    text = normalised;
    local = _hlvLocalPath(normalised);
    return true;
  }
  size_t length = 0;
  const char* relative = static_cast<const char*>(hlvContainerBinaryGet(record, UDM_SYNC_FILE_REF_PATH_UTF8, &length));
  text = std::string(client && client->localPath ? client->localPath : "") + "/" +
         (relative ? std::string(relative, length) : std::string());
  local = _hlvLocalPath(text.c_str());  // relative paths of a walk use "\"
  return true;
}

}  // namespace

void zqvCloudUdmSyncDbOpen(int startPurge) {
  static std::mutex openLock;
  std::lock_guard<std::mutex> lock(openLock);
  std::string config = zqvCloudConfigPath();
  if (config.empty() || g_table.load()) return;
  std::string folder = config + "/" + hlvSettingText(HLV_SETTING_CLOUDAPI_SQLDB_FOLDER);
  std::string path = folder + "/" + kDatabaseFile;
  hlvPathCreateFor(path.c_str());
  if (!hlvIsDirectory(folder.c_str())) return;
  std::u16string widePath;
  hlvUtf8ToUtf16(path.data(), path.size(), &widePath);
  std::string error;
  if (hlvSqliteIntegrityCheck(widePath, error))
    zqvCloudLogPrint(ZQV_CLOUD_CHANNEL_KXD_API, HLV_LOG_INFO, "Database integriry passed for: %s\n", folder.c_str());
  else
    zqvCloudLogPrint(ZQV_CLOUD_CHANNEL_KXD_API, HLV_LOG_ERROR, "Database integriry failed for: %s Error : %s\n",
                     folder.c_str(), error.c_str());
  hlvSqliteCtx* database = hlvSqliteCtxOpen(kHandleName, path.c_str(), HLV_SQLITE_COMPACT | HLV_SQLITE_PERFORMANCE);
  if (!database) return;
  hlvSqliteTable* table = hlvSqliteTableOpen(database, kTableName, tarvelonContainerUdmSyncClientFile, 0);
  if (!table) {
    hlvSqliteCtxClose(database);
    return;
  }
  hlvSqliteTableTriggerDrop(table, "delete");
  g_database = database;
  g_table = table;
  if (startPurge) hlvThreadStart("CLOUD_SYNC_PURGE_THREAD", purgeThread, nullptr);
}

hlvSqliteTable* zqvCloudUdmSyncTable() { return g_table.load(); }

uint64_t zqvCloudUdmSyncDbPurge() {
  static std::mutex purgeLock;
  std::unique_lock<std::mutex> lock(purgeLock, std::try_to_lock);
  hlvSqliteTable* table = g_table.load();
  if (!lock.owns_lock() || !table) return 0;
  int64_t limit = static_cast<int64_t>(hlvTimeSeconds()) - hlvSettingInt(HLV_SETTING_SYNC_HASH_PURGE_AGE_SECONDS);
  const char* column = hlvContainerLayoutOidName(UDM_SYNC_CLIENT_FILE_LAST_ACCESS_TIME, tarvelonContainerUdmSyncClientFile);
  // The limit goes in as a bound value: the statement text is ours alone.
  std::string statement = std::string("select ") + hlvSqliteTableKeyName(table) + " from " +
                          hlvSqliteTableName(table) + " where " + column + " < ?;";
  auto keys = hlvSqliteTableKeyList(table, statement.c_str(), 0, {limit});
  int64_t batch = hlvSettingInt(HLV_SETTING_SYNC_HASH_PURGE_BATCH);
  uint64_t removed = 0;
  std::string key;
  while (keys && keys->tryPop(key)) {
    hlvSqliteRowRelease(hlvSqliteRowDelete(table, key.c_str()));
    removed += 1;
    if (batch > 0 && removed % static_cast<uint64_t>(batch) == 0)
      hlvSleepMs(static_cast<uint32_t>(hlvSettingInt(HLV_SETTING_SYNC_HASH_PURGE_PAUSE_MS)));
  }
  return removed;
}

namespace {

// zqvCloudUdmSyncHashCheck; with gathered, a new path's row is gathered
// there, and `known` may say already whether the key has a row.
int hashCheck(UDM_SYNC_CLIENT* client, HLV_CONTAINER* record, zqvCloudSyncGatheredRows* gathered, KeyKnown known) {
  hlvSqliteTable* table = g_table.load();
  if (!client || !record || !table) return 0;
  if (hlvContainerInternalGetUint(record, UDM_SYNC_FILE_FLAGS) & 0x1) return 0;
  std::string path, local;
  if (!recordPath(client, record, path, local) || hlvFileAccess(local.c_str(), 0) != 0) return 0;
  count(client->hashChecked);
  std::string key = textHash(path);
  uint32_t modTime = hlvContainerInternalGetUint(record, UDM_SYNC_FILE_MOD_TIME);
  uint64_t size = hlvContainerGetUint64(record, UDM_SYNC_FILE_SIZE);
  HLV_TEXT_LOG* log = client->attemptLog;
  std::string newHash;
  auto makeRow = [&] {
    newHash = contentHash(local);
    return newRow(key, newHash, path, modTime, size);
  };
  NewKey found = gathered ? gatherIfNew(table, key, known, makeRow, *gathered)
                 : insertIfNew(table, key, makeRow) ? NewKey::kStored
                                                    : NewKey::kTaken;
  if (found == NewKey::kPending) {
    // The row another worker gathered is this file's, as a second worker
    // meeting a new path finds it stored.
    std::string hash = contentHash(local);
    if (log)
      hlvTextLogPrint(log, "CLIENT HASH (MATCH): path: :%s : KeySha1: %s : FileSha1: %s : Size: %" PRIu64 "\n",
                      path.c_str(), key.c_str(), hash.c_str(), size);
    count(client->hashMatched);
    if (!hash.empty()) hlvContainerSet(record, UDM_SYNC_FILE_SHA1, hash.c_str());
    return 0;
  }
  int inserted = found == NewKey::kTaken ? 0 : 1;
  if (inserted) {
    if (log)
      hlvTextLogPrint(log, "CLIENT HASH (NEW): path: :%s : KeySha1: %s : FileSha1: %s : Size: %" PRIu64 "\n",
                      path.c_str(), key.c_str(), newHash.c_str(), size);
    count(client->hashNew);
    // The row just stored holds this hash, time and size: reading it back
    // would only cost another query under the database lock. A file that
    // could not be hashed goes on below and is tried once more.
    if (!newHash.empty()) {
      hlvContainerSet(record, UDM_SYNC_FILE_SHA1, newHash.c_str());
      return inserted;
    }
  }
  hlvSqliteRow* row = hlvSqliteRowGet(table, key.c_str());
  if (!row) return inserted;
  bool matches;
  std::string hash;
  uint64_t storedSize;
  {
    std::lock_guard<std::mutex> lock(rowLock());
    matches = rowMatches(row, modTime, size);
    hash = rowHash(row);
    storedSize = hlvSqliteRowGetUint64(row, UDM_SYNC_CLIENT_FILE_SIZE);
  }
  if (matches) {
    if (!inserted) {
      if (log)
        hlvTextLogPrint(log, "CLIENT HASH (MATCH): path: :%s : KeySha1: %s : FileSha1: %s : Size: %" PRIu64 "\n",
                        path.c_str(), key.c_str(), hash.c_str(), storedSize);
      count(client->hashMatched);
    }
  } else {
    hash = contentHash(local);
    {
      std::lock_guard<std::mutex> lock(rowLock());
      rewriteRow(row, hash, modTime, size);
    }
    if (log)
      hlvTextLogPrint(log, "CLIENT HASH (UPDATING): path: :%s : KeySha1: %s : FileSha1: %s : Size: %" PRIu64 "\n",
                      path.c_str(), key.c_str(), hash.c_str(), size);
    count(client->hashUpdated);
  }
  if (!hash.empty()) hlvContainerSet(record, UDM_SYNC_FILE_SHA1, hash.c_str());
  hlvSqliteRowRelease(row);
  return inserted;
}

}  // namespace

int zqvCloudUdmSyncHashCheck(UDM_SYNC_CLIENT* client, HLV_CONTAINER* record) {
  return hashCheck(client, record, nullptr, KeyKnown::kUnknown);
}

int zqvCloudUdmSyncHashCheckBatch(UDM_SYNC_CLIENT* client, HLV_CONTAINER* const* records, size_t count,
                                  zqvCloudSyncGatheredRows& gathered) {
  hlvSqliteTable* table = g_table.load();
  if (!client || !table) return 0;
  std::vector<std::string> keys(count);
  for (size_t i = 0; i < count; ++i) {
    std::string path, local;
    if (records[i] && recordPath(client, records[i], path, local)) keys[i] = textHash(path);
  }
  std::unordered_set<std::string> stored;
  bool answered = storedKeys(table, keys, &stored);
  int inserted = 0;
  for (size_t i = 0; i < count; ++i) {
    KeyKnown known = !answered || keys[i].empty() ? KeyKnown::kUnknown
                     : stored.count(keys[i])      ? KeyKnown::kStored
                                                  : KeyKnown::kAbsent;
    if (records[i]) inserted += hashCheck(client, records[i], &gathered, known);
  }
  return inserted;
}

namespace {

// The size and modification time the hash of a file is stored with; false
// for a missing file or a folder. One look at the file for both values: an
// upload asks this for every file of a project.
bool fileStamp(const char* path, uint64_t& size, uint32_t& modTime) {
  struct stat info {};
  if (::stat(_hlvLocalPath(path).c_str(), &info) != 0 || S_ISDIR(info.st_mode) || info.st_size < 0) return false;
  size = static_cast<uint64_t>(info.st_size);
  modTime = static_cast<uint32_t>(info.st_mtim.tv_sec);
  return true;
}

// The hash through the path's row. The row object stands for the key
// whether or not it is stored yet: a path without a usable hash is hashed
// once here and its row written back with the others, so the file is read
// at most once.
std::string hashThroughRow(hlvSqliteTable* table, const std::string& text, const std::string& key, uint64_t size,
                           uint32_t modTime) {
  hlvSqliteRow* row = hlvSqliteRowGet(table, key.c_str());
  if (!row) return {};
  std::string hash;
  {
    std::lock_guard<std::mutex> lock(rowLock());
    if (rowMatches(row, modTime, size)) hash = rowHash(row);
  }
  if (hash.empty()) {
    hash = contentHash(text);
    std::lock_guard<std::mutex> lock(rowLock());
    if (!hash.empty()) {
      hlvContainerBinarySet(hlvSqliteRowContainer(row), UDM_SYNC_CLIENT_FILE_PATH_UTF8, text.data(), text.size());
      rewriteRow(row, hash, modTime, size);
    }
  }
  hlvSqliteRowRelease(row);
  return hash;
}

const char* columnName(HLV_CONTAINER_OID oid) {
  return hlvContainerLayoutOidName(oid, tarvelonContainerUdmSyncClientFile);
}

}  // namespace

std::string zqvCloudUdmSyncFileHash(const char* path) {
  hlvSqliteTable* table = g_table.load();
  uint64_t size = 0;
  uint32_t modTime = 0;
  if (!path || !table || !fileStamp(path, size, modTime)) return {};
  std::string text = path;
  return hashThroughRow(table, text, textHash(text), size, modTime);
}

std::string zqvCloudUdmSyncFileHashKnown(const char* path, const zqvCloudSyncStoredHashes& stored,
                                         zqvCloudSyncNewRows& newRows) {
  hlvSqliteTable* table = g_table.load();
  uint64_t size = 0;
  uint32_t modTime = 0;
  if (!path || !table || !fileStamp(path, size, modTime)) return {};
  std::string text = path;
  std::string key = textHash(text);
  auto found = stored.find(key);
  if (found == stored.end()) {
    // New to the table when the run began: nothing to look up. Stored as a
    // whole row, which replaces one that another run wrote meanwhile with
    // the hash of the same file.
    std::string hash = contentHash(text);
    if (hash.empty()) return hash;
    newRows.rows.push_back(newRow(key, hash, text, modTime, size));
    if (newRows.rows.size() >= kNewRowBatch) zqvCloudUdmSyncStoreNewRows(newRows);
    return hash;
  }
  if (found->second.modTime == modTime && found->second.size == size) return found->second.hash;
  return hashThroughRow(table, text, key, size, modTime);
}

void zqvCloudUdmSyncStoreNewRows(zqvCloudSyncNewRows& newRows) {
  hlvSqliteTable* table = g_table.load();
  if (table && !newRows.rows.empty()) {
    hlvSqliteTableInsertBatch(table, newRows.rows.data(), newRows.rows.size());
    hlvSqliteTableCommit(table);
  }
  for (HLV_CONTAINER* row : newRows.rows) hlvContainerFree(row);
  newRows.rows.clear();
}

zqvCloudSyncNewRows::~zqvCloudSyncNewRows() { zqvCloudUdmSyncStoreNewRows(*this); }

namespace {

// The stored hash, time and size of the rows whose keys are in one bound
// JSON array of hex texts.
std::string storedHashQuery(hlvSqliteTable* table) {
  return std::string("SELECT ") + hlvSqliteTableKeyName(table) + ", " + columnName(UDM_SYNC_CLIENT_FILE_SHA1_FILE) +
         ", " + columnName(UDM_SYNC_CLIENT_FILE_MOD_TIME) + ", " + columnName(UDM_SYNC_CLIENT_FILE_SIZE) + " FROM " +
         hlvSqliteTableName(table) + " WHERE " + hlvSqliteTableKeyName(table) +
         " IN (SELECT value FROM json_each(?));";
}

}  // namespace

hlvSqliteReader* zqvCloudUdmSyncStoredHashReader() {
  hlvSqliteTable* table = g_table.load();
  return table ? hlvSqliteReaderOpen(table, storedHashQuery(table).c_str()) : nullptr;
}

bool zqvCloudUdmSyncStoredHashes(const std::vector<std::string>& paths, zqvCloudSyncStoredHashes& stored,
                                 hlvSqliteReader* reader) {
  stored.clear();
  hlvSqliteTable* table = g_table.load();
  if (!table) return false;
  if (paths.empty()) return true;
  std::string keys = "[";
  keys.reserve(paths.size() * 43 + 2);
  for (const std::string& path : paths) {
    if (keys.size() > 1) keys += ',';
    keys.append(1, '"').append(textHash(path)).append(1, '"');
  }
  keys += ']';
  stored.reserve(paths.size());
  auto onRow = [&](const hlvSqliteResultRow* row) {
    const char* key = hlvSqliteResultText(row, 0);
    const char* hash = hlvSqliteResultText(row, 1);
    if (!key || !hash || !*hash) return;
    zqvCloudSyncStoredHash& entry = stored[key];
    entry.hash = hash;
    entry.modTime = static_cast<uint32_t>(hlvSqliteResultInt64(row, 2));
    entry.size = static_cast<uint64_t>(hlvSqliteResultInt64(row, 3));
  };
  int64_t rows = reader ? hlvSqliteReaderQuery(reader, {keys}, onRow)
                        : hlvSqliteTableQuery(table, storedHashQuery(table).c_str(), {keys}, onRow);
  if (rows < 0) stored.clear();
  return rows >= 0;
}
