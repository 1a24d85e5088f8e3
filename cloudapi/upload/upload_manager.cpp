#include "cloudapi/upload/upload_manager.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "cloudapi/core/cloud_api.h"
#include "cloudapi/upload/upload_task.h"
#include "halvex/core/list.h"
#include "halvex/core/log.h"
#include "halvex/core/settings.h"
#include "halvex/core/thread.h"
#include "halvex/core/stop.h"

namespace {

struct Manager {
  std::mutex mutex;
  std::condition_variable wake;
  bool running = false;   // the thread is alive
  bool stopping = false;  // asked to end
};

Manager& manager() {
  static Manager* m = new Manager;  // detached threads use it up to the exit
  return *m;
}

std::atomic<uint32_t> g_tasksRunning{0};

uint64_t tickMs() { return hlvScaleMs(static_cast<uint64_t>(hlvSettingInt(HLV_SETTING_CLOUDAPI_UPLOAD_TICK_MS))); }

// Hands the first waiting entry to a task of its own; an entry whose thread
// cannot start goes back to the head of the list.
void startNextTask() {
  uint64_t limit = static_cast<uint64_t>(hlvSettingInt(HLV_SETTING_CLOUDAPI_UPLOAD_TASKS_MAX));
  if (g_tasksRunning.load() >= limit) return;
  HLV_LIST* list = zqvCloudUploadList();
  if (!list) return;
  // Counted before it leaves the list, so that it is always pending, and
  // before its thread runs, so that a slow start never lets a sixth in.
  _zqvCloudUploadTaskCounted(true);
  auto* entry = static_cast<HLV_CONTAINER*>(hlvListPopHead(list));
  if (!entry) {
    _zqvCloudUploadTaskCounted(false);
    return;
  }
  if (hlvThreadStart("CLOUD_UPLOAD_TASK", zqvCloudUploadTask, entry) != 0) {
    _zqvCloudUploadTaskCounted(false);
    if (!hlvListAddHead(list, entry)) hlvContainerFree(entry);
  }
}

}  // namespace

void _zqvCloudUploadTaskCounted(bool more) {
  if (more)
    g_tasksRunning.fetch_add(1);
  else
    g_tasksRunning.fetch_sub(1);
}

void* zqvCloudUploadManagerThread(void*) {
  Manager& m = manager();
  std::unique_lock<std::mutex> lock(m.mutex);
  while (!m.stopping && !hlvStopRequested()) {
    lock.unlock();
    startNextTask();
    lock.lock();
    m.wake.wait_for(lock, std::chrono::milliseconds(tickMs()), [&] { return m.stopping || hlvStopRequested(); });
  }
  m.running = false;
  m.stopping = false;
  m.wake.notify_all();
  return nullptr;
}

void zqvCloudUploadManagerStart() {
  Manager& m = manager();
  std::unique_lock<std::mutex> lock(m.mutex);
  // A stop in progress ends first.
  m.wake.wait(lock, [&] { return !m.running || !m.stopping; });
  if (m.running) return;
  m.running = true;
  if (hlvThreadStart("CLOUD_UPLOAD_MANAGER_THREAD", zqvCloudUploadManagerThread, nullptr) != 0) {
    m.running = false;
    hlvLogError("zqvCloudUploadManagerStart(): CLOUD_UPLOAD_MANAGER_THREAD could not start\n");
  }
}

void zqvCloudUploadManagerStop() {
  Manager& m = manager();
  std::unique_lock<std::mutex> lock(m.mutex);
  if (!m.running) return;
  m.stopping = true;
  m.wake.notify_all();
  m.wake.wait(lock, [&] { return !m.running; });
}

bool zqvCloudUploadManagerRunning() {
  Manager& m = manager();
  std::lock_guard<std::mutex> lock(m.mutex);
  return m.running;
}

uint32_t zqvCloudUploadTasksRunning() { return g_tasksRunning.load(); }

size_t zqvCloudUploadsPending() {
  HLV_LIST* list = zqvCloudUploadList();
  return (list ? hlvListCount(list) : 0) + g_tasksRunning.load();
}

ZQV_UPLOAD_ROAD zqvCloudUploadRoad(uint32_t flags, bool asioReady) {
  const bool syncOrCaching = flags & (ZQV_UPLOAD_FLAG_CACHING | ZQV_UPLOAD_FLAG_SYNC);
  if (flags & ZQV_UPLOAD_FLAG_QUIC) return syncOrCaching ? ZQV_UPLOAD_ROAD_QUIC : ZQV_UPLOAD_ROAD_UDM;
  if (asioReady) return ZQV_UPLOAD_ROAD_ASIO_SYNC;
  if (flags & ZQV_UPLOAD_FLAG_EXTERNAL_SYNC) return ZQV_UPLOAD_ROAD_EXTERNAL_SYNC;
  if (!(flags & ZQV_UPLOAD_FLAG_SMART_SYNC)) return ZQV_UPLOAD_ROAD_SYNC_PROFILE;
  return syncOrCaching ? ZQV_UPLOAD_ROAD_SMART_SYNC : ZQV_UPLOAD_ROAD_UDM;
}
