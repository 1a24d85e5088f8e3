// What the shell does after a sign-in, with no interface: a new user signs
// in to the farm, the session's parts start in the shell's order, a test
// job is submitted and reaches the render queue through the upload manager.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>

#include "cloudapi/core/cloud_api.h"
#include "cloudapi/core/heartbeat.h"
#include "cloudapi/core/sign_in.h"
#include "cloudapi/core/test_job.h"
#include "cloudapi/push/push_channel.h"
#include "cloudapi/push/quic_session.h"
#include "cloudapi/quic/client/quic_client.h"
#include "cloudapi/upload/upload_manager.h"
#include "cloudapi/watch/asio_control_start.h"
#include "cloudapi/watch/job_queue_watch.h"
#include "halvex/container/container.h"
#include "halvex/core/digest.h"
#include "halvex/core/store.h"
#include "halvex/util/json/json.h"
#include "tarvelon/layouts/requests.h"
#include "testfarm/service/service_support.h"
#include "tests/cloudapi/upload/upload_fixture.h"
#include "tests/support/wait.h"

namespace {

struct Session {
  HLV_SSL* ssl = nullptr;
  std::string host, cid, kxd, lid, userName, token;
  uint32_t port = 0, flags = 0;
};

// The sign-in dialog's login record for the farm's demo account.
HLV_CONTAINER* demoLogin(const char* host, uint32_t port, const std::string& user) {
  const std::string password = "demo-password";
  CStore store;
  HLV_CONTAINER* login = tarvelonContainerConnection();
  hlvContainerSet(login, ZQV_LOGIN_HOST, host);
  hlvContainerSet(login, ZQV_LOGIN_PORT, port);
  hlvContainerSet(login, ZQV_LOGIN_USER_NAME, user.c_str());
  hlvContainerSet(login, ZQV_LOGIN_PASSWORD_MD5, hlvMd5Hex(password.data(), password.size(), &store));
  hlvContainerSet(login, ZQV_LOGIN_PASSWORD, password.c_str());
  hlvContainerSet(login, ZQV_LOGIN_STUDIO, "studio-1");
  return login;
}

// The shell's steps after a successful sign-in, in their order.
std::shared_ptr<hlvMsQuicClient> startSession(const Session& s) {
  zqvCloudAddHeartbeat(s.host.c_str(), s.port, s.cid.c_str(), s.kxd.c_str(), s.lid.c_str());
  if (s.flags & ZQV_LOGIN_ANSWER_ASIO_CONTROL)
    zqvCloudStartAsioControl(s.host.c_str(), s.cid.c_str(), s.lid.c_str(), s.kxd.c_str());
  zqvCloudStartDownloadManager(s.ssl, s.cid.c_str(), s.kxd.c_str(), s.lid.c_str());
  if (s.flags & ZQV_LOGIN_ANSWER_QUIC) return zqvCloudQuicConnect(s.host.c_str(), s.token.c_str());
  zqvCloudStartSseThread(0, s.kxd.c_str(), s.host.c_str(), s.port, nullptr, nullptr, nullptr);
  return nullptr;
}

}  // namespace

TEST_F(UploadTest, NewUserSignsInSubmitsATestJobAndSeesItReachTheRenderQueue) {
  // The heartbeat, the job-queue watch and the push channel keep a user's
  // session for the life of the process: a repeated run signs in a demo
  // account of its own.
  static int run = 0;
  const std::string user = ++run == 1 ? "artist" : "artist-run" + std::to_string(run);
  service().with([&](TestFarmServiceState& s) {
    if (s.kxd != user) {
      s.kxd = user;
      testFarmSeedDemo(s);
    }
    s.signInFlags = ZQV_LOGIN_ANSWER_QUIC;
    s.quicSessionToken = "token-of-the-session";
    // The farm has the project come by the smart sync.
    s.approve = [](HLV_CONTAINER* approval) {
      hlvContainerSet(approval, ZQV_JOB_TRANSFER_FLAGS, ZQV_UPLOAD_FLAG_SMART_SYNC | ZQV_UPLOAD_FLAG_SYNC);
    };
  });
  HLV_CONTAINER* login = demoLogin(host(), port(), user);
  auto status = static_cast<ZQV_CLOUD_STATUS>(0);
  Session s;
  HLV_CONTAINER* answer = zqvCloudConnect(login, &status, nullptr, &s.ssl);
  hlvContainerFree(login);
  ASSERT_EQ(1u, status);
  ASSERT_NE(nullptr, answer);
  s.host = host();
  s.port = port();
  s.cid = hlvContainerGetText(answer, ZQV_LOGIN_CID);
  s.kxd = hlvContainerGetText(answer, ZQV_LOGIN_KXD);
  s.lid = hlvContainerGetText(answer, ZQV_LOGIN_ANSWER_LID);
  s.userName = hlvContainerGetText(answer, ZQV_LOGIN_USER_NAME);
  s.token = hlvContainerGetText(answer, ZQV_LOGIN_ANSWER_QUIC_SESSION_TOKEN);
  s.flags = hlvContainerInternalGetUint(answer, ZQV_LOGIN_ANSWER_FLAGS);
  hlvContainerFree(answer);
  std::shared_ptr<hlvMsQuicClient> quic = startSession(s);
  ASSERT_NE(nullptr, quic) << "the answer enables QUIC";
  EXPECT_EVENTUALLY(service().with([&](TestFarmServiceState& f) { return f.heartbeats[s.kxd]; }) > 0);

  hlvSafeJsonMap options;
  options.loadJson(R"({"numFiles": 3, "maxFileSize": 1000})");
  ASSERT_EQ(1u, zqvCloudSubmitTestJob(s.host.c_str(), s.port, "studio-1", s.cid.c_str(), s.lid.c_str(),
                                      s.kxd.c_str(), s.userName.c_str(), 5, &options));
  std::string qid = options.getString("qid");
  ASSERT_FALSE(qid.empty());
  ASSERT_EVENTUALLY(!states(qid).empty() && states(qid).back() == 9u);
  EXPECT_EQ((std::vector<uint32_t>{1, 9}), states(qid));
  // The event follows the farm's answer to the state report.
  std::vector<std::string> events;
  EXPECT_TRUE(waitUntil([&] {
    for (std::string& e : takeEvents()) events.push_back(std::move(e));
    return std::any_of(events.begin(), events.end(),
                       [](const std::string& e) { return e.find("Render Queue") != std::string::npos; });
  })) << "the user is told";
  EXPECT_EVENTUALLY(idle());
  EXPECT_FALSE(registered().empty()) << "the project went up through the UDM client";

  quic.reset();
  zqvCloudQuicDisconnect(s.token.c_str());
  zqvCloudCloseSSL(s.ssl);
}
