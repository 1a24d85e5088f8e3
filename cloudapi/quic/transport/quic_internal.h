// Inside the QUIC transport: the objects behind the public handles.
//
// An endpoint is one UDP socket with one I/O thread and a task queue; a
// client connection owns an endpoint of its own, a listener owns one shared
// by every connection it accepted. Everything below the endpoint (ngtcp2
// connections, GnuTLS sessions, stream send queues) is touched only by that
// thread, or, once the thread has ended, by the caller that runs a task in
// its place under the queue's lock.
#pragma once

#include <gnutls/gnutls.h>
#include <ngtcp2/ngtcp2.h>
#include <ngtcp2/ngtcp2_crypto.h>
#include <sys/socket.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "cloudapi/quic/transport/quic_transport.h"

struct HLV_THREAD;
struct _QuicEndpoint;

// Monotonic nanoseconds, the clock ngtcp2 runs on.
ngtcp2_tstamp _quicNow();

// The TLS side of a configuration, shared by every connection started with it.
struct _QuicTls {
  gnutls_certificate_credentials_t credentials = nullptr;
  bool server = false;
  ~_QuicTls();
};

// What an execution profile changes in the packet loop (one row per profile
// in quic_registration.cpp).
struct _QuicProfile {
  bool askBufferBytes;         // ask the kernel for HLV_QUIC_SETTINGS.udpBufferBytes
  bool receiveOffload;         // UDP GRO: coalesced datagrams of one sender
  unsigned packetsPerWrite;    // written per turn before the socket is read again
  unsigned datagramsPerSend;   // most datagrams in one segmented send
  unsigned readRoundsPerTurn;  // receive batches per turn before the writers' turn
  ngtcp2_cc_algo congestionControl;
};
const _QuicProfile& _quicProfile(HLV_QUIC_EXECUTION_PROFILE profile);

struct _QuicConfig {
  std::string alpn;
  HLV_QUIC_SETTINGS settings{};
  HLV_QUIC_EXECUTION_PROFILE profile = HLV_QUIC_PROFILE_LOW_LATENCY;
  std::shared_ptr<_QuicTls> tls;
};

struct HLV_QUIC_CONFIGURATION {
  std::shared_ptr<_QuicConfig> config;
};

struct HLV_QUIC_REGISTRATION {
  std::string appName;
  HLV_QUIC_EXECUTION_PROFILE profile;
  std::mutex mutex;
  std::condition_variable changed;
  size_t liveObjects = 0;  // connections and listeners not yet released
  // Threads whose connection released itself from inside its own callback;
  // they are joined here, never by themselves.
  std::vector<HLV_THREAD*> finishedThreads;
};

void _quicRegistrationAdd(HLV_QUIC_REGISTRATION* registration);
void _quicRegistrationRemove(HLV_QUIC_REGISTRATION* registration, HLV_THREAD* finishedThread);

// One queued piece of caller data.
struct _QuicSend {
  std::vector<ngtcp2_vec> vecs;
  size_t vecIndex = 0;      // first vec not yet handed to ngtcp2
  size_t vecOffset = 0;     // bytes of vecs[vecIndex] already handed over
  uint64_t endOffset = 0;   // stream offset just past this send's last byte
  bool fin = false;
  void* context = nullptr;
  bool handedOver() const { return vecIndex >= vecs.size(); }
};

// A stream's sends in order. Unlike a deque it allocates nothing until the
// first send, as most streams carry one small message; popped slots are
// given back once they are half of it, so that a long transfer that never
// empties its queue keeps to what is outstanding.
class _QuicSendQueue {
 public:
  bool empty() const { return head_ == items_.size(); }
  _QuicSend& front() { return items_[head_]; }
  void push_back(_QuicSend send) { items_.push_back(std::move(send)); }
  // Slots held, popped ones not yet given back included.
  size_t slotsHeld() const { return items_.size(); }
  void pop_front() {
    items_[head_] = _QuicSend();
    if (++head_ == items_.size()) {
      items_.clear();
      head_ = 0;
    } else if (head_ >= kCompactFrom && head_ * 2 >= items_.size()) {
      items_.erase(items_.begin(), items_.begin() + static_cast<std::ptrdiff_t>(head_));
      head_ = 0;
    }
  }

 private:
  static constexpr size_t kCompactFrom = 32;
  std::vector<_QuicSend> items_;
  size_t head_ = 0;
};

