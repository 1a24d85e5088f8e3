#include "halvex/core/hash.h"

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "halvex/core/log.h"

struct HLV_HASH_NODE {
  void* item;
  HLV_HASH_NODE* next;
  uint32_t bucket;  // lets the cursor move on to the following bucket
};

// Recursive for the same reason as the list's: lookups inside an iteration.
struct HLV_HASH {
  std::recursive_mutex mutex;
  std::string name;
  std::vector<HLV_HASH_NODE*> buckets;
  uint32_t mask = 0;
  std::atomic<size_t> count{0};
  HLV_HASH_FUNC hash = nullptr;
  HLV_HASH_MATCH match = nullptr;
  HLV_HASH_FREE itemFree = nullptr;
};

namespace {

using Guard = std::lock_guard<std::recursive_mutex>;

// The largest power of two a u32 holds; larger requests would overflow.
constexpr uint32_t kMostBuckets = 1u << 31;

uint32_t roundUpToPowerOfTwo(uint32_t n) {
  if (n <= 1) return 1;
  if (n > kMostBuckets) return kMostBuckets;
  uint32_t p = 1;
  while (p < n) p <<= 1;
  return p;
}

uint32_t bucketOf(const HLV_HASH* table, const void* key) {
  return table->hash(key) & table->mask;
}

// Walks the key's chain; returns the link that points at the first node the
// predicate accepts (so the caller can unlink it), or null.
template <typename Accept>
HLV_HASH_NODE** findLink(HLV_HASH* table, const void* key, Accept accept) {
  HLV_HASH_NODE** link = &table->buckets[bucketOf(table, key)];
  while (*link) {
    if (accept((*link)->item)) return link;
    link = &(*link)->next;
  }
  return nullptr;
}

}  // namespace

uint32_t hlvHashString(const void* key) {
  // FNV-1a over the lower-cased bytes.
  uint32_t h = 2166136261u;
  for (const unsigned char* p = static_cast<const unsigned char*>(key); p && *p; ++p) {
    unsigned char c = (*p >= 'A' && *p <= 'Z') ? static_cast<unsigned char>(*p + 32) : *p;
    h = (h ^ c) * 16777619u;
  }
  return h;
}

HLV_HASH* hlvHashCreate(const char* name, uint32_t buckets, HLV_HASH_FUNC hash,
                        HLV_HASH_MATCH match, HLV_HASH_FREE itemFree) {
  if (!match) {
    hlvLogError("hlvHashCreate: table %s has no match function\n", name ? name : "");
    return nullptr;
  }
  auto* table = new HLV_HASH();
  table->name = name ? name : "";
  uint32_t size = roundUpToPowerOfTwo(buckets);
  table->buckets.assign(size, nullptr);
  table->mask = size - 1;
  table->hash = hash ? hash : hlvHashString;
  table->match = match;
  table->itemFree = itemFree;
  return table;
}

void hlvHashDestroy(HLV_HASH* table) {
  if (!table) return;
  std::vector<void*> items;
  {
    Guard guard(table->mutex);
    for (HLV_HASH_NODE*& head : table->buckets) {
      while (head) {
        HLV_HASH_NODE* node = head;
        head = node->next;
        items.push_back(node->item);
        delete node;
      }
    }
  }
  if (table->itemFree) {
    for (void* item : items) table->itemFree(item);
  }
  delete table;
}

int hlvHashInsert(HLV_HASH* table, const void* key, void* item) {
  if (!table || !key || !item) return 0;
  Guard guard(table->mutex);
  uint32_t bucket = bucketOf(table, key);
  table->buckets[bucket] = new HLV_HASH_NODE{item, table->buckets[bucket], bucket};
  table->count.fetch_add(1, std::memory_order_relaxed);
  return 1;
}

void* hlvHashFind(HLV_HASH* table, const void* key) {
  if (!table || !key) return nullptr;
  Guard guard(table->mutex);
  HLV_HASH_NODE** link =
      findLink(table, key, [&](const void* item) { return table->match(item, key) != 0; });
  return link ? (*link)->item : nullptr;
}

void* hlvHashFindWith(HLV_HASH* table, const void* key, HLV_HASH_MATCH_WITH match, void* context) {
  if (!table || !key || !match) return nullptr;
  Guard guard(table->mutex);
  HLV_HASH_NODE** link =
      findLink(table, key, [&](const void* item) { return match(item, key, context) != 0; });
  return link ? (*link)->item : nullptr;
}

void* hlvHashRemove(HLV_HASH* table, const void* key) {
  if (!table || !key) return nullptr;
  Guard guard(table->mutex);
  HLV_HASH_NODE** link =
      findLink(table, key, [&](const void* item) { return table->match(item, key) != 0; });
  if (!link) return nullptr;
  HLV_HASH_NODE* node = *link;
  *link = node->next;
  void* item = node->item;
  delete node;
  table->count.fetch_sub(1, std::memory_order_relaxed);
  return item;
}

size_t hlvHashCount(const HLV_HASH* table) {
  return table ? table->count.load(std::memory_order_relaxed) : 0;
}

uint32_t hlvHashBuckets(const HLV_HASH* table) {
  return table ? static_cast<uint32_t>(table->buckets.size()) : 0;
}

const char* hlvHashName(const HLV_HASH* table) { return table ? table->name.c_str() : ""; }

int hlvHashLock(HLV_HASH* table) {
  if (!table) return 0;
  table->mutex.lock();
  if (table->count.load(std::memory_order_relaxed) == 0) {
    table->mutex.unlock();
    return 0;
  }
  return 1;
}

void* hlvHashNext(HLV_HASH* table, HLV_HASH_POS* cursor) {
  if (!table || !cursor) return nullptr;
  HLV_HASH_NODE* node = *cursor ? (*cursor)->next : nullptr;
  size_t bucket = *cursor ? (*cursor)->bucket + 1 : 0;
  while (!node && bucket < table->buckets.size()) node = table->buckets[bucket++];
  if (!node) return nullptr;
  *cursor = node;
  return node->item;
}

void hlvHashUnlock(HLV_HASH* table) {
  if (table) table->mutex.unlock();
}
