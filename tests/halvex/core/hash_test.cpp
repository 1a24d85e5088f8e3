/*
 * Checks the chained hash table: bucket rounding, lookup without regard to case, who frees an
 * item, locked iteration and null arguments. Items are heap entries that carry their own key, and
 * the table reaches them through a match function and an optional free function passed at
 * creation. The free function counts its calls, which shows whether the table or the caller
 * disposed of an item.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <strings.h>
#include <vector>

#include "halvex/core/hash.h"

namespace {

struct Entry {
  std::string key;
  int value;
};

// Returns nonzero for a match, the reverse of strcasecmp, which gives 0 for equal strings.
int matchKeyNoCase(const void* item, const void* key) {
  return strcasecmp(static_cast<const Entry*>(item)->key.c_str(), static_cast<const char*>(key)) == 0;
}

int g_freed = 0;
void freeEntry(void* item) {
  ++g_freed;
  delete static_cast<Entry*>(item);
}

}  // namespace

TEST(Hash, BucketCountRoundsUpToAPowerOfTwo) {
  // A power of two stays as it is and anything between goes up: 1024 stays 1024, 1025 becomes
  // 2048. Asking for 0 still makes one bucket.
  const std::pair<uint32_t, uint32_t> cases[] = {
      {0, 1}, {1, 1}, {2, 2}, {3, 4}, {1000, 1024}, {1024, 1024}, {1025, 2048}, {8192, 8192}};
  for (auto [asked, made] : cases) {
    HLV_HASH* table = hlvHashCreate("T", asked, nullptr, matchKeyNoCase, nullptr);
    EXPECT_EQ(hlvHashBuckets(table), made) << asked;
    hlvHashDestroy(table);
  }
  EXPECT_EQ(hlvHashCreate("T", 16, nullptr, nullptr, nullptr), nullptr) << "no match function";
}

TEST(Hash, InsertFindRemoveWithoutRegardToCase) {
  g_freed = 0;
  HLV_HASH* table = hlvHashCreate("CLOUD_EVENT_NOTIFY", 4, nullptr, matchKeyNoCase, freeEntry);
  EXPECT_STREQ(hlvHashName(table), "CLOUD_EVENT_NOTIFY");
  // More keys than buckets, so chains hold several items.
  for (int i = 0; i < 40; ++i) {
    auto* e = new Entry{"Key" + std::to_string(i), i};
    ASSERT_EQ(hlvHashInsert(table, e->key.c_str(), e), 1);
  }
  EXPECT_EQ(hlvHashCount(table), 40u);
  auto* found = static_cast<Entry*>(hlvHashFind(table, "KEY17"));
  ASSERT_NE(found, nullptr) << "the default hash folds case like the match does";
  EXPECT_EQ(found->value, 17);
  EXPECT_EQ(hlvHashFind(table, "key40"), nullptr);

  auto* removed = static_cast<Entry*>(hlvHashRemove(table, "kEy5"));
  ASSERT_NE(removed, nullptr);
  EXPECT_EQ(removed->value, 5);
  EXPECT_EQ(g_freed, 0) << "removal hands the item back";
  delete removed;
  EXPECT_EQ(hlvHashRemove(table, "key5"), nullptr);
  EXPECT_EQ(hlvHashCount(table), 39u);

  int wanted = 30;
  // Without captures the lambda converts to a plain function pointer, so the wanted value has to
  // travel through the context argument.
  auto byValue = [](const void* item, const void*, void* context) {
    return static_cast<int>(static_cast<const Entry*>(item)->value == *static_cast<int*>(context));
  };
  EXPECT_EQ(static_cast<Entry*>(hlvHashFindWith(table, "key30", byValue, &wanted))->value, 30);
  // Item 31 is in the table, yet it is not found, because the search stays in the bucket of key30.
  // This relies on key31 hashing to another bucket.
  wanted = 31;
  EXPECT_EQ(hlvHashFindWith(table, "key30", byValue, &wanted), nullptr) << "only the key's bucket";

  hlvHashDestroy(table);
  // Of the 40 items one was removed and deleted by hand, so destroying the table frees the other
  // 39.
  EXPECT_EQ(g_freed, 39);
}

TEST(Hash, IterationVisitsEveryItemOnce) {
  HLV_HASH* table = hlvHashCreate("T", 8, nullptr, matchKeyNoCase, freeEntry);
  // A null position starts the walk at the first item.
  HLV_HASH_POS pos = nullptr;
  EXPECT_EQ(hlvHashLock(table), 0) << "an empty table is not locked";
  std::vector<Entry*> entries;
  for (int i = 0; i < 25; ++i) {
    entries.push_back(new Entry{'k' + std::to_string(i), i});
    hlvHashInsert(table, entries.back()->key.c_str(), entries.back());
  }
  // A multiset keeps duplicates, so an item visited twice would show as a count of 2.
  std::multiset<int> seen;
  ASSERT_EQ(hlvHashLock(table), 1);
  while (void* item = hlvHashNext(table, &pos)) seen.insert(static_cast<Entry*>(item)->value);
  EXPECT_EQ(hlvHashFind(table, "k3"), entries[3]) << "lookups work inside an iteration";
  // Needed only because hlvHashLock returned 1; the empty table above gave 0 and was never locked.
  hlvHashUnlock(table);
  EXPECT_EQ(seen.size(), 25u);
  for (int i = 0; i < 25; ++i) EXPECT_EQ(seen.count(i), 1u) << i;
  hlvHashDestroy(table);
}

TEST(Hash, NullHandles) {
  HLV_HASH_POS pos = nullptr;
  // Its address only serves as a non-null item. None of the inserts succeeds, so nothing keeps the
  // pointer.
  int item = 0;
  EXPECT_EQ(hlvHashInsert(nullptr, "k", &item), 0);
  EXPECT_EQ(hlvHashFind(nullptr, "k"), nullptr);
  EXPECT_EQ(hlvHashRemove(nullptr, "k"), nullptr);
  EXPECT_EQ(hlvHashCount(nullptr), 0u);
  EXPECT_EQ(hlvHashLock(nullptr), 0);
  EXPECT_EQ(hlvHashNext(nullptr, &pos), nullptr);
  hlvHashUnlock(nullptr);
  hlvHashDestroy(nullptr);
  HLV_HASH* table = hlvHashCreate("T", 8, nullptr, matchKeyNoCase, nullptr);
  EXPECT_EQ(hlvHashInsert(table, nullptr, &item), 0);
  EXPECT_EQ(hlvHashInsert(table, "k", nullptr), 0);
  hlvHashDestroy(table);
}