struct HLV_QUIC_STREAM {
  HLV_QUIC_CONNECTION* connection = nullptr;
  std::mutex callbackMutex;
  HLV_QUIC_STREAM_CALLBACK callback = nullptr;
  void* context = nullptr;
  std::atomic<int64_t> id{-1};
  bool peerInitiated = false;

  // I/O thread state.
  _QuicSendQueue unsent;    // not yet wholly handed to ngtcp2
  _QuicSendQueue inFlight;  // handed over, waiting for acknowledgement
  uint64_t queuedOffset = 0;       // stream offset after everything queued
  uint64_t ackedOffset = 0;
  bool finQueued = false;
  bool finWritten = false;
  bool blocked = false;            // flow control; retried on the next round
  bool inSendList = false;
  bool live = false;               // known to ngtcp2
  bool layerDone = false;          // SHUTDOWN_COMPLETE reported (or suppressed)
  bool appClosed = false;
  bool collected = false;

  void deliver(HLV_QUIC_STREAM_EVENT* event);
};

enum class _QuicConnState { Idle, Handshaking, Connected, Closing, Done };

struct HLV_QUIC_CONNECTION {
  HLV_QUIC_REGISTRATION* registration = nullptr;
  _QuicEndpoint* endpoint = nullptr;
  bool ownsEndpoint = false;  // a client connection
  bool server = false;

  std::mutex callbackMutex;
  HLV_QUIC_CONNECTION_CALLBACK callback = nullptr;
  void* context = nullptr;

  std::shared_ptr<_QuicConfig> config;
  std::string host;

  std::atomic<uint64_t> peerStreamLimit{0};
  std::atomic<uint64_t> streamsAvailable{0};
  std::atomic<bool> connected{false};
  // Done, or closed by its owner: no stream opens any more.
  std::atomic<bool> ended{false};

  // Streams opened and started from any thread without waiting for the I/O
  // thread. hlvQuicStreamOpen files a stream in openedStreams; the I/O thread
  // adopts those into `streams` before it looks at them. hlvQuicStreamStart
  // takes one of the peer's credits and the stream's number, in order; the
  // I/O thread opens the streams of startsToOpen with ngtcp2 in that same
  // order (on its next turn, or before any call on them), so that the numbers
  // agree. A stream without bytes is not on the wire, so the delay is unseen.
  std::mutex startMutex;
  std::vector<HLV_QUIC_STREAM*> openedStreams;
  uint64_t localStreamLimit = 0;     // the peer's MAX_STREAMS (bidirectional, cumulative)
  uint64_t localStreamsStarted = 0;  // numbers handed out
  std::deque<HLV_QUIC_STREAM*> startsToOpen;

  // I/O thread state.
  _QuicConnState state = _QuicConnState::Idle;
  ngtcp2_conn* conn = nullptr;
  gnutls_session_t session = nullptr;
  ngtcp2_crypto_conn_ref connRef{};
  ngtcp2_path_storage path{};
  int ngtcp2Depth = 0;  // inside an ngtcp2 call: ngtcp2 must not be re-entered
  std::vector<std::function<void()>> deferred;
  std::vector<HLV_QUIC_CONNECTION_EVENT> pendingEvents;
  std::unordered_set<HLV_QUIC_STREAM*> streams;
  std::deque<HLV_QUIC_STREAM*> sendList;
  bool handshakeCompleted = false;
  bool handshakeConfirmed = false;  // no handshake packet is owed any more
  bool appClosed = false;
  bool appClosedOnIoThread = false;
  bool shutdownQueued = false;
  // A caller's own write met what only the I/O thread may act on (an error
  // that ends the connection, a stream the peer reset, events to deliver):
  // the fatal ngtcp2 error, if any, and whether the I/O thread must look.
  int failedWrite = 0;
  bool leftToLoop = false;
  // Streams of the peer that closed and whose credit is held back, to go
  // out with the next packet of data, in a batch, or by the deadline.
  uint64_t peerStreamsToGrant = 0;
  ngtcp2_tstamp peerGrantDeadline = UINT64_MAX;
  uint64_t shutdownErrorCode = 0;
  // The acknowledgement of a lone packet of the peer (an answer, say) waits
  // a little for the next packet of ours to carry it, instead of going out
  // in a datagram of its own: packets read since our last write, and until
  // when the write may wait.
  unsigned readsSinceWrite = 0;
  ngtcp2_tstamp ackHoldUntil = 0;
  ngtcp2_tstamp expiry = UINT64_MAX;
  std::vector<std::string> scids;  // connection IDs routed to us (server)

