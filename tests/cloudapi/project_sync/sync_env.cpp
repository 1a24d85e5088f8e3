#include "tests/cloudapi/project_sync/sync_env.h"

#include <sys/time.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "cloudapi/core/cloud_api.h"
#include "cloudapi/core/events.h"
#include "cloudapi/project_sync/signature.h"
#include "cloudapi/udm/udm_client.h"
#include "halvex/container/container.h"
#include "halvex/container/container_list.h"
#include "halvex/core/list.h"
#include "halvex/core/settings.h"
#include "tarvelon/layouts/udm_records.h"
#include "tarvelon/protocol/msg_types.h"
#include "tests/support/wait.h"

namespace fs = std::filesystem;

namespace {

SyncTestEnv g_env;

class SyncEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    base_ = std::make_unique<TempDir>();
    g_env.base = base_->path();
    g_env.configFolder = base_->file("config");
    g_env.tempFolder = base_->file("tmp");
    g_env.logFolder = base_->file("log");
    for (const std::string& f : {g_env.configFolder, g_env.tempFolder, g_env.logFolder}) fs::create_directories(f);
    fs::copy_file(testFarmKxdPath(), g_env.configFolder + "/kxd");
    hlvSettingsSetHome(g_env.base.c_str());
    hlvSettingsSetTimeScale(0.001);
    zqvCloudSetConfigPath(g_env.configFolder.c_str());
    zqvCloudSetTempPath(g_env.tempFolder.c_str());
    zqvCloudSetLogEnabled(1);
    zqvCloudInit(2, g_env.logFolder.c_str());
    zqvCloudSetLogLevels(1, 63);
  }
  void TearDown() override { base_.reset(); }

 private:
  std::unique_ptr<TempDir> base_;
};

const auto* g_registered = ::testing::AddGlobalTestEnvironment(new SyncEnvironment);

const std::set<uint32_t> kSyncTypes = {
    TARVELON_MSG_TYPE_CLOUD_SYNC_CREATE,           TARVELON_MSG_TYPE_CLOUD_SYNC_CLONE_COMPLETE,
    TARVELON_MSG_TYPE_CLOUD_SYNC_SIGNATURE,        TARVELON_MSG_TYPE_CLOUD_SYNC_PROFILE_FETCH,
    TARVELON_MSG_TYPE_CLOUD_SYNC_START,            TARVELON_MSG_TYPE_CLOUD_SYNC_COMPLETE,
    TARVELON_MSG_TYPE_CLOUD_SYNC_SIGNATURE_UPDATE, TARVELON_MSG_TYPE_CLOUD_UPDATE_SYNC_TIME,
    TARVELON_MSG_TYPE_CLOUD_SMART_SYNC,
};

bool udmIdle() {
  return !zqvCloudUdmClientUploadCount() && !zqvCloudUdmClientUploadStagingCount();
}

}  // namespace

const SyncTestEnv& syncTestEnv() { return g_env; }

void writeSyncFile(const std::string& path, const std::string& bytes, int64_t mtime) {
  fs::create_directories(fs::path(path).parent_path());
  ASSERT_TRUE(writeTestFile(path, bytes));
  if (mtime) {
    struct timeval times[2] = {{mtime, 0}, {mtime, 0}};
    ASSERT_EQ(0, utimes(path.c_str(), times));
  }
}

std::vector<std::string> entryNames(HLV_CONTAINER* list) {
  std::vector<std::string> names;
  HLV_LIST* table = hlvContainerBinaryTableGet(list, SYNC_FILE_LIST_ENTRIES);
  for (HLV_CONTAINER* entry : CHlvContainerList(table, true))
    names.push_back(std::string(hlvContainerInternalGetStr(entry, SYNC_FILE_NAME)) + "|" +
                    std::to_string(hlvContainerInternalGetUint(entry, SYNC_FILE_FLAGS)));
  hlvContainerListDestroy(table);
  return names;
}

void SyncFarmTest::SetUp() {
  farm_ = std::make_unique<TestFarmTlsServer>();
  ASSERT_TRUE(farm_->running());
  farm_->trustForClient();
  service_ = std::make_unique<TestFarmService>(*farm_);
  udm_ = std::make_unique<TestFarmUdm>(*farm_);
  // Option 0x100 waits until the server has forgotten a finished upload:
  // this farm forgets the uploads whose bytes all arrived.
  udm_->with([](TestFarmUdmState& s) { s.forgetArrived = true; });
  // It forgets them before the client has concluded its side: the client's
  // check for idle transfers must not take such an upload for a lost one
  // while it concludes on a busy machine.
  hlvSettingOverride(HLV_SETTING_UDM_MANAGE_MISSES, "1000000");
  files_ = std::make_unique<TempDir>();
  hlvSettingOverride(HLV_SETTING_PORT_UDM_SYNC, std::to_string(farm_->port()).c_str());
  takeEvents();
}

void SyncFarmTest::TearDown() {
  EXPECT_TRUE(waitUntil(udmIdle)) << "uploads left in the UDM client";
  farm_.reset();
  service_.reset();
  udm_.reset();
  hlvSettingOverride(HLV_SETTING_PORT_UDM_SYNC, nullptr);
  hlvSettingOverride(HLV_SETTING_UDM_MANAGE_MISSES, nullptr);
  hlvSettingOverride(HLV_SETTING_TLS_CA_FILE, nullptr);
}

std::vector<uint32_t> SyncFarmTest::syncMessages() {
  std::vector<uint32_t> types;
  for (const TestFarmRequest& request : farm_->received())
    if (kSyncTypes.count(request.header.type)) types.push_back(request.header.type);
  return types;
}

std::vector<std::shared_ptr<HLV_CONTAINER>> SyncFarmTest::registered() {
  return udm_->with([](TestFarmUdmState& s) {
    std::vector<std::shared_ptr<HLV_CONTAINER>> records;
    for (const std::string& uid : s.registrations)
      if (s.registered.count(uid)) records.push_back(s.registered[uid]);
    return records;
  });
}

std::vector<std::string> SyncFarmTest::takeEvents() {
  std::vector<std::string> events;
  HLV_LIST* list = zqvCloudGetEventList();
  while (auto* event = static_cast<HLV_CONTAINER*>(hlvListPopHead(list))) {
    const char* title = hlvContainerInternalGetStr(event, CLOUD_APP_EVENT_SOURCE);
    const char* text = hlvContainerInternalGetStr(event, CLOUD_APP_EVENT_TEXT);
    events.push_back(std::string(title ? title : "") + "|" + (text ? text : ""));
    hlvContainerFree(event);
  }
  return events;
}
