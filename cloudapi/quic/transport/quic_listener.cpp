// The server side: a bound UDP port whose I/O thread accepts connections
// and routes datagrams to them by connection ID.
#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstring>

#include "cloudapi/quic/transport/quic_internal.h"
#include "halvex/core/log.h"

// The key is the ID's raw bytes with an explicit length, because a connection ID is binary and may
// contain zero bytes: an 8-byte ID always gives an 8-character key. Adding an ID that is already
// routed points it at the new connection. The map belongs to the I/O thread and takes no lock
// here.
void _quicRouteAdd(_QuicEndpoint* endpoint, HLV_QUIC_CONNECTION* connection, const ngtcp2_cid& cid) {
  std::string key(reinterpret_cast<const char*>(cid.data), cid.datalen);
  endpoint->routes[key] = connection;
}

// Builds the same key as _quicRouteAdd; an ID that has no route is ignored.
void _quicRouteRemove(_QuicEndpoint* endpoint, const ngtcp2_cid& cid) {
  endpoint->routes.erase(std::string(reinterpret_cast<const char*>(cid.data), cid.datalen));
}

void _quicListenerAccept(_QuicEndpoint* endpoint, const sockaddr* remote, socklen_t remoteLength,
                         const uint8_t* data, size_t length) {
  ngtcp2_pkt_hd header{};
  // Anything but a well-formed client Initial is dropped without a word.
  if (ngtcp2_accept(&header, data, length) != 0) return;
  HLV_QUIC_LISTENER* listener = endpoint->listener;
  auto* connection = new (std::nothrow) HLV_QUIC_CONNECTION();
  if (!connection) return;
  connection->registration = listener->registration;
  connection->endpoint = endpoint;
  connection->server = true;
  connection->config = listener->config;
  // Runs before the connection is counted or listed, so a failure here has only the object itself
  // to free.
  HLV_QUIC_STATUS status = _quicConnSetupServer(connection, header, reinterpret_cast<sockaddr*>(&endpoint->local),
                                                endpoint->localLength, remote, remoteLength);
  if (hlvQuicFailed(status)) {
    _quicConnFree(connection);
    return;
  }
  // Counted from here on, so every later path owes the registration one _quicRegistrationRemove
  // for this connection.
  _quicRegistrationAdd(listener->registration);
  endpoint->connections.push_back(connection);
  HLV_QUIC_LISTENER_EVENT event{};
  event.type = HLV_QUIC_LISTENER_EVENT_NEW_CONNECTION;
  event.newConnection.connection = connection;
  // The application takes the connection by setting its callback before it returns; the next test
  // looks at nothing else.
  listener->callback(listener, listener->context, &event);
  if (!connection->callback) {
    // Not taken: the handshake is refused and the connection released.
    connection->appClosed = true;
    // The connection stays counted and in endpoint->connections at this point, so it must not be
    // freed directly here. With appClosed set, hlvQuicListenerClose does not shut it down again.
    _quicConnAbandon(connection);
    return;
  }
  // The first datagram is processed only now, so that events it raises already find the
  // application's callback.
  _quicConnReadPacket(connection, remote, remoteLength, data, length);
}

// Only prepares the listener: socket and thread come with hlvQuicListenerStart. Once the out
// pointer is known to be valid, every failure leaves it null.
HLV_QUIC_STATUS hlvQuicListenerOpen(HLV_QUIC_REGISTRATION* registration,
                                    HLV_QUIC_CONFIGURATION* configuration,
                                    HLV_QUIC_LISTENER_CALLBACK callback, void* context,
                                    HLV_QUIC_LISTENER** listener) {
  if (!listener) return HLV_QUIC_STATUS_INVALID_PARAMETER;
  *listener = nullptr;
  if (!registration || !configuration || !callback) return HLV_QUIC_STATUS_INVALID_PARAMETER;
  if (!configuration->config->tls || !configuration->config->tls->server) {
    hlvLogError("quic: a listener needs a server credential");
    return HLV_QUIC_STATUS_INVALID_STATE;
  }
  auto* made = new (std::nothrow) HLV_QUIC_LISTENER();
  if (!made) return HLV_QUIC_STATUS_OUT_OF_MEMORY;
  made->registration = registration;
  // Shares ownership of the settings and credentials, so they outlive the configuration handle if
  // need be.
  made->config = configuration->config;
  made->callback = callback;
  made->context = context;
  // The listener counts as a live object itself, until the end of hlvQuicListenerClose.
  _quicRegistrationAdd(registration);
  *listener = made;
  return HLV_QUIC_STATUS_SUCCESS;
}

