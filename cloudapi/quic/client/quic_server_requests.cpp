// Requests that the server opens towards the client: the whole message has
// arrived (FIN) when these run, on the connection's I/O thread.
#include <cstring>
#include <stdexcept>

#include "cloudapi/quic/client/quic_client.h"
#include "cloudapi/quic/client/quic_client_internal.h"
#include "cloudapi/quic/client/quic_send_block.h"
#include "halvex/util/json/json.h"

namespace {

// The server's JSON payload; raises when it does not parse or nests deeper
// than a handler could copy or dump without running out of stack.
nlohmann::json parseServerJson(const uint8_t* payload, size_t length) {
  if (!hlvJsonNestingAllowed(std::string_view(reinterpret_cast<const char*>(payload), length)))
    throw std::runtime_error("JSON nested too deep");
  return nlohmann::json::parse(payload, payload + length, nullptr, true, true);
}

}  // namespace

void hlvMsQuicClient::handleServerRequest(HLV_QUIC_STREAM* stream, RecvState& state) {
  const std::vector<uint8_t>& message = state.received;
  if (message.size() < HLV_MSQUIC_HEADER_SIZE) return;
  const hlvMsQuicMsgHeader header = hlvMsQuicHeaderRead(message.data());
  if (header.magic != HLV_MSQUIC_MAGIC || header.length != message.size()) return;
  const uint8_t* payload = message.data() + HLV_MSQUIC_HEADER_SIZE;
  const size_t payloadLength = message.size() - HLV_MSQUIC_HEADER_SIZE;

  // Handlers are copied so that a setter on another thread cannot change
  // one while it runs.
  std::unique_lock<std::mutex> handlers(handlerMutex_);
  switch (header.operation) {
    case HLV_MSQUIC_OP_SERVER_MESSAGE: {
      RawMessageHandler handler = rawHandler_;
      void* user = rawUser_;
      handlers.unlock();
      if (handler) handler(message, user);
      hlvQuicStreamShutdown(stream, HLV_QUIC_STREAM_SHUTDOWN_GRACEFUL, 0);
      break;
    }
    case HLV_MSQUIC_OP_BINARY: {
      BinaryRequestHandler handler = binaryHandler_;
      void* user = binaryUser_;
      handlers.unlock();
      std::vector<uint8_t> reply;
      if (handler) handler(message, reply, user);
      sendResponse(stream, header, reply.data(), reply.size());
      break;
    }
    case HLV_MSQUIC_OP_POST_JSON: {
      PostJsonHandler handler = postJsonHandler_;
      void* user = postJsonUser_;
      handlers.unlock();
      try {
        nlohmann::json parsed = parseServerJson(payload, payloadLength);
        if (handler) handler(header.code, parsed, user);
      } catch (...) {
        _HLV_MSQUIC_VERBOSE("[client][strm %p] POST_JSON parse error from server\n",
                            static_cast<void*>(stream));
      }
      hlvQuicStreamShutdown(stream, HLV_QUIC_STREAM_SHUTDOWN_GRACEFUL, 0);
      break;
    }
    case HLV_MSQUIC_OP_GET_JSON: {
      GetJsonHandler handler = getJsonHandler_;
      void* user = getJsonUser_;
      handlers.unlock();
      nlohmann::json reply = nlohmann::json::object();
      try {
        nlohmann::json parsed = parseServerJson(payload, payloadLength);
        if (handler) handler(header.code, parsed, reply, user);
      } catch (...) {
        _HLV_MSQUIC_VERBOSE("[client][strm %p] GET_JSON parse error from server\n",
                            static_cast<void*>(stream));
      }
      std::string text;
      try {
        text = hlvMsQuicJsonText(reply);
      } catch (...) {
        // A handler that left text that is not UTF-8 still gets an answer.
        text = "{}";
      }
      sendResponse(stream, header, text.data(), text.size());
      break;
    }
    default:
      break;
  }
}

void hlvMsQuicClient::sendResponse(HLV_QUIC_STREAM* stream, const hlvMsQuicMsgHeader& request,
                                   const void* bytes, size_t length) {
  _hlvMsQuicSendBlock* block = _hlvMsQuicBlockCreate(HLV_MSQUIC_HEADER_SIZE + length);
  if (!block) return;
  hlvMsQuicMsgHeader header = request;
  header.length = static_cast<uint32_t>(HLV_MSQUIC_HEADER_SIZE + length);
  hlvMsQuicHeaderWrite(header, block->data());
  if (length) std::memcpy(block->data() + HLV_MSQUIC_HEADER_SIZE, bytes, length);
  HLV_QUIC_STATUS status = hlvQuicStreamSend(stream, &block->buffer, 1, HLV_QUIC_SEND_FLAG_FIN, block);
  if (hlvQuicFailed(status)) {
    _hlvMsQuicBlockComplete(block, true);
    _HLV_MSQUIC_VERBOSE("[client][strm %p] StreamSend(server response) failed: 0x%x\n",
                        static_cast<void*>(stream), static_cast<unsigned>(status));
    hlvQuicStreamShutdown(stream, HLV_QUIC_STREAM_SHUTDOWN_ABORT, 0);
  }
}
