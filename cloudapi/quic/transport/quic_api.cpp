// The public calls on connections and streams: checks, then the work handed
// to the owning I/O thread.
#include <netdb.h>

#include <algorithm>
#include <cstring>

#include "cloudapi/quic/transport/quic_internal.h"
#include "halvex/core/log.h"

// Checks arguments and state on the caller's thread and hands protocol work to the endpoint, whose
// I/O thread runs it. A client connection gets an endpoint of its own when it starts, so a null
// endpoint means that it never started. Work travels in three ways: post queues it and returns,
// call is used where the result or the finished effect is needed, and runFromCaller lets a small
// send skip the change of thread. A stream can be opened once its connection has started, and
// needs a number before it can send or shut down.
HLV_QUIC_STATUS hlvQuicConnectionOpen(HLV_QUIC_REGISTRATION* registration,
                                      HLV_QUIC_CONNECTION_CALLBACK callback, void* context,
                                      HLV_QUIC_CONNECTION** connection) {
  if (!connection) return HLV_QUIC_STATUS_INVALID_PARAMETER;
  *connection = nullptr;
  if (!registration || !callback) return HLV_QUIC_STATUS_INVALID_PARAMETER;
  auto* made = new (std::nothrow) HLV_QUIC_CONNECTION();
  if (!made) return HLV_QUIC_STATUS_OUT_OF_MEMORY;
  made->registration = registration;
  made->callback = callback;
  made->context = context;
  // hlvQuicConnectionStart will create an endpoint for this connection alone.
  // hlvQuicConnectionClose reads the flag to decide whether there is a thread to join and an
  // endpoint to delete; a listener's connection shares the listener's loop instead.
  made->ownsEndpoint = true;
  // Paired with the _quicRegistrationRemove calls in hlvQuicConnectionClose, so it comes after the
  // last step that can fail.
  _quicRegistrationAdd(registration);
  *connection = made;
  return HLV_QUIC_STATUS_SUCCESS;
}

// Blocks the caller of hlvQuicConnectionStart for as long as the lookup takes. Either address
// family will do; the first result is taken and the others are not tried. On failure address and
// length are left as they were.
static HLV_QUIC_STATUS _resolve(const char* host, uint16_t port, sockaddr_storage* address,
                                socklen_t* length) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_DGRAM;
  hints.ai_protocol = IPPROTO_UDP;
  // Room for the longest port, 65535: five digits and the terminator.
  char service[8];
  snprintf(service, sizeof service, "%u", port);
  addrinfo* found = nullptr;
  int rv = getaddrinfo(host, service, &hints, &found);
  if (rv != 0 || !found) {
    hlvLogError("quic: cannot resolve %s: %s", host, gai_strerror(rv));
    return HLV_QUIC_STATUS_ADDRESS_FAILURE;
  }
  memcpy(address, found->ai_addr, found->ai_addrlen);
  *length = found->ai_addrlen;
  freeaddrinfo(found);
  return HLV_QUIC_STATUS_SUCCESS;
}

