// The client side of the service's QUIC protocol: one connection to a
// server's QUIC endpoint on which every exchange runs on a bidirectional
// stream of its own, one framed message each way. Requests, posts, the
// connection metadata (sign-in), file transfers and the requests that the
// server opens towards us all sit on that framing.
//
// Calling order: construct, open, configure, connect, optionally the handler
// setters; then requests from any number of threads; shutdown (or
// hlvMsQuicClose). A client that closed is not reconnected: its owner makes a
// new one.
//
// Callbacks, and with them the server-request handlers, run on the
// connection's I/O thread; handlers must not block for long.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <shared_mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cloudapi/quic/client/quic_message.h"
#include "cloudapi/quic/transport/quic_transport.h"
#include "halvex/util/paths/local_target.h"

struct HLV_CONTAINER;

// Diagnostics of the failure paths on standard output; off unless turned on.
extern std::atomic<bool> hlvMsQuicVerbose;

// Statistics of one transfer or of a folder of them.
struct hlvMsQuicTransferStats {
  uint32_t chunkBytes = 0;
  uint64_t totalBytes = 0;
  uint64_t chunks = 0;  // chunks sent, or file writes made
  double seconds = 0;
  double mbps = 0;
  uint64_t startMs = 0;  // steady clock
  uint64_t endMs = 0;
  uint64_t totalFiles = 0;
  uint64_t errors = 0;
};
nlohmann::json hlvMsQuicStatsJson(const hlvMsQuicTransferStats& stats);

class hlvMsQuicBase {
 public:
  hlvMsQuicBase() = default;
  virtual ~hlvMsQuicBase();
  hlvMsQuicBase(const hlvMsQuicBase&) = delete;
  hlvMsQuicBase& operator=(const hlvMsQuicBase&) = delete;

 protected:
  HLV_QUIC_REGISTRATION* registration_ = nullptr;
  HLV_QUIC_CONFIGURATION* configuration_ = nullptr;
};

class hlvMsQuicClient : public hlvMsQuicBase {
 public:
  using RawMessageHandler = std::function<void(const std::vector<uint8_t>& message, void* user)>;
  using BinaryRequestHandler = std::function<void(const std::vector<uint8_t>& message,
                                                  std::vector<uint8_t>& reply, void* user)>;
  using PostJsonHandler =
      std::function<void(uint32_t code, const nlohmann::json& payload, void* user)>;
  using GetJsonHandler = std::function<void(uint32_t code, const nlohmann::json& request,
                                            nlohmann::json& reply, void* user)>;

  // What the client knows of one stream: what arrived, whether it is over, and
  // for downloads the file the bytes go to. Shared between the state map and
  // the thread that waits on it.
  struct RecvState {
    std::vector<uint8_t> received;  // memory mode
    std::atomic<bool> done{false};  // the peer ended its side, or the stream is gone
    std::mutex mutex;
    std::condition_variable cv;
    bool serverRequest = false;
    std::atomic<uint64_t> lastActivity{0};  // wall-clock ms of the last data
    bool fileMode = false;
    FILE* file = nullptr;
    // File mode: bytes taken from the stack and not yet in the file; the
    // attempt's own thread writes them.
    std::vector<uint8_t> pending;
    uint32_t expectedOperation = 0;
    uint64_t expectedPayload = 0;  // announced by the reply header; 0 unknown
    uint64_t bytesWritten = 0;  // taken for the file (pending ones included)
    uint64_t writes = 0;
    bool headerComplete = false;
    std::atomic<bool> error{false};
    uint64_t headerBytes = 0;
    uint8_t header[HLV_MSQUIC_HEADER_SIZE] = {};
    // Bytes on this stream are not kept (a post: nothing is expected back).
    bool discard = false;
    // The handle was closed at SHUTDOWN_COMPLETE (guarded by mutex): a caller
    // thread touches the stream only under mutex while this is false.
    bool handleGone = false;
    bool peerAborted = false;
  };

  hlvMsQuicClient();
  ~hlvMsQuicClient() override;

  bool open(uint16_t port, const char* appName, HLV_QUIC_EXECUTION_PROFILE profile);
  bool configure();
  bool connect(const std::string& host, const nlohmann::json& metadata);
  void shutdown();

