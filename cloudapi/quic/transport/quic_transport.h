// QUIC transport: an event-driven layer over ngtcp2 and GnuTLS that owns the
// UDP socket, the timers and the packet loop, so that callers see only
// registrations, configurations, connections and streams.
//
// Objects
//   HLV_QUIC_REGISTRATION   an application's handle on the layer (name and
//                           execution profile). Closing it waits until every
//                           connection opened under it is gone and its I/O
//                           thread has been joined.
//   HLV_QUIC_CONFIGURATION  ALPN, settings and a credential: the client
//                           credential validates the server's chain and host
//                           name against the system store plus the CA file of
//                           the setting "tls.ca_file"; the server credential
//                           is a certificate chain file and a key file (PEM).
//   HLV_QUIC_CONNECTION     one QUIC connection. A client connection has an
//                           I/O thread of its own; the connections accepted
//                           by a listener share the listener's I/O thread.
//   HLV_QUIC_STREAM         one bidirectional stream.
//   HLV_QUIC_LISTENER       a UDP port that accepts connections (servers and
//                           the test farm).
//
// Threads
//   Every event of a connection, of its streams and of a listener runs on
//   the I/O thread that owns it. Any thread may call any function. Calls made
//   on that I/O thread (from inside a callback) act at once; calls from other
//   threads are handed to the I/O thread through its queue. Opening and
//   starting a stream of a connected connection, sends and shutdowns return
//   without waiting for that thread (a started stream takes the peer's credit
//   and its number at once); closes, and a start before the handshake is
//   done, wait for it.
//   A callback must not block for long: it holds up every connection of its
//   I/O thread.
//
// Handles
//   A handle stays valid until its Close call, whatever happened on the
//   network. After SHUTDOWN_COMPLETE the owner still calls Close (once). A
//   Close made inside that SHUTDOWN_COMPLETE callback is allowed and usual.
//   Close of a stream or connection that has not reported SHUTDOWN_COMPLETE
//   aborts it; no further event is delivered except SEND_COMPLETE (canceled)
//   for sends still outstanding, so every caller buffer is given back.
//   Closing a connection also releases the handles of its streams that the
//   owner has not closed; closing a listener releases those of its
//   connections.
//
// Status values are negative on failure (hlvQuicFailed), 0 on success.
// Every function is safe on a null handle (it returns
// HLV_QUIC_STATUS_INVALID_PARAMETER or does nothing).
#pragma once

#include <cstddef>
#include <cstdint>

struct HLV_QUIC_REGISTRATION;
struct HLV_QUIC_CONFIGURATION;
struct HLV_QUIC_CONNECTION;
struct HLV_QUIC_STREAM;
struct HLV_QUIC_LISTENER;

typedef int32_t HLV_QUIC_STATUS;

#define HLV_QUIC_STATUS_TABLE(X)                                                    \
  X(SUCCESS, 0, "success")                                                          \
  X(INVALID_PARAMETER, -1, "invalid parameter")                                     \
  X(INVALID_STATE, -2, "invalid state")                                             \
  X(OUT_OF_MEMORY, -3, "out of memory")                                             \
  /* The peer allows no further stream now; retry after STREAMS_AVAILABLE. */     \
  X(STREAM_LIMIT_REACHED, -4, "stream limit reached")                               \
  /* The connection is shutting down or gone. */                                    \
  X(ABORTED, -5, "aborted")                                                         \
  X(ADDRESS_FAILURE, -6, "host or address failure")                                 \
  X(SOCKET_FAILURE, -7, "socket failure")                                           \
  X(TLS_FAILURE, -8, "TLS failure")                                                 \
  /* The server's certificate chain or host name did not verify. */                \
  X(BAD_CERTIFICATE, -9, "bad certificate")                                         \
  X(ALPN_MISMATCH, -10, "no common application protocol")                           \
  X(CONNECTION_IDLE, -11, "idle time-out")                                          \
  X(HANDSHAKE_TIMEOUT, -12, "handshake time-out")                                   \
  X(CONNECTION_REFUSED, -13, "connection refused")                                  \
  X(PROTOCOL_ERROR, -14, "protocol error")                                          \
  X(INTERNAL_ERROR, -15, "internal error")

