// The SQLite table layer: a container layout becomes a table, one row per
// key, and rows are handed out as reference-counted row objects whose
// changes a write-back thread stores.
//
// Tables. The layout's object names are the column names (a slot without a
// name gets the stable name "o_<object id in hex>"); the object declared with
// flag 16 is the key (TEXT COLLATE NOCASE PRIMARY KEY, so keys match without
// regard to ASCII letter case) and objects with flag 64 are indexed.
// Integers are INTEGER (an unsigned 64-bit value keeps its bit pattern and so
// reads back exactly; in SQL it compares as signed), doubles REAL, strings
// TEXT, binary objects BLOB; local pointers and arrays of containers are not
// stored. An existing table that lacks a column of the layout gains it
// (ALTER TABLE); rows and other columns are kept. Table and column names must
// be plain identifiers (letters, digits, "_"); a layout that has others is
// refused. Every key and value reaches SQLite as a bound parameter.
//
// Rows. hlvSqliteRowGet hands out the row of a key, from the row cache, else
// loaded, else created empty; changes through hlvSqliteRowSet* mark it
// modified. When the last reference is released a modified row is queued
// for the table's write-back thread, which stores queued rows together in
// one transaction; a row marked deleted is removed instead. Every other
// table call, a row's load included, first stores what is queued (on the
// caller's thread, into that open transaction), so it sees every released
// change; the commit stays the write-back thread's.
//
// Thread safety: every call may come from any thread. Null handles are
// refused (0, null or "null").
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "halvex/container/container.h"
#include "halvex/util/sync/safe_queue.h"

class CStore;
struct HLV_LIST;

struct hlvSqliteCtx;
struct hlvSqliteTable;
struct hlvSqliteRow;

enum HLV_SQLITE_CTX_FLAGS {
  HLV_SQLITE_COMPACT = 1,      // VACUUM at open
  HLV_SQLITE_PERFORMANCE = 2,  // WAL (rollback journal on network file systems),
                               // synchronous NORMAL, temporary store in memory,
                               // a larger page cache (setting util.sqlite_cache_kib);
                               // the WAL is copied back into the database by a
                               // thread of its own, so a commit never waits for it
};
constexpr uint32_t HLV_SQLITE_KEY_FLAG = 16;
constexpr uint32_t HLV_SQLITE_INDEX_FLAG = 64;

// Opens (creating when missing) the database; null (logged) on failure, and
// for a null or empty path ("Empty database path.").
hlvSqliteCtx* hlvSqliteCtxOpen(const char* handleName, const char* path, int flags);
// Stores every queued row, ends the write-back threads, frees the tables and
// closes the database. Rows still held are freed too (logged).
void hlvSqliteCtxClose(hlvSqliteCtx* ctx);

// The table of that name with the layout's columns, created or altered as
// needed; it lives until its context is closed. Opening the same name twice
// gives the same table. Table flags are kept for the callers' sake and change
// nothing here.
hlvSqliteTable* hlvSqliteTableOpen(hlvSqliteCtx* ctx, const char* tableName,
                                   HLV_CONTAINER_BUILDER layout, int tableFlags);

// Rows: see above. Tags carry no meaning; file and line name the caller in
// the log.
hlvSqliteRow* hlvSqliteRowGet(hlvSqliteTable* table, const char* key, int tag = 0,
                              const char* file = __builtin_FILE(), int line = __builtin_LINE());
// The row of the key, marked deleted (the table's delete hook is called);
// it is removed when its last reference is released.
hlvSqliteRow* hlvSqliteRowDelete(hlvSqliteTable* table, const char* key, int tag = 0,
                                 const char* file = __builtin_FILE(), int line = __builtin_LINE());
void hlvSqliteRowRelease(hlvSqliteRow* row, int tag = 0);

// The row's values (owned by the row: valid while the reference is held and
// the value unchanged); null / 0 when unset.
const char* hlvSqliteRowGetStr(hlvSqliteRow* row, HLV_CONTAINER_OID oid);
uint32_t hlvSqliteRowGetUint(hlvSqliteRow* row, HLV_CONTAINER_OID oid);
uint64_t hlvSqliteRowGetUint64(hlvSqliteRow* row, HLV_CONTAINER_OID oid);
// The row's container (owned by the row) for the reads the getters above
// do not cover.
HLV_CONTAINER* hlvSqliteRowContainer(hlvSqliteRow* row);
// Change a value and mark the row modified; 1 when stored. The key cannot
// be changed. SetValue takes any integer or double object.
int hlvSqliteRowSetStr(hlvSqliteRow* row, HLV_CONTAINER_OID oid, const char* text);
int hlvSqliteRowSetUint(hlvSqliteRow* row, HLV_CONTAINER_OID oid, uint32_t value);
int hlvSqliteRowSetValue(hlvSqliteRow* row, HLV_CONTAINER_OID oid, uint64_t value);
int hlvSqliteRowBitsClear(hlvSqliteRow* row, HLV_CONTAINER_OID oid, uint32_t mask);

