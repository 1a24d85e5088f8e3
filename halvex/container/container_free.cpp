// Releasing containers: the background release thread
// "CONTAINER_OFFLOAD_FREE", the container tracker and shared ownership.
//
// Releasing a large record (a job with hundreds of objects, a table of
// thousands of rows) on the thread that finished with it would stall that
// thread, often the interface; the release thread takes that work. Past a
// fixed backlog a release happens at once, so memory stays bounded when
// containers are released faster than the thread can keep up.

#include <atomic>
#include <condition_variable>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "halvex/container/container_internal.h"
#include "halvex/core/log.h"
#include "halvex/core/settings.h"
#include "halvex/core/thread.h"

namespace {

// A queued container is marked so that every call refuses it (and a second
// release cannot queue it twice) until the thread destroys it.
constexpr uint32_t kQueuedMagic = 0x51554555;  // "QUEU"

struct FreeQueue {
  std::mutex mutex;
  std::condition_variable wake;
  std::condition_variable idle;
  std::vector<HLV_CONTAINER*> items;
  bool started = false;
  bool busy = false;
  bool hold = false;
};

FreeQueue& queue() {
  static auto* q = new FreeQueue();  // never destroyed: the thread outlives static teardown
  return *q;
}

size_t queueLimit() {
  int64_t value = hlvSettingInt(HLV_SETTING_CONTAINER_FREE_QUEUE_LIMIT);
  return static_cast<size_t>(value < 0 ? 0 : value);
}

std::atomic<size_t> g_live{0};

// The tracker.
struct Tracker {
  std::mutex mutex;
  std::unordered_map<HLV_CONTAINER*, std::pair<const char*, int>> live;
  std::unordered_set<HLV_CONTAINER*> released;
};
std::atomic<bool> g_tracking{false};
Tracker& tracker() {
  static auto* t = new Tracker();
  return *t;
}

void* freeThread(void*) {
  FreeQueue& q = queue();
  std::vector<HLV_CONTAINER*> batch;
  while (true) {
    {
      std::unique_lock<std::mutex> lock(q.mutex);
      q.wake.wait(lock, [&] { return !q.items.empty() && !q.hold; });
      batch.swap(q.items);
      q.busy = true;
    }
    for (HLV_CONTAINER* container : batch) _hlvContainerDestroy(container);
    batch.clear();
    {
      std::lock_guard<std::mutex> lock(q.mutex);
      q.busy = false;
      if (q.items.empty()) q.idle.notify_all();
    }
  }
  return nullptr;
}

// Whether the tracker lets this release through; logs the refusal.
bool trackerAllowsRelease(HLV_CONTAINER* container, const char* file, int line) {
  Tracker& t = tracker();
  std::lock_guard<std::mutex> lock(t.mutex);
  auto found = t.live.find(container);
  if (found != t.live.end()) {
    t.live.erase(found);
    t.released.insert(container);
    return true;
  }
  if (t.released.count(container)) {
    hlvLogError("MEMORY_WATCH: Error: container %p released twice at %s:%d\n",
                static_cast<void*>(container), file ? file : "?", line);
    return false;
  }
  if (!_hlvContainerValid(container)) {
    hlvLogError("MEMORY_WATCH: Error: %p released at %s:%d is no live container\n",
                static_cast<void*>(container), file ? file : "?", line);
    return false;
  }
  return true;  // made before the tracker was turned on
}

}  // namespace

void _hlvContainerTrackCreate(HLV_CONTAINER* container) {
  g_live.fetch_add(1, std::memory_order_relaxed);
  if (!g_tracking.load(std::memory_order_relaxed)) return;
  Tracker& t = tracker();
  std::lock_guard<std::mutex> lock(t.mutex);
  t.live[container] = {container->file, container->line};
  t.released.erase(container);
  container->tracked = true;
}

void hlvContainerDebugEnable(int enable) {
  g_tracking.store(enable != 0);
  if (!enable) {
    Tracker& t = tracker();
    std::lock_guard<std::mutex> lock(t.mutex);
    t.live.clear();
    t.released.clear();
  }
}

namespace {

// Checks a release and marks the container queued, so that every call
// refuses it from here on; false (logged) when the release is refused.
bool takeForRelease(HLV_CONTAINER* container, const char* file, int line) {
  if (!container) return false;
  if (g_tracking.load(std::memory_order_relaxed)) {
    if (!trackerAllowsRelease(container, file, line)) return false;
  } else if (!_hlvContainerValid(container)) {
    hlvLogError("hlvContainerFree(): %p is no live container (%s:%d)\n", static_cast<void*>(container),
                file ? file : "?", line);
    return false;
  }
  {
    // Taking the lock once waits for any call still inside the container.
    std::lock_guard<std::mutex> lock(container->mutex);
    container->magic = kQueuedMagic;
  }
  g_live.fetch_sub(1, std::memory_order_relaxed);
  return true;
}

// Queues the taken containers for the thread under one hold of the queue;
// those past the backlog limit, or all when the thread cannot start, are
// released at once.
void queueForRelease(HLV_CONTAINER* const* containers, size_t count) {
  FreeQueue& q = queue();
  size_t limit = queueLimit();
  size_t queued = 0;
  {
    std::lock_guard<std::mutex> lock(q.mutex);
    if (!q.started && q.items.size() <= limit) {
      q.started = hlvThreadStart("CONTAINER_OFFLOAD_FREE", freeThread, nullptr) == 0;
      if (!q.started) hlvLogError("hlvContainerFree(): the release thread cannot start\n");
    }
    if (q.started) {
      // The thread sleeps only on an empty queue: wake it on the first item.
      bool wasEmpty = q.items.empty();
      while (queued < count && q.items.size() <= limit) q.items.push_back(containers[queued++]);
      if (wasEmpty && queued) q.wake.notify_one();
    }
  }
  for (size_t i = queued; i < count; ++i) _hlvContainerDestroy(containers[i]);
}

}  // namespace

int hlvContainerFree(HLV_CONTAINER* container, const char* file, int line) {
  if (!takeForRelease(container, file, line)) return 0;
  queueForRelease(&container, 1);
  return 1;
}

size_t hlvContainerFreeAll(HLV_CONTAINER* const* containers, size_t count, const char* file, int line) {
  if (!containers) return 0;
  std::vector<HLV_CONTAINER*> taken;
  taken.reserve(count);
  for (size_t i = 0; i < count; ++i)
    if (takeForRelease(containers[i], file, line)) taken.push_back(containers[i]);
  queueForRelease(taken.data(), taken.size());
  return taken.size();
}

std::shared_ptr<HLV_CONTAINER> hlvContainerMakeShared(HLV_CONTAINER* container) {
  if (!container) return nullptr;
  return std::shared_ptr<HLV_CONTAINER>(container, [](HLV_CONTAINER* c) { hlvContainerFree(c); });
}

size_t _hlvContainerFreePending() {
  FreeQueue& q = queue();
  std::lock_guard<std::mutex> lock(q.mutex);
  return q.items.size();
}

void _hlvContainerFreeHold(int hold) {
  FreeQueue& q = queue();
  std::lock_guard<std::mutex> lock(q.mutex);
  q.hold = hold != 0;
  if (!q.hold) q.wake.notify_one();
}

void _hlvContainerFreeDrain() {
  FreeQueue& q = queue();
  std::unique_lock<std::mutex> lock(q.mutex);
  q.idle.wait(lock, [&] { return (q.items.empty() || !q.started) && !q.busy; });
}

size_t _hlvContainerLiveCount() { return g_live.load(); }