enum : int32_t {
#define HLV_QUIC_STATUS_ENUM(name, value, text) HLV_QUIC_STATUS_##name = value,
  HLV_QUIC_STATUS_TABLE(HLV_QUIC_STATUS_ENUM)
#undef HLV_QUIC_STATUS_ENUM
};

inline bool hlvQuicFailed(HLV_QUIC_STATUS status) { return status < 0; }
// A short English text for a status; never null.
const char* hlvQuicStatusText(HLV_QUIC_STATUS status);

// ---------------------------------------------------------------------------
// Registration

// How the packet loop of the registration's connections and listeners
// trades latency for throughput.
enum HLV_QUIC_EXECUTION_PROFILE {
  // The kernel's default socket buffers (a short queue) and small batches:
  // at most 64 packets written per turn, 8 datagrams per segmented send,
  // 2 receive rounds per turn, datagrams handed over one by one; CUBIC
  // congestion control.
  HLV_QUIC_PROFILE_LOW_LATENCY = 0,
  // Socket buffers of HLV_QUIC_SETTINGS.udpBufferBytes and large batches: up
  // to 512 packets written per turn, 64 datagrams per segmented send, 8
  // receive rounds per turn, and datagrams of one sender coalesced by the
  // kernel (UDP GRO) where it can; BBR v2 congestion control, whose window
  // follows the measured bandwidth. What the transfer clients use.
  HLV_QUIC_PROFILE_MAX_THROUGHPUT = 1,
};

HLV_QUIC_STATUS hlvQuicRegistrationOpen(const char* appName, HLV_QUIC_EXECUTION_PROFILE profile,
                                        HLV_QUIC_REGISTRATION** registration);
// Waits until every connection and listener of the registration is closed by
// its owner and their threads have ended. Configurations must be closed first
// or later; they do not hold the registration.
void hlvQuicRegistrationClose(HLV_QUIC_REGISTRATION* registration);

// ---------------------------------------------------------------------------
// Configuration

// Values of a configuration. hlvQuicSettingsDefaults fills every field from
// the settings table ("quic.*"); the caller then changes what it needs.
struct HLV_QUIC_SETTINGS {
  uint64_t idleTimeoutMs;         // silence after which the connection ends; 0 none
  uint64_t keepAliveIntervalMs;   // a PING after this much silence; 0 none
  uint64_t handshakeTimeoutMs;    // the handshake must finish within it
  uint64_t initialRttMs;          // first RTT estimate before any sample
  uint32_t peerBidiStreamCount;   // streams the peer may have open towards us at once
  uint64_t streamReceiveWindow;   // per-stream flow-control window (bytes)
  uint64_t connectionReceiveWindow;  // connection flow-control window (bytes)
  uint32_t udpBufferBytes;        // SO_RCVBUF / SO_SNDBUF asked of the kernel
                                  // (maximum-throughput profile only)
  uint32_t maxUdpPayload;         // largest UDP payload sent through a network
                                  // (a loopback path takes its interface's MTU)
};
void hlvQuicSettingsDefaults(HLV_QUIC_SETTINGS* settings);

// alpn: one protocol name (for example "tarvelon-quic"); settings: null for
// the defaults. The configuration copies both.
HLV_QUIC_STATUS hlvQuicConfigurationOpen(HLV_QUIC_REGISTRATION* registration, const char* alpn,
                                         const HLV_QUIC_SETTINGS* settings,
                                         HLV_QUIC_CONFIGURATION** configuration);
// The configuration is shared by reference: connections started with it keep
// what they need, so it may be closed while they run.
void hlvQuicConfigurationClose(HLV_QUIC_CONFIGURATION* configuration);
// Makes the configuration a client one that verifies the server: system
// trust store plus the file of the setting "tls.ca_file" when it is set.
HLV_QUIC_STATUS hlvQuicConfigurationLoadClientCredential(HLV_QUIC_CONFIGURATION* configuration);
// Makes the configuration a server one with this chain and key (PEM files).
HLV_QUIC_STATUS hlvQuicConfigurationLoadServerCredential(HLV_QUIC_CONFIGURATION* configuration,
                                                         const char* certificatePath,
                                                         const char* keyPath);

// ---------------------------------------------------------------------------
// Connections

