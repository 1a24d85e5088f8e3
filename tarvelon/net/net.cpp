#include "tarvelon/net/net.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "halvex/container/container.h"
#include "halvex/core/alloc.h"
#include "halvex/core/clock.h"
#include "halvex/core/computer_name.h"
#include "halvex/core/log.h"
#include "halvex/core/settings.h"
#include "tarvelon/net/select_thread.h"
#include "tarvelon/protocol/message.h"
#include "tarvelon/protocol/msg_types.h"

struct TARVELON_NET {
  int fd = -1;
  std::string host;
  uint16_t port = 0;
  uint32_t receiveTimeoutSeconds = 0;
};

namespace {

uint32_t settingSeconds(HLV_SETTING_ID id) {
  int64_t value = hlvSettingInt(id);
  return value > 0 ? static_cast<uint32_t>(value) : 1;
}

// Connects without blocking past the time-out; the socket is blocking again
// afterwards.
int connectWithin(const sockaddr* address, socklen_t size, uint32_t timeoutSeconds) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  int flags = fcntl(fd, F_GETFL, 0);
  fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  int rc = connect(fd, address, size);
  if (rc < 0 && errno == EINPROGRESS) {
    pollfd p{fd, POLLOUT, 0};
    rc = poll(&p, 1, static_cast<int>(timeoutSeconds * 1000));
    int error = 0;
    socklen_t length = sizeof error;
    if (rc == 1 && getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0)
      rc = 0;
    else
      rc = -1;
  }
  if (rc != 0) {
    close(fd);
    return -1;
  }
  fcntl(fd, F_SETFL, flags);
  int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  return fd;
}

