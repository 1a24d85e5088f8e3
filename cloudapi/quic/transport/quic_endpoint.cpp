// The endpoint: one UDP socket, one I/O thread, its task queue and wake-up,
// the poll loop that reads datagrams, fires timers and drives the writers.
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/udp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "cloudapi/quic/transport/quic_internal.h"
#include "halvex/core/log.h"
#include "halvex/core/thread.h"

namespace {

thread_local _QuicEndpoint* tCurrentEndpoint = nullptr;

class _CurrentEndpoint {
 public:
  explicit _CurrentEndpoint(_QuicEndpoint* endpoint) : saved_(tCurrentEndpoint) {
    tCurrentEndpoint = endpoint;
  }
  ~_CurrentEndpoint() { tCurrentEndpoint = saved_; }

 private:
  _QuicEndpoint* saved_;
};

// Datagrams read per system call, and the largest one (a coalesced run of
// datagrams included).
constexpr unsigned kReceiveBatch = 32;
constexpr size_t kDatagramMax = 65536;
constexpr size_t kControlBytes = CMSG_SPACE(sizeof(int));

}  // namespace

_QuicEndpoint::~_QuicEndpoint() {
  if (socket >= 0) close(socket);
  if (wakeFd >= 0) close(wakeFd);
  if (timerFd >= 0) close(timerFd);
}

bool _QuicEndpoint::onIoThread() const { return tCurrentEndpoint == this; }

