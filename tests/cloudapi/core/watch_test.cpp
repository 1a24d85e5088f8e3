// The job-queue watch against the test farm's scripted queue: full and
// incremental fetches, gone jobs, slices and their change marks, the queue
// thread.
#include <dirent.h>

#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "cloudapi/core/cloud_api.h"
#include "cloudapi/core/recent_jobs.h"
#include "cloudapi/core/requests.h"
#include "cloudapi/watch/job_queue_watch.h"
#include "cloudapi/watch/watch_record.h"
#include "halvex/container/container_list.h"
#include "halvex/core/clock.h"
#include "halvex/core/list.h"
#include "halvex/core/settings.h"
#include "halvex/files/files.h"
#include "halvex/util/sqlite/sqlite.h"
#include "tarvelon/layouts/layouts.h"
#include "tarvelon/protocol/msg_types.h"
#include "tarvelon/ssl/ssl.h"
#include "testfarm/service/service_support.h"
#include "tests/cloudapi/core/watch_fixture.h"
#include "tests/support/test_env.h"
#include "tests/support/wait.h"

namespace {

// Scripts jobs and slices on the test farm, runs passes of the watch by hand, and checks what the
// record holds, what the queue call shows and what the last request carried. A job is scripted
// again with a higher mark to make the next incremental pass pick it up. pass(1) asks for a full
// fetch and pass(0) for an incremental one, so most tests fill the record with the first and watch
// the change with the second. The last test instead lets the manager's own thread make the passes.
std::set<std::string> splitSet(const std::string& text) {
  std::vector<std::string> parts = testFarmSplit(text);
  return {parts.begin(), parts.end()};
}

// Collects the QIDs that callers of the queue get to see, which can be fewer than the record
// holds. The containers are read through held, which is built before the list is destroyed. Being
// a set, the result ignores order and would not reveal a job listed twice.
std::set<std::string> shownQids(const char* cid) {
  std::set<std::string> qids;
  HLV_LIST* jobs = zqvCloudGetJobQueue(cid);
  CHlvContainerList held(jobs, true);
  hlvContainerListDestroy(jobs);
  for (HLV_CONTAINER* job : held) qids.insert(hlvContainerGetText(job, CLOUD_JOB_QID));
  return qids;
}

// Threads of this process whose name starts with the text.
size_t threadsNamed(const std::string& prefix) {
  size_t count = 0;
  // Linux keeps one folder per thread here, with the thread's name in its comm file. The kernel
  // cuts names to 15 characters, which "CLOUD_JOB_QUEUE" just fits; a longer prefix would match
  // nothing. The file ends in a newline, hence the prefix comparison.
  DIR* tasks = opendir("/proc/self/task");
  // If the folder cannot be opened the loop ends at once and the count is 0.
  while (dirent* entry = tasks ? readdir(tasks) : nullptr) {
    if (entry->d_name[0] == '.') continue;
    std::string name = readTestFile(std::string("/proc/self/task/") + entry->d_name + "/comm");
    if (name.compare(0, prefix.size(), prefix) == 0) ++count;
  }
  if (tasks) closedir(tasks);
  return count;
}

}  // namespace

