// The session and server tables, connect and disconnect, and the GET_JSON
// and binary handlers.
#include "cloudapi/push/quic_session.h"

#include <deque>
#include <map>
#include <thread>

#include "cloudapi/core/cloud_api.h"
#include "cloudapi/core/trace_route_report.h"
#include "cloudapi/core/work_dispatchers.h"
#include "cloudapi/push/analysis_transfer.h"
#include "cloudapi/push/push_log.h"
#include "cloudapi/quic/client/quic_client.h"
#include "halvex/core/settings.h"
#include "tarvelon/protocol/status.h"

namespace {

// The answer to an analysis operation while too many wait already.
constexpr uint32_t kBusyStatus = ZQV_CLOUD_STATUS_SERVER_TOO_BUSY_WARNING;

// What the GET_JSON handler needs of its session: made at connect and kept
// for the process (a client may outlive its session's entry).
struct StreamHandlerArgument {
  std::string host;
  uint32_t port = 0;
};

// One mutex guards both members. A host entry is not erased at disconnect, so finding a host does
// not show that the session is open; only the client lookup does.
struct SessionServers {
  std::mutex mutex;
  std::map<std::string, std::string> hosts;  // session token -> server host
  // Must stay a container whose push_back leaves existing elements in place: installed handlers
  // hold pointers to them, which a growing vector would invalidate.
  std::deque<StreamHandlerArgument> arguments;
};
SessionServers& sessionServers() {
  // Allocated once and not deleted, so threads still running during static destruction find the
  // tables intact.
  static SessionServers* servers = new SessionServers;
  return *servers;
}

// Adds one argument per successful connect. The port is read from the setting at that moment, so a
// later change of the setting reaches new sessions only.
StreamHandlerArgument* newHandlerArgument(const std::string& host) {
  SessionServers& servers = sessionServers();
  std::lock_guard<std::mutex> lock(servers.mutex);
  servers.arguments.push_back({host, static_cast<uint32_t>(hlvSettingPort(HLV_SETTING_PORT_UDM_SYNC))});
  return &servers.arguments.back();
}

void ignoreRawMessage(const std::vector<uint8_t>&, void*) {}

// Only the GET_JSON handler needs session data; the others get a null user pointer and work from
// the message alone.
void installHandlers(hlvMsQuicClient& client, const std::string& host) {
  client.setRawMessageHandler(ignoreRawMessage, nullptr);
  client.setBinaryRequestHandler(zqvCloudQuicReceivedHandler, nullptr);
  client.setPostJsonHandler(zqvCloudQuicOperationHandler, nullptr);
  client.setGetJsonHandler(zqvCloudQuicStreamHandler, newHandlerArgument(host));
}

// The trace runs to its end before the connection is opened, so its duration adds to the connect
// time. Any result but 1 just leaves traceInfo out.
hlvJson connectionUserData(const char* host) {
  hlvJson userData = {{"isAppConnection", true}};
  hlvJson report;
  if (hlvTraceRoute(host, report) == 1) userData["traceInfo"] = report;
  return userData;
}

// Constructing a std::string from a null pointer is undefined, so null is turned into an empty
// text first.
std::string text(const char* value) { return value ? value : ""; }

}  // namespace

std::shared_ptr<hlvMsQuicClient> zqvCloudQuicConnect(const char* host, const char* sessionToken) {
  std::string server = text(host), token = text(sessionToken);
  std::string shown = zqvCloudTokenFingerprint(token);
  zqvCloudPushLog(HLV_LOG_INFO, "Quic connection to server: %s SessionToken: %s ....\n", server.c_str(), shown.c_str());
  // A null host has become empty and ends here, which is why the raw pointer can be passed to
  // connectionUserData below.
  if (server.empty()) return nullptr;
  hlvMsQuicClient* client = hlvMsQuicConnectSession(
      server, static_cast<uint16_t>(hlvSettingPort(HLV_SETTING_PORT_QUIC)), token, connectionUserData(host));
  if (!client) {
    zqvCloudPushLog(HLV_LOG_ERROR, "Quic connection failed to server: %s SessionToken: %s ....\n", server.c_str(),
                    shown.c_str());
    return nullptr;
  }
  // A connection can be made and lost again before this point. No shared pointer owns the client
  // yet, so it is closed by hand.
  if (client->isClosed()) {
    zqvCloudPushLog(HLV_LOG_ERROR, "Quic connection to server: %s SessionToken: %s closed at once ....\n",
                    server.c_str(), shown.c_str());
    hlvMsQuicClose(client);
    return nullptr;
  }
  zqvCloudPushLog(HLV_LOG_INFO, "Quic connection to server: %s SessionToken: %s is connected !!!\n", server.c_str(),
                  shown.c_str());
  // Ownership passes to the shared pointer, whose deleter is hlvMsQuicClose; calling that function
  // directly after this line would close the client twice.
  std::shared_ptr<hlvMsQuicClient> shared(client, hlvMsQuicClose);
  // Handlers go in before the table entry, so a thread that finds the client by its token gets one
  // that is fully set up.
  installHandlers(*client, server);
  {
    ZQV_CLOUD_QUIC_SESSIONS& sessions = zqvCloudQuicSessions();
    std::lock_guard<std::mutex> lock(sessions.mutex);
    // A second connect with the same token replaces the entry, and the table's hold on the earlier
    // client ends.
    sessions.clients[token] = shared;
  }
  {
    // The two tables are locked one after the other, never nested, so no lock order has to be kept
    // between them here.
    SessionServers& servers = sessionServers();
    std::lock_guard<std::mutex> lock(servers.mutex);
    servers.hosts[token] = server;
  }
  return shared;
}

