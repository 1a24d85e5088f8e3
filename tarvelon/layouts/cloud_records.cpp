/*
 * Turns the field lists of seven named record layouts into static tables, gives each layout a
 * builder and hands all seven to the joined layout table as one span. Data flows from field list
 * to field rows, from there to a layout that points at the rows, and then to the builder that
 * creates a container from that layout. The builder and the table entry use the same layout
 * object, so a lookup describes exactly what the builder creates. The std::size in the layout
 * macro needs <iterator>.
 */
#include <iterator>

#include "tarvelon/layouts/layouts_internal.h"

// Expands to two file-local objects, kCloudMessageFields and kCloudMessage. The number of fields
// is taken from the array with std::size, so a row added to the list is counted by itself, while
// the slot count is passed separately because a layout may have slots without a field. The macro
// defines no function; the builders below are written out by hand and must come after the layouts
// they point to.
TARVELON_NAMED_LAYOUT(kCloudMessage, "CLOUD_MESSAGE", CLOUD_MESSAGE_SLOT_COUNT,
                      TARVELON_CLOUD_MESSAGE_FIELDS)
// The service states no slot count for these three; they end after their
// last known object.
TARVELON_NAMED_LAYOUT(kCloudClient, "CLOUD_CLIENT", 0, TARVELON_CLOUD_CLIENT_FIELDS)
TARVELON_NAMED_LAYOUT(kCloudSync, "CLOUD_SYNC", 0, TARVELON_CLOUD_SYNC_FIELDS)
TARVELON_NAMED_LAYOUT(kRenderAccount, "RENDER_ACCOUNT", RENDER_ACCOUNT_SLOT_COUNT,
                      TARVELON_RENDER_ACCOUNT_FIELDS)
TARVELON_NAMED_LAYOUT(kCloudArchive, "CLOUD_ARCHIVE", CLOUD_ARCHIVE_SLOT_COUNT,
                      TARVELON_CLOUD_ARCHIVE_FIELDS)
TARVELON_NAMED_LAYOUT(kKsnLocalPlugin, "CLOUD_KSN_LOCAL_PLUGIN", CLOUD_KSN_LOCAL_PLUGIN_SLOT_COUNT,
                      TARVELON_CLOUD_KSN_LOCAL_PLUGIN_FIELDS)
TARVELON_NAMED_LAYOUT(kBenchmarkOid, "BENCHMARK_OID", BENCHMARK_OID_SLOT_COUNT,
                      TARVELON_BENCHMARK_OID_FIELDS)

HLV_CONTAINER* tarvelonContainerCloudMessage() { return hlvContainerCreateLayout(&kCloudMessage); }
// The builders differ only in the layout they pass on. A wrong pairing would still compile,
// because the layouts share one type, and would create a record with another record's fields.
HLV_CONTAINER* tarvelonContainerCloudClient() { return hlvContainerCreateLayout(&kCloudClient); }
HLV_CONTAINER* tarvelonContainerCloudSync() { return hlvContainerCreateLayout(&kCloudSync); }
HLV_CONTAINER* tarvelonContainerRenderAccount() { return hlvContainerCreateLayout(&kRenderAccount); }
HLV_CONTAINER* tarvelonContainerCloudArchive() { return hlvContainerCreateLayout(&kCloudArchive); }
HLV_CONTAINER* tarvelonContainerKsnLocalPlugin() { return hlvContainerCreateLayout(&kKsnLocalPlugin); }
HLV_CONTAINER* tarvelonContainerBenchmarkOid() { return hlvContainerCreateLayout(&kBenchmarkOid); }

// Gives the joined table its share of entries. A layout that has a builder but no row here can
// still be created, but tarvelonLayoutFind and tarvelonLayoutFindBuilder won't find it.
std::span<const TARVELON_LAYOUT_ENTRY> _tarvelonCloudRecordLayouts() {
  // Static because the returned span refers to this array and doesn't own it; a plain local array
  // would be gone when the caller reads it. The three columns of a row are typed by hand and must
  // name the same layout.
  static const TARVELON_LAYOUT_ENTRY entries[] = {
      {"tarvelonContainerCloudMessage", tarvelonContainerCloudMessage, &kCloudMessage},
      {"tarvelonContainerCloudClient", tarvelonContainerCloudClient, &kCloudClient},
      {"tarvelonContainerCloudSync", tarvelonContainerCloudSync, &kCloudSync},
      {"tarvelonContainerRenderAccount", tarvelonContainerRenderAccount, &kRenderAccount},
      {"tarvelonContainerCloudArchive", tarvelonContainerCloudArchive, &kCloudArchive},
      {"tarvelonContainerKsnLocalPlugin", tarvelonContainerKsnLocalPlugin, &kKsnLocalPlugin},
      {"tarvelonContainerBenchmarkOid", tarvelonContainerBenchmarkOid, &kBenchmarkOid},
  };
  // The array converts to a span that carries its length, so a new row needs no count to be
  // updated.
  return entries;
}
