/*
 * Exercises the halvex SQLite layer against real database files, from single rows and cached row
 * handles to batches, index-free fills, shared reads and integrity checks. The fixture holds one
 * context and one table on a file in a per-test home, and closing that context and opening it anew
 * is how tests tell stored data from cached data. Plain sqlite3 connections act as a second user
 * of the same file and see only what has been committed. Row containers are built by small layout
 * functions, handed to the table, and freed by the test that made them. Row handles follow a get,
 * change, release order, and a change counts as stored only after the release.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <iterator>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "halvex/container/container.h"
#include "halvex/container/container_list.h"
#include "halvex/core/list.h"
#include "halvex/core/settings.h"
#include "halvex/core/store.h"
#include "halvex/util/sqlite/sqlite.h"
#include "halvex/util/text/strings.h"
#include "tests/support/test_env.h"
#include "tests/support/wait.h"

namespace {

// The hash-cache row of the sync clients.
constexpr HLV_CONTAINER_OID kKey = 0x70000, kSha1File = 0x70001, kPathUtf8 = 0x60002, kModTime = 0x10003,
                            kSize = 0xA0004, kLastAccessTime = 0x10005, kExtra = 0x80006, kUnnamed = 0x10007;

const HLV_CONTAINER_FIELD kSyncClientFileFields[] = {
    {kKey, "Key", 16},           {kSha1File, "Sha1File", 64}, {kPathUtf8, "PathUtf8", 0},
    {kModTime, "ModTime", 0},    {kSize, "Size", 0},          {kLastAccessTime, "LastAccessTime", 0},
};
const HLV_CONTAINER_LAYOUT kSyncClientFile = {"UDM_SYNC_CLIENT_FILE", 0, kSyncClientFileFields,
                                              std::size(kSyncClientFileFields)};
// Serves both as the builder handed to the table layer and as the way tests get a blank container.
// Each call makes a new one, and a test that calls it directly has to free it.
HLV_CONTAINER* syncClientFile() { return hlvContainerCreateLayout(&kSyncClientFile); }

// The same layout after it gained two objects, one of them unnamed.
const HLV_CONTAINER_FIELD kGrownFields[] = {
    {kKey, "Key", 16},        {kSha1File, "Sha1File", 64}, {kPathUtf8, "PathUtf8", 0},
    {kModTime, "ModTime", 0}, {kSize, "Size", 0},          {kLastAccessTime, "LastAccessTime", 0},
    {kExtra, "Ratio", 0},     {kUnnamed, nullptr, 0},
};
// Keeps the layout name and the first six objects of kSyncClientFile, so opening the existing
// table with it is a change of layout, not a different table.
const HLV_CONTAINER_LAYOUT kGrown = {"UDM_SYNC_CLIENT_FILE", 0, kGrownFields, std::size(kGrownFields)};
HLV_CONTAINER* grownSyncClientFile() { return hlvContainerCreateLayout(&kGrown); }

// The second name holds a space, a double quote and a semicolon, none of which may reach a column
// definition. Opening a table with this layout has to give null.
const HLV_CONTAINER_FIELD kBadNameFields[] = {{kKey, "Key", 16}, {kModTime, "Mod Time\"; DROP", 0}};
const HLV_CONTAINER_LAYOUT kBadName = {"BAD", 0, kBadNameFields, std::size(kBadNameFields)};
HLV_CONTAINER* badNameLayout() { return hlvContainerCreateLayout(&kBadName); }

// Builds a full row that the caller owns and must free. The hash is "SHA" plus the key exactly as
// spelled, so key "AbCdEf" gives "SHAAbCdEf" and a test can tell which of several spellings was
// stored last.
HLV_CONTAINER* row(const std::string& key, uint32_t modTime, uint64_t size, uint32_t lastAccess) {
  HLV_CONTAINER* c = syncClientFile();
  hlvContainerSet(c, kKey, key.c_str());
  hlvContainerSet(c, kSha1File, ("SHA" + key).c_str());
  // The value is the four bytes '/', 'p', NUL and 'x'. The explicit length matters, because
  // anything that treats it as a C string would stop after two bytes.
  hlvContainerBinarySet(c, kPathUtf8, "/p\0x", 4);
  hlvContainerSet(c, kModTime, modTime);
  hlvContainerSetUint64(c, kSize, size);
  hlvContainerSet(c, kLastAccessTime, lastAccess);
  return c;
}

// Only the context is ever closed; the table handle comes from it and must not be used after the
// context is closed. Every helper that opens a new context therefore replaces both pointers
// together.
class SqliteTableTest : public HomeTest {
 protected:
  std::string path;
  hlvSqliteCtx* ctx = nullptr;
  hlvSqliteTable* table = nullptr;

  // The base class has to run first, since home() supplies the directory for the database path.
  void SetUp() override {
    HomeTest::SetUp();
    path = home() + "/sqldb_test.db";
    open(syncClientFile);
  }
  // The context goes before the base class cleans up, so the database is no longer open when the
  // home is torn down.
  void TearDown() override {
    hlvSqliteCtxClose(ctx);
    HomeTest::TearDown();
  }
  // Tests about WAL, separate readers and shared reads depend on the performance flag given here.
  // The ASSERT macros return from this helper only, so a caller goes on with its next line even
  // after a failure here.
  void open(HLV_CONTAINER_BUILDER layout) {
    ctx = hlvSqliteCtxOpen("SQLITE_TEST", path.c_str(), HLV_SQLITE_COMPACT | HLV_SQLITE_PERFORMANCE);
    ASSERT_TRUE(ctx);
    table = hlvSqliteTableOpen(ctx, "SYNC_CLIENT_TABLE", layout, 0);
    ASSERT_TRUE(table);
  }
  // Closing first forces pending changes out and drops the cached rows, so what a test reads
  // afterwards must come from the file. Passing another builder opens the same table under a
  // different layout.
  void reopen(HLV_CONTAINER_BUILDER layout = syncClientFile) {
    hlvSqliteCtxClose(ctx);
    ctx = nullptr;
    open(layout);
  }
  // Opens the same file with no flags, which gives the tests a context where reads apart from the
  // table's own connection are not available.
  void reopenWithoutWal() {
    hlvSqliteCtxClose(ctx);
    ctx = hlvSqliteCtxOpen("SQLITE_TEST", path.c_str(), 0);
    ASSERT_TRUE(ctx);
    table = hlvSqliteTableOpen(ctx, "SYNC_CLIENT_TABLE", syncClientFile, 0);
    ASSERT_TRUE(table);
  }
  // The container is freed straight after the insert, so the table must have taken over all values
  // by the time the call returns.
  void insert(const std::string& key, uint32_t modTime, uint64_t size, uint32_t lastAccess) {
    HLV_CONTAINER* c = row(key, modTime, size, lastAccess);
    ASSERT_EQ(hlvSqliteTableInsert(table, c), 1);
    hlvContainerFree(c);
  }
};

}  // namespace

TEST_F(SqliteTableTest, KeysMatchWithoutLetterCaseAndValuesRoundTrip) {
  // SQLite integers are signed 64-bit, so this value is stored as a negative number and has to
  // come back with the same bits when read as unsigned.
  const uint64_t big = 0xF000000000000001ull;  // above 2^63
  insert("ABCDEF", 1700000000, big, 42);
  EXPECT_EQ(hlvSqliteTableKeyExists(table, "abcdef"), 1);
  EXPECT_EQ(hlvSqliteTableKeyExists(table, "abcdeg"), 0);
  insert("abcdef", 5, 6, 7);  // the same row, replaced
  EXPECT_EQ(hlvSqliteTableCount(table), 1u);
  // Third spelling of the same key, with the first values put back. After the reopen the hash must
  // be "SHAAbCdEf" and the time 1700000000, not the 5 written in between.
  insert("AbCdEf", 1700000000, big, 42);
  reopen();

  hlvSqliteRow* r = hlvSqliteRowGet(table, "abcDEF");
  ASSERT_TRUE(r);
  EXPECT_STREQ(hlvSqliteRowGetStr(r, kSha1File), "SHAAbCdEf");
  EXPECT_EQ(hlvSqliteRowGetUint(r, kModTime), 1700000000u);
  EXPECT_EQ(hlvSqliteRowGetUint64(r, kSize), big);
  size_t length = 0;
  const void* bytes = hlvContainerBinaryGet(hlvSqliteRowContainer(r), kPathUtf8, &length);
  ASSERT_EQ(length, 4u);
  EXPECT_EQ(std::string(static_cast<const char*>(bytes), 4), std::string("/p\0x", 4));
  hlvSqliteRowRelease(r);

  CStore store;
  EXPECT_STREQ(hlvSqliteTableStr(table, "ABCDEF", kSha1File, &store), "SHAAbCdEf");
  EXPECT_EQ(hlvSqliteTableStr(table, "missing", kSha1File, &store), nullptr);
  // The row exists and holds 1700000000 here, but a number object asked for as a string gives
  // null, the same answer as for a missing key.
  EXPECT_EQ(hlvSqliteTableStr(table, "ABCDEF", kModTime, &store), nullptr);
}

TEST_F(SqliteTableTest, RowChangesAreWrittenBackAndSurviveReopen) {
  insert("K1", 10, 100, 1000);
  hlvSqliteRow* r = hlvSqliteRowGet(table, "k1");
  ASSERT_TRUE(r);
  // Both gets count as holders although they return the same pointer, so each one needs its own
  // release further down.
  hlvSqliteRow* again = hlvSqliteRowGet(table, "K1");
  EXPECT_EQ(again, r);  // one cached row object per key
  EXPECT_EQ(hlvSqliteRowSetUint(r, kLastAccessTime, 2000), 1);
  EXPECT_EQ(hlvSqliteRowSetStr(r, kSha1File, "NEWHASH"), 1);
  // All 64 bits set, which is -1 as SQLite's signed integer, so the later unsigned read shows that
  // no sign or range is lost.
  EXPECT_EQ(hlvSqliteRowSetValue(r, kSize, 0xFFFFFFFFFFFFFFFFull), 1);
  // Changing the key would turn the row into another one while it is cached under the old key. The
  // setter returns 0, and the row is still found as "K1" after the reopen.
  EXPECT_EQ(hlvSqliteRowSetStr(r, kKey, "other"), 0);  // the key stays
  hlvSqliteRowRelease(again);
  hlvSqliteRowRelease(r);

  // A row that did not exist is created by the first get.
  hlvSqliteRow* fresh = hlvSqliteRowGet(table, "NEW");
  ASSERT_TRUE(fresh);
  EXPECT_EQ(hlvSqliteRowGetStr(fresh, kSha1File), nullptr);
  hlvSqliteRowSetUint(fresh, kModTime, 0x8000000Fu);
  // 0x8000000F without the low four bits leaves 0x80000000. That is above the signed 32-bit range,
  // so the value read back also shows the column is handled as unsigned.
  hlvSqliteRowBitsClear(fresh, kModTime, 0xF);
  hlvSqliteRowRelease(fresh);
  // Only read, never changed: not stored.
  hlvSqliteRowRelease(hlvSqliteRowGet(table, "ONLY_READ"));

  reopen();
  hlvSqliteRow* back = hlvSqliteRowGet(table, "K1");
  EXPECT_EQ(hlvSqliteRowGetUint(back, kLastAccessTime), 2000u);
  EXPECT_STREQ(hlvSqliteRowGetStr(back, kSha1File), "NEWHASH");
  EXPECT_EQ(hlvSqliteRowGetUint64(back, kSize), 0xFFFFFFFFFFFFFFFFull);
  hlvSqliteRowRelease(back);
  EXPECT_EQ(hlvSqliteTableKeyExists(table, "new"), 1);
  EXPECT_EQ(hlvSqliteTableKeyExists(table, "ONLY_READ"), 0);
  hlvSqliteRow* created = hlvSqliteRowGet(table, "new");
  EXPECT_EQ(hlvSqliteRowGetUint(created, kModTime), 0x80000000u);
  hlvSqliteRowRelease(created);
}

// A released row reaches a second connection with no further call, however
// it was stored: released while a commit of other writes was pending, stored
// by the next row's load on the caller's thread, or alone, with the writer
// asleep since its last commit.
TEST_F(SqliteTableTest, WriteBackThreadStoresWithoutAnyFurtherCall) {
  // Set before the reopen so that the new context is opened with the long delay in force.
  hlvSettingOverride(HLV_SETTING_UTIL_SQLITE_WRITEBACK_MS, "100000");  // long enough to be pending
  reopen();
  // Each function runs before the row is taken. What sets NEXTLOAD apart has to happen after the
  // release, so the loop handles it by name and its function stays empty, as does the one for
  // ALONE.
  const std::vector<std::pair<std::string, std::function<void(const std::string&)>>> cases = {
      {"PENDING", [this](const std::string& key) { insert(key + "_DIRECT", 1, 2, 3); }},
      {"NEXTLOAD", [](const std::string&) {}},
      {"ALONE", [](const std::string&) {}},
  };
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  // Raised before each use, so the three cases write 77, 78 and 79. None is zero, which lets the
  // polling below take 0 to mean that the row is not there yet.
  uint32_t modTime = 76;
  for (const auto& [key, before] : cases) {
    SCOPED_TRACE(key);
    before(key);
    hlvSqliteRow* r = hlvSqliteRowGet(table, key.c_str());
    hlvSqliteRowSetUint(r, kModTime, ++modTime);
    hlvSqliteRowRelease(r);
    // Taking a different row is the load that may store the released one on this thread; the row
    // itself is left unchanged.
    if (key == "NEXTLOAD") hlvSqliteRowRelease(hlvSqliteRowGet(table, "UNCHANGED"));
    int found = 0;
    const std::string sql = "SELECT ModTime FROM SYNC_CLIENT_TABLE WHERE Key = '" + key + "';";
    waitUntil([&] {
      // Prepared and finalized on every poll, so no read transaction stays open and each try sees
      // the newest commit. The null start value keeps the finalize harmless when the prepare
      // fails.
      sqlite3_stmt* stmt = nullptr;
      if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
        found = sqlite3_column_int(stmt, 0);
      sqlite3_finalize(stmt);
      return found != 0;
    });
    // If the wait ends without the row, found is still 0 and this reports it.
    EXPECT_EQ(found, static_cast<int>(modTime));
  }
  sqlite3_close(db);
  hlvSettingOverride(HLV_SETTING_UTIL_SQLITE_WRITEBACK_MS, nullptr);
}

// Rows stored with their commit still to come (each at once in a batch of
// one, or waiting for the write-back delay) while another connection writes
// rows of its own: whatever that connection committed before a row is taken
// is what the row holds, however the writer's batches and the loads
// interleave.
TEST_F(SqliteTableTest, ARowTakenAfterAnotherConnectionsCommitHoldsItsValues) {
  for (const char* batch : {"1", "2000"}) {
    SCOPED_TRACE(batch);
    hlvSettingOverride(HLV_SETTING_UTIL_SQLITE_WRITEBACK_BATCH, batch);
    reopen();
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
    // Both connections write to one file and SQLite allows one writer at a time. The timeout makes
    // this one wait for the table's commit instead of failing with a busy error.
    sqlite3_busy_timeout(other, 30000);
    for (int round = 0; round < 20; ++round) {
      SCOPED_TRACE(round);
      // Batch and round together keep every key new, such as "MINE1-0" and "OTHER2000-19", so no
      // load can be answered by a row cached in an earlier round.
      const std::string name = std::string(batch) + "-" + std::to_string(round);
      hlvSqliteRow* mine = hlvSqliteRowGet(table, ("MINE" + name).c_str());
      hlvSqliteRowSetUint(mine, kModTime, 1);
      hlvSqliteRowRelease(mine);
      const std::string sql = "INSERT INTO SYNC_CLIENT_TABLE (Key, ModTime) VALUES ('OTHER" + name + "', 42);";
      ASSERT_EQ(sqlite3_exec(other, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(other);
      // The own row released above may still be waiting for its commit at this point. A load that
      // used a snapshot from before the other connection's insert would miss the row and not
      // return 42.
      hlvSqliteRow* theirs = hlvSqliteRowGet(table, ("other" + name).c_str());
      EXPECT_EQ(hlvSqliteRowGetUint(theirs, kModTime), 42u);
      hlvSqliteRowRelease(theirs);
    }
    sqlite3_close(other);
  }
  hlvSettingOverride(HLV_SETTING_UTIL_SQLITE_WRITEBACK_BATCH, nullptr);
}

TEST_F(SqliteTableTest, RowDeleteRemovesTheRowWhenReleased) {
  // Static because the hook is a lambda without captures and still needs to reach the list. It is
  // cleared at the start since it outlives the test when the suite is repeated in one process.
  static std::vector<std::string> hooked;
  hooked.clear();
  // The hook calls back into the same table, so the table must allow that while the delete is in
  // progress. The container carries the stored spelling "GONE", not the "gone" passed by the
  // caller.
  hlvSqliteTableSetDeleteHook(table, [](hlvSqliteTable* t, HLV_CONTAINER* c, void*) {
    hooked.push_back(hlvContainerInternalGetStr(c, kKey));
    EXPECT_EQ(hlvSqliteTableKeyExists(t, hooked.back().c_str()), 1);  // still there while held
  }, nullptr);
  insert("GONE", 1, 2, 3);
  insert("STAYS", 1, 2, 3);
  hlvSqliteRow* r = hlvSqliteRowDelete(table, "gone");
  ASSERT_TRUE(r);
  // Checked before any release, which shows that the hook runs when the row is marked and not when
  // it is removed.
  EXPECT_EQ(hooked, std::vector<std::string>{"GONE"});
  EXPECT_EQ(hlvSqliteRowDelete(table, "GONE"), r);  // the same row, already marked: no second call
  hlvSqliteRowRelease(r);
  EXPECT_EQ(hooked.size(), 1u);
  // The row was handed out twice, so this second release is the last one, and only after it does
  // the test expect the row to be gone.
  hlvSqliteRowRelease(r);
  EXPECT_EQ(hlvSqliteTableKeyExists(table, "GONE"), 0);
  EXPECT_EQ(hlvSqliteTableCount(table), 1u);

  // Deleted, then taken again before the removal was stored: a new empty row.
  hlvSqliteRowRelease(hlvSqliteRowDelete(table, "STAYS"));
  hlvSqliteRow* revived = hlvSqliteRowGet(table, "STAYS");
  EXPECT_EQ(hlvSqliteRowGetStr(revived, kSha1File), nullptr);
  hlvSqliteRowRelease(revived);
  // The revived row was read but never changed, so its release stores nothing and both original
  // rows stay deleted.
  EXPECT_EQ(hlvSqliteTableCount(table), 0u);

  // Delete by key works without a row handle and removes at once; the second call finds nothing
  // and returns 0.
  insert("DIRECT", 1, 2, 3);
  EXPECT_EQ(hlvSqliteTableDelete(table, "direct"), 1);
  EXPECT_EQ(hlvSqliteTableDelete(table, "direct"), 0);
}

TEST_F(SqliteTableTest, ALayoutThatGainedObjectsAltersTheTableAndKeepsRows) {
  insert("OLD", 9, 99, 999);
  reopen(grownSyncClientFile);
  hlvSqliteRow* r = hlvSqliteRowGet(table, "OLD");
  EXPECT_EQ(hlvSqliteRowGetUint64(r, kSize), 99u);
  // Rows from before the change have no value in the added column, and that must show as unset,
  // not as a stored 0.
  EXPECT_FALSE(hlvContainerIsSet(hlvSqliteRowContainer(r), kExtra));
  // An object without a name still gets a column, called after its number in hex: 0x10007 becomes
  // o_10007 in the column list checked at the end.
  EXPECT_EQ(hlvSqliteRowSetValue(r, kUnnamed, 5), 1);
  EXPECT_TRUE(hlvContainerSetDouble(hlvSqliteRowContainer(r), kExtra, 0.25));
  hlvSqliteRowSetUint(r, kModTime, 10);  // marks the row modified
  hlvSqliteRowRelease(r);
  // The columns exist by now, so this open must find them and not add them a second time.
  reopen(grownSyncClientFile);
  r = hlvSqliteRowGet(table, "OLD");
  EXPECT_DOUBLE_EQ(hlvContainerGetDouble(hlvSqliteRowContainer(r), kExtra), 0.25);
  EXPECT_EQ(hlvSqliteRowGetUint(r, kUnnamed), 5u);
  hlvSqliteRowRelease(r);
  // Opening with the older layout again leaves the new columns alone.
  reopen();
  EXPECT_EQ(hlvSqliteTableCount(table), 1u);

  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* stmt = nullptr;
  // Read through a separate connection, so the list is what the file really holds: the six first
  // columns in order, then the two added ones.
  ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT group_concat(name) FROM pragma_table_info('SYNC_CLIENT_TABLE');", -1,
                               &stmt, nullptr),
            SQLITE_OK);
  ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)),
               "Key,Sha1File,PathUtf8,ModTime,Size,LastAccessTime,Ratio,o_10007");
  sqlite3_finalize(stmt);
  sqlite3_close(db);
}

TEST_F(SqliteTableTest, HundredThousandInsertsThenAKeyList) {
  for (uint32_t i = 0; i < 100000; ++i) insert("KEY" + std::to_string(i), i, i, i);
  EXPECT_EQ(hlvSqliteTableCount(table), 100000u);
  std::string statement = "select " + std::string(hlvSqliteTableKeyName(table)) + " from " +
                          hlvSqliteTableName(table) + " where LastAccessTime < ?;";
  // Row i has LastAccessTime i, so a bound value of 250 matches rows 0 to 249, which is 250 keys.
  auto keys = hlvSqliteTableKeyList(table, statement.c_str(), 0, {int64_t(250)});
  ASSERT_TRUE(keys);
  EXPECT_EQ(keys->size(), 250u);
  // Nothing is below 0, and a query without a match gives a null list instead of an empty one, so
  // callers have to test the pointer before using it.
  auto none = hlvSqliteTableKeyList(table, statement.c_str(), 0, {int64_t(0)});
  EXPECT_FALSE(none);
  // The list and its containers belong to the caller, who releases both with the one destroy call.
  HLV_LIST* all = hlvSqliteTableGetAll(table);
  ASSERT_TRUE(all);
  EXPECT_EQ(hlvListCount(all), 100000u);
  hlvContainerListDestroy(all);
}

// A batch is stored in one go and committed on request; the WAL it leaves
// is copied back into the database file in the background.
TEST_F(SqliteTableTest, BatchCommitsOnRequestAndItsWalReachesTheFile) {
  const std::string bulk(4000, 'p');  // a page per row: more than a checkpoint waits for
  std::vector<HLV_CONTAINER*> rows;
  for (uint32_t i = 0; i < 1500; ++i) {
    rows.push_back(row("BATCH" + std::to_string(i), i, i, 100 + i));
    hlvContainerBinarySet(rows.back(), kPathUtf8, bulk.data(), bulk.size());
  }
  // The batch holds 1501 containers but reports 1500, so the count is of rows stored, and one
  // unusable row does not fail the rest.
  rows.push_back(syncClientFile());  // no key: skipped
  EXPECT_EQ(hlvSqliteTableInsertBatch(table, rows.data(), rows.size()), 1500u);
  for (HLV_CONTAINER* c : rows) hlvContainerFree(c);
  ASSERT_EQ(hlvSqliteTableCommit(table), 1);

  // A second connection cannot see an open transaction, so finding 1500 rows here proves that the
  // commit took place.
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open_v2(path.c_str(), &other, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* count = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(other, "SELECT count(*) FROM SYNC_CLIENT_TABLE;", -1, &count, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(count), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_int64(count, 0), 1500);
  sqlite3_finalize(count);
  sqlite3_close(other);

  // Measures the main database file only, not the WAL beside it. It can pass 1500 * 4000 = 6000000
  // bytes only once the pages have been copied back.
  auto fileBytes = [this] {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? static_cast<int64_t>(info.st_size) : 0;
  };
  ASSERT_EVENTUALLY(fileBytes() > 1500 * 4000);
  EXPECT_EQ(hlvSqliteTableInsertBatch(nullptr, rows.data(), 1), 0u);
  EXPECT_EQ(hlvSqliteTableCommit(nullptr), 0);
}

namespace {

// What another connection reads of the file: its schema, and the key found
// through the hash column's index (which must exist and hold every row).
struct fileView {
  std::string schema;
  std::string keyBySha1;
  int64_t rows = -1;
  bool intact = false;
};

fileView viewOf(const std::string& path, const std::string& sha1) {
  fileView view;
  sqlite3* other = nullptr;
  // SQLite usually hands back a connection even when opening fails, and it has to be closed in
  // that case too.
  if (sqlite3_open_v2(path.c_str(), &other, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    sqlite3_close(other);
    return view;
  }
  // A statement that cannot be prepared is skipped without a word, which leaves the matching field
  // at its start value for the test to notice.
  auto each = [other](const std::string& sql, const std::function<void(sqlite3_stmt*)>& onRow) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(other, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) return;
    while (sqlite3_step(stmt) == SQLITE_ROW) onRow(stmt);
    sqlite3_finalize(stmt);
  };
  auto text = [](sqlite3_stmt* stmt, int column) {
    // Some schema entries have a NULL sql text, for example the indexes SQLite makes by itself for
    // a constraint, and building a string from a null pointer is not allowed.
    const unsigned char* value = sqlite3_column_text(stmt, column);
    return std::string(value ? reinterpret_cast<const char*>(value) : "");
  };
  // Sorted by name because an index dropped and built again may move within the schema table. With
  // a fixed order, two views can be compared as plain strings.
  each("SELECT type, name, sql FROM sqlite_schema ORDER BY name;", [&](sqlite3_stmt* stmt) {
    view.schema += text(stmt, 0) + " " + text(stmt, 1) + " " + text(stmt, 2) + "\n";
  });
  // INDEXED BY makes the statement fail when that index is missing instead of falling back to a
  // table scan, so a key found here did come through the index.
  each("SELECT Key FROM SYNC_CLIENT_TABLE INDEXED BY SYNC_CLIENT_TABLE_Sha1File_index WHERE Sha1File = '" + sha1 + "';",
       [&](sqlite3_stmt* stmt) { view.keyBySha1 = text(stmt, 0); });
  each("SELECT count(*) FROM SYNC_CLIENT_TABLE;", [&](sqlite3_stmt* stmt) { view.rows = sqlite3_column_int64(stmt, 0); });
  // A sound file gives the single row "ok"; a damaged one gives rows that describe the problems.
  each("PRAGMA integrity_check;", [&](sqlite3_stmt* stmt) { view.intact = text(stmt, 0) == "ok"; });
  sqlite3_close(other);
  return view;
}

// Row i has key FILLi and hash SHAFILLi. The caller owns the containers and hands them to
// freeRows.
std::vector<HLV_CONTAINER*> fillRows(int count) {
  std::vector<HLV_CONTAINER*> rows;
  for (int i = 0; i < count; ++i) rows.push_back(row("FILL" + std::to_string(i), i, i, i));
  return rows;
}

void freeRows(std::vector<HLV_CONTAINER*>& rows) {
  for (HLV_CONTAINER* c : rows) hlvContainerFree(c);
  rows.clear();
}

}  // namespace

// A fill of an empty table keeps only the key's index up to date; every
// commit, and the file as other connections see it, holds the table exactly
// as it was made, with an index that finds every row.
TEST_F(SqliteTableTest, FillOfAnEmptyTableBuildsItsIndexesBeforeTheCommit) {
  const fileView made = viewOf(path, "");
  // Without this check the later schema comparisons could pass on a table that never had the
  // index.
  ASSERT_NE(made.schema.find("SYNC_CLIENT_TABLE_Sha1File_index"), std::string::npos) << made.schema;

  ASSERT_EQ(hlvSqliteTableFillEmpty(table), 1);
  EXPECT_EQ(hlvSqliteTableFillEmpty(table), 0);  // dropped already
  auto rows = fillRows(300);
  EXPECT_EQ(hlvSqliteTableInsertBatch(table, rows.data(), rows.size()), 300u);
  freeRows(rows);
  // Meanwhile: gone for this connection, which still finds rows by the column ...
  EXPECT_FALSE(hlvSqliteTableKeyList(table, "select name from sqlite_schema where name = ?;", 0,
                                     {std::string("SYNC_CLIENT_TABLE_Sha1File_index")}));
  // With the index gone the query has to scan the table, and it must still find row 7, though the
  // fill is not committed yet.
  auto found = hlvSqliteTableKeyList(table, "select Key from SYNC_CLIENT_TABLE where Sha1File = ?;", 0,
                                     {std::string("SHAFILL7")});
  ASSERT_TRUE(found);
  EXPECT_EQ(found->pop(), "FILL7");
  // ... while the file still holds the table as it was.
  fileView during = viewOf(path, "SHAFILL7");
  // Dropping the index is part of the same open transaction as the inserts, so other connections
  // still see the old schema and 0 rows.
  EXPECT_EQ(during.schema, made.schema);
  EXPECT_EQ(during.rows, 0);

  ASSERT_EQ(hlvSqliteTableCommit(table), 1);
  // Looks up the last row of the fill, so an index built before all rows were in would fail here.
  fileView after = viewOf(path, "SHAFILL299");
  EXPECT_EQ(after.schema, made.schema);
  EXPECT_EQ(after.rows, 300);
  EXPECT_EQ(after.keyBySha1, "FILL299");
  EXPECT_TRUE(after.intact);

  // A table with rows keeps its indexes: later rows go in as before.
  EXPECT_EQ(hlvSqliteTableFillEmpty(table), 0);
  EXPECT_TRUE(hlvSqliteTableKeyList(table, "select name from sqlite_schema where name = ?;", 0,
                                    {std::string("SYNC_CLIENT_TABLE_Sha1File_index")}));
  EXPECT_EQ(hlvSqliteTableFillEmpty(nullptr), 0);
}

// A process that dies in the middle of a fill leaves the table with its
// indexes and without the rows of the fill.
TEST_F(SqliteTableTest, FillCutOffByACrashLeavesTheTableAsItWas) {
  const fileView made = viewOf(path, "");
  // An SQLite connection must not be carried across a fork, so the context is closed first.
  // Clearing the pointer keeps TearDown from closing it twice if an assertion ends the test before
  // the new open.
  hlvSqliteCtxClose(ctx);
  ctx = nullptr;
  pid_t child = fork();
  ASSERT_GE(child, 0);
  // Test assertions made in the child would not reach the parent's results, so the child reports
  // success only through its exit code.
  if (child == 0) {
    hlvSqliteCtx* own = hlvSqliteCtxOpen("SQLITE_TEST", path.c_str(), HLV_SQLITE_PERFORMANCE);
    hlvSqliteTable* filled = own ? hlvSqliteTableOpen(own, "SYNC_CLIENT_TABLE", syncClientFile, 0) : nullptr;
    auto rows = fillRows(2000);
    bool ok = filled && hlvSqliteTableFillEmpty(filled) == 1 &&
              hlvSqliteTableInsertBatch(filled, rows.data(), rows.size()) == rows.size();
    // Leaves without running destructors or exit handlers, so SQLite gets no chance to roll back
    // or tidy up and the files stay as a crash would leave them.
    _exit(ok ? 0 : 1);  // no commit, no close
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // Exit code 0 shows that the fill had started and all 2000 rows had gone in. Otherwise an
  // unchanged table would prove nothing.
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  open(syncClientFile);
  fileView after = viewOf(path, "");
  EXPECT_EQ(after.schema, made.schema);
  EXPECT_EQ(after.rows, 0);
  EXPECT_TRUE(after.intact);
  EXPECT_EQ(hlvSqliteTableFillEmpty(table), 1);  // still empty: a new fill may start
}

TEST_F(SqliteTableTest, QueryHandsOverTypedColumnsInOrder) {
  // B goes in before A, so the expected order can come only from the query's own sorting.
  insert("B", 20, 0xF000000000000002ull, 2);
  insert("A", 10, 1, 1);
  HLV_CONTAINER* bare = syncClientFile();
  hlvContainerSet(bare, kKey, "C");  // every other column NULL
  ASSERT_EQ(hlvSqliteTableInsert(table, bare), 1);
  hlvContainerFree(bare);

  std::vector<std::string> seen;
  int64_t rows = hlvSqliteTableQuery(
      table, "select Key, Sha1File, ModTime, Size from SYNC_CLIENT_TABLE where Key <> ? order by Key;",
      {std::string("none")}, [&](const hlvSqliteResultRow* r) {
        // A NULL column gives a null pointer as text but 0 as an integer, so only the text getter
        // tells NULL from a value. This is why row C reads "C,null,0,0".
        const char* sha1 = hlvSqliteResultText(r, 1);
        seen.push_back(std::string(hlvSqliteResultText(r, 0)) + "," + (sha1 ? sha1 : "null") + "," +
                       std::to_string(hlvSqliteResultInt64(r, 2)) + "," +
                       std::to_string(static_cast<uint64_t>(hlvSqliteResultInt64(r, 3))));
      });
  EXPECT_EQ(rows, 3);
  EXPECT_EQ(seen, (std::vector<std::string>{"A,SHAA,10,1", "B,SHAB,20,17293822569102704642", "C,null,0,0"}));

  bool called = false;
  // A statement that writes is turned down with -1 before any row callback, and the count below
  // confirms that nothing was deleted.
  EXPECT_EQ(hlvSqliteTableQuery(table, "delete from SYNC_CLIENT_TABLE;", {},
                                [&](const hlvSqliteResultRow*) { called = true; }),
            -1);
  EXPECT_EQ(hlvSqliteTableQuery(nullptr, "select 1;", {}, nullptr), -1);
  EXPECT_FALSE(called);
  EXPECT_EQ(hlvSqliteTableCount(table), 3u);
}

// Read in shares on connections of their own, every row comes once, also
// one this process wrote but had not committed yet and those around the gaps
// deleted rows leave in the rowids; without them one connection reads all.
TEST_F(SqliteTableTest, QueryPartsHandsOverEveryRowOnceAcrossShares) {
  const std::vector<std::string> columns = {"Key", "ModTime"};
  // Shares may call back from different threads, so one mutex guards the map, the set and the
  // counter. A key already in the map counts as delivered twice, so callers must clear the map
  // before reading the same table again.
  auto readAll = [&](unsigned parts, std::map<std::string, int64_t>& rows, std::set<unsigned>& shares) {
    std::mutex mutex;
    int64_t twice = 0;
    int64_t count = hlvSqliteTableQueryParts(table, columns, parts, [&](unsigned part, const hlvSqliteResultRow* r) {
      std::lock_guard<std::mutex> lock(mutex);
      shares.insert(part);
      twice += !rows.emplace(hlvSqliteResultText(r, 0), hlvSqliteResultInt64(r, 1)).second;
    });
    EXPECT_EQ(twice, 0);
    return count;
  };
  std::map<std::string, int64_t> rows;
  std::set<unsigned> shares;
  EXPECT_EQ(readAll(4, rows, shares), 0);

  std::vector<HLV_CONTAINER*> batch;
  for (uint32_t i = 0; i < 1000; ++i) batch.push_back(row("P" + std::to_string(i), i, i, i));
  ASSERT_EQ(hlvSqliteTableInsertBatch(table, batch.data(), batch.size()), 1000u);
  for (HLV_CONTAINER* c : batch) hlvContainerFree(c);
  hlvSqliteTableCommit(table);
  std::map<std::string, int64_t> expected;
  // Every seventh row goes, 0 to 994, which is 143 of them. The 857 left plus LATE make the 858
  // rows expected below.
  for (uint32_t i = 0; i < 1000; ++i) {
    if (i % 7 == 0)
      ASSERT_EQ(hlvSqliteTableDelete(table, ("P" + std::to_string(i)).c_str()), 1);
    else
      expected["P" + std::to_string(i)] = i;
  }
  insert("LATE", 5000, 1, 1);  // still in the open transaction
  expected["LATE"] = 5000;

  EXPECT_EQ(readAll(4, rows, shares), static_cast<int64_t>(expected.size()));
  EXPECT_EQ(rows, expected);
  // All four shares must deliver something, so the split cannot leave the whole table to one
  // connection.
  EXPECT_EQ(shares, (std::set<unsigned>{0, 1, 2, 3}));

  // Rowids at both ends of their range, written by another connection.
  sqlite3* other = nullptr;
  // This connection has no busy timeout, so its insert works only if the table's own connection no
  // longer holds a write transaction.
  ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
  // The distance between these two rowids is 2^64 - 1, more than a signed 64-bit number can hold,
  // so it tests how the range is divided. The lowest one is written as a subtraction because
  // SQLite would read its digits alone as a floating-point number.
  ASSERT_EQ(sqlite3_exec(other,
                         "insert into SYNC_CLIENT_TABLE(rowid, Key, ModTime) values "
                         "(-9223372036854775807 - 1, 'LOWEST', 1), (9223372036854775807, 'HIGHEST', 2);",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(other);
  expected["LOWEST"] = 1;
  expected["HIGHEST"] = 2;
  rows.clear();
  EXPECT_EQ(readAll(4, rows, shares), static_cast<int64_t>(expected.size()));
  EXPECT_EQ(rows, expected);

  bool called = false;
  // Column names become part of the statement text and cannot be bound, so a name that carries
  // more SQL must be refused before anything runs.
  EXPECT_EQ(hlvSqliteTableQueryParts(table, {"Key", "ModTime; drop table SYNC_CLIENT_TABLE"}, 4,
                                     [&](unsigned, const hlvSqliteResultRow*) { called = true; }),
            -1);
  EXPECT_EQ(hlvSqliteTableQueryParts(nullptr, columns, 4, [&](unsigned, const hlvSqliteResultRow*) { called = true; }),
            -1);
  EXPECT_FALSE(called);

  // Without the performance settings: no WAL of its own to read apart in.
  reopenWithoutWal();
  rows.clear();
  shares.clear();
  EXPECT_EQ(readAll(4, rows, shares), static_cast<int64_t>(expected.size()));
  EXPECT_EQ(rows, expected);
  EXPECT_EQ(shares, std::set<unsigned>{0});
}

// A reader opened after uncommitted writes and deletes sees them, runs its
// one statement again with new values, and does not hold the table's
// connection: the table layer may be called from its rows.
TEST_F(SqliteTableTest, ReaderSeesWhatWasWrittenBeforeItOpenedAndRunsAgain) {
  insert("A", 10, 1, 1);
  insert("B", 20, 2, 2);
  ASSERT_EQ(hlvSqliteTableCommit(table), 1);
  ASSERT_EQ(hlvSqliteTableDelete(table, "B"), 1);
  insert("C", 30, 3, 3);  // both still in the open transaction
  // The keys travel as one JSON array in one bound value, and json_each turns it into rows. The
  // same prepared statement thus serves lists of any length.
  const char* byKeys = "select Key, ModTime from SYNC_CLIENT_TABLE where Key in (select value from json_each(?)) "
                       "order by Key;";
  hlvSqliteReader* reader = hlvSqliteReaderOpen(table, byKeys);
  ASSERT_TRUE(reader);
  auto read = [&](const std::string& keys) {
    std::vector<std::string> seen;
    int64_t rows = hlvSqliteReaderQuery(reader, {keys}, [&](const hlvSqliteResultRow* r) {
      seen.push_back(std::string(hlvSqliteResultText(r, 0)) + "," + std::to_string(hlvSqliteResultInt64(r, 1)));
      // Calls the table from inside the reader's callback, which would block or fail if the reader
      // were using the table's own connection.
      EXPECT_EQ(hlvSqliteTableKeyExists(table, hlvSqliteResultText(r, 0)), 1);
    });
    EXPECT_EQ(rows, static_cast<int64_t>(seen.size()));
    return seen;
  };
  EXPECT_EQ(read(R"(["A","B","C"])"), (std::vector<std::string>{"A,10", "C,30"}));
  EXPECT_EQ(read(R"(["C"])"), std::vector<std::string>{"C,30"});
  insert("D", 40, 4, 4);
  ASSERT_EQ(hlvSqliteTableCommit(table), 1);
  // D was committed after the reader had opened, so each run must start from a fresh view of the
  // file. X matches nothing and simply adds no row.
  EXPECT_EQ(read(R"(["D","X"])"), std::vector<std::string>{"D,40"});
  // Closed before the context is replaced further down, since the reader was opened from its
  // table.
  hlvSqliteReaderClose(reader);

  EXPECT_EQ(hlvSqliteReaderOpen(table, "delete from SYNC_CLIENT_TABLE;"), nullptr);
  EXPECT_EQ(hlvSqliteReaderOpen(nullptr, byKeys), nullptr);
  EXPECT_EQ(hlvSqliteReaderQuery(nullptr, {}, nullptr), -1);
  // Without WAL there is no reader apart from the table's connection.
  reopenWithoutWal();
  EXPECT_EQ(hlvSqliteReaderOpen(table, byKeys), nullptr);
  EXPECT_EQ(hlvSqliteTableCount(table), 3u);
}

TEST_F(SqliteTableTest, KeyListRunsOnlyOneReadOnlyQuery) {
  insert("A", 1, 1, 1);
  // The second entry begins with a harmless select, so looking at the first statement alone is not
  // enough; text after it must be refused as well.
  const char* refused[] = {
      "delete from SYNC_CLIENT_TABLE;",
      "select Key from SYNC_CLIENT_TABLE; delete from SYNC_CLIENT_TABLE;",
      "drop table SYNC_CLIENT_TABLE;",
      "not sql",
  };
  for (const char* statement : refused) EXPECT_FALSE(hlvSqliteTableKeyList(table, statement)) << statement;
  EXPECT_EQ(hlvSqliteTableCount(table), 1u);
  // A key with a quote is a bound value, not statement text.
  insert("it's", 1, 1, 1);
  // The stored key "it's" is found by "IT'S" in hand-written SQL too, so ignoring letter case
  // belongs to the column itself and not only to the key functions. The list returns the stored
  // spelling.
  auto keys = hlvSqliteTableKeyList(table, "select Key from SYNC_CLIENT_TABLE where Key = ?1;", 0,
                                    {std::string("IT'S")});
  ASSERT_TRUE(keys);
  EXPECT_EQ(keys->pop(), "it's");
}

TEST_F(SqliteTableTest, TriggerDropAndNullHandles) {
  {
    // The trigger is created on another connection, so the table's connection also has to cope
    // with a schema that changed behind its back.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    sqlite3_busy_timeout(db, 5000);
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TRIGGER SYNC_CLIENT_TABLE_delete_trigger AFTER DELETE ON SYNC_CLIENT_TABLE "
                           "BEGIN SELECT 1; END;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
  }
  EXPECT_EQ(hlvSqliteTableTriggerDrop(table, "delete"), 1);
  EXPECT_EQ(hlvSqliteTableTriggerDrop(table, "delete"), 1);  // already gone: still fine
  // The argument becomes the middle part of the trigger's name, as "delete" does in
  // SYNC_CLIENT_TABLE_delete_trigger, so one with a quote in it has to be refused.
  EXPECT_EQ(hlvSqliteTableTriggerDrop(table, "x\"; DROP TABLE SYNC_CLIENT_TABLE; --"), 0);
  auto triggers = hlvSqliteTableKeyList(table, "select name from sqlite_schema where type = 'trigger';");
  EXPECT_FALSE(triggers);

  // Both name getters return the text "null" for a null table, never a null pointer, so the result
  // can go straight into a string.
  EXPECT_STREQ(hlvSqliteTableName(nullptr), "null");
  EXPECT_STREQ(hlvSqliteTableKeyName(nullptr), "null");
  EXPECT_STREQ(hlvSqliteTableKeyName(table), "Key");
  EXPECT_EQ(hlvSqliteTableCount(nullptr), 0u);
  EXPECT_EQ(hlvSqliteTableKeyExists(nullptr, "a"), 0);
  EXPECT_EQ(hlvSqliteRowGet(nullptr, "a"), nullptr);
  EXPECT_EQ(hlvSqliteRowGet(table, nullptr), nullptr);
  EXPECT_EQ(hlvSqliteTableGetAll(nullptr), nullptr);
  hlvSqliteRowRelease(nullptr);
  EXPECT_EQ(hlvSqliteCtxOpen("X", "", 0), nullptr);
  EXPECT_EQ(hlvSqliteCtxOpen("X", nullptr, 0), nullptr);
  EXPECT_EQ(hlvSqliteTableOpen(ctx, "BAD_TABLE", badNameLayout, 0), nullptr);
  EXPECT_EQ(hlvSqliteTableOpen(ctx, "bad name", syncClientFile, 0), nullptr);
  // Opening a table that is already open in the context gives back the same handle, so two callers
  // share one table and its cached rows.
  EXPECT_EQ(hlvSqliteTableOpen(ctx, "SYNC_CLIENT_TABLE", syncClientFile, 0), table);
}

TEST_F(SqliteTableTest, ConcurrentRowUsersLoseNoChange) {
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([this, t] {
      for (int i = 0; i < 300; ++i) {
        // Every thread counts on a shared row and writes rows of its own.
        hlvSqliteRow* shared = hlvSqliteRowGet(table, "SHARED");
        // Eight threads may hold this one row object together, so the count must be raised in a
        // single step; a separate read and write would lose additions.
        hlvContainerInc(hlvSqliteRowContainer(shared), kLastAccessTime);
        hlvSqliteRowSetUint(shared, kModTime, static_cast<uint32_t>(t));
        hlvSqliteRowRelease(shared);
        // Each thread goes through its 50 keys six times, so a key is often taken again while its
        // last change is still on the way to the file.
        std::string key = 'T' + std::to_string(t) + "_" + std::to_string(i % 50);
        hlvSqliteRow* own = hlvSqliteRowGet(table, key.c_str());
        hlvSqliteRowSetValue(own, kSize, static_cast<uint64_t>(i));
        hlvSqliteRowRelease(own);
        if (i % 100 == 0) hlvSqliteTableKeyExists(table, key.c_str());
      }
    });
  }
  for (auto& thread : threads) thread.join();
  // Only after the join, because reopening replaces the table pointer that all threads use.
  reopen();
  EXPECT_EQ(hlvSqliteTableCount(table), 1u + 8 * 50);
  hlvSqliteRow* shared = hlvSqliteRowGet(table, "shared");
  // 8 threads with 300 additions each give 2400; a row loaded again before its last change was
  // stored would end up lower.
  EXPECT_EQ(hlvSqliteRowGetUint(shared, kLastAccessTime), 8u * 300);
  hlvSqliteRowRelease(shared);
  hlvSqliteRow* own = hlvSqliteRowGet(table, "T3_49");
  // Key T3_49 is written at i = 49, 99 and so on up to 299, so any smaller number means an older
  // write won.
  EXPECT_EQ(hlvSqliteRowGetUint64(own, kSize), 299u);
  hlvSqliteRowRelease(own);
}

TEST(SqliteIntegrity, MessagesForEachFailure) {
  TempDir dir;
  std::string error;
  EXPECT_FALSE(hlvSqliteIntegrityCheck(u"", error));
  EXPECT_EQ(error, "Empty database path.");
  EXPECT_FALSE(hlvSqliteIntegrityCheck(hlvUtf8ToWide(dir.file("missing.db")), error));
  EXPECT_EQ(error, "sqlite3_open_v2 failed.");
  EXPECT_EQ(readTestFile(dir.file("missing.db")), "");  // not created

  std::string good = dir.file("good.db");
  // Opened without flags so that the content ends up in good.db itself, which is read and copied
  // as a single file below.
  hlvSqliteCtx* ctx = hlvSqliteCtxOpen("GOOD", good.c_str(), 0);
  ASSERT_TRUE(ctx);
  ASSERT_TRUE(hlvSqliteTableOpen(ctx, "T", syncClientFile, 0));
  hlvSqliteCtxClose(ctx);
  EXPECT_TRUE(hlvSqliteIntegrityCheck(hlvUtf8ToWide(good), error));
  // The string still held the message of the failed check before it, so a successful check has to
  // clear it.
  EXPECT_EQ(error, "");

  std::string bytes = readTestFile(good);
  ASSERT_GT(bytes.size(), 4096u);
  // Overwrites everything from byte 4196 on. With pages of 4096 bytes the first page, holding the
  // header and the schema, stays whole, so the file still opens and the damage is left for the
  // check to find.
  for (size_t i = 4096 + 100; i < bytes.size(); ++i) bytes[i] = '\x5a';
  std::string corrupt = dir.file("corrupt.db");
  ASSERT_TRUE(writeTestFile(corrupt, bytes));
  EXPECT_FALSE(hlvSqliteIntegrityCheck(hlvUtf8ToWide(corrupt), error));
  EXPECT_EQ(error, "Integrity check did not return ok.");

  // SQLite does not read the header while opening, so a file of plain text fails in the check and
  // not in the open, which explains the message.
  ASSERT_TRUE(writeTestFile(dir.file("text.db"), std::string(8192, 'x')));
  EXPECT_FALSE(hlvSqliteIntegrityCheck(hlvUtf8ToWide(dir.file("text.db")), error));
  EXPECT_EQ(error, "Integrity check did not return ok.");
  // Opening a context does read the file, so the same text is turned down at that point with null.
  EXPECT_EQ(hlvSqliteCtxOpen("TEXT", dir.file("text.db").c_str(), 0), nullptr);
}

TEST(SqliteHelpers, FixUtf8AndEscapeQuotes) {
  HLV_CONTAINER* c = syncClientFile();
  hlvContainerSet(c, kKey, "ok\xC3\xA9");
  // C3 starts a two-byte character but is followed by '(', and FF can never occur in UTF-8. Each
  // becomes the three bytes EF BF BD while the '(' stays, so the string grows from 6 to 10 bytes.
  hlvContainerSet(c, kSha1File, "bad\xC3(\xFF");
  EXPECT_EQ(hlvSqliteContainerFixUtf8(c), 1);
  EXPECT_STREQ(hlvContainerInternalGetStr(c, kKey), "ok\xC3\xA9");
  EXPECT_STREQ(hlvContainerInternalGetStr(c, kSha1File), "bad\xEF\xBF\xBD(\xEF\xBF\xBD");
  hlvContainerFree(c);
  EXPECT_EQ(hlvSqliteContainerFixUtf8(nullptr), 1);
  // Every single quote is doubled, also those at the end, and no outer quotes are added; the
  // caller has to supply them.
  EXPECT_EQ(hlvSqliteEscapeQuotes("it's 'x'"), "it''s ''x''");
  EXPECT_EQ(hlvSqliteEscapeQuotes(nullptr), "");
}
