// A loopback QUIC server of the service's message protocol for the tests of
// the QUIC client: ALPN "tarvelon-quic", a certificate of the test CA, and
// behaviour a test scripts before it connects. By default it accepts the
// sign-in, echoes binary requests, answers GET_JSON with the request it got,
// takes uploads (keeping their CRC-32 and, when small, their bytes) and
// serves the files it was given.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "cloudapi/quic/client/quic_message.h"
#include "cloudapi/quic/transport/quic_transport.h"

struct QuicTestMessage {
  uint32_t code = 0;
  uint32_t operation = 0;
  std::string payload;
  uint64_t steadyMs = 0;  // when it arrived (steady clock)
};

struct QuicTestUpload {
  hlvMsQuicUploadMeta meta;
  uint64_t bytes = 0;    // file bytes that followed the record
  uint32_t crc = 0;      // CRC-32 of those bytes
  std::string data;      // the bytes themselves while they stay small
  bool finished = false; // the client ended its side
};

struct QuicServedFile {
  std::string localPath;
  // The reply header's length field; -1: 16 + the bytes that follow (or 16
  // when that does not fit in 32 bits).
  int64_t announcedLength = -1;
  // After this many file bytes the server falls silent.
  uint64_t stallAfter = UINT64_MAX;
};

class QuicTestServer {
 public:
  enum class ReplyFault { None, NoReply, WrongLength, WrongOperation, OtherCode, HeaderOnly };
  struct _Stream;

  explicit QuicTestServer(uint32_t streamLimit = 256);
  ~QuicTestServer();
  QuicTestServer(const QuicTestServer&) = delete;
  QuicTestServer& operator=(const QuicTestServer&) = delete;

  // Listens on 127.0.0.1 with an ephemeral port.
  bool start(const std::string& certificatePath, const std::string& keyPath);
  uint16_t port() const { return port_; }

  // Off: uploads are only counted (no CRC-32, no bytes kept), as a
  // benchmark's plain sink would. On by default.
  void setUploadChecks(bool on);
  // The payload of the sign-in answer; nullopt: the server never answers.
  void setSignInReply(std::optional<std::string> payload);
  // How replies to binary and GET_JSON requests go wrong; WrongOperation
  // also answers an upload with another operation's reply.
  void setReplyFault(ReplyFault fault);
  void setReplyDelayMs(uint32_t ms);
  // A fixed GET_JSON answer text in place of the echo (file lists aside).
  void setJsonReply(std::optional<std::string> text);
  void setFileList(const std::string& serverFolder, const std::string& replyText);
  // The answer to GET_JSON requests of one code: the handler gets the
  // request (null when it is not JSON) and returns the reply text, or
  // nullopt for no reply. Called on the I/O thread without the server's
  // lock; every request stays recorded in messages().
  using JsonHandler = std::function<std::optional<std::string>(const nlohmann::json& request)>;
  void setJsonHandler(uint32_t code, JsonHandler handler);
  // The same for binary requests of one code: the handler gets the payload
  // and returns the reply's payload, or nullopt for no reply.
  using BinaryHandler = std::function<std::optional<std::string>(const std::string& payload)>;
  void setBinaryHandler(uint32_t code, BinaryHandler handler);
  // Uploads to this server path are refused: the server aborts the stream
  // as soon as the upload record arrives (the record still counts in
  // uploads()).
  void refuseUploadsTo(const std::string& serverPath);
  void serveFile(const std::string& serverPath, const QuicServedFile& file);

  std::vector<QuicTestMessage> messages() const;
  std::vector<QuicTestUpload> uploads() const;
  std::vector<hlvMsQuicDownloadRequest> downloads() const;
  // Most client streams open at one time.
  uint64_t peakStreams() const { return peakStreams_.load(); }

  // Opens a stream towards the newest client, sends the bytes with FIN and
  // gathers what comes back until the client ends its side. False when it
  // did not end it within the time (the stream is then aborted).
  bool clientExchange(const std::string& message, std::string* reply, uint32_t timeoutMs);
  static std::string frame(uint32_t operation, uint32_t code, std::string_view payload);

  // Callback bodies (I/O thread).
  void onListenerEvent(HLV_QUIC_LISTENER_EVENT* event);
  void onConnectionEvent(HLV_QUIC_CONNECTION* connection, HLV_QUIC_CONNECTION_EVENT* event);
  void onStreamEvent(HLV_QUIC_STREAM* stream, HLV_QUIC_STREAM_EVENT* event);

 private:
  std::shared_ptr<_Stream> findStream(HLV_QUIC_STREAM* stream);
  void onReceive(const std::shared_ptr<_Stream>& record, HLV_QUIC_STREAM_EVENT* event);
  void onMessage(const std::shared_ptr<_Stream>& record);
  void takeUploadBytes(QuicTestUpload& upload, const char* bytes, size_t length);
  void reply(const std::shared_ptr<_Stream>& record, std::string bytes, uint32_t delayMs);
  void startDownload(const std::shared_ptr<_Stream>& record, const hlvMsQuicDownloadRequest& request);
  void feedDownload(std::shared_ptr<_Stream> record, hlvMsQuicDownloadRequest request,
                    QuicServedFile file);
  void spawn(std::thread thread);

  uint32_t streamLimit_;
  HLV_QUIC_REGISTRATION* registration_ = nullptr;
  HLV_QUIC_CONFIGURATION* configuration_ = nullptr;
  HLV_QUIC_LISTENER* listener_ = nullptr;
  uint16_t port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<bool> uploadChecks_{true};

  mutable std::mutex mutex_;
  std::vector<HLV_QUIC_CONNECTION*> liveConnections_;
  std::map<HLV_QUIC_STREAM*, std::shared_ptr<_Stream>> streams_;
  std::optional<std::string> signInReply_ = std::string(R"({"auth":true})");
  ReplyFault fault_ = ReplyFault::None;
  uint32_t delayMs_ = 0;
  std::optional<std::string> jsonReply_;
  std::map<std::string, std::string> fileLists_;
  std::map<uint32_t, JsonHandler> jsonHandlers_;
  std::map<uint32_t, BinaryHandler> binaryHandlers_;
  std::set<std::string> refusedUploads_;
  std::map<std::string, QuicServedFile> files_;
  std::vector<QuicTestMessage> messages_;
  std::vector<std::shared_ptr<QuicTestUpload>> uploads_;
  std::vector<hlvMsQuicDownloadRequest> downloads_;
  std::atomic<uint64_t> openStreams_{0};
  std::atomic<uint64_t> peakStreams_{0};
  std::vector<std::thread> threads_;
};
