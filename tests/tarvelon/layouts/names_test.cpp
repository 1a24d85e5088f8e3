#include <gtest/gtest.h>

#include <set>
#include <string>

#include "tarvelon/names/app_types.h"
#include "tarvelon/names/names.h"

namespace {

struct NameCase {
  const char* (*name)(uint32_t);
  uint32_t value;
  const char* expected;
};

TEST(TarvelonNames, RowsEdgesAndUnknownValues) {
  const NameCase cases[] = {
      {jobStateName, 0, "Preparing ..."},
      {jobStateName, 1, "Uploading  ..."},
      {jobStateName, 19, "Finished"},
      {jobStateName, 20, "?"},
      {jobSyncStateName, 12, "Job download complete"},
      {jobSyncStateName, 13, "?"},
      {sliceStateName, 9, "Download complete"},
      {sliceStateName, 10, "?"},
      {sliceStateName, 0xFFFFFFFF, "?"},
      {renderStateName, 14, "?"},
      {deliveryMethodName, 9, "Email Notify"},
      {deliveryMethodName, 10, "?"},
      {deliveryMethodKey, 3, "ftpUploadEncrypt"},
      {deliveryMethodKey, 10, "?"},
      {leaseTypeName, 1, "RESERVED"},
      {leaseTypeName, 2, "???"},
      {renderFarmStateName, 0, "?"},
      {renderFarmStateName, 1, "ONLINE"},
      {renderFarmStateName, 6, "OFFLINE OTHER"},
      {rendererName, 0, "???"},
      {rendererName, 11, "Arnold"},
      {gpuRendererName, 13, "VRAY"},
      {gpuRendererName, 14, "??"},
      {analysisStateName, 7, "PROCESSING_SCENE"},
      {analysisStateName, 0, "??"},
      {benchmarkTypeName, 1, "PPI"},
      {benchmarkTypeName, 0, "??"},
      {benchmarkTypeName, 24, "??"},
      {completionStatusName, 2, "CANCELLED"},
      {completionStatusName, 20, "?"},
      {jobEventTypeName, 30, "FATAL"},
      {jobEventTypeName, 31, "?"},
      {activityTypeName, 20, "ARCHIVED JOB REMOVED"},
      {activityTypeName, 21, "?"},
      {tqErrorName, 0, "?"},
      {tqErrorName, 6, "INTERNAL ERROR"},
      {nodeStateName, 5, "Offline"},
      {nodeStateName, 10, "???"},
      {nodeHealthName, 4, "Software Issue"},
      {pluginStateName, 0, "<unknown>"},
      {pluginStateName, 4, "??"},
      {transferSessionStateName, 0, "?"},
      {ftpProfileTypeName, 4, "FTP"},
      {xportTypeName, 5, "QUIC"},
      {transferTypeName, 6, "ANALYSYS ASSETS"},
      {transferTypeName, 7, "??"},
      {udmStateName, 3, "CLIENT ENCRYPTING"},
      {udmStateName, 13, "DOWNLOAD READY"},
      {udmStateName, 20, "COMPLETE"},
      {udmStateName, 21, "?"},
      {udmAdmissionReasonName, 8, "SERVER_CONNECTION_ERROR"},
      {udmAdmissionReasonName, 9, "??"},
      {udmTransferTypeName, 7, "SYNC DELTA"},
      {udmTransferTypeName, 8, "?"},
      {udmSyncOpName, 14, "UPLOAD_PACK_FILE"},
      {udmSyncOpName, 15, "?"},
      {asperaChecksumName, 5, "sha-256"},
      {asperaCipherName, 4, "??"},
      {asperaPolicyName, 2, "fair"},
  };
  for (const NameCase& c : cases) EXPECT_STREQ(c.name(c.value), c.expected) << c.value;
}

// Values the service has but does not name show as their number, so a
// user can still tell them apart; they never collapse into the "unknown"
// text of values outside the enumeration.
TEST(TarvelonNames, UnnamedValuesInsideTheRangeShowTheirNumber) {
  EXPECT_STREQ(udmStateName(6), "6");
  EXPECT_STREQ(udmStateName(16), "16");
  EXPECT_STREQ(completionStatusName(19), "19");
  EXPECT_STREQ(renderStateName(0), "0");
  EXPECT_STREQ(renderStateName(3), "Suspended");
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
