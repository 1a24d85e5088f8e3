// The requests with logic of their own: state reports and their UI event,
// the patient project status, the job-profile cache, cancellation, the
// single-file download, the node table and the queue counters.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include "cloudapi/core/cloud_api.h"
#include "cloudapi/core/events.h"
#include "cloudapi/core/op_client.h"
#include "cloudapi/core/requests.h"
#include "halvex/container/container.h"
#include "halvex/container/container_list.h"
#include "halvex/core/clock.h"
#include "halvex/core/list.h"
#include "halvex/core/settings.h"
#include "tarvelon/layouts/layouts.h"
#include "tarvelon/protocol/msg_types.h"
#include "tests/cloudapi/core/cloud_test_env.h"
#include "tests/support/test_env.h"
#include "tests/support/wait.h"

namespace {

// A null from the getter becomes "<unset>", so a missing field shows up as a readable mismatch.
// Building a std::string from a null pointer would be undefined behaviour.
std::string textOf(HLV_CONTAINER* c, HLV_CONTAINER_OID oid) {
  const char* text = hlvContainerInternalGetStr(c, oid);
  return text ? text : "<unset>";
}

// The caller owns the returned container and frees it with hlvContainerFree.
HLV_CONTAINER* jobWithId(const char* jobId) {
  HLV_CONTAINER* job = tarvelonContainerCloudJob();
  hlvContainerSet(job, CLOUD_JOB_JOB_ID, jobId);
  return job;
}

}  // namespace

// The tests that stop the farm do so in their last part, because every request after that goes
// unanswered.
class JobRequests : public CloudFarmTest {};

TEST_F(JobRequests, RenderQueueStatePostsOneEventOtherStatesNone) {
  // Events left from earlier would be counted by the checks below, so the queue is emptied first.
  // Drained containers belong to the caller.
  for (HLV_CONTAINER* e : drainEvents()) hlvContainerFree(e);
  // State 5 is reported with result 1 and still leaves no event, so a successful report alone does
  // not post one.
  EXPECT_EQ(1u, zqvCloudReportJobState(host(), port(), "QID-9", "Shot 9", 5));
  EXPECT_TRUE(drainEvents().empty());

  farm().on(TARVELON_MSG_TYPE_CLOUD_CHANGE_JOB_STATE, [](const TestFarmRequest&) {
    return TestFarmReply::withStatus(2);  // an error answer changes nothing
  });
  // The farm answers with status 2, yet the call returns 1 and the event is posted. The result
  // therefore does not pass on the status in the answer.
  EXPECT_EQ(1u, zqvCloudReportJobState(host(), port(), "QID-9", "Shot 9", ZQV_CLOUD_JOB_STATE_RENDER_QUEUE));
  std::vector<HLV_CONTAINER*> events = drainEvents();
  // ASSERT ends the test on a wrong count, since events[0] must not be read from an empty vector.
  ASSERT_EQ(1u, events.size());
  HLV_CONTAINER* e = events[0];
  EXPECT_EQ(9u, hlvContainerInternalGetUint(e, CLOUD_APP_EVENT_TYPE));
  EXPECT_EQ("Render Queue", textOf(e, CLOUD_APP_EVENT_TEXT));
  EXPECT_EQ(0u, hlvContainerInternalGetUint(e, CLOUD_APP_EVENT_CODE));
  EXPECT_EQ("Upload completed successfully. Adding to render queue", textOf(e, CLOUD_APP_EVENT_SOURCE));
  EXPECT_EQ("QID-9", textOf(e, CLOUD_APP_EVENT_JOB));
  EXPECT_EQ("Shot 9", textOf(e, CLOUD_APP_EVENT_NAME));
  // The event carries its time in seconds. Posted at 1000 and read at 1003 gives 3, within the 5
  // allowed for a slow run.
  EXPECT_LE(hlvTimeSeconds() - hlvContainerInternalGetUint(e, CLOUD_APP_EVENT_TIME), 5u);
  hlvContainerFree(e);

  EXPECT_EQ(3u, zqvCloudReportJobState(nullptr, port(), "QID-9", "Shot 9", 9));
  EXPECT_TRUE(drainEvents().empty());
}

