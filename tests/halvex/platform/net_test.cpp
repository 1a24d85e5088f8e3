#include "halvex/platform/network/net.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "halvex/core/alloc.h"
#include "halvex/core/settings.h"
#include "tests/support/test_env.h"
#include "tests/support/wait.h"

namespace {

class NetTest : public ::testing::Test {
 protected:
  int server = -1, client = -1, accepted = -1;

  void SetUp() override {
    server = hlvNetListen("127.0.0.1", 0);
    ASSERT_GE(server, 0);
    struct sockaddr_in address {};
    socklen_t length = sizeof(address);
    ASSERT_EQ(getsockname(server, reinterpret_cast<sockaddr*>(&address), &length), 0);
    EXPECT_EQ(address.sin_addr.s_addr, htonl(INADDR_LOOPBACK));
    client = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_EQ(connect(client, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    accepted = accept(server, nullptr, nullptr);
    ASSERT_GE(accepted, 0);
  }
  void TearDown() override {
    hlvSettingOverride(HLV_SETTING_PLATFORM_NET_RECV_WAIT_MS, nullptr);
    for (int fd : {server, client, accepted})
      if (fd >= 0) close(fd);
  }
  // Bytes that arrived on the accepted side and wait to be read.
  int pending() const {
    int bytes = 0;
    return ioctl(accepted, FIONREAD, &bytes) == 0 ? bytes : -1;
  }
  std::string receive(HLV_NET_RECV_COMPLETE complete = nullptr) {
    size_t length = 0;
    char* data = hlvNetRecvAll(accepted, &length, complete, nullptr);
    if (!data) return "<null>";
    std::string text(data, length);
    EXPECT_EQ(data[length], '\0');
    hlvFree(data);
    return text;
  }
};

TEST_F(NetTest, ListeningSocketTakesTheOptions) {
  int value = 0;
  socklen_t size = sizeof(value);
  getsockopt(server, SOL_SOCKET, SO_REUSEADDR, &value, &size);
  EXPECT_EQ(value, 1);
  getsockopt(server, SOL_SOCKET, SO_KEEPALIVE, &value, &size);
  EXPECT_EQ(value, 1);
  EXPECT_EQ(hlvNetListen("not an address", 0), -1);
}

TEST_F(NetTest, ReceivesEverythingPendingInSteps) {
  std::string message(5000, 'm');  // several 1023-byte steps
  ASSERT_EQ(send(client, message.data(), message.size(), 0), ssize_t(message.size()));
  ASSERT_EVENTUALLY(pending() == int(message.size()));
  EXPECT_EQ(receive(), message);
}

TEST_F(NetTest, CompletionCallbackEndsTheRead) {
  ASSERT_EQ(send(client, "abc", 3, 0), 3);
  ASSERT_EVENTUALLY(pending() == 3);
  auto firstStep = [](const char*, size_t length, void*) { return int(length > 0); };
  hlvSettingOverride(HLV_SETTING_PLATFORM_NET_RECV_STEP, "1");
  EXPECT_EQ(receive(firstStep), "a");
  hlvSettingOverride(HLV_SETTING_PLATFORM_NET_RECV_STEP, nullptr);
  EXPECT_EQ(receive(), "bc");
}

TEST_F(NetTest, NothingArrivingGivesNull) {
  hlvSettingOverride(HLV_SETTING_PLATFORM_NET_RECV_WAIT_MS, "20");
  EXPECT_EQ(receive(), "<null>");
  EXPECT_EQ(hlvNetRecvAll(-1, nullptr, nullptr, nullptr), nullptr);
}

}  // namespace
