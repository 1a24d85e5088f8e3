/*
 * Binds a container layout to an SQLite table: the layout's declared slots become columns, and
 * containers are stored, loaded, counted and deleted through statements prepared once when the
 * table is opened. Those statements and the context's connection are shared, so the operations on
 * them take the context's dbMutex, call _hlvSqliteTableFlushLocked and only then touch the file.
 * Writes gather in one transaction per context, which is why code that needs another connection
 * commits first. Free-form queries run on the shared connection, on several read-only connections
 * that split the rowids, or on a reader with a connection of its own.
 */
#include <algorithm>
#include <cstdio>
#include <set>

#include "halvex/container/container_list.h"
#include "halvex/core/list.h"
#include "halvex/core/log.h"
#include "halvex/core/settings.h"
#include "halvex/core/store.h"
#include "halvex/util/sqlite/sqlite_internal.h"
#include "halvex/util/sync/machine.h"

namespace {

// Null means that a slot of this type gets no column. readLayout drops such slots, so the code
// that builds SQL from table->columns can append the result without checking it.
const char* columnType(uint32_t type) {
  switch (type) {
    case HLV_TYPE_INT32: case HLV_TYPE_UINT32: case HLV_TYPE_INT16:
    case HLV_TYPE_UINT16: case HLV_TYPE_INT8: case HLV_TYPE_UINT8: case HLV_TYPE_UINT64:
      return "INTEGER";
    case HLV_TYPE_DOUBLE: return "REAL";
    case HLV_TYPE_STRING: return "TEXT";
    case HLV_TYPE_BINARY: return "BLOB";
    default: return nullptr;  // local pointers and arrays stay in memory
  }
}

// Does not double a quote inside the name, so a name must have passed _hlvSqliteIsIdentifier, or
// be joined from parts that did, before it comes here.
std::string quoted(const std::string& identifier) { return "\"" + identifier + "\""; }

// For statements kept as long as the table: the persistent flag tells SQLite that the statement
// will be reused many times. On failure out keeps what it held before.
bool prepare(sqlite3* db, const std::string& sql, _hlvSqliteStmt& out) {
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v3(db, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &raw, nullptr) != SQLITE_OK) {
    hlvLogError("SQLite: cannot prepare %s: %s", sql.c_str(), sqlite3_errmsg(db));
    return false;
  }
  out.reset(raw);
  return true;
}

// Reads the layout's columns and key; false (logged) when the layout cannot
// become a table.
bool readLayout(hlvSqliteTable* table) {
  // The layout is only a builder function, so one container is made from it to look at its slots
  // and is freed again below.
  HLV_CONTAINER* sample = table->layout ? table->layout() : nullptr;
  if (!sample) {
    hlvLogError("SQLite table %s: the layout cannot be made", table->name.c_str());
    return false;
  }
  bool ok = true;
  std::set<std::string> seen;
  uint32_t slots = hlvContainerSlotCount(sample);
  for (uint32_t i = 0; i < slots && ok; ++i) {
    HLV_CONTAINER_SLOT_INFO info;
    if (!hlvContainerSlotInfo(sample, i, &info) || !info.declared) continue;
    // Skipped before the key check, so a slot without a column type can never become the key,
    // whatever its flags.
    if (!columnType(hlvContainerOidType(info.oid))) continue;
    char generated[16];
    // A slot without a name is named after its oid in hexadecimal: 0x1A2B becomes o_1A2B. The name
    // depends on the oid alone, so the same slot finds its column again at the next open.
    std::snprintf(generated, sizeof generated, "o_%X", info.oid);
    std::string name = info.name && *info.name ? info.name : generated;
    // The set holds folded names, because existingColumns compares folded names too: two slots
    // that fold to one key would claim the same column.
    if (!_hlvSqliteIsIdentifier(name) || !seen.insert(_hlvSqliteFoldKey(name)).second) {
      hlvLogError("SQLite table %s: column name '%s' is not a plain, unique identifier", table->name.c_str(),
                  name.c_str());
      ok = false;
      // Leaves the loop instead of returning, so that the sample container is still freed below.
      break;
    }
    // The first slot flagged as key wins. A later one with the same flag is added as an ordinary
    // column.
    if ((info.flags & HLV_SQLITE_KEY_FLAG) && table->keyName.empty()) {
      if (hlvContainerOidType(info.oid) != HLV_TYPE_STRING) {
        hlvLogError("SQLite table %s: key object %s is not a string", table->name.c_str(), name.c_str());
        ok = false;
        break;
      }
      table->keyName = name;
      table->keyOid = info.oid;
    }
    table->columns.push_back({info.oid, name});
  }
  hlvContainerFree(sample);
  if (ok && table->keyName.empty()) {
    hlvLogError("SQLite table %s: the layout has no key object (flag 16)", table->name.c_str());
    ok = false;
  }
  return ok;
}

std::set<std::string> existingColumns(sqlite3* db, const std::string& table) {
  std::set<std::string> names;
  _hlvSqliteStmt stmt;
  if (!prepare(db, "SELECT name FROM pragma_table_info(?1);", stmt)) return names;
  sqlite3_bind_text(stmt.get(), 1, table.c_str(), -1, SQLITE_TRANSIENT);
  while (sqlite3_step(stmt.get()) == SQLITE_ROW)
    names.insert(_hlvSqliteFoldKey(reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), 0))));
  return names;
}

