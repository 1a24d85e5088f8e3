// Inside the table layer: the context, tables with their column maps and
// prepared statements, rows and the write-back thread.
//
// Locks: a context's dbMutex serialises every use of its connection; a
// table's mutex guards its row cache and queue. Whoever needs both takes
// dbMutex first.
#pragma once

#include <sqlite3.h>

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "halvex/util/sqlite/sqlite.h"

struct _hlvSqliteStmtDeleter {
  void operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }
};
using _hlvSqliteStmt = std::unique_ptr<sqlite3_stmt, _hlvSqliteStmtDeleter>;

struct _hlvSqliteColumn {
  HLV_CONTAINER_OID oid;
  std::string name;
};

// An index of a column other than the key, as the table made it.
struct _hlvSqliteIndex {
  std::string drop;
  std::string create;
};

struct hlvSqliteRow {
  hlvSqliteTable* table;
  std::string key;
  HLV_CONTAINER* container;
  const std::string* cacheKey = nullptr;  // its folded key, owned by the cache entry
  unsigned refs = 0;
  bool dirty = false;        // changed since it was last stored
  bool deleted = false;      // to be removed once released
  bool needsDelete = false;  // revived after a delete that may not be stored yet
  bool queued = false;       // waiting for the write-back thread
};

struct hlvSqliteTable {
  hlvSqliteCtx* ctx;
  std::string name;
  std::string keyName;
  HLV_CONTAINER_OID keyOid;
  HLV_CONTAINER_BUILDER layout;
  int flags;
  std::vector<_hlvSqliteColumn> columns;  // stored columns in layout order, key included
  std::vector<_hlvSqliteIndex> indexes;

  _hlvSqliteStmt upsert, selectKey, deleteKey, existsKey, count, anyRow, selectAll;

  std::mutex mutex;
  std::unordered_map<std::string, hlvSqliteRow*> cache;  // by folded key
  std::vector<hlvSqliteRow*> queue;
  std::vector<hlvSqliteRow*> storing;  // the queue taken by a flush (under dbMutex), kept for its capacity
  std::vector<HLV_CONTAINER*> spent;  // of rows that left the cache, to be released
  size_t writebackBatch = 1;  // rows that make the writer store at once
  std::condition_variable wake;
  bool stopping = false;
  bool commitPending = false;  // a direct write waits in the open transaction
  std::thread writer;

  HLV_SQLITE_DELETE_HOOK deleteHook = nullptr;
  void* deleteHookUser = nullptr;
};

struct _hlvSqliteCheckpointer;

struct hlvSqliteCtx {
  std::string handleName;
  std::string path;
  sqlite3* db = nullptr;
  _hlvSqliteCheckpointer* checkpointer = nullptr;  // WAL mode only
  std::mutex dbMutex;
  bool inTransaction = false;  // under dbMutex
  // Indexes dropped inside the open transaction for a fill of an empty
  // table: built again before it commits (under dbMutex).
  std::vector<std::string> indexesToBuild;
  std::mutex tablesMutex;
  std::map<std::string, std::unique_ptr<hlvSqliteTable>> tables;
};

// Keys compare as SQLite's NOCASE does: ASCII letters folded.
std::string _hlvSqliteFoldKey(std::string_view key);
bool _hlvSqliteIsIdentifier(const std::string& name);
// Runs one statement without results; logs and returns false on failure.
bool _hlvSqliteExec(sqlite3* db, const std::string& sql);

// Writes share one open transaction that the write-back threads commit
// shortly after (the caller holds dbMutex). Readers on this connection see
// every write at once; other connections see it after the commit.
bool _hlvSqliteBegin(hlvSqliteCtx* ctx);
// Builds the indexes a fill dropped, then commits; on failure everything
// since the transaction began is rolled back (logged).
bool _hlvSqliteCommit(hlvSqliteCtx* ctx);
void _hlvSqliteRollback(hlvSqliteCtx* ctx);
// After a direct write: asks the table's writer to commit soon.
void _hlvSqliteCommitSoon(hlvSqliteTable* table);

// Binds the container's stored columns to the upsert statement and runs it.
bool _hlvSqliteTableUpsert(hlvSqliteTable* table, HLV_CONTAINER* container);
// A new container of the layout filled from the current result row of a
// statement that selects the stored columns in order.
HLV_CONTAINER* _hlvSqliteRowFromStatement(hlvSqliteTable* table, sqlite3_stmt* stmt);
HLV_CONTAINER* _hlvSqliteTableLoad(hlvSqliteTable* table, const std::string& key);
bool _hlvSqliteTableDeleteKey(hlvSqliteTable* table, const std::string& key, bool* deleted = nullptr);

// Stores every queued row in one transaction; the caller holds dbMutex.
void _hlvSqliteTableFlushLocked(hlvSqliteTable* table);
void _hlvSqliteWriterStart(hlvSqliteTable* table);
// Stops the writer after a last flush and frees every cached row.
void _hlvSqliteWriterStop(hlvSqliteTable* table);
// A row held by the caller changed: after a direct insert the cached copy
// takes the new values.
void _hlvSqliteRowsTakeInsert(hlvSqliteTable* table, HLV_CONTAINER* container, const std::string& key);
void _hlvSqliteRowsMarkDeleted(hlvSqliteTable* table, const std::string& key);