// Builds in an order that can be undone: address, socket, TLS and ngtcp2 state, and the thread
// last. Until startThread succeeds no I/O thread runs for the connection, so a failure is cleaned
// up here without a lock. After a failure endpoint is null again and the connection may be started
// once more.
HLV_QUIC_STATUS hlvQuicConnectionStart(HLV_QUIC_CONNECTION* connection,
                                       HLV_QUIC_CONFIGURATION* configuration, const char* host,
                                       uint16_t port) {
  if (!connection || !configuration || !host || !*host || port == 0) return HLV_QUIC_STATUS_INVALID_PARAMETER;
  // The endpoint pointer doubles as the mark of a started connection, so a second start is
  // refused, as is one on a listener's connection.
  if (!connection->ownsEndpoint || connection->endpoint) return HLV_QUIC_STATUS_INVALID_STATE;
  const auto& config = configuration->config;
  if (!config->tls || config->tls->server) {
    hlvLogError("quic: a client connection needs a client credential");
    return HLV_QUIC_STATUS_INVALID_STATE;
  }
  sockaddr_storage remote{};
  socklen_t remoteLength = 0;
  HLV_QUIC_STATUS status = _resolve(host, port, &remote, &remoteLength);
  if (hlvQuicFailed(status)) return status;

  // Each early return below destroys the endpoint through this pointer. Only after the thread runs
  // does release() let go of it.
  auto endpoint = std::make_unique<_QuicEndpoint>();
  endpoint->registration = connection->registration;
  endpoint->endWhenIdle = true;
  endpoint->profile = &_quicProfile(connection->registration->profile);
  uint32_t buffers = config->settings.udpBufferBytes;
  status = endpoint->openSocket(nullptr, 0, reinterpret_cast<sockaddr*>(&remote), remoteLength, buffers);
  if (hlvQuicFailed(status)) return status;
  // These three must be set before _quicConnSetupClient, which reads the settings, the protocol
  // name, the host to verify and the congestion profile through them.
  connection->config = config;
  connection->host = host;
  connection->endpoint = endpoint.get();
  status = _quicConnSetupClient(connection, reinterpret_cast<sockaddr*>(&endpoint->local),
                                endpoint->localLength, reinterpret_cast<sockaddr*>(&remote), remoteLength);
  // The caller keeps the connection while the endpoint goes. Clearing the pointers matters:
  // _quicConnFree would otherwise free conn and session a second time, and a new start would be
  // refused for its endpoint.
  auto undo = [&] {
    connection->endpoint = nullptr;
    if (connection->conn) ngtcp2_conn_del(connection->conn);
    connection->conn = nullptr;
    if (connection->session) gnutls_deinit(connection->session);
    connection->session = nullptr;
    connection->state = _QuicConnState::Idle;
  };
  if (hlvQuicFailed(status)) {
    undo();
    return status;
  }
  endpoint->connections.push_back(connection);
  status = endpoint->startThread("QUIC_CONNECTION");
  if (hlvQuicFailed(status)) {
    // The connection still belongs to the caller, so the endpoint about to be destroyed must not
    // keep it in its list.
    endpoint->connections.clear();
    undo();
    return status;
  }
  endpoint.release();
  return HLV_QUIC_STATUS_SUCCESS;
}

// Returns before anything is sent. If the owner closes the connection before the posted work runs,
// this error code is dropped, since the close has already told the peer with code 0.
void hlvQuicConnectionShutdown(HLV_QUIC_CONNECTION* connection, uint64_t errorCode) {
  if (!connection || !connection->endpoint) return;
  connection->endpoint->post([connection, errorCode] {
    if (connection->appClosed) return;
    _quicConnShutdown(connection, errorCode);
  });
}

void hlvQuicConnectionClose(HLV_QUIC_CONNECTION* connection) {
  if (!connection) return;
  _QuicEndpoint* endpoint = connection->endpoint;
  HLV_QUIC_REGISTRATION* registration = connection->registration;
  if (!endpoint) {
    // Never started: nothing runs for it.
    _quicConnFree(connection);
    _quicRegistrationRemove(registration, nullptr);
    return;
  }
  // On the I/O thread, as inside a callback, a join would have the thread wait for itself. So the
  // connection is only marked and abandoned here, at once or after the current ngtcp2 call, and
  // nothing is freed while a callback may still be using it.
  if (endpoint->onIoThread()) {
    if (connection->appClosed) return;
    connection->appClosed = true;
    _quicConnMarkEnded(connection);
    if (connection->ownsEndpoint) {
      connection->appClosedOnIoThread = true;
      endpoint->selfRelease = true;
    }
    _quicConnRunOrDefer(connection, [connection] { _quicConnAbandon(connection); });
    return;
  }
  endpoint->call([connection] {
    connection->appClosed = true;
    _quicConnMarkEnded(connection);
    _quicConnAbandon(connection);
    if (!connection->ownsEndpoint) {
      // The listener's loop releases it on its next turn; once that loop
      // has ended, nobody else will.
      if (connection->endpoint->queueClosed) {
        auto& list = connection->endpoint->connections;
        list.erase(std::remove(list.begin(), list.end(), connection), list.end());
        _quicConnFree(connection);
        _quicRegistrationRemove(connection->registration, nullptr);
      }
    }
  });
  // The join comes first, so that the loop no longer touches the connection when it is freed. The
  // registration was copied at the top because the connection is gone by the time it is needed.
  if (connection->ownsEndpoint) {
    endpoint->join();
    endpoint->connections.clear();
    _quicConnFree(connection);
    delete endpoint;
    _quicRegistrationRemove(registration, nullptr);
  }
}