// Must run inside a transaction of the caller, who rolls back when it returns false; otherwise a
// failure halfway would leave some columns added and others not. An existing table only gains
// columns: those the layout no longer has stay, and declared types are not changed.
bool createOrAlter(hlvSqliteTable* table, sqlite3* db) {
  std::set<std::string> present = existingColumns(db, table->name);
  if (present.empty()) {
    std::string sql = "CREATE TABLE IF NOT EXISTS " + quoted(table->name) + " (";
    for (size_t i = 0; i < table->columns.size(); ++i) {
      const auto& column = table->columns[i];
      if (i) sql += ", ";
      sql += quoted(column.name) + " " + columnType(hlvContainerOidType(column.oid));
      // A string key "Name" and an integer "Age" in table "T" give CREATE TABLE IF NOT EXISTS "T"
      // ("Name" TEXT COLLATE NOCASE PRIMARY KEY NOT NULL, "Age" INTEGER). NOT NULL is spelled out
      // because SQLite otherwise accepts NULL in a text primary key. The table keeps its hidden
      // rowid, which the split query relies on.
      if (column.oid == table->keyOid) sql += " COLLATE NOCASE PRIMARY KEY NOT NULL";
    }
    if (!_hlvSqliteExec(db, sql + ");")) return false;
  } else {
    // The key column cannot be added afterwards, since ALTER TABLE ADD COLUMN takes no PRIMARY
    // KEY, so its absence is an error and not a missing column to fill in.
    if (!present.count(_hlvSqliteFoldKey(table->keyName))) {
      hlvLogError("SQLite table %s exists without its key column %s", table->name.c_str(), table->keyName.c_str());
      return false;
    }
    for (const auto& column : table->columns) {
      if (present.count(_hlvSqliteFoldKey(column.name))) continue;
      std::string sql = "ALTER TABLE " + quoted(table->name) + " ADD COLUMN " + quoted(column.name) + " " +
                        columnType(hlvContainerOidType(column.oid)) + ";";
      // Rows already in the table hold NULL in the new column; readColumn then leaves the slot as
      // the layout made it.
      if (!_hlvSqliteExec(db, sql)) return false;
    }
  }
  HLV_CONTAINER* sample = table->layout();
  table->indexes.clear();
  for (const auto& column : table->columns) {
    HLV_CONTAINER_SLOT_INFO info;
    if (!hlvContainerSlotInfo(sample, hlvContainerOidIndex(column.oid), &info)) continue;
    // The key is left out because its PRIMARY KEY already has an index.
    if (!(info.flags & HLV_SQLITE_INDEX_FLAG) || column.oid == table->keyOid) continue;
    std::string name = quoted(table->name + "_" + column.name + "_index");
    // Both statements are kept as text, since hlvSqliteTableFillEmpty needs the same pair again to
    // drop the indexes and queue their rebuilding.
    table->indexes.push_back({"DROP INDEX IF EXISTS " + name + ";",
                              "CREATE INDEX IF NOT EXISTS " + name + " ON " + quoted(table->name) + " (" +
                                  quoted(column.name) + ");"});
  }
  hlvContainerFree(sample);
  bool ok = true;
  for (const auto& index : table->indexes) ok = ok && _hlvSqliteExec(db, index.create);
  return ok;
}

// Needs the finished schema, because SQLite resolves table and column names while preparing.
// Parameters and result columns follow the order of table->columns: entry i is parameter i + 1
// when storing and result column i when reading, and bindColumn and readColumn are called with
// just these numbers.
bool prepareStatements(hlvSqliteTable* table, sqlite3* db) {
  std::string names, params, updates;
  for (size_t i = 0; i < table->columns.size(); ++i) {
    const std::string column = quoted(table->columns[i].name);
    names += (i ? ", " : "") + column;
    params += (i ? ", ?" : "?") + std::to_string(i + 1);
    // The key is not among the updates, so a conflict with a key that differs only in case keeps
    // the spelling already stored. With "Name" as key and "Age" beside it, updates is just "Age" =
    // excluded."Age".
    if (table->columns[i].oid != table->keyOid)
      updates += (updates.empty() ? "" : ", ") + column + " = excluded." + column;
  }
  std::string t = quoted(table->name), k = quoted(table->keyName);
  // ON CONFLICT needs a unique constraint on the key column. A layout with nothing but its key has
  // no column to update, and an empty SET list is a syntax error, hence DO NOTHING.
  std::string upsert = "INSERT INTO " + t + " (" + names + ") VALUES (" + params + ") ON CONFLICT(" + k + ") DO " +
                       (updates.empty() ? std::string("NOTHING") : "UPDATE SET " + updates) + ";";
  return prepare(db, upsert, table->upsert) &&
         prepare(db, "SELECT " + names + " FROM " + t + " WHERE " + k + " = ?1;", table->selectKey) &&
         prepare(db, "DELETE FROM " + t + " WHERE " + k + " = ?1;", table->deleteKey) &&
         prepare(db, "SELECT 1 FROM " + t + " WHERE " + k + " = ?1;", table->existsKey) &&
         prepare(db, "SELECT count(*) FROM " + t + ";", table->count) &&
         prepare(db, "SELECT 1 FROM " + t + " LIMIT 1;", table->anyRow) &&
         prepare(db, "SELECT " + names + " FROM " + t + ";", table->selectAll);
}

// Resets a shared statement when the caller is done with it.
struct StmtUse {
  // Not owned: the table's smart pointer finalizes it. Users declare StmtUse after the lock on
  // dbMutex, so the reset happens before the lock is given up.
  sqlite3_stmt* stmt;
  explicit StmtUse(sqlite3_stmt* s) : stmt(s) {}
  ~StmtUse() {
    sqlite3_reset(stmt);
    // A reset alone keeps the bindings, and those made with SQLITE_STATIC point into a container
    // or key string that may be gone by the next use.
    sqlite3_clear_bindings(stmt);
  }
};

