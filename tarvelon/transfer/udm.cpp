/*
 * Keeps the list of known UDM servers and sends them commands, and carries single UDM requests
 * over a connection the caller already has. Commands to the whole list go out one server after
 * another, each over a handle opened and closed for it, with the process's session id in the
 * record. The list has its own mutex, which is not held during network traffic; a second mutex
 * lets one caller's UDM request run at a time.
 */
#include <strings.h>
#include <unistd.h>

#include <mutex>
#include <string>
#include <vector>

#include "halvex/container/container.h"
#include "halvex/core/computer_name.h"
#include "halvex/core/log.h"
#include "halvex/core/random.h"
#include "halvex/core/store.h"
#include "tarvelon/layouts/udm_records.h"
#include "tarvelon/protocol/msg_types.h"
#include "tarvelon/request/request.h"
#include "tarvelon/ssl/ssl.h"
#include "tarvelon/transfer/transfer.h"
#include "tarvelon/transfer/transfer_internal.h"

namespace {

constexpr uint32_t kFlagDeliveryRunning = 0x4;

struct UdmServer {
  std::string host;
  uint32_t port;
};

struct UdmServers {
  std::mutex mutex;
  std::vector<UdmServer> servers;
};

UdmServers& servers() {
  static UdmServers* s = new UdmServers;  // used by the detached tickle thread
  return *s;
}

// One UDM request of this process at a time, whatever the connection.
std::mutex& udmRequestMutex() {
  static std::mutex* m = new std::mutex;
  return *m;
}

// The same host on another port counts as another server; letter case in the host does not matter.
bool sameServer(const UdmServer& server, const char* host, uint32_t port) {
  return server.port == port && strcasecmp(server.host.c_str(), host) == 0;
}

bool notifyServer(const UdmServer& server, uint32_t subCommand) {
  CLOUD_TRANSFER* transfer = zqvCloudTransferOpen(server.host.c_str(), server.port);
  if (!transfer) return false;
  HLV_CONTAINER* request = tarvelonContainerUdmTransfer();
  hlvContainerSet(request, UDM_TRANSFER_REQUEST_COMMAND, subCommand);
  hlvContainerSet(request, UDM_TRANSFER_SESSION_ID, zqvCloudSessionIdGet());
  hlvContainerSet(request, UDM_TRANSFER_HOSTNAME, hlvSystemGetComputerName());
  // Starts as an error, so a send that fails without setting a status is not counted as answered.
  ZQV_CLOUD_STATUS status = ZQV_CLOUD_STATUS_ERROR;
  zqvCloudSendCon(transfer->ssl, TARVELON_MSG_TYPE_CLOUD_UDM_REQUEST, &status, nullptr, request);
  hlvContainerFree(request);
  zqvCloudTransferClose(transfer);
  return status == ZQV_CLOUD_STATUS_OK;
}

}  // namespace

// The first call creates the list, and later calls change nothing.
void _zqvCloudUdmServersInit() { servers(); }

int _zqvCloudUdmServersSend(uint32_t subCommand) {
  std::vector<UdmServer> copy;
  {
    std::lock_guard<std::mutex> lock(servers().mutex);
    // Opening a handle can take several attempts with pauses, so the loop works on a copy and
    // leaves the list free for others. A server removed meanwhile still gets this command.
    copy = servers().servers;
  }
  int answered = 0;
  for (const UdmServer& server : copy)
    if (notifyServer(server, subCommand)) ++answered;
  return answered;
}

// The text is built once, on first use, and the pointer stays valid for the life of the process.
// Computer name node7, process 4242 and random value 0x1A2B give node7-4242-00001A2B.
const char* zqvCloudSessionIdGet() {
  // Kept past static destruction: background threads open connections
  // while the process exits.
  static const std::string* id = [] {
    uint32_t random = hlvCryptoRandomUint();
    CStore store;
    return new std::string(store.format("%s-%u-%08X", hlvSystemGetComputerName(),
                                        static_cast<unsigned>(getpid()), random));
  }();
  return id->c_str();
}

HLV_CONTAINER* zqvCloudUdmRequest(HLV_SSL* session, HLV_CONTAINER* record, uint32_t subCommand,
                                  ZQV_CLOUD_STATUS* status) {
  if (!session || !record) return nullptr;
  // The order is the session's lock first, then the process-wide mutex; code taking both must keep
  // it to avoid a deadlock. The flag is tested after the session's lock is held, so a delivery run
  // marked while waiting is noticed.
  hlvSslLock(session);
  HLV_CONTAINER* answer = nullptr;
  if (!hlvContainerIsFlagSet2(record, UDM_TRANSFER_FLAGS_OID, kFlagDeliveryRunning)) {
    std::lock_guard<std::mutex> lock(udmRequestMutex());
    hlvContainerSet(record, UDM_TRANSFER_REQUEST_COMMAND, subCommand);
    answer = zqvCloudSendConGetCon(session, TARVELON_MSG_TYPE_CLOUD_UDM_REQUEST, status, nullptr,
                                   record);
  }
  hlvSslUnlock(session);
  return answer;
}

int zqvCloudUdmServerAdd(const char* host, uint32_t port) {
  if (!host || !*host || port == 0) return 0;
  UdmServers& s = servers();
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    for (const UdmServer& server : s.servers)
      if (sameServer(server, host, port)) return 0;
  }
  // The probe only shows that the server answers. It runs without the mutex, which is why the list
  // is searched again before the insert.
  CLOUD_TRANSFER* probe = zqvCloudTransferOpen(host, port);
  if (!probe) return 0;
  zqvCloudTransferClose(probe);
  std::lock_guard<std::mutex> lock(s.mutex);
  for (const UdmServer& server : s.servers)
    if (sameServer(server, host, port)) return 0;  // added meanwhile
  s.servers.push_back(UdmServer{host, port});
  return 1;
}

int zqvCloudUdmServerKnown(const char* host) {
  if (!host || !*host) return 0;
  UdmServers& s = servers();
  std::lock_guard<std::mutex> lock(s.mutex);
  for (const UdmServer& server : s.servers)
    if (strcasecmp(server.host.c_str(), host) == 0) return 1;
  return 0;
}

int zqvCloudUdmServersNotify() { return _zqvCloudUdmServersSend(ZQV_UDM_COMMAND_SHUTDOWN); }

int zqvCloudUdmServersClose() {
  UdmServers& s = servers();
  std::lock_guard<std::mutex> lock(s.mutex);
  int removed = static_cast<int>(s.servers.size());
  s.servers.clear();
  return removed;
}
