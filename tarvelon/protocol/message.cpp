/*
 * Builds outgoing messages and reads incoming ones. Sending checks the payload against the limit,
 * optionally compresses it, then fills in length, CRC and sender last, because they depend on the
 * final body. Receiving checks the header before any memory is taken for the body, reads and sums
 * the body in pieces, inflates it if flagged, and rewrites the header to describe the plain
 * payload. Both read entry points share readMessage and differ in who keeps the block afterwards.
 */
#include "tarvelon/protocol/message.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "halvex/core/alloc.h"
#include "halvex/core/digest.h"
#include "halvex/core/growing_buffer.h"
#include "halvex/core/log.h"
#include "halvex/core/settings.h"
#include "tarvelon/protocol/msg_types.h"

namespace {

// The largest payload allowed. A setting of zero or less means no limit but the format's own,
// which leaves 48 bytes for the header so that the whole message length still fits in 32 bits.
uint64_t messageLimit() {
  int64_t limit = hlvSettingInt(HLV_SETTING_TARVELON_MESSAGE_LIMIT);
  // The length field is 32 bits wide whatever the setting says.
  uint64_t cap = UINT32_MAX - TARVELON_MSG_HEADER_SIZE;
  return limit <= 0 ? cap : std::min<uint64_t>(static_cast<uint64_t>(limit), cap);
}

bool compressInto(const void* payload, size_t length, std::vector<uint8_t>* out) {
  // compressBound gives the worst-case size, so compress2 has enough room even when the data
  // grows; it then sets size to the bytes really written and the vector is cut to that.
  uLongf size = compressBound(static_cast<uLong>(length));
  out->resize(size);
  int level = static_cast<int>(hlvSettingInt(HLV_SETTING_TARVELON_COMPRESS_LEVEL));
  // zlib takes levels 0 to 9; a setting outside them falls back to its default instead of failing
  // the message.
  if (level < 0 || level > 9) level = Z_DEFAULT_COMPRESSION;
  if (compress2(out->data(), &size, static_cast<const Bytef*>(payload), static_cast<uLong>(length),
                level) != Z_OK)
    return false;
  out->resize(size);
  return true;
}

// Reads the body in pieces and sums each piece while it is still in the
// cache: on a bulk message the CRC is most of the receiver's own work. The
// body goes into *block after `front` bytes, with `tail` bytes after it;
// the block (*room bytes, none when null) grows as pieces arrive, so a
// header alone commits one step, not what it announced, and a block kept
// from an earlier message is used as it is when it is large enough. *block
// is the caller's to free, also after a failure.
constexpr size_t kReadPiece = 64 * 1024;

// With 150000 body bytes the pieces are 65536, 65536 and 18928. Room for a piece is made before it
// is read, and *crc carries the running sum from one piece to the next, so it must start at 0.
bool readBody(const TARVELON_READ_EXACT& read, uint8_t** block, size_t* room, size_t front, size_t length,
              size_t tail, bool sum, uint32_t* crc) {
  auto holds = [&](size_t bodyBytes) { return *block && *room >= front + bodyBytes + tail; };
  auto grow = [&](size_t bodyBytes) {
    size_t bytes = front + hlvGrowCapacity(bodyBytes, length) + tail;
    auto* grown = static_cast<uint8_t*>(hlvRealloc(*block, bytes));
    // *block and *room change only together and only after success, so the caller is left with a
    // matching pair when memory runs out.
    if (!grown) return false;
    *block = grown;
    *room = bytes;
    return true;
  };
  if (!holds(hlvGrowCapacity(0, length)) && !grow(0)) return false;
  for (size_t at = 0; at < length;) {
    size_t piece = std::min(kReadPiece, length - at);
    if (!holds(at + piece) && !grow(at + piece)) return false;
    // Worked out afresh for each piece, since growing may have moved the block.
    uint8_t* body = *block + front;
    if (!read(body + at, piece)) return false;
    if (sum) *crc = hlvCrc32Update(*crc, body + at, piece);
    at += piece;
  }
  return true;
}

TARVELON_MSG_READ_RESULT fail(TARVELON_MSG_READ_RESULT* result, TARVELON_MSG_READ_RESULT why) {
  if (result) *result = why;
  return why;
}

bool withinLimit(const char* caller, uint32_t type, size_t length) {
  if (length <= messageLimit()) return true;
  hlvLogError("%s(): %s payload of %zu bytes is above the message limit\n", caller, msgTypeName(type), length);
  return false;
}

// Starts from an all-zero header, with the length before compression in rawLength. packHeader must
// add length, CRC and sender once the body is final. The cast loses nothing because withinLimit
// has already been passed.
TARVELON_MSG_HEADER headerFor(uint32_t type, uint32_t param1, uint32_t param2, size_t length) {
  TARVELON_MSG_HEADER header{};
  header.type = type;
  header.param1 = param1;
  header.param2 = param2;
  header.magic = TARVELON_MSG_MAGIC;
  header.rawLength = static_cast<uint32_t>(length);
  return header;
}

// Finishes the header of a body of bodyLength bytes with the given CRC and
// packs it.
void packHeader(TARVELON_MSG_HEADER* header, size_t bodyLength, uint32_t crc, uint8_t out[TARVELON_MSG_HEADER_SIZE]) {
  header->length = static_cast<uint32_t>(TARVELON_MSG_HEADER_SIZE + bodyLength);
  // Zero tells the receiver not to check, so a body whose CRC happens to be 0 also goes unchecked.
  header->crc = bodyLength ? crc : 0;
  // Copies at most 19 characters; the twentieth byte is still zero from headerFor, so a long name
  // is cut but terminated.
  std::strncpy(header->sender, tarvelonMsgSenderName(), TARVELON_MSG_SENDER_SIZE - 1);
  tarvelonMsgHeaderPack(header, out);
}

}  // namespace

