// Release through the background thread, the backlog limit and the tracker.

#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "container_fixture.h"
#include "halvex/container/container_internal.h"
#include "halvex/core/log.h"
#include "halvex/core/settings.h"
#include "tests/support/test_env.h"

namespace {

HLV_CONTAINER* small() {
  HLV_CONTAINER* c = hlvContainerCreate(2);
  hlvContainerDeclare(c, 0x70000);
  hlvContainerSet(c, 0x70000, "release me");
  return c;
}

// The release thread is shared by the whole process (and by other tests
// running in it), so counts are taken relative to a drained start.
TEST(ContainerFree, TwoHundredThousandDrainThroughTheThread) {
  _hlvContainerFreeDrain();
  size_t live = _hlvContainerLiveCount();
  for (int i = 0; i < 200000; ++i) ASSERT_EQ(hlvContainerFree(small()), 1);
  EXPECT_EQ(_hlvContainerLiveCount(), live);
  _hlvContainerFreeDrain();
  EXPECT_EQ(_hlvContainerFreePending(), 0u);
}

TEST(ContainerFree, PastTheBacklogLimitReleasesAtOnce) {
  _hlvContainerFreeDrain();
  ASSERT_EQ(hlvContainerFree(small()), 1);  // the thread is running from here on
  _hlvContainerFreeDrain();
  _hlvContainerFreeHold(1);
  for (int i = 0; i < 200000; ++i) hlvContainerFree(small());
  // 99,999 may wait, one more joins them; everything after that went at once.
  EXPECT_EQ(_hlvContainerFreePending(), 100000u);
  _hlvContainerFreeHold(0);
  _hlvContainerFreeDrain();
  EXPECT_EQ(_hlvContainerFreePending(), 0u);
}

TEST(ContainerFree, QueuedContainersAreRefusedByEveryCall) {
  _hlvContainerFreeDrain();
  _hlvContainerFreeHold(1);
  HLV_CONTAINER* c = small();
  ASSERT_EQ(hlvContainerFree(c), 1);
  // Still allocated while it waits, so these reads are defined: all refuse.
  EXPECT_EQ(hlvContainerInternalGetStr(c, 0x70000), nullptr);
  EXPECT_EQ(hlvContainerFree(c), 0) << "a second release must not queue it twice";
  _hlvContainerFreeHold(0);
  _hlvContainerFreeDrain();
  EXPECT_EQ(hlvContainerFree(nullptr), 0);
}

// A run released in one call: refused entries (null, one already queued,
// one listed twice) are skipped, the rest wait together and drain; past the
// backlog limit the remainder goes at once.
TEST(ContainerFree, ARunReleasedTogetherSkipsWhatIsRefused) {
  _hlvContainerFreeDrain();
  size_t live = _hlvContainerLiveCount();
  _hlvContainerFreeHold(1);
  HLV_CONTAINER* queuedAlready = small();
  ASSERT_EQ(hlvContainerFree(queuedAlready), 1);
  HLV_CONTAINER* a = small();
  HLV_CONTAINER* b = small();
  HLV_CONTAINER* run[] = {a, nullptr, queuedAlready, b, a};
  EXPECT_EQ(hlvContainerFreeAll(run, std::size(run)), 2u);
  EXPECT_EQ(_hlvContainerFreePending(), 3u);
  EXPECT_EQ(hlvContainerFreeAll(nullptr, 3), 0u);
  _hlvContainerFreeHold(0);
  _hlvContainerFreeDrain();
  EXPECT_EQ(_hlvContainerLiveCount(), live);

  hlvSettingOverride(HLV_SETTING_CONTAINER_FREE_QUEUE_LIMIT, "9");
  _hlvContainerFreeHold(1);
  std::vector<HLV_CONTAINER*> many;
  for (int i = 0; i < 25; ++i) many.push_back(small());
  EXPECT_EQ(hlvContainerFreeAll(many.data(), many.size()), 25u);
  EXPECT_EQ(_hlvContainerFreePending(), 10u);  // as ten single releases would leave
  _hlvContainerFreeHold(0);
  _hlvContainerFreeDrain();
  hlvSettingOverride(HLV_SETTING_CONTAINER_FREE_QUEUE_LIMIT, nullptr);
  EXPECT_EQ(_hlvContainerLiveCount(), live);
}

struct Captured {
  static std::string lines;
  static void observe(const char*, int, int, const char*, const char*, const char* message, void*) {
    lines += message;
  }
};
std::string Captured::lines;

class ContainerTracker : public HomeTest {};

TEST_F(ContainerTracker, RefusesADoubleReleaseAndNamesTheCaller) {
  HLV_LOG* log = hlvLogCreate("tracker", home().c_str(), 0);
  HLV_LOG* previous = hlvLogGetDefault();
  hlvLogSetDefault(log);
  hlvContainerDebugEnable(1);
  HLV_CONTAINER* c = small();
  ASSERT_EQ(hlvContainerFree(c), 1);
  _hlvContainerFreeDrain();  // destroyed now: only the tracker knows it was ours
  Captured::lines.clear();
  hlvLogSetCallback(log, Captured::observe, nullptr);
  EXPECT_EQ(hlvContainerFree(c, "caller.cpp", 42), 0);
  hlvContainerDebugEnable(0);
  hlvLogSetDefault(previous);
  hlvLogDestroy(log);
  EXPECT_NE(Captured::lines.find("MEMORY_WATCH: Error: "), std::string::npos) << Captured::lines;
  EXPECT_NE(Captured::lines.find("caller.cpp:42"), std::string::npos) << Captured::lines;
}

}  // namespace
