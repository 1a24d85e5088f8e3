// The folder-sync client's run object (UDM_SYNC_CLIENT) and its hash
// database ("tarvelon_sync_client.db" in the "sqldb" folder under the cloud
// API's configuration folder).
//
// Ownership: a client is made by zqvCloudUdmSyncClientCreate and released by
// zqvCloudUdmSyncClientFree, which frees every field marked owned; the
// transfer record and the attempt log belong to the caller and must outlive
// the client.
//
// The hash database: one row per local path that was hashed (the
// UDM_SYNC_CLIENT_FILE layout: path key, content hash, modification time and
// size at hashing time, last write time). Both handles are process-wide,
// opened once and never closed. Every call below may come from any thread.
#pragma once

#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

struct CLOUD_TRANSFER;
struct HLV_CONTAINER;
struct HLV_LIST;
struct HLV_TEXT_LOG;
struct hlvSqliteReader;
struct hlvSqliteTable;

// Failed-try counters by sub-command come first in `counters`; the slots
// after them have fixed meanings.
enum UDM_SYNC_CLIENT_COUNTER : uint32_t {
  UDM_SYNC_COUNTER_OPS = 15,  // [0..14]: failed tries per sub-command
  UDM_SYNC_COUNTER_CRC_ERRORS = 15,
  UDM_SYNC_COUNTER_MESSAGES_SENT = 16,
  UDM_SYNC_COUNTER_MESSAGES_RECEIVED = 17,
  UDM_SYNC_COUNTER_MESSAGE_RETRIES = 18,
  UDM_SYNC_COUNTER_LAST_PROGRESS_TIME = 19,
  UDM_SYNC_COUNTER_ZERO_BYTE_FILES = 20,
  UDM_SYNC_COUNTER_FILES_CHECKED = 21,
  UDM_SYNC_COUNTER_REQUEUED_FILES = 22,
  UDM_SYNC_COUNTER_COUNT = 23,
};

// One folder-sync run (an upload try, a check or a download attempt).
// Zero-filled at creation; fields in their fixed order.
struct UDM_SYNC_CLIENT {
  char* cid;              // owned: the record's CID, or the check caller's
  char* name;             // owned: the record's UID; key of the active-client map
  CLOUD_TRANSFER* connection;  // to the server's sync port; closed at free
  char* localPath;        // owned: local folder of the run
  char* serverPath;       // owned: server folder (none for a check)
  HLV_LIST* hashQueue;    // container lists, owned with their containers
  HLV_LIST* checkQueue;
  HLV_LIST* transferQueue;
  HLV_LIST* removalQueue;
  HLV_LIST* renameQueue;
  uint32_t hashChecked;   // hash counters, advanced by zqvCloudUdmSyncHashCheck
  uint32_t hashNew;
  uint32_t hashUpdated;
  uint32_t hashMatched;
  uint32_t filesToUpload;
  uint32_t filesDequeued;
  uint32_t transferredFiles;
  uint32_t uploadedFiles;
  uint32_t packedFiles;
  uint32_t packFiles;
  uint64_t packBytes;
  uint64_t nonPackBytes;
  uint32_t ignoredFiles;
  uint32_t duplicateFiles;
  uint32_t detectedFiles;
  uint32_t unaccessibleFiles;
  uint32_t noSha1Files;
  uint32_t missingFiles;
  uint32_t listDuplicates;
  uint64_t transferSize;  // bytes scheduled for transfer
  int64_t bytesMoved;     // bytes sent or received so far
  uint32_t scanDone;      // phase flags of the pipeline
  uint32_t hashDone;
  uint32_t checkDone;
  HLV_CONTAINER* record;      // the UDM_TRANSFER (not owned; null for a check)
  HLV_CONTAINER* watchEntry;  // download-watchdog entry (removed at free)
  char16_t* syncListText;     // owned: the record's sync list
  char16_t* checkListText;    // owned: a check's list file
  char* qid;              // owned
  char* ignoreList;       // owned: comma-separated folders to skip
  char* jobId;            // owned
  uint32_t connectMs;     // time the connection set-up took
  HLV_TEXT_LOG* attemptLog;   // not owned; may be null
  uint32_t networkErrors;
  int32_t counters[UDM_SYNC_COUNTER_COUNT];
  uint64_t checkedBytes;
  uint32_t synced;
  uint32_t notSynced;
  uint32_t sizeMismatch;
  uint32_t modTimeMismatch;
  uint32_t hashMismatch;
  std::mutex requestLock;  // one request/reply pair at a time on the connection
  FILE* reportFile;       // a check's report
  uint32_t csvMode;
  uint32_t packingSupported;
  uint32_t packCompression;
  uint32_t threadPercent;
  uint32_t packSizeMiB;
  uint32_t serverVersion;
  uint32_t sliceIndex;    // the record's user value; non-zero for slice downloads
};

