// A transfer controller of the test farm with its own certificates, and the
// settings that point the control's channels and trust at it.
#pragma once

#include <memory>
#include <set>
#include <string>

#include "cloudapi/asio_control/control.h"
#include "halvex/core/settings.h"
#include "testfarm/asio/control/control_test_server.h"
#include "tests/support/https_server.h"
#include "tests/support/test_env.h"

class AsioControlTest : public HomeTest {
 protected:
  static void SetUpTestSuite() {
    certs_ = new TempDir();
    ASSERT_TRUE(TestCertificates::makeAuthority(certs_->path()));
  }
  static void TearDownTestSuite() {
    delete certs_;
    certs_ = nullptr;
  }

  void SetUp() override {
    HomeTest::SetUp();
    hlvSettingOverride(HLV_SETTING_TLS_CA_FILE, certs_->file("ca.pem").c_str());
    serverRoot_ = work_.file("server");
    runTestCommand("mkdir -p '" + serverRoot_ + "'");
    ControlTestServer::Options options;
    options.certificatePath = certs_->file("server.pem");
    options.keyPath = certs_->file("server.key");
    options.root = serverRoot_;
    server_ = std::make_unique<ControlTestServer>(options);
    ASSERT_TRUE(server_->running());
    hlvSettingOverride(HLV_SETTING_PORT_ASIO_CHANNEL_BASE, std::to_string(server_->channelBase()).c_str());
    // The time scale would make the start limit a fraction of a TLS connect.
    hlvSettingOverride(HLV_SETTING_ASIO_CONTROL_START_TIMEOUT_MS, "60000000");
  }

  void TearDown() override {
    control_.reset();
    server_.reset();
    for (auto id : {HLV_SETTING_TLS_CA_FILE, HLV_SETTING_PORT_ASIO_CHANNEL_BASE, HLV_SETTING_ASIO_CONTROL_START_TIMEOUT_MS,
                    HLV_SETTING_ASIO_CONTROL_SYNC_BACKOFF_MS, HLV_SETTING_ASIO_CONTROL_DOWNLOAD_ROOTS})
      hlvSettingOverride(id, nullptr);
    HomeTest::TearDown();
  }

  cloudAsioControl& startControl() {
    control_ = std::make_unique<cloudAsioControl>(7, "127.0.0.1", server_->controlPort(), "cid-1", "lid-1", "kxd-1");
    return *control_;
  }

  std::string file(const std::string& rel, const std::string& bytes) {
    std::string path = work_.file(rel);
    runTestCommand("mkdir -p \"$(dirname '" + path + "')\"");
    EXPECT_TRUE(writeTestFile(path, bytes));
    return path;
  }

  static inline TempDir* certs_ = nullptr;
  TempDir work_;
  std::string serverRoot_;
  std::unique_ptr<ControlTestServer> server_;
  std::unique_ptr<cloudAsioControl> control_;
};

inline std::u16string wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// Waits for the result and parses its JSON.
inline hlvJson awaitResult(const std::shared_ptr<cloudAsioControl::XferResult>& result) {
  result->done.wait();
  return hlvJsonParse(result->json);
}

// The connections the reports came on. The server reads one entry's reports
// as its advancing state, so they must share one connection to keep their order.
inline std::set<unsigned> reportConnections(const ControlTestStats& stats) {
  std::set<unsigned> connections;
  for (const auto& report : stats.reports) connections.insert(report.connection);
  return connections;
}
