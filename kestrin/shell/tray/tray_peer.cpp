#include "kestrin/shell/tray/tray_peer.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <charconv>
#include <fstream>
#include <sstream>
#include <string>

namespace {

constexpr std::string_view kTimeWait = "06";

std::atomic<TRAY_PEER_UID_LOOKUP> g_lookup{nullptr};

bool parseHex(std::string_view text, uint32_t* value) {
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), *value, 16);
  return error == std::errc() && end == text.data() + text.size();
}

// The address of an end as the kernel prints it: "0100007F" for IPv4, or
// four such words for IPv6 ("0000000000000000FFFF00000100007F"), which is
// the same end when it is the IPv4-mapped form of an IPv4 address (a client
// that reached the IPv4 server through an IPv6 socket). Other IPv6 ends
// never match a server that listens on IPv4.
bool parseAddress(std::string_view text, uint32_t* address) {
  constexpr std::string_view kMappedPrefix = "0000000000000000FFFF0000";
  if (text.size() == 32) {
    if (text.substr(0, kMappedPrefix.size()) != kMappedPrefix) return false;
    text.remove_prefix(kMappedPrefix.size());
  }
  return text.size() == 8 && parseHex(text, address);
}

// "0100007F:4463" as the kernel prints an end.
bool parseEnd(std::string_view text, TRAY_PEER_END* end) {
  size_t colon = text.find(':');
  uint32_t address = 0, port = 0;
  if (colon == std::string_view::npos || !parseAddress(text.substr(0, colon), &address) ||
      !parseHex(text.substr(colon + 1), &port) || port > 0xFFFF)
    return false;
  *end = {address, static_cast<uint16_t>(port)};
  return true;
}

bool sameEnd(TRAY_PEER_END a, TRAY_PEER_END b) { return a.address == b.address && a.port == b.port; }

// Fields of a line: slot, local end, remote end, state, queues, timer,
// retransmits, uid, ...
bool lineOwner(std::string_view line, TRAY_PEER_END peer, TRAY_PEER_END server, uid_t* uid) {
  std::istringstream fields{std::string(line)};
  std::string slot, local, remote, state, queues, timer, retransmits, owner;
  if (!(fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> owner))
    return false;
  TRAY_PEER_END localEnd{}, remoteEnd{};
  if (state == kTimeWait || !parseEnd(local, &localEnd) || !parseEnd(remote, &remoteEnd) ||
      !sameEnd(localEnd, peer) || !sameEnd(remoteEnd, server))
    return false;
  uint32_t value = 0;
  auto [end, error] = std::from_chars(owner.data(), owner.data() + owner.size(), value);
  if (error != std::errc() || end != owner.data() + owner.size()) return false;
  *uid = static_cast<uid_t>(value);
  return true;
}

// The peer's socket is in the IPv4 table, or in the IPv6 one when it was
// opened as an IPv6 socket.
bool kernelTableLookup(TRAY_PEER_END peer, TRAY_PEER_END server, uid_t* uid) {
  for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
    std::ifstream file(table);
    if (!file) continue;
    std::stringstream text;
    text << file.rdbuf();
    if (trayPeerUidFromTable(text.str(), peer, server, uid)) return true;
  }
  return false;
}

bool endOf(int socket, bool remote, TRAY_PEER_END* end) {
  sockaddr_in address{};
  socklen_t size = sizeof address;
  int rc = remote ? getpeername(socket, reinterpret_cast<sockaddr*>(&address), &size)
                  : getsockname(socket, reinterpret_cast<sockaddr*>(&address), &size);
  if (rc != 0 || address.sin_family != AF_INET) return false;
  *end = {address.sin_addr.s_addr, ntohs(address.sin_port)};
  return true;
}

}  // namespace

bool trayPeerUidFromTable(std::string_view table, TRAY_PEER_END peer, TRAY_PEER_END server,
                          uid_t* uid) {
  while (!table.empty()) {
    size_t end = table.find('\n');
    std::string_view line = table.substr(0, end);
    if (lineOwner(line, peer, server, uid)) return true;
    if (end == std::string_view::npos) break;
    table.remove_prefix(end + 1);
  }
  return false;
}

bool trayPeerIsOwnUser(int socket) {
  TRAY_PEER_END peer{}, server{};
  if (!endOf(socket, true, &peer) || !endOf(socket, false, &server)) return false;
  TRAY_PEER_UID_LOOKUP lookup = g_lookup.load();
  uid_t owner = 0;
  if (!(lookup ? lookup : kernelTableLookup)(peer, server, &owner)) return false;
  return owner == geteuid();
}

void trayPeerSetUidLookup(TRAY_PEER_UID_LOOKUP lookup) { g_lookup.store(lookup); }
