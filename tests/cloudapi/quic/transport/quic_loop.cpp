#include "tests/cloudapi/quic/transport/quic_loop.h"

#include <dirent.h>

#include <cstring>

namespace {

void _logEvent(StreamLog* log, HLV_QUIC_STREAM_EVENT* event) {
  std::lock_guard lock(log->mutex);
  switch (event->type) {
    case HLV_QUIC_STREAM_EVENT_RECEIVE:
      for (uint32_t i = 0; i < event->receive.bufferCount; ++i) {
        log->received.append(reinterpret_cast<const char*>(event->receive.buffers[i].buffer),
                             event->receive.buffers[i].length);
      }
      if (event->receive.fin) log->fin = true;
      break;
    case HLV_QUIC_STREAM_EVENT_SEND_COMPLETE:
      delete static_cast<std::string*>(event->sendComplete.sendContext);
      (event->sendComplete.canceled ? log->sendsCanceled : log->sendsCompleted)++;
      break;
    case HLV_QUIC_STREAM_EVENT_PEER_SEND_ABORTED:
      log->peerSendAborted = true;
      log->abortCode = event->peerSendAborted.errorCode;
      break;
    case HLV_QUIC_STREAM_EVENT_PEER_RECEIVE_ABORTED:
      log->peerReceiveAborted = true;
      break;
    case HLV_QUIC_STREAM_EVENT_SHUTDOWN_COMPLETE:
      log->shutdownComplete = true;
      break;
  }
  log->changed.notify_all();
}

HLV_QUIC_STATUS _sendCopy(HLV_QUIC_STREAM* stream, const std::string& bytes, bool fin) {
  auto* copy = new std::string(bytes);
  HLV_QUIC_BUFFER buffer{static_cast<uint32_t>(copy->size()), reinterpret_cast<uint8_t*>(copy->data())};
  HLV_QUIC_STATUS status = hlvQuicStreamSend(stream, &buffer, copy->empty() ? 0 : 1,
                                             fin ? HLV_QUIC_SEND_FLAG_FIN : HLV_QUIC_SEND_FLAG_NONE, copy);
  if (hlvQuicFailed(status)) delete copy;
  return status;
}

}  // namespace

void _quicTestStreamCallback(HLV_QUIC_STREAM*, void* context, HLV_QUIC_STREAM_EVENT* event) {
  _logEvent(static_cast<StreamLog*>(context), event);
}

PeerClose peerCloseOf(const HLV_QUIC_CONNECTION_EVENT& event) {
  PeerClose close;
  close.errorCode = event.shutdownInitiatedByPeer.errorCode;
  close.closeType = event.shutdownInitiatedByPeer.closeType;
  close.reason = event.shutdownInitiatedByPeer.reason;
  return close;
}

int threadCount() {
  int count = 0;
  if (DIR* tasks = opendir("/proc/self/task")) {
    while (dirent* entry = readdir(tasks)) {
      if (entry->d_name[0] != '.') ++count;
    }
    closedir(tasks);
  }
  return count;
}

// ---------------------------------------------------------------------------

struct QuicEchoServer::StreamState {
  QuicEchoServer* server;
  std::shared_ptr<StreamLog> log;
};

QuicEchoServer::QuicEchoServer(HLV_QUIC_REGISTRATION* registration, const std::string& certificate,
                               const std::string& key, const Options& options)
    : options_(options) {
  HLV_QUIC_SETTINGS settings;
  hlvQuicSettingsDefaults(&settings);
  if (options.peerBidiStreamCount) settings.peerBidiStreamCount = options.peerBidiStreamCount;
  if (hlvQuicFailed(hlvQuicConfigurationOpen(registration, options.alpn.c_str(), &settings, &configuration_))) return;
  if (hlvQuicFailed(hlvQuicConfigurationLoadServerCredential(configuration_, certificate.c_str(), key.c_str()))) return;
  if (hlvQuicFailed(hlvQuicListenerOpen(registration, configuration_, onListener, this, &listener_))) return;
  if (hlvQuicFailed(hlvQuicListenerStart(listener_, "127.0.0.1", 0))) {
    hlvQuicListenerClose(listener_);
    listener_ = nullptr;
  }
}

