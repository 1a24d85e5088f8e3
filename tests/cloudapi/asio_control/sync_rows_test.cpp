#include "cloudapi/asio_control/sync_rows.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cctype>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "halvex/util/sqlite/sqlite.h"
#include "tarvelon/layouts/udm_records.h"
#include "tests/support/test_env.h"

namespace {

const std::string kHexKey = "0123456789ABCDEF0123456789ABCDEF01234567";

HLV_CONTAINER* hashRow(const std::string& key, const char* sha1, uint32_t modTime, uint64_t size) {
  HLV_CONTAINER* row = tarvelonContainerUdmSyncClientFile();
  hlvContainerSet(row, UDM_SYNC_CLIENT_FILE_KEY, key.c_str());
  if (sha1) hlvContainerSet(row, UDM_SYNC_CLIENT_FILE_SHA1_FILE, sha1);
  hlvContainerSet(row, UDM_SYNC_CLIENT_FILE_MOD_TIME, modTime);
  hlvContainerSetUint64(row, UDM_SYNC_CLIENT_FILE_SIZE, size);
  return row;
}

class SyncRowsTest : public HomeTest {
 protected:
  void SetUp() override {
    HomeTest::SetUp();
    db_ = hlvSqliteCtxOpen("ROWS_TEST", (home() + "/rows.db").c_str(), 3);
    ASSERT_TRUE(db_);
    table_ = hlvSqliteTableOpen(db_, "ASIO_SYNC_CLIENT_TABLE", tarvelonContainerUdmSyncClientFile, 0);
    ASSERT_TRUE(table_);
  }
  void TearDown() override {
    hlvSqliteCtxClose(db_);
    HomeTest::TearDown();
  }
  void insert(HLV_CONTAINER* row) {
    ASSERT_EQ(hlvSqliteTableInsert(table_, row), 1);
    hlvContainerFree(row);
  }
  hlvSqliteCtx* db_ = nullptr;
  hlvSqliteTable* table_ = nullptr;
};

}  // namespace

