/*
 * Checks the linked list and its queue form: walking under a lock, removal during a walk, blocking
 * on the mutex and semaphore, ownership of items, and null handles. A walk locks the list, steps a
 * position that starts at null, and unlocks; locking an empty list returns 0 and must not be
 * followed by an unlock. In a queue each add also posts a semaphore, so a consumer first waits and
 * then pops the head. A shared counter in the item-free function tells items freed by the list
 * from items handed back.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

#include "halvex/core/list.h"

namespace {

int g_freed = 0;
// Only frees made by the list itself come through here; a plain delete in a test leaves the
// counter alone.
void countFree(void* item) {
  ++g_freed;
  delete static_cast<int*>(item);
}

// A list of heap ints 0..n-1 that counts what its item-free function frees.
struct IntList {
  explicit IntList(int n) : list(hlvListCreate(countFree)) {
    // The counter is global and restarts with each IntList, so only one of these lists should be
    // alive at a time.
    g_freed = 0;
    for (int i = 0; i < n; ++i) hlvListAdd(list, new int(i));
  }
  // g_freed keeps its value after this, so a test can read it once the list is gone.
  ~IntList() { hlvListDestroy(list); }
  std::vector<int> values() {
    std::vector<int> out;
    HLV_LIST_POS pos = nullptr;
    // An empty list gives 0 here and holds no lock, so both the walk and the unlock are skipped.
    if (hlvListLock(list)) {
      while (void* item = hlvListNext(list, &pos)) out.push_back(*static_cast<int*>(item));
      hlvListUnlock(list);
    }
    return out;
  }
  HLV_LIST* list;
};

}  // namespace

TEST(List, RemoveCurrentKeepsOrderAndFreesNothing) {
  struct Case {
    const char* name;
    int size;
    int removeValue;
    std::vector<int> left;
  };
  const Case cases[] = {
      {"first", 4, 0, {1, 2, 3}},
      {"middle", 4, 2, {0, 1, 3}},
      {"last", 4, 3, {0, 1, 2}},
      {"only", 1, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IntList ints(c.size);
    std::vector<int> visited;
    int* removed = nullptr;
    HLV_LIST_POS pos = nullptr;
    ASSERT_EQ(hlvListLock(ints.list), 1);
    while (void* item = hlvListNext(ints.list, &pos)) {
      int value = *static_cast<int*>(item);
      visited.push_back(value);
      if (value == c.removeValue) {
        // Takes out the item that hlvListNext just returned and sets pos so that the next step
        // yields its follower. Removing 2 from 0..3 still visits 0, 1, 2, 3 and leaves 0, 1, 3.
        removed = static_cast<int*>(hlvListRemoveCurrent(ints.list, &pos));
        EXPECT_EQ(removed, item);
      }
    }
    hlvListUnlock(ints.list);
    std::vector<int> all;
    for (int i = 0; i < c.size; ++i) all.push_back(i);
    EXPECT_EQ(visited, all) << "the walk goes on after the removal";
    EXPECT_EQ(ints.values(), c.left);
    EXPECT_EQ(hlvListCount(ints.list), c.left.size());
    EXPECT_EQ(g_freed, 0);
    // The list still links correctly at both ends after the removal.
    hlvListAdd(ints.list, new int(10));
    hlvListAddHead(ints.list, new int(-1));
    std::vector<int> expected = c.left;
    expected.insert(expected.begin(), -1);
    expected.push_back(10);
    EXPECT_EQ(ints.values(), expected);
    // The list gave the item up, so it belongs to the test. It stays alive until here because its
    // pointer was still being compared in the walk.
    delete removed;
  }
}

TEST(List, RemovingEveryItemDuringOneWalk) {
  IntList ints(5);
  std::vector<int> visited;
  HLV_LIST_POS pos = nullptr;
  ASSERT_TRUE(hlvListLock(ints.list));
  while (void* item = hlvListNext(ints.list, &pos)) {
    visited.push_back(*static_cast<int*>(item));
    // Deleting at once is fine, since pos no longer refers to the removed item.
    delete static_cast<int*>(hlvListRemoveCurrent(ints.list, &pos));
  }
  hlvListUnlock(ints.list);
  EXPECT_EQ(visited, (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_EQ(hlvListCount(ints.list), 0u);
  EXPECT_EQ(hlvListPopHead(ints.list), nullptr);
  EXPECT_EQ(g_freed, 0);
}

TEST(List, LockTakesTheMutexOnlyWhenNotEmpty) {
  // With no free function the list does not own its items, so the address of a local can be added,
  // even twice.
  HLV_LIST* list = hlvListCreate(nullptr);
  int a = 1;
  ASSERT_EQ(hlvListLock(list), 0);
  // No lock is held now: another thread can add at once.
  auto adder = std::async(std::launch::async, [&] { hlvListAdd(list, &a); });
  ASSERT_EQ(adder.wait_for(std::chrono::seconds(10)), std::future_status::ready);

  ASSERT_EQ(hlvListLock(list), 1);
  std::atomic<bool> added{false};
  auto blocked = std::async(std::launch::async, [&] {
    hlvListAdd(list, &a);
    added = true;
  });
  // The timeout is the expected result: the adder is stuck on the mutex that this thread holds.
  EXPECT_EQ(blocked.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
  EXPECT_FALSE(added);
  // The unlock has to come before the wait below, or both threads would wait for each other.
  hlvListUnlock(list);
  blocked.wait();
  EXPECT_EQ(hlvListCount(list), 2u);
  hlvListDestroy(list);
}

TEST(List, QueueDeliversEveryItemExactlyOnce) {
  constexpr int kProducers = 4;
  constexpr int kConsumers = 4;
  constexpr int kPerProducer = 20000;
  constexpr int kItems = kProducers * kPerProducer;
  HLV_LIST* queue = hlvListCreateQueue(nullptr);
  std::vector<int> items(kItems);
  std::vector<std::atomic<int>> seen(kItems);
  // The address of stop marks the end for a consumer. It lies outside items, so it must be
  // recognised before the index is computed from the pointer.
  int stop = 0;

  std::vector<std::thread> threads;
  for (int c = 0; c < kConsumers; ++c) {
    threads.emplace_back([&] {
      for (;;) {
        // Each wait uses up one post and is paired with exactly one pop. That pairing keeps the
        // head from being empty after a wake-up.
        ASSERT_EQ(hlvListWait(queue), 1);
        void* item = hlvListPopHead(queue);
        ASSERT_NE(item, nullptr) << "every post stands for one item";
        if (item == &stop) return;
        seen[static_cast<int*>(item) - items.data()]++;
      }
    });
  }
  std::vector<std::thread> producers;
  for (int p = 0; p < kProducers; ++p) {
    producers.emplace_back([&, p] {
      for (int i = 0; i < kPerProducer; ++i) {
        int index = p * kPerProducer + i;
        // Odd numbers go to the tail and even ones to the head, so both ways of adding must post.
        if (i % 2) {
          hlvListAdd(queue, &items[index]);
        } else {
          hlvListAddHead(queue, &items[index]);
        }
      }
    });
  }
  for (auto& t : producers) t.join();
  // The stop marks are added at the tail after all producers have finished, so every real item is
  // popped first. Four marks for four consumers let each one take a mark and leave.
  for (int c = 0; c < kConsumers; ++c) hlvListAdd(queue, &stop);
  for (auto& t : threads) t.join();

  // Wrong counts are summed and checked once, instead of making 80000 separate checks.
  int wrong = 0;
  for (int i = 0; i < kItems; ++i) wrong += seen[i] != 1;
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(hlvListCount(queue), 0u);
  EXPECT_EQ(hlvListWaitMs(queue, 1), 0) << "no post left over";
  hlvListDestroy(queue);
}

TEST(List, FreeingRemovalAndLookup) {
  IntList ints(3);
  void* first = hlvListPeekHead(ints.list);
  EXPECT_EQ(*static_cast<int*>(first), 0);
  EXPECT_EQ(hlvListFind(ints.list, first), first);
  int stranger = 0;
  EXPECT_EQ(hlvListFind(ints.list, &stranger), nullptr);
  EXPECT_EQ(hlvListRemove(ints.list, &stranger), nullptr);
  EXPECT_EQ(hlvListRemoveItem(ints.list, &stranger), 0);

  // Remove hands the item back, RemoveItem frees it.
  int* taken = static_cast<int*>(hlvListRemove(ints.list, first));
  EXPECT_EQ(g_freed, 0);
  delete taken;
  void* second = hlvListPeekHead(ints.list);
  EXPECT_EQ(hlvListRemoveItem(ints.list, second), 1);
  EXPECT_EQ(g_freed, 1);
  EXPECT_EQ(ints.values(), (std::vector<int>{2}));

  hlvListAdd(ints.list, nullptr);  // ignored
  hlvListAdd(ints.list, new int(3));
  // The null was ignored, so items 2 and 3 are left to clear, and g_freed goes from 1 to 3.
  EXPECT_EQ(hlvListClear(ints.list), 2u);
  EXPECT_EQ(g_freed, 3);
  hlvListAdd(ints.list, new int(4));  // still usable after clearing
  EXPECT_EQ(hlvListCountUnlocked(ints.list), 1u);
  EXPECT_EQ(hlvListItemFree(ints.list), &countFree);
}

TEST(List, DestroyFreesWhatIsLeft) {
  { IntList ints(3); }
  EXPECT_EQ(g_freed, 3);
}

TEST(List, NullHandlesAndListsWithoutSemaphore) {
  int a = 0;
  HLV_LIST_POS pos = nullptr;
  // Adding to a null list returns 1, while the other calls below return 0 or null.
  EXPECT_EQ(hlvListAdd(nullptr, &a), 1);
  EXPECT_EQ(hlvListCount(nullptr), 0u);
  EXPECT_EQ(hlvListLock(nullptr), 0);
  EXPECT_EQ(hlvListNext(nullptr, &pos), nullptr);
  EXPECT_EQ(hlvListPopHead(nullptr), nullptr);
  EXPECT_EQ(hlvListClear(nullptr), 0u);
  EXPECT_EQ(hlvListWait(nullptr), 0);
  hlvListUnlock(nullptr);
  hlvListDestroy(nullptr);

  HLV_LIST* plain = hlvListCreate(nullptr);
  // A plain list has no semaphore, so post and wait fail at once and the wait does not block.
  EXPECT_EQ(hlvListPost(plain), 0);
  EXPECT_EQ(hlvListWait(plain), 0);
  hlvListDestroy(plain);

  HLV_LIST* queue = hlvListCreateQueue(nullptr);
  EXPECT_EQ(hlvListWaitMs(queue, 5), 0);
  // A bare post lets one wait succeed with no item in the list. The wait after it uses that post
  // up, so the later wait can only be met by the add.
  EXPECT_EQ(hlvListPost(queue), 1);
  EXPECT_EQ(hlvListWaitMs(queue, 5), 1);
  hlvListLockAlways(queue);  // also on an empty list
  // The unlocked form leaves the locking to its caller, which holds the mutex here.
  hlvListAddUnlocked(queue, &a);
  hlvListUnlock(queue);
  EXPECT_EQ(hlvListWait(queue), 1) << "an add while locked posts too";
  EXPECT_EQ(hlvListPopHead(queue), &a);
  hlvListDestroy(queue);
}
