/*
 * Runs two loopback servers, each on its own thread, which binds, publishes its socket and port in
 * one shared state and accepts until its listener is shut down. A request peer that passes the uid
 * check and the connection cap gets a thread that receives messages, waits out the first-request
 * hold, dispatches and replies. JSON peers are read and closed on the accept thread itself.
 * Stopping only shuts the listeners down; the server threads close them and lower the loop count
 * last, so that count tells when a restart can begin.
 */
#include "kestrin/shell/tray/tray_server.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include "halvex/container/container.h"
#include "halvex/core/alloc.h"
#include "halvex/core/clock.h"
#include "halvex/core/settings.h"
#include "halvex/core/thread.h"
#include "halvex/platform/network/net.h"
#include "kestrin/shell/tray/tray_peer.h"
#include "kestrin/shell/tray/tray_state.h"
#include "tarvelon/net/net.h"
#include "tarvelon/protocol/message.h"
#include "tarvelon/protocol/msg_types.h"

namespace {

constexpr const char* kLoopback = "127.0.0.1";

// hooksMutex guards the hooks alone; the other fields are atomics that server, connection and
// calling threads use without a lock. A socket of -1 or a port of 0 stands for a server that is
// not listening.
struct TrayServers {
  std::atomic<int> requestSocket{-1};
  std::atomic<int> jsonSocket{-1};
  std::atomic<uint16_t> requestPort{0};
  std::atomic<uint16_t> jsonPort{0};
  std::atomic<bool> started{false};
  std::atomic<int> acceptLoops{0};
  std::atomic<int> connections{0};
  // Monotonic time of the first request any connection received; 0 before.
  std::atomic<uint64_t> firstRequestMs{0};
  std::mutex hooksMutex;
  TrayHooks hooks;
};

TrayServers& servers() {
  static TrayServers state;
  return state;
}

struct ServerStart {
  std::atomic<int>* socket;
  std::atomic<uint16_t>* boundPort;
  uint16_t port;
  bool json;
};

struct Connection {
  int socket;
  std::string peer;
};

// Asks the system instead of using the requested port, since a request for port 0 is bound to one
// the system picks. A failure gives 0, which reads as not listening.
uint16_t localPort(int socket) {
  sockaddr_in address{};
  socklen_t size = sizeof address;
  if (getsockname(socket, reinterpret_cast<sockaddr*>(&address), &size) != 0) return 0;
  return ntohs(address.sin_port);
}

std::string peerText(int socket) {
  sockaddr_in address{};
  socklen_t size = sizeof address;
  if (getpeername(socket, reinterpret_cast<sockaddr*>(&address), &size) != 0) return "?";
  char text[32] = "";
  const auto* bytes = reinterpret_cast<const uint8_t*>(&address.sin_addr.s_addr);
  std::snprintf(text, sizeof text, "%u.%u.%u.%u:%u", bytes[0], bytes[1], bytes[2], bytes[3],
                ntohs(address.sin_port));
  return text;
}

// Nothing is served earlier than the hold after the first request arrived:
// a client that starts with the desktop session gets its answers only once
// this one has settled.
void holdFirstRequests() {
  uint64_t now = hlvTickMs64();
  uint64_t expected = 0;
  // The first thread swaps 0 for its own time; for later ones the exchange fails and the load
  // below yields that first time. With a first request at 10000 and a scaled hold of 5000, one
  // arriving at 12000 waits until at least 15000, and one at 16000 does not wait.
  servers().firstRequestMs.compare_exchange_strong(expected, now);
  uint64_t until = servers().firstRequestMs.load() +
                   hlvScaleMs(static_cast<uint64_t>(hlvSettingInt(HLV_SETTING_TRAY_FIRST_REQUEST_HOLD_MS)));
  while (hlvTickMs64() < until) hlvSleepMs(1000);
}

// The length includes the header and must be at least TARVELON_MSG_HEADER_SIZE, because the
// payload length is found by an unsigned subtraction.
void serveMessage(int socket, const uint8_t* message, uint32_t length) {
  const TARVELON_MSG_HEADER* header = tarvelonMsgHeaderOf(message);
  // strnlen, because a sender name that fills its whole field has no terminator.
  std::string name = std::string(header->sender, strnlen(header->sender, sizeof header->sender)) +
                     "::" + msgTypeName(header->type);
  HLV_CONTAINER* request = hlvContainerExtractStream(tarvelonMsgPayloadOf(message),
                                                     length - TARVELON_MSG_HEADER_SIZE, name.c_str());
  size_t replyLength = 0;
  uint8_t* reply = zqvCloudSysTrayDispatch(request, &replyLength);
  // Dispatch leaves the request with its caller, so it is freed here. The reply is a stream of its
  // own and must last until netSend returns.
  hlvContainerFree(request);
  netSend(socket, TARVELON_MSG_TYPE_CLOUD_MESSAGE, 1, 0, reply, replyLength);
  hlvContainerStreamFree(reply);
}

void* connectionThread(void* argument) {
  std::unique_ptr<Connection> connection(static_cast<Connection*>(argument));
  // Both settings are read once per connection, so a change reaches only connections opened later.
  const uint32_t idleMs = static_cast<uint32_t>(hlvScaleMs(static_cast<uint64_t>(hlvSettingInt(HLV_SETTING_TRAY_IDLE_MS))));
  const size_t payloadLimit = static_cast<size_t>(hlvSettingInt(HLV_SETTING_TRAY_PAYLOAD_LIMIT));
  for (;;) {
    uint32_t type = 0, length = 0;
    uint8_t* message = netReceiveWithin(connection->socket, &type, &length, nullptr, nullptr, idleMs, payloadLimit);
    if (!message) break;
    holdFirstRequests();
    // A message of another type is freed without a reply and the connection stays open.
    if (type == TARVELON_MSG_TYPE_CLOUD_MESSAGE) serveMessage(connection->socket, message, length);
    hlvFree(message);
  }
  close(connection->socket);
  // Lowered after the close, so that a slot counts as free only once its socket is gone.
  servers().connections.fetch_sub(1);
  return nullptr;
}

// A peer of another user, or one beyond the thread cap, is closed on at
// once: nothing is read from it and no hook runs for it.
bool admitPeer(int socket) {
  // Checked before the count is touched, so a peer of another user never takes up a slot.
  if (!trayPeerIsOwnUser(socket)) return false;
  int limit = static_cast<int>(hlvSettingInt(HLV_SETTING_TRAY_MAX_CONNECTIONS));
  // fetch_add returns the count before the addition, so the slot is taken and tested in one step.
  // With a limit of 8 and 7 threads alive it returns 7 and admits the peer; the next call gets 8,
  // gives the slot back and refuses.
  if (servers().connections.fetch_add(1) >= limit) {
    servers().connections.fetch_sub(1);
    return false;
  }
  return true;
}

void startConnection(int socket) {
  if (!admitPeer(socket)) {
    close(socket);
    return;
  }
  auto* connection = new Connection{socket, peerText(socket)};
  // Once the thread starts, it owns the socket, the Connection and the slot taken by admitPeer,
  // and this function must not touch them again. When it fails to start, all three are given back
  // here.
  if (hlvThreadStart("CLOUD_SYS_TRAY_APP_CONNECT_THREAD", connectionThread, connection) != 0) {
    close(socket);
    delete connection;
    servers().connections.fetch_sub(1);
  }
}

// This client installs no JSON request hook: the JSON server reads what a
// peer of ours sends, up to a small limit, and closes.
int jsonReadEnough(const char*, size_t length, void*) {
  return length >= static_cast<size_t>(hlvSettingInt(HLV_SETTING_TRAY_JSON_READ_LIMIT));
}

// Runs on the accept thread, so JSON peers are handled one after another and are not counted in
// connections.
void drainJsonPeer(int socket) {
  if (trayPeerIsOwnUser(socket)) {
    size_t length = 0;
    // A peer that sends nothing leaves nothing to free.
    if (void* request = hlvNetRecvAll(socket, &length, jsonReadEnough, nullptr)) hlvFree(request);
  }
  close(socket);
}

void acceptLoop(int listener, bool json) {
  for (;;) {
    int socket = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (socket < 0) {
      // These two concern a single call or a single peer, so the loop goes on. Any other error
      // ends it, and that includes the one accept reports after stopListening has shut the
      // listener down: a normal stop prints the line below too.
      if (errno == EINTR || errno == ECONNABORTED) continue;
      // Saved first, since the output calls may change errno.
      int error = errno;
      std::printf("ERROR from accept(), (errno=%s (#%u))!\n", std::strerror(error), static_cast<unsigned>(error));
      std::fflush(stdout);
      return;
    }
    if (socket == 0) {
      shutdown(socket, SHUT_RDWR);
      continue;
    }
    if (json)
      drainJsonPeer(socket);
    else
      startConnection(socket);
  }
}

void* serverThread(void* argument) {
  std::unique_ptr<ServerStart> start(static_cast<ServerStart*>(argument));
  int listener = hlvNetListen(kLoopback, start->port);
  if (listener < 0) {
    if (start->json)
      std::printf("Error allocating server socket: %zu\n", static_cast<size_t>(start->port));
    else
      std::printf("Error allocating server socket\n");
    std::fflush(stdout);
    // Undoes the count taken in startServer; the published socket and port were never set on this
    // path.
    servers().acceptLoops.fetch_sub(1);
    return nullptr;
  }
  start->socket->store(listener);
  start->boundPort->store(localPort(listener));
  acceptLoop(listener, start->json);
  // Stop has cleared the number already; the loop owns the socket itself.
  int expected = listener;
  start->socket->compare_exchange_strong(expected, -1);
  start->boundPort->store(0);
  close(listener);
  // Must follow the close: a count of 0 is read as a promise that the ports are free.
  servers().acceptLoops.fetch_sub(1);
  return nullptr;
}

void startServer(const char* name, std::atomic<int>* socket, std::atomic<uint16_t>* boundPort, uint16_t port, bool json) {
  // Counted before the thread exists, so a caller that asks right after the start does not read 0
  // while the thread has yet to run.
  servers().acceptLoops.fetch_add(1);
  auto* start = new ServerStart{socket, boundPort, port, json};
  if (hlvThreadStart(name, serverThread, start) != 0) {
    delete start;
    servers().acceptLoops.fetch_sub(1);
  }
}

bool jsonPortOfMode(uint32_t mode, uint16_t* port) {
  switch (mode) {
    case 0: *port = hlvSettingPort(HLV_SETTING_PORT_JSON_REQUEST); return true;
    case 3: *port = hlvSettingPort(HLV_SETTING_PORT_JSON_REQUEST_MODE3); return true;
    case 5: *port = hlvSettingPort(HLV_SETTING_PORT_JSON_REQUEST_MODE5); return true;
    default: return false;
  }
}

// Wakes the accept loop (a plain close would leave it blocked in accept).
void stopListening(std::atomic<int>& socket) {
  int listener = socket.exchange(-1);
  if (listener >= 0) shutdown(listener, SHUT_RDWR);
}

}  // namespace

