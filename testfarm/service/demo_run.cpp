// The demo run's farm: what a new user of scripts/run.sh sees once the
// client has signed in with the demo account. The farm has a name and two
// render queues, and its sign-in answer names the studio, lets the session
// see its credits and offers two locales; the account has a few jobs in the
// queues, credits, transfer volumes and an open submit window.
#include <cstring>

#include "halvex/container/container.h"
#include "halvex/core/clock.h"
#include "testfarm/service/service_support.h"

namespace {

// Sign-in answer.
constexpr HLV_CONTAINER_OID kFarmName = 0x70013, kFarmId = 0x70014, kQueueMask = 0x1004C, kQueueNames = 0x6004D,
                            kLeases = 0x6000D, kLeaseId = 0x70000, kLeaseName = 0x70002, kStudioName = 0x70011,
                            kSessionFlags = 0x1000B, kLocale = 0x70057, kLocales = 0x70059;
// The session may see its credits.
constexpr uint32_t kShowCredits = 0x2;
const char* const kDemoLocale = "en_US";
const char* const kDemoLocales = "English|en_US;Deutsch|de_DE";
// Queue-status answer.
constexpr HLV_CONTAINER_OID kFlags = 0x10002, kServerTime = 0x10003, kWindowStart = 0x10004, kWindowEnd = 0x10005,
                            kCreditsUsed = 0x8001e, kCreditTotal = 0x10015, kIngressUsed = 0xa0035,
                            kEgressUsed = 0xa0036, kIngressLimit = 0xa0039, kDashboard = 0x6001d;
constexpr uint32_t kRemainingCredits = 0x4;
// The dashboard and its job records.
constexpr HLV_CONTAINER_OID kDashQueueMask = 0x10000, kDashColumns = 0x10001, kDashFullHeight = 0x10002,
                            kDashJobs = 0x60003;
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
  hlvContainerSet(answer, kFarmName, "Demo Farm");
  hlvContainerSet(answer, kFarmId, "demo-farm");
  // The demo studio's name is its id, as its stored login names it.
  hlvContainerSet(answer, kStudioName, s.cid.c_str());
  hlvContainerFlagSet2(answer, kSessionFlags, kShowCredits);
  hlvContainerSet(answer, kLocale, kDemoLocale);
  hlvContainerSet(answer, kLocales, kDemoLocales);
  hlvContainerSet(answer, kQueueMask, kDemoQueues);
  char names[25][32] = {};
  for (size_t i = 0; i < std::size(kDemoQueueNames); ++i) std::strcpy(names[i], kDemoQueueNames[i]);
  hlvContainerBinarySet(answer, kQueueNames, names, sizeof names);
  testFarmSetTable(answer, kLeases, {testFarmRecord(testFarmMake({{kLeaseId, s.lid.c_str()}, {kLeaseName, "Demo lease"}}))});
}

HLV_CONTAINER* dashboard() {
  std::vector<TestFarmRecord> jobs;
  for (const DemoJob& job : kDemoJobs)
    jobs.push_back(testFarmRecord(testFarmMake({{0x70000, job.name},
                                                {0x10001, job.queue},
                                                {0x10002, job.position},
                                                {0x10004, job.percent},
                                                {0x10005, job.flags}})));
  HLV_CONTAINER* board = hlvContainerCreate(hlvContainerOidIndex(kDashJobs) + 1);
  const std::pair<HLV_CONTAINER_OID, uint32_t> numbers[] = {
      {kDashQueueMask, kDemoQueues}, {kDashColumns, 2}, {kDashFullHeight, 4}};
  for (const auto& [oid, value] : numbers) {
    hlvContainerDeclare(board, oid);
    hlvContainerSet(board, oid, value);
  }
  hlvContainerDeclare(board, kDashJobs);
  testFarmSetTable(board, kDashJobs, jobs);
  return board;
}

void fillQueueStatus(HLV_CONTAINER* answer) {
  const uint32_t now = hlvTimeSeconds();
  const std::pair<HLV_CONTAINER_OID, TestFarmValue> values[] = {
      {kFlags, kRemainingCredits},       {kServerTime, now},
      {kWindowStart, now - 3600},        {kWindowEnd, now + 3 * 86400},
      {kCreditsUsed, kCreditsUsedValue}, {kCreditTotal, kCreditTotalValue},
      {kIngressUsed, 3 * kGiB},          {kEgressUsed, kGiB + kGiB / 2},
      {kIngressLimit, 100 * kGiB}};
  for (const auto& [oid, value] : values) {
    hlvContainerDeclare(answer, oid);
    testFarmSet(answer, oid, value);
  }
  HLV_CONTAINER* board = dashboard();
  hlvContainerDeclare(answer, kDashboard);
  hlvContainerBinarySetCon(answer, kDashboard, board);
  hlvContainerFree(board);
}

}  // namespace

void testFarmSeedDemoRun(TestFarmServiceState& s) {
  for (const DemoJob& job : kDemoJobs) s.jobs[job.name].state = job.state;
  s.signInAnswer = [&s](HLV_CONTAINER* answer, const std::string&) { fillSignIn(answer, s); };
  s.queueAnswer = fillQueueStatus;
}