TEST_F(WatchTest, FullThenIncrementalFetchMergesChangedJobs) {
  scriptJob(watchJob("Q-A", 2, 10));
  scriptJob(watchJob("Q-B", 2, 20));
  scriptJob(watchJob("Q-IGNORED", 2, 5, ZQV_JOB_FLAG_IGNORED));
  pass(1);
  HLV_CONTAINER* first = lastRequest(TARVELON_MSG_TYPE_CLOUD_QUEUE_LIST_FOR_USER);
  ASSERT_NE(first, nullptr);
  // A full fetch sends mark 0 and no QIDs, so the farm has nothing to leave out as already known.
  EXPECT_EQ(hlvContainerGetUint64(first, QUEUE_LIST_CHANGE_MARK), 0u);
  EXPECT_EQ(hlvContainerGetText(first, QUEUE_LIST_QIDS), "");
  hlvContainerFree(first);
  EXPECT_EQ(shownQids(cid()), (std::set<std::string>{"Q-A", "Q-B"}));

  // The same QID with a new state and with mark 30, above the 20 that the record has reached.
  scriptJob(watchJob("Q-A", 3, 30));
  pass(0);
  HLV_CONTAINER* second = lastRequest(TARVELON_MSG_TYPE_CLOUD_QUEUE_LIST_FOR_USER);
  ASSERT_NE(second, nullptr);
  // The mark sent is the highest one held: jobs with marks 10 and 20 give 20. The QIDs held go
  // along with it, and the ignored job is not among them.
  EXPECT_EQ(hlvContainerGetUint64(second, QUEUE_LIST_CHANGE_MARK), 20u);
  EXPECT_EQ(splitSet(hlvContainerGetText(second, QUEUE_LIST_QIDS)), (std::set<std::string>{"Q-A", "Q-B"}));
  hlvContainerFree(second);
  // The lookup uses lower case on purpose: QIDs are matched without regard to case.
  EXPECT_EQ(hlvContainerInternalGetUint(record()->jobs.find("q-a"), CLOUD_JOB_STATE), 3u);
  // Still two after the change: the new Q-A took the place of the old one in both lists.
  EXPECT_EQ(record()->jobs.count(), 2u);
  EXPECT_EQ(record()->display.count(), 2u);
}

TEST_F(WatchTest, FewJobsWithoutAListingForAMinuteAskForEveryJob) {
  hlvSettingOverride(HLV_SETTING_CLOUDAPI_WATCH_FULL_LIST_SECONDS, nullptr);
  scriptJob(watchJob("Q-1", 2, 40));
  pass(1);
  service().with([](TestFarmServiceState& s) { s.watchNoTable = true; return 0; });
  // A listing made just now is followed by an incremental request from mark 40, the mark of the
  // one job. A listing 61000 ms old is past the minute, so the request starts at mark 0 and asks
  // for every job again.
  struct Case {
    uint64_t listedAgoMs;
    uint64_t expectedMark;
  } cases[] = {{0, 40}, {61000, 0}};
  for (const Case& c : cases) {
    // Just listed: the pass itself must come within the minute.
    record()->lastListingTick = hlvTickMs64() - hlvScaleMs(c.listedAgoMs);
    if (c.listedAgoMs == 0) hlvSettingOverride(HLV_SETTING_CLOUDAPI_WATCH_FULL_LIST_SECONDS, "100000000");
    else hlvSettingOverride(HLV_SETTING_CLOUDAPI_WATCH_FULL_LIST_SECONDS, nullptr);
    pass(0);
    HLV_CONTAINER* request = lastRequest(TARVELON_MSG_TYPE_CLOUD_QUEUE_LIST_FOR_USER);
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(hlvContainerGetUint64(request, QUEUE_LIST_CHANGE_MARK), c.expectedMark) << c.listedAgoMs;
    hlvContainerFree(request);
  }
}

