// The demo run's farm: what a new user of scripts/run.sh sees once the
// client has signed in with the demo account. The farm has a name and two
// render queues, and its sign-in answer names the studio, lets the session
// see its credits and offers two locales; the account has a few jobs in the
// queues, credits, transfer volumes and an open submit window.
#include <cstring>

#include "halvex/container/container.h"
#include "halvex/core/clock.h"
#include "tarvelon/layouts/layouts.h"
#include "tarvelon/names/names.h"
#include "testfarm/service/service_support.h"

namespace {

// A bit of the sign-in answer's flags: the session may see its credits.
constexpr uint32_t kShowCredits = 0x2;
const char* const kDemoLocale = "en_US";
const char* const kDemoLocales = "English|en_US;Deutsch|de_DE";
// A bit of QUEUE_LIST_FLAGS: show the credits remaining.
constexpr uint32_t kRemainingCredits = 0x4;
// Bits of a dashboard job's DASHBOARD_JOB_FLAGS.
constexpr uint32_t kOwn = 0x2, kMine = 0x4, kRendering = 0x1, kWaiting = 0x8;

constexpr uint32_t kDemoQueues = 0x3;
const char* const kDemoQueueNames[] = {"Standard", "Express"};

struct DemoJob {
  const char* name;
  uint32_t queue, position, percent, flags, state;
};
const DemoJob kDemoJobs[] = {
    {"shot_010_lighting", 0, 1, 45, kOwn | kMine | kRendering, 2},
    {"shot_020_comp", 0, 2, 0, kOwn | kMine, 5},
    {"shot_030_fx", 1, 1, 80, kOwn | kMine | kRendering, 2},
    {"turntable_v2", 1, 2, 0, kOwn | kMine | kWaiting, 5},
};

constexpr double kCreditsUsedValue = 137.25;
constexpr uint32_t kCreditTotalValue = 500;
constexpr uint64_t kGiB = uint64_t{1} << 30;

void fillSignIn(HLV_CONTAINER* answer, const TestFarmServiceState& s) {
  hlvContainerSet(answer, ZQV_LOGIN_ANSWER_FARM_NAME, "Demo Farm");
  hlvContainerSet(answer, ZQV_LOGIN_ANSWER_FARM_ID, "demo-farm");
  // The demo studio's name is its id, as its stored login names it.
  hlvContainerSet(answer, ZQV_LOGIN_STUDIO, s.cid.c_str());
  hlvContainerFlagSet2(answer, ZQV_LOGIN_ANSWER_FLAGS, kShowCredits);
  hlvContainerSet(answer, ZQV_LOGIN_LOCALE, kDemoLocale);
  hlvContainerSet(answer, ZQV_LOGIN_ANSWER_LOCALES, kDemoLocales);
  hlvContainerSet(answer, ZQV_LOGIN_ANSWER_RENDER_QUEUE_MASK, kDemoQueues);
  // The one application a demo job can be submitted with: "<profile>:<application>".
  hlvContainerSet(answer, ZQV_LOGIN_ANSWER_APP_PROFILES, "Tarvelon Verification:Tarvelon Verification");
  char names[25][32] = {};
  for (size_t i = 0; i < std::size(kDemoQueueNames); ++i) std::strcpy(names[i], kDemoQueueNames[i]);
  hlvContainerBinarySet(answer, ZQV_LOGIN_ANSWER_RENDER_QUEUE_NAMES, names, sizeof names);
  testFarmSetTable(answer, ZQV_LOGIN_ANSWER_LEASES,
                   {testFarmRecord(testFarmMake({{LEASE_ID, s.lid.c_str()}, {LEASE_NAME, "Demo lease"}}))});
}

HLV_CONTAINER* dashboard() {
  std::vector<TestFarmRecord> jobs;
  for (const DemoJob& job : kDemoJobs)
    jobs.push_back(testFarmRecord(testFarmMake({{DASHBOARD_JOB_NAME, job.name},
                                                {DASHBOARD_JOB_QUEUE, job.queue},
                                                {DASHBOARD_JOB_POSITION, job.position},
                                                {DASHBOARD_JOB_PERCENT, job.percent},
                                                {DASHBOARD_JOB_FLAGS, job.flags}})));
  HLV_CONTAINER* board = hlvContainerCreate(hlvContainerOidIndex(DASHBOARD_JOBS) + 1);
  const std::pair<HLV_CONTAINER_OID, uint32_t> numbers[] = {
      {DASHBOARD_QUEUE_MASK, kDemoQueues}, {DASHBOARD_COLUMNS, 2}, {DASHBOARD_FULL_HEIGHT, 4}};
  for (const auto& [oid, value] : numbers) {
    hlvContainerDeclare(board, oid);
    hlvContainerSet(board, oid, value);
  }
  hlvContainerDeclare(board, DASHBOARD_JOBS);
  testFarmSetTable(board, DASHBOARD_JOBS, jobs);
  return board;
}

void fillQueueStatus(HLV_CONTAINER* answer) {
  const uint32_t now = hlvTimeSeconds();
  const std::pair<HLV_CONTAINER_OID, TestFarmValue> values[] = {
      {QUEUE_LIST_FLAGS, kRemainingCredits},       {QUEUE_LIST_SERVER_TIME, now},
      {QUEUE_LIST_WINDOW_START, now - 3600},        {QUEUE_LIST_WINDOW_END, now + 3 * 86400},
      {QUEUE_LIST_CREDITS_USED, kCreditsUsedValue}, {QUEUE_LIST_CREDIT_TOTAL, kCreditTotalValue},
      {QUEUE_LIST_INGRESS_USED1, 3 * kGiB},          {QUEUE_LIST_EGRESS_USED1, kGiB + kGiB / 2},
      {QUEUE_LIST_INGRESS_LIMIT, 100 * kGiB}};
  for (const auto& [oid, value] : values) {
    hlvContainerDeclare(answer, oid);
    testFarmSet(answer, oid, value);
  }
  HLV_CONTAINER* board = dashboard();
  hlvContainerDeclare(answer, QUEUE_LIST_DASHBOARD);
  hlvContainerBinarySetCon(answer, QUEUE_LIST_DASHBOARD, board);
  hlvContainerFree(board);
}

// The seeded jobs the render simulation moves, waiting in the render queue.
const char* const kRenderedDemoJobs[] = {"shot_020_comp", "turntable_v2"};
constexpr uint32_t kRenderedDemoFrames = 4;

}  // namespace

void testFarmSeedDemoRun(TestFarmServiceState& s) {
  for (const DemoJob& job : kDemoJobs) s.jobs[job.name].state = job.state;
  for (const char* name : kRenderedDemoJobs) {
    TestFarmDemoJob& job = s.demoJobs[name];
    job.name = name;
    job.state = JOB_STATE_RENDER_QUEUE;
    job.frames = kRenderedDemoFrames;
    s.jobs[name].state = JOB_STATE_RENDER_QUEUE;
  }
  s.signInAnswer = [&s](HLV_CONTAINER* answer, const std::string&) { fillSignIn(answer, s); };
  s.queueAnswer = fillQueueStatus;
}
