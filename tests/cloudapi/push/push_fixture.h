// The server's pushed work against the loopback farm: the TLS message farm
// with its service and a watch record of the test's own account, and the
// QUIC test server, both trusted by the client through one CA bundle. The
// account may write below downloads() (the download-roots setting); the
// machine's trace-route report is stored beforehand, so a connect does not
// trace.
#pragma once

#include <dirent.h>
#include <sys/stat.h>

#include <memory>
#include <string>
#include <vector>

#include "cloudapi/core/cloud_api.h"
#include "cloudapi/push/quic_session.h"
#include "cloudapi/quic/client/quic_client.h"
#include "halvex/core/computer_name.h"
#include "halvex/core/settings.h"
#include "testfarm/quic/quic_test_server.h"
#include "tests/cloudapi/core/watch_fixture.h"
#include "tests/support/https_server.h"
#include "tests/support/test_env.h"
#include "tests/support/wait.h"

class PushTest : public WatchTest {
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
    WatchTest::SetUp();
    quic_ = std::make_unique<QuicTestServer>();
    ASSERT_TRUE(quic_->start(certificates_->file("server.pem"), certificates_->file("server.key")));
    ASSERT_TRUE(writeTestFile(bundle_.file("ca.pem"), readTestFile(certificates_->file("ca.pem")) +
                                                          readTestFile(farm().caFile())));
    override(HLV_SETTING_TLS_CA_FILE, bundle_.file("ca.pem"));
    override(HLV_SETTING_PORT_QUIC, std::to_string(quic_->port()));
    override(HLV_SETTING_ASIO_CONTROL_DOWNLOAD_ROOTS, downloads_.path());
    storeTraceReport(R"({"trace_host":"stored"})");
  }
  void TearDown() override {
    for (const std::string& token : tokens_) zqvCloudQuicDisconnect(token.c_str());
    quic_.reset();
    std::string report = traceReportPath();
    std::remove(report.c_str());
    rmdir(report.c_str());
    for (HLV_SETTING_ID id : overridden_) hlvSettingOverride(id, nullptr);
    WatchTest::TearDown();
  }

  void override(HLV_SETTING_ID id, const std::string& value) {
    hlvSettingOverride(id, value.c_str());
    overridden_.push_back(id);
  }

  static std::string traceReportPath() {
    return zqvCloudConfigPath() + "/hlvTraceRoute_" + hlvSystemGetComputerName() + ".json";
  }
  static void storeTraceReport(const std::string& text) { ASSERT_TRUE(writeTestFile(traceReportPath(), text)); }

  // A session of a token of this test's own (closed at the end).
  std::shared_ptr<hlvMsQuicClient> connect(const std::string& suffix = "") {
    std::string token = sessionToken(suffix);
    tokens_.push_back(token);
    return zqvCloudQuicConnect("127.0.0.1", token.c_str());
  }
  std::string sessionToken(const std::string& suffix = "") const { return std::string("token-") + cid() + suffix; }

  // What the client sent the QUIC server of one operation and code, parsed.
  std::vector<nlohmann::json> sent(uint32_t operation, uint32_t code) const {
    std::vector<nlohmann::json> out;
    for (const QuicTestMessage& message : quic_->messages())
      if (message.operation == operation && message.code == code)
        out.push_back(nlohmann::json::parse(message.payload, nullptr, false));
    return out;
  }
  // The server opens a stream with one message and gathers the reply's payload.
  std::string exchange(uint32_t operation, uint32_t code, const std::string& payload) {
    std::string reply;
    EXPECT_TRUE(quic_->clientExchange(QuicTestServer::frame(operation, code, payload), &reply,
                                      static_cast<uint32_t>(kTestWaitLimit.count())));
    return reply.size() >= HLV_MSQUIC_HEADER_SIZE ? reply.substr(HLV_MSQUIC_HEADER_SIZE) : reply;
  }
  // A POST_JSON from the server; posts get no answer.
  void post(uint32_t code, const nlohmann::json& payload) {
    std::string reply;
    quic_->clientExchange(QuicTestServer::frame(HLV_MSQUIC_OP_POST_JSON, code, payload.dump()), &reply,
                          static_cast<uint32_t>(kTestWaitLimit.count()));
  }

  TempDir downloads_;
  TempDir elsewhere_;
  std::unique_ptr<QuicTestServer> quic_;

 private:
  static inline TempDir* certificates_ = nullptr;
  TempDir bundle_;
  std::vector<std::string> tokens_;
  std::vector<HLV_SETTING_ID> overridden_;
};

// Everything the cloud API log holds so far.
inline std::string cloudLogText() {
  std::string text;
  if (DIR* dir = opendir(cloudTestEnv().logFolder.c_str())) {
    while (dirent* entry = readdir(dir))
      if (entry->d_name[0] != '.') text += readTestFile(cloudTestEnv().logFolder + "/" + entry->d_name);
    closedir(dir);
  }
  return text;
}