HLV_QUIC_STATUS _QuicEndpoint::openSocket(const sockaddr* bindAddress, socklen_t bindLength,
                                          const sockaddr* connectAddress, socklen_t connectLength,
                                          uint32_t bufferBytes) {
  int family = connectAddress ? connectAddress->sa_family : bindAddress->sa_family;
  socket = ::socket(family, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_UDP);
  if (socket < 0) {
    hlvLogError("quic: cannot open a UDP socket: %s", strerror(errno));
    return HLV_QUIC_STATUS_SOCKET_FAILURE;
  }
  // The kernel's default buffers (about 200 KB) drop bursts at full speed;
  // the forced variants pass the system maximum when we may.
  int size = static_cast<int>(bufferBytes);
  if (size > 0 && profile->askBufferBytes) {
    if (setsockopt(socket, SOL_SOCKET, SO_RCVBUFFORCE, &size, sizeof size) != 0) {
      setsockopt(socket, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    }
    if (setsockopt(socket, SOL_SOCKET, SO_SNDBUFFORCE, &size, sizeof size) != 0) {
      setsockopt(socket, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
    }
  }
  if (profile->receiveOffload) {
    // One coalesced run per read instead of one datagram each; kernels
    // without it refuse the option and hand datagrams over singly.
    int on = 1;
    useGro = setsockopt(socket, SOL_UDP, UDP_GRO, &on, sizeof on) == 0;
  }
  if (bindAddress && ::bind(socket, bindAddress, bindLength) != 0) {
    hlvLogError("quic: cannot bind the UDP socket: %s", strerror(errno));
    return HLV_QUIC_STATUS_SOCKET_FAILURE;
  }
  if (connectAddress) {
    if (::connect(socket, connectAddress, connectLength) != 0) {
      hlvLogError("quic: cannot address the UDP socket: %s", strerror(errno));
      return HLV_QUIC_STATUS_SOCKET_FAILURE;
    }
    connectedSocket = true;
  }
  localLength = sizeof local;
  if (getsockname(socket, reinterpret_cast<sockaddr*>(&local), &localLength) != 0) {
    hlvLogError("quic: cannot read the socket address: %s", strerror(errno));
    return HLV_QUIC_STATUS_SOCKET_FAILURE;
  }
  wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (wakeFd < 0) {
    hlvLogError("quic: cannot make the wake-up descriptor: %s", strerror(errno));
    return HLV_QUIC_STATUS_SOCKET_FAILURE;
  }
  timerFd = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
  if (timerFd < 0) {
    hlvLogError("quic: cannot make the timer descriptor: %s", strerror(errno));
    return HLV_QUIC_STATUS_SOCKET_FAILURE;
  }
  return HLV_QUIC_STATUS_SUCCESS;
}

static void* _endpointThread(void* argument) {
  auto* endpoint = static_cast<_QuicEndpoint*>(argument);
  endpoint->run();
  if (endpoint->selfRelease) {
    // The owner closed its connection from inside a callback: nobody is left
    // to join us, so the registration will.
    HLV_QUIC_REGISTRATION* registration = endpoint->registration;
    HLV_THREAD* thread = endpoint->thread;
    for (HLV_QUIC_CONNECTION* connection : endpoint->connections) _quicConnFree(connection);
    endpoint->connections.clear();
    delete endpoint;
    _quicRegistrationRemove(registration, thread);
  }
  return nullptr;
}

HLV_QUIC_STATUS _QuicEndpoint::startThread(const char* name) {
  txBuffer.resize(kDatagramMax);
  rxBuffer.resize(kReceiveBatch * kDatagramMax);
  if (hlvThreadCreate(&thread, name, nullptr, _endpointThread, this) != 0) {
    hlvLogError("quic: cannot start the I/O thread");
    thread = nullptr;
    return HLV_QUIC_STATUS_INTERNAL_ERROR;
  }
  return HLV_QUIC_STATUS_SUCCESS;
}

void _QuicEndpoint::wake() {
  uint64_t one = 1;
  [[maybe_unused]] ssize_t written = write(wakeFd, &one, sizeof one);
}

void _QuicEndpoint::wakeIfWaiting() {
  if (ioWaiting.load() && !wakePending.exchange(true)) wake();
}

void _QuicEndpoint::join() {
  if (!thread) return;
  stopRequested = true;
  wake();
  hlvThreadJoin(thread, nullptr);
  thread = nullptr;
}

void _QuicEndpoint::post(std::function<void()> task) {
  if (onIoThread()) {
    task();
    return;
  }
  std::unique_lock lock(queueMutex);
  if (queueClosed) {
    lock.unlock();
    std::lock_guard inlineLock(inlineMutex);
    _CurrentEndpoint current(this);
    task();
    return;
  }
  tasks.push_back(std::move(task));
  tasksQueued.store(true);
  lock.unlock();
  // Either the thread sees tasksQueued before it waits, or this sees it
  // waiting (both are sequentially consistent).
  wakeIfWaiting();
}

namespace {

// The monotonic clock of ngtcp2 as an absolute timer value.
itimerspec _timerAt(ngtcp2_tstamp at) {
  itimerspec value{};
  value.it_value.tv_sec = static_cast<time_t>(at / NGTCP2_SECONDS);
  value.it_value.tv_nsec = static_cast<long>(at % NGTCP2_SECONDS);
  if (value.it_value.tv_sec == 0 && value.it_value.tv_nsec == 0) value.it_value.tv_nsec = 1;  // 0 disarms
  return value;
}

}  // namespace

bool _QuicEndpoint::runFromCaller(HLV_QUIC_CONNECTION* connection, const std::function<bool()>& task) {
  if (onIoThread()) return false;
  std::unique_lock loop(loopMutex, std::try_to_lock);
  if (!loop.owns_lock()) return false;
  {
    // Tasks queued before this one run first, on the I/O thread.
    std::lock_guard lock(queueMutex);
    if (queueClosed || !tasks.empty()) return false;
  }
  bool done;
  {
    _CurrentEndpoint current(this);
    done = task();
  }
  if (!done) return false;
  if (connection->leftToLoop) wake();
  ngtcp2_tstamp deadline = _quicConnDeadlineAfterCaller(connection);
  if (deadline < sleepDeadline) {
    itimerspec at = _timerAt(deadline);
    timerfd_settime(timerFd, TFD_TIMER_ABSTIME, &at, nullptr);
    timerArmed = true;
    sleepDeadline = deadline;
  }
  return true;
}

void _QuicEndpoint::call(std::function<void()> task) {
  if (onIoThread()) {
    task();
    return;
  }
  std::mutex doneMutex;
  std::condition_variable doneSignal;
  bool done = false;
  post([&] {
    task();
    std::lock_guard lock(doneMutex);
    done = true;
    doneSignal.notify_one();
  });
  std::unique_lock lock(doneMutex);
  doneSignal.wait(lock, [&] { return done; });
}

void _QuicEndpoint::sendPacket(const sockaddr* remote, socklen_t remoteLength, const uint8_t* data,
                               size_t length, size_t segmentSize) {
  if (length == 0) return;
  iovec vector{const_cast<uint8_t*>(data), length};
  msghdr message{};
  if (!connectedSocket) {
    message.msg_name = const_cast<sockaddr*>(remote);
    message.msg_namelen = remoteLength;
  }
  message.msg_iov = &vector;
  message.msg_iovlen = 1;
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(uint16_t))] = {};
  bool segmented = useGso && segmentSize > 0 && length > segmentSize;
  if (segmented) {
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    cmsghdr* header = CMSG_FIRSTHDR(&message);
    header->cmsg_level = SOL_UDP;
    header->cmsg_type = UDP_SEGMENT;
    header->cmsg_len = CMSG_LEN(sizeof(uint16_t));
    uint16_t segment = static_cast<uint16_t>(segmentSize);
    memcpy(CMSG_DATA(header), &segment, sizeof segment);
  }
  for (;;) {
    ssize_t sent = sendmsg(socket, &message, 0);
    if (sent >= 0) return;
    if (errno == EINTR) continue;
    if (segmented && (errno == EIO || errno == EINVAL || errno == EOPNOTSUPP)) {
      // No segmentation offload here: send the datagrams one by one.
      useGso = false;
      for (size_t offset = 0; offset < length; offset += segmentSize) {
        sendPacket(remote, remoteLength, data + offset, std::min(segmentSize, length - offset), 0);
      }
      return;
    }
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      // A full socket buffer: wait briefly for room; QUIC recovers what is
      // lost, but dropping here would waste a whole congestion window.
      pollfd room{socket, POLLOUT, 0};
      if (poll(&room, 1, 5) > 0) continue;
    }
    // Lost datagrams are the transport's business (loss recovery).
    return;
  }
}

