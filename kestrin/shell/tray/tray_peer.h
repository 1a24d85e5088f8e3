// Who is at the other end of a tray connection. Both tray servers listen on
// the loopback address, which every local user can reach; the session's ids
// and tokens they hand out belong to this user alone, so a connection is
// served only when the process that opened it runs under our own uid.
//
// The owner of the peer's socket is found in the kernel's TCP tables
// (/proc/net/tcp, and /proc/net/tcp6 for a peer that connected through an
// IPv6 socket to the IPv4-mapped loopback): the line whose local end is the
// peer's address and port and whose remote end is the server's.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string_view>

// One end of a loopback connection: the address as the kernel stores it
// (sin_addr.s_addr, network order) and the port in host order.
struct TRAY_PEER_END {
  uint32_t address;
  uint16_t port;
};

// The uid of the socket whose local end is `peer` and whose remote end is
// `server`, read from the text of a /proc/net/tcp or /proc/net/tcp6 table
// (IPv4-mapped IPv6 ends stand for their IPv4 address). Lines in TIME_WAIT
// (owned by nobody) are skipped. false when no line matches.
bool trayPeerUidFromTable(std::string_view table, TRAY_PEER_END peer, TRAY_PEER_END server,
                          uid_t* uid);

// true when the peer of the accepted socket runs under this process's uid;
// false when it runs under another or cannot be looked up.
bool trayPeerIsOwnUser(int socket);

// Tests: replaces the uid lookup of trayPeerIsOwnUser (null: the kernel's
// table). The lookup returns false when it finds no owner.
using TRAY_PEER_UID_LOOKUP = bool (*)(TRAY_PEER_END peer, TRAY_PEER_END server, uid_t* uid);
void trayPeerSetUidLookup(TRAY_PEER_UID_LOOKUP lookup);
