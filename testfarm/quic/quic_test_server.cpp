#include "testfarm/quic/quic_test_server.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

#include <nlohmann/json.hpp>

#include "halvex/core/digest.h"

using std::chrono::milliseconds;

namespace {

constexpr size_t kKeptUploadBytes = 16u << 20;
constexpr size_t kMessageLimit = 64u << 20;
constexpr size_t kFeedChunk = 4u << 20;
constexpr uint64_t kFeedWindow = 8;

void _listenerCallback(HLV_QUIC_LISTENER*, void* context, HLV_QUIC_LISTENER_EVENT* event) {
  static_cast<QuicTestServer*>(context)->onListenerEvent(event);
}
void _connectionCallback(HLV_QUIC_CONNECTION* connection, void* context,
                         HLV_QUIC_CONNECTION_EVENT* event) {
  static_cast<QuicTestServer*>(context)->onConnectionEvent(connection, event);
}
void _streamCallback(HLV_QUIC_STREAM* stream, void* context, HLV_QUIC_STREAM_EVENT* event) {
  static_cast<QuicTestServer*>(context)->onStreamEvent(stream, event);
}

}  // namespace

// One stream of the server. The handle is used from other threads only under
// mutex while gone is false; the I/O thread closes it at SHUTDOWN_COMPLETE.
struct QuicTestServer::_Stream {
  HLV_QUIC_STREAM* handle = nullptr;
  std::mutex mutex;
  std::condition_variable cv;
  bool gone = false;
  bool fin = false;
  bool serverOpened = false;
  std::string data;
  std::atomic<uint64_t> inFlight{0};
  // Download chunks whose send completed, kept for the next ones.
  std::vector<std::string> spareChunks;
  // Upload in progress: its record once the metadata is whole.
  std::shared_ptr<QuicTestUpload> upload;
};

namespace {

// A send's bytes live in a heap string until SEND_COMPLETE; the stream's
// record lives as long, since the completion counts down its sends even
// after a peer's abort has ended everything else that held it.
struct _Send {
  std::string bytes;
  HLV_QUIC_BUFFER buffer;
  std::shared_ptr<QuicTestServer::_Stream> record;
};

// Queues bytes on the stream; from a thread other than the I/O thread the
// caller holds record.mutex and has checked record.gone.
HLV_QUIC_STATUS _send(const std::shared_ptr<QuicTestServer::_Stream>& record, std::string bytes, bool fin) {
  auto* send = new _Send{std::move(bytes), {}, record};
  send->buffer.length = static_cast<uint32_t>(send->bytes.size());
  send->buffer.buffer = reinterpret_cast<uint8_t*>(send->bytes.data());
  ++record->inFlight;
  HLV_QUIC_STATUS status = hlvQuicStreamSend(record->handle, &send->buffer, send->bytes.empty() ? 0 : 1,
                                             fin ? HLV_QUIC_SEND_FLAG_FIN : HLV_QUIC_SEND_FLAG_NONE, send);
  if (hlvQuicFailed(status)) {
    --record->inFlight;
    delete send;
  }
  return status;
}

}  // namespace

QuicTestServer::QuicTestServer(uint32_t streamLimit) : streamLimit_(streamLimit) {}

QuicTestServer::~QuicTestServer() {
  stopping_ = true;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& entry : streams_) entry.second->cv.notify_all();
  }
  auto joinAll = [this] {
    std::vector<std::thread> threads;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      threads.swap(threads_);
    }
    for (auto& thread : threads) thread.join();
  };
  joinAll();
  hlvQuicListenerClose(listener_);
  joinAll();
  hlvQuicConfigurationClose(configuration_);
  hlvQuicRegistrationClose(registration_);
}