QuicEchoServer::~QuicEchoServer() {
  hlvQuicListenerClose(listener_);
  hlvQuicConfigurationClose(configuration_);
}

uint16_t QuicEchoServer::port() const { return hlvQuicListenerPort(listener_); }

void QuicEchoServer::onListener(HLV_QUIC_LISTENER*, void* context, HLV_QUIC_LISTENER_EVENT* event) {
  auto* server = static_cast<QuicEchoServer*>(context);
  hlvQuicConnectionSetCallback(event->newConnection.connection, onConnection, server);
  std::lock_guard lock(server->mutex);
  server->connections++;
  server->changed.notify_all();
}

void QuicEchoServer::onConnection(HLV_QUIC_CONNECTION* connection, void* context,
                                  HLV_QUIC_CONNECTION_EVENT* event) {
  auto* server = static_cast<QuicEchoServer*>(context);
  switch (event->type) {
    case HLV_QUIC_CONNECTION_EVENT_CONNECTED:
      if (!server->options_.pushOnConnect.empty()) {
        auto* state = new StreamState{server, std::make_shared<StreamLog>()};
        HLV_QUIC_STREAM* stream = nullptr;
        if (hlvQuicFailed(hlvQuicStreamOpen(connection, onStream, state, &stream)) ||
            hlvQuicFailed(hlvQuicStreamStart(stream))) {
          hlvQuicStreamClose(stream);
          delete state;
          break;
        }
        {
          std::lock_guard lock(server->mutex);
          server->pushed = state->log;
        }
        _sendCopy(stream, server->options_.pushOnConnect, true);
      }
      break;
    case HLV_QUIC_CONNECTION_EVENT_PEER_STREAM_STARTED: {
      auto* state = new StreamState{server, std::make_shared<StreamLog>()};
      hlvQuicStreamSetCallback(event->peerStreamStarted.stream, onStream, state);
      std::lock_guard lock(server->mutex);
      server->streams.push_back(state->log);
      server->changed.notify_all();
      break;
    }
    case HLV_QUIC_CONNECTION_EVENT_SHUTDOWN_INITIATED_BY_PEER: {
      std::lock_guard lock(server->mutex);
      server->peerShutdowns++;
      server->lastPeerClose = peerCloseOf(*event);
      break;
    }
    case HLV_QUIC_CONNECTION_EVENT_SHUTDOWN_COMPLETE: {
      if (!event->shutdownComplete.appCloseInProgress) hlvQuicConnectionClose(connection);
      std::lock_guard lock(server->mutex);
      server->connectionsDone++;
      server->changed.notify_all();
      break;
    }
    default:
      break;
  }
}

void QuicEchoServer::onStream(HLV_QUIC_STREAM* stream, void* context, HLV_QUIC_STREAM_EVENT* event) {
  auto* state = static_cast<StreamState*>(context);
  _logEvent(state->log.get(), event);
  if (event->type == HLV_QUIC_STREAM_EVENT_RECEIVE && event->receive.fin && state->server->options_.echo) {
    std::string reply;
    {
      std::lock_guard lock(state->log->mutex);
      reply = state->log->received;
    }
    _sendCopy(stream, reply, true);
  }
  if (event->type == HLV_QUIC_STREAM_EVENT_SHUTDOWN_COMPLETE) {
    hlvQuicStreamClose(stream);
    delete state;
  }
}

// ---------------------------------------------------------------------------