bool tarvelonMsgEncode(uint32_t type, uint32_t param1, uint32_t param2, const void* payload,
                       size_t length, bool compress, TARVELON_WIRE_MESSAGE* out) {
  if (!out || (length && !payload)) return false;
  if (!withinLimit("tarvelonMsgEncode", type, length)) return false;
  TARVELON_MSG_HEADER header = headerFor(type, param1, param2, length);
  out->owned.clear();
  // The payload is borrowed, not copied, and must outlive out unless compression replaces it
  // below. When body points into owned, a plain copy of the structure would still point into the
  // original's vector.
  out->body = static_cast<const uint8_t*>(payload);
  out->bodyLength = length;
  if (compress && length > 0) {
    if (!compressInto(payload, length, &out->owned)) {
      hlvLogError("tarvelonMsgEncode(): compressing %s failed\n", msgTypeName(type));
      return false;
    }
    // Only a strictly shorter stream is used. 1000 bytes packed to 300 go out with length 348,
    // rawLength 1000 and the flag set; packed to 1000 or more, the original bytes go out without
    // the flag.
    if (out->owned.size() < length) {
      out->body = out->owned.data();
      out->bodyLength = out->owned.size();
      header.flags |= TARVELON_MSG_FLAG_COMPRESSED;
    } else {
      out->owned.clear();
    }
  }
  packHeader(&header, out->bodyLength, hlvCrc32Update(0, out->body, out->bodyLength), out->header);
  return true;
}

bool tarvelonMsgEncodeParts(uint32_t type, uint32_t param1, uint32_t param2, const TARVELON_MSG_PART* parts,
                            size_t count, uint8_t header[TARVELON_MSG_HEADER_SIZE]) {
  if (!header || (count && !parts)) return false;
  size_t length = 0;
  uint32_t crc = 0;
  for (size_t i = 0; i < count; ++i) {
    if (parts[i].length && !parts[i].bytes) return false;
    length += parts[i].length;
    // Summing part after part gives the same CRC as one run over the joined bytes, so a receiver
    // cannot tell the two apart.
    crc = hlvCrc32Update(crc, parts[i].bytes, parts[i].length);
  }
  if (!withinLimit("tarvelonMsgEncodeParts", type, length)) return false;
  TARVELON_MSG_HEADER fields = headerFor(type, param1, param2, length);
  packHeader(&fields, length, crc, header);
  return true;
}

