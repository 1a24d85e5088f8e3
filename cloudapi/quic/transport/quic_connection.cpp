// The connection engine: ngtcp2 callbacks, TLS sessions, the write loop,
// stream bookkeeping and the orderly end of a connection. I/O thread only.
#include <arpa/inet.h>
#include <gnutls/crypto.h>
#include <netinet/in.h>
#include <unistd.h>
#include <ngtcp2/ngtcp2_crypto_gnutls.h>

#include <algorithm>
#include <cstring>

#include "cloudapi/quic/transport/quic_internal.h"
#include "halvex/core/log.h"

namespace {

// Drives ngtcp2 for each connection and keeps the books of its streams. Datagrams enter through
// _quicConnReadPacket and timers through _quicConnHandleExpiry; data leaves through
// _quicConnWrite, which serves the streams in sendList. A send moves from unsent to inFlight as
// ngtcp2 takes its bytes and returns to its caller in a completion event. Work that must not run
// inside an ngtcp2 call waits until ngtcp2Depth is zero, when _quicConnAfterCall runs it. Streams
// opened or started on other threads are handed over under startMutex, and _end tears the
// connection down in a fixed order.
constexpr size_t kCidLength = 18;
constexpr uint8_t kAlertNoApplicationProtocol = 120;
constexpr size_t kGsoBytesMax = 65000;
constexpr size_t kVecsPerWrite = 16;
// IP and UDP headers below a datagram's payload, the largest payload of an
// IPv4 datagram, and the largest that QUIC allows.
constexpr size_t kIpv4UdpHeaders = 20 + 8;
constexpr size_t kIpv6UdpHeaders = 40 + 8;
constexpr size_t kIpv4UdpPayloadMax = 65535 - kIpv4UdpHeaders;
constexpr size_t kQuicUdpPayloadMax = 65527;
// Longest that the credit of a closed peer stream is held back.
constexpr ngtcp2_duration kPeerGrantDelay = 10 * NGTCP2_MILLISECONDS;
// Longest that the acknowledgement of a lone packet waits for one of ours,
// as a share of the acknowledgement delay we promise the peer (its
// max_ack_delay, which its loss timers allow for).
constexpr uint64_t kAckHoldShare = 8;

// TLS 1.3 only, and no middlebox compatibility records: QUIC forbids both.
constexpr const char* kPriority = "NORMAL:-VERS-ALL:+VERS-TLS1.3:%DISABLE_TLS13_COMPAT_MODE";

// Counts the ngtcp2 calls in progress while it is in scope. A callback must not delete the conn it
// was called from or write packets with it, so code that would do so looks at the count and puts
// itself off. Being a count, it stays above zero until the outermost scope is left.
struct _Depth {
  explicit _Depth(HLV_QUIC_CONNECTION* c) : connection(c) { connection->ngtcp2Depth++; }
  ~_Depth() { connection->ngtcp2Depth--; }
  HLV_QUIC_CONNECTION* connection;
};

HLV_QUIC_CONNECTION* _of(void* userData) { return static_cast<HLV_QUIC_CONNECTION*>(userData); }

void _randomBytes(uint8_t* dest, size_t length) { gnutls_rnd(GNUTLS_RND_RANDOM, dest, length); }

void _randCallback(uint8_t* dest, size_t length, const ngtcp2_rand_ctx*) { _randomBytes(dest, length); }

int _newConnectionId(ngtcp2_conn*, ngtcp2_cid* cid, uint8_t* token, size_t cidLength, void* userData) {
  _randomBytes(cid->data, cidLength);
  cid->datalen = cidLength;
  _randomBytes(token, NGTCP2_STATELESS_RESET_TOKENLEN);
  HLV_QUIC_CONNECTION* connection = _of(userData);
  // A server's datagrams find their connection by this id through the endpoint's routes. A client
  // has an endpoint to itself and needs no route.
  if (connection->server) _quicRouteAdd(connection->endpoint, connection, *cid);
  return 0;
}

int _removeConnectionId(ngtcp2_conn*, const ngtcp2_cid* cid, void* userData) {
  HLV_QUIC_CONNECTION* connection = _of(userData);
  if (connection->server) _quicRouteRemove(connection->endpoint, *cid);
  return 0;
}

// Queued events go out from _quicConnAfterCall once the ngtcp2 call is over, so that a handler may
// end the connection on the spot.
void _queueEvent(HLV_QUIC_CONNECTION* connection, const HLV_QUIC_CONNECTION_EVENT& event) {
  connection->pendingEvents.push_back(event);
}

// What the peer still allows: its credit less the numbers handed out, which
// may be ahead of what ngtcp2 has opened yet. Called under startMutex.
void _updateStreamsAvailableLocked(HLV_QUIC_CONNECTION* connection) {
  // The subtraction is unsigned, hence the comparison before it. With a credit of 100 and 3
  // numbers handed out, 97 remain.
  connection->streamsAvailable = connection->localStreamLimit > connection->localStreamsStarted
                                     ? connection->localStreamLimit - connection->localStreamsStarted
                                     : 0;
}

void _updateStreamLimit(HLV_QUIC_CONNECTION* connection) {
  if (!connection->conn) return;
  std::lock_guard lock(connection->startMutex);
  _updateStreamsAvailableLocked(connection);
}

int _handshakeCompleted(ngtcp2_conn*, void* userData) {
  HLV_QUIC_CONNECTION* connection = _of(userData);
  const std::string& alpn = connection->config->alpn;
  gnutls_datum_t selected{};
  // The protocol agreed on must match ours byte for byte; none at all fails too. The alert left on
  // the conn is what _statusOfTls reads later to report a mismatch instead of a general TLS
  // failure.
  if (gnutls_alpn_get_selected_protocol(connection->session, &selected) != GNUTLS_E_SUCCESS ||
      selected.size != alpn.size() || memcmp(selected.data, alpn.data(), alpn.size()) != 0) {
    ngtcp2_conn_set_tls_alert(connection->conn, kAlertNoApplicationProtocol);
    return NGTCP2_ERR_CALLBACK_FAILURE;
  }
  connection->handshakeCompleted = true;
  connection->state = _QuicConnState::Connected;
  // The count is brought up to date before connected turns true: from then on other threads read
  // streamsAvailable and reserve stream numbers without asking the I/O thread.
  _updateStreamLimit(connection);
  connection->connected = true;
  HLV_QUIC_CONNECTION_EVENT event{};
  event.type = HLV_QUIC_CONNECTION_EVENT_CONNECTED;
  _queueEvent(connection, event);
  return 0;
}

int _handshakeConfirmed(ngtcp2_conn*, void* userData) {
  _of(userData)->handshakeConfirmed = true;
  return 0;
}

int _extendMaxLocalStreamsBidi(ngtcp2_conn*, uint64_t maxStreams, void* userData) {
  HLV_QUIC_CONNECTION* connection = _of(userData);
  connection->peerStreamLimit = maxStreams;
  {
    std::lock_guard lock(connection->startMutex);
    // Credit for streams only grows, so a smaller value never takes back numbers that may already
    // be handed out.
    connection->localStreamLimit = std::max(connection->localStreamLimit, maxStreams);
  }
  _updateStreamLimit(connection);
  // Before the handshake completes only the books change, as the application has not been told of
  // a connection yet.
  if (connection->handshakeCompleted) {
    HLV_QUIC_CONNECTION_EVENT event{};
    event.type = HLV_QUIC_CONNECTION_EVENT_STREAMS_AVAILABLE;
    event.streamsAvailable.bidiCount = maxStreams;
    _queueEvent(connection, event);
  }
  return 0;
}

// Delivered even when the application has closed the stream, unlike the other stream events: the
// sender's buffers are still lent out, and this is how it learns that they are its own again.
void _giveBack(HLV_QUIC_STREAM* stream, void* context, bool canceled) {
  HLV_QUIC_STREAM_EVENT event{};
  event.type = HLV_QUIC_STREAM_EVENT_SEND_COMPLETE;
  event.sendComplete.sendContext = context;
  event.sendComplete.canceled = canceled;
  stream->deliver(&event);
}

// Gives the caller back every send of the stream not yet complete.
void _finishSends(HLV_QUIC_STREAM* stream, bool acknowledgedCounts) {
  // Each send leaves its queue before its event goes out. A handler that closes the stream comes
  // back into this function, finds that send gone, and cannot give it back twice.
  auto complete = [&](_QuicSendQueue& queue) {
    while (!queue.empty()) {
      _QuicSend send = std::move(queue.front());
      queue.pop_front();
      _giveBack(stream, send.context,
                !(acknowledgedCounts && send.handedOver() && send.endOffset <= stream->ackedOffset));
    }
  };
  complete(stream->inFlight);
  complete(stream->unsent);
}

// The stream takes no more data: the sends ngtcp2 never saw are given back.
// One it holds any byte of stays until it is acknowledged or the stream
// closes, since ngtcp2 may still send those bytes again.
void _refuseUnsent(HLV_QUIC_STREAM* stream) {
  _QuicSendQueue& unsent = stream->unsent;
  // Only the front send can be partly taken. With pieces of 100 and 50 bytes and 120 bytes taken,
  // vecIndex is 1 and vecOffset 20, so it moves to inFlight and its buffers stay lent out.
  if (!unsent.empty() && (unsent.front().vecIndex > 0 || unsent.front().vecOffset > 0)) {
    stream->inFlight.push_back(std::move(unsent.front()));
    unsent.pop_front();
  }
  while (!unsent.empty()) {
    void* context = unsent.front().context;
    unsent.pop_front();
    _giveBack(stream, context, true);
  }
}

int _recvStreamData(ngtcp2_conn* conn, uint32_t flags, int64_t streamId, uint64_t offset,
                    const uint8_t* data, size_t length, void* userData, void* streamUserData) {
  auto* stream = static_cast<HLV_QUIC_STREAM*>(streamUserData);
  // A stream the application has closed gets no event, but its bytes are still credited below.
  // Otherwise they would use up the connection's window, which the other streams share.
  if (stream && !stream->appClosed) {
    // Points straight at the bytes of the packet being read, which are valid only during this
    // callback, so the receiver copies what it wants to keep. This is why the event is delivered
    // here and not queued.
    HLV_QUIC_BUFFER buffer{static_cast<uint32_t>(length), const_cast<uint8_t*>(data)};
    HLV_QUIC_STREAM_EVENT event{};
    event.type = HLV_QUIC_STREAM_EVENT_RECEIVE;
    event.receive.absoluteOffset = offset;
    event.receive.totalLength = length;
    // A FIN without data arrives as a null buffer list with a count of 0.
    event.receive.buffers = length ? &buffer : nullptr;
    event.receive.bufferCount = length ? 1 : 0;
    event.receive.fin = (flags & NGTCP2_STREAM_DATA_FLAG_FIN) != 0;
    stream->deliver(&event);
  }
  // Everything delivered counts as consumed: give the peer its credit back.
  ngtcp2_conn_extend_max_stream_offset(conn, streamId, length);
  ngtcp2_conn_extend_max_offset(conn, length);
  return 0;
}

int _ackedStreamData(ngtcp2_conn*, int64_t, uint64_t offset, uint64_t length, void*,
                     void* streamUserData) {
  auto* stream = static_cast<HLV_QUIC_STREAM*>(streamUserData);
  if (!stream) return 0;
  stream->ackedOffset = std::max(stream->ackedOffset, offset + length);
  // Sends complete in the order they were queued, each when its last byte is covered. With sends
  // ending at 100 and 150, an acknowledged offset of 120 completes the first and leaves the
  // second.
  while (!stream->inFlight.empty() && stream->inFlight.front().endOffset <= stream->ackedOffset) {
    void* context = stream->inFlight.front().context;
    stream->inFlight.pop_front();
    _giveBack(stream, context, false);
  }
  return 0;
}

int _streamOpen(ngtcp2_conn* conn, int64_t streamId, void* userData) {
  HLV_QUIC_CONNECTION* connection = _of(userData);
  if (!ngtcp2_is_bidi_stream(streamId)) return 0;  // we grant no unidirectional streams
  auto* stream = new HLV_QUIC_STREAM();
  stream->connection = connection;
  stream->id = streamId;
  stream->peerInitiated = true;
  stream->live = true;
  connection->streams.insert(stream);
  ngtcp2_conn_set_stream_user_data(conn, streamId, stream);
  HLV_QUIC_CONNECTION_EVENT event{};
  event.type = HLV_QUIC_CONNECTION_EVENT_PEER_STREAM_STARTED;
  event.peerStreamStarted.stream = stream;
  // Delivered inside the ngtcp2 call and not queued, so that the owner can set the stream's
  // callback before ngtcp2 passes on the stream's first bytes.
  connection->deliver(&event);
  bool handled;
  {
    std::lock_guard lock(stream->callbackMutex);
    handled = stream->callback != nullptr;
  }
  if (!handled && !stream->appClosed) {
    // Nobody takes the stream: refuse it, and the layer lets go of it.
    stream->appClosed = true;
    _quicConnRunOrDefer(connection, [stream] { _quicStreamShutdownNow(stream, HLV_QUIC_STREAM_SHUTDOWN_ABORT, 0); });
  }
  return 0;
}

void _grantPeerStreams(HLV_QUIC_CONNECTION* connection) {
  if (connection->peerStreamsToGrant == 0 || !connection->conn) return;
  // The argument is an increase, not a new total. The count is cleared with it, so the same credit
  // is not granted twice, and the deadline returns to its value for none.
  ngtcp2_conn_extend_max_streams_bidi(connection->conn, connection->peerStreamsToGrant);
  connection->peerStreamsToGrant = 0;
  connection->peerGrantDeadline = UINT64_MAX;
}

// A stream of the peer closed: it may open another in its place. A MAX_STREAMS
// frame of its own (a datagram, and one more for its acknowledgement) per
// stream would double the packets of small exchanges, so the credit waits
// for the next packet of data, which carries it, for half a window of
// closed streams, or for a short deadline, whichever comes first.
void _givePeerStreamBack(HLV_QUIC_CONNECTION* connection) {
  connection->peerStreamsToGrant++;
  // With 100 streams allowed the credit goes out after 50 have closed. With 1 allowed, 1 / 2 gives
  // 0, which is raised to 1, so every close grants at once.
  uint64_t batch = std::max<uint64_t>(1, connection->config->settings.peerBidiStreamCount / 2);
  if (connection->peerStreamsToGrant >= batch) {
    _grantPeerStreams(connection);
  } else if (connection->peerGrantDeadline == UINT64_MAX) {
    // Set by the first stream held back and not moved by later ones, so a steady trickle of closes
    // cannot keep pushing the grant away.
    connection->peerGrantDeadline = _quicNow() + kPeerGrantDelay;
  }
}

// The next moment the loop must act for the connection: ngtcp2's timers or
// the credit held back.
void _refreshExpiry(HLV_QUIC_CONNECTION* connection) {
  connection->expiry = std::min(ngtcp2_conn_get_expiry(connection->conn), connection->peerGrantDeadline);
  // While an acknowledgement is held, nothing is written before the hold
  // ends, and the write it put off is made when it ends: the packet read may
  // have left frames for ngtcp2 to send that none of its timers will (a
  // reset the congestion window held back, a retransmission of what that
  // packet showed lost), and a packet with nothing to acknowledge arms none.
  if (connection->ackHoldUntil) connection->expiry = connection->ackHoldUntil;
}

// A packet of the peer was read: the first since our last write may leave
// its acknowledgement to the next packet we send, once the handshake was
// confirmed before it (what the handshake still owes goes out at once).
void _noteRead(HLV_QUIC_CONNECTION* connection, bool confirmedBefore) {
  // The count is raised whatever the outcome, because it stands first in the condition. A second
  // packet read before we write therefore ends the hold, and the next write acknowledges both.
  if (connection->readsSinceWrite++ > 0 || !confirmedBefore || connection->state != _QuicConnState::Connected) {
    connection->ackHoldUntil = 0;
    return;
  }
  const ngtcp2_transport_params* params = ngtcp2_conn_get_local_transport_params(connection->conn);
  // With ngtcp2's default max_ack_delay of 25 ms, which _fillSettings leaves in place, the hold
  // lasts 25 / 8 = 3.125 ms.
  connection->ackHoldUntil = _quicNow() + params->max_ack_delay / kAckHoldShare;
}

int _streamClose(ngtcp2_conn* conn, uint32_t flags, int64_t streamId, uint64_t appErrorCode,
                 void* userData, void* streamUserData) {
  auto* stream = static_cast<HLV_QUIC_STREAM*>(streamUserData);
  // Counted even when no stream object is attached, since the peer used up credit all the same.
  // Our own streams draw on the credit the peer grants and are left out.
  if (!ngtcp2_conn_is_local_stream(conn, streamId) && ngtcp2_is_bidi_stream(streamId)) {
    _givePeerStreamBack(_of(userData));
  }
  if (!stream) return 0;
  stream->live = false;
  // After a close without an application error, sends wholly covered by the acknowledged offset
  // are reported as delivered. After one with an error, whatever is still queued is reported as
  // canceled.
  bool clean = !(flags & NGTCP2_STREAM_CLOSE_FLAG_APP_ERROR_CODE_SET);
  _finishSends(stream, clean);
  if (!stream->appClosed) {
    HLV_QUIC_STREAM_EVENT event{};
    event.type = HLV_QUIC_STREAM_EVENT_SHUTDOWN_COMPLETE;
    event.shutdownComplete.connectionShutdown = false;
    event.shutdownComplete.appCloseInProgress = false;
    stream->deliver(&event);
  }
  // Set after the last event. Together with live being false it lets _quicConnCollectStreams
  // delete the stream once the application has closed it too.
  stream->layerDone = true;
  _updateStreamLimit(_of(userData));
  return 0;
}

// Concerns only the direction in which the peer sends. The stream stays live, and our sends go on
// until _streamClose.
int _streamReset(ngtcp2_conn*, int64_t, uint64_t, uint64_t appErrorCode, void*, void* streamUserData) {
  auto* stream = static_cast<HLV_QUIC_STREAM*>(streamUserData);
  if (stream && !stream->appClosed) {
    HLV_QUIC_STREAM_EVENT event{};
    event.type = HLV_QUIC_STREAM_EVENT_PEER_SEND_ABORTED;
    event.peerSendAborted.errorCode = appErrorCode;
    stream->deliver(&event);
  }
  return 0;
}

// Nothing is given back here. The unsent data is returned by _quicConnWrite, when ngtcp2 refuses
// the stream's next bytes.
int _streamStopSending(ngtcp2_conn*, int64_t, uint64_t appErrorCode, void*, void* streamUserData) {
  auto* stream = static_cast<HLV_QUIC_STREAM*>(streamUserData);
  if (stream && !stream->appClosed) {
    HLV_QUIC_STREAM_EVENT event{};
    event.type = HLV_QUIC_STREAM_EVENT_PEER_RECEIVE_ABORTED;
    event.peerReceiveAborted.errorCode = appErrorCode;
    stream->deliver(&event);
  }
  return 0;
}

int _extendMaxStreamData(ngtcp2_conn*, int64_t, uint64_t, void*, void* streamUserData) {
  auto* stream = static_cast<HLV_QUIC_STREAM*>(streamUserData);
  // Clearing the mark is enough: _pruneSendList keeps a live stream with unsent data in the list,
  // so the next write offers it again.
  if (stream) stream->blocked = false;
  return 0;
}

// Looks conn up at each call and not once, because _setupTls prepares the session before the conn
// exists.
ngtcp2_conn* _connOfRef(ngtcp2_crypto_conn_ref* ref) {
  return static_cast<HLV_QUIC_CONNECTION*>(ref->user_data)->conn;
}

void _fillCallbacks(ngtcp2_callbacks* callbacks, bool server) {
  // Callbacks not set below stay null, which tells ngtcp2 that an optional one is not wanted.
  memset(callbacks, 0, sizeof *callbacks);
  if (server) {
    callbacks->recv_client_initial = ngtcp2_crypto_recv_client_initial_cb;
  } else {
    callbacks->client_initial = ngtcp2_crypto_client_initial_cb;
    callbacks->recv_retry = ngtcp2_crypto_recv_retry_cb;
  }
  callbacks->recv_crypto_data = ngtcp2_crypto_recv_crypto_data_cb;
  callbacks->encrypt = ngtcp2_crypto_encrypt_cb;
  callbacks->decrypt = ngtcp2_crypto_decrypt_cb;
  callbacks->hp_mask = ngtcp2_crypto_hp_mask_cb;
  callbacks->update_key = ngtcp2_crypto_update_key_cb;
  callbacks->delete_crypto_aead_ctx = ngtcp2_crypto_delete_crypto_aead_ctx_cb;
  callbacks->delete_crypto_cipher_ctx = ngtcp2_crypto_delete_crypto_cipher_ctx_cb;
  callbacks->get_path_challenge_data = ngtcp2_crypto_get_path_challenge_data_cb;
  callbacks->version_negotiation = ngtcp2_crypto_version_negotiation_cb;
  callbacks->rand = _randCallback;
  callbacks->get_new_connection_id = _newConnectionId;
  callbacks->remove_connection_id = _removeConnectionId;
  callbacks->handshake_completed = _handshakeCompleted;
  callbacks->handshake_confirmed = _handshakeConfirmed;
  callbacks->extend_max_local_streams_bidi = _extendMaxLocalStreamsBidi;
  callbacks->recv_stream_data = _recvStreamData;
  callbacks->acked_stream_data_offset = _ackedStreamData;
  callbacks->stream_open = _streamOpen;
  callbacks->stream_close = _streamClose;
  callbacks->stream_reset = _streamReset;
  callbacks->stream_stop_sending = _streamStopSending;
  callbacks->extend_max_stream_data = _extendMaxStreamData;
}

bool _isLoopback(const sockaddr* address) {
  if (address->sa_family == AF_INET) {
    auto* v4 = reinterpret_cast<const sockaddr_in*>(address);
    return (ntohl(v4->sin_addr.s_addr) >> 24) == 127;
  }
  if (address->sa_family == AF_INET6) {
    auto* v6 = reinterpret_cast<const sockaddr_in6*>(address);
    return IN6_IS_ADDR_LOOPBACK(&v6->sin6_addr);
  }
  return false;
}

// The MTU of the kernel's route to `remote`; 0 when it cannot be read.
int _routeMtu(const sockaddr* remote, socklen_t remoteLength) {
  // A socket used only for the question. Connecting a UDP socket sends nothing but makes the
  // kernel choose a route, and the MTU can be read only from a connected socket.
  int probe = ::socket(remote->sa_family, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
  if (probe < 0) return 0;
  int mtu = 0;
  socklen_t length = sizeof mtu;
  bool v4 = remote->sa_family == AF_INET;
  if (::connect(probe, remote, remoteLength) != 0 ||
      getsockopt(probe, v4 ? IPPROTO_IP : IPPROTO_IPV6, v4 ? IP_MTU : IPV6_MTU, &mtu, &length) != 0)
    mtu = 0;
  ::close(probe);
  return mtu;
}

// The largest UDP payload sent on the connection's path. Through a network
// the configured one, which suits the paths of the Internet; a loopback
// path is the local interface and nothing else, so its datagrams take that
// interface's whole MTU, as TCP's segments do there: far fewer packets to
// build, encrypt and acknowledge for the same bytes.
size_t _pathMaxPayload(HLV_QUIC_CONNECTION* connection) {
  size_t configured = connection->config->settings.maxUdpPayload;
  const auto* remote = reinterpret_cast<const sockaddr*>(&connection->path.remote_addrbuf);
  if (!_isLoopback(remote)) return configured;
  int mtu = _routeMtu(remote, connection->path.path.remote.addrlen);
  size_t headers = remote->sa_family == AF_INET ? kIpv4UdpHeaders : kIpv6UdpHeaders;
  // Also catches an MTU too small to hold the headers, where the subtraction below would wrap
  // around.
  if (mtu <= 0 || static_cast<size_t>(mtu) <= headers) return configured;
  // With a loopback MTU of 65536, IPv4 gives 65536 - 28 = 65508, cut to the limit of 65507, and
  // IPv6 gives 65536 - 48 = 65488. The max that follows keeps a small loopback MTU from going
  // below the configured size.
  size_t loopback = std::min(static_cast<size_t>(mtu) - headers,
                             remote->sa_family == AF_INET ? kIpv4UdpPayloadMax : kQuicUdpPayloadMax);
  return std::max(configured, loopback);
}

void _fillSettings(HLV_QUIC_CONNECTION* connection, ngtcp2_settings* settings,
                   ngtcp2_transport_params* params) {
  const HLV_QUIC_SETTINGS& s = connection->config->settings;
  size_t payload = _pathMaxPayload(connection);
  ngtcp2_settings_default(settings);
  settings->initial_ts = _quicNow();
  // A configured 0 becomes 1 ms, so that the first loss timers are not worked out from a round
  // trip of zero.
  settings->initial_rtt = std::max<uint64_t>(s.initialRttMs, 1) * NGTCP2_MILLISECONDS;
  settings->cc_algo = connection->endpoint->profile->congestionControl;
  settings->max_tx_udp_payload_size = payload;
  // Without this flag ngtcp2 starts at NGTCP2_MAX_UDP_PAYLOAD_SIZE and goes beyond it only after
  // probing the path. A larger payload chosen above is meant to be used from the start.
  settings->no_tx_udp_payload_size_shaping = payload > NGTCP2_MAX_UDP_PAYLOAD_SIZE;
  // A setting of 0 turns the timeout off: UINT64_MAX is a time that never comes.
  settings->handshake_timeout = s.handshakeTimeoutMs ? s.handshakeTimeoutMs * NGTCP2_MILLISECONDS : UINT64_MAX;
  ngtcp2_transport_params_default(params);
  params->initial_max_stream_data_bidi_local = s.streamReceiveWindow;
  params->initial_max_stream_data_bidi_remote = s.streamReceiveWindow;
  // No credit for unidirectional streams, neither bytes here nor a stream count below. This
  // matches _streamOpen, which builds stream objects for bidirectional ones only.
  params->initial_max_stream_data_uni = 0;
  params->initial_max_data = s.connectionReceiveWindow;
  params->initial_max_streams_bidi = s.peerBidiStreamCount;
  params->initial_max_streams_uni = 0;
  params->max_idle_timeout = s.idleTimeoutMs * NGTCP2_MILLISECONDS;
  params->active_connection_id_limit = 4;
}

// The steps are chained through rv: after the first failure the others are skipped and one message
// names the cause. A failed session stays on the connection, where the caller's clean-up or
// _releaseTransport frees it.
HLV_QUIC_STATUS _setupTls(HLV_QUIC_CONNECTION* connection) {
  bool server = connection->server;
  unsigned flags = (server ? GNUTLS_SERVER : GNUTLS_CLIENT) | GNUTLS_ENABLE_EARLY_DATA | GNUTLS_NO_END_OF_EARLY_DATA;
  if (gnutls_init(&connection->session, flags) != GNUTLS_E_SUCCESS) {
    connection->session = nullptr;
    hlvLogError("quic: cannot start a TLS session");
    return HLV_QUIC_STATUS_TLS_FAILURE;
  }
  gnutls_session_t session = connection->session;
  int rv = gnutls_priority_set_direct(session, kPriority, nullptr);
  if (rv == GNUTLS_E_SUCCESS) {
    rv = server ? ngtcp2_crypto_gnutls_configure_server_session(session)
                : ngtcp2_crypto_gnutls_configure_client_session(session);
  }
  if (rv == GNUTLS_E_SUCCESS) {
    rv = gnutls_credentials_set(session, GNUTLS_CRD_CERTIFICATE, connection->config->tls->credentials);
  }
  if (rv == GNUTLS_E_SUCCESS) {
    const std::string& alpn = connection->config->alpn;
    gnutls_datum_t protocol{reinterpret_cast<unsigned char*>(const_cast<char*>(alpn.data())),
                            static_cast<unsigned>(alpn.size())};
    // The mandatory flag makes GnuTLS abort when the two sides share no protocol;
    // _handshakeCompleted still compares the one that was chosen.
    rv = gnutls_alpn_set_protocols(session, &protocol, 1, GNUTLS_ALPN_MANDATORY);
  }
  if (rv == GNUTLS_E_SUCCESS && !server) {
    // An address literal is checked against the certificate's IP entries and
    // is never sent as a server name.
    in6_addr probe{};
    const char* host = connection->host.c_str();
    bool literal = inet_pton(AF_INET, host, &probe) == 1 || inet_pton(AF_INET6, host, &probe) == 1;
    if (!literal) rv = gnutls_server_name_set(session, GNUTLS_NAME_DNS, host, connection->host.size());
    // Makes GnuTLS check the server's certificate against the host during the handshake, for names
    // and address literals alike. Without it a client would complete the handshake with any
    // certificate.
    if (rv == GNUTLS_E_SUCCESS) gnutls_session_set_verify_cert(session, host, 0);
  }
  if (rv != GNUTLS_E_SUCCESS) {
    hlvLogError("quic: cannot configure the TLS session: %s", gnutls_strerror(rv));
    return HLV_QUIC_STATUS_TLS_FAILURE;
  }
  connection->connRef.get_conn = _connOfRef;
  connection->connRef.user_data = connection;
  // ngtcp2's TLS helpers get from the session to the connection through this pointer. connRef is a
  // member, so it lasts as long as the connection does.
  gnutls_session_set_ptr(session, &connection->connRef);
  return HLV_QUIC_STATUS_SUCCESS;
}

void _setPath(HLV_QUIC_CONNECTION* connection, const sockaddr* local, socklen_t localLength,
              const sockaddr* remote, socklen_t remoteLength) {
  // Points the path at the address buffers inside connection->path before they are filled, so the
  // path does not depend on the caller's address structures after the return.
  ngtcp2_path_storage_zero(&connection->path);
  memcpy(&connection->path.local_addrbuf, local, localLength);
  connection->path.path.local.addrlen = localLength;
  memcpy(&connection->path.remote_addrbuf, remote, remoteLength);
  connection->path.path.remote.addrlen = remoteLength;
}

void _afterCreate(HLV_QUIC_CONNECTION* connection) {
  ngtcp2_conn_set_tls_native_handle(connection->conn, connection->session);
  const HLV_QUIC_SETTINGS& s = connection->config->settings;
  if (s.keepAliveIntervalMs) {
    ngtcp2_conn_set_keep_alive_timeout(connection->conn, s.keepAliveIntervalMs * NGTCP2_MILLISECONDS);
  }
  connection->state = _QuicConnState::Handshaking;
  _refreshExpiry(connection);
}

enum class _EndKind { Local, Transport, Peer, Silent };

void _sendClose(HLV_QUIC_CONNECTION* connection, const ngtcp2_connection_close_error& error) {
  // One close is enough, and a peer that has closed already is to get no more packets, so nothing
  // is written in the closing or draining period.
  if (!connection->conn || ngtcp2_conn_is_in_closing_period(connection->conn) ||
      ngtcp2_conn_is_in_draining_period(connection->conn)) {
    return;
  }
  // A buffer of its own, which leaves txBuffer alone. It never falls below 1200 bytes, the
  // datagram size that every QUIC path must carry.
  std::vector<uint8_t> packet(std::max<size_t>(connection->config->settings.maxUdpPayload, 1200));
  ngtcp2_path_storage ps;
  ngtcp2_path_storage_zero(&ps);
  ngtcp2_pkt_info info{};
  ngtcp2_ssize written;
  {
    _Depth depth(connection);
    written = ngtcp2_conn_write_connection_close(connection->conn, &ps.path, &info, packet.data(),
                                                 packet.size(), &error, _quicNow());
  }
  // Zero or an error means that there is no packet to send. The callers go on to _end in either
  // case, so the connection ends here even if the peer is not told.
  if (written > 0) {
    connection->endpoint->sendPacket(
        reinterpret_cast<const sockaddr*>(&connection->path.remote_addrbuf),
        connection->path.path.remote.addrlen, packet.data(), static_cast<size_t>(written), 0);
  }
}

// May run twice for one connection, from _end and again from _quicConnFree: the pointers are
// nulled, so the second pass frees nothing. The routes go first, so that no datagram is led to a
// connection without a conn.
void _releaseTransport(HLV_QUIC_CONNECTION* connection) {
  if (connection->server) {
    for (auto it = connection->endpoint->routes.begin(); it != connection->endpoint->routes.end();) {
      if (it->second == connection) {
        it = connection->endpoint->routes.erase(it);
      } else {
        ++it;
      }
    }
  }
  if (connection->conn) ngtcp2_conn_del(connection->conn);
  connection->conn = nullptr;
  if (connection->session) gnutls_deinit(connection->session);
  connection->session = nullptr;
  connection->connected = false;
  connection->streamsAvailable = 0;
  connection->expiry = UINT64_MAX;
}

// A peer's reason phrase is outside input: it reaches logs and callers
// without line breaks or other control characters.
std::string _printableReason(const uint8_t* bytes, size_t length) {
  // A null pointer gives an empty text whatever the length says. As an example of the loop below,
  // a reason of "bad", a line break and "key" becomes "bad?key"; bytes from 0x80 up pass
  // unchanged.
  std::string text(reinterpret_cast<const char*>(bytes), bytes ? length : 0);
  for (char& c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
  }
  return text;
}

// How the peer closed: the CONNECTION_CLOSE it sent.
struct _PeerClose {
  uint64_t errorCode = 0;
  HLV_QUIC_CLOSE_TYPE closeType = HLV_QUIC_CLOSE_TRANSPORT;
  std::string reason;
};

_PeerClose _peerCloseOf(ngtcp2_conn* conn) {
  ngtcp2_connection_close_error received;
  ngtcp2_connection_close_error_default(&received);
  ngtcp2_conn_get_connection_close_error(conn, &received);
  _PeerClose close;
  close.errorCode = received.error_code;
  close.closeType = received.type == NGTCP2_CONNECTION_CLOSE_ERROR_CODE_TYPE_APPLICATION
                        ? HLV_QUIC_CLOSE_APPLICATION
                        : HLV_QUIC_CLOSE_TRANSPORT;
  // Copied into a string, because the received bytes belong to the conn, which does not outlive
  // _end.
  close.reason = _printableReason(received.reason, received.reasonlen);
  return close;
}

// One line for an end that was not asked for; an ordinary close by the peer
// (error code 0) goes unlogged.
void _logEnd(HLV_QUIC_CONNECTION* connection, _EndKind kind, HLV_QUIC_STATUS status,
             uint64_t errorCode, const _PeerClose* peer) {
  const char* side = connection->server ? "a client" : "the server";
  if (kind == _EndKind::Transport) {
    hlvLogWarn("quic: the connection with %s ended: %s (error 0x%llx)", side,
               hlvQuicStatusText(status), static_cast<unsigned long long>(errorCode));
  } else if (kind == _EndKind::Peer && peer && peer->errorCode != 0) {
    bool reason = !peer->reason.empty();
    hlvLogWarn("quic: %s closed the connection: %s error 0x%llx%s%s%s", side,
               peer->closeType == HLV_QUIC_CLOSE_APPLICATION ? "application" : "transport",
               static_cast<unsigned long long>(peer->errorCode), reason ? " \"" : "",
               peer->reason.c_str(), reason ? "\"" : "");
  }
}

// The end of a connection. With events unless the owner already let go.
void _end(HLV_QUIC_CONNECTION* connection, _EndKind kind, HLV_QUIC_STATUS status, uint64_t errorCode,
          const _PeerClose* peer = nullptr) {
  // The end is carried out once. The Closing state set next makes _quicConnShutdown do nothing
  // when a handler calls it during the events below.
  if (connection->state == _QuicConnState::Done) return;
  connection->state = _QuicConnState::Closing;
  connection->connected = false;
  bool events = !connection->appClosed && kind != _EndKind::Silent;
  if (events) _logEnd(connection, kind, status, errorCode, peer);
  if (events && kind == _EndKind::Transport) {
    HLV_QUIC_CONNECTION_EVENT event{};
    event.type = HLV_QUIC_CONNECTION_EVENT_SHUTDOWN_INITIATED_BY_TRANSPORT;
    event.shutdownInitiatedByTransport.status = status;
    event.shutdownInitiatedByTransport.errorCode = errorCode;
    connection->deliver(&event);
  } else if (events && kind == _EndKind::Peer) {
    HLV_QUIC_CONNECTION_EVENT event{};
    event.type = HLV_QUIC_CONNECTION_EVENT_SHUTDOWN_INITIATED_BY_PEER;
    event.shutdownInitiatedByPeer.errorCode = peer ? peer->errorCode : errorCode;
    event.shutdownInitiatedByPeer.closeType = peer ? peer->closeType : HLV_QUIC_CLOSE_TRANSPORT;
    // Points into the caller's _PeerClose, so the text is valid only while the handler runs.
    event.shutdownInitiatedByPeer.reason = peer ? peer->reason.c_str() : "";
    connection->deliver(&event);
  }
  // Streams first, each with its sends given back; a callback may open or
  // close streams meanwhile, hence the copy. From here on no stream opens.
  _quicConnMarkEnded(connection);
  _quicConnAdoptStreams(connection);
  std::vector<HLV_QUIC_STREAM*> streams(connection->streams.begin(), connection->streams.end());
  for (HLV_QUIC_STREAM* stream : streams) {
    if (stream->layerDone) continue;
    stream->live = false;
    // No acknowledgement can arrive any more, so every send still queued is reported as canceled,
    // even one whose bytes had reached the peer.
    _finishSends(stream, false);
    if (!stream->appClosed && events) {
      HLV_QUIC_STREAM_EVENT event{};
      event.type = HLV_QUIC_STREAM_EVENT_SHUTDOWN_COMPLETE;
      event.shutdownComplete.connectionShutdown = true;
      stream->deliver(&event);
    }
    stream->layerDone = true;
  }
  // The conn and the session go only after the streams have had their events. From here on conn is
  // null, which the other functions test before they use it.
  _releaseTransport(connection);
  connection->state = _QuicConnState::Done;
  // What is still queued was meant for a connection that is now gone. _quicConnAfterCall moves its
  // lists out before it works through them, so clearing here does not destroy a function that is
  // just running.
  connection->pendingEvents.clear();
  connection->deferred.clear();
  if (events) {
    HLV_QUIC_CONNECTION_EVENT event{};
    event.type = HLV_QUIC_CONNECTION_EVENT_SHUTDOWN_COMPLETE;
    event.shutdownComplete.handshakeCompleted = connection->handshakeCompleted;
    event.shutdownComplete.appCloseInProgress = false;
    connection->deliver(&event);
  }
}

HLV_QUIC_STATUS _statusOfTls(HLV_QUIC_CONNECTION* connection) {
  if (!connection->server && connection->session &&
      gnutls_session_get_verify_cert_status(connection->session) != 0) {
    return HLV_QUIC_STATUS_BAD_CERTIFICATE;
  }
  // For our own refusal this is the alert that _handshakeCompleted set before it failed the
  // callback.
  if (connection->conn && ngtcp2_conn_get_tls_alert(connection->conn) == kAlertNoApplicationProtocol) {
    return HLV_QUIC_STATUS_ALPN_MISMATCH;
  }
  return HLV_QUIC_STATUS_TLS_FAILURE;
}

// An error of ngtcp2 that ends the connection.
void _fail(HLV_QUIC_CONNECTION* connection, int error) {
  if (connection->state == _QuicConnState::Done) return;
  ngtcp2_connection_close_error close;
  ngtcp2_connection_close_error_default(&close);
  switch (error) {
    case NGTCP2_ERR_DRAINING: {
      _PeerClose peer = _peerCloseOf(connection->conn);
      _end(connection, _EndKind::Peer, HLV_QUIC_STATUS_ABORTED, peer.errorCode, &peer);
      return;
    }
    case NGTCP2_ERR_IDLE_CLOSE:
      _end(connection, _EndKind::Transport, HLV_QUIC_STATUS_CONNECTION_IDLE, 0);
      return;
    case NGTCP2_ERR_DROP_CONN:
      _end(connection, _EndKind::Transport, HLV_QUIC_STATUS_PROTOCOL_ERROR, 0);
      return;
    case NGTCP2_ERR_CLOSING:
      return;
    case NGTCP2_ERR_CRYPTO:
    case NGTCP2_ERR_CALLBACK_FAILURE: {
      // The status text goes along as the reason phrase, so that the peer
      // can tell why it was refused.
      HLV_QUIC_STATUS status = _statusOfTls(connection);
      uint8_t alert = ngtcp2_conn_get_tls_alert(connection->conn);
      const char* reason = hlvQuicStatusText(status);
      auto* reasonBytes = reinterpret_cast<const uint8_t*>(reason);
      if (alert) {
        // QUIC carries a TLS alert as 0x100 plus its number, so alert 120 (0x78) reaches the peer
        // as 0x178. Without an alert the code is derived from ngtcp2's own error.
        ngtcp2_connection_close_error_set_transport_error_tls_alert(&close, alert, reasonBytes, strlen(reason));
      } else {
        ngtcp2_connection_close_error_set_transport_error_liberr(&close, error, reasonBytes, strlen(reason));
      }
      _sendClose(connection, close);
      _end(connection, _EndKind::Transport, status, close.error_code);
      return;
    }
    case NGTCP2_ERR_HANDSHAKE_TIMEOUT:
      _end(connection, _EndKind::Transport, HLV_QUIC_STATUS_HANDSHAKE_TIMEOUT, 0);
      return;
    default: {
      HLV_QUIC_STATUS status = error == NGTCP2_ERR_NOMEM ? HLV_QUIC_STATUS_OUT_OF_MEMORY : HLV_QUIC_STATUS_PROTOCOL_ERROR;
      const char* reason = hlvQuicStatusText(status);
      ngtcp2_connection_close_error_set_transport_error_liberr(
          &close, error, reinterpret_cast<const uint8_t*>(reason), strlen(reason));
      _sendClose(connection, close);
      _end(connection, _EndKind::Transport, status, close.error_code);
      return;
    }
  }
}

// Hands n bytes of the stream's first unsent send to the books.
void _consume(HLV_QUIC_STREAM* stream, size_t n, bool finFlagged) {
  while (!stream->unsent.empty()) {
    _QuicSend& send = stream->unsent.front();
    // With pieces of 100 and 50 bytes and n = 120, the first round takes 100 and moves to the
    // second piece, and the next takes 20 and stops at vecOffset 20. The send then stays in front
    // and goes on from there.
    while (n > 0 && !send.handedOver()) {
      size_t left = send.vecs[send.vecIndex].len - send.vecOffset;
      size_t take = std::min(left, n);
      send.vecOffset += take;
      n -= take;
      if (send.vecOffset == send.vecs[send.vecIndex].len) {
        send.vecIndex++;
        send.vecOffset = 0;
      }
    }
    if (!send.handedOver()) return;
    if (send.fin) {
      // All bytes are taken but the FIN was not in that write. The send stays in front with no
      // pieces left, so the next write offers a bare FIN; in inFlight it would never be offered
      // again and the peer would not see the stream end.
      if (!finFlagged) return;
      stream->finWritten = true;
    }
    stream->inFlight.push_back(std::move(send));
    stream->unsent.pop_front();
    if (n == 0) return;
  }
}

// Takes the first stream in list order that can send. Blocked ones are passed over but keep their
// place, and _quicConnWrite moves a served stream to the back, which makes the streams take turns.
HLV_QUIC_STREAM* _nextWriter(HLV_QUIC_CONNECTION* connection) {
  for (HLV_QUIC_STREAM* stream : connection->sendList) {
    if (!stream->blocked && stream->live && !stream->unsent.empty()) return stream;
  }
  return nullptr;
}

// Nothing of ours waits to go out and a lone packet's acknowledgement may
// still wait for it.
bool _holdsAck(HLV_QUIC_CONNECTION* connection) {
  if (connection->readsSinceWrite != 1 || !connection->ackHoldUntil || _quicNow() >= connection->ackHoldUntil) return false;
  for (HLV_QUIC_STREAM* stream : connection->sendList) {
    // A stream marked as blocked counts as well: the write clears the mark and tries it again, so
    // the acknowledgement should not be held for it.
    if (stream->live && !stream->unsent.empty()) return false;
  }
  return true;
}

void _pruneSendList(HLV_QUIC_CONNECTION* connection) {
  auto& list = connection->sendList;
  list.erase(std::remove_if(list.begin(), list.end(),
                            [](HLV_QUIC_STREAM* stream) {
                              bool keep = stream->live && !stream->unsent.empty();
                              // The flag must follow the list. If it stayed set,
                              // _quicStreamQueueForSend would take the stream for listed and never
                              // queue its later sends.
                              if (!keep) stream->inSendList = false;
                              return !keep;
                            }),
             list.end());
}

}  // namespace

// The handler is called after the mutex is released. One that replaces its own callback through
// hlvQuicStreamSetCallback takes the same mutex and would otherwise block on itself.
void HLV_QUIC_STREAM::deliver(HLV_QUIC_STREAM_EVENT* event) {
  HLV_QUIC_STREAM_CALLBACK handler;
  void* handlerContext;
  {
    std::lock_guard lock(callbackMutex);
    handler = callback;
    handlerContext = context;
  }
  if (handler) handler(this, handlerContext, event);
}

void HLV_QUIC_CONNECTION::deliver(HLV_QUIC_CONNECTION_EVENT* event) {
  HLV_QUIC_CONNECTION_CALLBACK handler;
  void* handlerContext;
  {
    std::lock_guard lock(callbackMutex);
    handler = callback;
    handlerContext = context;
  }
  if (handler) handler(this, handlerContext, event);
}

void _quicConnRunOrDefer(HLV_QUIC_CONNECTION* connection, std::function<void()> fn) {
  // Inside an ngtcp2 call fn waits for _quicConnAfterCall. Outside one it runs at once, and
  // whatever it queues is worked off before this returns.
  if (connection->ngtcp2Depth > 0) {
    connection->deferred.push_back(std::move(fn));
  } else {
    fn();
    _quicConnAfterCall(connection);
  }
}

void _quicConnAfterCall(HLV_QUIC_CONNECTION* connection) {
  if (connection->ngtcp2Depth > 0) return;
  // Functions and handlers may queue more of either kind, so this runs until both lists are empty.
  // Each list is swapped into a local one first, because adding to a vector while walking it would
  // invalidate the walk.
  while (!connection->deferred.empty() || !connection->pendingEvents.empty()) {
    std::vector<std::function<void()>> work;
    work.swap(connection->deferred);
    for (auto& fn : work) fn();
    std::vector<HLV_QUIC_CONNECTION_EVENT> events;
    events.swap(connection->pendingEvents);
    for (auto& event : events) {
      // A handler may have ended or closed the connection; the remaining events are then dropped.
      if (connection->state == _QuicConnState::Done || connection->appClosed) break;
      connection->deliver(&event);
    }
  }
  // Comes last, so that events of the same ngtcp2 call, such as CONNECTED, are delivered before a
  // shutdown that was asked for during it.
  if (connection->shutdownQueued && connection->state != _QuicConnState::Done) {
    connection->shutdownQueued = false;
    _quicConnShutdown(connection, connection->shutdownErrorCode);
  }
}

HLV_QUIC_STATUS _quicConnSetupClient(HLV_QUIC_CONNECTION* connection, const sockaddr* local,
                                     socklen_t localLength, const sockaddr* remote,
                                     socklen_t remoteLength) {
  HLV_QUIC_STATUS status = _setupTls(connection);
  if (hlvQuicFailed(status)) return status;
  _setPath(connection, local, localLength, remote, remoteLength);
  ngtcp2_cid dcid, scid;
  // A client picks both first ids at random. The server puts an id of its own in place of dcid
  // with its first reply; scid is the one it will send to.
  dcid.datalen = kCidLength;
  _randomBytes(dcid.data, dcid.datalen);
  scid.datalen = kCidLength;
  _randomBytes(scid.data, scid.datalen);
  ngtcp2_callbacks callbacks;
  _fillCallbacks(&callbacks, false);
  ngtcp2_settings settings;
  ngtcp2_transport_params params;
  _fillSettings(connection, &settings, &params);
  int rv = ngtcp2_conn_client_new(&connection->conn, &dcid, &scid, &connection->path.path,
                                  NGTCP2_PROTO_VER_V1, &callbacks, &settings, &params, nullptr,
                                  connection);
  if (rv != 0) {
    connection->conn = nullptr;
    hlvLogError("quic: cannot create the connection: %s", ngtcp2_strerror(rv));
    return HLV_QUIC_STATUS_INTERNAL_ERROR;
  }
  _afterCreate(connection);
  return HLV_QUIC_STATUS_SUCCESS;
}

HLV_QUIC_STATUS _quicConnSetupServer(HLV_QUIC_CONNECTION* connection, const ngtcp2_pkt_hd& header,
                                     const sockaddr* local, socklen_t localLength,
                                     const sockaddr* remote, socklen_t remoteLength) {
  HLV_QUIC_STATUS status = _setupTls(connection);
  if (hlvQuicFailed(status)) return status;
  _setPath(connection, local, localLength, remote, remoteLength);
  ngtcp2_cid scid;
  scid.datalen = kCidLength;
  _randomBytes(scid.data, scid.datalen);
  ngtcp2_callbacks callbacks;
  _fillCallbacks(&callbacks, true);
  ngtcp2_settings settings;
  ngtcp2_transport_params params;
  _fillSettings(connection, &settings, &params);
  settings.token = header.token;
  params.original_dcid = header.dcid;
  // The ids change sides: the client's source id becomes the one we send to, and our new scid is
  // the one the client will send to.
  int rv = ngtcp2_conn_server_new(&connection->conn, &header.scid, &scid, &connection->path.path,
                                  header.version, &callbacks, &settings, &params, nullptr, connection);
  if (rv != 0) {
    connection->conn = nullptr;
    hlvLogError("quic: cannot accept the connection: %s", ngtcp2_strerror(rv));
    return HLV_QUIC_STATUS_INTERNAL_ERROR;
  }
  // Two routes from the start: the client keeps using the id it made up until it has our first
  // reply, and then turns to scid. Later ids are routed by _newConnectionId.
  _quicRouteAdd(connection->endpoint, connection, scid);
  _quicRouteAdd(connection->endpoint, connection, header.dcid);
  _afterCreate(connection);
  return HLV_QUIC_STATUS_SUCCESS;
}

void _quicConnReadPacket(HLV_QUIC_CONNECTION* connection, const sockaddr* remote,
                         socklen_t remoteLength, const uint8_t* data, size_t length) {
  if (!connection->conn || connection->state == _QuicConnState::Done) return;
  ngtcp2_path path = connection->path.path;
  path.remote.addr = const_cast<sockaddr*>(remote);
  path.remote.addrlen = remoteLength;
  // A connected socket hears from one peer only, so the known address is used. On a listener's
  // socket the sender's address is passed on, which is how ngtcp2 notices a client that has
  // changed its address.
  if (connection->endpoint->connectedSocket) path.remote = connection->path.path.remote;
  ngtcp2_pkt_info info{};
  // Noted before the read, since this very packet may confirm the handshake, and what the
  // handshake still owes must not be held back by _noteRead.
  bool confirmedBefore = connection->handshakeConfirmed;
  int rv;
  {
    _Depth depth(connection);
    rv = ngtcp2_conn_read_pkt(connection->conn, &path, &info, data, length, _quicNow());
  }
  if (rv != 0) {
    // The depth scope has closed by now, so _fail may write a close and delete the conn at once.
    _fail(connection, rv);
    return;
  }
  _noteRead(connection, confirmedBefore);
  _quicConnAfterCall(connection);
  // The work just run may have ended the connection and deleted the conn. Nothing is written here;
  // the new expiry tells the loop when to act.
  if (connection->conn) _refreshExpiry(connection);
}

// Also serves the end of a held acknowledgement, when ngtcp2 may have no timer due. The write at
// the end is what sends the acknowledgement, or the probe or keep-alive that a timer called for.
void _quicConnHandleExpiry(HLV_QUIC_CONNECTION* connection) {
  if (!connection->conn || connection->state == _QuicConnState::Done) return;
  int rv;
  {
    _Depth depth(connection);
    rv = ngtcp2_conn_handle_expiry(connection->conn, _quicNow());
  }
  if (rv != 0) {
    _fail(connection, rv);
    return;
  }
  _quicConnAfterCall(connection);
  _quicConnWrite(connection);
}

void _quicConnWrite(HLV_QUIC_CONNECTION* connection, bool callerThread) {
  // Numbers reserved on other threads become open streams before sendList is looked at. On a
  // caller's thread a stream that cannot open must not be ended, as that would deliver events
  // there.
  _quicConnOpenStarted(connection, !callerThread);
  if (!connection->conn || connection->state == _QuicConnState::Done) return;
  if (!callerThread && _holdsAck(connection)) return;
  connection->readsSinceWrite = 0;
  connection->ackHoldUntil = 0;
  _QuicEndpoint* endpoint = connection->endpoint;
  // Every blocked stream is tried again at each write: credit for the whole connection can grow
  // without a callback for the stream that was waiting for it.
  for (HLV_QUIC_STREAM* stream : connection->sendList) stream->blocked = false;
  if (!connection->sendList.empty() || _quicNow() >= connection->peerGrantDeadline) _grantPeerStreams(connection);

  size_t payload = ngtcp2_conn_get_path_max_tx_udp_payload_size(connection->conn);
  const _QuicProfile& profile = *endpoint->profile;
  // A payload of 1200 gives 65000 / 1200 = 54 datagrams at most, fewer if the profile says so. On
  // loopback, 65000 / 65507 gives 0, raised to 1, so each datagram goes out alone.
  size_t batchMax = std::max<size_t>(1, std::min<size_t>(profile.datagramsPerSend, kGsoBytesMax / payload));
  if (endpoint->txBuffer.size() < batchMax * payload) endpoint->txBuffer.resize(batchMax * payload);
  uint8_t* buffer = endpoint->txBuffer.data();
  size_t batchBytes = 0, batchCount = 0, segment = 0;
  auto flush = [&] {
    endpoint->sendPacket(reinterpret_cast<const sockaddr*>(&connection->path.remote_addrbuf),
                         connection->path.path.remote.addrlen, buffer, batchBytes, segment);
    batchBytes = batchCount = segment = 0;
  };

  ngtcp2_tstamp ts = _quicNow();
  ngtcp2_pkt_info info{};
  ngtcp2_path_storage ps;
  ngtcp2_path_storage_zero(&ps);
  int fatal = 0;
  // Only finished packets count. The rounds that continue without one still get somewhere, by
  // taking bytes, marking the stream blocked or emptying its queue, so the loop comes to an end.
  for (unsigned packets = 0; packets < profile.packetsPerWrite;) {
    HLV_QUIC_STREAM* stream = _nextWriter(connection);
    ngtcp2_vec vecs[kVecsPerWrite];
    size_t vecCount = 0;
    // Lets ngtcp2 keep a packet open for more stream data, so that several small sends can share a
    // datagram. When no stream has data, the id of -1 asks for whatever else is due and completes
    // an open packet.
    uint32_t flags = NGTCP2_WRITE_STREAM_FLAG_MORE;
    int64_t streamId = -1;
    if (stream) {
      streamId = stream->id;
      _QuicSend& send = stream->unsent.front();
      for (size_t i = send.vecIndex; i < send.vecs.size() && vecCount < kVecsPerWrite; ++i) {
        vecs[vecCount] = send.vecs[i];
        // Only the first piece can be partly taken. With 20 of its 50 bytes gone, the base moves
        // up by 20 and 30 bytes are offered.
        if (i == send.vecIndex) {
          vecs[vecCount].base += send.vecOffset;
          vecs[vecCount].len -= send.vecOffset;
        }
        ++vecCount;
      }
      // FIN may go only with the last piece. A send of 20 pieces is offered as 16 without FIN, and
      // once those are taken, the other 4 with it.
      bool whole = send.vecs.size() - send.vecIndex == vecCount;
      if (send.fin && whole) flags |= NGTCP2_WRITE_STREAM_FLAG_FIN;
    }
    ngtcp2_ssize accepted = -1;
    ngtcp2_ssize written;
    {
      _Depth depth(connection);
      written = ngtcp2_conn_writev_stream(connection->conn, &ps.path, &info, buffer + batchBytes, payload,
                                          &accepted, flags, streamId, vecs, vecCount, ts);
    }
    if (written < 0) {
      // The bytes are in a packet that is not finished, so there is nothing to send yet. They must
      // be booked now, or the next round would offer them again.
      if (written == NGTCP2_ERR_WRITE_MORE) {
        _consume(stream, static_cast<size_t>(accepted), (flags & NGTCP2_WRITE_STREAM_FLAG_FIN) != 0);
        continue;
      }
      if (written == NGTCP2_ERR_STREAM_DATA_BLOCKED) {
        // Without the mark _nextWriter would pick the same stream again and again, and the loop
        // would not end.
        stream->blocked = true;
        continue;
      }
      if (written == NGTCP2_ERR_STREAM_SHUT_WR || written == NGTCP2_ERR_STREAM_NOT_FOUND) {
        if (callerThread) {
          // Its sends are given back on the I/O thread, which meets the
          // same refusal.
          connection->leftToLoop = true;
          break;
        }
        // The stream was reset: what is left will never go out.
        _refuseUnsent(stream);
        continue;
      }
      fatal = static_cast<int>(written);
      break;
    }
    // accepted stays negative when the packet held nothing of this stream. Zero counts, as it can
    // stand for a bare FIN.
    if (stream && accepted >= 0) {
      _consume(stream, static_cast<size_t>(accepted), (flags & NGTCP2_WRITE_STREAM_FLAG_FIN) != 0);
    }
    // Nothing more is due, or congestion control and pacing allow no more for now.
    if (written == 0) break;
    ++packets;
    // The first packet sets the size for the batch. With a payload of 1200, packets of 1200, 1200
    // and 700 go out as one batch of 3100 bytes with segment 1200, while a first packet of 700
    // goes alone. A batch thus stays open only at full payload size, and a later packet is never
    // longer than segment.
    if (batchCount == 0) segment = static_cast<size_t>(written);
    batchBytes += static_cast<size_t>(written);
    ++batchCount;
    // Segmentation offload wants equal datagrams; a shorter one ends the batch.
    if (static_cast<size_t>(written) < segment || (batchCount == 1 && static_cast<size_t>(written) < payload) ||
        batchCount >= batchMax) {
      flush();
    }
    // Fairness between streams: the one just served goes to the back.
    if (stream && !connection->sendList.empty() && connection->sendList.front() == stream) {
      connection->sendList.pop_front();
      connection->sendList.push_back(stream);
    }
  }
  if (batchBytes) flush();
  // _fail delivers events and deletes the conn, which is work for the I/O thread. The error is
  // kept for _quicConnResumeAfterCaller.
  if (fatal && callerThread) {
    connection->failedWrite = fatal;
    connection->leftToLoop = true;
    return;
  }
  if (fatal) {
    _fail(connection, fatal);
    return;
  }
  // Tells ngtcp2's pacing when these packets left, with the same time they were written under.
  ngtcp2_conn_update_pkt_tx_time(connection->conn, ts);
  _pruneSendList(connection);
  if (callerThread) {
    // Callbacks during the write may have queued work. Its handlers must run on the I/O thread, so
    // it is left where it is and only flagged.
    bool events = !connection->deferred.empty() || !connection->pendingEvents.empty() || connection->shutdownQueued;
    if (events) connection->leftToLoop = true;
  } else {
    _quicConnAfterCall(connection);
  }
  if (connection->conn) _refreshExpiry(connection);
}

// Gives the deadline to wait for after a write on a caller's thread. With nothing left to send, an
// expiry 1 ms away and a probe timeout of 30 ms, the result is 30 ms from now.
ngtcp2_tstamp _quicConnDeadlineAfterCaller(HLV_QUIC_CONNECTION* connection) {
  if (!connection->conn) return connection->expiry;
  if (!connection->sendList.empty()) return connection->expiry;  // paced or blocked: its timer counts
  // Everything went out: a pacing tick has nothing to release, and the one
  // timer the write added is the loss timer of what it sent.
  return std::max(connection->expiry, _quicNow() + ngtcp2_conn_get_pto(connection->conn));
}

void _quicConnResumeAfterCaller(HLV_QUIC_CONNECTION* connection) {
  if (!connection->leftToLoop) return;
  // While this flag is set, _quicStreamSendFromCaller turns callers away, so no further write on a
  // caller's thread comes before the work that was left. Both marks are reset before the work
  // runs, so it is done once.
  connection->leftToLoop = false;
  int failed = connection->failedWrite;
  connection->failedWrite = 0;
  if (failed) {
    _fail(connection, failed);
    return;
  }
  _quicConnAfterCall(connection);
}

void _quicConnShutdown(HLV_QUIC_CONNECTION* connection, uint64_t errorCode) {
  if (connection->state == _QuicConnState::Done || connection->state == _QuicConnState::Closing) return;
  if (connection->ngtcp2Depth > 0) {
    // Handled by _quicConnAfterCall. If it is asked for again before then, the last error code
    // counts.
    connection->shutdownQueued = true;
    connection->shutdownErrorCode = errorCode;
    return;
  }
  if (connection->conn) {
    ngtcp2_connection_close_error close;
    ngtcp2_connection_close_error_default(&close);
    ngtcp2_connection_close_error_set_application_error(&close, errorCode, nullptr, 0);
    _sendClose(connection, close);
  }
  _end(connection, _EndKind::Local, HLV_QUIC_STATUS_SUCCESS, errorCode);
}

// The end for an owner that has let go. Unlike _quicConnShutdown it goes ahead in the Closing
// state too; the peer is told code 0, and no shutdown event is raised.
void _quicConnAbandon(HLV_QUIC_CONNECTION* connection) {
  if (connection->state == _QuicConnState::Done) return;
  if (connection->conn) {
    ngtcp2_connection_close_error close;
    ngtcp2_connection_close_error_default(&close);
    ngtcp2_connection_close_error_set_application_error(&close, 0, nullptr, 0);
    _sendClose(connection, close);
  }
  _end(connection, _EndKind::Silent, HLV_QUIC_STATUS_ABORTED, 0);
}

void _quicConnCollectStreams(HLV_QUIC_CONNECTION* connection) {
  for (auto it = connection->streams.begin(); it != connection->streams.end();) {
    HLV_QUIC_STREAM* stream = *it;
    // All three are needed: the application holds the pointer until it closes the stream, ngtcp2
    // holds it as user data while the stream is live, and layerDone says that the final
    // bookkeeping is over.
    if (stream->appClosed && stream->layerDone && !stream->live) {
      if (stream->inSendList) {
        auto& list = connection->sendList;
        list.erase(std::remove(list.begin(), list.end(), stream), list.end());
      }
      it = connection->streams.erase(it);
      delete stream;
    } else {
      ++it;
    }
  }
}

void _quicConnFree(HLV_QUIC_CONNECTION* connection) {
  _releaseTransport(connection);
  // A stream opened on another thread may not have reached the streams set yet. Without this step
  // it would not be deleted with the others.
  _quicConnAdoptStreams(connection);
  for (HLV_QUIC_STREAM* stream : connection->streams) delete stream;
  connection->streams.clear();
  delete connection;
}

// Answers the starts that hlvQuicStreamStart does not settle itself. A stream already numbered or
// finished, or a handshake still under way, gives INVALID_STATE; a connection that is closing or
// gone gives ABORTED.
HLV_QUIC_STATUS _quicStreamStartNow(HLV_QUIC_STREAM* stream) {
  HLV_QUIC_CONNECTION* connection = stream->connection;
  _quicConnAdoptStreams(connection);
  if (stream->id >= 0 || stream->layerDone || stream->appClosed) return HLV_QUIC_STATUS_INVALID_STATE;
  if (connection->state == _QuicConnState::Closing || connection->state == _QuicConnState::Done ||
      !connection->conn) {
    return HLV_QUIC_STATUS_ABORTED;
  }
  if (connection->state != _QuicConnState::Connected) return HLV_QUIC_STATUS_INVALID_STATE;
  HLV_QUIC_STATUS status = _quicStreamReserve(stream);
  if (hlvQuicFailed(status)) return status;
  _quicConnOpenStarted(connection);
  // _quicConnOpenStarted does not report on single streams, but one that failed to open was ended
  // there and is not live.
  return stream->live ? HLV_QUIC_STATUS_SUCCESS : HLV_QUIC_STATUS_INTERNAL_ERROR;
}

HLV_QUIC_STATUS _quicStreamReserve(HLV_QUIC_STREAM* stream) {
  HLV_QUIC_CONNECTION* connection = stream->connection;
  std::lock_guard lock(connection->startMutex);
  if (stream->id >= 0) return HLV_QUIC_STATUS_INVALID_STATE;
  if (connection->ended) return HLV_QUIC_STATUS_ABORTED;
  if (connection->localStreamsStarted >= connection->localStreamLimit) return HLV_QUIC_STATUS_STREAM_LIMIT_REACHED;
  // Bidirectional stream numbers of one side go up by four: 0, 4, 8 ... for
  // the client, 1, 5, 9 ... for the server.
  stream->id = static_cast<int64_t>(4 * connection->localStreamsStarted + (connection->server ? 1 : 0));
  connection->localStreamsStarted++;
  // Filed under the same lock that gave the number, so the queue is in the order of the numbers.
  // ngtcp2 counts up by itself when streams are opened, and another order would give them
  // different ids from those handed out.
  connection->startsToOpen.push_back(stream);
  _updateStreamsAvailableLocked(connection);
  return HLV_QUIC_STATUS_SUCCESS;
}

namespace {

// A started stream that cannot open (the connection ended first): it ends as
// the connection's other streams did.
void _endUnopenedStream(HLV_QUIC_STREAM* stream) {
  HLV_QUIC_CONNECTION* connection = stream->connection;
  _finishSends(stream, false);
  if (!stream->appClosed && !connection->appClosed) {
    HLV_QUIC_STREAM_EVENT event{};
    event.type = HLV_QUIC_STREAM_EVENT_SHUTDOWN_COMPLETE;
    // If the connection is still up, only this stream failed, and its owner is told so.
    event.shutdownComplete.connectionShutdown = connection->state != _QuicConnState::Connected;
    stream->deliver(&event);
  }
  stream->layerDone = true;
}

}  // namespace

bool _quicConnOpenStarted(HLV_QUIC_CONNECTION* connection, bool mayEnd) {
  // Called at every write: nothing is allocated while no stream waits.
  std::vector<HLV_QUIC_STREAM*> ready;
  {
    // The lock covers only the taking. Ending a stream below delivers events, and a handler that
    // opens or starts a stream needs the same mutex.
    std::lock_guard lock(connection->startMutex);
    if (connection->startsToOpen.empty()) return true;
    ready.assign(connection->startsToOpen.begin(), connection->startsToOpen.end());
    connection->startsToOpen.clear();
  }
  _quicConnAdoptStreams(connection);
  for (auto it = ready.begin(); it != ready.end(); ++it) {
    HLV_QUIC_STREAM* stream = *it;
    if (stream->layerDone) continue;  // ended with its connection meanwhile
    int64_t id = -1;
    int rv = NGTCP2_ERR_INVALID_STATE;
    if (connection->conn && connection->state == _QuicConnState::Connected) {
      rv = ngtcp2_conn_open_bidi_stream(connection->conn, &id, stream);
    }
    // This stream and those after it go back for the I/O thread to deal with. The ones before it
    // in this round are open and stay so.
    if (rv != 0 && !mayEnd) {
      // Back in front of any started since, in their order.
      std::lock_guard lock(connection->startMutex);
      connection->startsToOpen.insert(connection->startsToOpen.begin(), it, ready.end());
      return false;
    }
    if (rv != 0) {
      if (connection->state == _QuicConnState::Connected) {
        hlvLogError("quic: cannot open stream %lld: %s", static_cast<long long>(stream->id.load()), ngtcp2_strerror(rv));
      }
      _endUnopenedStream(stream);
      continue;
    }
    stream->id = id;  // the same number, as ngtcp2 counts like the books do
    stream->live = true;
    _quicStreamQueueForSend(stream);
  }
  return true;
}

namespace {

// After a FIN nothing may follow on a stream, whether it came with a send or from a graceful
// shutdown.
bool _refusesSends(const HLV_QUIC_STREAM* stream) {
  return stream->appClosed || stream->layerDone || !stream->live || stream->finQueued;
}

}  // namespace

void _quicStreamTakeSend(HLV_QUIC_STREAM* stream, _QuicSend send) {
  bool refused = _refusesSends(stream);
  bool empty = send.vecs.empty() && !send.fin;
  if (refused || empty) {
    // An empty send without FIN has no byte that could be acknowledged, so it completes at once
    // and not as canceled. A refused one is marked canceled.
    _giveBack(stream, send.context, refused);
    return;
  }
  for (const ngtcp2_vec& vec : send.vecs) stream->queuedOffset += vec.len;
  // Offsets run over the whole stream: sends of 100 and 50 bytes end at 100 and 150.
  // _ackedStreamData compares these ends with the acknowledged offset to tell which sends are
  // complete.
  send.endOffset = stream->queuedOffset;
  stream->finQueued = send.fin;
  stream->unsent.push_back(std::move(send));
  _quicStreamQueueForSend(stream);
}

bool _quicStreamSendFromCaller(HLV_QUIC_STREAM* stream, _QuicSend& send) {
  HLV_QUIC_CONNECTION* connection = stream->connection;
  // Work left for the I/O thread, or an event not yet delivered, has to come before this send, so
  // the caller is turned away and the send takes the queue.
  bool quiet = connection->conn && connection->state == _QuicConnState::Connected && !connection->leftToLoop &&
               connection->deferred.empty() && connection->pendingEvents.empty() && !connection->shutdownQueued;
  if (!quiet || !_quicConnOpenStarted(connection, false)) return false;
  // _quicStreamTakeSend would answer these cases with an event on this thread. Returning false
  // with send untouched leaves that to the I/O thread.
  if (_refusesSends(stream) || (send.vecs.empty() && !send.fin)) return false;
  _quicStreamTakeSend(stream, std::move(send));
  _quicConnWrite(connection, true);
  return true;
}

void _quicConnAdoptStreams(HLV_QUIC_CONNECTION* connection) {
  std::vector<HLV_QUIC_STREAM*> opened;
  {
    std::lock_guard lock(connection->startMutex);
    if (connection->openedStreams.empty()) return;
    // Swapped out under the lock and inserted after it is released; the mutex guards
    // openedStreams, not the streams set.
    opened.swap(connection->openedStreams);
  }
  connection->streams.insert(opened.begin(), opened.end());
}

void _quicConnMarkEnded(HLV_QUIC_CONNECTION* connection) {
  // hlvQuicStreamOpen tests the flag and files its stream under this same lock. A stream is thus
  // either filed before the mark, where the adoption that follows in _end finds it, or refused.
  std::lock_guard lock(connection->startMutex);
  connection->ended = true;
}

void _quicStreamQueueForSend(HLV_QUIC_STREAM* stream) {
  // A stream is listed at most once, since a second entry would give it extra turns and leave a
  // pointer behind when one is removed. Unless it is live and has data there is nothing to list it
  // for.
  if (stream->inSendList || !stream->live || stream->unsent.empty()) return;
  stream->inSendList = true;
  stream->connection->sendList.push_back(stream);
}

void _quicStreamShutdownNow(HLV_QUIC_STREAM* stream, uint32_t flags, uint64_t errorCode) {
  HLV_QUIC_CONNECTION* connection = stream->connection;
  // A stream may have its number but not be open yet. It has to be opened first, or the test for
  // live below would drop the shutdown.
  _quicConnOpenStarted(connection);
  if (!stream->live || !connection->conn) return;
  if (connection->ngtcp2Depth > 0) {
    // The deferred run starts from the top and tests live and conn again, as both may have changed
    // by then.
    connection->deferred.push_back([stream, flags, errorCode] { _quicStreamShutdownNow(stream, flags, errorCode); });
    return;
  }
  bool abortSend = flags & HLV_QUIC_STREAM_SHUTDOWN_ABORT_SEND;
  bool abortReceive = flags & HLV_QUIC_STREAM_SHUTDOWN_ABORT_RECEIVE;
  // When both are asked for, aborting wins over a graceful end, as data given back cannot be
  // followed by a FIN.
  if (abortSend) {
    ngtcp2_conn_shutdown_stream_write(connection->conn, stream->id, errorCode);
    _refuseUnsent(stream);
  } else if (flags & HLV_QUIC_STREAM_SHUTDOWN_GRACEFUL && !stream->finQueued) {
    // A graceful end is a send without bytes that carries only FIN. It queues behind the data, so
    // all earlier sends go out first, and its end offset equals theirs: after 150 queued bytes it
    // is 150.
    _QuicSend send;
    send.fin = true;
    send.endOffset = stream->queuedOffset;
    stream->finQueued = true;
    stream->unsent.push_back(std::move(send));
    _quicStreamQueueForSend(stream);
  }
  if (abortReceive) ngtcp2_conn_shutdown_stream_read(connection->conn, stream->id, errorCode);
}

// Marks the stream as closed and starts its end, but deletes nothing. Starts still waiting are
// opened first, so that a stream already numbered is aborted through ngtcp2 and the count of
// numbers stays in step.
void _quicStreamCloseNow(HLV_QUIC_STREAM* stream) {
  _quicConnOpenStarted(stream->connection);
  _quicConnAdoptStreams(stream->connection);
  if (stream->appClosed) return;
  stream->appClosed = true;
  if (stream->layerDone) return;
  if (stream->live) {
    _quicStreamShutdownNow(stream, HLV_QUIC_STREAM_SHUTDOWN_ABORT, 0);
    // Sends still queued (when the abort waits for the current ngtcp2 call)
    // are given back now, as promised to the owner.
    _finishSends(stream, false);
  } else {
    // The stream is not open in ngtcp2, so no _streamClose will come for it. layerDone is set here
    // instead, or _quicConnCollectStreams would never delete it.
    _finishSends(stream, false);
    stream->layerDone = true;
  }
}
