#include "cloudapi/sync/sync_list.h"

#include <thread>
#include <vector>

#include "halvex/core/clock.h"
#include "halvex/core/settings.h"
#include "halvex/core/store.h"
#include "halvex/util/paths/dir_scan.h"
#include "halvex/util/paths/paths.h"
#include "halvex/util/sync/machine.h"

namespace {

std::u16string listLine(const std::u16string& root, const std::u16string& path) {
  std::u16string folder = hlvRelativePathW(root, hlvPathParentW(path));
  if (folder == u".") folder.clear();
  std::u16string line;
  line.reserve(path.size() + folder.size() + 2);
  line.append(path).append(u",").append(folder).append(u"\n");
  return line;
}

}  // namespace

void zqvCloudUdmSyncListCreateWorker(const std::u16string& root, hlvFileQueue& queue,
                                     ZQV_CLOUD_SYNC_LIST_OUTPUT& output) {
  const auto pollMs = static_cast<uint32_t>(hlvSettingInt(HLV_SETTING_SYNC_QUEUE_POLL_MS));
  std::u16string path;
  while (true) {
    // Read before the pop: a queue found closed and then empty stays empty.
    bool closed = queue.isClosed();
    if (queue.tryPop(path)) {
      std::u16string line = listLine(root, path);
      std::lock_guard<std::mutex> lock(output.mutex);
      output.text.append(line);
      continue;
    }
    if (closed) return;
    hlvSleepMs(pollMs);
  }
}

const char16_t* zqvCloudUdmSyncListCreate(const char16_t* folder, CStore* store) {
  if (!folder || !store) return nullptr;
  const char* lockName = hlvSettingText(HLV_SETTING_SYNC_LIST_LOCK_NAME);
  bool locked = hlvSystemMutexLock(lockName);
  std::u16string root(folder);
  hlvFileQueue queue;
  ZQV_CLOUD_SYNC_LIST_OUTPUT output;
  std::vector<std::thread> workers;
  for (unsigned i = 0; i < 4 * hlvHardwareThreads(); ++i)
    workers.emplace_back(zqvCloudUdmSyncListCreateWorker, std::cref(root), std::ref(queue), std::ref(output));
  hlvDirScanToQueue(root, queue, true);
  // A folder that cannot be walked leaves the queue open.
  queue.close();
  for (std::thread& worker : workers) worker.join();
  const char16_t* text = store->wcsdup(output.text.c_str());
  if (locked) hlvSystemMutexUnlock(lockName);
  return text;
}
