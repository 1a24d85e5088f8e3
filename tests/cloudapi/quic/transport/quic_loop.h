// Loopback fixtures for the QUIC transport: an echo server on a listener and
// a client whose events are gathered for the test to wait on.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "cloudapi/quic/transport/quic_transport.h"
#include "tests/support/wait.h"

// Waits for a condition of the state the mutex guards, with a generous limit
// (loopback is fast; sanitizers and parallel test runs are not). The signal
// is not needed: the shared bounded wait polls.
template <typename Predicate>
bool waitFor(std::mutex& mutex, std::condition_variable&, Predicate predicate, int seconds = 20) {
  return waitUntil(
      [&] {
        std::lock_guard lock(mutex);
        return predicate();
      },
      std::chrono::seconds(seconds));
}

// Everything one stream reported.
struct StreamLog {
  std::mutex mutex;
  std::condition_variable changed;
  std::string received;
  bool fin = false;
  bool shutdownComplete = false;
  bool peerSendAborted = false;
  bool peerReceiveAborted = false;
  uint64_t abortCode = 0;
  int sendsCompleted = 0;
  int sendsCanceled = 0;
};

// What a peer's CONNECTION_CLOSE said.
struct PeerClose {
  uint64_t errorCode = 0;
  HLV_QUIC_CLOSE_TYPE closeType = HLV_QUIC_CLOSE_TRANSPORT;
  std::string reason;
};
PeerClose peerCloseOf(const HLV_QUIC_CONNECTION_EVENT& event);

// Server: echoes each stream's bytes back with FIN once the peer's FIN
// arrived, unless told otherwise.
class QuicEchoServer {
 public:
  struct Options {
    std::string alpn = "tarvelon-quic";
    uint32_t peerBidiStreamCount = 0;  // 0: the default
    bool echo = true;
    // Sent on a stream the server opens as soon as a client is connected.
    std::string pushOnConnect;
  };
  QuicEchoServer(HLV_QUIC_REGISTRATION* registration, const std::string& certificate,
                 const std::string& key, const Options& options);
  ~QuicEchoServer();
  uint16_t port() const;

  std::mutex mutex;
  std::condition_variable changed;
  int connections = 0;
  int connectionsDone = 0;
  int peerShutdowns = 0;
  PeerClose lastPeerClose;
  std::vector<std::shared_ptr<StreamLog>> streams;  // peer-opened, in order of arrival
  std::shared_ptr<StreamLog> pushed;                // the stream opened by the server

 private:
  struct StreamState;
  static void onListener(HLV_QUIC_LISTENER*, void*, HLV_QUIC_LISTENER_EVENT*);
  static void onConnection(HLV_QUIC_CONNECTION*, void*, HLV_QUIC_CONNECTION_EVENT*);
  static void onStream(HLV_QUIC_STREAM*, void*, HLV_QUIC_STREAM_EVENT*);

  Options options_;
  HLV_QUIC_CONFIGURATION* configuration_ = nullptr;
  HLV_QUIC_LISTENER* listener_ = nullptr;
};

// Client: one connection; streams made through it log into StreamLogs.
class QuicTestClient {
 public:
  QuicTestClient(HLV_QUIC_REGISTRATION* registration, const HLV_QUIC_SETTINGS* settings = nullptr,
                 const std::string& alpn = "tarvelon-quic");
  ~QuicTestClient();
  HLV_QUIC_STATUS start(const std::string& host, uint16_t port);
  // True once CONNECTED, false when the connection ended first.
  bool waitConnected();
  bool waitShutdownComplete();

  struct Stream {
    HLV_QUIC_STREAM* handle = nullptr;
    std::shared_ptr<StreamLog> log;
  };
  // Opens a stream; its status when it could not start.
  HLV_QUIC_STATUS openStream(Stream* stream);
  // Sends a copy of bytes (kept by the fixture until SEND_COMPLETE).
  HLV_QUIC_STATUS send(const Stream& stream, const std::string& bytes, bool fin);
  void closeStream(Stream& stream);

  HLV_QUIC_CONNECTION* connection = nullptr;
  std::mutex mutex;
  std::condition_variable changed;
  bool connected = false;
  bool shutdownComplete = false;
  bool transportShutdown = false;
  bool peerShutdown = false;
  PeerClose peerClose;
  HLV_QUIC_STATUS transportStatus = HLV_QUIC_STATUS_SUCCESS;
  int streamsAvailableEvents = 0;
  std::vector<std::shared_ptr<StreamLog>> peerStreams;
  // When set, the connection handle is closed inside SHUTDOWN_COMPLETE.
  bool closeOnShutdownComplete = false;

 private:
  static void onConnection(HLV_QUIC_CONNECTION*, void*, HLV_QUIC_CONNECTION_EVENT*);
  HLV_QUIC_CONFIGURATION* configuration_ = nullptr;
  std::vector<HLV_QUIC_STREAM*> peerHandles_;
  // Logs outlive the streams' last events (canceled sends at close).
  std::vector<std::shared_ptr<StreamLog>> ownLogs_;
};

void _quicTestStreamCallback(HLV_QUIC_STREAM* stream, void* context, HLV_QUIC_STREAM_EVENT* event);

// Threads of this process.
int threadCount();
