#include <gtest/gtest.h>

#include <set>
#include <string>

#include "tarvelon/names/app_types.h"
#include "tarvelon/names/names.h"

namespace {

struct NameCase {
  const char* actual;
  uint32_t value;
  const char* expected;
};

// The name of any number, as a value read from a record would arrive.
template <typename E>
NameCase named(const char* (*name)(E), uint32_t value, const char* expected) {
  return {name(static_cast<E>(value)), value, expected};
}

TEST(TarvelonNames, RowsEdgesAndUnknownValues) {
  const NameCase cases[] = {
      named(jobStateName, 0, "Preparing ..."),
      named(jobStateName, 1, "Uploading  ..."),
      named(jobStateName, 19, "Finished"),
      named(jobStateName, 20, "?"),
      named(jobSyncStateName, 12, "Job download complete"),
      named(jobSyncStateName, 13, "?"),
      named(sliceStateName, 9, "Download complete"),
      named(sliceStateName, 10, "?"),
      named(sliceStateName, 0xFFFFFFFF, "?"),
      named(renderStateName, 14, "?"),
      named(deliveryMethodName, 9, "Email Notify"),
      named(deliveryMethodName, 10, "?"),
      named(deliveryMethodKey, 3, "ftpUploadEncrypt"),
      named(deliveryMethodKey, 10, "?"),
      named(leaseTypeName, 1, "RESERVED"),
      named(leaseTypeName, 2, "???"),
      named(renderFarmStateName, 0, "?"),
      named(renderFarmStateName, 1, "ONLINE"),
      named(renderFarmStateName, 6, "OFFLINE OTHER"),
      named(rendererName, 0, "???"),
      named(rendererName, 11, "Arnold"),
      named(gpuRendererName, 13, "VRAY"),
      named(gpuRendererName, 14, "??"),
      named(analysisStateName, 7, "PROCESSING_SCENE"),
      named(analysisStateName, 0, "??"),
      named(benchmarkTypeName, 1, "PPI"),
      named(benchmarkTypeName, 0, "??"),
      named(benchmarkTypeName, 24, "??"),
      named(completionStatusName, 2, "CANCELLED"),
      named(completionStatusName, 20, "?"),
      named(jobEventTypeName, 30, "FATAL"),
      named(jobEventTypeName, 31, "?"),
      named(activityTypeName, 20, "ARCHIVED JOB REMOVED"),
      named(activityTypeName, 21, "?"),
      named(tqErrorName, 0, "?"),
      named(tqErrorName, 6, "INTERNAL ERROR"),
      named(nodeStateName, 5, "Offline"),
      named(nodeStateName, 10, "???"),
      named(nodeHealthName, 4, "Software Issue"),
      named(pluginStateName, 0, "<unknown>"),
      named(pluginStateName, 4, "??"),
      named(transferSessionStateName, 0, "?"),
      named(ftpProfileTypeName, 4, "FTP"),
      named(xportTypeName, 5, "QUIC"),
      named(transferTypeName, 6, "ANALYSYS ASSETS"),
      named(transferTypeName, 7, "??"),
      named(udmStateName, 3, "CLIENT ENCRYPTING"),
      named(udmStateName, 13, "DOWNLOAD READY"),
      named(udmStateName, 20, "COMPLETE"),
      named(udmStateName, 21, "?"),
      named(udmAdmissionReasonName, 8, "SERVER_CONNECTION_ERROR"),
      named(udmAdmissionReasonName, 9, "??"),
      named(udmTransferTypeName, 7, "SYNC DELTA"),
      named(udmTransferTypeName, 8, "?"),
      named(udmSyncOpName, 14, "UPLOAD_PACK_FILE"),
      named(udmSyncOpName, 15, "?"),
      named(asperaChecksumName, 5, "sha-256"),
      named(asperaCipherName, 4, "??"),
      named(asperaPolicyName, 2, "fair"),
  };
  for (const NameCase& c : cases) EXPECT_STREQ(c.actual, c.expected) << c.value;
}

// Values the service has but does not name show as their number, so a
// user can still tell them apart; they never collapse into the "unknown"
// text of values outside the enumeration.
TEST(TarvelonNames, UnnamedValuesInsideTheRangeShowTheirNumber) {
  EXPECT_STREQ(named(udmStateName, 6, "").actual, "6");
  EXPECT_STREQ(named(udmStateName, 16, "").actual, "16");
  EXPECT_STREQ(completionStatusName(19), "19");
  EXPECT_STREQ(named(renderStateName, 0, "").actual, "0");
  EXPECT_STREQ(renderStateName(RENDER_STATE_SUSPENDED), "Suspended");
}

// Stored records and the service carry these numbers.
TEST(TarvelonNames, MembersCarryTheServicesNumbers) {
  static_assert(JOB_STATE_DECOMPRESSING == 8 && JOB_STATE_RENDER_QUEUE == 9 && JOB_STATE_FINISHED == 19);
  static_assert(SLICE_STATE_READY_FOR_DOWNLOAD == 5 && SLICE_STATE_DOWNLOAD_COMPLETE == 9);
  static_assert(UDM_TRANSFER_STATE_DOWNLOAD_READY == 13 && UDM_TRANSFER_STATE_CLIENT_DECOMPRESS_WAIT == 17 &&
                UDM_TRANSFER_STATE_COMPLETE == 20);
  static_assert(RENDER_FARM_STATE_ONLINE == 1 && FTP_PROFILE_TYPE_NETCOPY == 1 && TARVELON_TQ_ERROR_SUCCESS == 1);
  EXPECT_STREQ(udmSyncOpName(UDM_SYNC_OP_UPLOAD_PACK_FILE), "UPLOAD_PACK_FILE");
  EXPECT_STREQ(nodeStateName(NODE_STATE_OFFLINE_OTHER), "Offline");
  EXPECT_STREQ(deliveryMethodKey(DELIVERY_METHOD_FTP_UPLOAD_ENCRYPTED), "ftpUploadEncrypt");
  EXPECT_STREQ(udmAdmissionReasonName(UDM_ADMISSION_REASON_STUDIO_LIMIT_REACHED), "STUDIO_LIMIT_REACHE");
}

TEST(TarvelonAppTypes, TableHasFortyOneRowsByIdWithUniqueNames) {
  auto table = appTypeTable();
  ASSERT_EQ(table.size(), 41u);
  std::set<std::string> displayNames;
  for (uint32_t id = 0; id < table.size(); ++id) {
    EXPECT_EQ(table[id].id, id);
    ASSERT_NE(table[id].displayName, nullptr);
    EXPECT_TRUE(displayNames.insert(table[id].displayName).second) << table[id].displayName;
    // Every display name leads back to its own row.
    EXPECT_EQ(appTypeFromDisplayName(table[id].displayName), id);
  }
}

TEST(TarvelonAppTypes, KnownRowsAndLookups) {
  struct Row {
    uint32_t id;
    const char* display;
    const char* shortName;
    const char* extensions;
  } rows[] = {
      {1, "Autodesk Maya", "Maya", ".ma,.mb"},     {2, "Blender", "Blender", ".blend"},
      {3, "3D Studio Max", "3dsmax", ".max"},      {9, "Tarvelon Verification", "Tarvelon", ""},
      {17, "Cinema 4D", "Cinema4D", ".c4d"},       {18, "V-Ray Standalone", "VRay", ""},
      {21, "Autodesk Softimage", "XSI", ""},       {36, "Octane", "Octane", ".orbx,.ocs"},
      {39, "UnrealEngine", "Unreal", ".uproject"}, {40, "Katana", "Katana", ""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.id);
    EXPECT_STREQ(appTypeDisplayName(r.id), r.display);
    EXPECT_STREQ(appTypeShortName(r.id), r.shortName);
    EXPECT_STREQ(appTypeSceneExtensions(r.id), r.extensions);
  }
  EXPECT_STREQ(appTypeDisplayName(41), "Unknown");
  EXPECT_STREQ(appTypeShortName(0xFFFFFFFF), "Unknown");
  EXPECT_STREQ(appTypeSceneExtensions(41), "");

  EXPECT_EQ(appTypeFromDisplayName("autodesk MAYA"), 1u);
  EXPECT_EQ(appTypeFromDisplayName("Maya"), 0u);  // a short name is not a display name
  EXPECT_EQ(appTypeFromDisplayName(""), 0u);
  EXPECT_EQ(appTypeFromDisplayName(nullptr), 0u);
}

}  // namespace