// Texts and bytes are bound without a copy: the container stays unchanged
// until the statement is reset (the row is locked, or it is the caller's own).
bool bindColumn(sqlite3_stmt* stmt, int index, HLV_CONTAINER* container, HLV_CONTAINER_OID oid) {
  // An unset slot is stored as NULL, which readColumn skips, so unset survives the trip to the
  // file and back.
  if (!hlvContainerIsSet(container, oid)) return sqlite3_bind_null(stmt, index) == SQLITE_OK;
  switch (hlvContainerOidType(oid)) {
    case HLV_TYPE_INT32: case HLV_TYPE_INT16: case HLV_TYPE_INT8:
      // The cast to the signed pointer-wide type comes before the widening to 64 bits, so that the
      // widening sees a signed number.
      return sqlite3_bind_int64(stmt, index, static_cast<int64_t>(static_cast<intptr_t>(hlvContainerGet(container, oid)))) ==
             SQLITE_OK;
    case HLV_TYPE_UINT32: case HLV_TYPE_UINT16: case HLV_TYPE_UINT8:
      return sqlite3_bind_int64(stmt, index, static_cast<int64_t>(hlvContainerGet(container, oid))) == SQLITE_OK;
    case HLV_TYPE_UINT64:
      // SQLite integers are signed, so values from 2^63 up are stored as negative numbers: 2^64 -
      // 1 is stored as -1, and the cast in readColumn turns it back. Comparisons and sorting in
      // SQL see the negative number.
      return sqlite3_bind_int64(stmt, index, static_cast<int64_t>(hlvContainerGetUint64(container, oid))) == SQLITE_OK;
    case HLV_TYPE_DOUBLE:
      return sqlite3_bind_double(stmt, index, hlvContainerGetDouble(container, oid)) == SQLITE_OK;
    case HLV_TYPE_STRING: {
      const char* text = hlvContainerInternalGetStr(container, oid);
      // A null pointer would bind NULL, so a slot that is set but yields no text is stored as an
      // empty string and stays distinct from an unset one.
      return sqlite3_bind_text(stmt, index, text ? text : "", -1, SQLITE_STATIC) == SQLITE_OK;
    }
    case HLV_TYPE_BINARY: {
      size_t length = 0;
      const void* bytes = hlvContainerBinaryGet(container, oid, &length);
      // The same distinction for bytes: a non-null pointer with length 0 stores an empty blob, a
      // null pointer would store NULL.
      return sqlite3_bind_blob64(stmt, index, bytes ? bytes : "", bytes ? length : 0, SQLITE_STATIC) == SQLITE_OK;
    }
    default:
      return sqlite3_bind_null(stmt, index) == SQLITE_OK;
  }
}

void readColumn(sqlite3_stmt* stmt, int index, HLV_CONTAINER* container, HLV_CONTAINER_OID oid) {
  // Leaves the slot as the layout made it, the counterpart of the NULL that bindColumn writes for
  // an unset slot.
  if (sqlite3_column_type(stmt, index) == SQLITE_NULL) return;
  switch (hlvContainerOidType(oid)) {
    case HLV_TYPE_DOUBLE:
      hlvContainerSetDouble(container, oid, sqlite3_column_double(stmt, index));
      break;
    case HLV_TYPE_STRING: {
      const unsigned char* text = sqlite3_column_text(stmt, index);
      hlvContainerSet(container, oid, text ? reinterpret_cast<const char*>(text) : "");
      break;
    }
    case HLV_TYPE_BINARY: {
      const void* bytes = sqlite3_column_blob(stmt, index);
      // The byte count is asked for after the blob pointer, since fetching the blob may convert
      // the value and change its length. SQLite gives a null pointer for a blob of length 0.
      hlvContainerBinarySet(container, oid, bytes, static_cast<size_t>(sqlite3_column_bytes(stmt, index)));
      break;
    }
    case HLV_TYPE_UINT64:
      hlvContainerSetUint64(container, oid, static_cast<uint64_t>(sqlite3_column_int64(stmt, index)));
      break;
    default:
      _hlvContainerSetNumber(container, oid, static_cast<uint64_t>(sqlite3_column_int64(stmt, index)));
      break;
  }
}

// Whether the statement text is exactly one statement (blanks and ";" may follow).
bool singleStatement(const char* tail) {
  // The tail is what SQLite left unread after the first statement: "SELECT 1;" leaves nothing and
  // passes, "SELECT 1; SELECT 2" leaves the second query and is refused. A trailing comment is
  // refused as well.
  for (; tail && *tail; ++tail)
    if (*tail != ' ' && *tail != '\t' && *tail != '\r' && *tail != '\n' && *tail != ';') return false;
  return true;
}

}  // namespace

// The caller holds dbMutex and has begun the transaction. The container must not change during the
// call, because its texts and bytes are bound by pointer.
bool _hlvSqliteTableUpsert(hlvSqliteTable* table, HLV_CONTAINER* container) {
  sqlite3_stmt* stmt = table->upsert.get();
  StmtUse use(stmt);
  for (size_t i = 0; i < table->columns.size(); ++i)
    if (!bindColumn(stmt, static_cast<int>(i + 1), container, table->columns[i].oid)) return false;
  if (sqlite3_step(stmt) == SQLITE_DONE) return true;
  // The message is fetched while the statement is not yet reset; the reset in StmtUse comes only
  // when the function returns.
  hlvLogError("SQLite table %s: cannot store a row: %s", table->name.c_str(), sqlite3_errmsg(table->ctx->db));
  return false;
}

