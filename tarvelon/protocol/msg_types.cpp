/*
 * Turns message numbers into printable names and picks out the bulk file-data types. The name
 * table is built at compile time from the same list as the enum, so a lookup is a bounds check and
 * one index.
 */
#include "tarvelon/protocol/msg_types.h"

#include <array>

namespace {

constexpr std::array<const char*, TARVELON_MSG_TYPE_COUNT> buildNames() {
  std::array<const char*, TARVELON_MSG_TYPE_COUNT> names{};
#define TARVELON_MSG_TYPE_NAME(name, number) names[number] = "TARVELON_MSG_TYPE_" #name;
  TARVELON_MSG_TYPES(TARVELON_MSG_TYPE_NAME)
#undef TARVELON_MSG_TYPE_NAME
  return names;
}
constexpr auto kNames = buildNames();

// File bytes in sync pieces, packet streams, downloads and uploads.
constexpr uint32_t kBulkTypes[] = {
    TARVELON_MSG_TYPE_CLOUD_UDM_SYNC,
    TARVELON_MSG_TYPE_CLOUD_UDM_FILE_UPLOAD,
    TARVELON_MSG_TYPE_CLOUD_UDM_FILE_DOWNLOAD,
    TARVELON_MSG_TYPE_CLOUD_UDM_SYNC_DOWNLOAD_FILE,
    TARVELON_MSG_TYPE_CLOUD_DOWNLOAD_FILE,
    TARVELON_MSG_TYPE_CLOUD_UDM_SYNC_UPLOAD_FILE,
};

}  // namespace

const char* msgTypeName(uint32_t type) {
  if (type >= TARVELON_MSG_TYPE_COUNT || !kNames[type]) return "???";
  return kNames[type];
}

bool tarvelonMsgTypeIsBulk(uint32_t type) {
  for (uint32_t bulk : kBulkTypes)
    if (bulk == type) return true;
  return false;
}
