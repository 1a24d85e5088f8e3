// The smart sync: the server names where a folder belongs (459) and the
// whole folder goes there through the UDM client.
#include <algorithm>
#include <cstdio>
#include <string>

#include "cloudapi/core/events.h"
#include "cloudapi/project_sync/profile_common.h"
#include "cloudapi/project_sync/profiles.h"
#include "cloudapi/udm/udm_client.h"
#include "halvex/container/container.h"
#include "halvex/core/store.h"
#include "halvex/core/thread.h"
#include "halvex/platform/system/system.h"
#include "tarvelon/layouts/cloud_records.h"
#include "tarvelon/layouts/udm_records.h"
#include "tarvelon/protocol/msg_types.h"

namespace {

constexpr uint32_t kSmartPriority = 24;

bool isSeparator(char c) { return c == '\\' || c == '/'; }

}  // namespace

// Brings a folder into the form sent to the server: each separator becomes a backslash, runs of
// them shrink to one and a closing one goes. "C:/work//shots/" becomes "C:\work\shots"; null gives
// an empty text.
std::string zqvCloudSyncSmartPath(const char* folder) {
  std::string path;
  for (const char* c = folder ? folder : ""; *c; ++c) {
    char next = isSeparator(*c) ? '\\' : *c;
    if (next == '\\' && !path.empty() && path.back() == '\\') continue;
    path += next;
  }
  // The length test keeps a path that is only "\" from becoming empty.
  if (path.size() > 1 && path.back() == '\\') path.pop_back();
  // The line above turns "C:\" into "C:", which on Windows means the current folder of that drive,
  // so the root gets its separator back.
  if (path.size() == 2 && path[1] == ':') path += '\\';
  return path;
}

// Owns the container passed in and frees it at the end. The folder goes out in two forms: tidied
// in the request to the server, in the caller's spelling to the UDM client and the failure event.
void* zqvCloudSyncProjectThread(void* requestCopy) {
  auto* request = static_cast<HLV_CONTAINER*>(requestCopy);
  using zqv_sync::textOf;
  std::string host = textOf(request, CLOUD_MESSAGE_RENDER_FARM_URL);
  uint32_t port = hlvContainerInternalGetUint(request, CLOUD_MESSAGE_RENDER_FARM_PORT_NO);
  std::string cid = textOf(request, CLOUD_MESSAGE_CID), lid = textOf(request, CLOUD_MESSAGE_LID),
              kxd = textOf(request, CLOUD_MESSAGE_KXD), folder = textOf(request, CLOUD_MESSAGE_PROJECT_FOLDER);
  std::string userPath = zqvCloudSyncSmartPath(folder.c_str());
  HLV_CONTAINER* head = tarvelonContainerUdmSyncHead();
  hlvContainerSet(head, UDM_SYNC_HEAD_CID, cid.c_str());
  hlvContainerSet(head, UDM_SYNC_HEAD_LID, lid.c_str());
  hlvContainerSet(head, UDM_SYNC_HEAD_KXD, kxd.c_str());
  hlvContainerSet(head, UDM_SYNC_HEAD_USER_PATH, userPath.c_str());
  CStore store;
  if (hlvSystemGetDriveUncPath(userPath.c_str(), &store))
    hlvContainerFlagSet2(head, UDM_SYNC_HEAD_FLAGS, ZQV_SYNC_HEAD_FLAG_NETWORK);
  ZQV_CLOUD_STATUS status;
  HLV_CONTAINER* answer =
      zqv_sync::exchange(nullptr, host.c_str(), port, TARVELON_MSG_TYPE_CLOUD_SMART_SYNC, head, &status);
  hlvContainerFree(head);
  if (answer) {
    hlvContainerUpdateConInPlace(answer, tarvelonContainerUdmSyncHead);
    // The server's verdict inside the head, apart from the status of the exchange itself. Only OK
    // here starts the transfer.
    uint32_t answered = hlvContainerInternalGetUint(answer, UDM_SYNC_HEAD_STATUS);
    if (answered == ZQV_CLOUD_STATUS_OK) {
      // The answer names the folder in its wire form; the disk reads "/".
      std::string source = textOf(answer, UDM_SYNC_HEAD_USER_PATH), target = textOf(answer, UDM_SYNC_HEAD_SERVER_PATH);
      std::replace(source.begin(), source.end(), '\\', '/');
      ZQV_CLOUD_STATUS queued = zqvCloudUdmClientTransfer(
          host.c_str(), port, ZQV_UDM_UPLOAD, ZQV_SYNC_TRANSFER_FILES, kSmartPriority, folder.c_str(), folder.c_str(),
          nullptr, cid.c_str(), kxd.c_str(), lid.c_str(), source.c_str(), target.c_str(), nullptr, nullptr, 0,
          nullptr, ZQV_SYNC_OPTIONS_SMART);
      if (queued != ZQV_CLOUD_STATUS_OK)
        printf("zqvCloudUdmClientTransfer() error '%s' !!!!\n", zqvCloudStatusText(queued, &store));
    } else {
      zqvCloudPostEventMessage(ZQV_SYNC_EVENT_FAILURE, "Sync Failure ", 0, "Project '%s' Error: %s", folder.c_str(),
                               zqvCloudStatusName(answered));
    }
    hlvContainerFree(answer);
  }
  hlvContainerFree(request);
  return nullptr;
}

// Returns 1 once the thread is started; how the sync ends shows only later, from the thread. A
// null request, a failed copy or a failed start gives 0.
int zqvCloudSyncStartProjectThread(HLV_CONTAINER* request) {
  if (!request) return 0;
  HLV_CONTAINER* copy = _hlvContainerDup(request);
  if (!copy) return 0;
  // The caller keeps its request, so the thread works on a copy. After a successful start the
  // thread frees it; after a failed one it must be freed here.
  if (hlvThreadStart("CLOUD_SYNC_PROJECT_THREAD", zqvCloudSyncProjectThread, copy) != 0) {
    hlvContainerFree(copy);
    return 0;
  }
  return 1;
}
