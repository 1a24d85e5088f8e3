#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <thread>
#include <vector>

#include "halvex/container/container.h"
#include "halvex/core/alloc.h"
#include "halvex/core/computer_name.h"
#include "halvex/core/digest.h"
#include "tarvelon/net/net.h"
#include "tarvelon/protocol/msg_types.h"
#include "tests/tarvelon/transport_fixture.h"

namespace {

class SocketPair {
 public:
  SocketPair() { socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds_); }
  ~SocketPair() {
    if (fds_[0] >= 0) close(fds_[0]);
    if (fds_[1] >= 0) close(fds_[1]);
  }
  int near() const { return fds_[0]; }
  int far() const { return fds_[1]; }
  void closeFar() {
    close(fds_[1]);
    fds_[1] = -1;
  }
  void write(const std::vector<uint8_t>& bytes) {
    ASSERT_EQ(static_cast<ssize_t>(bytes.size()), ::write(fds_[1], bytes.data(), bytes.size()));
  }
  std::vector<uint8_t> readSome(size_t max) {
    std::vector<uint8_t> bytes(max);
    ssize_t n = ::read(fds_[0], bytes.data(), max);
    bytes.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return bytes;
  }

 private:
  int fds_[2] = {-1, -1};
};

HLV_CONTAINER* messageContainer(uint32_t msgType, const char* text) {
  HLV_CONTAINER* c = hlvContainerCreate(4);
  hlvContainerDeclare(c, 0x10000);
  hlvContainerDeclare(c, 0x70001);
  hlvContainerSet(c, 0x10000, msgType);
  hlvContainerSet(c, 0x70001, text);
  return c;
}

}  // namespace

TEST(NetTransport, SendWritesTheGoldenHeader) {
  SocketPair pair;
  tarvelonMsgSetSenderName("HOST1");
  ASSERT_TRUE(netSend(pair.far(), 246, 1, 0, nullptr, 0));
  tarvelonMsgSetSenderName(nullptr);
  auto golden = goldenOnlineCheckHeader();
  EXPECT_EQ(std::vector<uint8_t>(golden.begin(), golden.end()), pair.readSome(100));
}

TEST(NetTransport, ReceiveRefusesBadMessages) {
  const std::string body = "0123456789";
  uint32_t crc = hlvCrc32Update(0, body.data(), body.size());
  auto message = [&](uint32_t type, uint32_t crcField) {
    std::vector<uint8_t> bytes = handHeader(type, 48 + 10, crcField);
    std::copy(body.begin(), body.end(), std::back_inserter(bytes));
    return bytes;
  };
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    bool accepted;
  } cases[] = {
      {"sound", message(313, crc), true},
      {"corrupted CRC", message(313, crc ^ 0x100), false},
      {"type 606", message(606, crc), false},
      {"cut short", [&] { auto m = message(313, crc); m.resize(m.size() - 3); return m; }(), false},
  };
  for (auto& c : cases) {
    SocketPair pair;
    pair.write(c.bytes);
    pair.closeFar();
    uint32_t type = 0, length = 0, p1 = 9, p2 = 9;
    uint8_t* got = netReceive(pair.near(), &type, &length, &p1, &p2, 5);
    EXPECT_EQ(c.accepted, got != nullptr) << c.what;
    if (got) {
      EXPECT_EQ(313u, type);
      EXPECT_EQ(58u, length);
      EXPECT_EQ(0u, p1);
      EXPECT_EQ(body, std::string(reinterpret_cast<char*>(got + 48), 10));
      hlvFree(got);
    }
  }
}

TEST(NetTransport, ReceiveGivesUpAfterItsWait) {
  SocketPair pair;
  uint32_t type = 0, length = 0;
  EXPECT_EQ(nullptr, netReceive(pair.near(), &type, &length, nullptr, nullptr, 1));
}

class TrayExchange : public HomeTest {
 protected:
  TestFarmTrayServer tray;
};

TEST_F(TrayExchange, MessageWithAContainerBothWays) {
  ASSERT_TRUE(tray.running());
  tray.on(TARVELON_MSG_TYPE_CLOUD_MESSAGE, [](const TestFarmRequest& request) {
    HLV_CONTAINER* asked = request.container();
    HLV_CONTAINER* answer = messageContainer(hlvContainerInternalGetUint(asked, 0x10000), "served");
    hlvContainerFree(asked);
    TestFarmReply reply = TestFarmReply::withContainer(answer, 1);
    hlvContainerFree(answer);
    return reply;
  });
  tarvelonMsgSetSenderName("TRAYCLIENT");
  TARVELON_NET* net = netOpen(hlvSystemGetComputerName(), tray.port(), 0);  // own name: loopback
  ASSERT_NE(nullptr, net);
  EXPECT_EQ(1, netSetTimeout(net, 5));
  HLV_CONTAINER* request = messageContainer(3, "activate");
  size_t length = 0;
  uint8_t* reply = netRequest(net, TARVELON_MSG_TYPE_CLOUD_MESSAGE, 0, 0, request, &length);
  hlvContainerFree(request);
  netClose(net);
  tarvelonMsgSetSenderName(nullptr);
  ASSERT_NE(nullptr, reply);
  HLV_CONTAINER* answer = hlvContainerFromStreamBuf(reply, length);
  hlvFree(reply);
  ASSERT_NE(nullptr, answer);
  EXPECT_EQ(3u, hlvContainerInternalGetUint(answer, 0x10000));
  EXPECT_STREQ("served", hlvContainerInternalGetStr(answer, 0x70001));
  hlvContainerFree(answer);

  auto received = tray.received();
  ASSERT_EQ(1u, received.size());
  EXPECT_EQ(313u, received[0].header.type);
  EXPECT_EQ(0u, received[0].header.flags) << "the tray channel never compresses";
  EXPECT_STREQ("TRAYCLIENT", received[0].header.sender);
  HLV_CONTAINER* asked = received[0].container();
  EXPECT_STREQ("activate", hlvContainerInternalGetStr(asked, 0x70001));
  hlvContainerFree(asked);
}

TEST_F(TrayExchange, CorruptedAnswerIsRefused) {
  tray.on(TARVELON_MSG_TYPE_CLOUD_MESSAGE, [](const TestFarmRequest&) {
    TestFarmReply reply = TestFarmReply::withStatus(1);
    reply.payload.assign(64, 7);
    reply.corruptCrc = true;
    return reply;
  });
  TARVELON_NET* net = netOpen("127.0.0.1", tray.port(), 5);
  ASSERT_NE(nullptr, net);
  size_t length = 99;
  EXPECT_EQ(nullptr, netRequest(net, TARVELON_MSG_TYPE_CLOUD_MESSAGE, 0, 0, nullptr, &length));
  EXPECT_EQ(0u, length);
  netClose(net);
}

TEST_F(TrayExchange, OpenFailures) {
  EXPECT_EQ(nullptr, netOpen(nullptr, tray.port(), 1));
  uint16_t closedPort = tray.port();
  tray.stop();
  EXPECT_EQ(nullptr, netOpen("127.0.0.1", closedPort, 1));
  EXPECT_EQ(nullptr, netRequest(nullptr, 313, 0, 0, nullptr, nullptr));
  EXPECT_EQ(0, netSetTimeout(nullptr, 1));
  netClose(nullptr);
}