// Inserts the container's row or replaces the stored one of its key; returns
// once it is stored (1), 0 when the container has no key or SQLite fails.
int hlvSqliteTableInsert(hlvSqliteTable* table, HLV_CONTAINER* container, int tag = 0);
// Inserts or replaces the rows in order under one hold of the connection and
// in one transaction, which stays open for the caller's next batch: the rows
// are committed by hlvSqliteTableCommit, or by the write-back thread after
// the next change of the table. Containers without a key are skipped (logged).
// Returns the number stored; the containers stay the caller's.
size_t hlvSqliteTableInsertBatch(hlvSqliteTable* table, HLV_CONTAINER* const* containers, size_t count);
// Stores the queued rows and commits every write of the table's database
// made so far; 1 when they are committed (also when there was nothing to
// commit), 0 when the commit failed (logged).
int hlvSqliteTableCommit(hlvSqliteTable* table);
// Before many rows go into an empty table: its indexes other than the key's
// are dropped inside the open transaction and built again, in one sorted
// pass, just before that transaction commits, so that each row is stored
// into fewer B-trees meanwhile. Every commit holds the indexes, as does a
// rollback or a crash (the drops roll back with the rows). Queries meanwhile
// read the table without them. 1 when dropped; 0 when the table has rows or
// no such index, or they are dropped already.
int hlvSqliteTableFillEmpty(hlvSqliteTable* table);
int hlvSqliteTableKeyExists(hlvSqliteTable* table, const char* key, int tag = 0);
// The text of a string column of the key's row, copied into the store; null
// when there is no such row, the value is unset or the object is not a
// string column.
const char* hlvSqliteTableStr(hlvSqliteTable* table, const char* key, HLV_CONTAINER_OID oid,
                              CStore* store);
// 1 when a row was deleted.
int hlvSqliteTableDelete(hlvSqliteTable* table, const char* key);
uint64_t hlvSqliteTableCount(hlvSqliteTable* table);
// A new container list (hlvContainerListDestroy) with every row; null on failure.
HLV_LIST* hlvSqliteTableGetAll(hlvSqliteTable* table);

// Runs one read-only statement (a query that SQLite confirms changes
// nothing; anything else is refused) with the values bound to its "?"
// parameters in order, and collects the first column of every result row.
// Null when there is no row, no table or the statement is refused.
using hlvSqliteValue = std::variant<int64_t, double, std::string>;
std::unique_ptr<hlvSafeVector<std::string>> hlvSqliteTableKeyList(
    hlvSqliteTable* table, const char* statement, int tag = 0,
    std::initializer_list<hlvSqliteValue> values = {});

// The current result row of hlvSqliteTableQuery, valid inside its callback
// only. Columns count from 0; a NULL value reads as null / 0.
struct hlvSqliteResultRow;
const char* hlvSqliteResultText(const hlvSqliteResultRow* row, int column);
int64_t hlvSqliteResultInt64(const hlvSqliteResultRow* row, int column);
// Runs one read-only statement as hlvSqliteTableKeyList does and calls
// onRow for every result row, in order, on the caller's thread; the table's
// connection stays held meanwhile, so onRow must not call the table layer.
// Returns the number of rows, or -1 when there is no table or the statement
// is refused or fails (logged).
int64_t hlvSqliteTableQuery(hlvSqliteTable* table, const char* statement,
                            std::initializer_list<hlvSqliteValue> values,
                            const std::function<void(const hlvSqliteResultRow* row)>& onRow);

// Reads the named columns of every row with `parts` readers at once, each
// on a read-only connection of its own over one share of the rowids, and
// calls onRow on that reader's thread (so from several threads at once),
// with the share's number. Rows come in no set order. What this process
// wrote is committed first, so the readers see it. Without WAL, or when a
// reader cannot be opened, the rows are read on the table's connection as
// share 0. The table's connection stays held meanwhile, so onRow must not
// call the table layer. Returns the number of rows, or -1 when there is no
// table, a name is not a plain identifier, or a read fails (logged).
int64_t hlvSqliteTableQueryParts(hlvSqliteTable* table, const std::vector<std::string>& columns, unsigned parts,
                                 const std::function<void(unsigned part, const hlvSqliteResultRow* row)>& onRow);

// A read-only connection of its own to the table's file with one query
// prepared on it, for a thread that runs that query many times beside the
// table's own connection without holding it. What this process wrote is
// committed when the reader opens, so the reader sees it; later writes show
// once they commit. One thread at a time may use a reader. Null without
// WAL, for a statement that is not one query (logged), or when the file
// cannot be opened: the caller then reads through hlvSqliteTableQuery.
struct hlvSqliteReader;
hlvSqliteReader* hlvSqliteReaderOpen(hlvSqliteTable* table, const char* statement);
// Runs the reader's query with the values bound to its "?" parameters in
// order, as hlvSqliteTableQuery does; onRow may call the table layer.
int64_t hlvSqliteReaderQuery(hlvSqliteReader* reader, std::initializer_list<hlvSqliteValue> values,
                             const std::function<void(const hlvSqliteResultRow* row)>& onRow);
void hlvSqliteReaderClose(hlvSqliteReader* reader);

const char* hlvSqliteTableName(hlvSqliteTable* table);
const char* hlvSqliteTableKeyName(hlvSqliteTable* table);
// Drops the trigger "<table>_<event>_trigger" when it exists; 1 when the
// statement ran (0 for a name that is not a plain identifier).
int hlvSqliteTableTriggerDrop(hlvSqliteTable* table, const char* eventName);

// Called with the row's container when a row is marked deleted.
typedef void (*HLV_SQLITE_DELETE_HOOK)(hlvSqliteTable* table, HLV_CONTAINER* row, void* user);
void hlvSqliteTableSetDeleteHook(hlvSqliteTable* table, HLV_SQLITE_DELETE_HOOK hook, void* user);

// True when "PRAGMA integrity_check;" answers ok; false with the error text
// "Empty database path.", "sqlite3_open_v2 failed." or "Integrity check did
// not return ok.". The file is opened read-only and never created.
bool hlvSqliteIntegrityCheck(const std::u16string& path, std::string& error);

// Replaces invalid UTF-8 sequences in every string object; always 1.
int hlvSqliteContainerFixUtf8(HLV_CONTAINER* container);

// A copy of the text with every single quote doubled (empty for null).
std::string hlvSqliteEscapeQuotes(const char* text);