// Expects a statement standing on a row whose columns come in the order of table->columns, as
// selectKey and selectAll deliver them. The container is new and belongs to the caller; null when
// the layout yields none.
HLV_CONTAINER* _hlvSqliteRowFromStatement(hlvSqliteTable* table, sqlite3_stmt* stmt) {
  HLV_CONTAINER* container = table->layout();
  if (!container) return nullptr;
  for (size_t i = 0; i < table->columns.size(); ++i)
    readColumn(stmt, static_cast<int>(i), container, table->columns[i].oid);
  // Filling the slots must not count as a change, or a freshly loaded row would look modified.
  hlvContainerModifiedClear(container);
  return container;
}

// The caller holds dbMutex. Null stands for a missing row and for a failed read alike; neither is
// logged here.
HLV_CONTAINER* _hlvSqliteTableLoad(hlvSqliteTable* table, const std::string& key) {
  sqlite3_stmt* stmt = table->selectKey.get();
  StmtUse use(stmt);
  sqlite3_bind_text(stmt, 1, key.c_str(), -1, SQLITE_STATIC);
  if (sqlite3_step(stmt) != SQLITE_ROW) return nullptr;
  return _hlvSqliteRowFromStatement(table, stmt);
}

// The result tells whether the statement ran, *deleted whether it removed a row: deleting an
// unknown key returns true with *deleted false.
bool _hlvSqliteTableDeleteKey(hlvSqliteTable* table, const std::string& key, bool* deleted) {
  sqlite3_stmt* stmt = table->deleteKey.get();
  StmtUse use(stmt);
  sqlite3_bind_text(stmt, 1, key.c_str(), -1, SQLITE_STATIC);
  bool ok = sqlite3_step(stmt) == SQLITE_DONE;
  if (!ok) hlvLogError("SQLite table %s: cannot delete a row: %s", table->name.c_str(), sqlite3_errmsg(table->ctx->db));
  // sqlite3_changes keeps the count of the last statement that completed, so after a failure it
  // would speak of an earlier one; ok is therefore tested first.
  if (deleted) *deleted = ok && sqlite3_changes(table->ctx->db) > 0;
  return ok;
}

hlvSqliteTable* hlvSqliteTableOpen(hlvSqliteCtx* ctx, const char* tableName, HLV_CONTAINER_BUILDER layout,
                                   int tableFlags) {
  if (!ctx || !tableName || !layout) return nullptr;
  if (!_hlvSqliteIsIdentifier(tableName)) {
    hlvLogError("SQLite: table name '%s' is not a plain identifier", tableName);
    return nullptr;
  }
  // Held to the end, so that two threads opening the same name cannot both build the table. The
  // order is tablesMutex first, then dbMutex; taking them the other way round elsewhere could
  // deadlock.
  std::lock_guard<std::mutex> tablesLock(ctx->tablesMutex);
  auto found = ctx->tables.find(_hlvSqliteFoldKey(tableName));
  // A table that is already open is returned as it is; the layout and flags of this call are then
  // ignored.
  if (found != ctx->tables.end()) return found->second.get();

  auto table = std::make_unique<hlvSqliteTable>();
  table->ctx = ctx;
  table->name = tableName;
  table->layout = layout;
  table->flags = tableFlags;
  if (!readLayout(table.get())) return nullptr;
  {
    std::lock_guard<std::mutex> dbLock(ctx->dbMutex);
    // Other tables' writes may wait in the open transaction: store them first,
    // so that a failed schema change rolls back only itself.
    if (!_hlvSqliteCommit(ctx) || !_hlvSqliteExec(ctx->db, "BEGIN IMMEDIATE;")) return nullptr;
    bool ok = createOrAlter(table.get(), ctx->db);
    _hlvSqliteExec(ctx->db, ok ? "COMMIT;" : "ROLLBACK;");
    // Prepared only after the transaction has ended, when the new schema is in place.
    if (!ok || !prepareStatements(table.get(), ctx->db)) return nullptr;
  }
  _hlvSqliteWriterStart(table.get());
  // The context's map owns the table and the caller only borrows it. Moving the unique_ptr does
  // not move the object, so this pointer and the one given to _hlvSqliteWriterStart stay valid.
  hlvSqliteTable* handle = table.get();
  ctx->tables.emplace(_hlvSqliteFoldKey(tableName), std::move(table));
  return handle;
}

int hlvSqliteTableInsert(hlvSqliteTable* table, HLV_CONTAINER* container, int tag) {
  if (!table || !container) return 0;
  const char* key = hlvContainerInternalGetStr(container, table->keyOid);
  if (!key) {
    hlvLogError("SQLite table %s: insert without a key", table->name.c_str());
    return 0;
  }
  // Copied because the pointer leads into the container, and the key is needed again after the
  // container has been stored.
  std::string keyText = key;
  std::lock_guard<std::mutex> dbLock(table->ctx->dbMutex);
  _hlvSqliteTableFlushLocked(table);
  // The row must be accepted by the database before _hlvSqliteRowsTakeInsert hears of it; on
  // failure the function returns without that call.
  if (!_hlvSqliteBegin(table->ctx) || !_hlvSqliteTableUpsert(table, container)) return 0;
  _hlvSqliteRowsTakeInsert(table, container, keyText);
  _hlvSqliteCommitSoon(table);
  return 1;
}

// Takes the lock once for the whole batch. A container that is null, has no key or cannot be
// stored is passed over and the rest go on: five containers with one null and one refused return
// 3, without telling which. Unlike the single insert it does not call _hlvSqliteCommitSoon, so
// hlvSqliteTableCommit is the way to end the fill.
size_t hlvSqliteTableInsertBatch(hlvSqliteTable* table, HLV_CONTAINER* const* containers, size_t count) {
  if (!table || !containers || count == 0) return 0;
  std::lock_guard<std::mutex> dbLock(table->ctx->dbMutex);
  _hlvSqliteTableFlushLocked(table);
  if (!_hlvSqliteBegin(table->ctx)) return 0;
  size_t stored = 0;
  for (size_t i = 0; i < count; ++i) {
    HLV_CONTAINER* container = containers[i];
    const char* key = container ? hlvContainerInternalGetStr(container, table->keyOid) : nullptr;
    if (!key) {
      hlvLogError("SQLite table %s: insert without a key", table->name.c_str());
      continue;
    }
    if (!_hlvSqliteTableUpsert(table, container)) continue;
    _hlvSqliteRowsTakeInsert(table, container, key);
    ++stored;
  }
  return stored;
}

