// A test CA, the loopback asio test server on ephemeral ports and clients
// that trust it; fixed waits run 1000 times faster.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "cloudapi/asio/asio_client.h"
#include "cloudapi/asio/ssl_client.h"
#include "halvex/core/settings.h"
#include "tests/support/https_server.h"
#include "tests/support/test_env.h"
#include "testfarm/asio/asio_test_server.h"

class AsioServerTest : public HomeTest {
 protected:
  static void SetUpTestSuite() {
    certificates_ = new TempDir;
    authorityMade_ = TestCertificates::makeAuthority(certificates_->path()) &&
                     TestCertificates::makeServer(certificates_->path(), "elsewhere", "DNS:elsewhere.invalid");
  }
  static void TearDownTestSuite() {
    delete certificates_;
    certificates_ = nullptr;
  }

  void SetUp() override {
    HomeTest::SetUp();
    ASSERT_TRUE(authorityMade_);
    hlvSettingOverride(HLV_SETTING_TLS_CA_FILE, (certificates_->path() + "/ca.pem").c_str());
    startServer(options());
  }
  void TearDown() override {
    server_.reset();
    for (int id = 0; id < HLV_SETTING_COUNT; ++id) hlvSettingOverride(static_cast<HLV_SETTING_ID>(id), nullptr);
    HomeTest::TearDown();
  }

  AsioTestServer::Options options(const std::string& certificate = "server") const {
    AsioTestServer::Options o;
    o.certificatePath = certificates_->path() + "/" + certificate + ".pem";
    o.keyPath = certificates_->path() + "/" + certificate + ".key";
    o.root = serverFiles_.path();
    return o;
  }
  void startServer(AsioTestServer::Options o) {
    server_.reset();
    server_ = std::make_unique<AsioTestServer>(std::move(o));
    ASSERT_TRUE(server_->running());
  }
  std::unique_ptr<hlvAsioAbstractClient> connect() {
    return std::make_unique<hlvAsioAbstractClient>("127.0.0.1", server_->messagePort());
  }
  std::string fileServerJson(uint16_t port) const {
    return "{\"directoryUid\": \"dir-7\", \"fileServer\": \"fs1|127.0.0.1|" + std::to_string(port) + "\"}";
  }

  AsioTestServer& server() { return *server_; }
  const std::string& serverFiles() const { return serverFiles_.path(); }
  const std::string& clientFiles() const { return clientFiles_.path(); }

 private:
  static inline TempDir* certificates_ = nullptr;
  static inline bool authorityMade_ = false;
  TempDir serverFiles_;
  TempDir clientFiles_;
  std::unique_ptr<AsioTestServer> server_;
};