enum HLV_QUIC_CONNECTION_EVENT_TYPE {
  // The handshake is complete and the server verified (client) or the client
  // confirmed (server). Streams may be opened from now on.
  HLV_QUIC_CONNECTION_EVENT_CONNECTED = 0,
  // The layer ends the connection: idle time-out, handshake failure, bad
  // certificate, protocol error, lost socket. status tells which.
  HLV_QUIC_CONNECTION_EVENT_SHUTDOWN_INITIATED_BY_TRANSPORT = 1,
  // The peer closed the connection (CONNECTION_CLOSE): its error code, the
  // kind of that code and its reason phrase.
  HLV_QUIC_CONNECTION_EVENT_SHUTDOWN_INITIATED_BY_PEER = 2,
  // The last event of the connection; every stream has reported its own
  // SHUTDOWN_COMPLETE before it.
  HLV_QUIC_CONNECTION_EVENT_SHUTDOWN_COMPLETE = 3,
  // The peer opened a stream. The callback should give it a handler with
  // hlvQuicStreamSetCallback now; a stream left without one is aborted and
  // released by the layer. A stream given a handler is the application's, to
  // be closed with hlvQuicStreamClose (usually at its SHUTDOWN_COMPLETE).
  HLV_QUIC_CONNECTION_EVENT_PEER_STREAM_STARTED = 4,
  // The peer raised the number of bidirectional streams we may open.
  HLV_QUIC_CONNECTION_EVENT_STREAMS_AVAILABLE = 5,
};

// Whose error code a CONNECTION_CLOSE carries.
enum HLV_QUIC_CLOSE_TYPE {
  // A QUIC transport error: the peer's QUIC layer refused or ended the
  // connection (0x100 + a TLS alert during the handshake; 0x178 is "no
  // application protocol").
  HLV_QUIC_CLOSE_TRANSPORT = 0,
  // The peer application's own code (hlvQuicConnectionShutdown's errorCode).
  HLV_QUIC_CLOSE_APPLICATION = 1,
};

struct HLV_QUIC_CONNECTION_EVENT {
  HLV_QUIC_CONNECTION_EVENT_TYPE type;
  union {
    struct {
      HLV_QUIC_STATUS status;
      uint64_t errorCode;  // the QUIC error code sent to the peer
    } shutdownInitiatedByTransport;
    struct {
      uint64_t errorCode;
      HLV_QUIC_CLOSE_TYPE closeType;
      // The peer's reason phrase, control characters replaced by '?';
      // never null ("" when it gave none), valid during the callback only.
      const char* reason;
    } shutdownInitiatedByPeer;
    struct {
      bool handshakeCompleted;
      // The owner already called hlvQuicConnectionClose: it must not again.
      bool appCloseInProgress;
    } shutdownComplete;
    struct {
      HLV_QUIC_STREAM* stream;
    } peerStreamStarted;
    struct {
      uint64_t bidiCount;  // the peer's current limit of our open streams
    } streamsAvailable;
  };
};

// Returns nothing: events are reports, not questions.
typedef void (*HLV_QUIC_CONNECTION_CALLBACK)(HLV_QUIC_CONNECTION* connection, void* context,
                                             HLV_QUIC_CONNECTION_EVENT* event);

HLV_QUIC_STATUS hlvQuicConnectionOpen(HLV_QUIC_REGISTRATION* registration,
                                      HLV_QUIC_CONNECTION_CALLBACK callback, void* context,
                                      HLV_QUIC_CONNECTION** connection);
// Resolves host (name or address literal), opens the UDP socket, starts the
// I/O thread and the handshake. The host is also the name the server's
// certificate must carry. Success means the attempt is under way; the
// outcome arrives as CONNECTED or a SHUTDOWN_INITIATED event.
HLV_QUIC_STATUS hlvQuicConnectionStart(HLV_QUIC_CONNECTION* connection,
                                       HLV_QUIC_CONFIGURATION* configuration, const char* host,
                                       uint16_t port);
