// One message as it travels: building the header and body for a sender, and
// reading, checking and decompressing one for a receiver. The plain-TCP and
// TLS transports and the test farm all go through here, so they cannot
// disagree on the format.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "tarvelon/protocol/header.h"

// A message ready to be written: the packed header, then bodyLength bytes at
// body (the caller's payload, or the compressed copy held in owned).
struct TARVELON_WIRE_MESSAGE {
  uint8_t header[TARVELON_MSG_HEADER_SIZE];
  const uint8_t* body = nullptr;
  size_t bodyLength = 0;
  std::vector<uint8_t> owned;
};

// Builds the message. With compress set the payload travels as a zlib
// stream when that is shorter. false (logged) for a payload above the
// message limit (setting tarvelon.message_limit) or a failed compression.
bool tarvelonMsgEncode(uint32_t type, uint32_t param1, uint32_t param2, const void* payload,
                       size_t length, bool compress, TARVELON_WIRE_MESSAGE* out);

// A run of a message's payload bytes, where they lie.
struct TARVELON_MSG_PART {
  const void* bytes;
  size_t length;
};

// Packs the header of an uncompressed message whose payload is the parts'
// bytes in turn (the CRC runs over them all), so that they go out after it
// from where they lie, never joined. false (logged) for a payload above the
// message limit.
bool tarvelonMsgEncodeParts(uint32_t type, uint32_t param1, uint32_t param2, const TARVELON_MSG_PART* parts,
                            size_t count, uint8_t header[TARVELON_MSG_HEADER_SIZE]);

// Why a read gave nothing.
enum TARVELON_MSG_READ_RESULT {
  TARVELON_MSG_READ_OK = 0,
  TARVELON_MSG_READ_FAILED,    // the stream ended or failed (short read)
  TARVELON_MSG_READ_BAD_HEADER,  // wrong magic, length below 48, bad flags
  TARVELON_MSG_READ_BAD_TYPE,  // type 606 or above
  TARVELON_MSG_READ_TOO_LONG,  // body or uncompressed length above the limit
  TARVELON_MSG_READ_BAD_CRC,   // non-zero CRC that does not match the body
  TARVELON_MSG_READ_BAD_BODY,  // compressed body that does not inflate to its length
};

// Reads exactly size bytes into buffer; false when it cannot.
using TARVELON_READ_EXACT = std::function<bool(void* buffer, size_t size)>;

// Reads one whole message: the header (48 bytes), then the body. The checks
// come first; memory then grows with the bytes that arrive (a header alone
// commits one step), never to what the header announced. Returns a new buffer
// (freed with hlvFree) holding a TARVELON_MSG_HEADER in host order and the
// payload after it, plus one zero byte that is not counted; *total is
// 48 + payload length. Null on any failure, with the reason in *result.
uint8_t* tarvelonMsgRead(const TARVELON_READ_EXACT& read, size_t* total,
                         TARVELON_MSG_READ_RESULT* result = nullptr);

// A block kept from one message to the next, so that a run of large
// messages reads into the same memory instead of new memory each time.
struct TARVELON_MSG_BUFFER {
  uint8_t* bytes = nullptr;  // from hlvMalloc
  size_t capacity = 0;
  TARVELON_MSG_BUFFER() = default;
  ~TARVELON_MSG_BUFFER();
  TARVELON_MSG_BUFFER(const TARVELON_MSG_BUFFER&) = delete;
  TARVELON_MSG_BUFFER& operator=(const TARVELON_MSG_BUFFER&) = delete;
};

// tarvelonMsgRead into the buffer: on success buffer->bytes holds the message
// as tarvelonMsgRead returns it; the buffer grows as that does, from what it
// already holds. False on any failure (the buffer stays usable).
bool tarvelonMsgReadInto(const TARVELON_READ_EXACT& read, TARVELON_MSG_BUFFER* buffer, size_t* total,
                         TARVELON_MSG_READ_RESULT* result = nullptr);

// The header and payload of a buffer tarvelonMsgRead returned.
inline const TARVELON_MSG_HEADER* tarvelonMsgHeaderOf(const uint8_t* message) {
  return reinterpret_cast<const TARVELON_MSG_HEADER*>(message);
}
inline const uint8_t* tarvelonMsgPayloadOf(const uint8_t* message) {
  return message + TARVELON_MSG_HEADER_SIZE;
}