TEST_F(JobRequests, ProjectStatusGivesUpAfterTwelveTriesAndReturnsTheFirstItGets) {
  HLV_CONTAINER* job = jobWithId("job-waiting");
  uint64_t start = hlvTickMs64();
  EXPECT_EQ(nullptr, zqvCloudSyncthingProjectStatus(host(), port(), job));
  EXPECT_EQ(12u, farm().receivedCount(TARVELON_MSG_TYPE_SYNCTHING_PROJECT_STATUS));
  // Twelve tries have eleven gaps: 11 * 15000 = 165000 ms before scaling. Only a lower bound is
  // checked, as a busy machine may take longer.
  EXPECT_GE(hlvTickMs64() - start, hlvScaleMs(11 * 15000)) << "eleven pauses of 15 s, scaled";

  // Ready on the third question.
  std::atomic<int> asked{0};
  // Questions 1 and 2 get an empty container, which the client takes as not ready. Question 3
  // carries the status nested under 0x60026, and that nested container is what the call returns.
  farm().on(TARVELON_MSG_TYPE_SYNCTHING_PROJECT_STATUS, [&](const TestFarmRequest&) {
    HLV_CONTAINER* answer = tarvelonContainerRequest();
    if (++asked == 3) {
      HLV_CONTAINER* status = tarvelonContainerRequest();
      hlvContainerSet(status, 0x70024, "ready");
      hlvContainerBinarySetCon(answer, 0x60026, status);
      hlvContainerFree(status);
    }
    // The reply is built before the answer is freed; the other order would hand withContainer a
    // dead pointer.
    TestFarmReply reply = TestFarmReply::withContainer(answer);
    hlvContainerFree(answer);
    return reply;
  });
  HLV_CONTAINER* status = zqvCloudSyncthingProjectStatus(host(), port(), job);
  ASSERT_NE(nullptr, status);
  EXPECT_EQ("ready", textOf(status, 0x70024));
  // Exactly 3 shows that asking stops at the first status received; one more question would give
  // 4.
  EXPECT_EQ(3, asked.load());
  hlvContainerFree(status);
  hlvContainerFree(job);
}

TEST_F(JobRequests, JobProfilesComeFromTheCacheAfterTheFirstAnswer) {
  const char* project = "project-a";
  // A cached entry would answer the first call without the farm, and the count below would be 0
  // instead of 1.
  zqvCloudJobProfileCacheRemove(nullptr, 0, "studio-1", "artist", project);
  HLV_CONTAINER* first = zqvCloudJobProfileGet(host(), port(), "studio-1", "artist", project, 1);
  ASSERT_NE(nullptr, first);
  // The lookup ignores letter case in studio and project, and the user does not matter: "STUDIO-1"
  // with "Project-A" finds what "artist" fetched for "studio-1" and "project-a".
  HLV_CONTAINER* second = zqvCloudJobProfileGet(host(), port(), "STUDIO-1", "someone-else", "Project-A", 0);
  ASSERT_NE(nullptr, second);
  // Each call hands out a container of its own, so both have to be freed.
  EXPECT_NE(first, second);
  EXPECT_EQ(1u, farm().receivedCount(TARVELON_MSG_TYPE_CLOUD_JOB_PROFILE_REQUEST));
  HLV_LIST* table = hlvContainerBinaryTableGet(second, 0x60005);
  ASSERT_NE(nullptr, table);
  EXPECT_EQ(1u, hlvListCount(table));
  hlvContainerListDestroy(table);

  // A project without profiles is not cached; removing the entry asks again.
  HLV_CONTAINER* empty = zqvCloudJobProfileGet(host(), port(), "studio-1", "artist", "project-b", 0);
  HLV_CONTAINER* again = zqvCloudJobProfileGet(host(), port(), "studio-1", "artist", "project-b", 0);
  // One request for project-a plus two for project-b makes 3; the second project-b call had to ask
  // again.
  EXPECT_EQ(3u, farm().receivedCount(TARVELON_MSG_TYPE_CLOUD_JOB_PROFILE_REQUEST));
  // Removal works although the user is spelled "ARTIST" here, and the next request raises the
  // count from 3 to 4.
  zqvCloudJobProfileCacheRemove(nullptr, 0, "studio-1", "ARTIST", project);
  HLV_CONTAINER* fresh = zqvCloudJobProfileGet(host(), port(), "studio-1", "artist", project, 0);
  EXPECT_EQ(4u, farm().receivedCount(TARVELON_MSG_TYPE_CLOUD_JOB_PROFILE_REQUEST));
  for (HLV_CONTAINER* c : {first, second, empty, again, fresh}) hlvContainerFree(c);

  HLV_CONTAINER* names = zqvCloudJobProfileRequest(host(), port(), "studio-1", "artist", 0);
  ASSERT_NE(nullptr, names);
  EXPECT_EQ("project-a,project-b", textOf(names, 0x70003));
  hlvContainerFree(names);
}

