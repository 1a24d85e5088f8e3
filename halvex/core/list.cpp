#include "halvex/core/list.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <new>
#include <semaphore.h>
#include <time.h>

#include <cerrno>
#include <vector>

#include "halvex/core/alloc.h"

struct HLV_LIST_NODE {
  void* item;
  HLV_LIST_NODE* prev;
  HLV_LIST_NODE* next;
};

// The mutex is recursive: code that walks a list under hlvListLock often calls
// helpers (count, find, add-unlocked) that lock the same list again.
struct HLV_LIST {
  std::recursive_mutex mutex;
  HLV_LIST_NODE* head = nullptr;
  HLV_LIST_NODE* tail = nullptr;
  std::atomic<size_t> count{0};
  HLV_LIST_FREE itemFree = nullptr;
  // POSIX rather than std::counting_semaphore: sem_post skips the kernel when
  // nobody waits, which keeps a busy queue out of futex calls.
  sem_t semaphore;
  bool hasSemaphore = false;
  // Where the list was made and who last took the iteration lock, for a
  // debugger looking at a stuck thread.
  const char* createdFile = nullptr;
  int createdLine = 0;
  const char* lockedFile = nullptr;
  int lockedLine = 0;
};

namespace {

using Guard = std::lock_guard<std::recursive_mutex>;

void linkTail(HLV_LIST* list, HLV_LIST_NODE* node) {
  node->prev = list->tail;
  node->next = nullptr;
  if (list->tail) {
    list->tail->next = node;
  } else {
    list->head = node;
  }
  list->tail = node;
  list->count.fetch_add(1, std::memory_order_relaxed);
}

void linkHead(HLV_LIST* list, HLV_LIST_NODE* node) {
  node->prev = nullptr;
  node->next = list->head;
  if (list->head) {
    list->head->prev = node;
  } else {
    list->tail = node;
  }
  list->head = node;
  list->count.fetch_add(1, std::memory_order_relaxed);
}

void unlink(HLV_LIST* list, HLV_LIST_NODE* node) {
  if (node->prev) {
    node->prev->next = node->next;
  } else {
    list->head = node->next;
  }
  if (node->next) {
    node->next->prev = node->prev;
  } else {
    list->tail = node->prev;
  }
  list->count.fetch_sub(1, std::memory_order_relaxed);
}

HLV_LIST_NODE* findNode(HLV_LIST* list, const void* item) {
  for (HLV_LIST_NODE* node = list->head; node; node = node->next) {
    if (node->item == item) return node;
  }
  return nullptr;
}

void post(HLV_LIST* list) {
  if (list->hasSemaphore) sem_post(&list->semaphore);
}

// Items are handed to the free function after the list is unlocked, so a free
// function may itself use the list.
void freeItems(HLV_LIST_FREE itemFree, const std::vector<void*>& items) {
  if (!itemFree) return;
  for (void* item : items) itemFree(item);
}

std::vector<void*> detachAll(HLV_LIST* list) {
  std::vector<void*> items;
  items.reserve(list->count.load(std::memory_order_relaxed));
  HLV_LIST_NODE* node = list->head;
  while (node) {
    HLV_LIST_NODE* next = node->next;
    items.push_back(node->item);
    delete node;
    node = next;
  }
  list->head = list->tail = nullptr;
  list->count.store(0, std::memory_order_relaxed);
  return items;
}

}  // namespace

HLV_LIST* _hlvListCreate(HLV_LIST_FREE itemFree, int queue, const char* file, int line) {
  void* block = _hlvMalloc(sizeof(HLV_LIST), file, line);
  if (!block) return nullptr;
  HLV_LIST* list = new (block) HLV_LIST();
  list->itemFree = itemFree;
  list->createdFile = file;
  list->createdLine = line;
  if (queue) list->hasSemaphore = sem_init(&list->semaphore, 0, 0) == 0;
  return list;
}

void hlvListDestroy(HLV_LIST* list) {
  if (!list) return;
  std::vector<void*> items;
  {
    Guard guard(list->mutex);
    items = detachAll(list);
  }
  freeItems(list->itemFree, items);
  const char* file = list->createdFile;
  int line = list->createdLine;
  if (list->hasSemaphore) sem_destroy(&list->semaphore);
  list->~HLV_LIST();
  _hlvFree(list, file, line);
}

int hlvListAdd(HLV_LIST* list, void* item) {
  if (!list || !item) return 1;
  {
    Guard guard(list->mutex);
    linkTail(list, new HLV_LIST_NODE{item, nullptr, nullptr});
  }
  post(list);
  return 1;
}

int hlvListAddHead(HLV_LIST* list, void* item) {
  if (!list || !item) return 1;
  {
    Guard guard(list->mutex);
    linkHead(list, new HLV_LIST_NODE{item, nullptr, nullptr});
  }
  post(list);
  return 1;
}

