// The smart sync: the farm names where a folder belongs and the whole
// folder goes there as one UDM upload.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cloudapi/project_sync/profiles.h"
#include "cloudapi/udm/udm_client.h"
#include "halvex/container/container.h"
#include "tarvelon/layouts/cloud_records.h"
#include "tarvelon/layouts/udm_records.h"
#include "tests/cloudapi/project_sync/sync_env.h"
#include "tests/support/wait.h"

namespace {

std::string text(HLV_CONTAINER* c, HLV_CONTAINER_OID oid) {
  const char* value = hlvContainerInternalGetStr(c, oid);
  return value ? value : "";
}

class SmartSync : public SyncFarmTest {
 protected:
  void start(const std::string& folder) {
    HLV_CONTAINER* request = tarvelonContainerCloudMessage();
    hlvContainerSet(request, CLOUD_MESSAGE_CID, "studio-1");
    hlvContainerSet(request, CLOUD_MESSAGE_LID, "lease-1");
    hlvContainerSet(request, CLOUD_MESSAGE_KXD, "artist");
    hlvContainerSet(request, CLOUD_MESSAGE_RENDER_FARM_URL, host());
    hlvContainerSet(request, CLOUD_MESSAGE_RENDER_FARM_PORT_NO, port());
    hlvContainerSet(request, CLOUD_MESSAGE_PROJECT_FOLDER, folder.c_str());
    ASSERT_EQ(1, zqvCloudSyncStartProjectThread(request));
    hlvContainerFree(request);
  }
  size_t smartRequests() {
    return service().with([](TestFarmServiceState& s) { return s.syncProfiles.smartRequests.size(); });
  }
};

}  // namespace

TEST(SmartSyncPath, FolderTextsTakeTheWireForm) {
  const std::pair<const char*, const char*> cases[] = {
      {"C:/proj//shots/", "C:\\proj\\shots"},
      {"C:", "C:\\"},
      {"C:/", "C:\\"},
      {"/home/artist/proj", "\\home\\artist\\proj"},
      {"", ""},
  };
  for (const auto& [folder, expected] : cases) EXPECT_EQ(expected, zqvCloudSyncSmartPath(folder)) << folder;
}

TEST_F(SmartSync, AsksWhereTheFolderBelongsThenUploadsIt) {
  std::string project = path("proj");
  writeSyncFile(project + "/scene.ma", "scene");
  start(project + "//");
  ASSERT_EVENTUALLY(!registered().empty());
  ASSERT_EQ(1u, smartRequests());
  HLV_CONTAINER* head = service().with([](TestFarmServiceState& s) { return s.syncProfiles.smartRequests[0]; }).get();
  EXPECT_EQ(zqvCloudSyncSmartPath(project.c_str()), text(head, UDM_SYNC_HEAD_USER_PATH));
  EXPECT_EQ("studio-1", text(head, UDM_SYNC_HEAD_CID));
  EXPECT_EQ(0u, hlvContainerInternalGetUint(head, UDM_SYNC_HEAD_FLAGS) & ZQV_SYNC_HEAD_FLAG_NETWORK)
      << "no mapped network drives here";

  HLV_CONTAINER* upload = registered()[0].get();
  EXPECT_EQ(uint32_t{ZQV_SYNC_OPTIONS_SMART}, hlvContainerInternalGetUint(upload, UDM_TRANSFER_OPTIONS_OID));
  EXPECT_EQ(24u, hlvContainerInternalGetUint(upload, UDM_TRANSFER_PRIORITY));
  EXPECT_EQ(project, text(upload, UDM_TRANSFER_SOURCE_PATH));
  EXPECT_EQ("\\\\farm\\smart", text(upload, UDM_TRANSFER_TARGET_PATH));
  EXPECT_EQ(project + "//", text(upload, UDM_TRANSFER_USER_ID1));
  EXPECT_EVENTUALLY(zqvCloudUdmClientUploadCount() == 0);
}

TEST_F(SmartSync, AnotherStatusPostsTheFailure) {
  service().with([](TestFarmServiceState& s) { s.syncProfiles.smartStatus = 83; });
  std::string project = path("proj");
  writeSyncFile(project + "/scene.ma", "scene");
  start(project);
  std::vector<std::string> events;
  ASSERT_EVENTUALLY(([&] {
    for (const std::string& e : takeEvents()) events.push_back(e);
    return !events.empty();
  }()));
  EXPECT_EQ("Sync Failure |Project '" + project + "' Error: ZQV_CLOUD_STATUS_SYNC_ACCESS_DENIED", events[0]);
  EXPECT_TRUE(registered().empty());
}