int hlvSqliteTableCommit(hlvSqliteTable* table) {
  if (!table) return 0;
  std::lock_guard<std::mutex> dbLock(table->ctx->dbMutex);
  _hlvSqliteTableFlushLocked(table);
  // The transaction belongs to the context, so this also commits what other tables have written
  // into it.
  return _hlvSqliteCommit(table->ctx) ? 1 : 0;
}

// Prepares a bulk fill: the indexes of an empty table are dropped, so that the inserts need not
// maintain them, and their CREATE statements are queued on the context. Returns 1 only if the
// indexes were dropped; 0 also covers a table with no indexes or with rows, where inserting works
// as usual.
int hlvSqliteTableFillEmpty(hlvSqliteTable* table) {
  if (!table) return 0;
  hlvSqliteCtx* ctx = table->ctx;
  std::lock_guard<std::mutex> dbLock(ctx->dbMutex);
  _hlvSqliteTableFlushLocked(table);
  if (table->indexes.empty()) return 0;
  for (const auto& index : table->indexes)
    if (std::find(ctx->indexesToBuild.begin(), ctx->indexesToBuild.end(), index.create) != ctx->indexesToBuild.end())
      return 0;  // dropped already by another fill of this transaction
  {
    // Read before the transaction begins, so that a table with rows leaves
    // no transaction open that holds a snapshot of the file.
    sqlite3_stmt* stmt = table->anyRow.get();
    StmtUse use(stmt);
    // The surrounding block ends the use of the statement before the drops, because SQLite refuses
    // to drop an index while a query on the connection is still unfinished.
    if (sqlite3_step(stmt) != SQLITE_DONE) return 0;  // has rows, or cannot tell
  }
  if (!_hlvSqliteBegin(ctx)) return 0;
  // The drops and the builds stay inside the one open transaction, so that
  // no commit, rollback or crash ever leaves the table without its indexes.
  for (const auto& index : table->indexes) {
    if (!_hlvSqliteExec(ctx->db, index.drop)) {
      // Rolls back the whole transaction, which also brings back the indexes dropped in earlier
      // rounds of the loop.
      _hlvSqliteRollback(ctx);
      return 0;
    }
    ctx->indexesToBuild.push_back(index.create);
  }
  return 1;
}

// In a table created by createOrAlter the key column compares without regard to ASCII case, so
// "abc" finds a row stored as "ABC". A failed read also returns 0.
int hlvSqliteTableKeyExists(hlvSqliteTable* table, const char* key, int tag) {
  if (!table || !key) return 0;
  std::lock_guard<std::mutex> dbLock(table->ctx->dbMutex);
  _hlvSqliteTableFlushLocked(table);
  sqlite3_stmt* stmt = table->existsKey.get();
  StmtUse use(stmt);
  sqlite3_bind_text(stmt, 1, key, -1, SQLITE_STATIC);
  return sqlite3_step(stmt) == SQLITE_ROW ? 1 : 0;
}

const char* hlvSqliteTableStr(hlvSqliteTable* table, const char* key, HLV_CONTAINER_OID oid, CStore* store) {
  if (!table || !key || !store || hlvContainerOidType(oid) != HLV_TYPE_STRING) return nullptr;
  std::lock_guard<std::mutex> dbLock(table->ctx->dbMutex);
  _hlvSqliteTableFlushLocked(table);
  HLV_CONTAINER* row = _hlvSqliteTableLoad(table, key);
  if (!row) return nullptr;
  // The text lives inside the row, so it is copied into the store before the row is freed; the
  // result then lasts as long as the store keeps it.
  const char* text = store->strdup(hlvContainerInternalGetStr(row, oid));
  hlvContainerFree(row);
  return text;
}

// 0 stands both for a failure and for a key that had no row. _hlvSqliteRowsMarkDeleted is called
// in the second case too.
int hlvSqliteTableDelete(hlvSqliteTable* table, const char* key) {
  if (!table || !key) return 0;
  std::lock_guard<std::mutex> dbLock(table->ctx->dbMutex);
  _hlvSqliteTableFlushLocked(table);
  bool deleted = false;
  if (!_hlvSqliteBegin(table->ctx) || !_hlvSqliteTableDeleteKey(table, key, &deleted)) return 0;
  _hlvSqliteRowsMarkDeleted(table, key);
  _hlvSqliteCommitSoon(table);
  return deleted ? 1 : 0;
}

uint64_t hlvSqliteTableCount(hlvSqliteTable* table) {
  if (!table) return 0;
  std::lock_guard<std::mutex> dbLock(table->ctx->dbMutex);
  _hlvSqliteTableFlushLocked(table);
  sqlite3_stmt* stmt = table->count.get();
  StmtUse use(stmt);
  return sqlite3_step(stmt) == SQLITE_ROW ? static_cast<uint64_t>(sqlite3_column_int64(stmt, 0)) : 0;
}

