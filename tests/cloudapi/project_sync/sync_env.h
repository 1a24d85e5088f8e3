// The project sync tests share one process-wide start-up (a temporary base
// folder with the kxd stand-in, fixed waits scaled down 1000 times, the
// cloud API initialised once) and, per test, a TLS farm with the service
// and the UDM server moving files by the real packet stream (Protocol 0).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "testfarm/message_server.h"
#include "testfarm/service/service.h"
#include "testfarm/udm/udm_server.h"
#include "tests/support/test_env.h"

struct HLV_CONTAINER;

struct SyncTestEnv {
  std::string base, configFolder, tempFolder, logFolder;
};
const SyncTestEnv& syncTestEnv();

// A file with the given bytes and modification time (seconds since 1970; 0
// keeps the time of writing); its folders are made.
void writeSyncFile(const std::string& path, const std::string& bytes, int64_t mtime = 0);

// The entries of a sync file list as "name|flags" texts, in list order.
std::vector<std::string> entryNames(HLV_CONTAINER* list);

class SyncFarmTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  TestFarmTlsServer& farm() { return *farm_; }
  TestFarmService& service() { return *service_; }
  TestFarmUdm& udm() { return *udm_; }
  const char* host() { return farm_->host(); }
  uint32_t port() { return farm_->port(); }
  std::string path(const std::string& name) { return files_->file(name); }

  // The sync-profile message types the farm received so far, in order.
  std::vector<uint32_t> syncMessages();
  // The server's copies of the registered UDM records (the caller frees them
  // with the vector: the records are shared).
  std::vector<std::shared_ptr<HLV_CONTAINER>> registered();
  // Titles and texts of the UI events posted so far ("title|text"), taken off the list.
  std::vector<std::string> takeEvents();

 private:
  std::unique_ptr<TestFarmTlsServer> farm_;
  std::unique_ptr<TestFarmService> service_;
  std::unique_ptr<TestFarmUdm> udm_;
  std::unique_ptr<TempDir> files_;
};
