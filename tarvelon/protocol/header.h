// The 48-byte message header of the service's protocol, the same on the
// plain-TCP tray channel and over TLS. Every number travels big-endian:
//
//   offset size field
//    0     4    message type (0 to 605)
//    4     4    parameter 1 (an answer's ZQV_CLOUD_STATUS)
//    8     4    parameter 2
//   12     4    whole message length: these 48 bytes plus the body
//   16     4    CRC-32 of the body as sent; 0 = not checked
//   20     2    magic 0xF001
//   22     2    flags: bit 0 = the body is a zlib stream
//   24     4    payload length before compression (the body length when
//               the body is not compressed)
//   28    20    sender's computer name, zero-padded, always terminated
//
// A message is the header and then the body (length - 48 bytes).
#pragma once

#include <cstddef>
#include <cstdint>

constexpr size_t TARVELON_MSG_HEADER_SIZE = 48;
constexpr uint16_t TARVELON_MSG_MAGIC = 0xF001;
constexpr uint16_t TARVELON_MSG_FLAG_COMPRESSED = 0x0001;
constexpr size_t TARVELON_MSG_SENDER_SIZE = 20;

// The header with its fields in host order. Received messages come back as
// this structure followed by the payload (already decompressed: then
// flags has no TARVELON_MSG_FLAG_COMPRESSED and length is 48 + payload).
struct TARVELON_MSG_HEADER {
  uint32_t type;
  uint32_t param1;
  uint32_t param2;
  uint32_t length;
  uint32_t crc;
  uint16_t magic;
  uint16_t flags;
  uint32_t rawLength;
  char sender[TARVELON_MSG_SENDER_SIZE];
};
static_assert(sizeof(TARVELON_MSG_HEADER) == TARVELON_MSG_HEADER_SIZE);

void tarvelonMsgHeaderPack(const TARVELON_MSG_HEADER* header, uint8_t out[TARVELON_MSG_HEADER_SIZE]);
void tarvelonMsgHeaderUnpack(const uint8_t in[TARVELON_MSG_HEADER_SIZE], TARVELON_MSG_HEADER* header);

// The name written into every header this process sends: the computer name
// (hlvSystemGetComputerName) unless a test has set another.
const char* tarvelonMsgSenderName();
// Tests: send under this name (null: the computer's name again).
void tarvelonMsgSetSenderName(const char* name);
