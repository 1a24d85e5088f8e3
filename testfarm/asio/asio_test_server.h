// The test farm's asio server on 127.0.0.1 (ephemeral ports): the message
// side with the validation handshake and scripted replies, and the TLS file
// server side. Everything runs on one I/O thread of its own.
//
// Scripted replies on the message side, by message id:
//   5006 request (code, text): answered under id 5006 with the text
//        "answer <code>:<text>" after a random pause of up to 3 ms, so that
//        concurrent requests are answered out of order. Code
//        kAsioTestUnknownNotify first sends a reply to a notify id nobody
//        holds; code kAsioTestDropConnection closes the connection instead.
//   5013/5018 approvals: the n-th ask of a transfer is answered with the
//        n-th of the approval delays as a u64 (seconds; 0 approves, a
//        negative value asks for an immediate retry); past the list an
//        empty body approves.
//   5023 listings of the folders set with setListing, in pages.
//   5014/5019 per-file uploads and downloads below the root folder.
// Files move with size and SHA-1 of the real file unless a fault is set.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "cloudapi/asio/message.h"
#include "cloudapi/asio/validation.h"

constexpr uint32_t kAsioTestUnknownNotify = 900;
constexpr uint32_t kAsioTestDropConnection = 901;
constexpr uint64_t kAsioTestUnknownNotifyOffset = 1000000;

enum class AsioTestFault {
  none,
  wrongHash,   // the last message carries another SHA-1
  wrongSize,   // the last message carries the size plus one
  failMidway,  // a download fails (5021) or an upload is refused (5016) after the first chunk
  shortFile,   // a download's last chunk comes early, leaving the file short
};

struct AsioTestReport {
  std::string transferId;
  uint32_t code = 0;
  std::string text;
  uint64_t value2 = 0;
  uint64_t value3 = 0;
};

struct AsioTestStats {
  unsigned validated = 0;
  unsigned rejected = 0;
  unsigned heartbeats = 0;
  unsigned probeAnswers = 0;
  unsigned leaving = 0;
  unsigned approvalAsks = 0;
  unsigned fileConnections = 0;
  unsigned filesServed = 0;
  unsigned filesReceived = 0;
  std::vector<std::pair<uint64_t, uint32_t>> echoes;
  std::vector<std::pair<uint32_t, std::string>> posts;
  std::vector<AsioTestReport> reports;
  std::vector<uint32_t> chunkAcks;  // acknowledgement ids seen on file connections
};

class AsioTestServer {
 public:
  struct Options {
    std::string certificatePath;
    std::string keyPath;
    std::string root;  // served and received files live below it
    asioValidationKeys keys = asioValidationKeysFromSettings();
    uint32_t firstClientId = 100;
    bool sendClientId = true;
    bool probeBeforeClientId = false;
    uint64_t downloadChunk = 64 * 1024;
  };

  explicit AsioTestServer(Options options);
  ~AsioTestServer();
  AsioTestServer(const AsioTestServer&) = delete;
  AsioTestServer& operator=(const AsioTestServer&) = delete;

  bool running() const { return messagePort_ != 0 && filePort_ != 0; }
  uint16_t messagePort() const { return messagePort_; }
  uint16_t filePort() const { return filePort_; }

  void setApprovalDelays(std::vector<int64_t> delays);
  void setListing(const std::string& folder, std::vector<std::string> names, size_t pageSize);
  void setFault(AsioTestFault fault);
  // To every validated message connection.
  void sendToClients(const zqv::net::message<unsigned int>& msg);
  void dropClients();

  AsioTestStats stats();
  // Polls the statistics until the condition holds or the limit passes.
  bool waitFor(const std::function<bool(const AsioTestStats&)>& condition,
               std::chrono::milliseconds limit = std::chrono::seconds(20));

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
  uint16_t messagePort_ = 0;
  uint16_t filePort_ = 0;
};
