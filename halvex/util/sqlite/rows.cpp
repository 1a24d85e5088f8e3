#include <chrono>

#include "halvex/core/log.h"
#include "halvex/core/settings.h"
#include "halvex/util/sqlite/sqlite_internal.h"

namespace {

HLV_CONTAINER* emptyRow(hlvSqliteTable* table, const std::string& key) {
  HLV_CONTAINER* container = table->layout();
  if (container) hlvContainerSet(container, table->keyOid, key.c_str());
  return container;
}

// Containers go to the release thread in runs, so that storing many rows
// wakes it once per run rather than once per row.
constexpr size_t kSpentRun = 256;

void releaseSpent(std::vector<HLV_CONTAINER*>& spent) {
  hlvContainerFreeAll(spent.data(), spent.size());
  spent.clear();
}

// Under the table lock.
void freeRow(hlvSqliteRow* row) {
  hlvSqliteTable* table = row->table;
  table->spent.push_back(row->container);
  if (table->spent.size() >= kSpentRun) releaseSpent(table->spent);
  delete row;
}

// The cached row of the key with one more reference, loading or creating it.
// `forDelete` marks it deleted under the same hold of the lock.
hlvSqliteRow* acquire(hlvSqliteTable* table, const char* key, bool forDelete, const char* file, int line) {
  if (!table || !key) return nullptr;
  std::string folded = _hlvSqliteFoldKey(key);
  std::unique_lock<std::mutex> dbLock(table->ctx->dbMutex, std::defer_lock);
  hlvSqliteRow* found = nullptr;
  HLV_SQLITE_DELETE_HOOK hookToCall = nullptr;
  void* hookUser = nullptr;
  for (int pass = 0; pass < 2 && !found; ++pass) {
    {
      std::lock_guard<std::mutex> lock(table->mutex);
      auto it = table->cache.find(folded);
      hlvSqliteRow* row = it == table->cache.end() ? nullptr : it->second;
      if (!row && pass == 1) {
        // Not cached and the caller holds dbMutex: load or create it.
        std::string keyText(key);
        HLV_CONTAINER* container = _hlvSqliteTableLoad(table, keyText);
        if (!container) container = emptyRow(table, keyText);
        if (!container) {
          hlvLogError("SQLite table %s: cannot make a row (%s:%d)", table->name.c_str(), file, line);
          break;
        }
        row = new hlvSqliteRow{table, std::move(keyText), container};
        row->cacheKey = &table->cache.emplace(std::move(folded), row).first->first;
      }
      if (row) {
        if (row->deleted && row->refs == 0 && !forDelete) {
          // Deleted and released but not yet removed: from now on it is a
          // new, empty row; the removal still happens first.
          HLV_CONTAINER* fresh = emptyRow(table, row->key);
          if (fresh) {
            hlvContainerFree(row->container);
            row->container = fresh;
          }
          row->deleted = false;
          row->needsDelete = true;
          row->dirty = false;
        }
        ++row->refs;
        HLV_SQLITE_DELETE_HOOK hook = nullptr;
        if (forDelete && !row->deleted) {
          row->deleted = true;
          hook = table->deleteHook;
        }
        found = row;
        if (hook) {
          // Called without the table's locks, so that it may use the table.
          hookToCall = hook;
          hookUser = table->deleteHookUser;
        }
        break;
      }
    }
    dbLock.lock();
    // The load below holds the connection anyway: the rows released before
    // it are stored on this thread meanwhile, without waking the writer.
    _hlvSqliteTableFlushLocked(table);
  }
  if (dbLock.owns_lock()) dbLock.unlock();
  if (found && hookToCall) hookToCall(table, found->container, hookUser);
  return found;
}

// Under the table lock: a released row that has nothing to store leaves the
// cache.
void evictIfIdle(hlvSqliteTable* table, hlvSqliteRow* row) {
  if (row->refs || row->queued || row->dirty || row->deleted || row->needsDelete) return;
  table->cache.erase(*row->cacheKey);
  freeRow(row);
}

// Whether the open transaction holds the database's write lock: while it
// does, no other connection can commit, so what this connection reads in it
// is current.
bool holdsWriteLock(hlvSqliteCtx* ctx) {
  return ctx->inTransaction && sqlite3_txn_state(ctx->db, nullptr) == SQLITE_TXN_WRITE;
}

// Released rows are committed at most the write-back delay after the first
// of them woke the writer. Those first rows are stored at once, and every
// batch that fills before the delay ends, in the transaction kept open: one
// commit covers the whole delay, and the loads meanwhile join it instead of
// opening a read of their own each. Only a transaction holding the write
// lock is kept: a read held open could miss what another connection
// commits.
void writerLoop(hlvSqliteTable* table) {
  const auto delay = std::chrono::milliseconds(hlvScaleMs(hlvSettingInt(HLV_SETTING_UTIL_SQLITE_WRITEBACK_MS)));
  const size_t batch = table->writebackBatch;
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(table->mutex);
      table->wake.wait(lock, [table] { return table->stopping || table->commitPending || !table->queue.empty(); });
      if (table->stopping) return;
    }
    const auto deadline = std::chrono::steady_clock::now() + delay;
    for (bool first = true, committed = false; !committed; first = false) {
      {
        std::unique_lock<std::mutex> lock(table->mutex);
        // Let more rows gather so that they share one transaction.
        if (!first)
          table->wake.wait_until(lock, deadline,
                                 [table, batch] { return table->stopping || table->queue.size() >= batch; });
        if (table->stopping) return;
      }
      const bool due = std::chrono::steady_clock::now() >= deadline;
      std::lock_guard<std::mutex> dbLock(table->ctx->dbMutex);
      _hlvSqliteTableFlushLocked(table);
      if (!due && holdsWriteLock(table->ctx)) continue;
      {
        std::lock_guard<std::mutex> lock(table->mutex);
        table->commitPending = false;
      }
      _hlvSqliteCommit(table->ctx);
      committed = true;
    }
  }
}