// Rows are found as the table finds them: keys without regard to letter
// case, whatever form a stored key or hash has.
TEST_F(SyncRowsTest, FindsEveryStoredFormAsTheTableDoes) {
  std::string lowerKey = kHexKey;
  for (char& c : lowerKey) c = static_cast<char>(std::tolower(c));
  const std::string longHash(60, 'F');
  insert(hashRow(lowerKey, "AAAA", 11, 111));
  insert(hashRow("not-a-digest", "BBBB", 22, 222));
  insert(hashRow("FEDCBA9876543210FEDCBA9876543210FEDCBA98", longHash.c_str(), 33, 333));
  insert(hashRow("00000000000000000000000000000000000000AA", nullptr, 44, 444));

  asioSyncRows rows(table_);
  struct Case {
    std::string key;
    bool found;
    uint32_t modTime;
    uint64_t size;
    std::string sha1;
  } cases[] = {
      {kHexKey, true, 11, 111, "AAAA"},
      {lowerKey, true, 11, 111, "AAAA"},
      {"NOT-A-DIGEST", true, 22, 222, "BBBB"},
      {"fedcba9876543210fedcba9876543210fedcba98", true, 33, 333, longHash},
      {"00000000000000000000000000000000000000aa", true, 44, 444, ""},
      {"1111111111111111111111111111111111111111", false, 0, 0, ""},
      {kHexKey + "0", false, 0, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    asioKnownRow known;
    ASSERT_EQ(rows.find(c.key, known), c.found);
    if (!c.found) continue;
    EXPECT_EQ(known.modTime, c.modTime);
    EXPECT_EQ(known.size, c.size);
    EXPECT_EQ(known.sha1, c.sha1);
    EXPECT_FALSE(known.createdHere);
  }

  // What the check wrote hides what it read.
  rows.remember(lowerKey, asioKnownRow{12, 112, "CCCC", true});
  asioKnownRow known;
  ASSERT_TRUE(rows.find(kHexKey, known));
  EXPECT_EQ(known.sha1, "CCCC");
  EXPECT_TRUE(known.createdHere);
}

// What the check wrote is found in every form a key or hash can take, and
// the last write of a key is the one found.
TEST_F(SyncRowsTest, WrittenRowsOfEveryFormAreFoundAsLastWritten) {
  const std::string longHash(60, 'E');
  insert(hashRow(kHexKey, "READ", 1, 1));
  asioSyncRows rows(table_);
  rows.remember(kHexKey, asioKnownRow{2, 2, "FIRST", true});
  rows.remember(kHexKey, asioKnownRow{3, 3, "SECOND", false});
  rows.remember("fedcba9876543210fedcba9876543210fedcba98", asioKnownRow{4, 4, longHash, true});
  rows.remember("not-a-digest", asioKnownRow{5, 5, "TEXT", true});
  struct Case {
    std::string key;
    uint32_t modTime;
    std::string sha1;
    bool createdHere;
  } cases[] = {
      {"0123456789abcdef0123456789abcdef01234567", 3, "SECOND", false},
      {"FEDCBA9876543210FEDCBA9876543210FEDCBA98", 4, longHash, true},
      {"NOT-A-DIGEST", 5, "TEXT", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    asioKnownRow known;
    ASSERT_TRUE(rows.find(c.key, known));
    EXPECT_EQ(known.modTime, c.modTime);
    EXPECT_EQ(known.sha1, c.sha1);
    EXPECT_EQ(known.createdHere, c.createdHere);
  }
}

// Hashing threads write and look up rows at once; none is lost.
TEST_F(SyncRowsTest, RowsWrittenByManyThreadsAtOnceAreAllFound) {
  constexpr int kThreads = 8;
  constexpr int kPerThread = 2000;
  auto keyOf = [](int thread, int i) {
    char key[41];
    std::snprintf(key, sizeof key, "%08X%032X", thread, i);
    return std::string(key);
  };
  asioSyncRows rows(table_);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kPerThread; ++i) {
        asioKnownRow known;
        if (rows.find(keyOf(t, i), known)) continue;  // never written: a lookup beside the writes
        rows.remember(keyOf(t, i), asioKnownRow{static_cast<uint32_t>(i), static_cast<uint64_t>(t), "H", true});
      }
    });
  }
  for (auto& thread : threads) thread.join();
  int found = 0;
  for (int t = 0; t < kThreads; ++t) {
    for (int i = 0; i < kPerThread; ++i) {
      asioKnownRow known;
      if (rows.find(keyOf(t, i), known) && known.modTime == static_cast<uint32_t>(i) &&
          known.size == static_cast<uint64_t>(t))
        ++found;
    }
  }
  EXPECT_EQ(found, kThreads * kPerThread);
}

// Queued rows are stored in the order queued and committed by the time the
// cache is gone.
TEST_F(SyncRowsTest, QueuedRowsAreStoredAndCommittedAtTheEnd) {
  {
    asioSyncRows rows(table_);
    std::vector<HLV_CONTAINER*> made = {hashRow(kHexKey, "FIRST", 1, 1), hashRow("B", "B", 2, 2)};
    rows.queueInserts(made);
    EXPECT_TRUE(made.empty());
    rows.drainInserts();
    EXPECT_EQ(hlvSqliteTableKeyExists(table_, "b"), 1);
    std::vector<HLV_CONTAINER*> again = {hashRow(kHexKey, "SECOND", 3, 3)};
    rows.queueInserts(again);
  }
  // Another connection sees only what is committed.
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open_v2((home() + "/rows.db").c_str(), &other, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* stmt = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(other, "SELECT Sha1File FROM ASIO_SYNC_CLIENT_TABLE ORDER BY Key;", -1, &stmt, nullptr),
            SQLITE_OK);
  std::vector<std::string> hashes;
  while (sqlite3_step(stmt) == SQLITE_ROW) hashes.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
  sqlite3_finalize(stmt);
  EXPECT_EQ(hashes, (std::vector<std::string>{"SECOND", "B"}));
  // The table was empty: its hash index, built at the commit, finds the rows.
  ASSERT_EQ(sqlite3_prepare_v2(other,
                               "SELECT Key FROM ASIO_SYNC_CLIENT_TABLE INDEXED BY ASIO_SYNC_CLIENT_TABLE_Sha1File_index "
                               "WHERE Sha1File = 'B';",
                               -1, &stmt, nullptr),
            SQLITE_OK);
  ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)), "B");
  sqlite3_finalize(stmt);
  sqlite3_close(other);
}
