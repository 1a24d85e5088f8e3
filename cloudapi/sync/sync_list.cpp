#include "cloudapi/sync/sync_list.h"

#include <algorithm>
#include <thread>
#include <vector>

#include "halvex/core/alloc.h"
#include "halvex/core/clock.h"
#include "halvex/core/settings.h"
#include "halvex/core/store.h"
#include "halvex/util/paths/dir_scan.h"
#include "halvex/util/paths/paths.h"
#include "halvex/util/sync/machine.h"

namespace {

// Taken from the queue at once by one worker at most.
constexpr size_t kBatch = 256;

// The folder of the file relative to the root, "" for the root itself. The
// walk names every file by the root's own text, so the folder is usually
// the rest of that text; any other path goes the long way.
std::u16string relativeFolder(const std::u16string& root, const std::u16string& path) {
  std::u16string parent = hlvPathParentW(path);
  if (parent.size() >= root.size() && parent.compare(0, root.size(), root) == 0 &&
      (parent.size() == root.size() || parent[root.size()] == u'/' || (!root.empty() && root.back() == u'/'))) {
    size_t start = parent.find_first_not_of(u'/', root.size());
    if (start == std::u16string::npos) return {};
    std::u16string rest = parent.substr(start);
    if (rest.find(u"/.") == std::u16string::npos && rest.find(u"//") == std::u16string::npos && rest[0] != u'.')
      return rest;
  }
  std::u16string folder = hlvRelativePathW(root, parent);
  return folder == u"." ? std::u16string() : folder;
}

void appendLine(std::u16string& text, const std::u16string& root, const std::u16string& path) {
  text.append(path).append(u",").append(relativeFolder(root, path)).append(u"\n");
}

// The pieces as one text in the store, copied once into a block of its
// final size.
const char16_t* joinPieces(const std::vector<std::u16string>& pieces, CStore* store) {
  size_t length = 0;
  for (const std::u16string& piece : pieces) length += piece.size();
  auto* text = static_cast<char16_t*>(hlvMalloc((length + 1) * sizeof(char16_t)));
  if (!text) return nullptr;
  char16_t* end = text;
  for (const std::u16string& piece : pieces) end = std::copy(piece.begin(), piece.end(), end);
  *end = u'\0';
  return static_cast<const char16_t*>(store->adopt(text));
}

}  // namespace

void zqvCloudUdmSyncListCreateWorker(const std::u16string& root, hlvFileQueue& queue,
                                     ZQV_CLOUD_SYNC_LIST_OUTPUT& output) {
  const auto pollMs = static_cast<uint32_t>(hlvSettingInt(HLV_SETTING_SYNC_QUEUE_POLL_MS));
  std::vector<std::u16string> batch;
  bool closed = false;
  while (true) {
    if (queue.tryPopShare(batch, 1, kBatch, closed)) {
      std::u16string lines;
      for (const std::u16string& path : batch) appendLine(lines, root, path);
      {
        std::lock_guard<std::mutex> lock(output.mutex);
        output.pieces.push_back(std::move(lines));
      }
      // A full batch says the walk is ahead: take the next one at once.
      // Otherwise the walk is the slower side, and many workers asking
      // for each new path would only hold up its pushes.
      if (batch.size() == kBatch) continue;
    } else if (closed) {
      return;
    }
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
  hlvDirScanToQueue(root, queue, true, false);
  // A folder that cannot be walked leaves the queue open.
  queue.close();
  for (std::thread& worker : workers) worker.join();
  const char16_t* text = joinPieces(output.pieces, store);
  if (locked) hlvSystemMutexUnlock(lockName);
  return text;
}
