/*
 * Defines the anonymous request and answer layouts as short lists of object-id runs and expands
 * them at compile time into the field tables that containers are created from. For each layout the
 * macro makes the runs, the expanded fields, the layout and its builder, in that order, since each
 * step uses the one before. The function at the end lists the builders with their layouts for the
 * joined table. The expansion costs nothing at run time, and a builder call just passes on the
 * address of a finished constant.
 */
#include <array>
#include <cstddef>
#include <cstdint>

#include "tarvelon/layouts/layouts_internal.h"

namespace {

// A run of objects of one type: first to last object id, both included
// (last 0 means the single id).
struct OidRun {
  // A full object id: its upper part gives the type for the whole run, its low 16 bits the first
  // slot.
  uint32_t first;
  // Zero can stand for "no last id" because a run that ends at object id 0 would have to be the
  // single id 0, which gives the same result either way.
  uint32_t last = 0;
  // Not explicit on purpose of use: the layout lists write a bare 0x70000 for a single id, and
  // that needs an implicit conversion to OidRun. A braced pair such as {0x7000D, 0x70012} picks
  // the other constructor.
  constexpr OidRun(uint32_t oid) : first(oid) {}
  constexpr OidRun(uint32_t from, uint32_t to) : first(from), last(to) {}
  // Lets the loops below treat single ids and runs alike: 0x10013 ends at itself, {0x7000D,
  // 0x70012} at 0x70012.
  constexpr uint32_t end() const { return last ? last : first; }
};

// The array of runs is a template argument by reference, so it must have static storage and be a
// constant, as the namespace-scope arrays made by the layout macro are. This lets the result serve
// as an array size in expandRuns.
template <const auto& runs>
consteval size_t runFieldCount() {
  size_t count = 0;
  // Counts slots with both ends included: {0x7000D, 0x70012} gives 18 - 13 + 1 = 6, a single id
  // gives 1. The subtraction is unsigned, so the last slot of a run must not be below its first.
  for (const OidRun& run : runs) count += (run.end() & 0xFFFF) - (run.first & 0xFFFF) + 1;
  return count;
}

// Anonymous layouts are lists of id runs; this expands them, at compile
// time, into the field table the container module takes.
template <const auto& runs>
consteval auto expandRuns() {
  // The size must be known before the array can exist, hence the separate counting pass. Both
  // functions must walk the runs by the same rule, so that the loop below fills exactly the
  // counted elements; a change to one needs the same change in the other.
  std::array<HLV_CONTAINER_FIELD, runFieldCount<runs>()> fields{};
  size_t at = 0;
  // The type comes from the first id alone and the last id adds just its slot, so a run must stay
  // within one type: {0x8002C, 0x8002E} yields type 8 in slots 0x2C, 0x2D and 0x2E. A change of
  // type needs a new run. Each field gets a null name and no flags, as these objects are known by
  // id only.
  for (const OidRun& run : runs)
    for (uint32_t slot = run.first & 0xFFFF; slot <= (run.end() & 0xFFFF); ++slot)
      fields[at++] = {HLV_OID(run.first >> 16, slot), nullptr, 0};
  return fields;
}

}  // namespace

