// HLV_LIST: a mutex-guarded linked list of items with an item-free function,
// an iteration lock and, in its queue form, a counting semaphore that every
// add posts.
//
// Iteration:
//   HLV_LIST_POS pos = nullptr;
//   if (hlvListLock(list)) {            // takes the mutex only when not empty
//     while (void* item = hlvListNext(list, &pos)) { ... }
//     hlvListUnlock(list);
//   }
#pragma once

#include <cstddef>
#include <cstdint>

struct HLV_LIST;
struct HLV_LIST_NODE;
typedef HLV_LIST_NODE* HLV_LIST_POS;
typedef void (*HLV_LIST_FREE)(void* item);

HLV_LIST* _hlvListCreate(HLV_LIST_FREE itemFree, int queue, const char* file, int line);
#define hlvListCreate(itemFree) _hlvListCreate((itemFree), 0, __FILE__, __LINE__)
#define hlvListCreateQueue(itemFree) _hlvListCreate((itemFree), 1, __FILE__, __LINE__)
// Frees the list, passing every remaining item to the item-free function.
void hlvListDestroy(HLV_LIST* list);

// Append at the tail / insert at the head under the mutex; posts the queue
// semaphore. A null list or item is ignored (the item is not taken). 1.
int hlvListAdd(HLV_LIST* list, void* item);
int hlvListAddHead(HLV_LIST* list, void* item);
// Append while the caller holds the list lock.
int hlvListAddUnlocked(HLV_LIST* list, void* item);

// Removes every item through the item-free function; returns the number removed.
size_t hlvListClear(HLV_LIST* list);
size_t hlvListCount(const HLV_LIST* list);
size_t hlvListCountUnlocked(const HLV_LIST* list);
void* hlvListFind(HLV_LIST* list, const void* item);
HLV_LIST_FREE hlvListItemFree(const HLV_LIST* list);

// Iteration: lock (only when the list is not empty; returns 1 when locked),
// next, remove the current item (not freed; the cursor steps back so the walk
// goes on), unlock.
int hlvListLockAt(HLV_LIST* list, const char* file, int line);
#define hlvListLock(list) hlvListLockAt((list), __FILE__, __LINE__)
void* hlvListNext(HLV_LIST* list, HLV_LIST_POS* cursor);
void* hlvListRemoveCurrent(HLV_LIST* list, HLV_LIST_POS* cursor);
void hlvListUnlock(HLV_LIST* list);
// Takes the mutex whether or not the list is empty (for callers that add
// while locked).
void hlvListLockAlways(HLV_LIST* list);

void* hlvListPopHead(HLV_LIST* list);
void* hlvListPeekHead(HLV_LIST* list);
// Unlinks the item without freeing it; returns it (null when not found).
void* hlvListRemove(HLV_LIST* list, void* item);
// Unlinks the item and passes it to the item-free function; 1 when found.
int hlvListRemoveItem(HLV_LIST* list, void* item);

// Queue form: post / wait on the semaphore once (1, or 0 for a null list or a
// list without semaphore). WaitMs gives up after the time-out (0 when it did).
int hlvListPost(HLV_LIST* list);
int hlvListWait(HLV_LIST* list);
int hlvListWaitMs(HLV_LIST* list, uint32_t timeoutMs);
