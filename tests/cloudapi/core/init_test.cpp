// Start-up: the order of zqvCloudInit's steps, the log and its channels,
// the recent-jobs database with its purge and check, and the locale.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <clocale>
#include <filesystem>
#include <string>
#include <vector>

#include "cloudapi/core/cloud_api.h"
#include "cloudapi/core/recent_jobs.h"
#include "halvex/container/container.h"
#include "halvex/container/container_list.h"
#include "halvex/core/clock.h"
#include "halvex/core/hash.h"
#include "halvex/core/log.h"
#include "halvex/core/store.h"
#include "halvex/files/files.h"
#include "halvex/util/sqlite/sqlite.h"
#include "tarvelon/layouts/layouts.h"
#include "tests/cloudapi/core/cloud_test_env.h"
#include "tests/support/test_env.h"
#include "tests/support/wait.h"

namespace {

// 30 days in seconds: 30 * 86400 = 2592000.
constexpr uint32_t kMonth = 2592000;

bool rowExists(const char* qid) { return hlvSqliteTableKeyExists(zqvCloudRecentJobsTable(), qid) != 0; }

// The flags are copied out before the row is released, since the row must not be read after that.
uint32_t flags3Of(const char* qid) {
  hlvSqliteRow* row = hlvSqliteRowGet(zqvCloudRecentJobsTable(), qid);
  uint32_t flags = hlvSqliteRowGetUint(row, CLOUD_JOB_FLAGS3);
  hlvSqliteRowRelease(row);
  return flags;
}

// A thread of this process with that name (Linux keeps 15 characters).
bool threadRunning(const std::string& name) {
  // Linux lists each thread of the process as a folder here, with its name and a newline in the
  // file comm. "CLOUD_HEARTBEAT_THREAD" is therefore looked for as "CLOUD_HEARTBEAT", its first 15
  // characters.
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::string comm = readTestFile(task.path().string() + "/comm");
    if (comm.substr(0, comm.find('\n')) == name.substr(0, 15)) return true;
  }
  return false;
}

// Adds a row with only the key and the deletion time set. A failed insertion leaves just this
// helper, as gtest's ASSERT does, and the calling test goes on.
void insertRow(const char* qid, uint32_t deletionTime) {
  HLV_CONTAINER* job = tarvelonContainerCloudJob();
  hlvContainerSet(job, CLOUD_JOB_QID, qid);
  hlvContainerSet(job, CLOUD_JOB_DELETION_TIME, deletionTime);
  ASSERT_EQ(1, hlvSqliteTableInsert(zqvCloudRecentJobsTable(), job));
  hlvContainerFree(job);
}

}  // namespace