TEST_F(WatchTest, GoneJobsLeaveEveryListAndAreArchived) {
  scriptJob(watchJob("Q-STAY", 9, 1));
  HLV_CONTAINER* gone = watchJob("Q-GONE", 9, 2);
  // The job must announce its slice, and the check after the first pass makes sure that the slice
  // was fetched. Without it the later count of 0 would prove nothing.
  hlvContainerSet(gone, CLOUD_JOB_NUM_SLICES, 1u);
  hlvContainerSet(gone, CLOUD_JOB_EVENT_LIST, nullptr);
  scriptJob(gone);
  scriptSlice("Q-GONE", 1, 3, 5);
  pass(1);
  ASSERT_EQ(record()->slices.count(), 1u);
  ASSERT_EQ(shownQids(cid()), (std::set<std::string>{"Q-STAY", "Q-GONE"}));

  service().with([](TestFarmServiceState& s) { s.goneJobs = {"Q-GONE"}; return 0; });
  pass(0);
  // One pass must clear the job from what is shown, from the job list and from the slice list,
  // since a slice without its job would be left behind.
  EXPECT_EQ(shownQids(cid()), (std::set<std::string>{"Q-STAY"}));
  EXPECT_EQ(record()->jobs.count(), 1u);
  EXPECT_EQ(record()->slices.count(), 0u);
  EXPECT_FALSE(zqvCloudCancelListContains("Q-GONE"));
  // The job lives on in the recent jobs table, flagged as archived and stamped with a deletion
  // time. The row is held until it is released below.
  hlvSqliteRow* row = hlvSqliteRowGet(zqvCloudRecentJobsTable(), "Q-GONE");
  ASSERT_NE(row, nullptr);
  EXPECT_TRUE(hlvSqliteRowGetUint(row, CLOUD_JOB_FLAGS3) & ZQV_JOB_FLAG3_ARCHIVED);
  uint32_t archivedAt = hlvSqliteRowGetUint(row, CLOUD_JOB_DELETION_TIME);
  EXPECT_GT(archivedAt, 0u);
  hlvSqliteRowRelease(row);

  // Still reported gone: nothing left to archive again.
  hlvSqliteTableDelete(zqvCloudRecentJobsTable(), "Q-GONE");
  pass(0);
  EXPECT_FALSE(hlvSqliteTableKeyExists(zqvCloudRecentJobsTable(), "Q-GONE"));
}

TEST_F(WatchTest, CancelledJobsLeaveAtTheNextFetch) {
  scriptJob(watchJob("Q-CANCEL", 2, 1));
  scriptJob(watchJob("Q-KEEP", 2, 1));
  pass(1);
  // The cancel list hides the job from callers at once, before another fetch. The next pass then
  // takes it out of the record, drops its cancel entry and files it under the recent jobs.
  zqvCloudCancelListAdd("Q-CANCEL");
  EXPECT_EQ(shownQids(cid()), (std::set<std::string>{"Q-KEEP"}));
  pass(0);
  EXPECT_EQ(record()->jobs.count(), 1u);
  EXPECT_FALSE(zqvCloudCancelListContains("Q-CANCEL"));
  EXPECT_TRUE(hlvSqliteTableKeyExists(zqvCloudRecentJobsTable(), "Q-CANCEL"));
}

TEST_F(WatchTest, GoneTestJobTakesItsOutputFolderOnlyBelowTheTestJobsFolder) {
  std::string testJobs = zqvCloudTempPath() + "/testjobs/shot";
  TempDir elsewhere;
  ASSERT_TRUE(hlvPathCreate((testJobs + "/frames").c_str()));
  ASSERT_TRUE(writeTestFile(testJobs + "/frames/f1.exr", "x"));
  ASSERT_TRUE(writeTestFile(elsewhere.file("keep.exr"), "x"));
  // A link below the test jobs folder that leads elsewhere is not below it.
  std::string link = zqvCloudTempPath() + "/testjobs/link";
  // This folder is not one of the test's own temporary folders, so a link from an interrupted run
  // may still be there and would make the creation below fail. remove() takes away the link
  // itself, not the folder it leads to.
  std::filesystem::remove(link);
  std::filesystem::create_directory_symlink(elsewhere.path(), link);
  // The three jobs carry the same removal flag and differ in their folder: a real one below
  // testjobs, one outside it, and a link below testjobs that leads to the outside one.
  struct {
    const char* qid;
    std::string folder;
  } jobs[] = {{"Q-TEST", testJobs}, {"Q-OWN", elsewhere.path()}, {"Q-LINK", link}};
  for (const auto& job : jobs) {
    HLV_CONTAINER* record = watchJob(job.qid, 2, 1);
    hlvContainerSet(record, CLOUD_JOB_USER_OUTPUT_DIR, job.folder.c_str());
    hlvContainerSet(record, CLOUD_JOB_FLAGS4, ZQV_JOB_FLAG4_REMOVE_OUTPUT);
    scriptJob(record);
  }
  // The record has to know the jobs before they are reported gone, as their output folder and flag
  // come with the job record.
  pass(1);
  service().with([](TestFarmServiceState& s) {
    s.goneJobs = {"Q-TEST", "Q-OWN", "Q-LINK"};
    return 0;
  });
  pass(0);
  EXPECT_EQ(record()->jobs.count(), 0u);
  EXPECT_FALSE(hlvIsDirectory(testJobs.c_str()));
  // This one file covers two jobs: Q-OWN names its folder directly and Q-LINK reaches it through
  // the link. Judging the link by its path text alone would delete it.
  EXPECT_TRUE(hlvFileAccess(elsewhere.file("keep.exr").c_str(), 0) == 0);
  std::filesystem::remove(link);
}