static HLV_QUIC_CONNECTION* _routeFor(_QuicEndpoint* endpoint, const uint8_t* data, size_t length) {
  if (endpoint->connectedSocket) {
    return endpoint->connections.empty() ? nullptr : endpoint->connections.front();
  }
  ngtcp2_version_cid versionCid{};
  // Our own connection IDs are 18 bytes (see the connection engine).
  if (ngtcp2_pkt_decode_version_cid(&versionCid, data, length, 18) != 0) return nullptr;
  auto found = endpoint->routes.find(
      std::string(reinterpret_cast<const char*>(versionCid.dcid), versionCid.dcidlen));
  return found == endpoint->routes.end() ? nullptr : found->second;
}

static void _readDatagram(_QuicEndpoint* endpoint, const sockaddr* remote, socklen_t remoteLength,
                          const uint8_t* data, size_t length) {
  HLV_QUIC_CONNECTION* connection = _routeFor(endpoint, data, length);
  if (connection) {
    _quicConnReadPacket(connection, remote, remoteLength, data, length);
  } else if (endpoint->listener && !endpoint->stopRequested) {
    _quicListenerAccept(endpoint, remote, remoteLength, data, length);
  }
}

// The size of each datagram of a coalesced run; the whole length when the
// kernel handed over a single datagram.
static size_t _segmentSize(msghdr& header, size_t length) {
  for (cmsghdr* control = CMSG_FIRSTHDR(&header); control; control = CMSG_NXTHDR(&header, control)) {
    if (control->cmsg_level == SOL_UDP && control->cmsg_type == UDP_GRO) {
      int segment = 0;
      memcpy(&segment, CMSG_DATA(control), sizeof segment);
      if (segment > 0) return static_cast<size_t>(segment);
    }
  }
  return length;
}

