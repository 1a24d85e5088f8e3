// A QUIC test server with a certificate of the test CA, and clients that
// trust that CA, for every test of the QUIC client.
#pragma once

#include <gtest/gtest.h>

#include <dirent.h>

#include <memory>
#include <string>
#include <vector>

#include "cloudapi/quic/client/quic_client.h"
#include "halvex/core/settings.h"
#include "halvex/core/utf.h"
#include "testfarm/quic/quic_test_server.h"
#include "tests/support/https_server.h"
#include "tests/support/test_env.h"
#include "tests/support/wait.h"

// The limit of a request or exchange that must be answered: as long as every
// wait of the tests.
constexpr uint32_t kAnswerLimitMs = static_cast<uint32_t>(kTestWaitLimit.count());

class QuicClientTest : public HomeTest {
 protected:
  static void SetUpTestSuite() {
    certificates_ = new TempDir();
    ASSERT_TRUE(TestCertificates::makeAuthority(certificates_->path()));
  }
  static void TearDownTestSuite() {
    delete certificates_;
    certificates_ = nullptr;
  }

  void SetUp() override {
    HomeTest::SetUp();
    override(HLV_SETTING_TLS_CA_FILE, certificates_->file("ca.pem"));
  }
  void TearDown() override {
    for (HLV_SETTING_ID id : overridden_) hlvSettingOverride(id, nullptr);
    hlvMsQuicVerbose = false;
    HomeTest::TearDown();
  }

  void override(HLV_SETTING_ID id, const std::string& value) {
    hlvSettingOverride(id, value.c_str());
    overridden_.push_back(id);
  }

  static std::string certificate(const std::string& name) { return certificates_->file(name); }
  static const std::string& certificateFolder() { return certificates_->path(); }

  std::unique_ptr<QuicTestServer> startServer(uint32_t streamLimit = 256,
                                              const std::string& name = "server") {
    auto server = std::make_unique<QuicTestServer>(streamLimit);
    EXPECT_TRUE(server->start(certificate(name + ".pem"), certificate(name + ".key")));
    return server;
  }

  struct ClientDeleter {
    void operator()(hlvMsQuicClient* client) const { hlvMsQuicClose(client); }
  };
  using Client = std::unique_ptr<hlvMsQuicClient, ClientDeleter>;

  // A client that opened, configured and tried to connect; connected tells
  // how that went.
  Client connectTo(const QuicTestServer& server, bool* connected,
                   const nlohmann::json& metadata = nlohmann::json::object()) {
    return connectToPort(server.port(), connected, metadata);
  }
  // The same through whatever listens on the port (a relay before a server).
  Client connectToPort(uint16_t port, bool* connected, const nlohmann::json& metadata = nlohmann::json::object()) {
    Client client(new hlvMsQuicClient());
    bool ok = client->open(port, "quicsample", HLV_QUIC_PROFILE_MAX_THROUGHPUT) && client->configure() &&
              client->connect("127.0.0.1", metadata);
    if (connected) *connected = ok;
    return client;
  }
  Client connected(const QuicTestServer& server) {
    bool ok = false;
    Client client = connectTo(server, &ok);
    EXPECT_TRUE(ok);
    return client;
  }

  static std::u16string wide(const std::string& text) {
    std::u16string out;
    hlvUtf8ToUtf16(text.data(), text.size(), &out);
    return out;
  }

  static size_t threadCount() {
    size_t count = 0;
    if (DIR* dir = opendir("/proc/self/task")) {
      while (dirent* entry = readdir(dir))
        if (entry->d_name[0] != '.') ++count;
      closedir(dir);
    }
    return count;
  }

 private:
  static inline TempDir* certificates_ = nullptr;
  std::vector<HLV_SETTING_ID> overridden_;
};
