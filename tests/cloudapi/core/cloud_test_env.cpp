#include "tests/cloudapi/core/cloud_test_env.h"

#include <filesystem>

#include "cloudapi/core/cloud_api.h"
#include "cloudapi/core/recent_jobs.h"
#include "cloudapi/upload/upload_manager.h"
#include "halvex/container/container.h"
#include "halvex/core/clock.h"
#include "halvex/core/hash.h"
#include "halvex/core/list.h"
#include "halvex/core/settings.h"
#include "halvex/util/sqlite/sqlite.h"
#include "tarvelon/layouts/layouts.h"
#include "tests/support/test_env.h"

namespace {

CloudTestEnv g_env;

constexpr uint32_t kMonth = 2592000;
constexpr const char* kScene = "scenes/shot.ma";

void addRow(hlvSqliteTable* table, const char* qid, uint32_t deletionTime, uint32_t flags3,
            const std::string& folder) {
  HLV_CONTAINER* job = tarvelonContainerCloudJob();
  hlvContainerSet(job, CLOUD_JOB_QID, qid);
  hlvContainerSet(job, CLOUD_JOB_JOB_ID, (std::string("job of ") + qid).c_str());
  hlvContainerSet(job, CLOUD_JOB_DELETION_TIME, deletionTime);
  hlvContainerSet(job, CLOUD_JOB_FLAGS3, flags3);
  hlvContainerSet(job, CLOUD_JOB_USER_PROJECT_FOLDER, folder.c_str());
  hlvContainerSet(job, CLOUD_JOB_SCENE_FILE, kScene);
  EXPECT_EQ(1, hlvSqliteTableInsert(table, job));
  hlvContainerFree(job);
}

// The project folders and the database rows that start-up finds.
void writeRecentJobs(CloudTestEnv& env) {
  namespace fs = std::filesystem;
  std::string present = env.projectFolder + "/present", sceneGone = env.projectFolder + "/scene-gone";
  fs::create_directories(present + "/scenes");
  fs::create_directories(sceneGone + "/scenes");
  ASSERT_TRUE(writeTestFile(present + "/" + kScene, "scene"));
  fs::create_directories(env.configFolder + "/sqldb");
  hlvSqliteCtx* db = hlvSqliteCtxOpen("FIXTURE", (env.configFolder + "/sqldb/client_api.db").c_str(), 0);
  ASSERT_NE(nullptr, db);
  hlvSqliteTable* table = hlvSqliteTableOpen(db, "CLOUD_API_RECENT_JOBS_TABLE", tarvelonContainerCloudJob, 0);
  ASSERT_NE(nullptr, table);
  uint32_t now = env.startTime;
  // Bit 0x1 of Flags3 stands for the other bits, which the check leaves alone.
  uint32_t present3 = ZQV_CLOUD_RECENT_JOB_PRESENT | 0x1;
  addRow(table, kRowOld, now - kMonth - 100, 0, present);
  addRow(table, kRowRecent, now - kMonth + 100, 0, present);
  addRow(table, kRowPresent, now, present3, present);
  addRow(table, kRowSceneGone, now, present3, sceneGone);
  addRow(table, kRowFolderGone, now, present3, env.projectFolder + "/never-made");
  hlvSqliteCtxClose(db);
}

void recordStep(ZQV_CLOUD_INIT_STEP step, void* user) {
  static_cast<CloudTestEnv*>(user)->steps.push_back(
      {step, zqvCloudGetEventList() != nullptr, zqvCloudEventNotifyTable() != nullptr,
       zqvCloudLog() != nullptr});
}

class CloudApiEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    base_ = std::make_unique<TempDir>();
    g_env.base = base_->path();
    g_env.configFolder = base_->file("config");
    g_env.logFolder = base_->file("log");
    g_env.projectFolder = base_->file("projects");
    g_env.startTime = hlvTimeSeconds();
    std::filesystem::create_directories(g_env.logFolder);
    hlvSettingsSetHome(g_env.base.c_str());
    hlvSettingsSetTimeScale(0.001);
    writeRecentJobs(g_env);
    zqvCloudSetConfigPath(g_env.configFolder.c_str());
    zqvCloudSetTempPath(base_->file("tmp").c_str());
    zqvCloudSetLogEnabled(1);
    zqvCloudInitSetObserver(recordStep, &g_env);
    zqvCloudInit(0, g_env.logFolder.c_str());
    zqvCloudInitSetObserver(nullptr, nullptr);
    // Tests read the upload list themselves; the upload tests start the
    // manager when they want it.
    g_env.uploadManagerStarted = zqvCloudUploadManagerRunning();
    zqvCloudUploadManagerStop();
  }
  // The cloud API's threads outlive the tests; their open files do not
  // mind the folder going.
  void TearDown() override { base_.reset(); }

 private:
  std::unique_ptr<TempDir> base_;
};

const auto* g_registered = ::testing::AddGlobalTestEnvironment(new CloudApiEnvironment);

}  // namespace

const CloudTestEnv& cloudTestEnv() { return g_env; }

void CloudFarmTest::SetUp() {
  farm_ = std::make_unique<TestFarmTlsServer>();
  ASSERT_TRUE(farm_->running());
  farm_->trustForClient();
  service_ = std::make_unique<TestFarmService>(*farm_);
}

void CloudFarmTest::TearDown() {
  farm_.reset();
  service_.reset();
  hlvSettingOverride(HLV_SETTING_TLS_CA_FILE, nullptr);
}

HLV_CONTAINER* CloudFarmTest::lastRequest(uint32_t type) {
  std::vector<TestFarmRequest> all = farm_->received();
  for (auto it = all.rbegin(); it != all.rend(); ++it)
    if (it->header.type == type) return it->container();
  return nullptr;
}

std::vector<HLV_CONTAINER*> drainEvents() {
  std::vector<HLV_CONTAINER*> events;
  while (auto* event = static_cast<HLV_CONTAINER*>(hlvListPopHead(zqvCloudGetEventList())))
    events.push_back(event);
  return events;
}
