// HLV_HASH: a named, mutex-guarded chained hash table of caller items.
//
// The table never stores keys. A key is whatever the caller looks items up by
// (usually a text); the hash function turns it into a bucket and the match
// function decides whether an item answers to it. Items removed by destroying
// the table go to the item-free function.
//
// Iteration, as for lists:
//   HLV_HASH_POS pos = nullptr;
//   if (hlvHashLock(table)) {            // takes the mutex only when not empty
//     while (void* item = hlvHashNext(table, &pos)) { ... }
//     hlvHashUnlock(table);
//   }
#pragma once

#include <cstddef>
#include <cstdint>

struct HLV_HASH;
struct HLV_HASH_NODE;
typedef HLV_HASH_NODE* HLV_HASH_POS;

typedef uint32_t (*HLV_HASH_FUNC)(const void* key);
// Non-zero when the item answers to the key.
typedef int (*HLV_HASH_MATCH)(const void* item, const void* key);
// A match with caller context, for one-off lookups (hlvHashFindWith).
typedef int (*HLV_HASH_MATCH_WITH)(const void* item, const void* key, void* context);
typedef void (*HLV_HASH_FREE)(void* item);

// The default hash: a zero-terminated text, letters folded to lower case so
// that a case-insensitive match finds its items (a case-sensitive one too).
uint32_t hlvHashString(const void* key);

// buckets is rounded up to a power of two (at least 1); a null hash function
// means hlvHashString. Null when the match function is missing.
HLV_HASH* hlvHashCreate(const char* name, uint32_t buckets, HLV_HASH_FUNC hash,
                        HLV_HASH_MATCH match, HLV_HASH_FREE itemFree);
// Frees the table, passing every item to the item-free function.
void hlvHashDestroy(HLV_HASH* table);

// Adds the item under the key's bucket (duplicates allowed); 1, or 0 for a
// null table, key or item.
int hlvHashInsert(HLV_HASH* table, const void* key, void* item);
// The first item matching the key, left in the table; null when none.
void* hlvHashFind(HLV_HASH* table, const void* key);
void* hlvHashFindWith(HLV_HASH* table, const void* key, HLV_HASH_MATCH_WITH match, void* context);
// Unlinks the first item matching the key and returns it (not freed).
void* hlvHashRemove(HLV_HASH* table, const void* key);
size_t hlvHashCount(const HLV_HASH* table);
uint32_t hlvHashBuckets(const HLV_HASH* table);
const char* hlvHashName(const HLV_HASH* table);

int hlvHashLock(HLV_HASH* table);
void* hlvHashNext(HLV_HASH* table, HLV_HASH_POS* cursor);
void hlvHashUnlock(HLV_HASH* table);