void hlvQuicConnectionSetCallback(HLV_QUIC_CONNECTION* connection,
                                  HLV_QUIC_CONNECTION_CALLBACK callback, void* context) {
  if (!connection) return;
  // Shared with deliver, which copies both fields under this mutex: a new callback is never paired
  // with an old context. An event whose handler was already copied still goes to the old pair.
  std::lock_guard lock(connection->callbackMutex);
  connection->callback = callback;
  connection->context = context;
}

// Either output may be null. The values are read without startMutex, so the two may stem from
// different moments; both are 0 before the handshake completes and after the connection ends.
HLV_QUIC_STATUS hlvQuicConnectionGetStreamLimit(HLV_QUIC_CONNECTION* connection,
                                                uint64_t* peerLimit, uint64_t* available) {
  if (!connection) return HLV_QUIC_STATUS_INVALID_PARAMETER;
  if (peerLimit) *peerLimit = connection->connected ? connection->peerStreamLimit.load() : 0;
  if (available) *available = connection->connected ? connection->streamsAvailable.load() : 0;
  return HLV_QUIC_STATUS_SUCCESS;
}

HLV_QUIC_STATUS hlvQuicConnectionGetSettings(HLV_QUIC_CONNECTION* connection,
                                             HLV_QUIC_SETTINGS* settings) {
  if (!connection || !settings || !connection->config) return HLV_QUIC_STATUS_INVALID_PARAMETER;
  *settings = connection->config->settings;
  return HLV_QUIC_STATUS_SUCCESS;
}

// ---------------------------------------------------------------------------

HLV_QUIC_STATUS hlvQuicStreamOpen(HLV_QUIC_CONNECTION* connection,
                                  HLV_QUIC_STREAM_CALLBACK callback, void* context,
                                  HLV_QUIC_STREAM** stream) {
  if (!stream) return HLV_QUIC_STATUS_INVALID_PARAMETER;
  *stream = nullptr;
  if (!connection || !callback) return HLV_QUIC_STATUS_INVALID_PARAMETER;
  // The connection must have been started, but need not be connected yet: opening only files the
  // stream, and the number comes with hlvQuicStreamStart.
  if (!connection->endpoint) return HLV_QUIC_STATUS_INVALID_STATE;
  auto* made = new (std::nothrow) HLV_QUIC_STREAM();
  if (!made) return HLV_QUIC_STATUS_OUT_OF_MEMORY;
  made->connection = connection;
  made->callback = callback;
  made->context = context;
  {
    // Filed for the I/O thread, which adopts it before it looks at streams;
    // a connection that has ended takes none.
    std::lock_guard lock(connection->startMutex);
    if (connection->ended) {
      delete made;
      return HLV_QUIC_STATUS_ABORTED;
    }
    connection->openedStreams.push_back(made);
  }
  *stream = made;
  return HLV_QUIC_STATUS_SUCCESS;
}

HLV_QUIC_STATUS hlvQuicStreamStart(HLV_QUIC_STREAM* stream) {
  if (!stream) return HLV_QUIC_STATUS_INVALID_PARAMETER;
  HLV_QUIC_CONNECTION* connection = stream->connection;
  _QuicEndpoint* endpoint = connection->endpoint;
  // On the I/O thread the other path is taken, so that the stream is really open when this returns
  // instead of waiting in startsToOpen.
  if (connection->connected && !endpoint->onIoThread()) {
    // The stream takes its credit and number here; the I/O thread opens it
    // before it runs anything else on it (a send, a shutdown, a close).
    return _quicStreamReserve(stream);
  }
  // Not yet (or no longer) connected: the I/O thread tells which.
  HLV_QUIC_STATUS status = HLV_QUIC_STATUS_ABORTED;
  endpoint->call([&] { status = _quicStreamStartNow(stream); });
  return status;
}

// A whole small message (a request, an answer) is written by its caller
// when the I/O thread is idle; bulk data keeps to the I/O thread, which
// paces it against acknowledgements.
static bool _isSmallRequest(const _QuicSend& send) {
  constexpr size_t kSmallRequestBytes = 16384;
  size_t bytes = 0;
  for (const ngtcp2_vec& vec : send.vecs) bytes += vec.len;
  // Without FIN more is to follow, so even one byte counts as bulk. With FIN, 16384 bytes still
  // qualify and 16385 do not; a bare FIN does.
  return send.fin && bytes <= kSmallRequestBytes;
}