// Closes the connection gracefully (CONNECTION_CLOSE with errorCode as the
// application error); open streams are shut down and report
// SHUTDOWN_COMPLETE, then the connection does. Repeated calls do nothing.
void hlvQuicConnectionShutdown(HLV_QUIC_CONNECTION* connection, uint64_t errorCode);
// Releases the handle. Before SHUTDOWN_COMPLETE this ends the connection at
// once (no events after it). From any thread other than the connection's own
// I/O thread, a client connection's thread has ended when this returns; from
// inside a callback the thread ends right after the callback and
// hlvQuicRegistrationClose joins it.
void hlvQuicConnectionClose(HLV_QUIC_CONNECTION* connection);
// Changes the handler (used for connections accepted by a listener).
void hlvQuicConnectionSetCallback(HLV_QUIC_CONNECTION* connection,
                                  HLV_QUIC_CONNECTION_CALLBACK callback, void* context);

// The peer's limit on bidirectional streams we may open (its
// initial_max_streams_bidi, raised by MAX_STREAMS frames) and how many of
// them we may still open now. Both 0 before CONNECTED.
HLV_QUIC_STATUS hlvQuicConnectionGetStreamLimit(HLV_QUIC_CONNECTION* connection,
                                                uint64_t* peerLimit, uint64_t* available);
// The settings the connection runs with (those of its configuration).
HLV_QUIC_STATUS hlvQuicConnectionGetSettings(HLV_QUIC_CONNECTION* connection,
                                             HLV_QUIC_SETTINGS* settings);

// ---------------------------------------------------------------------------
// Streams

struct HLV_QUIC_BUFFER {
  uint32_t length;
  uint8_t* buffer;
};

enum HLV_QUIC_SEND_FLAGS : uint32_t {
  HLV_QUIC_SEND_FLAG_NONE = 0,
  // These bytes are the last of this side of the stream.
  HLV_QUIC_SEND_FLAG_FIN = 1,
};

enum HLV_QUIC_SHUTDOWN_FLAGS : uint32_t {
  // FIN after what was sent (no data of its own).
  HLV_QUIC_STREAM_SHUTDOWN_GRACEFUL = 1,
  HLV_QUIC_STREAM_SHUTDOWN_ABORT_SEND = 2,     // RESET_STREAM
  HLV_QUIC_STREAM_SHUTDOWN_ABORT_RECEIVE = 4,  // STOP_SENDING
  HLV_QUIC_STREAM_SHUTDOWN_ABORT = 6,
};

enum HLV_QUIC_STREAM_EVENT_TYPE {
  // Bytes of the peer, in order. All of them count as consumed when the
  // callback returns (the layer then extends the peer's flow-control credit).
  // The FIN flag may come with zero bytes.
  HLV_QUIC_STREAM_EVENT_RECEIVE = 0,
  // One hlvQuicStreamSend is over: every byte acknowledged by the peer, or
  // canceled (stream aborted or connection gone). The caller's buffers and
  // sendContext are free to release now.
  HLV_QUIC_STREAM_EVENT_SEND_COMPLETE = 1,
  // The peer reset its sending side (RESET_STREAM).
  HLV_QUIC_STREAM_EVENT_PEER_SEND_ABORTED = 2,
  // The peer asked us to stop sending (STOP_SENDING).
  HLV_QUIC_STREAM_EVENT_PEER_RECEIVE_ABORTED = 3,
  // The stream is over in both directions; the last event of the stream.
  HLV_QUIC_STREAM_EVENT_SHUTDOWN_COMPLETE = 4,
};

struct HLV_QUIC_STREAM_EVENT {
  HLV_QUIC_STREAM_EVENT_TYPE type;
  union {
    struct {
      uint64_t absoluteOffset;  // stream offset of the first byte
      uint64_t totalLength;     // bytes in all buffers
      const HLV_QUIC_BUFFER* buffers;
      uint32_t bufferCount;
      bool fin;
    } receive;
    struct {
      void* sendContext;
      bool canceled;
    } sendComplete;
    struct {
      uint64_t errorCode;
    } peerSendAborted;
    struct {
      uint64_t errorCode;
    } peerReceiveAborted;
    struct {
      bool connectionShutdown;  // ended because the connection ended
      // The owner already called hlvQuicStreamClose: it must not again.
      bool appCloseInProgress;
    } shutdownComplete;
  };
};

typedef void (*HLV_QUIC_STREAM_CALLBACK)(HLV_QUIC_STREAM* stream, void* context,
                                         HLV_QUIC_STREAM_EVENT* event);