// An empty table gives an empty list, a failure gives null. Each row is a new container read from
// the file, and dbMutex is held until the last one is read, so a large table holds up other work
// on the context.
HLV_LIST* hlvSqliteTableGetAll(hlvSqliteTable* table) {
  if (!table) return nullptr;
  HLV_LIST* list = hlvContainerListCreate();
  if (!list) return nullptr;
  std::lock_guard<std::mutex> dbLock(table->ctx->dbMutex);
  _hlvSqliteTableFlushLocked(table);
  sqlite3_stmt* stmt = table->selectAll.get();
  StmtUse use(stmt);
  int rc;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
    if (HLV_CONTAINER* row = _hlvSqliteRowFromStatement(table, stmt)) hlvListAdd(list, row);
  if (rc != SQLITE_DONE) {
    hlvLogError("SQLite table %s: cannot read the rows: %s", table->name.c_str(), sqlite3_errmsg(table->ctx->db));
    // Rows read before the error are thrown away, so that the caller never takes a partial list
    // for the whole table.
    hlvContainerListDestroy(list);
    return nullptr;
  }
  return list;
}

// A thin view of the row the statement stands on. stepRows keeps it on its stack, so neither the
// pointer nor a text taken from it may be kept after the callback returns.
struct hlvSqliteResultRow {
  sqlite3_stmt* stmt;
};

// Also null when the column holds NULL, which tells it apart from an empty text.
const char* hlvSqliteResultText(const hlvSqliteResultRow* row, int column) {
  return row ? reinterpret_cast<const char*>(sqlite3_column_text(row->stmt, column)) : nullptr;
}

// NULL reads as 0, and a text is converted by SQLite's own rules.
int64_t hlvSqliteResultInt64(const hlvSqliteResultRow* row, int column) {
  return row ? sqlite3_column_int64(row->stmt, column) : 0;
}

namespace {

// The first value goes to parameter 1. Texts are copied by SQLite because hlvSqliteReaderQuery
// leaves its bindings in place after returning, when the caller's values may already be gone.
void bindValues(sqlite3_stmt* stmt, std::initializer_list<hlvSqliteValue> values) {
  int index = 1;
  for (const auto& value : values) {
    if (const auto* number = std::get_if<int64_t>(&value))
      sqlite3_bind_int64(stmt, index, *number);
    else if (const auto* real = std::get_if<double>(&value))
      sqlite3_bind_double(stmt, index, *real);
    else
      sqlite3_bind_text(stmt, index, std::get<std::string>(value).c_str(), -1, SQLITE_TRANSIENT);
    ++index;
  }
}

// Prepares one read-only query on the connection; null (logged) for
// anything else.
_hlvSqliteStmt prepareQuery(hlvSqliteTable* table, sqlite3* db, const char* statement) {
  sqlite3_stmt* raw = nullptr;
  const char* tail = nullptr;
  if (sqlite3_prepare_v2(db, statement, -1, &raw, &tail) != SQLITE_OK) {
    hlvLogError("SQLite table %s: cannot prepare %s: %s", table->name.c_str(), statement, sqlite3_errmsg(db));
    return nullptr;
  }
  _hlvSqliteStmt stmt(raw);
  // A blank text or a lone comment prepares without error but gives a null statement. The column
  // count turns away statements such as COMMIT, which SQLite reports as read-only though they
  // would end the shared transaction. The statement already has its owner here, so a refusal
  // finalizes it.
  if (!raw || !sqlite3_stmt_readonly(raw) || !singleStatement(tail) || sqlite3_column_count(raw) < 1) {
    hlvLogError("SQLite table %s: refused a statement that is not one query: %s", table->name.c_str(), statement);
    return nullptr;
  }
  return stmt;
}

// Returns the number of rows, or -1 on an error, by which time onRow may already have seen some
// rows. An empty onRow just counts.
int64_t stepRows(hlvSqliteTable* table, sqlite3* db, sqlite3_stmt* stmt,
                 const std::function<void(const hlvSqliteResultRow* row)>& onRow) {
  const hlvSqliteResultRow row{stmt};
  int64_t rows = 0;
  int rc;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    if (onRow) onRow(&row);
    ++rows;
  }
  if (rc != SQLITE_DONE) {
    hlvLogError("SQLite table %s: %s failed: %s", table->name.c_str(), sqlite3_sql(stmt), sqlite3_errmsg(db));
    return -1;
  }
  return rows;
}

// sqlite3_close refuses to close a connection that still has statements. Structs holding both
// therefore declare the connection before the statement, since members are destroyed in reverse
// order.
struct _hlvConnectionCloser {
  void operator()(sqlite3* db) const { sqlite3_close(db); }
};
using _hlvConnection = std::unique_ptr<sqlite3, _hlvConnectionCloser>;

// A read-only connection of its own to the context's file, with the
// context's cache size or SQLite's default; null when it cannot be opened.
_hlvConnection openReader(hlvSqliteCtx* ctx, bool contextCache = true) {
  sqlite3* raw = nullptr;
  _hlvConnection db;
  int rc = sqlite3_open_v2(ctx->path.c_str(), &raw, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
  // Taken over before the result is checked, because SQLite usually hands out a connection even
  // when opening fails, and that one must be closed too. Without SQLite's own mutex, the
  // connection may serve only one thread at a time.
  db.reset(raw);
  if (rc != SQLITE_OK) return nullptr;
  sqlite3_busy_timeout(raw, static_cast<int>(hlvSettingInt(HLV_SETTING_UTIL_SQLITE_BUSY_TIMEOUT_MS)));
  int64_t cacheKib = hlvSettingInt(HLV_SETTING_UTIL_SQLITE_CACHE_KIB);
  // A negative cache_size is a size in KiB, a positive one a number of pages: 2000 becomes -2000,
  // about 2 MB.
  if (contextCache && cacheKib > 0) _hlvSqliteExec(raw, "PRAGMA cache_size=-" + std::to_string(cacheKib) + ";");
  return db;
}

// The table's lowest and highest rowid; false for an empty table or one
// without rowids.
bool rowidSpan(hlvSqliteTable* table, int64_t& low, int64_t& high) {
  // Each in a query of its own: only a lone min() or max() is read off the
  // end of the tree, the two together scan the table.
  const std::string from = " FROM " + quoted(table->name) + ")";
  const std::string sql = "SELECT (SELECT min(rowid)" + from + ", (SELECT max(rowid)" + from + ";";
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(table->ctx->db, sql.c_str(), -1, &raw, nullptr) != SQLITE_OK) return false;
  _hlvSqliteStmt stmt(raw);
  // The query always gives one row; in an empty table both its columns are NULL. A table without
  // rowids already fails at the prepare above.
  if (sqlite3_step(raw) != SQLITE_ROW || sqlite3_column_type(raw, 0) == SQLITE_NULL) return false;
  low = sqlite3_column_int64(raw, 0);
  high = sqlite3_column_int64(raw, 1);
  return high >= low;
}