// The buffers are kept by pointer, so their bytes must stay valid until the SEND_COMPLETE event
// brings back sendContext; the array of descriptors is not needed after the return. Success means
// that the send was taken on: a refusal on the I/O thread shows up later as a canceled completion.
HLV_QUIC_STATUS hlvQuicStreamSend(HLV_QUIC_STREAM* stream, const HLV_QUIC_BUFFER* buffers,
                                  uint32_t bufferCount, uint32_t flags, void* sendContext) {
  if (!stream || (bufferCount && !buffers)) return HLV_QUIC_STATUS_INVALID_PARAMETER;
  if (stream->id < 0) return HLV_QUIC_STATUS_INVALID_STATE;
  if (!stream->connection->connected) return HLV_QUIC_STATUS_ABORTED;
  _QuicSend send;
  send.vecs.reserve(bufferCount);
  for (uint32_t i = 0; i < bufferCount; ++i) {
    // Each piece kept thus has at least one byte, and a null pointer is accepted where the length
    // is 0.
    if (buffers[i].length == 0) continue;
    if (!buffers[i].buffer) return HLV_QUIC_STATUS_INVALID_PARAMETER;
    send.vecs.push_back({buffers[i].buffer, buffers[i].length});
  }
  send.fin = flags & HLV_QUIC_SEND_FLAG_FIN;
  send.context = sendContext;
  _QuicEndpoint* endpoint = stream->connection->endpoint;
  // _quicStreamSendFromCaller moves out of send only when it is bound to return true. If the
  // attempt is turned down, send is still whole and takes the queue below.
  if (_isSmallRequest(send) &&
      endpoint->runFromCaller(stream->connection, [&] { return _quicStreamSendFromCaller(stream, send); })) {
    return HLV_QUIC_STATUS_SUCCESS;
  }
  // The stream may be numbered but not yet open, and _quicStreamTakeSend refuses one that is not
  // live, so waiting starts are opened first.
  endpoint->post([stream, send = std::move(send)]() mutable {
    _quicConnOpenStarted(stream->connection);
    _quicStreamTakeSend(stream, std::move(send));
  });
  return HLV_QUIC_STATUS_SUCCESS;
}

HLV_QUIC_STATUS hlvQuicStreamShutdown(HLV_QUIC_STREAM* stream, uint32_t flags, uint64_t errorCode) {
  if (!stream || !(flags & (HLV_QUIC_STREAM_SHUTDOWN_GRACEFUL | HLV_QUIC_STREAM_SHUTDOWN_ABORT))) {
    return HLV_QUIC_STATUS_INVALID_PARAMETER;
  }
  if (stream->id < 0) return HLV_QUIC_STATUS_INVALID_STATE;
  stream->connection->endpoint->post([stream, flags, errorCode] {
    if (!stream->appClosed) _quicStreamShutdownNow(stream, flags, errorCode);
  });
  return HLV_QUIC_STATUS_SUCCESS;
}

void hlvQuicStreamClose(HLV_QUIC_STREAM* stream) {
  if (!stream) return;
  HLV_QUIC_CONNECTION* connection = stream->connection;
  // Adopting first puts a stream opened a moment ago into connection->streams, the set that
  // _quicConnCollectStreams searches for streams to delete.
  connection->endpoint->call([stream, connection] {
    _quicConnAdoptStreams(connection);
    _quicStreamCloseNow(stream);
    // Once the loop has ended nobody collects on its behalf.
    if (connection->endpoint->queueClosed) _quicConnCollectStreams(connection);
  });
}

void hlvQuicStreamSetCallback(HLV_QUIC_STREAM* stream, HLV_QUIC_STREAM_CALLBACK callback, void* context) {
  if (!stream) return;
  std::lock_guard lock(stream->callbackMutex);
  stream->callback = callback;
  stream->context = context;
}

int64_t hlvQuicStreamId(HLV_QUIC_STREAM* stream) { return stream ? stream->id.load() : -1; }

HLV_QUIC_CONNECTION* hlvQuicStreamConnection(HLV_QUIC_STREAM* stream) {
  return stream ? stream->connection : nullptr;
}