  void deliver(HLV_QUIC_CONNECTION_EVENT* event);
};

// Runs fn now when on the connection's I/O thread (outside ngtcp2), after the
// current ngtcp2 call when inside one.
void _quicConnRunOrDefer(HLV_QUIC_CONNECTION* connection, std::function<void()> fn);

// Connection engine (quic_connection.cpp), I/O thread only.
HLV_QUIC_STATUS _quicConnSetupClient(HLV_QUIC_CONNECTION* connection, const sockaddr* local,
                                     socklen_t localLength, const sockaddr* remote,
                                     socklen_t remoteLength);
HLV_QUIC_STATUS _quicConnSetupServer(HLV_QUIC_CONNECTION* connection, const ngtcp2_pkt_hd& header,
                                     const sockaddr* local, socklen_t localLength,
                                     const sockaddr* remote, socklen_t remoteLength);
void _quicConnReadPacket(HLV_QUIC_CONNECTION* connection, const sockaddr* remote,
                         socklen_t remoteLength, const uint8_t* data, size_t length);
void _quicConnHandleExpiry(HLV_QUIC_CONNECTION* connection);
// Writes what the connection has to send. `callerThread`: run by a caller
// that holds the loop in place of the I/O thread; it then delivers no event
// and leaves whatever would (see failedWrite) to the I/O thread.
void _quicConnWrite(HLV_QUIC_CONNECTION* connection, bool callerThread = false);
// When the I/O thread must look at the connection after a caller's write:
// the deadline that write may have brought forward.
ngtcp2_tstamp _quicConnDeadlineAfterCaller(HLV_QUIC_CONNECTION* connection);
// I/O thread, right after its wait: acts on what a caller's write left.
void _quicConnResumeAfterCaller(HLV_QUIC_CONNECTION* connection);
void _quicConnAfterCall(HLV_QUIC_CONNECTION* connection);
void _quicConnShutdown(HLV_QUIC_CONNECTION* connection, uint64_t errorCode);
// Ends the connection without events (owner closed it, or the endpoint stops).
void _quicConnAbandon(HLV_QUIC_CONNECTION* connection);
void _quicConnCollectStreams(HLV_QUIC_CONNECTION* connection);
void _quicConnFree(HLV_QUIC_CONNECTION* connection);
HLV_QUIC_STATUS _quicStreamStartNow(HLV_QUIC_STREAM* stream);
// Takes a credit and a number for the stream (any thread); the stream then
// waits in startsToOpen for _quicConnOpenStarted.
HLV_QUIC_STATUS _quicStreamReserve(HLV_QUIC_STREAM* stream);
// Opens with ngtcp2, in order, every stream that took its number (I/O thread).
// `mayEnd` false: a stream that cannot open is not ended here; it and those
// after it wait for the I/O thread, and false is returned.
bool _quicConnOpenStarted(HLV_QUIC_CONNECTION* connection, bool mayEnd = true);
// Takes one send of the caller into the stream's queue (I/O thread, streams
// started before opened); a send it cannot take any more completes as
// canceled.
void _quicStreamTakeSend(HLV_QUIC_STREAM* stream, _QuicSend send);
// The same from a caller thread that holds the loop, followed by the write:
// false (and nothing done) when the send would be refused or the connection
// is not simply connected, for the I/O thread to handle.
bool _quicStreamSendFromCaller(HLV_QUIC_STREAM* stream, _QuicSend& send);
// Moves the streams of openedStreams into `streams` (I/O thread).
void _quicConnAdoptStreams(HLV_QUIC_CONNECTION* connection);
// No stream opens any more (its end, or its owner closed it).
void _quicConnMarkEnded(HLV_QUIC_CONNECTION* connection);
void _quicStreamShutdownNow(HLV_QUIC_STREAM* stream, uint32_t flags, uint64_t errorCode);
void _quicStreamCloseNow(HLV_QUIC_STREAM* stream);
void _quicStreamQueueForSend(HLV_QUIC_STREAM* stream);