// Reads what the socket holds; the number of datagrams read.
static unsigned _readDatagrams(_QuicEndpoint* endpoint) {
  unsigned total = 0;
  mmsghdr messages[kReceiveBatch];
  iovec vectors[kReceiveBatch];
  sockaddr_storage addresses[kReceiveBatch];
  alignas(cmsghdr) char controls[kReceiveBatch][kControlBytes];
  for (unsigned round = 0; round < endpoint->profile->readRoundsPerTurn; ++round) {
    for (unsigned i = 0; i < kReceiveBatch; ++i) {
      vectors[i] = {endpoint->rxBuffer.data() + i * kDatagramMax, kDatagramMax};
      messages[i] = {};
      messages[i].msg_hdr.msg_iov = &vectors[i];
      messages[i].msg_hdr.msg_iovlen = 1;
      messages[i].msg_hdr.msg_name = &addresses[i];
      messages[i].msg_hdr.msg_namelen = sizeof addresses[i];
      if (endpoint->useGro) {
        messages[i].msg_hdr.msg_control = controls[i];
        messages[i].msg_hdr.msg_controllen = kControlBytes;
      }
    }
    int count = recvmmsg(endpoint->socket, messages, kReceiveBatch, MSG_DONTWAIT, nullptr);
    if (count <= 0) return total;
    total += static_cast<unsigned>(count);
    for (int i = 0; i < count; ++i) {
      const uint8_t* data = static_cast<const uint8_t*>(vectors[i].iov_base);
      size_t length = messages[i].msg_len;
      auto* remote = reinterpret_cast<const sockaddr*>(&addresses[i]);
      socklen_t remoteLength = messages[i].msg_hdr.msg_namelen;
      size_t segment = endpoint->useGro ? _segmentSize(messages[i].msg_hdr, length) : length;
      for (size_t offset = 0; offset < length; offset += segment) {
        _readDatagram(endpoint, remote, remoteLength, data + offset, std::min(segment, length - offset));
      }
    }
    if (count < static_cast<int>(kReceiveBatch)) return total;
  }
  return total;
}

// A connected socket keeps the ICMP error of a peer that went away (port
// unreachable) until it is read; poll reports it as POLLERR at once, again
// and again, until then. QUIC gives up on such a peer by its idle time-out,
// not by an unauthenticated ICMP message, so the error is only taken.
static void _takeSocketError(_QuicEndpoint* endpoint) {
  int error = 0;
  socklen_t length = sizeof error;
  getsockopt(endpoint->socket, SOL_SOCKET, SO_ERROR, &error, &length);
}

static void _runTasks(_QuicEndpoint* endpoint) {
  if (!endpoint->tasksQueued.load()) return;
  std::vector<std::function<void()>> batch;
  {
    std::lock_guard lock(endpoint->queueMutex);
    batch.swap(endpoint->tasks);
    endpoint->tasksQueued.store(false);
  }
  for (auto& task : batch) task();
}

// Drops connections that are over and whose owner let go of them.
static void _collectConnections(_QuicEndpoint* endpoint) {
  auto& list = endpoint->connections;
  for (size_t i = 0; i < list.size();) {
    HLV_QUIC_CONNECTION* connection = list[i];
    _quicConnCollectStreams(connection);
    bool release = connection->state == _QuicConnState::Done && connection->appClosed &&
                   !connection->ownsEndpoint;
    if (release) {
      list.erase(list.begin() + static_cast<ptrdiff_t>(i));
      HLV_QUIC_REGISTRATION* registration = connection->registration;
      _quicConnFree(connection);
      _quicRegistrationRemove(registration, nullptr);
    } else {
      ++i;
    }
  }
}