// The runs are taken as variadic arguments because the preprocessor splits at commas even inside
// braces; __VA_ARGS__ puts them back with the commas in place. The run, field and layout objects
// have namespace scope, so the layout may hold a pointer to the field data as a constant and the
// builder may pass the layout's address at any time. They are local to this file, while the
// builder stands outside the unnamed namespace to match its declaration in requests.h.
#define TARVELON_ANONYMOUS_LAYOUT(builderName, slotCount, ...)                        \
  namespace {                                                                        \
  constexpr OidRun builderName##Runs[] = {__VA_ARGS__};                             \
  constexpr auto builderName##Fields = expandRuns<builderName##Runs>();             \
  constexpr HLV_CONTAINER_LAYOUT builderName##Layout = {                            \
      nullptr, slotCount, builderName##Fields.data(), builderName##Fields.size()};  \
  }                                                                                  \
  HLV_CONTAINER* builderName() { return hlvContainerCreateLayout(&builderName##Layout); }

// Here the runs cover slots 0 to 0x2F without a gap, so 48 slots hold 48 fields. That isn't so for
// every layout below: tarvelonContainerFtpTest lists 6 fields, the highest in slot 20, in a record
// of 30 slots. The slot count is therefore stated for each layout and not worked out from the
// runs.
TARVELON_ANONYMOUS_LAYOUT(tarvelonContainerRequest, 48,
    0x70000, 0x70001, 0x10002, 0x10003, 0x70004, 0x10005, 0x10006, 0x10007, 0x70008, 0x10009,
    0x7000A, 0x1000B, 0x1000C, {0x7000D, 0x70012}, 0x10013, 0x70014, 0x10015, 0x70016, 0x10017,
    0x10018, 0x60019, 0x7001A, 0x1001B, 0x1001C, 0x7001D, 0x1001E, 0x6001F, 0x60020, 0x10021,
    0x10022, 0x10023, 0x70024, 0x10025, 0x60026, {0x70027, 0x7002B}, {0x8002C, 0x8002E}, 0xA002F)

TARVELON_ANONYMOUS_LAYOUT(tarvelonContainerConnection, 98,
    0x70000, 0x10001, {0x70002, 0x70007}, 0x70009, 0x1000B, 0x1000C, 0x6000D, 0x1000E, 0x7000F,
    {0x70011, 0x70015}, 0x60017, {0x70018, 0x7001D}, 0x70020, 0x7002C, 0x7002D, 0xA002E, 0x7002F,
    0x10031, 0x70032, 0x7003A, 0x6003B, 0x6003C, 0x6003E, 0x10040, 0x70041, 0x10042, 0x10043,
    0x60044, 0x10048, 0x10049, 0x1004C, 0x6004D, 0x7004F, 0x70050, 0x70053, 0x70054, 0x10055,
    0x60056, {0x70057, 0x70059}, 0x1005A, 0x1005B, {0x7005C, 0x7005E}, 0x70061)

TARVELON_ANONYMOUS_LAYOUT(tarvelonContainerEventNotify, 10,
    0x10000, 0x10001, 0x70002, 0x70003, 0x10004, 0x70005, 0x10006, 0x70007, 0x70008, 0x10009)

TARVELON_ANONYMOUS_LAYOUT(tarvelonContainerFileCatalystBandwidth, 9,
    0x70000, {0x10001, 0x10003}, {0x70004, 0x70008})

TARVELON_ANONYMOUS_LAYOUT(tarvelonContainerFileChunk, 4, {0x10000, 0x10002}, 0x60003)

TARVELON_ANONYMOUS_LAYOUT(tarvelonContainerFtpProfile, 8,
    0x10000, {0x70001, 0x70005}, 0x10006, 0x70007)

// Only the objects of the FTP test are known; the other slots stay free.
TARVELON_ANONYMOUS_LAYOUT(tarvelonContainerFtpTest, 30,
    0x70001, 0x10002, {0x70006, 0x70008}, 0x10014)

TARVELON_ANONYMOUS_LAYOUT(tarvelonContainerHeartbeat, 10,
    0x70000, 0x10001, {0x70002, 0x70004}, 0x10005, 0x10006, 0xA0007, 0x10008, 0x10009)

TARVELON_ANONYMOUS_LAYOUT(tarvelonContainerJobProfileRequest, 8,
    0x10000, {0x70001, 0x70004}, 0x60005, 0x70006, 0x10007)

TARVELON_ANONYMOUS_LAYOUT(tarvelonContainerJobSearch, 54,
    {0x70000, 0x70008}, {0x10009, 0x10011}, 0xA0012, 0x10013, 0xA0014, {0x10015, 0x1001C},
    0x6001D, 0x1001E, 0x1001F, 0x60020, 0x60021, 0x10022, {0x70023, 0x70027}, {0x10028, 0x1002F},
    0x70030, 0x10031, 0x70032, 0x70033, 0x60034, 0x70035)

TARVELON_ANONYMOUS_LAYOUT(tarvelonContainerJobSearchRequest, 11,
    0x10000, 0x70001, 0x60002, 0x60003, 0x70004, 0x10005, 0x70006, 0x70007, 0x60008, 0x60009,
    0x7000A)

// 0x7000B to 0x7000D and 0x70012 are the folders of a job-images or video
// answer, which comes back in this layout; 0x10010 is the slice number of a
// slice request.
TARVELON_ANONYMOUS_LAYOUT(tarvelonContainerJobTransferRequest, 31,
    {0x70000, 0x70004}, 0x60005, 0x70006, 0x10007, 0x70008, 0x70009, 0x1000A, {0x7000B, 0x7000D},
    0x10010, 0x70011, 0x70012, 0x70013, 0x70015, 0x70017, 0x7001A, 0x1001B, {0x7001C, 0x7001E})

TARVELON_ANONYMOUS_LAYOUT(tarvelonContainerOperationRequest, 9,
    0x70000, 0x10001, 0x70002, {0x10003, 0x10007}, 0x70008)

TARVELON_ANONYMOUS_LAYOUT(tarvelonContainerPackEntry, 4, 0x60000, 0x70001, 0x60002, 0x10003)

TARVELON_ANONYMOUS_LAYOUT(tarvelonContainerPpiResult, 6,
    0x70000, 0x70001, {0x10002, 0x10004}, 0x80005)

// The queue poll and its answer; 0x10031 and 0x10032 are the answer's queue
// counters, 0x10033 the client type, 0xA003A the last slot.
TARVELON_ANONYMOUS_LAYOUT(tarvelonContainerQueueListRequest, 59,
    0x70000, 0x70001, 0x10002, 0x7000A, 0x6001A, 0x70025, 0xA0029, {0x10031, 0x10033}, 0xA003A)

TARVELON_ANONYMOUS_LAYOUT(tarvelonContainerQueueStatusRequest, 8,
    {0x70000, 0x70002}, 0x10003, 0x70004, {0x10005, 0x10007})

TARVELON_ANONYMOUS_LAYOUT(tarvelonContainerRateSample, 3, 0x10000, 0x10001, 0x80002)

TARVELON_ANONYMOUS_LAYOUT(tarvelonContainerRenderPoolRequest, 8,
    {0x70000, 0x70004}, 0x60005, 0x10006, 0x70007)

TARVELON_ANONYMOUS_LAYOUT(tarvelonContainerRequeueRequest, 14,
    0x10000, {0x70001, 0x70003}, {0x10004, 0x10007}, 0x70008, 0x10009, 0x1000A, 0x7000B, 0x1000C,
    0x7000D)

TARVELON_ANONYMOUS_LAYOUT(tarvelonContainerRootProjectRequest, 9,
    0x70000, 0x10001, 0x70002, 0x10003, 0x60004, 0x10005, {0x70006, 0x70008})

TARVELON_ANONYMOUS_LAYOUT(tarvelonContainerSliceListRequest, 0, 0x70000, 0xA000B, 0x6000C)

// The fourth object is never set and its type is not known; its slot is kept.
TARVELON_ANONYMOUS_LAYOUT(tarvelonContainerSseInit, 4, 0x70000, 0x10001, 0x10002)

TARVELON_ANONYMOUS_LAYOUT(tarvelonContainerSyncFile, 5,
    0x70000, 0x70001, 0xA0002, 0x10003, 0x70004)

TARVELON_ANONYMOUS_LAYOUT(tarvelonContainerSyncFileList, 4, 0x70000, 0x70001, 0x60002, 0xA0003)

TARVELON_ANONYMOUS_LAYOUT(tarvelonContainerUdmStats, 23, 0x10000, 0x10001, 0xA0004, 0xA0005)

TARVELON_ANONYMOUS_LAYOUT(tarvelonContainerUdmSyncRequest, 17,
    0x70000, 0x10001, 0x10002, 0x70003, 0x70004, 0x10005, 0x70006, 0x60007, 0x70008, 0x70009,
    {0x1000A, 0x1000E}, 0xA000F, 0x70010)

TARVELON_ANONYMOUS_LAYOUT(tarvelonContainerUserEvent, 15,
    {0x10000, 0x10004}, {0x70005, 0x70007}, 0x60008, {0x70009, 0x7000B}, {0x1000C, 0x1000E})

TARVELON_ANONYMOUS_LAYOUT(tarvelonContainerUserTransfer, 17,
    0x70000, 0x10001, 0x10002, 0x70003, 0x70004, 0x10005, 0x70006, 0x10007, 0x70008, 0x10009,
    0xA000A, 0xA000B, 0x7000C, 0x7000D, 0x1000E, 0x7000F, 0x10010)

#define TARVELON_REQUEST_ENTRY(builderName) {#builderName, builderName, &builderName##Layout},

std::span<const TARVELON_LAYOUT_ENTRY> _tarvelonRequestLayouts() {
  // Each row comes from the builder's name alone: the macro makes the text, the function and the
  // matching Layout constant from it, so the three can't drift apart. The macro brings its own
  // trailing comma, which is why the rows have none. A layout added above needs a row here too, or
  // the joined table and its lookups won't know it.
  static const TARVELON_LAYOUT_ENTRY entries[] = {
      TARVELON_REQUEST_ENTRY(tarvelonContainerRequest)
      TARVELON_REQUEST_ENTRY(tarvelonContainerConnection)
      TARVELON_REQUEST_ENTRY(tarvelonContainerEventNotify)
      TARVELON_REQUEST_ENTRY(tarvelonContainerFileCatalystBandwidth)
      TARVELON_REQUEST_ENTRY(tarvelonContainerFileChunk)
      TARVELON_REQUEST_ENTRY(tarvelonContainerFtpProfile)
      TARVELON_REQUEST_ENTRY(tarvelonContainerFtpTest)
      TARVELON_REQUEST_ENTRY(tarvelonContainerHeartbeat)
      TARVELON_REQUEST_ENTRY(tarvelonContainerJobProfileRequest)
      TARVELON_REQUEST_ENTRY(tarvelonContainerJobSearch)
      TARVELON_REQUEST_ENTRY(tarvelonContainerJobSearchRequest)
      TARVELON_REQUEST_ENTRY(tarvelonContainerJobTransferRequest)
      TARVELON_REQUEST_ENTRY(tarvelonContainerOperationRequest)
      TARVELON_REQUEST_ENTRY(tarvelonContainerPackEntry)
      TARVELON_REQUEST_ENTRY(tarvelonContainerPpiResult)
      TARVELON_REQUEST_ENTRY(tarvelonContainerQueueListRequest)
      TARVELON_REQUEST_ENTRY(tarvelonContainerQueueStatusRequest)
      TARVELON_REQUEST_ENTRY(tarvelonContainerRateSample)
      TARVELON_REQUEST_ENTRY(tarvelonContainerRenderPoolRequest)
      TARVELON_REQUEST_ENTRY(tarvelonContainerRequeueRequest)
      TARVELON_REQUEST_ENTRY(tarvelonContainerRootProjectRequest)
      TARVELON_REQUEST_ENTRY(tarvelonContainerSliceListRequest)
      TARVELON_REQUEST_ENTRY(tarvelonContainerSseInit)
      TARVELON_REQUEST_ENTRY(tarvelonContainerSyncFile)
      TARVELON_REQUEST_ENTRY(tarvelonContainerSyncFileList)
      TARVELON_REQUEST_ENTRY(tarvelonContainerUdmStats)
      TARVELON_REQUEST_ENTRY(tarvelonContainerUdmSyncRequest)
      TARVELON_REQUEST_ENTRY(tarvelonContainerUserEvent)
      TARVELON_REQUEST_ENTRY(tarvelonContainerUserTransfer)
  };
  // The span stays valid after the return because the array is static.
  return entries;
}
