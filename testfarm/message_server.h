// The loopback test farm's message servers: a TLS server that speaks the
// service's 48-byte-header protocol, and a plain-TCP server for the tray
// channel. Both decode with the client's own header and message code, answer
// TARVELON_MSG_TYPE_CLOUD_ONLINE_CHECK with status 1 unless told otherwise,
// hand every other type to the handler a test registered (status 2 when
// there is none), and record what they received.
//
// Test code only: never linked into the programs.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "tarvelon/protocol/header.h"

struct HLV_CONTAINER;
struct HLV_LIST;
class TempDir;

// One message the farm received.
struct TestFarmRequest {
  TARVELON_MSG_HEADER header{};  // host order, flags as they came
  std::array<uint8_t, TARVELON_MSG_HEADER_SIZE> rawHeader{};  // as on the wire
  std::vector<uint8_t> payload;  // after decompression
  uint64_t connection = 0;       // serial of the connection it came on (from 1)
  // The payload decoded as a container (the caller frees it), or null.
  HLV_CONTAINER* container() const;
};

// How the farm answers one request.
struct TestFarmReply {
  enum Compression { kLikeClient, kNever, kAlways };

  uint32_t type = 0;  // 0: the request's type
  uint32_t status = 1;
  uint32_t param2 = 0;
  std::vector<uint8_t> payload;
  Compression compression = kLikeClient;  // kLikeClient: zlib unless a bulk type
  // Scripted faults.
  bool noReply = false;       // read on without answering
  int64_t closeAfter = -1;    // send only this many bytes of the answer, then close
  uint32_t delayMs = 0;       // wait before answering (ends early when the farm stops)
  bool corruptCrc = false;    // a wrong, non-zero CRC in the header
  std::vector<uint8_t> raw;   // when set: exactly these bytes instead of an answer
  // When set: exactly these bytes, in turn, sent from where they lie (they
  // stay until the send returns); a bulk reply made around data it read.
  std::vector<std::span<const uint8_t>> inPlace;
  std::shared_ptr<const void> holds;  // what those bytes lie in, kept with the reply
  // A streamed answer: after the answer went out, called on the connection's
  // thread with a sender that writes one more reply of the request's type
  // (false once the connection failed); ends when it returns.
  using Sender = std::function<bool(const TestFarmReply&)>;
  std::function<void(const Sender&)> follow;

  static TestFarmReply withStatus(uint32_t status);
  // The container's / list's stream as payload (ownership stays the caller's).
  static TestFarmReply withContainer(HLV_CONTAINER* container, uint32_t status = 1);
  static TestFarmReply withList(HLV_LIST* list, uint32_t status = 1);
};

using TestFarmHandler = std::function<TestFarmReply(const TestFarmRequest&)>;

// A connection handed whole to a test's connection handler (the UDM packet
// stream and other framings).
class TestFarmConnection {
 public:
  virtual ~TestFarmConnection() = default;
  virtual bool readExact(void* buffer, size_t size) = 0;
  virtual bool writeAll(const void* bytes, size_t size) = 0;
};
using TestFarmConnectionHandler = std::function<void(TestFarmConnection&)>;
// A frame of another framing on a message connection: its first
// TARVELON_MSG_HEADER_SIZE bytes (already read) lack the message magic. The
// handler reads the rest of the frame and answers it; false closes the
// connection.
using TestFarmFrameHandler = std::function<bool(TestFarmConnection&, const uint8_t* first)>;

class TestFarmServer {
 public:
  virtual ~TestFarmServer();
  TestFarmServer(const TestFarmServer&) = delete;
  TestFarmServer& operator=(const TestFarmServer&) = delete;

  bool running() const { return port_ != 0; }
  uint16_t port() const { return port_; }
  const char* host() const { return "127.0.0.1"; }

  // Replaces the answer of one message type (246 included).
  void on(uint32_t type, TestFarmHandler handler);
  // Every connection accepted from now on goes to this handler instead of
  // the message loop.
  void onConnection(TestFarmConnectionHandler handler);
  // Frames without the message magic go to this handler (without one they
  // close the connection), so that one port serves both framings.
  void onForeignFrame(TestFarmFrameHandler handler);

  // What the farm received, in order. A type may keep only its first
  // `limit` requests (long runs such as benchmarks); receivedCount still
  // counts them all.
  std::vector<TestFarmRequest> received() const;
  size_t receivedCount(uint32_t type) const;
  void recordAtMost(uint32_t type, size_t limit);
  size_t connectionCount() const { return connections_.load(); }
  // Connections open now (a client that closes its end ends one).
  size_t openConnectionCount() const;
  // Closes the listener and every connection and joins their threads.
  void stop();

 protected:
  TestFarmServer();
  bool listenLoopback();
  void startAccepting();
  // Wraps an accepted socket; null drops it.
  virtual std::unique_ptr<TestFarmConnection> accept(int fd) = 0;

 private:
  void acceptLoop();
  void serve(int fd);
  void serveMessages(TestFarmConnection& connection);
  void reapFinishedLocked();
  TestFarmReply answer(const TestFarmRequest& request);
  bool waitUnlessStopped(uint32_t ms);

  int listener_ = -1;
  uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<size_t> connections_{0};
  mutable std::mutex mutex_;
  std::condition_variable stopped_;
  std::map<uint32_t, TestFarmHandler> handlers_;
  TestFarmConnectionHandler connectionHandler_;
  TestFarmFrameHandler frameHandler_;
  std::vector<TestFarmRequest> received_;
  std::map<uint32_t, size_t> receivedCounts_;  // every request, kept or not
  std::map<uint32_t, size_t> recordLimits_;
  std::vector<int> clientFds_;
  std::vector<std::thread> threads_;
  std::vector<std::thread::id> finished_;  // connection threads that have ended
  std::thread acceptThread_;
};

// The TLS message server, with a CA and server certificate made for the
// occasion in a temporary folder. By default the certificate names 127.0.0.1
// and localhost; altNames (a subjectAltName text such as
// "DNS:elsewhere.invalid") makes it name something else. The private keys
// leave the folder as soon as they are loaded; the folder, holding the CA
// file alone by then, goes with the server.
class TestFarmTlsServer : public TestFarmServer {
 public:
  explicit TestFarmTlsServer(const std::string& altNames = "");
  ~TestFarmTlsServer() override;

  // The CA file that signs the server's certificate.
  std::string caFile() const;
  // Makes the client trust this farm's CA (setting tls.ca_file).
  void trustForClient() const;

 protected:
  std::unique_ptr<TestFarmConnection> accept(int fd) override;

 private:
  void dropAllButCaFile();

  std::unique_ptr<TempDir> folder_;
  void* context_ = nullptr;  // SSL_CTX
};

// For programs that run TLS servers and may be ended by SIGINT or SIGTERM
// (benchmarks): call first in main, before any thread starts. Such a signal
// then removes the certificate folders of the TLS servers alive at that
// moment and ends the process as the signal would have.
void testFarmRemoveFoldersOnSignals();

// The plain-TCP tray-side server.
class TestFarmTrayServer : public TestFarmServer {
 public:
  TestFarmTrayServer();
  ~TestFarmTrayServer() override;

 protected:
  std::unique_ptr<TestFarmConnection> accept(int fd) override;
};