// The endpoint (quic_endpoint.cpp).
struct _QuicEndpoint {
  HLV_QUIC_REGISTRATION* registration = nullptr;
  int socket = -1;
  int wakeFd = -1;
  // Wakes the I/O thread at the deadline of a caller's own write (below).
  int timerFd = -1;
  sockaddr_storage local{};
  socklen_t localLength = 0;
  bool connectedSocket = false;  // client: connect()ed to the server
  HLV_THREAD* thread = nullptr;
  bool useGso = true;
  bool useGro = false;
  size_t maxUdpPayload = 1452;
  const _QuicProfile* profile = &_quicProfile(HLV_QUIC_PROFILE_LOW_LATENCY);

  // Held by whoever drives the connections: the I/O thread at all times but
  // its wait for the socket, or a caller thread that writes its own small
  // request while the I/O thread waits (runFromCaller).
  std::mutex loopMutex;
  ngtcp2_tstamp sleepDeadline = UINT64_MAX;  // the I/O thread's wait ends by then
  bool timerArmed = false;
  std::mutex queueMutex;
  std::mutex inlineMutex;  // serialises tasks run in place of the ended thread
  std::vector<std::function<void()>> tasks;
  // A caller wakes the I/O thread only while it waits for the socket: an
  // awake thread looks at the queue before it waits. tasksQueued is set
  // under queueMutex with each task; wakePending, once a wake-up was
  // written, until the thread has read it.
  std::atomic<bool> tasksQueued{false};
  std::atomic<bool> ioWaiting{false};
  std::atomic<bool> wakePending{false};
  bool queueClosed = false;  // the I/O thread has ended: tasks run inline
  std::atomic<bool> stopRequested{false};

  // I/O thread state.
  std::vector<HLV_QUIC_CONNECTION*> connections;
  std::unordered_map<std::string, HLV_QUIC_CONNECTION*> routes;  // server: DCID -> connection
  HLV_QUIC_LISTENER* listener = nullptr;
  // Ends the loop once every connection is done (client endpoints).
  bool endWhenIdle = false;
  bool selfRelease = false;  // the client connection was closed from its own callback
  std::vector<uint8_t> txBuffer;
  std::vector<uint8_t> rxBuffer;

  ~_QuicEndpoint();
  // Buffers and offload follow `profile` (set before).
  HLV_QUIC_STATUS openSocket(const sockaddr* bindAddress, socklen_t bindLength,
                             const sockaddr* connectAddress, socklen_t connectLength,
                             uint32_t bufferBytes);
  HLV_QUIC_STATUS startThread(const char* name);
  // Runs task on the I/O thread: now when called there, inline under the
  // queue lock when the thread has ended, else queued (and the thread woken).
  void post(std::function<void()> task);
  // As post, and waits for the task to have run.
  void call(std::function<void()> task);
  // Runs task in the calling thread in place of the I/O thread, when that
  // thread waits and no task is queued before it: one hand-off less. False
  // when it did not run, or when task returned false (it did nothing); the
  // caller then posts. The I/O thread's wait is cut short by the timer when
  // the connection's next deadline came earlier.
  bool runFromCaller(HLV_QUIC_CONNECTION* connection, const std::function<bool()>& task);
  void wake();
  // Wakes the I/O thread when it waits and no wake-up is on its way.
  void wakeIfWaiting();
  bool onIoThread() const;
  void sendPacket(const sockaddr* remote, socklen_t remoteLength, const uint8_t* data,
                  size_t length, size_t segmentSize);
  void run();
  void join();
};

struct HLV_QUIC_LISTENER {
  HLV_QUIC_REGISTRATION* registration = nullptr;
  std::shared_ptr<_QuicConfig> config;
  HLV_QUIC_LISTENER_CALLBACK callback = nullptr;
  void* context = nullptr;
  std::unique_ptr<_QuicEndpoint> endpoint;
  uint16_t port = 0;
};

// Server side of the endpoint: a datagram with no known connection.
void _quicListenerAccept(_QuicEndpoint* endpoint, const sockaddr* remote, socklen_t remoteLength,
                         const uint8_t* data, size_t length);
void _quicRouteAdd(_QuicEndpoint* endpoint, HLV_QUIC_CONNECTION* connection, const ngtcp2_cid& cid);
void _quicRouteRemove(_QuicEndpoint* endpoint, const ngtcp2_cid& cid);
