/*
 * Checks the client-side table that remembers the SHA-1 of local files, so that an unchanged file
 * need not be read again. The tests build file records, pass them to the one-by-one or the batch
 * check, and compare the returned insert count, the hash left in the record, the client's
 * counters, the attempt log and the table. The table may hold rows a test did not write, so row
 * counts are compared with one taken beforehand and single rows are looked up by key. The last
 * tests write rows with an old access time and run the purge that deletes them.
 */
#include <sys/stat.h>
#include <utime.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "cloudapi/sync/sync_client.h"
#include "halvex/container/container.h"
#include "halvex/core/clock.h"
#include "halvex/core/digest.h"
#include "halvex/core/settings.h"
#include "halvex/core/store.h"
#include "halvex/core/text_log.h"
#include "halvex/core/alloc.h"
#include "halvex/files/files.h"
#include "halvex/files/paths.h"
#include "tarvelon/layouts/udm_records.h"
#include "tests/cloudapi/sync/client/sync_fixture.h"
#include "tests/support/wait.h"

namespace {

// In seconds: 210 days of 86,400 seconds are 18,144,000. The purge tests place rows on either side
// of this age.
constexpr uint32_t kPurgeAge = 18144000;

// A row's key is the digest of the path's text, not of the file's bytes, so two spellings of one
// path give two keys.
std::string keyOf(const std::string& path) { return sha1Of(path); }

// Sets the access and modification times alike, in whole seconds, so that a test decides when a
// file looks changed. A failed ASSERT here ends only this helper, not the test that called it.
void setModTime(const std::string& path, time_t when) {
  utimbuf times{when, when};
  ASSERT_EQ(utime(path.c_str(), &times), 0);
}

// Gives each test a client whose local folder is the test's own file folder and whose attempt log
// can be read back.
class HashCheckTest : public SyncClientTest {
 protected:
  void SetUp() override {
    SyncClientTest::SetUp();
    client_ = zqvCloudUdmSyncClientCreate(nullptr, nullptr);
    zqvCloudUdmSyncClientSetText(&client_->localPath, files_.path().c_str());
    log_ = hlvTextLogCreate(files_.path().c_str());
    client_->attemptLog = log_;
  }
  void TearDown() override {
    // The client still points to the log, so the client goes first. The fixture owns the log and
    // destroys it separately.
    zqvCloudUdmSyncClientFree(client_);
    hlvTextLogDestroy(log_);
    SyncClientTest::TearDown();
  }

  // A record of a file below the local folder, with the file's own time
  // and size.
  HLV_CONTAINER* record(const std::string& relative) {
    HLV_CONTAINER* item = tarvelonContainerUdmSyncFile();
    hlvContainerBinarySet(item, UDM_SYNC_FILE_REF_PATH_UTF8, relative.data(), relative.size());
    std::string path = files_.file(relative);
    // Time and size are read when the record is built. A record made before a write goes on
    // describing the old file, so the tests build a new one after changing the file.
    hlvContainerSet(item, UDM_SYNC_FILE_MOD_TIME, hlvFileModTime(path.c_str()));
    hlvContainerSetUint64(item, UDM_SYNC_FILE_SIZE, static_cast<uint64_t>(hlvFileSize64(path.c_str())));
    return item;
  }
  std::string hashOf(HLV_CONTAINER* item) { return hlvContainerGetText(item, UDM_SYNC_FILE_SHA1); }
  std::string attemptLog() {
    // The text read belongs to the caller and is copied before it is freed. A null result counts
    // as an empty log.
    char* text = hlvTextLogRead(log_);
    std::string out = text ? text : "";
    hlvFree(text);
    return out;
  }