bool QuicTestServer::start(const std::string& certificatePath, const std::string& keyPath) {
  if (hlvQuicFailed(hlvQuicRegistrationOpen("testfarm-quic", HLV_QUIC_PROFILE_MAX_THROUGHPUT,
                                            &registration_)))
    return false;
  HLV_QUIC_SETTINGS settings;
  hlvQuicSettingsDefaults(&settings);
  settings.peerBidiStreamCount = streamLimit_;
  if (hlvQuicFailed(
          hlvQuicConfigurationOpen(registration_, "tarvelon-quic", &settings, &configuration_)))
    return false;
  if (hlvQuicFailed(hlvQuicConfigurationLoadServerCredential(configuration_, certificatePath.c_str(),
                                                             keyPath.c_str())))
    return false;
  if (hlvQuicFailed(hlvQuicListenerOpen(registration_, configuration_, _listenerCallback, this,
                                        &listener_)))
    return false;
  if (hlvQuicFailed(hlvQuicListenerStart(listener_, "127.0.0.1", 0))) return false;
  port_ = hlvQuicListenerPort(listener_);
  return port_ != 0;
}

void QuicTestServer::setUploadChecks(bool on) { uploadChecks_ = on; }
void QuicTestServer::setSignInReply(std::optional<std::string> payload) {
  std::lock_guard<std::mutex> lock(mutex_);
  signInReply_ = std::move(payload);
}
void QuicTestServer::setReplyFault(ReplyFault fault) {
  std::lock_guard<std::mutex> lock(mutex_);
  fault_ = fault;
}
void QuicTestServer::setReplyDelayMs(uint32_t ms) {
  std::lock_guard<std::mutex> lock(mutex_);
  delayMs_ = ms;
}
void QuicTestServer::setJsonReply(std::optional<std::string> text) {
  std::lock_guard<std::mutex> lock(mutex_);
  jsonReply_ = std::move(text);
}
void QuicTestServer::setFileList(const std::string& serverFolder, const std::string& replyText) {
  std::lock_guard<std::mutex> lock(mutex_);
  fileLists_[serverFolder] = replyText;
}
void QuicTestServer::setJsonHandler(uint32_t code, JsonHandler handler) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (handler)
    jsonHandlers_[code] = std::move(handler);
  else
    jsonHandlers_.erase(code);
}
void QuicTestServer::setBinaryHandler(uint32_t code, BinaryHandler handler) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (handler)
    binaryHandlers_[code] = std::move(handler);
  else
    binaryHandlers_.erase(code);
}
void QuicTestServer::refuseUploadsTo(const std::string& serverPath) {
  std::lock_guard<std::mutex> lock(mutex_);
  refusedUploads_.insert(serverPath);
}
void QuicTestServer::serveFile(const std::string& serverPath, const QuicServedFile& file) {
  std::lock_guard<std::mutex> lock(mutex_);
  files_[serverPath] = file;
}

std::vector<QuicTestMessage> QuicTestServer::messages() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return messages_;
}
std::vector<QuicTestUpload> QuicTestServer::uploads() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<QuicTestUpload> out;
  for (const auto& upload : uploads_) out.push_back(*upload);
  return out;
}
std::vector<hlvMsQuicDownloadRequest> QuicTestServer::downloads() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return downloads_;
}

std::string QuicTestServer::frame(uint32_t operation, uint32_t code, std::string_view payload) {
  std::string out(HLV_MSQUIC_HEADER_SIZE, '\0');
  hlvMsQuicMsgHeader header;
  header.code = code;
  header.length = static_cast<uint32_t>(HLV_MSQUIC_HEADER_SIZE + payload.size());
  header.operation = operation;
  hlvMsQuicHeaderWrite(header, reinterpret_cast<uint8_t*>(out.data()));
  out += payload;
  return out;
}

void QuicTestServer::spawn(std::thread thread) {
  std::lock_guard<std::mutex> lock(mutex_);
  threads_.push_back(std::move(thread));
}