namespace {

// The read of both entry points into *block (*room bytes, none when null),
// which stays the caller's however the read ends: the message (then *block),
// or null.
uint8_t* readMessage(const TARVELON_READ_EXACT& read, uint8_t** block, size_t* room, size_t* total,
                     TARVELON_MSG_READ_RESULT* result) {
  if (total) *total = 0;
  fail(result, TARVELON_MSG_READ_OK);
  uint8_t raw[TARVELON_MSG_HEADER_SIZE];
  if (!read(raw, sizeof raw)) {
    fail(result, TARVELON_MSG_READ_FAILED);
    return nullptr;
  }
  TARVELON_MSG_HEADER header;
  tarvelonMsgHeaderUnpack(raw, &header);
  const bool compressed = header.flags & TARVELON_MSG_FLAG_COMPRESSED;
  // A length below 48 must be refused here, or the subtraction that gives the body length would
  // wrap to a huge number. Unknown flag bits are refused as well.
  if (header.magic != TARVELON_MSG_MAGIC || header.length < TARVELON_MSG_HEADER_SIZE ||
      (header.flags & ~TARVELON_MSG_FLAG_COMPRESSED)) {
    hlvLogError("tarvelonMsgRead(): bad header (magic 0x%04X, length %u, flags 0x%04X)\n",
                header.magic, header.length, header.flags);
    fail(result, TARVELON_MSG_READ_BAD_HEADER);
    return nullptr;
  }
  if (header.type >= TARVELON_MSG_TYPE_COUNT) {
    hlvLogError("tarvelonMsgRead(): message type %u refused\n", header.type);
    fail(result, TARVELON_MSG_READ_BAD_TYPE);
    return nullptr;
  }
  const size_t bodyLength = header.length - TARVELON_MSG_HEADER_SIZE;
  const size_t payloadLength = compressed ? header.rawLength : bodyLength;
  // Both lengths are checked, as a small compressed body may announce a large payload. An empty
  // body cannot hold a zlib stream, so with the flag set it is reported as a bad header.
  if (bodyLength > messageLimit() || payloadLength > messageLimit() ||
      (compressed && bodyLength == 0)) {
    hlvLogError("tarvelonMsgRead(): %s announces %zu bytes (%zu uncompressed), refused\n",
                msgTypeName(header.type), bodyLength, payloadLength);
    fail(result, compressed && bodyLength == 0 ? TARVELON_MSG_READ_BAD_HEADER
                                               : TARVELON_MSG_READ_TOO_LONG);
    return nullptr;
  }

  // A compressed body is read on its own and inflated after the header
  // room; a plain one is read straight into place.
  const size_t front = compressed ? 0 : TARVELON_MSG_HEADER_SIZE;
  TARVELON_MSG_READ_RESULT why = TARVELON_MSG_READ_OK;
  uint32_t crc = 0;
  // A plain body is placed 48 bytes in, with one spare byte for the terminator; a compressed one
  // needs neither. A header CRC of 0 skips the summing.
  if (!readBody(read, block, room, front, bodyLength, compressed ? 0 : 1, header.crc != 0, &crc)) {
    why = TARVELON_MSG_READ_FAILED;
  } else if (header.crc && crc != header.crc) {
    hlvLogError("tarvelonMsgRead(): CRC mismatch on %s from '%s'\n", msgTypeName(header.type),
                header.sender);
    why = TARVELON_MSG_READ_BAD_CRC;
  }
  uint8_t* message = nullptr;
  if (why != TARVELON_MSG_READ_OK) {
  } else if (compressed) {
    // The CRC covers the body as sent, so it has been checked before this point. Inflation fills a
    // new block, which replaces the compressed one; on failure *block keeps the compressed bytes
    // for the caller to free or reuse.
    message = hlvInflateExact(*block, bodyLength, payloadLength, TARVELON_MSG_HEADER_SIZE);
    if (message) {
      hlvFree(*block);
      *block = message;
      *room = TARVELON_MSG_HEADER_SIZE + payloadLength + 1;
    } else {
      hlvLogError("tarvelonMsgRead(): compressed %s does not inflate to %zu bytes\n",
                  msgTypeName(header.type), payloadLength);
      why = TARVELON_MSG_READ_BAD_BODY;
    }
  } else {
    message = *block;
  }
  if (why != TARVELON_MSG_READ_OK) {
    fail(result, why);
    return nullptr;
  }
  message[TARVELON_MSG_HEADER_SIZE + payloadLength] = 0;
  // With 100 compressed bytes for a payload of 1000, length goes from 148 to 1048 and the
  // terminator sits at offset 1048. The crc field is left as received, so it still belongs to the
  // compressed body.
  header.length = static_cast<uint32_t>(TARVELON_MSG_HEADER_SIZE + payloadLength);
  header.flags &= static_cast<uint16_t>(~TARVELON_MSG_FLAG_COMPRESSED);
  header.rawLength = static_cast<uint32_t>(payloadLength);
  std::memcpy(message, &header, sizeof header);
  if (total) *total = TARVELON_MSG_HEADER_SIZE + payloadLength;
  return message;
}

}  // namespace

uint8_t* tarvelonMsgRead(const TARVELON_READ_EXACT& read, size_t* total, TARVELON_MSG_READ_RESULT* result) {
  uint8_t* block = nullptr;
  size_t room = 0;
  uint8_t* message = readMessage(read, &block, &room, total, result);
  // On success message is the block itself and passes to the caller; on failure the block may
  // already hold part of a body and is freed here.
  if (!message && block) hlvFree(block);
  return message;
}

TARVELON_MSG_BUFFER::~TARVELON_MSG_BUFFER() {
  if (bytes) hlvFree(bytes);
}

bool tarvelonMsgReadInto(const TARVELON_READ_EXACT& read, TARVELON_MSG_BUFFER* buffer, size_t* total,
                         TARVELON_MSG_READ_RESULT* result) {
  if (total) *total = 0;
  if (!buffer) return false;
  // The buffer keeps its block either way. A later read reuses or replaces it, so a message must
  // be finished with before the next call on the same buffer.
  return readMessage(read, &buffer->bytes, &buffer->capacity, total, result) != nullptr;
}