TEST(CloudInit, StepsRunInOrderEachAfterWhatItNeeds) {
  // Every step, in the order start-up must take them.
  const std::vector<ZQV_CLOUD_INIT_STEP> expected = {
      ZQV_CLOUD_INIT_CLIENT_TYPE,         ZQV_CLOUD_INIT_LISTS,
      ZQV_CLOUD_INIT_EVENT_NOTIFY_TABLE,  ZQV_CLOUD_INIT_LOCALE,
      ZQV_CLOUD_INIT_CONNECT_MODE,        ZQV_CLOUD_INIT_DIRECTORY_LOGIN,
      ZQV_CLOUD_INIT_LOG,                 ZQV_CLOUD_INIT_UPLOAD_MANAGER_THREAD,
      ZQV_CLOUD_INIT_HEARTBEAT_THREAD,    ZQV_CLOUD_INIT_CLIENT_INTERFACE,
      ZQV_CLOUD_INIT_UDM_CLIENT,          ZQV_CLOUD_INIT_TRANSFER_INTERFACE,
      ZQV_CLOUD_INIT_OPERATION_INTERFACE, ZQV_CLOUD_INIT_SYNCING_INTERFACE,
      ZQV_CLOUD_INIT_SQL_INTERFACE,
  };
  // Comparing the length with the step count first makes a step added to the enum, but not to the
  // list above, fail here.
  ASSERT_EQ(static_cast<size_t>(ZQV_CLOUD_INIT_STEP_COUNT), expected.size());
  const auto& steps = cloudTestEnv().steps;
  std::vector<ZQV_CLOUD_INIT_STEP> seen;
  for (const InitStepSeen& s : steps) seen.push_back(s.step);
  ASSERT_EQ(expected, seen);
  // What each step found in place when it began.
  for (const InitStepSeen& s : steps) {
    SCOPED_TRACE(zqvCloudInitStepName(s.step));
    // The observer runs before a step does its work, so the step that makes the lists still sees
    // none and each later one sees them. The comparison relies on the enum values rising in
    // start-up order.
    EXPECT_EQ(s.step > ZQV_CLOUD_INIT_LISTS, s.lists);
    EXPECT_EQ(s.step > ZQV_CLOUD_INIT_EVENT_NOTIFY_TABLE, s.notifyTable);
    EXPECT_EQ(s.step > ZQV_CLOUD_INIT_LOG, s.log);
  }
  EXPECT_EQ(0u, zqvCloudClientType());
  EXPECT_EQ(0u, zqvCloudDirectoryLogin());
  // The thread takes its name in its own time after it was started, so the check waits for it
  // instead of looking once.
  EXPECT_EVENTUALLY(threadRunning("CLOUD_HEARTBEAT_THREAD"));
  EXPECT_TRUE(cloudTestEnv().uploadManagerStarted);
}

TEST(CloudInit, MakesTheLogWithItsChannelsAndTheListsOnce) {
  HLV_LOG* log = zqvCloudLog();
  ASSERT_NE(nullptr, log);
  EXPECT_EQ(cloudTestEnv().logFolder + "/cloudApi.log", hlvLogGetPath(log));
  EXPECT_EQ(0, hlvFileAccess(hlvLogGetPath(log), 0));
  // The array is indexed by the channel's enum value, so its order must follow the enum.
  const char* names[] = {"KXD_SYNC", "UDM_UPLOAD", "UDM_DOWNLOAD", "KXD_FTP",
                         "KXD_API",  "KSN",        "UDM_SERVER",   "SYNC_CLNT"};
  for (int c = 0; c < ZQV_CLOUD_CHANNEL_COUNT; ++c)
    EXPECT_STREQ(names[c], hlvLogChannelName(log, zqvCloudLogChannel(static_cast<ZQV_CLOUD_CHANNEL>(c))));

  for (HLV_LIST* list : {zqvCloudUploadList(), zqvCloudGetEventList(), zqvCloudJobProfileCache(),
                         zqvCloudHeartbeatList()})
    EXPECT_NE(nullptr, list);
  EXPECT_STREQ("CLOUD_EVENT_NOTIFY", hlvHashName(zqvCloudEventNotifyTable()));
  EXPECT_EQ(1024u, hlvHashBuckets(zqvCloudEventNotifyTable()));

  HLV_LIST* events = zqvCloudGetEventList();
  // The pointers were read before this call. Equal pointers afterwards show that neither the list
  // nor the log was made anew, which would strand their users.
  zqvCloudInit(0, cloudTestEnv().logFolder.c_str());  // a second call changes nothing
  EXPECT_EQ(events, zqvCloudGetEventList());
  EXPECT_EQ(log, zqvCloudLog());
}

TEST(CloudInit, SetsTheLocaleOrAFallBack) {
  // A null locale only asks for the current one and changes nothing.
  std::string locale = std::setlocale(LC_ALL, nullptr);
  EXPECT_THAT(locale, testing::AnyOf("en_US.UTF-8", "C.UTF-8")) << "the fall-back is tried when the first is missing";
}