// A new local bidirectional stream, not yet on the wire.
HLV_QUIC_STATUS hlvQuicStreamOpen(HLV_QUIC_CONNECTION* connection,
                                  HLV_QUIC_STREAM_CALLBACK callback, void* context,
                                  HLV_QUIC_STREAM** stream);
// Gives the stream its number. HLV_QUIC_STATUS_STREAM_LIMIT_REACHED when the
// peer allows no further stream now (the stream stays opened and may be
// started again, or closed); HLV_QUIC_STATUS_ABORTED when the connection is
// not (or no longer) connected. Waits for the I/O thread only while the
// connection is not connected.
HLV_QUIC_STATUS hlvQuicStreamStart(HLV_QUIC_STREAM* stream);
// Queues bytes. buffers[] is copied; the bytes it points to stay the caller's
// and must stay untouched until SEND_COMPLETE with this sendContext (the
// layer keeps them until the peer has acknowledged them). One send with FIN
// ends our side. A zero-length send with FIN is allowed. A failure returned
// here (stream not started, connection not connected) leaves the buffers
// with the caller and no event follows; a send the I/O thread cannot take
// any more (stream aborted, FIN already sent, connection gone) reports
// SEND_COMPLETE with canceled set.
HLV_QUIC_STATUS hlvQuicStreamSend(HLV_QUIC_STREAM* stream, const HLV_QUIC_BUFFER* buffers,
                                  uint32_t bufferCount, uint32_t flags, void* sendContext);
// Graceful (FIN) or abortive shutdown of one or both directions.
HLV_QUIC_STATUS hlvQuicStreamShutdown(HLV_QUIC_STREAM* stream, uint32_t flags,
                                      uint64_t errorCode);
// Releases the handle (see Handles above).
void hlvQuicStreamClose(HLV_QUIC_STREAM* stream);
void hlvQuicStreamSetCallback(HLV_QUIC_STREAM* stream, HLV_QUIC_STREAM_CALLBACK callback,
                              void* context);
// The QUIC stream number, or -1 before the stream started.
int64_t hlvQuicStreamId(HLV_QUIC_STREAM* stream);
// The connection the stream belongs to.
HLV_QUIC_CONNECTION* hlvQuicStreamConnection(HLV_QUIC_STREAM* stream);

// ---------------------------------------------------------------------------
// Listener (server side)

enum HLV_QUIC_LISTENER_EVENT_TYPE {
  // A client began a handshake. The callback sets the connection's handler
  // (hlvQuicConnectionSetCallback); CONNECTED follows when the handshake is
  // done. The handle is the application's, to be closed with
  // hlvQuicConnectionClose (usually at its SHUTDOWN_COMPLETE).
  HLV_QUIC_LISTENER_EVENT_NEW_CONNECTION = 0,
};

struct HLV_QUIC_LISTENER_EVENT {
  HLV_QUIC_LISTENER_EVENT_TYPE type;
  union {
    struct {
      HLV_QUIC_CONNECTION* connection;
    } newConnection;
  };
};

typedef void (*HLV_QUIC_LISTENER_CALLBACK)(HLV_QUIC_LISTENER* listener, void* context,
                                           HLV_QUIC_LISTENER_EVENT* event);

// configuration: a server configuration (hlvQuicConfigurationLoadServerCredential).
HLV_QUIC_STATUS hlvQuicListenerOpen(HLV_QUIC_REGISTRATION* registration,
                                    HLV_QUIC_CONFIGURATION* configuration,
                                    HLV_QUIC_LISTENER_CALLBACK callback, void* context,
                                    HLV_QUIC_LISTENER** listener);
// Binds address (for example "127.0.0.1") and port (0: an ephemeral port)
// and starts the listener's I/O thread.
HLV_QUIC_STATUS hlvQuicListenerStart(HLV_QUIC_LISTENER* listener, const char* address,
                                     uint16_t port);
// The bound port (0 before start).
uint16_t hlvQuicListenerPort(HLV_QUIC_LISTENER* listener);
// Stops accepting, ends every connection still open (their streams and
// connections report SHUTDOWN_COMPLETE first), joins the thread, releases
// the handle. Not to be called from the listener's own callbacks.
void hlvQuicListenerClose(HLV_QUIC_LISTENER* listener);