TEST_F(WatchTest, SliceRefreshSendsMarksInHostOrderAndMarksAllDownloaded) {
  HLV_CONTAINER* job = watchJob("Q-SL", 9, 1);
  hlvContainerSet(job, CLOUD_JOB_NUM_SLICES, 3u);
  scriptJob(job);
  scriptSlice("Q-SL", 1, 5, ZQV_SLICE_DOWNLOAD_COMPLETE);
  scriptSlice("Q-SL", 2, 7, ZQV_SLICE_DOWNLOAD_COMPLETE);
  scriptSlice("Q-SL", 3, 9, ZQV_SLICE_DOWNLOAD_COMPLETE);
  pass(1);
  ASSERT_EQ(record()->slices.count(), 3u);
  // All three slices are already complete, but the first fetch does not set the flag yet. It is
  // set by the refresh in the second pass.
  EXPECT_FALSE(hlvContainerInternalGetUint(record()->jobs.find("Q-SL"), CLOUD_JOB_FLAGS) &
               ZQV_JOB_FLAG_ALL_SLICES_DOWNLOADED);
  HLV_LIST* copies = zqvCloudGetJobSliceList(cid(), "q-sl");
  EXPECT_EQ(hlvListCount(copies), 3u);
  hlvContainerListDestroy(copies);

  // Only the job's mark goes up, from 1 to 2, while the slices stay as they are. That is enough to
  // make the next pass ask for the slice list again.
  HLV_CONTAINER* changed = watchJob("Q-SL", 9, 2);
  hlvContainerSet(changed, CLOUD_JOB_NUM_SLICES, 3u);
  scriptJob(changed);
  pass(0);
  HLV_CONTAINER* request = lastRequest(TARVELON_MSG_TYPE_CLOUD_SLICE_LIST_GET);
  ASSERT_NE(request, nullptr);
  // The highest slice mark held, out of 5, 7 and 9.
  EXPECT_EQ(hlvContainerGetUint64(request, SLICE_LIST_CHANGE_MARK), 9u);
  size_t length = 0;
  const void* bytes = hlvContainerBinaryGet(request, SLICE_LIST_MARKS, &length);
  // The marks travel as a plain array of 64-bit numbers in the byte order of the host, here 3 * 8
  // = 24 bytes in the order of the slice numbers. The comparison is bytewise, so a change of order
  // or width fails it.
  uint64_t expected[] = {5, 7, 9};
  ASSERT_EQ(length, sizeof expected);
  EXPECT_EQ(std::memcmp(bytes, expected, sizeof expected), 0);
  hlvContainerFree(request);
  EXPECT_EQ(record()->slices.count(), 3u);
  EXPECT_TRUE(hlvContainerInternalGetUint(record()->jobs.find("Q-SL"), CLOUD_JOB_FLAGS) &
              ZQV_JOB_FLAG_ALL_SLICES_DOWNLOADED);
}

