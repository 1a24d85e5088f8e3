// The real kestrin binary signs in by itself one second after start when
// automatic sign-in is on and a stored login exists, and writes the
// password nowhere.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <string>

#include "cloudapi/core/sign_in.h"
#include "halvex/container/container.h"
#include "tarvelon/protocol/msg_types.h"
#include "testfarm/message_server.h"
#include "testfarm/service/service.h"
#include "tests/kestrin/process/kestrin_process.h"
#include "tests/support/wait.h"

TEST(KestrinSignIn, AStoredLoginSignsInASecondAfterStart) {
  TestFarmTlsServer farm;
  ASSERT_TRUE(farm.running());
  TestFarmService service(farm);
  KestrinHome home;
  ASSERT_TRUE(home.writeStoredLogin(farm.host()));
  const auto started = std::chrono::steady_clock::now();
  KestrinProcess run(home, {},
                     {"VANTREL_TLS_CA_FILE=" + farm.caFile(), "VANTREL_SHELL_LOGIN_PORT=" + std::to_string(farm.port())});
  ASSERT_GT(run.pid(), 0);
  ASSERT_EVENTUALLY(farm.receivedCount(TARVELON_MSG_TYPE_CLOUD_CONNECT) == 1 || run.ended());
  const auto waited = std::chrono::steady_clock::now() - started;
  ASSERT_FALSE(run.ended()) << "exit " << run.exitCode();
  EXPECT_GE(waited, std::chrono::seconds(1));
  std::vector<TestFarmRequest> requests = farm.received();
  for (const TestFarmRequest& request : requests) {
    if (request.header.type != TARVELON_MSG_TYPE_CLOUD_CONNECT) continue;
    HLV_CONTAINER* sent = request.container();
    EXPECT_EQ(hlvContainerGetText(sent, ZQV_LOGIN_USER_NAME), "artist");
    EXPECT_EQ(hlvContainerGetText(sent, ZQV_LOGIN_STUDIO), "studio-1");
    hlvContainerFree(sent);
  }
  run.signal(SIGTERM);
  ASSERT_TRUE(run.waitForEnd());
  EXPECT_EQ(run.exitCode(), 0);
  // The password went to the farm only: no log of the client holds it.
  int status = 0;
  const std::string found =
      runTestCommand("grep -rl demo-password '" + home.base() + "' --exclude=loginInfo.dat 2>/dev/null", &status);
  EXPECT_EQ(found, "");
}