static bool _allDone(_QuicEndpoint* endpoint) {
  for (HLV_QUIC_CONNECTION* connection : endpoint->connections) {
    if (connection->state != _QuicConnState::Done) return false;
  }
  return true;
}

// The I/O thread is awake again: a timer a caller set is no longer needed,
// and what a caller's write left is taken up.
static void _resumeAfterWait(_QuicEndpoint* endpoint) {
  if (endpoint->timerArmed) {
    itimerspec off{};
    timerfd_settime(endpoint->timerFd, 0, &off, nullptr);
    endpoint->timerArmed = false;
  }
  endpoint->sleepDeadline = 0;
  for (size_t i = 0; i < endpoint->connections.size(); ++i) _quicConnResumeAfterCaller(endpoint->connections[i]);
}

// Expired timers of the connections fire.
static void _handleExpiries(_QuicEndpoint* endpoint) {
  ngtcp2_tstamp now = _quicNow();
  for (size_t i = 0; i < endpoint->connections.size(); ++i) {
    HLV_QUIC_CONNECTION* connection = endpoint->connections[i];
    if (connection->expiry <= now) _quicConnHandleExpiry(connection);
  }
}

void _QuicEndpoint::run() {
  _CurrentEndpoint current(this);
  std::unique_lock loop(loopMutex);
  // Datagrams came in on the last read: while the peer keeps sending, the
  // socket is read again at once, without a poll in between.
  bool reading = false;
  for (;;) {
    _runTasks(this);
    if (stopRequested) break;
    for (HLV_QUIC_CONNECTION* connection : connections) _quicConnWrite(connection);
    _collectConnections(this);
    if (endWhenIdle && _allDone(this)) break;

    if (reading) {
      reading = _readDatagrams(this) > 0;
      _handleExpiries(this);
      continue;
    }
    ngtcp2_tstamp now = _quicNow();
    ngtcp2_tstamp next = UINT64_MAX;
    for (HLV_QUIC_CONNECTION* connection : connections) next = std::min(next, connection->expiry);
    // ppoll keeps the nanoseconds of pacing timers that poll would round.
    timespec wait{};
    timespec* waitPointer = nullptr;
    if (next != UINT64_MAX) {
      ngtcp2_tstamp delta = next <= now ? 0 : std::min<ngtcp2_tstamp>(next - now, 60 * NGTCP2_SECONDS);
      wait.tv_sec = static_cast<time_t>(delta / NGTCP2_SECONDS);
      wait.tv_nsec = static_cast<long>(delta % NGTCP2_SECONDS);
      waitPointer = &wait;
    }
    ioWaiting.store(true);
    if (tasksQueued.load()) {
      wait = {};
      waitPointer = &wait;
    }
    pollfd watched[3] = {{socket, POLLIN, 0}, {wakeFd, POLLIN, 0}, {timerFd, POLLIN, 0}};
    sleepDeadline = next;
    loop.unlock();
    int ready = ppoll(watched, 3, waitPointer, nullptr);
    int pollError = ready < 0 ? errno : 0;
    loop.lock();
    ioWaiting.store(false);
    _resumeAfterWait(this);
    if (ready < 0 && pollError != EINTR) {
      hlvLogError("quic: poll failed: %s", strerror(pollError));
      break;
    }
    if (watched[1].revents & POLLIN) {
      uint64_t count = 0;
      [[maybe_unused]] ssize_t got = read(wakeFd, &count, sizeof count);
      wakePending.store(false);
    }
    if (watched[0].revents & POLLERR) _takeSocketError(this);
    if (watched[0].revents & POLLIN) reading = _readDatagrams(this) > 0;
    _handleExpiries(this);
  }
  // From here on callers run their tasks themselves, one at a time.
  std::vector<std::function<void()>> rest;
  {
    std::lock_guard lock(queueMutex);
    queueClosed = true;
    rest.swap(tasks);
  }
  std::lock_guard inlineLock(inlineMutex);
  for (auto& task : rest) task();
}