bool setAndMark(hlvSqliteRow* row, HLV_CONTAINER_OID oid, int stored) {
  if (!stored) return false;
  std::lock_guard<std::mutex> lock(row->table->mutex);
  row->dirty = true;
  return true;
}

}  // namespace

void _hlvSqliteTableFlushLocked(hlvSqliteTable* table) {
  // Both vectors keep their capacity: a flush of a row or two allocates nothing.
  std::vector<hlvSqliteRow*>& rows = table->storing;
  {
    std::lock_guard<std::mutex> lock(table->mutex);
    if (table->queue.empty()) return;
    rows.swap(table->queue);
  }
  _hlvSqliteBegin(table->ctx);
  for (hlvSqliteRow* row : rows) {
    // The row stays locked while it is stored: nobody can take it from the
    // cache meanwhile, so its container is read as it stands.
    std::lock_guard<std::mutex> lock(table->mutex);
    row->queued = false;
    if (row->deleted || row->needsDelete) {
      _hlvSqliteTableDeleteKey(table, row->key);
      row->needsDelete = false;
    }
    if (row->deleted) {
      if (row->refs == 0) row->deleted = row->dirty = false;  // removed: nothing left to do
    } else if (row->dirty) {
      if (row->refs == 0) {
        _hlvSqliteTableUpsert(table, row->container);
      } else {
        // Held again since it was queued: store a copy of what it holds now.
        HLV_CONTAINER* copy = _hlvContainerDup(row->container);
        _hlvSqliteTableUpsert(table, copy ? copy : row->container);
        hlvContainerFree(copy);
      }
      row->dirty = false;
    }
    evictIfIdle(table, row);
  }
  rows.clear();
  // The writer commits right after; a direct caller's writes wait for it.
  _hlvSqliteCommitSoon(table);
}

void _hlvSqliteCommitSoon(hlvSqliteTable* table) {
  {
    std::lock_guard<std::mutex> lock(table->mutex);
    if (table->commitPending) return;
    table->commitPending = true;
  }
  table->wake.notify_one();
}

void _hlvSqliteWriterStart(hlvSqliteTable* table) {
  table->writebackBatch =
      static_cast<size_t>(std::max<int64_t>(1, hlvSettingInt(HLV_SETTING_UTIL_SQLITE_WRITEBACK_BATCH)));
  table->writer = std::thread(writerLoop, table);
}

void _hlvSqliteWriterStop(hlvSqliteTable* table) {
  {
    std::lock_guard<std::mutex> lock(table->mutex);
    table->stopping = true;
  }
  table->wake.notify_all();
  if (table->writer.joinable()) table->writer.join();
  {
    std::lock_guard<std::mutex> dbLock(table->ctx->dbMutex);
    _hlvSqliteTableFlushLocked(table);
    _hlvSqliteCommit(table->ctx);
  }
  std::lock_guard<std::mutex> lock(table->mutex);
  for (auto& [key, row] : table->cache) {
    hlvLogError("SQLite table %s: row %s still held at close", table->name.c_str(), row->key.c_str());
    freeRow(row);
  }
  table->cache.clear();
  releaseSpent(table->spent);
}