int hlvListAddUnlocked(HLV_LIST* list, void* item) {
  if (!list || !item) return 1;
  linkTail(list, new HLV_LIST_NODE{item, nullptr, nullptr});
  post(list);
  return 1;
}

size_t hlvListClear(HLV_LIST* list) {
  if (!list) return 0;
  std::vector<void*> items;
  {
    Guard guard(list->mutex);
    items = detachAll(list);
  }
  freeItems(list->itemFree, items);
  return items.size();
}

size_t hlvListCount(const HLV_LIST* list) {
  if (!list) return 0;
  HLV_LIST* mutableList = const_cast<HLV_LIST*>(list);
  Guard guard(mutableList->mutex);
  return list->count.load(std::memory_order_relaxed);
}

size_t hlvListCountUnlocked(const HLV_LIST* list) {
  return list ? list->count.load(std::memory_order_relaxed) : 0;
}

void* hlvListFind(HLV_LIST* list, const void* item) {
  if (!list || !item) return nullptr;
  Guard guard(list->mutex);
  HLV_LIST_NODE* node = findNode(list, item);
  return node ? node->item : nullptr;
}

HLV_LIST_FREE hlvListItemFree(const HLV_LIST* list) {
  return list ? list->itemFree : nullptr;
}

int hlvListLockAt(HLV_LIST* list, const char* file, int line) {
  if (!list) return 0;
  list->mutex.lock();
  if (list->count.load(std::memory_order_relaxed) == 0) {
    list->mutex.unlock();
    return 0;
  }
  list->lockedFile = file;
  list->lockedLine = line;
  return 1;
}

void hlvListLockAlways(HLV_LIST* list) {
  if (list) list->mutex.lock();
}

void hlvListUnlock(HLV_LIST* list) {
  if (list) list->mutex.unlock();
}

void* hlvListNext(HLV_LIST* list, HLV_LIST_POS* cursor) {
  if (!list || !cursor) return nullptr;
  HLV_LIST_NODE* node = *cursor ? (*cursor)->next : list->head;
  if (!node) return nullptr;
  *cursor = node;
  return node->item;
}

void* hlvListRemoveCurrent(HLV_LIST* list, HLV_LIST_POS* cursor) {
  if (!list || !cursor || !*cursor) return nullptr;
  HLV_LIST_NODE* node = *cursor;
  void* item = node->item;
  // Stepping back to the predecessor (null for the head) makes the next
  // hlvListNext return the item that followed the removed one.
  *cursor = node->prev;
  unlink(list, node);
  delete node;
  return item;
}

void* hlvListPopHead(HLV_LIST* list) {
  if (!list) return nullptr;
  Guard guard(list->mutex);
  HLV_LIST_NODE* node = list->head;
  if (!node) return nullptr;
  unlink(list, node);
  void* item = node->item;
  delete node;
  return item;
}

void* hlvListPeekHead(HLV_LIST* list) {
  if (!list) return nullptr;
  Guard guard(list->mutex);
  return list->head ? list->head->item : nullptr;
}

void* hlvListRemove(HLV_LIST* list, void* item) {
  if (!list || !item) return nullptr;
  Guard guard(list->mutex);
  HLV_LIST_NODE* node = findNode(list, item);
  if (!node) return nullptr;
  unlink(list, node);
  delete node;
  return item;
}

int hlvListRemoveItem(HLV_LIST* list, void* item) {
  if (!hlvListRemove(list, item)) return 0;
  if (list->itemFree) list->itemFree(item);
  return 1;
}

int hlvListPost(HLV_LIST* list) {
  if (!list || !list->hasSemaphore) return 0;
  return sem_post(&list->semaphore) == 0 ? 1 : 0;
}

int hlvListWait(HLV_LIST* list) {
  if (!list || !list->hasSemaphore) return 0;
  while (sem_wait(&list->semaphore) != 0) {
    if (errno != EINTR) return 0;
  }
  return 1;
}

int hlvListWaitMs(HLV_LIST* list, uint32_t timeoutMs) {
  if (!list || !list->hasSemaphore) return 0;
  timespec deadline{};
  clock_gettime(CLOCK_MONOTONIC, &deadline);
  deadline.tv_sec += timeoutMs / 1000;
  deadline.tv_nsec += static_cast<long>(timeoutMs % 1000) * 1000000L;
  if (deadline.tv_nsec >= 1000000000L) {
    deadline.tv_sec += 1;
    deadline.tv_nsec -= 1000000000L;
  }
  while (sem_clockwait(&list->semaphore, CLOCK_MONOTONIC, &deadline) != 0) {
    if (errno != EINTR) return 0;
  }
  return 1;
}
