// The real kestrin binary and the instance already running: the activation
// request of a second start, and the restart that the heartbeat asks for.
#include <gtest/gtest.h>
#include <signal.h>

#include <QLockFile>

#include "halvex/container/container.h"
#include "tarvelon/layouts/cloud_records.h"
#include "tarvelon/protocol/msg_types.h"
#include "testfarm/message_server.h"
#include "tests/kestrin/process/kestrin_process.h"
#include "tests/support/wait.h"

namespace {

constexpr uint32_t kActivate = 3;
constexpr uint32_t kNoConnection = 3;

}  // namespace

TEST(KestrinInstance, ASecondStartAsksTheRunningOneToComeForwardAndEnds) {
  KestrinHome home;
  // This test is the running instance: it holds the lock and listens on the
  // home's tray port, answering as a signed-out client does.
  QLockFile held(QString::fromStdString(home.lockPath()));
  ASSERT_TRUE(held.tryLock(0));
  TestFarmTrayServer running;
  ASSERT_TRUE(running.running());
  running.on(TARVELON_MSG_TYPE_CLOUD_MESSAGE, [](const TestFarmRequest& request) {
    HLV_CONTAINER* reply = request.container();
    hlvContainerSet(reply, CLOUD_MESSAGE_STATUS, kNoConnection);
    TestFarmReply answer = TestFarmReply::withContainer(reply);
    hlvContainerFree(reply);
    return answer;
  });
  KestrinProcess second(home, {}, {"VANTREL_PORT_TRAY=" + std::to_string(running.port())});
  ASSERT_TRUE(second.waitForEnd());
  EXPECT_EQ(second.exitCode(), 0);
  EXPECT_FALSE(home.present("PreviousPid")) << "the second start showed no window and set nothing up";

  std::vector<TestFarmRequest> received = running.received();
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].header.param1, 0u);
  EXPECT_EQ(received[0].header.param2, 0u);
  HLV_CONTAINER* sent = received[0].container();
  ASSERT_NE(sent, nullptr);
  EXPECT_EQ(hlvContainerInternalGetUint(sent, CLOUD_MESSAGE_MSG_TYPE), kActivate);
  hlvContainerFree(sent);
}

TEST(KestrinInstance, ARestartLeavesOneNewProcessAndTheOldEndsAtZero) {
  KestrinHome home;
  KestrinProcess old(home, {"--one", "two words"}, {"VANTREL_SHELL_RESTART_ON_USR1=1"});
  ASSERT_EVENTUALLY(home.word("PreviousPid") == old.pid() || old.ended());
  ASSERT_FALSE(old.ended()) << "exit " << old.exitCode();
  ASSERT_EVENTUALLY(home.trayStatus(kActivate) == kNoConnection);

  old.signal(SIGUSR1);
  ASSERT_TRUE(old.waitForEnd());
  EXPECT_EQ(old.exitCode(), 0);
  // The new process took the lock and the tray port over and counted its start.
  ASSERT_EVENTUALLY(home.word("PreviousPid") > 0 && home.word("PreviousPid") != old.pid() &&
                    home.word("GracefulShutdownCount") == 2);
  pid_t next = static_cast<pid_t>(home.word("PreviousPid"));
  EXPECT_EQ(runningChildren(), std::vector<pid_t>{next});
  EXPECT_EQ(readTestFile("/proc/" + std::to_string(next) + "/cmdline"),
            std::string(KESTRIN_PROGRAM) + '\0' + "--one" + '\0' + "two words" + '\0');
  EXPECT_EVENTUALLY(home.trayStatus(kActivate) == kNoConnection);

  kill(next, SIGTERM);
  EXPECT_TRUE(waitForLeftChildren());
  // The restart was no clean end; the new run's was.
  EXPECT_EQ(home.word("GracefulShutdownCount"), 1);
}