std::shared_ptr<QuicTestServer::_Stream> QuicTestServer::findStream(HLV_QUIC_STREAM* stream) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = streams_.find(stream);
  return it == streams_.end() ? nullptr : it->second;
}

// ---------------------------------------------------------------------------
// Events

void QuicTestServer::onListenerEvent(HLV_QUIC_LISTENER_EVENT* event) {
  if (event->type != HLV_QUIC_LISTENER_EVENT_NEW_CONNECTION) return;
  hlvQuicConnectionSetCallback(event->newConnection.connection, _connectionCallback, this);
}

void QuicTestServer::onConnectionEvent(HLV_QUIC_CONNECTION* connection,
                                       HLV_QUIC_CONNECTION_EVENT* event) {
  switch (event->type) {
    case HLV_QUIC_CONNECTION_EVENT_CONNECTED: {
      std::lock_guard<std::mutex> lock(mutex_);
      liveConnections_.push_back(connection);
      break;
    }
    case HLV_QUIC_CONNECTION_EVENT_SHUTDOWN_INITIATED_BY_TRANSPORT:
    case HLV_QUIC_CONNECTION_EVENT_SHUTDOWN_INITIATED_BY_PEER:
    case HLV_QUIC_CONNECTION_EVENT_SHUTDOWN_COMPLETE: {
      // The handle stays open until the listener closes: a test thread may
      // still be about to use it.
      std::lock_guard<std::mutex> lock(mutex_);
      liveConnections_.erase(
          std::remove(liveConnections_.begin(), liveConnections_.end(), connection),
          liveConnections_.end());
      break;
    }
    case HLV_QUIC_CONNECTION_EVENT_PEER_STREAM_STARTED: {
      auto record = std::make_shared<_Stream>();
      record->handle = event->peerStreamStarted.stream;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        streams_[record->handle] = record;
      }
      uint64_t open = ++openStreams_;
      uint64_t peak = peakStreams_.load();
      while (open > peak && !peakStreams_.compare_exchange_weak(peak, open)) {
      }
      hlvQuicStreamSetCallback(record->handle, _streamCallback, this);
      break;
    }
    default:
      break;
  }
}

void QuicTestServer::onStreamEvent(HLV_QUIC_STREAM* stream, HLV_QUIC_STREAM_EVENT* event) {
  switch (event->type) {
    case HLV_QUIC_STREAM_EVENT_RECEIVE:
      if (auto record = findStream(stream)) onReceive(record, event);
      break;
    case HLV_QUIC_STREAM_EVENT_SEND_COMPLETE: {
      auto* send = static_cast<_Send*>(event->sendComplete.sendContext);
      if (send) {
        {
          std::lock_guard<std::mutex> lock(send->record->mutex);
          --send->record->inFlight;
          if (send->record->spareChunks.size() < kFeedWindow)
            send->record->spareChunks.push_back(std::move(send->bytes));
        }
        send->record->cv.notify_all();
        delete send;
      }
      break;
    }
    case HLV_QUIC_STREAM_EVENT_SHUTDOWN_COMPLETE: {
      std::shared_ptr<_Stream> record;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = streams_.find(stream);
        if (it != streams_.end()) {
          record = it->second;
          streams_.erase(it);
        }
      }
      if (record) {
        {
          std::lock_guard<std::mutex> lock(record->mutex);
          record->gone = true;
        }
        record->cv.notify_all();
        if (!record->serverOpened) --openStreams_;
      }
      if (!event->shutdownComplete.appCloseInProgress) hlvQuicStreamClose(stream);
      break;
    }
    default:
      break;
  }
}

