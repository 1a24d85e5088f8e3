// Starting and stopping the tray servers, and the second instance's
// activation request.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "halvex/core/clock.h"
#include "halvex/core/settings.h"
#include "kestrin/shell/tray/tray_client.h"
#include "kestrin/shell/tray/tray_server.h"
#include "tarvelon/layouts/cloud_records.h"
#include "tarvelon/protocol/msg_types.h"
#include "testfarm/message_server.h"
#include "tests/kestrin/tray/tray_fixture.h"
#include "tests/support/wait.h"

namespace {

using ::testing::HasSubstr;

// Works without the farm fixture, since these tests start the servers themselves with differing
// ports and modes. The cleanup sits in TearDown because a failed ASSERT leaves the test body at
// once.
class TrayLifecycle : public ::testing::Test {
 protected:
  void TearDown() override {
    zqvCloudSysTrayServerStop();
    EXPECT_EVENTUALLY(trayServerAcceptLoops() == 0);
    trayServerResetForTests();
    hlvSettingOverride(HLV_SETTING_PORT_JSON_REQUEST, nullptr);
    hlvSettingOverride(HLV_SETTING_PORT_TRAY, nullptr);
  }
};

TEST_F(TrayLifecycle, ABusyPortEndsOnlyThatServerAndStopEndsBothLoops) {
  // Occupies a port so that the request server's bind must fail while the JSON server gets a free
  // one.
  TestFarmTrayServer busy;
  ASSERT_TRUE(busy.running());
  hlvSettingOverride(HLV_SETTING_PORT_JSON_REQUEST, "0");
  ::testing::internal::CaptureStdout();
  // Start reports 1 even though one of the servers cannot bind. That failure shows only in the
  // printed line and in a bound port of 0.
  ASSERT_EQ(1, zqvCloudSysTrayServerStart(0, busy.port()));
  bool settled = waitUntil([] { return trayServerAcceptLoops() == 1 && trayServerBoundPort(true) != 0; });
  // The capture ends before the assertion, because a failed ASSERT would return with stdout still
  // captured.
  std::string printed = ::testing::internal::GetCapturedStdout();
  ASSERT_TRUE(settled);
  EXPECT_THAT(printed, HasSubstr("Error allocating server socket\n"));
  EXPECT_EQ(0, trayServerBoundPort(false));
  EXPECT_EQ(0, zqvCloudSysTrayServerStart(0, 0)) << "a second start returns at once";
  EXPECT_EQ(1, trayServerAcceptLoops());

  // Read while the server runs, so that the last check can try the very port that was open.
  uint16_t json = trayServerBoundPort(true);
  ::testing::internal::CaptureStdout();
  zqvCloudSysTrayServerStop();
  settled = waitUntil([] { return trayServerAcceptLoops() == 0; });
  printed = ::testing::internal::GetCapturedStdout();
  ASSERT_TRUE(settled);
  // Stopping makes the waiting accept() fail, so this message belongs to a normal stop.
  EXPECT_THAT(printed, HasSubstr("ERROR from accept()"));
  EXPECT_EQ(-1, connectTo(json)) << "nothing listens any more";
}

TEST_F(TrayLifecycle, ABusyJsonPortNamesThePortAndTheRequestServerRuns) {
  TestFarmTrayServer busy;
  // The JSON port comes from the setting, the request port from the second argument of the start
  // call. Here the roles of the first test are swapped, and the message carries the port number.
  hlvSettingOverride(HLV_SETTING_PORT_JSON_REQUEST, std::to_string(busy.port()).c_str());
  ::testing::internal::CaptureStdout();
  ASSERT_EQ(1, zqvCloudSysTrayServerStart(0, 0));
  bool settled = waitUntil([] { return trayServerAcceptLoops() == 1 && trayServerBoundPort(false) != 0; });
  std::string printed = ::testing::internal::GetCapturedStdout();
  ASSERT_TRUE(settled);
  EXPECT_THAT(printed, HasSubstr("Error allocating server socket: " + std::to_string(busy.port()) + "\n"));
}

TEST_F(TrayLifecycle, ModesWithoutAJsonServerStartTheRequestServerAlone) {
  // The first argument is the mode: 0 starts both servers, 1 leaves the JSON server out and its
  // bound port at 0.
  ASSERT_EQ(1, zqvCloudSysTrayServerStart(1, 0));
  ASSERT_EVENTUALLY(trayServerBoundPort(false) != 0);
  EXPECT_EQ(1, trayServerAcceptLoops());
  EXPECT_EQ(0, trayServerBoundPort(true));
}

TEST_F(TrayLifecycle, ActivationSendsCodeThreeAndGoesOnWhenNothingListens) {
  TestFarmTrayServer running;
  running.on(TARVELON_MSG_TYPE_CLOUD_MESSAGE, [](const TestFarmRequest& request) {
    // Echoes the request container with a status added, so the client gets a well-formed answer.
    Record reply(request.container());
    hlvContainerSet(reply.get(), CLOUD_MESSAGE_STATUS, 1u);
    return TestFarmReply::withContainer(reply.get());
  });
  hlvSettingOverride(HLV_SETTING_PORT_TRAY, std::to_string(running.port()).c_str());
  zqvCloudSysTrayActivate();
  std::vector<TestFarmRequest> received = running.received();
  ASSERT_EQ(1u, received.size());
  EXPECT_EQ(TARVELON_MSG_TYPE_CLOUD_MESSAGE, received[0].header.type);
  EXPECT_EQ(0u, received[0].header.param1);
  EXPECT_EQ(0u, received[0].header.param2);
  Record sent(received[0].container());
  ASSERT_NE(nullptr, sent);
  EXPECT_EQ(uint32_t(CLOUD_TRAY_REQUEST_ACTIVATE), hlvContainerInternalGetUint(sent.get(), CLOUD_MESSAGE_MSG_TYPE));

  // The port is noted before the stop and then has no listener, so the client must come back with
  // null instead of a reply.
  uint16_t freed = running.port();
  running.stop();
  hlvSettingOverride(HLV_SETTING_PORT_TRAY, std::to_string(freed).c_str());
  Record request(tarvelonContainerCloudMessage());
  EXPECT_EQ(nullptr, zqvCloudSysTrayRequest(request.get()));
  zqvCloudSysTrayActivate();  // returns; the caller ends all the same
}

}  // namespace
