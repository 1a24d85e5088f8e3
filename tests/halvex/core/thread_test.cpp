/*
 * Tests threads with names, locks with names, the clock readers and the stop request. Thread
 * bodies report through a shared Seen object or an atomic counter, and the test reads these after
 * a join, a future or a census has shown how far the threads have come. Waits that could hang
 * carry a time limit where the call offers one. The stop request is final for a process, so its
 * test runs in a child.
 */
#include <gtest/gtest.h>

#include <pthread.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <string>
#include <thread>

#include "halvex/core/clock.h"
#include "halvex/core/named_lock.h"
#include "halvex/core/stop.h"
#include "halvex/core/thread.h"
#include "tests/support/test_env.h"

namespace {

// Filled by recordNames in the new thread. It must outlive that thread's use of it, so the tests
// join or wait on done before leaving.
struct Seen {
  std::string ownName;
  std::string systemName;
  std::promise<void> done;
};

void* recordNames(void* argument) {
  auto* seen = static_cast<Seen*>(argument);
  seen->ownName = hlvThreadCurrentName();
  char name[32] = {};
  pthread_getname_np(pthread_self(), name, sizeof name);
  seen->systemName = name;
  // Signalled after both names are stored, because the detached test reads a name as soon as its
  // future is ready.
  seen->done.set_value();
  // Handing the argument back lets the joining test check that the result pointer comes through.
  return argument;
}

// A service loop as the system's own threads run one: a round, then a
// pause of an hour that the stop request cuts short.
void* serviceLoop(void* rounds) {
  // The pause's own result can be ignored, since this condition is checked again after each pause.
  while (!hlvStopRequested()) {
    ++*static_cast<std::atomic<int>*>(rounds);
    hlvSleepUnlessStopped(3600 * 1000);
  }
  return nullptr;
}

}  // namespace

TEST(Thread, JoinableThreadKeepsItsNameAndResult) {
  Seen seen;
  HLV_THREAD* thread = nullptr;
  ASSERT_EQ(hlvThreadCreate(&thread, "CONTAINER_OFFLOAD_FREE", nullptr, recordNames, &seen), 0);
  void* result = nullptr;
  ASSERT_EQ(hlvThreadJoin(thread, &result), 0);
  EXPECT_EQ(result, &seen);
  EXPECT_EQ(seen.ownName, "CONTAINER_OFFLOAD_FREE");
  // Linux limits a thread name to 15 characters plus a terminator, so the full name has to be kept
  // separately for hlvThreadCurrentName.
  EXPECT_EQ(seen.systemName, "CONTAINER_OFFLO") << "the system keeps 15 characters";
  // The test's own thread was not started through hlvThreadCreate and has an empty name.
  EXPECT_STREQ(hlvThreadCurrentName(), "");

  HLV_THREAD_ATTR attributes{1 << 20};
  Seen small;
  ASSERT_EQ(hlvThreadCreate(&thread, "SHORT", &attributes, recordNames, &small), 0);
  ASSERT_EQ(hlvThreadJoin(thread, nullptr), 0);
  EXPECT_EQ(small.systemName, "SHORT");
  EXPECT_NE(hlvThreadCreate(&thread, "NO_PROC", nullptr, nullptr, nullptr), 0);
  // The variable still held the handle joined above, so null here shows that a failed create
  // overwrites it.
  EXPECT_EQ(thread, nullptr);
}

