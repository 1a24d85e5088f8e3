// The signed-in kestrin binary restarts itself when the farm says it no
// longer matches: a changed server stamp in the queue-status answer, or a
// heartbeat answer asking for a reconnection. Either way one new process
// takes over and the old one ends at 0.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>

#include "cloudapi/core/heartbeat.h"
#include "tarvelon/protocol/msg_types.h"
#include "testfarm/message_server.h"
#include "testfarm/service/service.h"
#include "testfarm/service/service_support.h"
#include "tests/kestrin/process/kestrin_process.h"
#include "tests/support/wait.h"

namespace {

const char* const kRestartBox = "out of sync";

TestFarmReply stampReply(const char* cid, const char* stamp) {
  return testFarmReplyRecord(testFarmMake({{0x70000, cid}, {0x70009, stamp}}));
}

size_t occurrences(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// A signed-in client of the farm's demo account polling every 50 ms.
class KestrinRestart : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(farm.running());
    ASSERT_TRUE(home.writeStoredLogin(farm.host()));
  }
  // A check that failed half-way leaves the new process running: it would
  // hold the test's output open until the runner's time-out.
  void TearDown() override {
    for (pid_t left : runningChildren()) kill(left, SIGKILL);
    waitForLeftChildren();
  }
  // Heartbeats come within a second of each other.
  std::vector<std::string> environment() const {
    return {"VANTREL_TLS_CA_FILE=" + farm.caFile(), "VANTREL_SHELL_LOGIN_PORT=" + std::to_string(farm.port()),
            "VANTREL_SHELL_VIEW_MS=50", "VANTREL_CLOUDAPI_HEARTBEAT_PAUSE_LIMIT_SECONDS=1"};
  }
  size_t polls() {
    return service.with([](TestFarmServiceState& state) { return state.queuePolls.size(); });
  }
  // After the old process ended: the one new process signs in again and
  // keeps running.
  void expectOneNewProcess(pid_t old) {
    ASSERT_EVENTUALLY(farm.receivedCount(TARVELON_MSG_TYPE_CLOUD_CONNECT) == 2);
    pid_t next = static_cast<pid_t>(home.word("PreviousPid"));
    EXPECT_NE(next, old);
    EXPECT_EQ(runningChildren(), std::vector<pid_t>{next});
    const size_t seen = polls();
    ASSERT_EVENTUALLY(polls() >= seen + 3);
    EXPECT_EQ(runningChildren(), std::vector<pid_t>{next}) << "the new process does not restart again";
    kill(next, SIGTERM);
    EXPECT_TRUE(waitForLeftChildren());
  }

  TestFarmTlsServer farm;
  TestFarmService service{farm};
  KestrinHome home;
};

}  // namespace

TEST_F(KestrinRestart, AChangedStampOfTheSessionsStudioRestartsOnce) {
  service.with([](TestFarmServiceState& state) {
    state.queueReplies.push_back(stampReply("STUDIO-1", "stamp-a"));
    state.queueReplies.push_back(stampReply("STUDIO-1", "stamp-a"));
    // Another studio's stamp restarts nothing.
    state.queueReplies.push_back(stampReply("OTHER-STUDIO", "stamp-b"));
    state.queueReplies.push_back(stampReply("STUDIO-1", "stamp-b"));
    // Answered to the old process should it still poll: no second restart.
    state.queueReplies.push_back(stampReply("STUDIO-1", "stamp-c"));
  });
  KestrinProcess old(home, {}, environment());
  ASSERT_TRUE(old.waitForEnd());
  EXPECT_EQ(old.exitCode(), 0);
  EXPECT_GE(polls(), 4u);
  EXPECT_EQ(occurrences(home.boxRecord(), kRestartBox), 1u) << home.boxRecord();
  expectOneNewProcess(old.pid());
}

TEST_F(KestrinRestart, AHeartbeatAskingToReconnectRestarts) {
  service.with([](TestFarmServiceState& state) { state.heartbeatFlags["ARTIST"] = ZQV_HEARTBEAT_RECONNECT; });
  KestrinProcess old(home, {}, environment());
  // The farm asks once: the new process's heartbeats get plain answers.
  ASSERT_EVENTUALLY(service.with([](TestFarmServiceState& state) { return state.heartbeats["ARTIST"]; }) >= 1);
  service.with([](TestFarmServiceState& state) { state.heartbeatFlags.clear(); });
  ASSERT_TRUE(old.waitForEnd());
  EXPECT_EQ(old.exitCode(), 0);
  EXPECT_EQ(occurrences(home.boxRecord(), kRestartBox), 0u) << home.boxRecord();
  expectOneNewProcess(old.pid());
}