QuicTestClient::QuicTestClient(HLV_QUIC_REGISTRATION* registration, const HLV_QUIC_SETTINGS* settings,
                               const std::string& alpn) {
  if (hlvQuicFailed(hlvQuicConfigurationOpen(registration, alpn.c_str(), settings, &configuration_))) return;
  if (hlvQuicFailed(hlvQuicConfigurationLoadClientCredential(configuration_))) return;
  hlvQuicConnectionOpen(registration, onConnection, this, &connection);
}

QuicTestClient::~QuicTestClient() {
  bool closedAlready;
  {
    std::lock_guard lock(mutex);
    closedAlready = closeOnShutdownComplete && shutdownComplete;
  }
  if (!closedAlready) hlvQuicConnectionClose(connection);
  hlvQuicConfigurationClose(configuration_);
}

HLV_QUIC_STATUS QuicTestClient::start(const std::string& host, uint16_t port) {
  return hlvQuicConnectionStart(connection, configuration_, host.c_str(), port);
}

bool QuicTestClient::waitConnected() {
  waitFor(mutex, changed, [&] { return connected || shutdownComplete; });
  std::lock_guard lock(mutex);
  return connected && !shutdownComplete;
}

bool QuicTestClient::waitShutdownComplete() {
  return waitFor(mutex, changed, [&] { return shutdownComplete; });
}

HLV_QUIC_STATUS QuicTestClient::openStream(Stream* stream) {
  stream->log = std::make_shared<StreamLog>();
  {
    std::lock_guard lock(mutex);
    ownLogs_.push_back(stream->log);
  }
  HLV_QUIC_STATUS status = hlvQuicStreamOpen(connection, _quicTestStreamCallback, stream->log.get(), &stream->handle);
  if (hlvQuicFailed(status)) return status;
  status = hlvQuicStreamStart(stream->handle);
  if (hlvQuicFailed(status)) {
    hlvQuicStreamClose(stream->handle);
    stream->handle = nullptr;
  }
  return status;
}

HLV_QUIC_STATUS QuicTestClient::send(const Stream& stream, const std::string& bytes, bool fin) {
  return _sendCopy(stream.handle, bytes, fin);
}

void QuicTestClient::closeStream(Stream& stream) {
  hlvQuicStreamClose(stream.handle);
  stream.handle = nullptr;
}

void QuicTestClient::onConnection(HLV_QUIC_CONNECTION* connection, void* context,
                                  HLV_QUIC_CONNECTION_EVENT* event) {
  auto* client = static_cast<QuicTestClient*>(context);
  std::unique_lock lock(client->mutex);
  switch (event->type) {
    case HLV_QUIC_CONNECTION_EVENT_CONNECTED:
      client->connected = true;
      break;
    case HLV_QUIC_CONNECTION_EVENT_SHUTDOWN_INITIATED_BY_TRANSPORT:
      client->transportShutdown = true;
      client->transportStatus = event->shutdownInitiatedByTransport.status;
      break;
    case HLV_QUIC_CONNECTION_EVENT_SHUTDOWN_INITIATED_BY_PEER:
      client->peerShutdown = true;
      client->peerClose = peerCloseOf(*event);
      break;
    case HLV_QUIC_CONNECTION_EVENT_STREAMS_AVAILABLE:
      client->streamsAvailableEvents++;
      break;
    case HLV_QUIC_CONNECTION_EVENT_PEER_STREAM_STARTED: {
      auto log = std::make_shared<StreamLog>();
      client->peerStreams.push_back(log);
      client->peerHandles_.push_back(event->peerStreamStarted.stream);
      hlvQuicStreamSetCallback(event->peerStreamStarted.stream, _quicTestStreamCallback, log.get());
      break;
    }
    case HLV_QUIC_CONNECTION_EVENT_SHUTDOWN_COMPLETE:
      client->shutdownComplete = true;
      if (client->closeOnShutdownComplete) {
        lock.unlock();
        hlvQuicConnectionClose(connection);
        lock.lock();
      }
      break;
  }
  client->changed.notify_all();
}
