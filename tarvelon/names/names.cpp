#include "tarvelon/names/names.h"

#include <array>
#include <cstddef>

namespace {

struct NameRow {
  uint32_t value;
  const char* name;
};

// An enumeration's range and the text for values outside it.
struct NameRange {
  uint32_t first;
  uint32_t last;
  const char* outside;
};

// Decimal texts of the values that some enumerations leave unnamed.
constexpr size_t kPlaceholderCount = 32;
constexpr auto kPlaceholders = [] {
  std::array<std::array<char, 3>, kPlaceholderCount> texts{};
  for (size_t value = 0; value < kPlaceholderCount; ++value) {
    if (value < 10) {
      texts[value] = {static_cast<char>('0' + value), 0, 0};
    } else {
      texts[value] = {static_cast<char>('0' + value / 10), static_cast<char>('0' + value % 10), 0};
    }
  }
  return texts;
}();

template <size_t N>
const char* lookup(const NameRow (&rows)[N], const NameRange& range, uint32_t value) {
  if (value < range.first || value > range.last) return range.outside;
  // Most tables name every value from the first on.
  size_t at = value - range.first;
  if (at < N && rows[at].value == value) return rows[at].name;
  for (const NameRow& row : rows)
    if (row.value == value) return row.name;
  return value < kPlaceholderCount ? kPlaceholders[value].data() : range.outside;
}

#define TARVELON_NAME_ROW(member, value, name, ...) {value, name},
#define TARVELON_KEY_ROW(member, value, name, key) {value, key},

// One name function per table: its rows and its range.
#define TARVELON_NAME_FUNCTION(function, type, table, first, last, outside) \
  const char* function(type value) {                                        \
    static constexpr NameRow rows[] = {table(TARVELON_NAME_ROW)};           \
    return lookup(rows, NameRange{first, last, outside}, value);            \
  }

}  // namespace