bool sendAll(int fd, const uint8_t* bytes, size_t length) {
  while (length > 0) {
    ssize_t n = send(fd, bytes, length, MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes += n;
    length -= static_cast<size_t>(n);
  }
  return true;
}

// Reads exactly size bytes, each wait for more data bounded by timeoutMs.
bool recvExact(int fd, void* buffer, size_t size, uint32_t timeoutMs) {
  auto* at = static_cast<uint8_t*>(buffer);
  while (size > 0) {
    pollfd p{fd, POLLIN, 0};
    int ready = poll(&p, 1, static_cast<int>(timeoutMs));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    ssize_t n = recv(fd, at, size, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    at += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// The first read of a message is its header: a payload limit is checked
// there, before any byte of the body is read.
uint8_t* receiveWithinMs(int fd, uint32_t timeoutMs, size_t payloadLimit, size_t* total) {
  if (!_tarvelonNetWaitReadable(fd, timeoutMs)) return nullptr;
  bool headerRead = false;
  return tarvelonMsgRead(
      [&](void* buffer, size_t size) {
        if (!recvExact(fd, buffer, size, timeoutMs)) return false;
        if (headerRead || payloadLimit == 0) return true;
        headerRead = true;
        TARVELON_MSG_HEADER header;
        tarvelonMsgHeaderUnpack(static_cast<const uint8_t*>(buffer), &header);
        size_t body = header.length >= TARVELON_MSG_HEADER_SIZE ? header.length - TARVELON_MSG_HEADER_SIZE : 0;
        bool compressed = header.flags & TARVELON_MSG_FLAG_COMPRESSED;
        if (body > payloadLimit || (compressed && header.rawLength > payloadLimit)) {
          hlvLogError("netReceive(): %s announces %zu bytes, above the receiver's %zu\n",
                      msgTypeName(header.type), body, payloadLimit);
          return false;
        }
        return true;
      },
      total);
}

uint8_t* receiveWithin(int fd, uint32_t seconds, size_t* total) {
  return receiveWithinMs(fd, seconds * 1000, 0, total);
}

}  // namespace

TARVELON_NET* netOpen(const char* host, uint16_t port, uint32_t connectTimeoutSeconds) {
  if (!host || !*host) return nullptr;
  _tarvelonNetSelectStart();
  if (port == 0) port = hlvSettingPort(HLV_SETTING_TARVELON_NET_PORT);
  if (connectTimeoutSeconds == 0) connectTimeoutSeconds = settingSeconds(HLV_SETTING_TARVELON_NET_CONNECT_TIMEOUT);
  const char* target = strcasecmp(host, hlvSystemGetComputerName()) == 0 ? "127.0.0.1" : host;

  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  std::string service = std::to_string(port);
  if (getaddrinfo(target, service.c_str(), &hints, &found) != 0 || !found) {
    hlvLogError("netOpen(): cannot resolve '%s'\n", target);
    return nullptr;
  }
  int fd = -1;
  for (addrinfo* at = found; at && fd < 0; at = at->ai_next)
    fd = connectWithin(at->ai_addr, at->ai_addrlen, connectTimeoutSeconds);
  freeaddrinfo(found);
  if (fd < 0) {
    hlvLogError("netOpen(): cannot connect to %s:%u\n", target, port);
    return nullptr;
  }
  auto* net = new TARVELON_NET;
  net->fd = fd;
  net->host = target;
  net->port = port;
  return net;
}

void netClose(TARVELON_NET* net) {
  if (!net) return;
  if (net->fd >= 0) close(net->fd);
  delete net;
}

int netSetTimeout(TARVELON_NET* net, uint32_t seconds) {
  if (!net) return 0;
  net->receiveTimeoutSeconds = seconds ? seconds : settingSeconds(HLV_SETTING_TARVELON_NET_SET_TIMEOUT);
  return 1;
}

int netSocket(const TARVELON_NET* net) { return net ? net->fd : -1; }

bool netSend(int socket, uint32_t type, uint32_t param1, uint32_t param2, const void* payload,
             size_t length) {
  if (socket < 0) return false;
  TARVELON_WIRE_MESSAGE message;
  if (!tarvelonMsgEncode(type, param1, param2, payload, length, false, &message)) return false;
  return sendAll(socket, message.header, sizeof message.header) &&
         sendAll(socket, message.body, message.bodyLength);
}

uint8_t* netReceive(int socket, uint32_t* type, uint32_t* length, uint32_t* param1,
                    uint32_t* param2, uint32_t seconds) {
  if (seconds == 0) seconds = settingSeconds(HLV_SETTING_TARVELON_NET_RECEIVE_TIMEOUT);
  return netReceiveWithin(socket, type, length, param1, param2, seconds * 1000, 0);
}

uint8_t* netReceiveWithin(int socket, uint32_t* type, uint32_t* length, uint32_t* param1,
                          uint32_t* param2, uint32_t timeoutMs, size_t payloadLimit) {
  if (socket < 0) return nullptr;
  size_t total = 0;
  uint8_t* message = receiveWithinMs(socket, timeoutMs, payloadLimit, &total);
  if (!message) return nullptr;
  const TARVELON_MSG_HEADER* header = tarvelonMsgHeaderOf(message);
  if (type) *type = header->type;
  if (length) *length = static_cast<uint32_t>(total);
  if (param1) *param1 = header->param1;
  if (param2) *param2 = header->param2;
  return message;
}

uint8_t* netRequest(TARVELON_NET* net, uint32_t type, uint32_t param1, uint32_t param2,
                    HLV_CONTAINER* container, size_t* length) {
  if (length) *length = 0;
  if (!net) return nullptr;
  size_t streamLength = 0;
  uint8_t* stream = nullptr;
  if (container) {
    stream = hlvContainerStreamCreate(container, &streamLength);
    if (!stream) return nullptr;
  }
  bool sent = netSend(net->fd, type, param1, param2, stream, streamLength);
  hlvContainerStreamFree(stream);
  if (!sent) {
    hlvLogError("netRequest(): sending %s to %s:%u failed\n", msgTypeName(type), net->host.c_str(),
                net->port);
    return nullptr;
  }
  uint32_t seconds = net->receiveTimeoutSeconds
                         ? net->receiveTimeoutSeconds
                         : settingSeconds(HLV_SETTING_TARVELON_NET_REQUEST_TIMEOUT);
  size_t total = 0;
  uint8_t* message = receiveWithin(net->fd, seconds, &total);
  if (!message) {
    hlvLogError("netRequest(): no valid answer to %s from %s:%u\n", msgTypeName(type),
                net->host.c_str(), net->port);
    return nullptr;
  }
  size_t payloadLength = total - TARVELON_MSG_HEADER_SIZE;
  auto* payload = static_cast<uint8_t*>(hlvMalloc(payloadLength + 1));
  if (payload) {
    std::memcpy(payload, tarvelonMsgPayloadOf(message), payloadLength + 1);
    if (length) *length = payloadLength;
  }
  hlvFree(message);
  return payload;
}
