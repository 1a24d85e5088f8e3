// The farm's request for a test job (an admin event of sub-kind 8) reaching
// the signed-in window: the job goes to a queue the session has enabled, and
// nowhere while it has none.
#include <QLabel>
#include <string>

#include "halvex/container/container.h"
#include "halvex/core/list.h"
#include "kestrin/shell/window/main_window.h"
#include "kestrin/shell/window/main_window_form.h"
#include "kestrin/shell/session/session_state.h"
#include "kestrin/shell/session/shell_values.h"
#include "tarvelon-ui/render/render_queue.h"
#include "tarvelon/layouts/layouts.h"
#include "tarvelon/protocol/status.h"
#include "testfarm/service/service_support.h"
#include "tests/kestrin/session/session_fixture.h"
#include "tests/support/qt/qt_wait.h"

namespace {

constexpr uint32_t kCategoryAdmin = 2, kSubKindTestJob = 8, kVerificationApp = 9;

HLV_CONTAINER* testJobRequest(const char* text) {
  HLV_CONTAINER* event = tarvelonContainerUserEvent();
  hlvContainerSet(event, 0x10001, kCategoryAdmin);
  hlvContainerSet(event, 0x10002, uint32_t{1});
  hlvContainerSet(event, 0x10004, kSubKindTestJob);
  hlvContainerSet(event, 0x70005, text);
  return event;
}

}  // namespace

class FarmTestJob : public SessionTest {
 protected:
  // Hands the event to the window as the queue poll does: through the event
  // thread's list of user events, which the thread makes when it starts.
  bool deliver(HLV_CONTAINER* event) {
    HLV_LIST* events = nullptr;
    if (!waitUntilQt([&] { return (events = window()->eventThread().userEvents.load()) != nullptr; }) ||
        !hlvListAdd(events, event)) {
      hlvContainerFree(event);
      return false;
    }
    return true;
  }
  size_t submissions() {
    return service().with([](TestFarmServiceState& s) { return s.submissions.size(); });
  }
  // The job record of the farm's first submission.
  TestFarmRecord firstJob() {
    return service().with([](TestFarmServiceState& s) {
      return testFarmRecord(hlvContainerBinaryGetCon(s.submissions.front().get(), ZQV_JOB_TRANSFER_JOB));
    });
  }
  // A refused submission gives its operation up at the farm: the last the
  // submitting thread says to it.
  bool operationsGivenUp() {
    return service().with([](TestFarmServiceState& s) {
      if (s.operations.empty()) return false;
      for (const auto& [id, op] : s.operations)
        if (!op.cancelled) return false;
      return true;
    });
  }
};

TEST_F(FarmTestJob, GoesToTheOnlyEnabledQueueAndNowhereWithoutOne) {
  const std::string kxd = "test-job-artist";
  addAccount(kxd, [](HLV_CONTAINER* answer) {
    testFarmSetTable(answer, ZQV_LOGIN_ANSWER_LEASES,
                     {testFarmRecord(testFarmMake(
                         {{0x70000, "lease-tests"}, {0x70002, "Test nights"}, {0x10003, 1u}, {0x10005, 0u}}))});
  });
  // The farm turns the job down, so that no upload of the generated project
  // starts in this process and outlives the farm.
  service().with([](TestFarmServiceState& s) { s.submitStatus = ZQV_CLOUD_STATUS_PROJECT_UPLOAD_DISABLED; });
  ASSERT_TRUE(signIn(kxd));
  ASSERT_EQ(g_sessionLid, "lease-tests");
  QLabel* last = window()->form()->labelLastEvent;

  // No queue enabled: the request shows in the "last event" line, and
  // nothing goes to the farm.
  g_renderQueueMask = 0;
  ASSERT_TRUE(deliver(testJobRequest("test job, no queue enabled")));
  ASSERT_EVENTUALLY_QT(last->text().contains("test job, no queue enabled"));
  EXPECT_EQ(submissions(), 0u);

  // Only queue 5 enabled: whatever the draws, the job is queue 5's.
  g_renderQueueMask = 1u << 5;
  ASSERT_TRUE(deliver(testJobRequest("test job, queue 5")));
  ASSERT_EVENTUALLY_QT(submissions() > 0);
  TestFarmRecord job = firstJob();
  ASSERT_NE(job, nullptr);
  EXPECT_EQ(hlvContainerInternalGetUint(job.get(), CLOUD_JOB_PRIORITY), 5u);
  EXPECT_EQ(hlvContainerInternalGetUint(job.get(), CLOUD_JOB_TEMPLATE_ID), kVerificationApp);
  EXPECT_EQ(hlvContainerGetText(job.get(), CLOUD_JOB_CID), g_sessionCid.toStdString());
  EXPECT_EQ(hlvContainerGetText(job.get(), CLOUD_JOB_UID), upperCase(kxd));
  EXPECT_EQ(hlvContainerGetText(job.get(), CLOUD_JOB_LID), "lease-tests");
  EXPECT_TRUE(last->text().contains("test job, queue 5"));
  ASSERT_EVENTUALLY_QT(operationsGivenUp());
  // The request without a queue added none of its own meanwhile.
  EXPECT_EQ(submissions(), 1u);
}