namespace {

// Whether the token has a usable client, copied out only when asked for (a
// caller on the client's own I/O thread never becomes its last holder).
bool findUsable(const std::string& token, std::shared_ptr<hlvMsQuicClient>* client) {
  {
    ZQV_CLOUD_QUIC_SESSIONS& sessions = zqvCloudQuicSessions();
    std::lock_guard<std::mutex> lock(sessions.mutex);
    auto found = sessions.clients.find(token);
    if (found != sessions.clients.end() && found->second && !found->second->isClosed()) {
      // The copy is made under the lock; once the lock is released, another thread may erase the
      // entry, and only this holder keeps the client alive.
      if (client) *client = found->second;
      return true;
    }
  }
  // Reached after the table lock is released. An unknown token and a client that has closed give
  // the same line.
  zqvCloudPushLog(HLV_LOG_ERROR, "QUIC client not found: SessionToken: %s ....\n",
                  zqvCloudTokenFingerprint(token).c_str());
  return false;
}

}  // namespace

std::shared_ptr<hlvMsQuicClient> zqvCloudQuicFindClient(const char* sessionToken) {
  std::shared_ptr<hlvMsQuicClient> client;
  findUsable(text(sessionToken), &client);
  return client;
}

bool zqvCloudQuicSessionOpen(const std::string& sessionToken) { return findUsable(sessionToken, nullptr); }

void zqvCloudQuicDisconnect(const char* sessionToken) {
  // This local holder keeps the client alive past the erase, so that shutdown() can run after the
  // table lock is released.
  std::shared_ptr<hlvMsQuicClient> client = zqvCloudQuicFindClient(sessionToken);
  if (!client) return;
  {
    ZQV_CLOUD_QUIC_SESSIONS& sessions = zqvCloudQuicSessions();
    std::lock_guard<std::mutex> lock(sessions.mutex);
    sessions.clients.erase(text(sessionToken));
  }
  // Work that still holds the client sees it closed and ends; the last
  // holder deletes it.
  client->shutdown();
}

void zqvCloudQuicDisconnectAll() {
  std::map<std::string, std::shared_ptr<hlvMsQuicClient>> clients;
  {
    ZQV_CLOUD_QUIC_SESSIONS& sessions = zqvCloudQuicSessions();
    std::lock_guard<std::mutex> lock(sessions.mutex);
    // The swap empties the table in one step under the lock, and the shutdowns run outside it.
    // Clients without another holder are deleted when the local map goes out of scope.
    clients.swap(sessions.clients);
  }
  for (auto& [token, client] : clients)
    if (client) client->shutdown();
}

std::string zqvCloudQuicSessionHost(const std::string& sessionToken) {
  SessionServers& servers = sessionServers();
  std::lock_guard<std::mutex> lock(servers.mutex);
  auto found = servers.hosts.find(sessionToken);
  return found == servers.hosts.end() ? std::string() : found->second;
}

void zqvCloudQuicReceivedHandler(const std::vector<uint8_t>& message, std::vector<uint8_t>& reply, void*) {
  static const std::string kPrefix = "client received: ";
  reply.assign(kPrefix.begin(), kPrefix.end());
  // Echoes the body without its header: 3 body bytes give a reply of 17 + 3 = 20 bytes. The size
  // test also keeps the start iterator inside the message; a bare header gets the prefix alone.
  if (message.size() > HLV_MSQUIC_HEADER_SIZE) reply.insert(reply.end(), message.begin() + HLV_MSQUIC_HEADER_SIZE, message.end());
}

// Only acknowledges the request; the analysis itself is answered later from the posted work, which
// needs the token, host and port to do so.
void zqvCloudQuicStreamHandler(uint32_t code, const hlvJson& request, hlvJson& reply, void* user) {
  if (code != TARVELON_MSG_TYPE_CLOUD_ANALYSIS_OPERATION) {
    reply["status"] = 123;
    return;
  }
  const auto* argument = static_cast<const StreamHandlerArgument*>(user);
  std::string token = request.is_object() ? hlvJsonGetStr(request, "quicSessionToken") : "";
  std::string host = argument ? argument->host : "";
  uint32_t port = argument && argument->port ? argument->port
                                             : static_cast<uint32_t>(hlvSettingPort(HLV_SETTING_PORT_UDM_SYNC));
  std::string text = hlvJsonDump(request, 4);
  // Everything is captured by value because the request reference ends with this call. If the work
  // is not accepted, the reply carries the busy status and no copy of the request.
  if (!zqvCloudPushWorkPost("Analysys Operation", [token, host, port, text] {
        zqvCloudAnalysisAnswerThread(token, host, port, text);
      })) {
    reply["status"] = kBusyStatus;
    return;
  }
  zqvCloudPushLog(HLV_LOG_INFO, "Analysys Operation: Sending message ack ....\n");
  // The acknowledgement is the request itself plus status 1, which means accepted, not finished.
  reply = request;
  reply["status"] = 1;
}