void QuicTestServer::onReceive(const std::shared_ptr<_Stream>& record,
                               HLV_QUIC_STREAM_EVENT* event) {
  bool complete = false;
  {
    std::lock_guard<std::mutex> lock(record->mutex);
    for (uint32_t i = 0; i < event->receive.bufferCount; ++i) {
      const HLV_QUIC_BUFFER& buffer = event->receive.buffers[i];
      const char* bytes = reinterpret_cast<const char*>(buffer.buffer);
      if (record->upload) {
        takeUploadBytes(*record->upload, bytes, buffer.length);
        continue;
      }
      if (record->data.size() + buffer.length > kMessageLimit) continue;
      record->data.append(bytes, buffer.length);
      // An upload record is followed by the raw file: switch to counting.
      if (!record->serverOpened && record->data.size() >= HLV_MSQUIC_HEADER_SIZE) {
        hlvMsQuicMsgHeader header =
            hlvMsQuicHeaderRead(reinterpret_cast<const uint8_t*>(record->data.data()));
        if (header.operation == HLV_MSQUIC_OP_UPLOAD && record->data.size() >= header.length) {
          auto upload = std::make_shared<QuicTestUpload>();
          if (!hlvMsQuicUploadMetaDecode(record->data, &upload->meta)) continue;
          std::string rest = record->data.substr(header.length);
          record->data.clear();
          record->upload = upload;
          bool refused;
          {
            std::lock_guard<std::mutex> serverLock(mutex_);
            uploads_.push_back(upload);
            refused = refusedUploads_.count(upload->meta.serverPath) != 0;
          }
          if (refused) {
            hlvQuicStreamShutdown(record->handle, HLV_QUIC_STREAM_SHUTDOWN_ABORT, 3);
            return;
          }
          takeUploadBytes(*upload, rest.data(), rest.size());
        }
      }
    }
    if (event->receive.fin) {
      record->fin = true;
      if (record->upload) {
        std::lock_guard<std::mutex> serverLock(mutex_);
        record->upload->finished = true;
      }
      complete = !record->serverOpened;
    }
  }
  record->cv.notify_all();
  if (complete) onMessage(record);
}

void QuicTestServer::takeUploadBytes(QuicTestUpload& upload, const char* bytes, size_t length) {
  upload.bytes += length;
  if (!uploadChecks_) return;
  upload.crc = hlvCrc32Update(upload.crc, bytes, length);
  if (upload.data.size() + length <= kKeptUploadBytes) upload.data.append(bytes, length);
}