TEST_F(WatchTest, ChangedSliceIsUpdatedInPlace) {
  HLV_CONTAINER* job = watchJob("Q-UP", 9, 1);
  hlvContainerSet(job, CLOUD_JOB_NUM_SLICES, 1u);
  scriptJob(job);
  scriptSlice("Q-UP", 1, 5, 2);
  pass(1);
  scriptSlice("Q-UP", 1, 6, ZQV_SLICE_READY_FOR_DOWNLOAD);
  // The slice went from mark 5 to 6, and the job's own mark is raised from 1 to 2 along with it so
  // that the incremental pass sees a changed job.
  HLV_CONTAINER* changed = watchJob("Q-UP", 9, 2);
  hlvContainerSet(changed, CLOUD_JOB_NUM_SLICES, 1u);
  scriptJob(changed);
  pass(0);
  std::vector<uint32_t> states;
  record()->slices.visitJob("Q-UP", [&](HLV_CONTAINER* s) { states.push_back(hlvContainerInternalGetUint(s, ZQV_SLICE_STATE)); });
  // Exactly one state is expected: a slice that was added instead of updated would leave the old
  // state 2 in the list as well.
  EXPECT_EQ(states, (std::vector<uint32_t>{ZQV_SLICE_READY_FOR_DOWNLOAD}));
}

TEST_F(WatchTest, FirstPassCancelsOwnJobsStillStaging) {
  // Undoes the 1 set by the fixture, which keeps this check out of the other tests.
  record()->submissions = 0;
  scriptJob(watchJob("Q-STAGING", 4, 1));
  HLV_CONTAINER* other = watchJob("Q-OTHER", 4, 1);
  // Same state and mark as Q-STAGING; the user alone decides that this job is left alone.
  hlvContainerSet(other, CLOUD_JOB_UID, "someone-else");
  scriptJob(other);
  pass(1);
  EXPECT_TRUE(service().with([](TestFarmServiceState& s) { return s.cancelled; }) ==
              (std::set<std::string>{"Q-STAGING"}));
  EXPECT_EQ(record()->stagingCheckDone.load(), 1u);
  // The next fetch drops the cancelled job.
  pass(0);
  EXPECT_EQ(shownQids(cid()), (std::set<std::string>{"Q-OTHER"}));
}

TEST_F(WatchTest, SecondStartForTheSameAccountAddsNoThread) {
  HLV_SSL* session = zqvCloudNetOpen(host(), port(), 0);
  ASSERT_NE(session, nullptr);
  // A CID of its own keeps the thread's passes away from the fixture's record, which is driven by
  // hand.
  std::string cid = std::string(this->cid()) + "-threaded";
  scriptJob(watchJob("Q-T", 10, 1));
  // Threads with this name may already be running in the process, so the test compares against the
  // count before the start.
  size_t before = threadsNamed("CLOUD_JOB_QUEUE");
  zqvCloudStartDownloadManager(session, cid.c_str(), "artist", "lease-1");
  // The user differs from the first start in case alone and must count as the same account.
  zqvCloudStartDownloadManager(session, cid.c_str(), "ARTIST", "lease-1");
  // The thread names itself once it runs.
  EXPECT_EVENTUALLY(threadsNamed("CLOUD_JOB_QUEUE") == before + 1);
  // The thread's own passes fill the record.
  ASSERT_EVENTUALLY(shownQids(cid.c_str()) == std::set<std::string>{"Q-T"});
  // Waiting for repeated fetches gives a wrongly started second thread time to appear before the
  // final count.
  ASSERT_EVENTUALLY(farm().receivedCount(TARVELON_MSG_TYPE_CLOUD_QUEUE_LIST_FOR_USER) >= 3);
  // A null user finds the record by its CID alone, and a given user is matched without regard to
  // case.
  EXPECT_EQ(zqvCloudFindDownloadManager(cid.c_str(), nullptr), zqvCloudFindDownloadManager(cid.c_str(), "Artist"));
  EXPECT_EQ(threadsNamed("CLOUD_JOB_QUEUE"), before + 1);
  zqvCloudNetClose(session);
}
