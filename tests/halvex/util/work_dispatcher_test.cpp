#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>

#include "halvex/util/sync/work_dispatcher.h"
#include "tests/support/wait.h"

namespace {

// Handlers that hold until the test lets them go.
struct Gate {
  std::mutex mutex;
  std::condition_variable cv;
  int released = 0;
  std::atomic<int> running{0};
  std::atomic<int> started{0};
  std::atomic<int> peak{0};

  void enter() {
    int now = ++running;
    ++started;
    int seen = peak.load();
    while (now > seen && !peak.compare_exchange_weak(seen, now)) {
    }
    std::unique_lock<std::mutex> lock(mutex);
    cv.wait(lock, [&] { return released > 0; });
    --released;
    --running;
  }
  void release(int count) {
    {
      std::lock_guard<std::mutex> lock(mutex);
      released += count;
    }
    cv.notify_all();
  }
};

TEST(WorkDispatcherTest, AtMostTheLimitRunAndTheNextStartsWhenOneEnds) {
  Gate gate;
  {
    hlvWorkDispatcher<int> dispatcher(5);
    dispatcher.registerHandler(0, [&](int&) { gate.enter(); });
    for (int i = 0; i < 7; ++i) dispatcher.post(0, i);
    ASSERT_EVENTUALLY(gate.started.load() == 5);
    EXPECT_EQ(dispatcher.queued(), 2u);
    EXPECT_EQ(gate.started.load(), 5) << "no sixth handler while five run";
    gate.release(1);
    ASSERT_EVENTUALLY(gate.started.load() == 6);
    EXPECT_EQ(dispatcher.queued(), 1u);
    gate.release(6);
  }
  EXPECT_EQ(gate.started.load(), 7);
  EXPECT_EQ(gate.peak.load(), 5);
}

TEST(WorkDispatcherTest, ATaskWaitsForTheRegistrationOfItsKey) {
  std::atomic<int> ran{0};
  hlvWorkDispatcher<std::shared_ptr<int>> dispatcher(5);
  dispatcher.registerHandler(1, [&](std::shared_ptr<int>&) { ran += 1; });
  dispatcher.post(7, std::make_shared<int>(70));
  dispatcher.post(1, std::make_shared<int>(10));
  ASSERT_EVENTUALLY(ran.load() == 1);
  EXPECT_EQ(dispatcher.queued(), 1u) << "the key without a handler stays queued";

  EXPECT_FALSE(dispatcher.registerHandler(7, nullptr));
  EXPECT_EQ(dispatcher.queued(), 1u);
  std::atomic<int> value{0};
  EXPECT_TRUE(dispatcher.registerHandler(7, [&](std::shared_ptr<int>& item) { value = *item; }));
  ASSERT_EVENTUALLY(value.load() == 70);
}

TEST(WorkDispatcherTest, AThrowingHandlerDoesNotStopTheDispatcher) {
  std::atomic<int> ran{0};
  hlvWorkDispatcher<int> dispatcher(1);
  dispatcher.registerHandler(0, [&](int& item) {
    ran += 1;
    if (item == 0) throw std::runtime_error("refused");
    if (item == 1) throw 42;
  });
  for (int i = 0; i < 3; ++i) dispatcher.post(0, i);
  ASSERT_EVENTUALLY(ran.load() == 3);
  ASSERT_EVENTUALLY(dispatcher.active() == 0);
}

TEST(WorkDispatcherTest, DestructionRunsEveryQueuedTask) {
  std::atomic<int> ran{0};
  auto kept = std::make_shared<int>(0);
  {
    hlvWorkDispatcher<std::shared_ptr<int>> dispatcher(2);
    dispatcher.registerHandler(0, [&](std::shared_ptr<int>&) { ran += 1; });
    for (int i = 0; i < 50; ++i) dispatcher.post(0, kept);
    dispatcher.post(9, kept);  // no handler ever: dropped at the end
  }
  EXPECT_EQ(ran.load(), 50);
  EXPECT_EQ(kept.use_count(), 1) << "every item was released";
}

TEST(WorkDispatcherTest, ALimitOfZeroMeansOnePerHardwareThread) {
  hlvWorkDispatcher<int> dispatcher(0);
  EXPECT_GE(dispatcher.limit(), 1u);
}

}  // namespace