// A whole client message (FIN arrived), on the I/O thread.
void QuicTestServer::onMessage(const std::shared_ptr<_Stream>& record) {
  if (record->upload) {
    ReplyFault fault;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      fault = fault_;
    }
    uint32_t operation = HLV_MSQUIC_OP_UPLOAD + (fault == ReplyFault::WrongOperation ? 1 : 0);
    reply(record, frame(operation, record->upload->meta.code, ""), 0);
    return;
  }
  const std::string& data = record->data;
  if (data.size() < HLV_MSQUIC_HEADER_SIZE) return;
  hlvMsQuicMsgHeader header = hlvMsQuicHeaderRead(reinterpret_cast<const uint8_t*>(data.data()));
  std::string payload = data.substr(HLV_MSQUIC_HEADER_SIZE);

  if (header.operation == HLV_MSQUIC_OP_DOWNLOAD) {
    hlvMsQuicDownloadRequest request;
    if (!hlvMsQuicDownloadRequestDecode(data, &request)) return;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      downloads_.push_back(request);
    }
    startDownload(record, request);
    return;
  }

  std::unique_lock<std::mutex> lock(mutex_);
  messages_.push_back({header.code, header.operation, payload,
                       static_cast<uint64_t>(std::chrono::duration_cast<milliseconds>(
                                                 std::chrono::steady_clock::now().time_since_epoch())
                                                 .count())});
  const ReplyFault fault = fault_;
  const uint32_t delay = delayMs_;
  switch (header.operation) {
    case HLV_MSQUIC_OP_CONNECTION_METADATA: {
      std::optional<std::string> answer = signInReply_;
      lock.unlock();
      if (answer) reply(record, frame(header.operation, 0, *answer), 0);
      return;
    }
    case HLV_MSQUIC_OP_POST_JSON:
      lock.unlock();
      reply(record, "", 0);
      return;
    case HLV_MSQUIC_OP_BINARY:
    case HLV_MSQUIC_OP_GET_JSON:
      break;
    default:
      return;
  }
  std::string answer = payload;
  auto binary = binaryHandlers_.find(header.code);
  if (header.operation == HLV_MSQUIC_OP_BINARY && binary != binaryHandlers_.end()) {
    BinaryHandler answerFor = binary->second;
    lock.unlock();
    std::optional<std::string> bytes = answerFor(payload);
    if (!bytes || fault == ReplyFault::NoReply) return;
    reply(record, frame(header.operation, header.code, *bytes), delay);
    return;
  }
  auto handler = jsonHandlers_.find(header.code);
  if (header.operation == HLV_MSQUIC_OP_GET_JSON && handler != jsonHandlers_.end()) {
    JsonHandler answerFor = handler->second;
    lock.unlock();
    std::optional<std::string> text = answerFor(nlohmann::json::parse(payload, nullptr, false));
    if (!text || fault == ReplyFault::NoReply) return;
    reply(record, frame(header.operation, header.code, *text), delay);
    return;
  }
  if (header.operation == HLV_MSQUIC_OP_GET_JSON) {
    nlohmann::json request = nlohmann::json::parse(payload, nullptr, false);
    if (request.is_object() && request.contains("quic::serverPath")) {
      auto it = fileLists_.find(request["quic::serverPath"].is_string()
                                    ? request["quic::serverPath"].get<std::string>()
                                    : std::string());
      answer = it == fileLists_.end() ? "[]" : it->second;
    } else if (jsonReply_) {
      answer = *jsonReply_;
    } else {
      nlohmann::json echo = nlohmann::json::object();
      echo["code"] = header.code;
      echo["echo"] = request;
      answer = echo.dump();
    }
  }
  lock.unlock();

  uint32_t operation = header.operation;
  uint32_t code = header.code;
  if (fault == ReplyFault::NoReply) return;
  if (fault == ReplyFault::WrongOperation) operation += 1;
  if (fault == ReplyFault::OtherCode) code += 1000;
  if (fault == ReplyFault::HeaderOnly) answer.clear();
  std::string bytes = frame(operation, code, answer);
  if (fault == ReplyFault::WrongLength)
    hlvMsQuicPutU32(reinterpret_cast<uint8_t*>(bytes.data()) + 8,
                    static_cast<uint32_t>(bytes.size() + 1));
  reply(record, std::move(bytes), delay);
}

void QuicTestServer::reply(const std::shared_ptr<_Stream>& record, std::string bytes,
                           uint32_t delayMs) {
  if (delayMs == 0) {
    _send(record, std::move(bytes), true);
    return;
  }
  spawn(std::thread([this, record, bytes = std::move(bytes), delayMs]() mutable {
    std::unique_lock<std::mutex> lock(record->mutex);
    record->cv.wait_for(lock, milliseconds(delayMs), [&] { return record->gone || stopping_.load(); });
    if (!record->gone && !stopping_) _send(record, std::move(bytes), true);
  }));
}

// ---------------------------------------------------------------------------
// Downloads

void QuicTestServer::startDownload(const std::shared_ptr<_Stream>& record,
                                   const hlvMsQuicDownloadRequest& request) {
  QuicServedFile file;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = files_.find(request.serverPath);
    if (it != files_.end()) file = it->second;
  }
  if (file.localPath.empty()) {
    // Unknown file: the stream is reset, as a server without it would.
    hlvQuicStreamShutdown(record->handle, HLV_QUIC_STREAM_SHUTDOWN_ABORT, 2);
    return;
  }
  spawn(std::thread(&QuicTestServer::feedDownload, this, record, request, file));
}

