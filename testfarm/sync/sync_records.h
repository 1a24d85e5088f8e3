// The farm's sync server's view of the wire: the request objects and
// sub-commands it reads, and its answers. Test code only.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>

#include "halvex/container/container.h"
#include "halvex/core/list.h"
#include "halvex/files/confined.h"
#include "tarvelon/layouts/requests.h"
#include "tarvelon/layouts/udm_records.h"
#include "testfarm/message_server.h"

namespace testfarm_sync {

// Sync sub-commands as the client sends them.
enum : uint32_t {
  kInit = 0,
  kUploadList = 1,
  kUpload = 2,
  kDownloadList = 3,
  kDownloadDir = 4,
  kDownloadFile = 5,
  kRemove = 6,
  kComplete = 8,
  kRename = 9,
  kCheck = 10,
  kUploadPack = 14
};

inline std::string relativeOf(HLV_CONTAINER* record) {
  size_t length = 0;
  const auto* bytes = static_cast<const char*>(hlvContainerBinaryGet(record, UDM_SYNC_FILE_REF_PATH_UTF8, &length));
  std::string text = bytes ? std::string(bytes, strnlen(bytes, length)) : std::string();
  std::replace(text.begin(), text.end(), '\\', '/');
  return text;
}

inline TestFarmReply withStatusRecord(uint32_t status, HLV_LIST* list = nullptr, uint32_t flags = 0) {
  hlvContainerPtr reply(tarvelonContainerUdmSyncRequest());
  hlvContainerSet(reply.get(), ZQV_SYNC_REQ_STATUS, status);
  if (flags) hlvContainerSet(reply.get(), ZQV_SYNC_REQ_FLAGS, flags);
  if (list && hlvListCount(list)) hlvContainerBinaryTableSet(reply.get(), ZQV_SYNC_REQ_PAYLOAD, list);
  return TestFarmReply::withContainer(reply.get());
}

// Writes (or appends) the bytes to the name below the folder, making its folders.
inline bool writeBelow(const std::string& folder, const std::string& name, const void* bytes, size_t length, bool append) {
  HLV_CONFINED* root = nullptr;
  if (hlvConfinedOpenRoot(folder.c_str(), 1, &root) != HLV_CONFINED_OK) return false;
  hlvConfinedRootPtr holder(root);
  size_t slash = name.rfind('/');
  if (slash != std::string::npos && hlvConfinedMakeFolders(root, name.substr(0, slash)) != HLV_CONFINED_OK)
    return false;
  FILE* file = hlvConfinedFopen(root, name, append ? HLV_CONFINED_APPEND : HLV_CONFINED_WRITE);
  if (!file) return false;
  bool written = length == 0 || fwrite(bytes, 1, length, file) == length;
  return fclose(file) == 0 && written;
}

}  // namespace testfarm_sync
