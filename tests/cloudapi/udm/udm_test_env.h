// The UDM client tests share one process-wide start-up: a temporary base
// folder with a configuration folder that holds the kxd stand-in, fixed
// waits scaled down 1000 times for the whole process (the UDM client's
// threads and clock outlive single tests), and zqvCloudInit once.
//
// Each test gets a TLS farm with the UDM server (and the service, for the
// cloud API's own requests) that the manage check reaches too; at its end
// every record the test left is cancelled and waited out, and the delivery
// table and the sync hook are reset.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "cloudapi/udm/udm_client.h"
#include "cloudapi/udm/udm_engine.h"
#include "testfarm/message_server.h"
#include "testfarm/service/service.h"
#include "testfarm/udm/udm_server.h"
#include "tests/support/test_env.h"

struct HLV_CONTAINER;

struct UdmTestEnv {
  std::string base;
  std::string configFolder;  // holds kxd
  std::string tempFolder;    // the UDM client's temporary folder
  std::string logFolder;
};
const UdmTestEnv& udmTestEnv();

// What a completion callback saw.
struct CallbackSeen {
  std::string uid;
  void* argument;
  uint32_t userValue;
  std::string userText;
  uint32_t state;
  std::string deletionReason;
  uint64_t atMs;  // hlvTickMs64 when it ran
};

class UdmTest : public ::testing::Test {
 public:
  // The UID of the record whose Source Path is the text, on the staging
  // lists or the lists, or of one that called back and left them ("" when
  // none).
  static std::string uidOf(const std::string& source);
  // A display copy of the record of that UID on either list (caller frees), or null.
  static HLV_CONTAINER* recordOf(const std::string& uid);
  static uint32_t stateOf(const std::string& uid);
  // Whether a record of that UID is still on its list.
  static bool listed(const std::string& uid);

 protected:
  void SetUp() override;
  void TearDown() override;

  TestFarmTlsServer& farm() { return *farm_; }
  TestFarmUdm& udm() { return *udm_; }
  const char* host() { return farm_->host(); }
  uint32_t port() { return farm_->port(); }

  // Queues on the farm with the recording callback (argument: this test).
  ZQV_CLOUD_STATUS upload(const std::string& source, uint32_t options = 0, const char* userId1 = "QID-T",
                          uint32_t priority = 5);
  ZQV_CLOUD_STATUS download(const std::string& source, const std::string& target, uint32_t options = 0,
                            const char* userId1 = "QID-T");


  std::vector<CallbackSeen> callbacks();
  size_t callbacksOf(const std::string& uid);
  // A file in a fresh folder of this test.
  std::string file(const std::string& name, const std::string& bytes);
  std::string folder(const std::string& name);

  static void recordCallback(HLV_CONTAINER* record, void* argument, uint32_t userValue, const char* text);

 private:
  std::unique_ptr<TestFarmTlsServer> farm_;
  std::unique_ptr<TestFarmUdm> udm_;
  std::unique_ptr<TestFarmService> service_;
  std::unique_ptr<TempDir> files_;
  std::mutex mutex_;
  std::vector<CallbackSeen> callbacks_;
};

// Delivery stubs: an upload that moves every byte (the farm keeps a copy of
// the Transfer File under the UID), a download that copies the file the
// test gave for the record's Source Path into the Target Path and hands it
// to unpacking.
void udmStubUpload(HLV_CONTAINER* record);
void udmStubDownload(HLV_CONTAINER* record);
// The server-side files the download stub serves, by Source Path.
void udmServeFile(const std::string& sourcePath, const std::string& localFile);
// Where the upload stub left the copy of an upload's Transfer File ("" when none).
std::string udmUploadedCopy(const std::string& uid);

// Lines kxd wrote to kxd.calls so far, and making it fail (0: work again).
std::vector<std::string> kxdCalls();
void kxdFail(int exitCode);