  bool request(uint32_t operation, uint32_t code, const void* payload, size_t length,
               std::vector<uint8_t>& reply, uint32_t timeoutMs);
  bool post(uint32_t operation, uint32_t code, const void* payload, size_t length);
  // A reply that is not JSON raises the JSON library's parse error.
  bool requestJson(uint32_t code, const nlohmann::json& request, nlohmann::json& reply,
                   uint32_t timeoutMs);
  // The same with the request's JSON text already written.
  bool requestJsonText(uint32_t code, const std::string& text, nlohmann::json& reply, uint32_t timeoutMs);
  bool requestBinary(uint32_t code, const void* payload, size_t length,
                     std::vector<uint8_t>& reply, uint32_t timeoutMs);
  bool postJson(uint32_t code, const nlohmann::json& payload);

  void setRawMessageHandler(RawMessageHandler handler, void* user);
  void setBinaryRequestHandler(BinaryRequestHandler handler, void* user);
  void setPostJsonHandler(PostJsonHandler handler, void* user);
  void setGetJsonHandler(GetJsonHandler handler, void* user);

  // File transfers (local paths are UTF-16).
  bool uploadFile(uint32_t code, const std::u16string& localPath, const std::string& serverPath,
                  hlvMsQuicTransferStats* stats);
  bool uploadFileOnce(uint32_t code, const std::u16string& localPath,
                      const std::string& serverPath, uint64_t offset, uint64_t* nextOffset,
                      uint64_t* bytesSent, uint64_t* chunks);
  // A download resumes from the size of a file already at the target; the
  // file is opened below the target's folder without following a link.
  bool downloadFile(uint32_t code, const std::string& serverPath, const hlvLocalTargetW& localPath,
                    hlvMsQuicTransferStats* stats);
  bool downloadFileOnce(uint32_t code, const std::string& serverPath,
                        const hlvLocalTargetW& localPath, uint64_t offset, uint64_t* nextOffset,
                        uint64_t* bytesWritten, uint64_t* writes);
  // The paths a server folder holds; empty on failure or for an empty name.
  // A reply that is not JSON raises the JSON library's parse error.
  std::vector<std::u16string> serverFileList(uint32_t code, const std::u16string& serverFolder,
                                             uint32_t timeoutMs);
  FILE* openFile(const std::u16string& localPath, const char* mode);

  bool isClosed() const { return closed_.load(); }
  bool isConnected() const { return connected_.load() && !closed_.load(); }
  uint64_t streamLimit() const { return streamLimit_.load(); }
  uint64_t openStreamCount() const { return openStreams_.load(); }

 private:
  friend struct _hlvMsQuicCallbacks;

  bool authenticate(const nlohmann::json& metadata);
  bool waitStreamSlot(uint32_t limitMs);
  // The common start of one transfer attempt: zeroes the counters, checks
  // the client and the paths, and takes a stream slot.
  bool beginTransferAttempt(const std::u16string& localPath, const std::string& serverPath,
                            uint64_t offset, uint64_t* nextOffset, uint64_t* bytes,
                            uint64_t* pieces);
  void registerStream(HLV_QUIC_STREAM* stream);
  void releaseStream(HLV_QUIC_STREAM* stream);
  void giveBackSlot();
  void onStreamsAvailable(HLV_QUIC_CONNECTION* connection);
  std::shared_ptr<RecvState> findState(HLV_QUIC_STREAM* stream);
  void dropState(HLV_QUIC_STREAM* stream);
  // Runs `use` with the stream handle while it is still open.
  bool withStream(const std::shared_ptr<RecvState>& state, HLV_QUIC_STREAM* stream,
                  const std::function<void(HLV_QUIC_STREAM*)>& use);
  // One block (header and payload) handed to the stream; a refused send frees it.
  HLV_QUIC_STATUS sendMessage(const std::shared_ptr<RecvState>& state,
                              HLV_QUIC_STREAM* stream, const hlvMsQuicMsgHeader& header,
                              const void* payload, size_t length, uint32_t flags);
  // A whole message (header of this operation and code, then the payload)
  // with FIN; on a refused send the stream is aborted and false returned.
  bool sendWholeMessage(const std::shared_ptr<RecvState>& state, HLV_QUIC_STREAM* stream,
                        uint32_t operation, uint32_t code, const void* payload, size_t length);
  void abortStream(const std::shared_ptr<RecvState>& state, HLV_QUIC_STREAM* stream);
  void wakeAllStates();
  void wakeConnectionWaiter();
  void wakeSlotWaiters();

