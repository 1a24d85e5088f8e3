#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "halvex/core/settings.h"
#include "halvex/core/store.h"
#include "halvex/kit/chilkat/geo.h"
#include "halvex/kit/chilkat/http.h"
#include "tests/support/https_server.h"
#include "tests/support/test_env.h"

namespace {

struct Step {
  unsigned percent;
  uint64_t done;
  uint64_t total;
};

void recordStep(const char*, unsigned percent, uint64_t done, uint64_t total, void* user) {
  static_cast<std::vector<Step>*>(user)->push_back({percent, done, total});
}

size_t entryCount(const std::string& folder) {
  size_t count = 0;
  for ([[maybe_unused]] auto& entry : std::filesystem::directory_iterator(folder)) ++count;
  return count;
}

// One certificate authority and servers for the whole suite: key generation
// is the slow part.
class HttpTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    certificates_ = new TempDir();
    const std::string& folder = certificates_->path();
    ASSERT_TRUE(TestCertificates::makeAuthority(folder));
    ASSERT_TRUE(TestCertificates::makeServer(folder, "misnamed", "DNS:elsewhere.invalid"));
    server_ = new HttpsTestServer(folder + "/server.pem", folder + "/server.key");
    misnamed_ = new HttpsTestServer(folder + "/misnamed.pem", folder + "/misnamed.key");
    ASSERT_TRUE(server_->running() && misnamed_->running());
  }
  static void TearDownTestSuite() {
    delete server_;
    delete misnamed_;
    delete certificates_;
  }
  void SetUp() override { trustTestAuthority(); }
  void TearDown() override {
    hlvSettingOverride(HLV_SETTING_TLS_CA_FILE, nullptr);
    hlvSettingOverride(HLV_SETTING_KIT_GEO_URL, nullptr);
  }
  static void trustTestAuthority() {
    hlvSettingOverride(HLV_SETTING_TLS_CA_FILE, (certificates_->path() + "/ca.pem").c_str());
  }

  static TempDir* certificates_;
  static HttpsTestServer* server_;
  static HttpsTestServer* misnamed_;
  TempDir work_;
};

TempDir* HttpTest::certificates_ = nullptr;
HttpsTestServer* HttpTest::server_ = nullptr;
HttpsTestServer* HttpTest::misnamed_ = nullptr;

TEST_F(HttpTest, DownloadWritesTheBodyWithMonotonicProgress) {
  std::string body;
  for (int i = 0; body.size() < 3 * 1024 * 1024 + 17; ++i) body += "line " + std::to_string(i) + "\n";
  server_->serve("/installer.bin", body);
  std::string target = work_.file("installer.bin");
  std::vector<Step> steps;

  ASSERT_EQ(hlvChilkatHttpDownload(server_->url("/installer.bin").c_str(), target.c_str(), recordStep, &steps), 1);

  EXPECT_TRUE(readTestFile(target) == body);
  EXPECT_EQ(entryCount(work_.path()), 1u) << "no temporary file is left";
  ASSERT_GE(steps.size(), 2u);
  for (size_t i = 1; i < steps.size(); ++i) {
    EXPECT_GE(steps[i].percent, steps[i - 1].percent);
    EXPECT_GE(steps[i].done, steps[i - 1].done);
  }
  EXPECT_EQ(steps.back().percent, 100u);
  EXPECT_EQ(steps.back().done, body.size());
  EXPECT_EQ(steps.back().total, body.size());
  EXPECT_EQ(steps.front().total, body.size()) << "the length asked first is known from the start";
  EXPECT_EQ(hlvChilkatHttpContentLength(server_->url("/installer.bin").c_str()),
            static_cast<int64_t>(body.size()));
}

TEST_F(HttpTest, NotFoundLeavesNoFileAndKeepsAnOldOne) {
  std::string fresh = work_.file("fresh.bin");
  std::string old = work_.file("old.bin");
  ASSERT_TRUE(writeTestFile(old, "previous"));

  EXPECT_EQ(hlvChilkatHttpDownload(server_->url("/missing").c_str(), fresh.c_str(), nullptr, nullptr), 0);
  EXPECT_EQ(hlvChilkatHttpDownload(server_->url("/missing").c_str(), old.c_str(), nullptr, nullptr), 0);

  EXPECT_FALSE(std::filesystem::exists(fresh));
  EXPECT_EQ(readTestFile(old), "previous");
  EXPECT_EQ(entryCount(work_.path()), 1u);
  EXPECT_EQ(hlvChilkatHttpContentLength(server_->url("/missing").c_str()), -1);
}

TEST_F(HttpTest, UntrustedOrMisnamedServersAndPlainHttpAreRefused) {
  server_->serve("/file", "content");
  misnamed_->serve("/file", "content");
  std::string target = work_.file("file");

  hlvSettingOverride(HLV_SETTING_TLS_CA_FILE, nullptr);  // the system store alone
  EXPECT_EQ(hlvChilkatHttpDownload(server_->url("/file").c_str(), target.c_str(), nullptr, nullptr), 0);
  trustTestAuthority();
  EXPECT_EQ(hlvChilkatHttpDownload(misnamed_->url("/file").c_str(), target.c_str(), nullptr, nullptr), 0);
  std::string plain = "http://127.0.0.1:" + std::to_string(server_->port()) + "/file";
  EXPECT_EQ(hlvChilkatHttpDownload(plain.c_str(), target.c_str(), nullptr, nullptr), 0);

  EXPECT_EQ(entryCount(work_.path()), 0u);
  EXPECT_EQ(hlvChilkatHttpDownload(server_->url("/file").c_str(), target.c_str(), nullptr, nullptr), 1)
      << "the same server passes once its authority is trusted";
}

// A server sending more than the caller allows: refused before the body
// when it announces it, and no file is left either way.
TEST_F(HttpTest, TheLimitedDownloadRefusesABodyOverItsBound) {
  const std::string body(100000, 'i');
  server_->serve("/installer.bin", body);
  std::string target = work_.file("installer.bin");
  const std::string url = server_->url("/installer.bin");
  const char* address = url.c_str();
  EXPECT_EQ(hlvChilkatHttpDownloadLimited(address, target.c_str(), body.size() - 1, nullptr, nullptr), 0);
  EXPECT_EQ(entryCount(work_.path()), 0u);
  EXPECT_EQ(hlvChilkatHttpDownloadLimited(address, target.c_str(), body.size(), nullptr, nullptr), 1);
  EXPECT_EQ(readTestFile(target), body);
}

TEST_F(HttpTest, GeoLocateAnswersOnlyAJsonObjectThatSucceeded) {
  const std::string located =
      R"({"success":true,"region":"Bavaria","city":"Munich","country":"Germany","country_code":"DE"})";
  struct Case {
    const char* path;
    std::string body;
    bool answers;
  } cases[] = {
      {"/geo/ok", located, true},
      {"/geo/failed", R"({"success":false,"message":"reserved range"})", false},
      {"/geo/array", "[1,2]", false},
      {"/geo/broken", "{\"city\":", false},
      {"/geo/absent", "", false},
  };
  for (const Case& c : cases) {
    if (c.body.size()) server_->serve(c.path, c.body);
    hlvSettingOverride(HLV_SETTING_KIT_GEO_URL, server_->url(c.path).c_str());
    CStore store;
    const char* answer = hlvChilkatGeoLocate(&store);
    if (c.answers) {
      ASSERT_NE(answer, nullptr) << c.path;
      EXPECT_EQ(std::string(answer), c.body);
    } else {
      EXPECT_EQ(answer, nullptr) << c.path;
    }
  }
}

}  // namespace
