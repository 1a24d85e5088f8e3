#include <iterator>

#include "tarvelon/layouts/layouts_internal.h"

TARVELON_NAMED_LAYOUT(kUdmTransfer, "UDM_TRANSFER", UDM_TRANSFER_SLOT_COUNT,
                      TARVELON_UDM_TRANSFER_FIELDS)
TARVELON_NAMED_LAYOUT(kUdmServerEntry, "UDM_SERVER_ENTRY", UDM_SERVER_ENTRY_SLOT_COUNT,
                      TARVELON_UDM_SERVER_ENTRY_FIELDS)
// No slot count is stated for the smart-cache head; it ends after its last
// known object.
TARVELON_NAMED_LAYOUT(kUdmSyncHead, "UDM_SYNC_HEAD", 0, TARVELON_UDM_SYNC_HEAD_FIELDS)
TARVELON_NAMED_LAYOUT(kUdmSyncFile, "UDM_SYNC_FILE", UDM_SYNC_FILE_SLOT_COUNT,
                      TARVELON_UDM_SYNC_FILE_FIELDS)
TARVELON_NAMED_LAYOUT(kUdmSyncClientFile, "UDM_SYNC_CLIENT_FILE", UDM_SYNC_CLIENT_FILE_SLOT_COUNT,
                      TARVELON_UDM_SYNC_CLIENT_FILE_FIELDS)

HLV_CONTAINER* tarvelonContainerUdmTransfer() { return hlvContainerCreateLayout(&kUdmTransfer); }
HLV_CONTAINER* tarvelonContainerUdmServer() { return hlvContainerCreateLayout(&kUdmServerEntry); }
HLV_CONTAINER* tarvelonContainerUdmSyncHead() { return hlvContainerCreateLayout(&kUdmSyncHead); }
HLV_CONTAINER* tarvelonContainerUdmSyncFile() { return hlvContainerCreateLayout(&kUdmSyncFile); }
HLV_CONTAINER* tarvelonContainerUdmSyncClientFile() {
  return hlvContainerCreateLayout(&kUdmSyncClientFile);
}

std::span<const TARVELON_LAYOUT_ENTRY> _tarvelonUdmRecordLayouts() {
  static const TARVELON_LAYOUT_ENTRY entries[] = {
      {"tarvelonContainerUdmTransfer", tarvelonContainerUdmTransfer, &kUdmTransfer},
      {"tarvelonContainerUdmServer", tarvelonContainerUdmServer, &kUdmServerEntry},
      {"tarvelonContainerUdmSyncHead", tarvelonContainerUdmSyncHead, &kUdmSyncHead},
      {"tarvelonContainerUdmSyncFile", tarvelonContainerUdmSyncFile, &kUdmSyncFile},
      {"tarvelonContainerUdmSyncClientFile", tarvelonContainerUdmSyncClientFile,
       &kUdmSyncClientFile},
  };
  return entries;
}