  UDM_SYNC_CLIENT* client_ = nullptr;
  HLV_TEXT_LOG* log_ = nullptr;
};

// Takes one path through the three outcomes. Without a row the file is hashed and a row inserted;
// with a row of the same time and size the stored hash is used; with a changed file the hash is
// computed again and the same row rewritten. Only the first returns 1, because the result counts
// inserted rows, not changed ones.
TEST_F(HashCheckTest, NewThenMatchWithoutReadingThenUpdatingAfterATouch) {
  std::string path = files_.file("scene.ma");
  ASSERT_TRUE(writeTestFile(path, "first content"));
  setModTime(path, 1700000000);
  OpenCounter opens(path);
  uint64_t rowsBefore = hlvSqliteTableCount(table());

  HLV_CONTAINER* first = record("scene.ma");
  EXPECT_EQ(zqvCloudUdmSyncHashCheck(client_, first), 1);
  EXPECT_EQ(hashOf(first), sha1Of("first content"));
  // take() gives the opens since the last take and starts again from zero, so the 0 and the 1
  // expected further down each cover a single check.
  EXPECT_EQ(opens.take(), 1);
  EXPECT_EQ(hlvSqliteTableCount(table()), rowsBefore + 1);

  HLV_CONTAINER* again = record("scene.ma");
  EXPECT_EQ(zqvCloudUdmSyncHashCheck(client_, again), 0);
  EXPECT_EQ(hashOf(again), sha1Of("first content"));
  EXPECT_EQ(opens.take(), 0) << "a matching row gives the hash without reading the file";

  // Both signs of a change move: the size goes from 13 to 22 bytes and the time forward by 100
  // seconds.
  ASSERT_TRUE(writeTestFile(path, "second content, longer"));
  setModTime(path, 1700000100);
  HLV_CONTAINER* touched = record("scene.ma");
  EXPECT_EQ(zqvCloudUdmSyncHashCheck(client_, touched), 0);
  EXPECT_EQ(hashOf(touched), sha1Of("second content, longer"));
  EXPECT_EQ(opens.take(), 1);
  EXPECT_EQ(hlvSqliteTableCount(table()), rowsBefore + 1);

  EXPECT_EQ(client_->hashChecked, 3u);
  EXPECT_EQ(client_->hashNew, 1u);
  EXPECT_EQ(client_->hashMatched, 1u);
  EXPECT_EQ(client_->hashUpdated, 1u);
  std::string lines = attemptLog();
  EXPECT_NE(lines.find("CLIENT HASH (NEW): path: :" + path + " : KeySha1: " + keyOf(path) +
                       " : FileSha1: " + sha1Of("first content") + " : Size: 13\n"),
            std::string::npos)
      << lines;
  EXPECT_NE(lines.find("CLIENT HASH (MATCH): path: :" + path), std::string::npos);
  EXPECT_NE(lines.find("CLIENT HASH (UPDATING): path: :" + path), std::string::npos);
  for (HLV_CONTAINER* item : {first, again, touched}) hlvContainerFree(item);
}

// Time and size still match here, but a row without a hash has nothing to give. The file must be
// read again, and the check counts as an update of the existing row, so it returns 0.
TEST_F(HashCheckTest, AnEmptyStoredHashIsComputedAgain) {
  std::string path = files_.file("empty-hash.txt");
  ASSERT_TRUE(writeTestFile(path, "bytes"));
  HLV_CONTAINER* first = record("empty-hash.txt");
  ASSERT_EQ(zqvCloudUdmSyncHashCheck(client_, first), 1);
  hlvSqliteRow* row = hlvSqliteRowGet(table(), keyOf(path).c_str());
  hlvSqliteRowSetStr(row, UDM_SYNC_CLIENT_FILE_SHA1_FILE, nullptr);
  hlvSqliteRowRelease(row);

  OpenCounter opens(path);
  HLV_CONTAINER* again = record("empty-hash.txt");
  EXPECT_EQ(zqvCloudUdmSyncHashCheck(client_, again), 0);
  EXPECT_EQ(opens.take(), 1);
  EXPECT_EQ(client_->hashUpdated, 1u);
  EXPECT_EQ(hashOf(again), sha1Of("bytes"));
  hlvContainerFree(first);
  hlvContainerFree(again);
}

// A record left alone gets no hash, inserts nothing and is not even counted as checked.
TEST_F(HashCheckTest, RecordsThatNameNoFileAreLeftAlone) {
  // This entry exists on disk as a readable file, so only flag 0x1 can be the reason it is
  // skipped.
  ASSERT_TRUE(writeTestFile(files_.file("folder-entry"), "x"));
  struct Case {
    const char* name;
    std::string relative;
    uint32_t flags;
  } cases[] = {
      {"missing file", "not-there.txt", 0},
      {"not a file", "folder-entry", 0x1},
  };
  for (const Case& c : cases) {
    HLV_CONTAINER* item = record(c.relative);
    hlvContainerSet(item, UDM_SYNC_FILE_FLAGS, c.flags);
    EXPECT_EQ(zqvCloudUdmSyncHashCheck(client_, item), 0) << c.name;
    EXPECT_EQ(hashOf(item), "") << c.name;
    hlvContainerFree(item);
  }
  EXPECT_EQ(client_->hashChecked, 0u);
}

// With flag 0x2 the path comes from the parent key field and is normalised before it is hashed
// into a key. The walked record's key comes from the joined path as it stands, so the same file is
// new twice.
TEST_F(HashCheckTest, AnAbsolutePathFromAListIsKeyedOnItsNormalisedText) {
  std::string path = files_.file("listed.txt");
  ASSERT_TRUE(writeTestFile(path, "listed"));
  HLV_CONTAINER* walked = record("listed.txt");
  HLV_CONTAINER* listed = record("listed.txt");
  hlvContainerSet(listed, UDM_SYNC_FILE_PARENT_KEY, path.c_str());
  hlvContainerSet(listed, UDM_SYNC_FILE_FLAGS, 0x2u);
  EXPECT_EQ(zqvCloudUdmSyncHashCheck(client_, walked), 1);
  EXPECT_EQ(zqvCloudUdmSyncHashCheck(client_, listed), 1) << "a second row for the same file";
  EXPECT_EQ(hashOf(listed), sha1Of("listed"));
  CStore store;
  EXPECT_TRUE(hlvSqliteTableKeyExists(table(), keyOf(hlvPathNormalize(path.c_str(), &store)).c_str()));
  hlvContainerFree(walked);
  hlvContainerFree(listed);
}

// Eight threads check the same unknown path at once. One of them may insert, and the others must
// end as matches with a full 40-digit hash: 1 new + 7 matched = 8 checks, with no second row and
// no update.
TEST_F(HashCheckTest, WorkersMeetingOnePathMakeOneRow) {
  std::string path = files_.file("shared.bin");
  ASSERT_TRUE(writeTestFile(path, std::string(256 * 1024, 's')));
  uint64_t rowsBefore = hlvSqliteTableCount(table());
  std::atomic<int> inserted{0};
  std::vector<std::thread> workers;
  for (int i = 0; i < 8; ++i)
    workers.emplace_back([&] {
      HLV_CONTAINER* item = record("shared.bin");
      inserted += zqvCloudUdmSyncHashCheck(client_, item);
      EXPECT_EQ(hashOf(item).size(), 40u);
      hlvContainerFree(item);
    });
  for (auto& worker : workers) worker.join();
  EXPECT_EQ(inserted.load(), 1);
  EXPECT_EQ(hlvSqliteTableCount(table()), rowsBefore + 1);
  EXPECT_EQ(client_->hashNew, 1u);
  EXPECT_EQ(client_->hashMatched, 7u);
}

// Covers a stored, a changed, two unknown and one missing file in a single batch. The hashes are
// in the records when the batch call returns, while the row count is checked only after the
// gathered rows have gone out of scope, which is when they are stored.
TEST_F(HashCheckTest, ABatchDecidesEachRecordAsOneByOneAndStoresTheNewRowsWhenItsWorkerEnds) {
  for (const char* name : {"stored.txt", "touched.txt", "new-0.txt", "new-1.txt"})
    ASSERT_TRUE(writeTestFile(files_.file(name), std::string("content of ") + name));
  for (const char* name : {"stored.txt", "touched.txt"}) {
    HLV_CONTAINER* item = record(name);
    ASSERT_EQ(zqvCloudUdmSyncHashCheck(client_, item), 1);
    hlvContainerFree(item);
  }
  // The content grows from 22 to 31 bytes, so the size shows the change even if both writes fall
  // within the same second.
  ASSERT_TRUE(writeTestFile(files_.file("touched.txt"), "changed, and longer than before"));
  uint64_t rowsBefore = hlvSqliteTableCount(table());
  struct Case {
    const char* relative;
    std::string hash;  // "" when the record is left alone
  } cases[] = {
      {"stored.txt", sha1Of("content of stored.txt")},
      {"touched.txt", sha1Of("changed, and longer than before")},
      {"new-0.txt", sha1Of("content of new-0.txt")},
      {"new-1.txt", sha1Of("content of new-1.txt")},
      {"missing.txt", ""},
  };
  std::vector<HLV_CONTAINER*> items;
  for (const Case& c : cases) items.push_back(record(c.relative));
  // The claims are declared outside the inner block, so they outlive the gathered rows built on
  // them.
  zqvCloudSyncClaimedKeys claims;
  {
    zqvCloudSyncGatheredRows gathered(claims);
    EXPECT_EQ(zqvCloudUdmSyncHashCheckBatch(client_, items.data(), items.size(), gathered), 2);
  }
  for (size_t i = 0; i < items.size(); ++i) EXPECT_EQ(hashOf(items[i]), cases[i].hash) << cases[i].relative;
  EXPECT_EQ(hlvSqliteTableCount(table()), rowsBefore + 2);
  for (const char* name : {"new-0.txt", "new-1.txt"})
    EXPECT_TRUE(hlvSqliteTableKeyExists(table(), keyOf(files_.file(name)).c_str())) << name;
  // Two of the four new files come from the one-by-one checks above and two from the batch. The
  // missing file adds to none of these counters.
  EXPECT_EQ(client_->hashNew, 4u);
  EXPECT_EQ(client_->hashMatched, 1u);
  EXPECT_EQ(client_->hashUpdated, 1u);
  std::string lines = attemptLog();
  EXPECT_NE(lines.find("CLIENT HASH (NEW): path: :" + files_.file("new-1.txt")), std::string::npos) << lines;
  EXPECT_NE(lines.find("CLIENT HASH (UPDATING): path: :" + files_.file("touched.txt")), std::string::npos) << lines;
  for (HLV_CONTAINER* item : items) hlvContainerFree(item);
}

// Each worker gathers its own rows, so a path another worker has taken may not be in the table
// yet. The claims shared by all eight are what keeps the path to one insert.
TEST_F(HashCheckTest, BatchWorkersOfOneScanMeetingOnePathMakeOneRow) {
  std::string path = files_.file("shared.bin");
  ASSERT_TRUE(writeTestFile(path, std::string(256 * 1024, 's')));
  uint64_t rowsBefore = hlvSqliteTableCount(table());
  zqvCloudSyncClaimedKeys claims;
  std::atomic<int> inserted{0};
  std::vector<std::thread> workers;
  for (int i = 0; i < 8; ++i)
    workers.emplace_back([&] {
      // Declared before the item, and destroyed after the item has been freed. The gathered row
      // must therefore not depend on the record it was made from.
      zqvCloudSyncGatheredRows gathered(claims);
      HLV_CONTAINER* item = record("shared.bin");
      inserted += zqvCloudUdmSyncHashCheckBatch(client_, &item, 1, gathered);
      // Holds for the seven workers that insert nothing as well: losing the claim must still leave
      // the right hash in the record.
      EXPECT_EQ(hashOf(item), sha1Of(std::string(256 * 1024, 's')));
      hlvContainerFree(item);
    });
  for (auto& worker : workers) worker.join();
  EXPECT_EQ(inserted.load(), 1);
  EXPECT_EQ(hlvSqliteTableCount(table()), rowsBefore + 1);
  EXPECT_EQ(client_->hashNew, 1u);
  EXPECT_EQ(client_->hashMatched, 7u);
}

// Rows of paths under a prefix, with the last write at the given time.
void writeRows(const std::string& prefix, int count, uint32_t lastAccess) {
  // No files are made for these rows. The digest of the path fills the hash column, and the path
  // is the prefix followed by the index, which rowsLeft() rebuilds to find the same keys.
  for (int i = 0; i < count; ++i) {
    std::string path = prefix + std::to_string(i);
    HLV_CONTAINER* row = tarvelonContainerUdmSyncClientFile();
    hlvContainerSet(row, UDM_SYNC_CLIENT_FILE_KEY, keyOf(path).c_str());
    hlvContainerSet(row, UDM_SYNC_CLIENT_FILE_SHA1_FILE, sha1Of(path).c_str());
    hlvContainerSet(row, UDM_SYNC_CLIENT_FILE_LAST_ACCESS_TIME, lastAccess);
    ASSERT_EQ(hlvSqliteTableInsert(zqvCloudUdmSyncTable(), row), 1);
    hlvContainerFree(row);
  }
}

// Looks up only the keys written under this prefix, so other rows in the table do not disturb the
// count.
int rowsLeft(const std::string& prefix, int count) {
  int left = 0;
  for (int i = 0; i < count; ++i)
    left += hlvSqliteTableKeyExists(zqvCloudUdmSyncTable(), keyOf(prefix + std::to_string(i)).c_str());
  return left;
}

TEST_F(HashCheckTest, ThePurgeRemovesRowsUnwrittenFor210DaysAndTheirPathsComeBackNew) {
  uint32_t now = hlvTimeSeconds();
  std::string old = files_.file("old-");
  std::string recent = files_.file("recent-");
  writeRows(old, 3, now - kPurgeAge - 60);
  // These rows are an hour short of the limit, which keeps them on the young side however slowly
  // the test runs.
  writeRows(recent, 3, now - kPurgeAge + 3600);
  std::string path = files_.file("kept-matching.txt");
  ASSERT_TRUE(writeTestFile(path, "matching"));
  HLV_CONTAINER* item = record("kept-matching.txt");
  ASSERT_EQ(zqvCloudUdmSyncHashCheck(client_, item), 1);
  // A row that keeps matching is never rewritten, so its age is its insert's.
  hlvSqliteRow* row = hlvSqliteRowGet(table(), keyOf(path).c_str());
  // Makes the row one second too old. The check that follows still matches and returns 0, and
  // since a match leaves the time as it is, the purge takes the row although its file was just
  // seen.
  hlvSqliteRowSetUint(row, UDM_SYNC_CLIENT_FILE_LAST_ACCESS_TIME, now - kPurgeAge - 1);
  hlvSqliteRowRelease(row);
  ASSERT_EQ(zqvCloudUdmSyncHashCheck(client_, item), 0);

  // Three old rows and the aged matching one make four. The bound is a minimum because other rows
  // of that age in the table would be counted too.
  EXPECT_GE(zqvCloudUdmSyncDbPurge(), 4u);
  EXPECT_EQ(rowsLeft(old, 3), 0);
  EXPECT_EQ(rowsLeft(recent, 3), 3);
  EXPECT_EQ(zqvCloudUdmSyncHashCheck(client_, item), 1) << "the purged path is new again";
  hlvContainerFree(item);
}

TEST_F(HashCheckTest, APurgeDuringAnotherReturnsAtOnce) {
  // A pause of 10,000 s (10 s under the tests' time scale) after the first
  // 20 rows holds the first purge in the middle of its work, long beyond
  // any stall of a loaded machine between the checks below.
  hlvSettingOverride(HLV_SETTING_SYNC_HASH_PURGE_PAUSE_MS, "10000000");
  std::string prefix = files_.file("busy-");
  // More than the 20 rows removed before the pause, so 10 are still there while the first purge
  // waits.
  constexpr int kRows = 30;
  writeRows(prefix, kRows, hlvTimeSeconds() - kPurgeAge - 60);
  std::atomic<uint64_t> firstRemoved{0};
  std::thread first([&] { firstRemoved = zqvCloudUdmSyncDbPurge(); });
  // Waits until the first purge has deleted something. Without this the second call could start
  // first and do the work itself.
  EXPECT_EVENTUALLY(rowsLeft(prefix, kRows) < kRows);
  EXPECT_EQ(zqvCloudUdmSyncDbPurge(), 0u);
  EXPECT_GT(rowsLeft(prefix, kRows), 0) << "the first purge was still running";
  first.join();
  // The override is lifted only after the join, so the first purge keeps its long pause
  // throughout.
  hlvSettingOverride(HLV_SETTING_SYNC_HASH_PURGE_PAUSE_MS, nullptr);
  EXPECT_GE(firstRemoved.load(), static_cast<uint64_t>(kRows));
  EXPECT_EQ(rowsLeft(prefix, kRows), 0);
}

}  // namespace