TARVELON_NAME_FUNCTION(jobStateName, JOB_STATE, TARVELON_JOB_STATE_TABLE, 0, 19, "?")
TARVELON_NAME_FUNCTION(jobSyncStateName, JOB_SYNC_STATE, TARVELON_JOB_SYNC_STATE_TABLE, 0, 12, "?")
TARVELON_NAME_FUNCTION(sliceStateName, SLICE_STATE, TARVELON_SLICE_STATE_TABLE, 0, 9, "?")
TARVELON_NAME_FUNCTION(renderStateName, RENDER_STATE, TARVELON_RENDER_STATE_TABLE, 0, 13, "?")
TARVELON_NAME_FUNCTION(jobEventTypeName, JOB_EVENT_TYPE, TARVELON_JOB_EVENT_TYPE_TABLE, 0, 30, "?")
TARVELON_NAME_FUNCTION(deliveryMethodName, DELIVERY_METHOD, TARVELON_DELIVERY_METHOD_TABLE, 0, 9, "?")
TARVELON_NAME_FUNCTION(leaseTypeName, LEASE_TYPE, TARVELON_LEASE_TYPE_TABLE, 0, 1, "???")
TARVELON_NAME_FUNCTION(renderFarmStateName, RENDER_FARM_STATE, TARVELON_RENDER_FARM_STATE_TABLE, 1, 6, "?")
TARVELON_NAME_FUNCTION(benchmarkTypeName, BENCHMARK_TYPE, TARVELON_BENCHMARK_TYPE_TABLE, 1, 23, "??")
TARVELON_NAME_FUNCTION(gpuRendererName, GPU_RENDERER, TARVELON_GPU_RENDERER_TABLE, 0, 13, "??")
TARVELON_NAME_FUNCTION(rendererName, RENDERER_TYPE, TARVELON_RENDERER_TYPE_TABLE, 1, 11, "???")
TARVELON_NAME_FUNCTION(analysisStateName, ANALYSIS_STATE, TARVELON_ANALYSIS_STATE_TABLE, 1, 7, "??")
TARVELON_NAME_FUNCTION(eventLevelName, CLOUD_EVENT_LEVEL, TARVELON_CLOUD_EVENT_LEVEL_TABLE, 0, 4, "??")
TARVELON_NAME_FUNCTION(activityTypeName, USER_ACTIVITY_TYPE, TARVELON_USER_ACTIVITY_TYPE_TABLE, 0, 20, "?")
TARVELON_NAME_FUNCTION(activityLevelName, USER_ACTIVITY_LEVEL, TARVELON_USER_ACTIVITY_LEVEL_TABLE, 0, 1, "?")
TARVELON_NAME_FUNCTION(tqErrorName, TARVELON_TQ_ERROR, TARVELON_TQ_ERROR_TABLE, 1, 6, "?")
TARVELON_NAME_FUNCTION(pluginStateName, PLUGIN_INSTALL_STATE, TARVELON_PLUGIN_INSTALL_STATE_TABLE, 0, 3, "??")
TARVELON_NAME_FUNCTION(syncStateName, SYNC_STATE, TARVELON_SYNC_STATE_TABLE, 0, 5, "?")
TARVELON_NAME_FUNCTION(syncTransferStateName, SYNC_TRANSFER_STATE, TARVELON_SYNC_TRANSFER_STATE_TABLE, 0, 7, "?")
TARVELON_NAME_FUNCTION(nodeStateName, NODE_STATE, TARVELON_NODE_STATE_TABLE, 0, 9, "???")
TARVELON_NAME_FUNCTION(nodeHealthName, NODE_HEALTH, TARVELON_NODE_HEALTH_TABLE, 0, 4, "???")
TARVELON_NAME_FUNCTION(resourceTypeName, RESOURCE_TYPE, TARVELON_RESOURCE_TYPE_TABLE, 0, 1, "??")
TARVELON_NAME_FUNCTION(ftpProfileTypeName, FTP_PROFILE_TYPE, TARVELON_FTP_PROFILE_TYPE_TABLE, 1, 4, "?")
TARVELON_NAME_FUNCTION(xportTypeName, XPORT_TYPE, TARVELON_XPORT_TYPE_TABLE, 0, 5, "??")
TARVELON_NAME_FUNCTION(transferTypeName, TRANSFER_TYPE, TARVELON_TRANSFER_TYPE_TABLE, 0, 6, "??")
TARVELON_NAME_FUNCTION(udmStateName, UDM_TRANSFER_STATE, TARVELON_UDM_TRANSFER_STATE_TABLE, 0, 20, "?")
TARVELON_NAME_FUNCTION(udmAdmissionReasonName, UDM_ADMISSION_REASON, TARVELON_UDM_ADMISSION_REASON_TABLE, 0, 8, "??")
TARVELON_NAME_FUNCTION(udmTransferTypeName, UDM_TRANSFER_TYPE, TARVELON_UDM_TRANSFER_TYPE_TABLE, 0, 7, "?")
TARVELON_NAME_FUNCTION(udmSyncOpName, UDM_SYNC_OP, TARVELON_UDM_SYNC_OP_TABLE, 0, 14, "?")
TARVELON_NAME_FUNCTION(asperaChecksumName, ASPERA_CHECKSUM, TARVELON_ASPERA_CHECKSUM_TABLE, 0, 5, "??")
TARVELON_NAME_FUNCTION(asperaCipherName, ASPERA_CIPHER, TARVELON_ASPERA_CIPHER_TABLE, 0, 3, "??")
TARVELON_NAME_FUNCTION(asperaPolicyName, ASPERA_POLICY, TARVELON_ASPERA_POLICY_TABLE, 0, 3, "??")

const char* deliveryMethodKey(DELIVERY_METHOD method) {
  static constexpr NameRow rows[] = {TARVELON_DELIVERY_METHOD_TABLE(TARVELON_KEY_ROW)};
  return lookup(rows, NameRange{0, 9, "?"}, method);
}

// Named by the service's completion codes; no enumeration of their own.
const char* completionStatusName(uint32_t status) {
  static constexpr NameRow rows[] = {{1, "SUCCESS"}, {2, "CANCELLED"}};
  return lookup(rows, NameRange{1, 19, "?"}, status);
}

const char* transferSessionStateName(uint32_t state) {
  static constexpr NameRow rows[] = {{1, "AUTHENTICATING"}, {2, "ACTIVE"}, {3, "QUEUED"}};
  return lookup(rows, NameRange{1, 3, "?"}, state);
}