TEST(Thread, DetachedThreadRuns) {
  Seen seen;
  auto done = seen.done.get_future();
  ASSERT_EQ(hlvThreadStart("CLOUD_HEARTBEAT_THREAD", recordNames, &seen), 0);
  // A detached thread cannot be joined, so the promise is the only sign that it ran. The ten
  // seconds turn a thread that never starts into a failed test instead of a hang.
  ASSERT_EQ(done.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(seen.ownName, "CLOUD_HEARTBEAT_THREAD");
}

TEST(NamedLock, NeverWaitsAndIsFreeAgainAfterRelease) {
  HLV_NAMED_LOCK* first = hlvNamedLockTry("farm.example", "pass 1");
  ASSERT_NE(first, nullptr);
  // Even the thread that holds the lock is refused, so the lock is not recursive. The second
  // argument plays no part in which lock is meant.
  EXPECT_EQ(hlvNamedLockTry("farm.example", "pass 2"), nullptr) << "taken twice gives null";
  // The async launch policy forces a separate thread; a deferred call would run in this one and
  // test nothing new.
  auto other = std::async(std::launch::async, [] { return hlvNamedLockTry("farm.example", nullptr); });
  EXPECT_EQ(other.get(), nullptr) << "other threads get null too, at once";
  HLV_NAMED_LOCK* unrelated = hlvNamedLockTry("other.example", nullptr);
  EXPECT_NE(unrelated, nullptr);
  hlvNamedLockRelease(first);
  HLV_NAMED_LOCK* again = hlvNamedLockTry("farm.example", nullptr);
  EXPECT_NE(again, nullptr);
  hlvNamedLockRelease(again);
  hlvNamedLockRelease(unrelated);
  hlvNamedLockRelease(nullptr);
  EXPECT_EQ(hlvNamedLockTry(nullptr, nullptr), nullptr);
}

class ClockTest : public HomeTest {};

TEST_F(ClockTest, SleepsFollowTheTimeScale) {
  // The fixture runs fixed waits 1000 times faster: 5 s become 5 ms.
  uint64_t start = hlvTickMs64();
  hlvSleepSeconds(5);
  hlvSleepMs(3000);
  uint64_t elapsed = hlvTickMs64() - start;
  // 5000 ms and 3000 ms become 5 and 3, so at least 8 ms must pass. The upper bound lies well
  // below the unscaled 8000 ms but leaves room for a busy machine.
  EXPECT_GE(elapsed, 8u);
  EXPECT_LT(elapsed, 4000u);
}

TEST(Clock, WallClockReaders) {
  time_t now = time(nullptr);
  EXPECT_NEAR(static_cast<double>(hlvTimeSeconds()), static_cast<double>(now), 2.0);
  EXPECT_NEAR(static_cast<double>(hlvTimeMs64() / 1000), static_cast<double>(now), 2.0);
  tm local{};
  localtime_r(&now, &local);
  // tm_yday counts from 0, while this function calls January 1 day 1.
  EXPECT_EQ(hlvTimeDayOfYear(), local.tm_yday + 1);

  timeval a{}, b{};
  ASSERT_EQ(hlvTimeOfDay(&a), 0);
  ASSERT_EQ(hlvTimeOfDay(&b), 0);
  EXPECT_NEAR(static_cast<double>(a.tv_sec), static_cast<double>(now), 2.0);
  // Seconds and microseconds are joined into one number, since tv_usec alone starts again at 0
  // every second. The LL suffix makes the product at least 64 bits wide.
  EXPECT_LE(a.tv_sec * 1000000LL + a.tv_usec, b.tv_sec * 1000000LL + b.tv_usec);
  EXPECT_EQ(hlvTimeOfDay(nullptr), -1);

  uint64_t t1 = hlvTickMs64();
  EXPECT_LE(t1, hlvTickMs64());
}

// The stop request ends the pauses at once, and the census sees the named
// detached threads leave. The request cannot be taken back, so the test
// runs in a child process.
TEST(ThreadStopDeathTest, TheStopRequestEndsPausedLoopsAndTheCensusSeesThemLeave) {
  // In this style the child starts the test program afresh instead of carrying on from a fork,
  // which matters as the body starts threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The counter is static because the detached threads can outlast the block. Waiting for three
  // rounds makes sure that each loop has begun before the 100 ms wait, which must time out while
  // they pause. After the stop request they must leave within ten seconds, and a new pause must
  // end at once. The findings go to stderr, where the parent matches them, and _Exit leaves
  // without running static destructors.
  EXPECT_EXIT(
      {
        static std::atomic<int> rounds{0};
        for (int i = 0; i < 3; ++i) hlvThreadStart("SERVICE_LOOP", serviceLoop, &rounds);
        const bool counted = hlvThreadsRunning("SERVICE_LOOP") == 3 && hlvThreadsRunning(nullptr) >= 3;
        while (rounds.load() < 3) std::this_thread::yield();
        const bool stillPausing = !hlvThreadsWaitEnded("SERVICE_LOOP", 100);
        hlvStopRequest();
        const bool ended = hlvThreadsWaitEnded("SERVICE_LOOP", 10000) && hlvThreadsRunning("SERVICE_LOOP") == 0;
        const bool noPause = !hlvSleepUnlessStopped(3600 * 1000);
        fprintf(stderr, "counted %d pausing %d ended %d later pauses %d\n", counted, stillPausing, ended, noPause);
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "counted 1 pausing 1 ended 1 later pauses 1");
}
