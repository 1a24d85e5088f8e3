// Fuzzes the message codecs. The bytes are read as a stream of protocol
// messages (header, body, CRC, compression); every message read is encoded
// again, with and without compression, and must read back to the same
// payload. Then the bytes are the body of an asio message, popped by the
// script its first bytes give.

#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "cloudapi/asio/message.h"
#include "halvex/core/alloc.h"
#include "tarvelon/protocol/message.h"

namespace {

struct Bytes {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  bool operator()(void* buffer, size_t want) {
    if (size - at < want) return false;
    std::memcpy(buffer, data + at, want);
    at += want;
    return true;
  }
};

void roundTrip(const uint8_t* message, size_t total, bool compress) {
  const TARVELON_MSG_HEADER* header = tarvelonMsgHeaderOf(message);
  const uint8_t* payload = tarvelonMsgPayloadOf(message);
  const size_t length = total - TARVELON_MSG_HEADER_SIZE;
  TARVELON_WIRE_MESSAGE wire;
  if (!tarvelonMsgEncode(header->type, header->param1, header->param2, payload, length, compress, &wire))
    __builtin_trap();
  std::vector<uint8_t> bytes(wire.header, wire.header + TARVELON_MSG_HEADER_SIZE);
  bytes.insert(bytes.end(), wire.body, wire.body + wire.bodyLength);
  Bytes reader{bytes.data(), bytes.size()};
  size_t againTotal = 0;
  uint8_t* again = tarvelonMsgRead(std::ref(reader), &againTotal);
  if (!again || againTotal != total || std::memcmp(tarvelonMsgPayloadOf(again), payload, length) != 0)
    __builtin_trap();
  hlvFree(again);
}

void readProtocolMessages(const uint8_t* data, size_t size) {
  Bytes reader{data, size};
  for (int i = 0; i < 4; ++i) {
    size_t total = 0;
    uint8_t* message = tarvelonMsgRead(std::ref(reader), &total);
    if (!message) return;
    if (total - TARVELON_MSG_HEADER_SIZE <= 65536) {
      roundTrip(message, total, false);
      roundTrip(message, total, true);
    }
    hlvFree(message);
  }
}

void popAsioFields(const uint8_t* data, size_t size) {
  size_t scriptLength = size < 8 ? size : 8;
  zqv::net::message<unsigned int> msg;
  msg.body.assign(data + scriptLength, data + size);
  msg.header.size = static_cast<uint32_t>(msg.body.size());
  for (size_t i = 0; i < scriptLength; ++i) {
    const size_t before = msg.body.size();
    bool took = false;
    switch (data[i] % 6) {
      case 0: { uint8_t v; took = msg.pop(v); break; }
      case 1: { uint32_t v; took = msg.pop(v); break; }
      case 2: { uint64_t v; took = msg.pop(v); break; }
      case 3: {
        std::string text;
        took = msg.popString(text);
        // What was popped pushes back to the same bytes.
        if (took) {
          zqv::net::message<unsigned int> echo;
          echo.pushString(text);
          std::string back;
          if (!echo.popString(back) || back != text || !echo.body.empty()) __builtin_trap();
        }
        break;
      }
      case 4: { std::vector<uint8_t> bytes; took = msg.popBytes(bytes); break; }
      case 5: {
        std::vector<std::u16string> list;
        try {
          took = msg.popWideStrings(list);
        } catch (const std::exception&) {
          return;  // a name that is not UTF-8
        }
        break;
      }
    }
    // A pop takes bytes or leaves the body as it was.
    if (took ? msg.body.size() >= before : msg.body.size() != before) __builtin_trap();
    if (msg.header.size != msg.body.size()) __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  readProtocolMessages(data, size);
  popAsioFields(data, size);
  return 0;
}