// One share of the rowids, on its own connection.
struct rowidPart {
  // Declared before the statement, so that it is closed after the statement is finalized.
  _hlvConnection db;
  _hlvSqliteStmt stmt;
};

// Opens and prepares every part before any row is read, so that a part
// that cannot be opened leaves the caller free to read on one connection.
// Rowids may take the whole 64-bit range: the shares are reckoned as
// offsets from the lowest, in a type that does not wrap.
bool prepareParts(hlvSqliteTable* table, const std::string& statement, int64_t low, int64_t high,
                  std::vector<rowidPart>& parts) {
  using wide = unsigned __int128;
  // The full 64-bit range holds 2^64 rowids, one more than uint64_t can count. parts must not be
  // empty, as its size divides below.
  const wide span = static_cast<wide>(static_cast<uint64_t>(high) - static_cast<uint64_t>(low)) + 1;
  // Rounded up, so that the shares cover the span. Rowids 1 to 10 in three parts: span 10, share
  // (10 + 2) / 3 = 4, giving 1 to 4, 5 to 8 and 9 to 10.
  const wide share = (span + parts.size() - 1) / parts.size();
  auto rowid = [low](wide offset) {
    // Added as unsigned numbers, where wrapping is defined: low -5 and offset 3 give -2.
    return static_cast<int64_t>(static_cast<uint64_t>(low) + static_cast<uint64_t>(offset));
  };
  for (size_t i = 0; i < parts.size(); ++i) {
    parts[i].db = openReader(table->ctx);
    if (!parts[i].db) return false;
    parts[i].stmt = prepareQuery(table, parts[i].db.get(), statement.c_str());
    if (!parts[i].stmt) return false;
    const wide first = share * i;
    const wide last = std::min(span, first + share) - 1;
    if (first > last) {  // more shares than rowids
      // BETWEEN 1 AND 0 matches nothing, so the part runs and reports 0 rows. Rowids 1 and 2 in
      // four parts give a share of 1, and the last two parts come here.
      sqlite3_bind_int64(parts[i].stmt.get(), 1, 1);
      sqlite3_bind_int64(parts[i].stmt.get(), 2, 0);
      continue;
    }
    sqlite3_bind_int64(parts[i].stmt.get(), 1, rowid(first));
    sqlite3_bind_int64(parts[i].stmt.get(), 2, rowid(last));
  }
  return true;
}

}  // namespace

// Runs on the shared connection, so it also sees rows not yet committed. onRow is called with
// dbMutex held: calling a function that takes the mutex, such as hlvSqliteTableInsert, from inside
// it would deadlock.
int64_t hlvSqliteTableQuery(hlvSqliteTable* table, const char* statement, std::initializer_list<hlvSqliteValue> values,
                            const std::function<void(const hlvSqliteResultRow* row)>& onRow) {
  if (!table || !statement) return -1;
  std::lock_guard<std::mutex> dbLock(table->ctx->dbMutex);
  _hlvSqliteTableFlushLocked(table);
  _hlvSqliteStmt stmt = prepareQuery(table, table->ctx->db, statement);
  if (!stmt) return -1;
  bindValues(stmt.get(), values);
  return stepRows(table, table->ctx->db, stmt.get(), onRow);
}

// Reads the given columns of the whole table, in parallel where possible. onRow may then be called
// from several threads at once, but each part number stays with one thread, so data kept per part
// needs no lock. Otherwise the calling thread delivers all rows as part 0, and a caller must be
// ready for that. Rows come in no promised order.
int64_t hlvSqliteTableQueryParts(hlvSqliteTable* table, const std::vector<std::string>& columns, unsigned parts,
                                 const std::function<void(unsigned part, const hlvSqliteResultRow* row)>& onRow) {
  if (!table || columns.empty()) return -1;
  std::string list;
  for (const std::string& column : columns) {
    if (!_hlvSqliteIsIdentifier(column)) {
      hlvLogError("SQLite table %s: '%s' is not a column name", table->name.c_str(), column.c_str());
      return -1;
    }
    list += (list.empty() ? "" : ", ") + quoted(column);
  }
  const std::string whole = "SELECT " + list + " FROM " + quoted(table->name);
  hlvSqliteCtx* ctx = table->ctx;
  std::lock_guard<std::mutex> dbLock(ctx->dbMutex);
  _hlvSqliteTableFlushLocked(table);
  // The other connections see only what is committed, and while the lock
  // is held this process commits nothing more. Without WAL, readers could
  // wait on each other: one connection then.
  int64_t low = 0, high = -1;
  // At least one share, so a request for 0 parts is read like a request for one.
  std::vector<rowidPart> shares(std::max(1u, parts));
  // The order matters: a single part stops at the first test and causes no commit, and the span is
  // read after the commit, so that it fits what the other connections will see.
  bool apart = shares.size() > 1 && ctx->checkpointer && _hlvSqliteCommit(ctx) && rowidSpan(table, low, high) &&
               prepareParts(table, whole + " WHERE rowid BETWEEN ? AND ?;", low, high, shares);
  if (!apart) {
    _hlvSqliteStmt stmt = prepareQuery(table, ctx->db, (whole + ";").c_str());
    if (!stmt) return -1;
    return stepRows(table, ctx->db, stmt.get(), [&onRow](const hlvSqliteResultRow* row) { onRow(0, row); });
  }
  std::vector<int64_t> counts(shares.size(), 0);
  hlvRunOnThreads(static_cast<unsigned>(shares.size()), [&](unsigned part) {
    // Each thread writes only its own element, and the counts are added up after the threads have
    // run.
    counts[part] = stepRows(table, shares[part].db.get(), shares[part].stmt.get(),
                            [&onRow, part](const hlvSqliteResultRow* row) { onRow(part, row); });
  });
  int64_t total = 0;
  for (int64_t count : counts) {
    // One failed part makes the whole result -1, even though the rows of the others have been
    // delivered.
    if (count < 0) return -1;
    total += count;
  }
  return total;
}