TEST(RecentJobs, StartUpPurgesRowsOlderThanThirtyDays) {
  EXPECT_EQ(0, hlvFileAccess((cloudTestEnv().configFolder + "/sqldb/client_api.db").c_str(), 0));
  ASSERT_NE(nullptr, zqvCloudRecentJobsTable());
  // The purge may still be running when the test starts. Waiting for the old row to go first gives
  // the two checks below a meaning, since the purge has then done its work.
  ASSERT_EVENTUALLY(!rowExists(kRowOld));
  EXPECT_TRUE(rowExists(kRowRecent));
  EXPECT_TRUE(rowExists(kRowPresent));
}

TEST(RecentJobs, PurgeKeepsARowOfExactlyThirtyDays) {
  ASSERT_EVENTUALLY(!rowExists(kRowOld));  // start-up's own purge has run its query
  // One reading of the clock serves both rows and the purge, so a second ticking over in between
  // cannot move the edge.
  uint32_t now = hlvTimeSeconds();
  // An age of exactly 2592000 seconds stays and 2592001 goes. The count of 1 below also depends on
  // kRowOld being gone already, which is why the test waits first.
  insertRow("QID-EDGE-KEPT", now - kMonth);
  insertRow("QID-EDGE-PURGED", now - kMonth - 1);
  EXPECT_EQ(1u, zqvCloudRecentJobsPurge(now));
  EXPECT_TRUE(rowExists("QID-EDGE-KEPT"));
  EXPECT_FALSE(rowExists("QID-EDGE-PURGED"));
}

TEST(RecentJobs, StartUpCheckClearsThePresenceBitOfMissingProjects) {
  ASSERT_EVENTUALLY(!(flags3Of(kRowSceneGone) & ZQV_CLOUD_RECENT_JOB_PRESENT) &&
                    !(flags3Of(kRowFolderGone) & ZQV_CLOUD_RECENT_JOB_PRESENT));
  // The row whose folder and scene exist keeps both bits. It guards against a check that clears
  // the presence bit everywhere.
  EXPECT_EQ(ZQV_CLOUD_RECENT_JOB_PRESENT | 0x1, flags3Of(kRowPresent));
  EXPECT_EQ(0x1u, flags3Of(kRowSceneGone)) << "only the presence bit goes";
  CStore store;
  // Another column of the changed row is still readable, so the check updated the flags and did
  // not replace the row by a bare one.
  EXPECT_STREQ("job of QID-SCENE-GONE",
               hlvSqliteTableStr(zqvCloudRecentJobsTable(), kRowSceneGone, CLOUD_JOB_JOB_ID, &store));
}

TEST(RecentJobs, RemoveDeletesEachNamedRowAndTellsWhetherAllExisted) {
  insertRow("QID-A", hlvTimeSeconds());
  insertRow("QID-B", hlvTimeSeconds());
  // Blanks are trimmed, the empty piece is skipped, and "qid-a" repeats the first name in other
  // letter case. None of these counts as a missing row, so the answer is still 1.
  EXPECT_EQ(1, zqvCloudRecentJobsRemove("  QID-A , , QID-B, qid-a "));
  EXPECT_FALSE(rowExists("QID-A"));
  EXPECT_FALSE(rowExists("QID-B"));

  insertRow("QID-C", hlvTimeSeconds());
  // One unknown name turns the answer to 0, but it does not stop or undo the removal of the
  // others.
  EXPECT_EQ(0, zqvCloudRecentJobsRemove("QID-C,QID-NEVER"));
  EXPECT_FALSE(rowExists("QID-C")) << "the existing one still goes";

  // The list and its records are handed to the caller, who destroys them together.
  HLV_LIST* all = zqvCloudRecentJobsList();
  ASSERT_NE(nullptr, all);
  EXPECT_NE(nullptr, hlvContainerListFindStr(all, CLOUD_JOB_QID, kRowPresent, 0));
  hlvContainerListDestroy(all);
}
