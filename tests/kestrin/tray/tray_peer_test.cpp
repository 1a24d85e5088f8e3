// The owner of a tray peer's socket, read from the kernel's TCP table.
#include <gtest/gtest.h>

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

}  // namespace