TEST_F(JobRequests, CancelAddsToTheLocalListEvenUnreachedAndCancelsTheOperation) {
  HLV_CONTAINER* operation = zqvCloudOpClientCreate(host(), port(), nullptr);
  ASSERT_NE(nullptr, operation);
  // The id is copied because the record, and its text with it, may be gone once the operation is
  // cancelled.
  std::string id = hlvContainerInternalGetStr(operation, CLOUD_OPERATION_ID);
  zqvCloudOpClientSetJobId(operation, "QID-C1");
  // The ids are split at the comma and the space after it is dropped: "QID-C1, QID-C2" reaches the
  // farm as "QID-C2", which the exact lookup below relies on. The operation needs its job id
  // before this call, as that is what links it to QID-C1.
  EXPECT_EQ(1u, zqvCloudCancelJobs(host(), port(), "QID-C1, QID-C2", "studio-1"));
  EXPECT_TRUE(zqvCloudCancelListContains("qid-c2"));
  EXPECT_TRUE(service().with([&](TestFarmServiceState& s) { return s.operations[id].cancelled; }));
  EXPECT_TRUE(service().with([](TestFarmServiceState& s) { return s.cancelled.count("QID-C2") == 1; }));

  std::string gone = host();
  // The local variable hides the member function of the same name, even in its own initializer,
  // hence this->.
  uint32_t port = this->port();
  farm().stop();
  // Result 3 means the farm was not reached, yet both ids are on the local list. Being listed is
  // no proof that the server knows of the cancel.
  EXPECT_EQ(3u, zqvCloudCancelJobs(gone.c_str(), port, "QID-C3,QID-C4", "studio-1"));
  EXPECT_TRUE(zqvCloudCancelListContains("QID-C3"));
  EXPECT_TRUE(zqvCloudCancelListContains("QID-C4"));
}

TEST_F(JobRequests, StatusRequestsWithoutAnAnswerGiveNoConnectionNeverSuccess) {
  for (uint32_t type : {TARVELON_MSG_TYPE_CLOUD_GET_JOB_STATISTICS, TARVELON_MSG_TYPE_CLOUD_ARCHIVE_LIST_DELETE,
                        TARVELON_MSG_TYPE_JOB_RESTART}) {
    farm().on(type, [](const TestFarmRequest&) {
      TestFarmReply reply;
      reply.closeAfter = 0;  // hangs up without a word
      return reply;
    });
  }
  EXPECT_EQ(3u, zqvCloudJobStatistics(host(), port(), "QID-1", "job-1", "lease-1", "studio-1", "artist", 0));
  EXPECT_EQ(3u, zqvCloudArchiveListDelete(host(), port(), "studio-1", "job-archived"));
  EXPECT_EQ(3u, zqvCloudJobRestart(host(), port(), "job-1"));
  // Status or transport: the transport's own result.
  farm().on(TARVELON_MSG_TYPE_CLOUD_CHANGE_PRIORITY, [](const TestFarmRequest&) {
    TestFarmReply reply;
    reply.closeAfter = 0;
    return reply;
  });
  // The same hang-up that gives 3 for the requests above gives 2 here, so a caller cannot test for
  // one shared code.
  EXPECT_EQ(2u, zqvCloudChangePriority(host(), port(), "job-1", 3));
  // An answer's own status comes through.
  farm().on(TARVELON_MSG_TYPE_JOB_RESTART, [](const TestFarmRequest&) { return TestFarmReply::withStatus(47); });
  // The new handler replaces the hang-up set for this type in the loop above, and 47 arrives
  // unchanged.
  EXPECT_EQ(47u, zqvCloudJobRestart(host(), port(), "job-1"));
}