// A new client with its five empty queues; every other field is zero. The
// prepared lists (null, or files to send, records to remove, records to
// rename; each may be null) give their items to the transfer, removal and
// rename queues, and every file to send counts in filesToUpload,
// transferredFiles and transferSize. The record (may be null) is kept, not
// owned.
UDM_SYNC_CLIENT* zqvCloudUdmSyncClientCreate(HLV_CONTAINER* record, HLV_LIST* const* preparedLists);
// Frees the owned fields, the queues with their containers, and the client;
// closes the connection. Null is ignored.
void zqvCloudUdmSyncClientFree(UDM_SYNC_CLIENT* client);
// Replaces an owned text field with a copy of the text (null clears it).
void zqvCloudUdmSyncClientSetText(char** field, const char* text);

// ---------------------------------------------------------------------------
// Hash database

// Opens the database and its table once per process while the configuration
// folder is set; later calls do nothing once the table is open. A non-zero
// startPurge also starts "CLOUD_SYNC_PURGE_THREAD" after the first open.
// Callers test zqvCloudUdmSyncTable().
void zqvCloudUdmSyncDbOpen(int startPurge);
// The table (null while the database is not open).
hlvSqliteTable* zqvCloudUdmSyncTable();
// Removes every row whose last write is 210 days old (setting
// sync.hash_purge_age_seconds), pausing 50 ms (scaled) after every 20;
// returns at once when another purge is running. The rows removed.
uint64_t zqvCloudUdmSyncDbPurge();

// The content hash of one sync file record's file, through the table: NEW
// (a path first seen: hashed, row inserted), MATCH (same modification time
// and size, stored hash kept; the file is not read) or UPDATING (hashed
// again, row rewritten). The file is the client's localPath + "/" +
// RefPathUtf8, or ParentKey normalised when Flags has 0x2; records flagged
// 0x1 and missing files are left alone. On return the record's Sha1 holds
// the content hash when one is known. Counts in the client's hash counters
// and writes one line per decision to its attempt log. 1 when a row was
// inserted, else 0.
int zqvCloudUdmSyncHashCheck(UDM_SYNC_CLIENT* client, HLV_CONTAINER* record);

// The content hash of a local file (UTF-8 path) through the same table,
// keyed on the path text as given: taken from the row while the file's size
// and modification time match it, else computed and stored. Empty when the
// table is not open or the file cannot be read.
std::string zqvCloudUdmSyncFileHash(const char* path);

// The stored hashes of many paths read in one statement, so that a run over
// a whole project does not look its unchanged files up one row at a time.
// Keyed as the table is (the SHA-1 of the path text); rows without a hash
// are left out. Read-only once made: any number of threads may use it.
struct zqvCloudSyncStoredHash {
  std::string hash;
  uint32_t modTime = 0;
  uint64_t size = 0;
};
using zqvCloudSyncStoredHashes = std::unordered_map<std::string, zqvCloudSyncStoredHash>;
// False when the table is not open or the read fails. With a reader from
// zqvCloudUdmSyncStoredHashReader the read holds no lock of the table, so
// many threads read at once.
bool zqvCloudUdmSyncStoredHashes(const std::vector<std::string>& paths, zqvCloudSyncStoredHashes& stored,
                                 hlvSqliteReader* reader = nullptr);
// A reader of stored hashes for one thread (hlvSqliteReaderClose); null
// when the table is not open or has no reader of its own (then read
// without one).
hlvSqliteReader* zqvCloudUdmSyncStoredHashReader();
// Rows of paths new to the table, gathered by one thread and stored in
// batches by zqvCloudUdmSyncStoreNewRows (also when this is destroyed).
struct zqvCloudSyncNewRows {
  std::vector<HLV_CONTAINER*> rows;
  ~zqvCloudSyncNewRows();
};
// As zqvCloudUdmSyncFileHash, but a file whose size and modification time
// still match its row in `stored` is answered from there, and a path
// without a row there is hashed and its new row gathered in `newRows`
// (stored once a batch is full) instead of being looked up.
std::string zqvCloudUdmSyncFileHashKnown(const char* path, const zqvCloudSyncStoredHashes& stored,
                                         zqvCloudSyncNewRows& newRows);
// Stores and commits the gathered rows in one transaction; empties them.
void zqvCloudUdmSyncStoreNewRows(zqvCloudSyncNewRows& newRows);

// The paths one scan's hash workers claimed as new to the table.
struct zqvCloudSyncClaimedKeys {
  std::mutex lock;
  std::unordered_set<std::string> keys;
};
// The new rows of one hash worker, stored a batch at a time (the rest when
// this is destroyed), and the claims of its scan.
struct zqvCloudSyncGatheredRows {
  explicit zqvCloudSyncGatheredRows(zqvCloudSyncClaimedKeys& scanClaims) : claimed(scanClaims) {}
  zqvCloudSyncClaimedKeys& claimed;
  zqvCloudSyncNewRows rows;
};
// zqvCloudUdmSyncHashCheck over many records: the table is asked once which
// of their paths it has, and the rows of new paths join `gathered`, to be
// stored a batch at a time in one transaction. A path another worker of the
// scan claimed counts as MATCH. The rows are in the table once `gathered`
// is destroyed. The rows inserted.
int zqvCloudUdmSyncHashCheckBatch(UDM_SYNC_CLIENT* client, HLV_CONTAINER* const* records, size_t count,
                                  zqvCloudSyncGatheredRows& gathered);
