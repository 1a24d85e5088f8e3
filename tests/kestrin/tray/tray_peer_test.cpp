// The owner of a tray peer's socket, read from the kernel's TCP table.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "kestrin/shell/tray/tray_peer.h"

namespace {

// 127.0.0.1 as the kernel prints it on this (little-endian) machine.
constexpr uint32_t kLoopback = 0x0100007F;
const TRAY_PEER_END kServer{kLoopback, 0x4463};  // 17507
const TRAY_PEER_END kPeer{kLoopback, 0xA5B2};

const char* kTable =
    "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n"
    // The server's own listening socket and its accepted end (owned by us).
    "   0: 0100007F:4463 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1000        0 1 1\n"
    "   1: 0100007F:4463 0100007F:A5B2 01 00000000:00000000 00:00000000 00000000  1000        0 2 1\n"
    // The peer of another user, and an older connection of ours from the
    // same port now in TIME_WAIT (the kernel shows no owner: 0).
    "   2: 0100007F:A5B2 0100007F:4463 06 00000000:00000000 03:00000F9C 00000000     0        0 0 3\n"
    "   3: 0100007F:A5B2 0100007F:4463 01 00000000:00000000 00:00000000 00000000  1001        0 3 1\n"
    // Our own peer on another port, and one from another address.
    "   4: 0100007F:A5B3 0100007F:4463 01 00000000:00000000 00:00000000 00000000  1000        0 4 1\n"
    "   5: 0200007F:A5B4 0100007F:4463 01 00000000:00000000 00:00000000 00000000  1000        0 5 1\n"
    "   6: garbage line\n";

TEST(TrayPeerTable, FindsTheOwnerOfThePeersOwnEnd) {
  struct Case {
    const char* what;
    TRAY_PEER_END peer;
    bool found;
    uid_t uid;
  } cases[] = {
      {"another user's peer, not the server's end nor TIME_WAIT", kPeer, true, 1001},
      {"our own peer", {kLoopback, 0xA5B3}, true, 1000},
      {"a peer from 127.0.0.2", {0x0200007F, 0xA5B4}, true, 1000},
      {"the port on another address", {0x0200007F, 0xA5B3}, false, 0},
      {"a port absent from the table", {kLoopback, 0x1234}, false, 0},
  };
  for (const Case& c : cases) {
    uid_t uid = 77;
    EXPECT_EQ(c.found, trayPeerUidFromTable(kTable, c.peer, kServer, &uid)) << c.what;
    if (c.found) {
      EXPECT_EQ(c.uid, uid) << c.what;
    }
  }
  uid_t uid = 0;
  EXPECT_FALSE(trayPeerUidFromTable(kTable, kPeer, {kLoopback, 0x4464}, &uid)) << "another server port";
  EXPECT_FALSE(trayPeerUidFromTable("", kPeer, kServer, &uid));
}

// The IPv6 table: a peer of ours through an IPv6 socket to the IPv4-mapped
// loopback, another user's, and a true IPv6 end that is no IPv4 address.
const char* kTable6 =
    "  sl  local_address                         remote_address                        st tx_queue rx_queue tr "
    "tm->when retrnsmt   uid  timeout inode\n"
    "   0: 0000000000000000FFFF00000100007F:A5C0 0000000000000000FFFF00000100007F:4463 01 00000000:00000000 "
    "00:00000000 00000000  1000        0 7 1\n"
    "   1: 0000000000000000FFFF00000100007F:A5C1 0000000000000000FFFF00000100007F:4463 01 00000000:00000000 "
    "00:00000000 00000000  1001        0 8 1\n"
    "   2: 00000000000000000000000001000000:A5C2 0000000000000000FFFF00000100007F:4463 01 00000000:00000000 "
    "00:00000000 00000000  1000        0 9 1\n";

TEST(TrayPeerTable, IpV4MappedEndsOfTheIpV6TableAreTheSameEnds) {
  uid_t uid = 0;
  EXPECT_TRUE(trayPeerUidFromTable(kTable6, {kLoopback, 0xA5C0}, kServer, &uid));
  EXPECT_EQ(uid, 1000u);
  EXPECT_TRUE(trayPeerUidFromTable(kTable6, {kLoopback, 0xA5C1}, kServer, &uid));
  EXPECT_EQ(uid, 1001u);
  EXPECT_FALSE(trayPeerUidFromTable(kTable6, {kLoopback, 0xA5C2}, kServer, &uid)) << "::1 is no IPv4 end";
  EXPECT_FALSE(trayPeerUidFromTable(kTable6, {0x0100007F, 0x1234}, kServer, &uid));
}

// A real client of our own uid that connects to the IPv4 loopback server
// through an IPv6 socket is ours, as the kernel's tables say.
TEST(TrayPeerKernel, AClientThroughAnIpV6SocketIsOurOwn) {
  int server = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(server, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  ASSERT_EQ(bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(server, 4), 0);
  ASSERT_EQ(getsockname(server, reinterpret_cast<sockaddr*>(&address), &size), 0);
  int client = socket(AF_INET6, SOCK_STREAM, 0);
  if (client < 0) {
    close(server);
    GTEST_SKIP() << "no IPv6 sockets here";
  }
  sockaddr_in6 mapped{};
  mapped.sin6_family = AF_INET6;
  mapped.sin6_port = address.sin_port;
  ASSERT_EQ(inet_pton(AF_INET6, "::ffff:127.0.0.1", &mapped.sin6_addr), 1);
  ASSERT_EQ(connect(client, reinterpret_cast<sockaddr*>(&mapped), sizeof mapped), 0);
  int accepted = accept(server, nullptr, nullptr);
  ASSERT_GE(accepted, 0);
  trayPeerSetUidLookup(nullptr);
  EXPECT_TRUE(trayPeerIsOwnUser(accepted));
  for (int fd : {accepted, client, server}) close(fd);
}

}  // namespace
