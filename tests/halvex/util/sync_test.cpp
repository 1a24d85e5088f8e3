#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "halvex/util/sync/machine.h"
#include "halvex/util/sync/safe_queue.h"
#include "halvex/util/sync/semaphore.h"
#include "halvex/util/sync/sharded_map.h"
#include "halvex/util/sync/timing.h"
#include "tests/support/test_env.h"
#include "tests/support/wait.h"

TEST(CountGate, NeverExceedsItsLimitUnderContention) {
  hlvCountGate gate(4);
  std::atomic<int> inside{0};
  std::atomic<int> worst{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 32; ++t) {
    threads.emplace_back([&] {
      for (int round = 0; round < 50; ++round) {
        gate.acquire();
        int now = ++inside;
        int seen = worst.load();
        while (now > seen && !worst.compare_exchange_weak(seen, now)) {
        }
        std::this_thread::yield();
        --inside;
        gate.release();
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_LE(worst.load(), 4);
  EXPECT_LE(gate.highest(), 4u);
  EXPECT_GE(gate.highest(), 1u);
  EXPECT_EQ(gate.count(), 0u);
  EXPECT_FALSE(gate.isFull());
}

TEST(CountGate, FullAtLimitAndAStrayReleaseDoesNotUnderflow) {
  hlvCountGate gate(2);
  gate.release();
  EXPECT_EQ(gate.count(), 0u);
  gate.acquire();
  gate.acquire();
  EXPECT_TRUE(gate.isFull());
  gate.release();
  EXPECT_FALSE(gate.isFull());
}

TEST(WaitContext, WakesItsWaiterWithTheValueSet) {
  struct Answer : hlvWaitContext {
    std::string reply;
  };
  auto context = std::make_shared<Answer>();
  std::thread answering([context] {
    context->reply = "done";
    context->setValue(0xFFFFFFFFFFFFFFF0ull);
    context->signal();
  });
  context->wait();
  EXPECT_EQ(context->value(), 0xFFFFFFFFFFFFFFF0ull);
  EXPECT_EQ(context->reply, "done");
  answering.join();
}

TEST(Semaphore, CountsSignalsBeforeWaits) {
  hlvSemaphore sem(1);
  sem.signal();
  sem.wait();
  sem.wait();  // both counts are there: neither wait blocks
  SUCCEED();
}

TEST(IntervalStamp, ExpiresAfterTheIntervalAndResets) {
  hlvIntervalStamp stamp;
  EXPECT_FALSE(hlvIntervalExpired(&stamp, 10000));
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_TRUE(hlvIntervalExpired(&stamp, 1));
  hlvIntervalReset(&stamp);
  EXPECT_FALSE(hlvIntervalExpired(&stamp, 10000));
  EXPECT_FALSE(hlvIntervalExpired(nullptr, 0));
}

TEST(Stopwatch, MeasuresWhileRunningAndFreezesWhenStopped) {
  hlvStopwatch watch;
  EXPECT_EQ(watch.elapsedUs(), 0u);
  watch.start();
  std::this_thread::sleep_for(std::chrono::milliseconds(3));
  EXPECT_GE(watch.elapsedUs(), 3000u);
  watch.stop();
  uint64_t frozen = watch.elapsedUs();
  std::this_thread::sleep_for(std::chrono::milliseconds(2));
  EXPECT_EQ(watch.elapsedUs(), frozen);
  EXPECT_NEAR(watch.elapsedSec(), frozen / 1e6, 1e-6);
}

TEST(Stopwatch, TextIsHoursMinutesSecondsMillis) {
  struct Case {
    int64_t us;
    const char* text;
  } cases[] = {
      {0, "0:00:00.000"},
      {-5, "0:00:00.000"},
      {999, "0:00:00.000"},
      {1500, "0:00:00.001"},
      {61'234'000, "0:01:01.234"},
      {3'600'000'000, "1:00:00.000"},
      {(27LL * 3600 + 59 * 60 + 9) * 1'000'000 + 7'000, "27:59:09.007"},
  };
  for (const auto& c : cases) EXPECT_EQ(_hlvElapsedText(c.us), c.text) << c.us;
}

TEST(SafeVector, PopOnEmptyThrowsTheExactText) {
  hlvFileQueue queue;
  try {
    queue.pop();
    FAIL() << "no exception";
  } catch (const std::out_of_range& e) {
    EXPECT_STREQ(e.what(), "hlvSafeVector::exception. Cannot remove from an empty vector.");
  }
  std::u16string item;
  EXPECT_FALSE(queue.tryPop(item));
}

TEST(SafeVector, KeepsOrderAndCountsPushesAndBytes) {
  hlvSafeVector<std::string> queue;
  queue.push("a", 10);
  queue.push("b", 0);
  queue.push("c", 5);
  EXPECT_EQ(queue.pop(), "a");
  EXPECT_EQ(queue.pop(), "b");
  EXPECT_EQ(queue.pop(), "c");
  EXPECT_EQ(queue.size(), 0u);
  EXPECT_EQ(queue.pushedCount(), 3u);
  EXPECT_EQ(queue.totalBytes(), 15u);
  queue.push("d", 1);
  queue.clear();
  EXPECT_EQ(queue.size(), 0u);
  EXPECT_EQ(queue.pushedCount(), 4u);
}

TEST(SafeVector, PollingConsumerDrainsItemsLeftAtClose) {
  hlvSafeVector<int> queue;
  queue.push(1);
  queue.push(2);
  queue.close();
  std::vector<int> taken;
  std::thread consumer([&] {
    while (!(queue.isClosed() && queue.size() == 0)) {
      int item;
      if (queue.tryPop(item)) taken.push_back(item);
    }
  });
  consumer.join();
  EXPECT_EQ(taken, (std::vector<int>{1, 2}));
}

TEST(SafeVector, BlockedWaiterWakesOnPushAndShuffleKeepsItems) {
  hlvSafeVector<int> queue;
  std::atomic<bool> consumerHoldsTheLock{false};
  std::thread producer([&] {
    // A push needs the queue's lock, which the consumer gives up only by waiting.
    waitUntil([&] { return consumerHoldsTheLock.load(); });
    for (int i = 0; i < 100; ++i) queue.push(i);
  });
  {
    std::unique_lock<std::mutex> lock(queue.mutex());
    consumerHoldsTheLock = true;
    queue.waitNotEmpty(lock);
    EXPECT_FALSE(queue.itemsLocked().empty());
  }
  producer.join();
  queue.shuffle();
  std::vector<int> all;
  int item;
  while (queue.tryPop(item)) all.push_back(item);
  std::sort(all.begin(), all.end());
  ASSERT_EQ(all.size(), 100u);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(all[i], i);
}

TEST(SafeMap, RemoveValueFindAndGet) {
  hlvSafeMap<std::string, std::vector<std::shared_ptr<int>>> map;
  auto only = std::make_shared<int>(1);
  auto twin = std::make_shared<int>(1);  // equal value, other object
  map.append("k", only);
  EXPECT_TRUE(map.removeValue("k", twin));
  EXPECT_EQ(map.get("k").size(), 1u);
  EXPECT_TRUE(map.removeValue("k", only));
  EXPECT_FALSE(map.contains("k"));
  EXPECT_FALSE(map.removeValue("k", only));

  EXPECT_FALSE(map.find("absent").has_value());
  EXPECT_TRUE(map.get("absent").empty());
  EXPECT_EQ(map.size(), 0u);
  map.set("a", {only});
  map.set("a", {only, twin});
  EXPECT_EQ(map.find("a")->size(), 2u);
  EXPECT_EQ(map.keys(), std::vector<std::string>{"a"});
  map.erase("a");
  EXPECT_EQ(map.size(), 0u);
}

// The batch forms hand over several items under one lock, as single calls
// would one after the other.
TEST(SafeQueues, BatchesKeepOrderCountsAndExistingKeys) {
  hlvSafeVector<std::string> queue;
  queue.push("a", 1);
  std::vector<std::pair<std::string, uint64_t>> more = {{"b", 2}, {"c", 3}};
  queue.pushAll(more);
  EXPECT_TRUE(more.empty());
  EXPECT_EQ(queue.pushedCount(), 3u);
  EXPECT_EQ(queue.totalBytes(), 6u);
  std::vector<std::string> order;
  std::string item;
  while (queue.tryPop(item)) order.push_back(item);
  EXPECT_EQ(order, (std::vector<std::string>{"a", "b", "c"}));

  hlvSafeMap<std::string, std::vector<int>> map;
  map.append("both", 1);
  std::unordered_map<std::string, std::vector<int>> local = {{"both", {2, 3}}, {"new", {4}}};
  map.mergeAll(local);
  EXPECT_TRUE(local.empty());
  EXPECT_EQ(map.get("both"), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(map.get("new"), std::vector<int>{4});
  EXPECT_EQ(map.size(), 2u);
}

// Threads merging at once lose no element: a key's elements from one
// thread keep their order, and a key goes once its last element does.
TEST(ShardedMap, ConcurrentMergesKeepEveryElement) {
  hlvShardedMap<std::string, std::vector<int>> map;
  constexpr int kThreads = 4, kKeys = 500;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&map, t] {
      for (int round = 0; round < 2; ++round) {
        std::unordered_map<std::string, std::vector<int>> local;
        for (int k = 0; k < kKeys; ++k) local["k" + std::to_string(k)].push_back(t * 10 + round);
        local["own" + std::to_string(t)].push_back(round);
        map.mergeAll(local);
        EXPECT_TRUE(local.empty());
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(map.size(), static_cast<size_t>(kKeys + kThreads));
  EXPECT_EQ(map.keys().size(), map.size());
  for (int k = 0; k < kKeys; ++k) {
    std::vector<int> values = map.get("k" + std::to_string(k));
    ASSERT_EQ(values.size(), 2u * kThreads);
    for (int t = 0; t < kThreads; ++t) {
      auto first = std::find(values.begin(), values.end(), t * 10);
      EXPECT_LT(first, std::find(values.begin(), values.end(), t * 10 + 1)) << k;
    }
  }
  EXPECT_EQ(map.get("own2"), (std::vector<int>{0, 1}));

  map.append("own2", 0);
  EXPECT_TRUE(map.removeValue("own2", 0));
  EXPECT_EQ(map.get("own2"), std::vector<int>{1});
  EXPECT_TRUE(map.removeValue("own2", 1));
  EXPECT_FALSE(map.removeValue("own2", 1));
  map.erase("k0");
  EXPECT_TRUE(map.get("k0").empty());
  EXPECT_EQ(map.size(), static_cast<size_t>(kKeys + kThreads - 2));
  map.clear();
  EXPECT_EQ(map.size(), 0u);
}

class SystemMutexTest : public HomeTest {};

TEST_F(SystemMutexTest, SerialisesHoldersAcrossThreads) {
  ASSERT_TRUE(hlvSystemMutexLock("ClientSyncFileCreate"));
  std::atomic<bool> secondHasIt{false};
  std::thread second([&] {
    ASSERT_TRUE(hlvSystemMutexLock("ClientSyncFileCreate"));
    secondHasIt = true;
    hlvSystemMutexUnlock("ClientSyncFileCreate");
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(secondHasIt.load());
  EXPECT_TRUE(hlvSystemMutexUnlock("ClientSyncFileCreate"));
  second.join();
  EXPECT_TRUE(secondHasIt.load());
  EXPECT_FALSE(hlvSystemMutexUnlock("ClientSyncFileCreate"));
}

TEST_F(SystemMutexTest, NamesStayInsideTheLockFolder) {
  ASSERT_TRUE(hlvSystemMutexLock("../../escape/x"));
  EXPECT_TRUE(hlvSystemMutexUnlock("../../escape/x"));
  EXPECT_EQ(runTestCommand("ls " + home() + "/locks"), "_.._.._escape_x.lock\n");
  EXPECT_FALSE(hlvSystemMutexLock(nullptr));
}

TEST(Machine, HardwareThreadsAndUptime) {
  EXPECT_GE(hlvHardwareThreads(), 1u);
  double uptime = hlvProcessUptimeSec();
  EXPECT_GE(uptime, 0.0);
  EXPECT_LT(uptime, 3600.0);
}

// The priority is the calling thread's own: the others keep theirs.
TEST(Machine, LowerPriorityAppliesToTheCallingThreadOnly) {
  auto nice = [] { return getpriority(PRIO_PROCESS, static_cast<id_t>(gettid())); };
  const int mine = nice();
  int before = 0, after = 0, capped = 0;
  bool lowered = false, cappedOk = false;
  std::thread helper([&] {
    before = nice();
    lowered = hlvThreadLowerPriority(3);
    after = nice();
    cappedOk = hlvThreadLowerPriority(40);
    capped = nice();
  });
  helper.join();
  EXPECT_TRUE(lowered);
  EXPECT_EQ(after, std::min(19, before + 3));
  EXPECT_TRUE(cappedOk);
  EXPECT_EQ(capped, 19);
  EXPECT_EQ(nice(), mine);
  EXPECT_TRUE(hlvThreadLowerPriority(0));
  EXPECT_FALSE(hlvThreadLowerPriority(-1));
  EXPECT_EQ(nice(), mine);
}