void QuicTestServer::feedDownload(std::shared_ptr<_Stream> record,
                                  hlvMsQuicDownloadRequest request, QuicServedFile file) {
  FILE* source = std::fopen(file.localPath.c_str(), "rb");
  uint64_t size = 0;
  if (source && fseeko(source, 0, SEEK_END) == 0) size = static_cast<uint64_t>(ftello(source));
  uint64_t offset = std::min(request.offset, size);
  if (source) fseeko(source, static_cast<off_t>(offset), SEEK_SET);
  const uint64_t remaining = size - offset;

  uint32_t announced = 16;
  if (file.announcedLength >= 0)
    announced = static_cast<uint32_t>(file.announcedLength);
  else if (remaining + HLV_MSQUIC_HEADER_SIZE <= UINT32_MAX)
    announced = static_cast<uint32_t>(remaining + HLV_MSQUIC_HEADER_SIZE);
  std::string header(HLV_MSQUIC_HEADER_SIZE, '\0');
  hlvMsQuicMsgHeader fields;
  fields.code = request.code;
  fields.length = announced;
  fields.operation = HLV_MSQUIC_OP_DOWNLOAD;
  hlvMsQuicHeaderWrite(fields, reinterpret_cast<uint8_t*>(header.data()));

  auto sendLocked = [&](std::string bytes, bool fin) {
    std::unique_lock<std::mutex> lock(record->mutex);
    while (record->inFlight.load() >= kFeedWindow && !record->gone && !stopping_)
      record->cv.wait_for(lock, milliseconds(20));
    if (record->gone || stopping_) return false;
    return !hlvQuicFailed(_send(record, std::move(bytes), fin));
  };

  bool ok = sendLocked(header, remaining == 0);
  uint64_t sent = 0;
  while (ok && sent < remaining) {
    if (sent >= file.stallAfter) {
      std::unique_lock<std::mutex> lock(record->mutex);
      while (!record->gone && !stopping_) record->cv.wait_for(lock, milliseconds(20));
      break;
    }
    uint64_t want = std::min<uint64_t>({kFeedChunk, remaining - sent, file.stallAfter - sent});
    std::string chunk;
    {
      std::lock_guard<std::mutex> lock(record->mutex);
      if (!record->spareChunks.empty()) {
        chunk = std::move(record->spareChunks.back());
        record->spareChunks.pop_back();
      }
    }
    chunk.resize(static_cast<size_t>(want));
    size_t got = source ? std::fread(chunk.data(), 1, chunk.size(), source) : 0;
    if (got != want) break;
    sent += want;
    ok = sendLocked(std::move(chunk), sent == remaining);
  }
  if (source) std::fclose(source);
}

// ---------------------------------------------------------------------------
// Requests the server opens

bool QuicTestServer::clientExchange(const std::string& message, std::string* reply,
                                    uint32_t timeoutMs) {
  auto record = std::make_shared<_Stream>();
  record->serverOpened = true;
  HLV_QUIC_CONNECTION* connection = nullptr;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (liveConnections_.empty()) return false;
    connection = liveConnections_.back();
  }
  // Connection handles stay open until the listener closes.
  if (hlvQuicFailed(hlvQuicStreamOpen(connection, _streamCallback, this, &record->handle)))
    return false;
  if (hlvQuicFailed(hlvQuicStreamStart(record->handle))) {
    hlvQuicStreamClose(record->handle);
    return false;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    streams_[record->handle] = record;
  }
  std::unique_lock<std::mutex> lock(record->mutex);
  if (hlvQuicFailed(_send(record, message, true))) return false;
  bool ended = record->cv.wait_for(lock, milliseconds(timeoutMs),
                                   [&] { return record->fin || record->gone; });
  if (reply) *reply = record->data;
  if (!ended && !record->gone)
    hlvQuicStreamShutdown(record->handle, HLV_QUIC_STREAM_SHUTDOWN_ABORT, 0);
  return ended && record->fin;
}