TEST_F(JobRequests, DownloadFileWritesTheContentOrSaysWhyNot) {
  TempDir folder;
  std::string target = folder.file("notes.txt");
  // The old text has 26 characters and the new one 10, so a target that was not truncated would
  // keep a tail and fail the comparison.
  writeTestFile(target, "old content that is longer");
  EXPECT_EQ(1u, zqvCloudDownloadFile(host(), port(), "studio-1", "artist",
                                      "\\\\farm\\studio-1\\notes.txt", target.c_str()));
  EXPECT_EQ("demo file\n", readTestFile(target));
  EXPECT_EQ(89u, zqvCloudDownloadFile(host(), port(), "studio-1", "artist", "\\\\farm\\missing",
                                       folder.file("missing").c_str()));
  // The farm has this file; the call fails with 20 because the parent folder of the target does
  // not exist.
  EXPECT_EQ(20u, zqvCloudDownloadFile(host(), port(), "studio-1", "artist",
                                       "\\\\farm\\studio-1\\notes.txt", folder.file("no/such/dir/x").c_str()))
      << "a file that cannot be written is not a success";
}

TEST_F(JobRequests, RenderFarmListIsTheAnswersNodeTable) {
  HLV_LIST* nodes = zqvCloudRenderFarmList(host(), port(), "studio-1", "artist", "lease-1");
  ASSERT_NE(nullptr, nodes);
  EXPECT_EQ(2u, hlvListCount(nodes));
  hlvContainerListDestroy(nodes);
  // A studio without nodes gives null, not an empty list, so callers must check before counting.
  EXPECT_EQ(nullptr, zqvCloudRenderFarmList(host(), port(), "studio-without-nodes", "a", "l"));
}

TEST_F(JobRequests, QueueListKeepsTheCountersAndReportsOneWithoutConnection) {
  service().with([](TestFarmServiceState& s) {
    s.jobs["QID-Q1"].state = 9;
    s.jobs["QID-Q2"].state = 9;
    return s.cancelled.insert("QID-Q2").second;
  });
  HLV_CONTAINER* request = tarvelonContainerQueueListRequest();
  hlvContainerSet(request, 0x70000, "studio-1");
  // Both outputs start with values the checks would reject, so they pass only if the call really
  // writes them.
  ZQV_CLOUD_STATUS status = ZQV_CLOUD_STATUS_ERROR;
  uint32_t second = 99;
  HLV_CONTAINER* answer = zqvCloudQueueListForUser(host(), port(), request, &status, &second);
  ASSERT_NE(nullptr, answer);
  EXPECT_EQ(1u, status);
  EXPECT_EQ(0u, second);
  uint32_t counter1 = 0, counter2 = 0;
  // The counters are kept from the last answer and read apart from it. Of the two jobs in state 9,
  // one is also cancelled, and each counter is expected to be 1.
  zqvCloudLastQueueCounters(&counter1, &counter2);
  EXPECT_EQ(1u, counter1);
  EXPECT_EQ(1u, counter2);
  hlvContainerFree(answer);

  std::string gone = host();
  uint32_t port = this->port();
  farm().stop();
  status = ZQV_CLOUD_STATUS_ERROR;
  // Without a connection the status is still 1, so only the null pointer tells the caller that
  // there is no list. The second output may be null.
  EXPECT_EQ(nullptr, zqvCloudQueueListForUser(gone.c_str(), port, request, &status, nullptr));
  EXPECT_EQ(1u, status);
  hlvContainerFree(request);
}

TEST_F(JobRequests, JobQueueCopiesWaitForTheWatch) {
  // Before a watch has run, the job queue is null while the slice list is an empty list that the
  // caller must still destroy.
  EXPECT_EQ(nullptr, zqvCloudGetJobQueue("studio-1"));
  HLV_LIST* slices = zqvCloudGetJobSliceList("studio-1", "QID-1");
  ASSERT_NE(nullptr, slices);
  EXPECT_EQ(0u, hlvListCount(slices));
  hlvContainerListDestroy(slices);
}