  // Callback bodies (I/O thread).
  void onConnectionEvent(HLV_QUIC_CONNECTION* connection, HLV_QUIC_CONNECTION_EVENT* event);
  void onStreamEvent(HLV_QUIC_STREAM* stream, HLV_QUIC_STREAM_EVENT* event);
  void onReceive(HLV_QUIC_STREAM* stream, HLV_QUIC_STREAM_EVENT* event);
  void receiveToFile(HLV_QUIC_STREAM* stream, RecvState& state, std::unique_lock<std::mutex>& lock,
                     const uint8_t* data, size_t length);
  void handleServerRequest(HLV_QUIC_STREAM* stream, RecvState& state);
  void sendResponse(HLV_QUIC_STREAM* stream, const hlvMsQuicMsgHeader& request,
                    const void* bytes, size_t length);

  void closeConnection();
  HLV_QUIC_STREAM* openStream(uint32_t limitMs, const std::shared_ptr<RecvState>& state);

  std::atomic<int> activeCalls_{0};
  std::string alpn_ = "tarvelon-quic";
  uint16_t port_;
  uint64_t idleTimeoutMs_;
  HLV_QUIC_CONNECTION* connection_ = nullptr;
  // Held shared by every thread that uses connection_, exclusively to close it.
  std::shared_mutex connectionUse_;
  std::atomic<bool> closed_{false};
  std::atomic<bool> shutdownComplete_{false};
  std::mutex connectionMutex_;
  std::condition_variable connectionCv_;
  std::atomic<bool> connected_{false};

  std::mutex slotMutex_;
  std::condition_variable slotCv_;
  std::atomic<uint64_t> openStreams_{0};
  std::atomic<uint64_t> streamLimit_{256};
  std::set<HLV_QUIC_STREAM*> registry_;

  std::mutex recvMutex_;
  std::map<HLV_QUIC_STREAM*, std::shared_ptr<RecvState>> states_;

  std::mutex handlerMutex_;
  RawMessageHandler rawHandler_;
  void* rawUser_ = nullptr;
  BinaryRequestHandler binaryHandler_;
  void* binaryUser_ = nullptr;
  PostJsonHandler postJsonHandler_;
  void* postJsonUser_ = nullptr;
  GetJsonHandler getJsonHandler_;
  void* getJsonUser_ = nullptr;
};

// Open, configure and connect with a user sign-in or a session token; null on
// any failure.
hlvMsQuicClient* hlvMsQuicConnectUser(const std::string& host, uint16_t port,
                                      const std::string& studioName, const std::string& userName,
                                      const std::string& password);
hlvMsQuicClient* hlvMsQuicConnectSession(const std::string& host, uint16_t port,
                                         const std::string& sessionToken,
                                         const nlohmann::json& userData);
// Shuts the client down (unless it already closed) and deletes it; true.
bool hlvMsQuicClose(hlvMsQuicClient* client);

// Every file of a server folder into a local folder; the number downloaded.
uint64_t hlvMsQuicDownloadDir(hlvMsQuicClient* client, uint32_t code,
                              const std::u16string& serverFolder,
                              const std::u16string& localFolder, hlvMsQuicTransferStats* stats);
// The same with retry rounds and a progress report per file (GET_JSON with
// progressCode) when the context holds "transferId".
uint64_t hlvMsQuicDownloadList(hlvMsQuicClient* client, uint32_t downloadCode,
                               uint32_t progressCode, const std::u16string& serverFolder,
                               const std::u16string& localFolder,
                               const nlohmann::json& progressContext,
                               hlvMsQuicTransferStats* stats);
// The container as a binary request; the reply's container, or empty.
std::shared_ptr<HLV_CONTAINER> hlvMsQuicSendContainer(hlvMsQuicClient* client, uint32_t code,
                                                      HLV_CONTAINER* container);