void _hlvSqliteRowsTakeInsert(hlvSqliteTable* table, HLV_CONTAINER* container, const std::string& key) {
  std::lock_guard<std::mutex> lock(table->mutex);
  if (table->cache.empty()) return;
  auto it = table->cache.find(_hlvSqliteFoldKey(key));
  if (it == table->cache.end()) return;
  hlvSqliteRow* row = it->second;
  hlvContainerCopy(row->container, container);
  row->deleted = false;
  row->needsDelete = false;
}

void _hlvSqliteRowsMarkDeleted(hlvSqliteTable* table, const std::string& key) {
  std::lock_guard<std::mutex> lock(table->mutex);
  auto it = table->cache.find(_hlvSqliteFoldKey(key));
  if (it != table->cache.end()) it->second->deleted = true;
}

hlvSqliteRow* hlvSqliteRowGet(hlvSqliteTable* table, const char* key, int tag, const char* file, int line) {
  return acquire(table, key, false, file, line);
}

hlvSqliteRow* hlvSqliteRowDelete(hlvSqliteTable* table, const char* key, int tag, const char* file, int line) {
  return acquire(table, key, true, file, line);
}

void hlvSqliteRowRelease(hlvSqliteRow* row, int tag) {
  if (!row) return;
  hlvSqliteTable* table = row->table;
  bool wake = false;
  {
    std::lock_guard<std::mutex> lock(table->mutex);
    if (row->refs == 0) {
      hlvLogError("SQLite table %s: row %s released more often than taken", table->name.c_str(), row->key.c_str());
      return;
    }
    if (--row->refs > 0) return;
    if ((row->dirty || row->deleted || row->needsDelete) && !row->queued) {
      row->queued = true;
      table->queue.push_back(row);
      // The writer waits for the first row, then for a whole batch or its
      // delay: waking it for every row in between costs a switch each. A
      // commit already pending means it is in that wait, and it stores
      // this row before it commits.
      const size_t queued = table->queue.size();
      wake = (queued == 1 && !table->commitPending) || queued == table->writebackBatch;
    } else {
      evictIfIdle(table, row);
    }
  }
  if (wake) table->wake.notify_one();
}

const char* hlvSqliteRowGetStr(hlvSqliteRow* row, HLV_CONTAINER_OID oid) {
  return row ? hlvContainerInternalGetStr(row->container, oid) : nullptr;
}

uint32_t hlvSqliteRowGetUint(hlvSqliteRow* row, HLV_CONTAINER_OID oid) {
  return row ? hlvContainerInternalGetUint(row->container, oid) : 0;
}

uint64_t hlvSqliteRowGetUint64(hlvSqliteRow* row, HLV_CONTAINER_OID oid) {
  return row ? hlvContainerGetUint64(row->container, oid) : 0;
}

HLV_CONTAINER* hlvSqliteRowContainer(hlvSqliteRow* row) { return row ? row->container : nullptr; }

int hlvSqliteRowSetStr(hlvSqliteRow* row, HLV_CONTAINER_OID oid, const char* text) {
  if (!row || oid == row->table->keyOid) return 0;
  return setAndMark(row, oid, hlvContainerSet(row->container, oid, text)) ? 1 : 0;
}

int hlvSqliteRowSetUint(hlvSqliteRow* row, HLV_CONTAINER_OID oid, uint32_t value) {
  if (!row || oid == row->table->keyOid) return 0;
  return setAndMark(row, oid, hlvContainerSet(row->container, oid, value)) ? 1 : 0;
}

int hlvSqliteRowSetValue(hlvSqliteRow* row, HLV_CONTAINER_OID oid, uint64_t value) {
  if (!row || oid == row->table->keyOid) return 0;
  int stored = hlvContainerOidType(oid) == HLV_TYPE_DOUBLE
                   ? hlvContainerSetDouble(row->container, oid, static_cast<double>(value))
                   : _hlvContainerSetNumber(row->container, oid, value);
  return setAndMark(row, oid, stored) ? 1 : 0;
}

int hlvSqliteRowBitsClear(hlvSqliteRow* row, HLV_CONTAINER_OID oid, uint32_t mask) {
  if (!row) return 0;
  return setAndMark(row, oid, hlvContainerFlagClear2(row->container, oid, mask)) ? 1 : 0;
}