// Holds one prepared query on a private connection, for repeated use. The table is needed for log
// messages and must outlive the reader.
struct hlvSqliteReader {
  hlvSqliteTable* table = nullptr;
  _hlvConnection db;
  _hlvSqliteStmt stmt;
};

hlvSqliteReader* hlvSqliteReaderOpen(hlvSqliteTable* table, const char* statement) {
  if (!table || !statement || !table->ctx->checkpointer) return nullptr;
  // The reader's connection sees only committed rows, so pending ones are committed first. This
  // call takes dbMutex itself, so the caller must not hold it.
  if (!hlvSqliteTableCommit(table)) return nullptr;
  auto reader = std::make_unique<hlvSqliteReader>();
  reader->table = table;
  // Many of these may read at once: each keeps SQLite's default page cache,
  // not the table's large one; the system's file cache holds the rest.
  reader->db = openReader(table->ctx, false);
  if (!reader->db) return nullptr;
  reader->stmt = prepareQuery(table, reader->db.get(), statement);
  if (!reader->stmt) return nullptr;
  return reader.release();
}

// Takes no dbMutex, so readers run beside each other and beside writers, each query seeing what
// was committed when it began. A single reader must not be used by two threads at once, since its
// statement and connection are not guarded.
int64_t hlvSqliteReaderQuery(hlvSqliteReader* reader, std::initializer_list<hlvSqliteValue> values,
                             const std::function<void(const hlvSqliteResultRow* row)>& onRow) {
  if (!reader) return -1;
  sqlite3_stmt* stmt = reader->stmt.get();
  sqlite3_reset(stmt);
  sqlite3_clear_bindings(stmt);
  bindValues(stmt, values);
  int64_t rows = stepRows(reader->table, reader->db.get(), stmt, onRow);
  // Ends the read transaction, so that the log can be checkpointed.
  sqlite3_reset(stmt);
  return rows;
}

void hlvSqliteReaderClose(hlvSqliteReader* reader) { delete reader; }

// Collects the first column of each row as text, with NULL becoming an empty string. Null is
// returned when no key was collected, whether nothing matched or the query was refused.
std::unique_ptr<hlvSafeVector<std::string>> hlvSqliteTableKeyList(hlvSqliteTable* table, const char* statement,
                                                                  int tag,
                                                                  std::initializer_list<hlvSqliteValue> values) {
  auto keys = std::make_unique<hlvSafeVector<std::string>>();
  hlvSqliteTableQuery(table, statement, values, [&keys](const hlvSqliteResultRow* row) {
    const char* text = hlvSqliteResultText(row, 0);
    keys->push(text ? text : "");
  });
  if (keys->size() == 0) return nullptr;
  return keys;
}

// The text belongs to the table and must not be freed. A null table gives the word "null", so the
// result can go straight into a log message.
const char* hlvSqliteTableName(hlvSqliteTable* table) { return table ? table->name.c_str() : "null"; }

const char* hlvSqliteTableKeyName(hlvSqliteTable* table) { return table ? table->keyName.c_str() : "null"; }

int hlvSqliteTableTriggerDrop(hlvSqliteTable* table, const char* eventName) {
  if (!table || !eventName) return 0;
  // For table T and event insert the trigger is T_insert_trigger. The joined name is checked
  // because the event name comes from the caller and ends up inside the SQL text.
  std::string trigger = table->name + "_" + eventName + "_trigger";
  if (!_hlvSqliteIsIdentifier(trigger)) {
    hlvLogError("SQLite table %s: trigger name '%s' is not a plain identifier", table->name.c_str(), trigger.c_str());
    return 0;
  }
  std::lock_guard<std::mutex> dbLock(table->ctx->dbMutex);
  // Ends the open transaction first, so that the drop takes effect at once and does not hang on
  // the fate of waiting writes. Thanks to IF EXISTS, a trigger that is not there also counts as
  // success.
  if (!_hlvSqliteCommit(table->ctx)) return 0;
  return _hlvSqliteExec(table->ctx->db, "DROP TRIGGER IF EXISTS " + quoted(trigger) + ";") ? 1 : 0;
}

void hlvSqliteTableSetDeleteHook(hlvSqliteTable* table, HLV_SQLITE_DELETE_HOOK hook, void* user) {
  if (!table) return;
  // Hook and user pointer change together under the table's own mutex, not dbMutex, so code that
  // reads both under that mutex never pairs a new hook with an old pointer.
  std::lock_guard<std::mutex> lock(table->mutex);
  table->deleteHook = hook;
  table->deleteHookUser = user;
}
