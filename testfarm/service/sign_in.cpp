// Sign-in and heartbeats: the answer to the login record (plain accounts
// checked by their password hash, directory accounts marked for the client's
// own directory check, 138 for a directory user without a render account
// yet), scripted answers, the demo account and the answers to the
// heartbeats of registered sessions.
#include <string>

#include "cloudapi/core/heartbeat.h"
#include "cloudapi/core/sign_in.h"
#include "halvex/container/container.h"
#include "halvex/core/strings.h"
#include "tarvelon/layouts/layouts.h"
#include "tarvelon/protocol/msg_types.h"
#include "testfarm/service/service_support.h"

namespace {

// A login the farm refuses, for a user it does not know as for a wrong
// password: answered as the client's own directory check answers one.
constexpr uint32_t kRefused = ZQV_CLOUD_STATUS_ACTIVE_DIRECTORY_INVALID_CREDS;

// The account whose user name is the login's (letter case ignored).
TestFarmRecord accountOf(const TestFarmServiceState& state, const std::string& user) {
  for (const auto& [kxd, account] : state.accounts)
    if (hlvStrCaseCmp(hlvContainerInternalGetStr(account.get(), RENDER_ACCOUNT_USER_NAME), user.c_str()) == 0)
      return account;
  return nullptr;
}

void describeAccount(HLV_CONTAINER* answer, HLV_CONTAINER* account) {
  for (auto [to, from] : {std::pair{ZQV_LOGIN_KXD, RENDER_ACCOUNT_KXD},
                          std::pair{ZQV_LOGIN_CID, RENDER_ACCOUNT_CID},
                          std::pair{ZQV_LOGIN_USER_NAME, RENDER_ACCOUNT_USER_NAME},
                          std::pair{ZQV_LOGIN_PASSWORD_MD5, RENDER_ACCOUNT_MD5_PASSWORD}})
    hlvContainerSet(answer, to, hlvContainerInternalGetStr(account, from));
}

TestFarmReply signIn(TestFarmServiceState& state, const TestFarmRequest& request) {
  if (!state.signInReplies.empty()) {
    TestFarmReply scripted = std::move(state.signInReplies.front());
    state.signInReplies.pop_front();
    return scripted;
  }
  TestFarmPayload login(request);
  std::string user = login.text(ZQV_LOGIN_USER_NAME);
  bool directory = state.directoryUsers.count(user) != 0;
  TestFarmRecord account = accountOf(state, user);
  HLV_CONTAINER* answer = tarvelonContainerConnection();
  hlvContainerSet(answer, ZQV_LOGIN_CID, state.cid.c_str());
  hlvContainerSet(answer, ZQV_LOGIN_ANSWER_LID, state.lid.c_str());
  if (directory) {
    hlvContainerSet(answer, ZQV_LOGIN_ANSWER_FLAGS, ZQV_LOGIN_ANSWER_DIRECTORY_ACCOUNT);
    hlvContainerSet(answer, ZQV_LOGIN_ANSWER_DIRECTORY_HOST, state.directoryHost.c_str());
  }
  if (!account) return testFarmReplyRecord(answer, directory ? ZQV_CLOUD_STATUS_ACTIVE_DIRECTORY_NEED_ACCOUNT : kRefused);
  describeAccount(answer, account.get());
  if (state.signInFlags) hlvContainerFlagSet2(answer, ZQV_LOGIN_ANSWER_FLAGS, state.signInFlags);
  if (!state.quicSessionToken.empty())
    hlvContainerSet(answer, ZQV_LOGIN_ANSWER_QUIC_SESSION_TOKEN, state.quicSessionToken.c_str());
  // A directory account's password is the directory's to check: the
  // client does that and keeps the hash here in step.
  const char* held = hlvContainerInternalGetStr(account.get(), RENDER_ACCOUNT_MD5_PASSWORD);
  bool matches = hlvStrCaseCmp(held, login.text(ZQV_LOGIN_PASSWORD_MD5).c_str()) == 0;
  if ((directory || matches) && state.signInAnswer) state.signInAnswer(answer, user);
  return testFarmReplyRecord(answer, directory || matches ? ZQV_CLOUD_STATUS_OK : kRefused);
}

TestFarmReply heartbeat(TestFarmServiceState& state, const TestFarmRequest& request) {
  std::string kxd = TestFarmPayload(request).text(ZQV_HEARTBEAT_KXD);
  ++state.heartbeats[kxd];
  if (state.heartbeatSilent.count(kxd)) return testFarmReplyStatus(ZQV_CLOUD_STATUS_OK);
  HLV_CONTAINER* answer = tarvelonContainerHeartbeat();
  hlvContainerSet(answer, ZQV_HEARTBEAT_FLAGS, state.heartbeatFlags[kxd]);
  return testFarmReplyRecord(answer);
}

TestFarmReply demoAccount(TestFarmServiceState& state, const TestFarmRequest&) {
  ++state.demoRequests;
  HLV_CONTAINER* answer = tarvelonContainerConnection();
  if (!state.demoUser.empty()) hlvContainerSet(answer, ZQV_LOGIN_USER_NAME, state.demoUser.c_str());
  if (!state.demoPassword.empty())
    hlvContainerSet(answer, ZQV_LOGIN_PASSWORD_MD5, state.demoPassword.c_str());
  TestFarmReply reply = testFarmReplyRecord(answer);
  reply.delayMs = state.demoDelayMs;
  return reply;
}

}  // namespace

std::vector<TestFarmServiceRow> testFarmSignInRows() {
  return {
      {TARVELON_MSG_TYPE_CLOUD_CONNECT, signIn},
      {TARVELON_MSG_TYPE_DEMO_ACCOUNT_GET, demoAccount},
      {TARVELON_MSG_TYPE_CLOUD_HEARTBEAT, heartbeat},
  };
}
