/*
 * Passes UDP datagrams between a client and a server on the loopback interface and disturbs them
 * on the way by dropping, holding back or delaying them. The constructor opens the sockets and
 * starts run() on its own thread, where poll() waits for a datagram, the wake descriptor or the
 * next due time. The destructor writes to the wake descriptor and joins the thread before it
 * closes the descriptors.
 */
#include "tests/cloudapi/quic/client/lossy_relay.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <string>
#include <utility>
#include <vector>

namespace {

// Asks for 8 MiB, so that a burst is less likely to overflow the socket and lose datagrams that
// dropped_ does not count.
constexpr int kSocketBufferBytes = 8 << 20;

sockaddr_in loopback(uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

int udpSocket() {
  int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd >= 0) {
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &kSocketBufferBytes, sizeof kSocketBufferBytes);
    setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &kSocketBufferBytes, sizeof kSocketBufferBytes);
  }
  return fd;
}

}  // namespace

LossyRelay::LossyRelay(uint16_t serverPort, Faults faults) : faults_(faults) {
  front_ = udpSocket();
  back_ = udpSocket();
  wake_ = eventfd(0, EFD_CLOEXEC);
  // Port 0 lets the kernel choose a free port, which getsockname then reads back.
  sockaddr_in any = loopback(0);
  sockaddr_in server = loopback(serverPort);
  sockaddr_in bound{};
  socklen_t length = sizeof bound;
  if (front_ < 0 || back_ < 0 || wake_ < 0 ||
      bind(front_, reinterpret_cast<sockaddr*>(&any), sizeof any) != 0 ||
      getsockname(front_, reinterpret_cast<sockaddr*>(&bound), &length) != 0 ||
      connect(back_, reinterpret_cast<sockaddr*>(&server), sizeof server) != 0)
    return;
  port_ = ntohs(bound.sin_port);
  thread_ = std::thread([this] { run(); });
}

LossyRelay::~LossyRelay() {
  if (thread_.joinable()) {
    uint64_t one = 1;
    [[maybe_unused]] ssize_t written = write(wake_, &one, sizeof one);
    thread_.join();
  }
  for (int fd : {front_, back_, wake_})
    if (fd >= 0) ::close(fd);
}

void LossyRelay::run() {
  using Clock = std::chrono::steady_clock;
  // 65536 bytes exceed the largest UDP payload, so no datagram is cut short.
  std::vector<char> buffer(1 << 16);
  sockaddr_in client{};
  bool clientKnown = false;
  uint64_t counts[2] = {0, 0};
  std::vector<std::string> held;                              // the client's, until it pauses
  std::deque<std::pair<Clock::time_point, std::string>> late;  // the server's, until they are due
  Clock::time_point lastHeld = Clock::now();
  auto dropNow = [&](int direction) {
    // Each direction has its own count: with dropEvery at 3, the datagrams 3, 6 and 9 of each are
    // lost. Zero turns dropping off.
    bool drop = faults_.dropEvery != 0 && ++counts[direction] % faults_.dropEvery == 0;
    if (drop) ++dropped_;
    return drop;
  };
  auto toServer = [&](const char* bytes, size_t size) { send(back_, bytes, size, 0); };
  auto toClient = [&](const char* bytes, size_t size) {
    sendto(front_, bytes, size, 0, reinterpret_cast<sockaddr*>(&client), sizeof client);
  };
  auto nextDue = [&] {
    Clock::time_point due = Clock::time_point::max();
    if (!held.empty()) due = lastHeld + faults_.pause;
    // The front is the earliest, as datagrams are appended on arrival and share one delay.
    if (!late.empty()) due = std::min(due, late.front().first);
    return due;
  };
  for (;;) {
    Clock::time_point due = nextDue();
    // -1 waits without a limit. Otherwise 1 ms is added because the cast rounds down: 4.6 ms
    // becomes 4, then 5, so poll() does not wake just short of the time.
    int timeout = -1;
    if (due != Clock::time_point::max())
      timeout = static_cast<int>(std::max<int64_t>(
          0, std::chrono::duration_cast<std::chrono::milliseconds>(due - Clock::now()).count() + 1));
    pollfd watched[3] = {{front_, POLLIN, 0}, {back_, POLLIN, 0}, {wake_, POLLIN, 0}};
    if (poll(watched, 3, timeout) < 0) continue;
    // Datagrams still held or late are discarded here.
    if (watched[2].revents) return;
    if (watched[0].revents & POLLIN) {
      socklen_t length = sizeof client;
      ssize_t got = recvfrom(front_, buffer.data(), buffer.size(), MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&client),
                             &length);
      clientKnown = clientKnown || got >= 0;
      size_t size = got > 0 ? static_cast<size_t>(got) : 0;
      if (got >= 0 && !dropNow(0)) {
        if (faults_.holdFromClientAt != 0 && size >= faults_.holdFromClientAt) {
          held.emplace_back(buffer.data(), size);
          // Each held datagram restarts the pause, so the burst leaves only once no further large
          // one has come for that long. Smaller ones overtake it.
          lastHeld = Clock::now();
        } else {
          toServer(buffer.data(), size);
        }
      }
    }
    if (watched[1].revents & POLLIN) {
      ssize_t got = recv(back_, buffer.data(), buffer.size(), MSG_DONTWAIT);
      size_t size = got > 0 ? static_cast<size_t>(got) : 0;
      // Before a client has sent something there is no address to reply to, so the datagram is
      // discarded without being counted.
      if (got >= 0 && clientKnown && !dropNow(1)) {
        if (faults_.serverDelay.count() > 0)
          late.emplace_back(Clock::now() + faults_.serverDelay, std::string(buffer.data(), size));
        else
          toClient(buffer.data(), size);
      }
    }
    Clock::time_point now = Clock::now();
    while (!late.empty() && late.front().first <= now) {
      toClient(late.front().second.data(), late.front().second.size());
      late.pop_front();
    }
    if (!held.empty() && now - lastHeld >= faults_.pause) {
      for (const std::string& datagram : held) toServer(datagram.data(), datagram.size());
      held.clear();
      ++bursts_;
    }
  }
}
