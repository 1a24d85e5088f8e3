// The test farm's asio transfer controller on 127.0.0.1: the control
// listener (connect handshake 556, file-server choice 560, posts, server
// texts such as 566) and the transfer channel listeners on consecutive
// ports (sync questions 561, state reports, approvals, per-file uploads and
// downloads, folder listings below the root folder).
//
// Replies are scripted: the 556 and 560 reply texts are set as they are;
// 561 is answered by a responder that sees each question (by default the
// server lacks every file). Everything is recorded for the tests.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "halvex/util/json/json.h"

struct ControlTestPost {
  uint32_t code = 0;
  std::string text;
};

struct ControlTestReport {
  std::string transferId;
  uint32_t code = 0;
  std::string text;
  uint64_t value2 = 0;
  uint64_t value3 = 0;
  unsigned connection = 0;  // the connection it came on, numbered from 1 as accepted
};

struct ControlTestUpload {
  std::string serverFile;
  uint64_t size = 0;
  std::string transferJson;
};

struct ControlTestStats {
  unsigned controlConnections = 0;
  std::vector<unsigned> channelConnections;  // per channel, ever accepted
  std::vector<unsigned> channelOpen;         // per channel, validated and open now
  std::vector<std::string> connectRequests;  // 556 texts
  std::vector<std::string> transferRequests; // 560 texts
  std::vector<hlvJson> syncQuestions;        // 561, parsed
  std::vector<uint64_t> syncQuestionTicks;   // when each arrived (ms, monotonic)
  std::vector<ControlTestPost> posts;
  std::vector<ControlTestReport> reports;
  std::vector<ControlTestUpload> uploads;    // completed, in order of completion
  unsigned downloadsServed = 0;
  unsigned peakDownloads = 0;                // downloads in progress at once
  unsigned listings = 0;
};

class ControlTestServer {
 public:
  struct Options {
    std::string certificatePath;
    std::string keyPath;
    std::string root;      // server-side files live below it
    unsigned channels = 3; // channel listeners opened on consecutive ports
  };

  explicit ControlTestServer(Options options);
  ~ControlTestServer();
  ControlTestServer(const ControlTestServer&) = delete;
  ControlTestServer& operator=(const ControlTestServer&) = delete;

  bool running() const;
  uint16_t controlPort() const;
  uint16_t channelBase() const;

  void setConnectReply(const std::string& text);       // default {"status":1}
  void setStallConnect(bool stall);                     // 556 never answered
  void setTransferReply(const std::string& text);      // default {"status":1}
  void setSyncResponder(std::function<std::string(const hlvJson& question)> responder);
  // Each download chunk waits this long before it is sent.
  void setDownloadDelay(std::chrono::milliseconds delay);
  // Message 3 with the code and text to every control connection.
  void sendServerText(uint32_t code, const std::string& text);

  ControlTestStats stats();
  // Polls the statistics until the condition holds or the limit passes.
  bool waitFor(const std::function<bool(const ControlTestStats&)>& condition,
               std::chrono::milliseconds limit = std::chrono::seconds(30));

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

// A 561 answer naming every hash of the question (the server lacks them all).
std::string controlTestLackAll(const hlvJson& question);
