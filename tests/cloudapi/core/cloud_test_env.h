// The cloud API tests share one process-wide start-up: before the first
// test, a temporary base folder gets a configuration folder whose
// recent-jobs database already holds the rows of kRecentJobRows, fixed waits
// are scaled down 1000 times (for the whole process: the cloud API's
// threads outlive single tests), and zqvCloudInit runs once with its steps
// recorded.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cloudapi/core/cloud_init.h"
#include "testfarm/message_server.h"
#include "testfarm/service/service.h"

struct HLV_CONTAINER;

// A step of zqvCloudInit as the observer saw it, with what existed then.
struct InitStepSeen {
  ZQV_CLOUD_INIT_STEP step;
  bool lists;        // the UI event list
  bool notifyTable;  // the event-notification table
  bool log;          // the cloudApi log
};

struct CloudTestEnv {
  std::string base;          // the temporary base folder
  std::string configFolder;  // set with zqvCloudSetConfigPath before zqvCloudInit
  std::string logFolder;     // given to zqvCloudInit
  std::string projectFolder; // holds the scene files of the recent-job rows
  uint32_t startTime = 0;    // seconds since 1970 when the rows were written
  std::vector<InitStepSeen> steps;
  bool uploadManagerStarted = false;  // its thread ran when zqvCloudInit returned
};
const CloudTestEnv& cloudTestEnv();

// Rows written into the recent-jobs database before start-up.
constexpr const char* kRowOld = "QID-OLD";                // DeletionTime 30 days and 100 s ago
constexpr const char* kRowRecent = "QID-RECENT";          // 30 days less 100 s ago
constexpr const char* kRowPresent = "QID-PRESENT";        // folder and scene exist
constexpr const char* kRowSceneGone = "QID-SCENE-GONE";   // folder exists, scene removed
constexpr const char* kRowFolderGone = "QID-FOLDER-GONE"; // folder removed

// A TLS test farm with the service installed, trusted by the client.
class CloudFarmTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  TestFarmTlsServer& farm() { return *farm_; }
  TestFarmService& service() { return *service_; }
  const char* host() { return farm_->host(); }
  uint32_t port() { return farm_->port(); }
  // The payload of the last request of that type the farm received (the
  // caller frees it), or null.
  HLV_CONTAINER* lastRequest(uint32_t type);

 private:
  std::unique_ptr<TestFarmTlsServer> farm_;
  std::unique_ptr<TestFarmService> service_;
};

// Takes every record off the UI event list (the caller frees them).
std::vector<HLV_CONTAINER*> drainEvents();
