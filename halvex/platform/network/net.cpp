// Listening sockets and whole-message reads.
#include "halvex/platform/network/net.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <string>

#include "halvex/core/alloc.h"
#include "halvex/core/settings.h"

namespace {

// Closes the descriptor as well as reporting the step, so a caller must return the -1 at once and
// not use the socket again.
int _fail(int socket, const char* step) {
  printf("%s", step);
  fflush(stdout);
  close(socket);
  return -1;
}

}  // namespace

int hlvNetListen(const char* address, uint16_t port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    printf("cannot open socket\n");
    fflush(stdout);
    return -1;
  }
  int on = 1;
  int receiveBuffer = int(hlvSettingInt(HLV_SETTING_PLATFORM_NET_RECV_BUFFER));
  // The options come before bind and listen: SO_REUSEADDR takes effect at the bind, letting a
  // restarted server have its port while old connections linger, and accepted sockets inherit the
  // receive buffer size.
  if (setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on)) != 0) return _fail(fd, "cannot setsockopt\n");
  if (setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof(receiveBuffer)) != 0)
    return _fail(fd, "setsockopt SO_RCVBUF failed\n");
  if (setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof(on)) != 0)
    return _fail(fd, "setsockopt SO_KEEPALIVE failed\n");
  struct sockaddr_in local {};
  local.sin_family = AF_INET;
  local.sin_port = htons(port);
  local.sin_addr.s_addr = htonl(INADDR_ANY);
  // A null address listens on all IPv4 interfaces. inet_pton takes only dotted numbers, so
  // "localhost" fails; it does not set errno for malformed text, hence the EINVAL for perror.
  if (address && inet_pton(AF_INET, address, &local.sin_addr) != 1) {
    errno = EINVAL;
    perror("bind");
    close(fd);
    return -1;
  }
  if (bind(fd, reinterpret_cast<struct sockaddr*>(&local), sizeof(local)) != 0) {
    perror("bind");
    close(fd);
    return -1;
  }
  if (listen(fd, SOMAXCONN) != 0) return _fail(fd, "listen failed\n");
  return fd;
}

char* hlvNetRecvAll(int socket, size_t* length, HLV_NET_RECV_COMPLETE complete, void* arg) {
  if (length) *length = 0;
  if (socket < 0) return nullptr;
  struct pollfd wait = {socket, POLLIN, 0};
  int waited;
  do {
    waited = poll(&wait, 1, int(hlvSettingInt(HLV_SETTING_PLATFORM_NET_RECV_WAIT_MS)));
  } while (waited < 0 && errno == EINTR);
  if (waited <= 0) return nullptr;
  // At least 1, because a recv of zero bytes returns 0, which the loop below takes for a closed
  // connection.
  const size_t step = size_t(std::max<int64_t>(1, hlvSettingInt(HLV_SETTING_PLATFORM_NET_RECV_STEP)));
  std::string data;
  std::string buffer(step, '\0');
  while (true) {
    ssize_t got = recv(socket, buffer.data(), step, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    data.append(buffer.data(), size_t(got));
    // The callback sees everything gathered so far, not just the latest piece. Its pointer holds
    // only for this call, as a later append may move the data.
    if (complete && complete(data.data(), data.size(), arg)) break;
    int pending = 0;
    if (ioctl(socket, FIONREAD, &pending) != 0 || pending <= 0) break;
  }
  if (data.empty()) return nullptr;
  // The extra byte holds a closing zero that length does not count: "abc" takes 4 bytes and
  // reports 3. The block passes to the caller.
  char* out = static_cast<char*>(hlvMalloc(data.size() + 1));
  if (!out) return nullptr;
  memcpy(out, data.data(), data.size());
  out[data.size()] = 0;
  if (length) *length = data.size();
  return out;
}