// The endpoint stays in a local until everything has succeeded, so a failed start, say on a port
// in use, leaves the listener unstarted and it may be tried again. After a success a second start
// is refused.
HLV_QUIC_STATUS hlvQuicListenerStart(HLV_QUIC_LISTENER* listener, const char* address, uint16_t port) {
  if (!listener || !address) return HLV_QUIC_STATUS_INVALID_PARAMETER;
  if (listener->endpoint) return HLV_QUIC_STATUS_INVALID_STATE;
  sockaddr_storage bound{};
  socklen_t boundLength = 0;
  auto* v4 = reinterpret_cast<sockaddr_in*>(&bound);
  auto* v6 = reinterpret_cast<sockaddr_in6*>(&bound);
  // A definite address: the connections' local address is the bound one.
  if (inet_pton(AF_INET, address, &v4->sin_addr) == 1) {
    v4->sin_family = AF_INET;
    v4->sin_port = htons(port);
    boundLength = sizeof *v4;
  } else if (inet_pton(AF_INET6, address, &v6->sin6_addr) == 1) {
    v6->sin6_family = AF_INET6;
    v6->sin6_port = htons(port);
    boundLength = sizeof *v6;
  } else {
    hlvLogError("quic: the listener address %s is not an address literal", address);
    return HLV_QUIC_STATUS_ADDRESS_FAILURE;
  }
  auto endpoint = std::make_unique<_QuicEndpoint>();
  endpoint->registration = listener->registration;
  endpoint->listener = listener;
  endpoint->profile = &_quicProfile(listener->registration->profile);
  // No connect address: one socket serves all peers.
  HLV_QUIC_STATUS status = endpoint->openSocket(reinterpret_cast<sockaddr*>(&bound), boundLength, nullptr,
                                                0, listener->config->settings.udpBufferBytes);
  if (hlvQuicFailed(status)) return status;
  status = endpoint->startThread("QUIC_LISTENER");
  if (hlvQuicFailed(status)) return status;
  const sockaddr* local = reinterpret_cast<const sockaddr*>(&endpoint->local);
  // Read from the endpoint's address and not from the argument, since port 0 leaves the choice to
  // the system.
  listener->port = ntohs(local->sa_family == AF_INET ? reinterpret_cast<const sockaddr_in*>(local)->sin_port
                                                     : reinterpret_cast<const sockaddr_in6*>(local)->sin6_port);
  listener->endpoint = std::move(endpoint);
  return HLV_QUIC_STATUS_SUCCESS;
}

// Gives 0 for a null listener and for one not started.
uint16_t hlvQuicListenerPort(HLV_QUIC_LISTENER* listener) { return listener ? listener->port : 0; }

void hlvQuicListenerClose(HLV_QUIC_LISTENER* listener) {
  if (!listener) return;
  _QuicEndpoint* endpoint = listener->endpoint.get();
  if (endpoint) {
    // Waits until the task has run, so the shutdowns are issued before the join below.
    endpoint->call([endpoint] {
      endpoint->stopRequested = true;
      // Iterates over a copy, so that a shutdown that alters the endpoint's list cannot invalidate
      // the loop.
      std::vector<HLV_QUIC_CONNECTION*> open(endpoint->connections);
      for (HLV_QUIC_CONNECTION* connection : open) {
        if (!connection->appClosed) _quicConnShutdown(connection, 0);
      }
    });
    // After the join no I/O thread is left to touch the connections, so they can be freed from
    // this one.
    endpoint->join();
    // Each connection still listed gives back its own count: with two left, the registration drops
    // by two here and by one more for the listener.
    for (HLV_QUIC_CONNECTION* connection : endpoint->connections) {
      _quicConnFree(connection);
      _quicRegistrationRemove(listener->registration, nullptr);
    }
    endpoint->connections.clear();
    listener->endpoint.reset();
  }
  // Copied out because the listener is gone before its count is given back.
  HLV_QUIC_REGISTRATION* registration = listener->registration;
  delete listener;
  _quicRegistrationRemove(registration, nullptr);
}
