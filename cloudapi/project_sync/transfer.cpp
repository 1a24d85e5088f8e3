// The clone transfer: a whole file list moved as batches through the UDM
// client on joinable threads, each batch followed by its signature list.
#include <mutex>
#include <string>
#include <vector>

#include "cloudapi/core/request_pattern.h"
#include "cloudapi/project_sync/profile_common.h"
#include "cloudapi/project_sync/profiles.h"
#include "cloudapi/project_sync/signature.h"
#include "cloudapi/udm/udm_client.h"
#include "halvex/container/container.h"
#include "halvex/core/store.h"
#include "halvex/core/thread.h"
#include "halvex/files/files.h"
#include "tarvelon/layouts/cloud_records.h"

namespace {

constexpr uint32_t kDefaultThreads = 10;

// One unit of work: the entries, and the path of the list file naming those to pack. The thread
// that takes it deletes the file and frees the list.
struct Batch {
  HLV_CONTAINER* list;  // owned
  std::string uploadList;
};

struct WorkList {
  std::mutex mutex;
  std::vector<Batch> items;
  // Moves the last batch out under the lock, so no two threads get the same one; false tells a
  // thread to end.
  bool take(Batch* batch) {
    std::lock_guard<std::mutex> lock(mutex);
    if (items.empty()) return false;
    *batch = std::move(items.back());
    items.pop_back();
    return true;
  }
};

// Arguments of one thread. The texts are copies; profile and items are borrowed and must outlive
// the thread.
struct Work {
  HLV_CONTAINER* profile;
  uint32_t direction, transferType;
  std::string sid, server, qid, cid, kxd, lid, localFolder, serverFolder;
  uint32_t port;
  WorkList* items;
};

}  // namespace

// Drains the shared list. A batch whose connection fails keeps the status NO_CONNECTION; it is
// still cleaned up and not put back.
void* zqvCloudSyncTransferThread(void* argument) {
  auto* work = static_cast<Work*>(argument);
  Batch batch;
  while (work->items->take(&batch)) {
    ZQV_CLOUD_STATUS queued = ZQV_CLOUD_STATUS_NO_CONNECTION;
    {
      // The inner block ends the handle's life before the signature update, which gets server and
      // port rather than this connection.
      zqv_request::Handle handle(work->server.c_str(), work->port);
      SYNC_LOG("Upload source: %s\n", work->localFolder.c_str());
      SYNC_LOG("Upload target: %s\n", work->serverFolder.c_str());
      if (handle)
        queued = zqvCloudUdmClientTransferSSL(
            handle.ssl(), work->direction, work->transferType, 0, work->sid.c_str(), work->qid.c_str(), nullptr,
            work->cid.c_str(), work->kxd.c_str(), work->lid.c_str(), work->localFolder.c_str(),
            work->serverFolder.c_str(), nullptr, nullptr, 0, batch.uploadList.c_str(), ZQV_SYNC_OPTIONS_CLONE);
    }
    hlvFileDelete(batch.uploadList.c_str());
    // The signature update follows only an upload that reported OK; a failed batch or a download
    // skips it.
    if (queued == ZQV_CLOUD_STATUS_OK && work->direction == ZQV_UDM_UPLOAD)
      zqvCloudSyncSignatureUpdate(work->server.c_str(), work->port, work->profile, batch.list);
    hlvContainerFree(batch.list);
  }
  return nullptr;
}

int zqvCloudSyncTransferFolder(const char* server, uint32_t port, HLV_CONTAINER* profile, uint32_t direction,
                               const char* cid, const char* kxd, const char* lid, const char* qid,
                               HLV_CONTAINER* fileList, const char* localFolder, const char* serverFolder,
                               uint32_t transferType, uint32_t threadCount) {
  // The batch needs a list of its own because it is freed after use, while fileList stays the
  // caller's.
  HLV_CONTAINER* batch = _hlvContainerDup(fileList);
  CStore store;
  const char* uploadList = zqvCloudSyncWriteUploadList(batch, &store);
  WorkList items;
  if (uploadList) {
    items.items.push_back({batch, uploadList});
  } else {
    zqvCloudSyncSignatureUpdate(server, port, profile, batch);
    hlvContainerFree(batch);
  }
  uint32_t threads = threadCount ? threadCount : kDefaultThreads;
  SYNC_LOG("Using %u threads for transfering project folder.\n", threads);
  auto text = [](const char* value) { return std::string(value ? value : ""); };
  // The vector gets its full size here and never grows, so the pointers to its elements given to
  // the threads stay valid. A threadCount of 0 makes ten entries.
  std::vector<Work> works(threads, Work{profile, direction, transferType, zqv_sync::textOf(profile, CLOUD_SYNC_SID),
                                        text(server), text(qid), text(cid), text(kxd), text(lid),
                                        text(localFolder), text(serverFolder), port, &items});
  std::vector<HLV_THREAD*> started;
  for (Work& work : works) {
    HLV_THREAD* thread = nullptr;
    if (hlvThreadCreate(&thread, "PTHREAD_CAPI_SYNC_TRANSFER", nullptr, zqvCloudSyncTransferThread, &work) == 0)
      started.push_back(thread);
  }
  // Without any thread the caller's own does the work.
  if (started.empty()) zqvCloudSyncTransferThread(&works[0]);
  // The threads point into works and items on this stack, so the function must not return before
  // they have ended.
  for (HLV_THREAD* thread : started) hlvThreadJoin(thread, nullptr);
  return 1;
}