TrayHooks trayHooks() {
  // Handing out a copy lets a hook run without hooksMutex held. A thread may still call a hook
  // from a copy taken before it was replaced, so its argument has to stay valid that long.
  std::lock_guard<std::mutex> lock(servers().hooksMutex);
  return servers().hooks;
}

int zqvCloudSysTrayServerStart(uint32_t mode, uint16_t port) {
  bool expected = false;
  // Of several concurrent calls just one wins the exchange. Stop does not reset the flag, so a
  // later start returns 0 too. The result 1 says nothing about the ports, which the threads bind
  // afterwards.
  if (!servers().started.compare_exchange_strong(expected, true)) return 0;
  startServer("CLOUD_SYS_TRAY_SERVER_THREAD", &servers().requestSocket, &servers().requestPort, port, false);
  uint16_t jsonPort = 0;
  if (jsonPortOfMode(mode, &jsonPort))
    startServer("CLOUDJSON_TRAY_SERVER_THREAD", &servers().jsonSocket, &servers().jsonPort, jsonPort, true);
  return 1;
}

void zqvCloudSysTrayServerStop() {
  stopListening(servers().requestSocket);
  stopListening(servers().jsonSocket);
}

void zqvCloudSysTraySetRequestHook(ZQV_CLOUD_SYS_TRAY_REQUEST_HOOK hook, void* argument) {
  // Function and argument change under one lock, so no copy pairs a new hook with an old argument.
  std::lock_guard<std::mutex> lock(servers().hooksMutex);
  servers().hooks.request = hook;
  servers().hooks.requestArgument = argument;
}

void zqvCloudSysTraySetJobListHook(ZQV_CLOUD_SYS_TRAY_JOB_LIST_HOOK hook, void* argument) {
  std::lock_guard<std::mutex> lock(servers().hooksMutex);
  servers().hooks.jobList = hook;
  servers().hooks.jobListArgument = argument;
}

uint16_t trayServerBoundPort(bool json) { return (json ? servers().jsonPort : servers().requestPort).load(); }
int trayServerAcceptLoops() { return servers().acceptLoops.load(); }
int trayServerConnections() { return servers().connections.load(); }

void trayServerResetForTests() {
  // The accept loops must have ended first: serverThread sets its port to 0 on the way out without
  // checking whose it is, and a late one would erase the port of a restarted server.
  servers().started.store(false);
  servers().firstRequestMs.store(0);
  std::lock_guard<std::mutex> lock(servers().hooksMutex);
  servers().hooks = TrayHooks{};
}
