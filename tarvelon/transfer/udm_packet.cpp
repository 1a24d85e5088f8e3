/*
 * Builds, reads and writes packets made of a fixed header and a payload, held together in one
 * buffer so that a packet goes out in a single write. A sender creates or resets a packet, fills
 * the payload room, sets the length and then writes; a receiver reads into an existing packet,
 * whose capacity limits what it accepts. The header bytes are the storage themselves: getters and
 * setters convert at each call. Nothing here locks the packet, so sharing one between threads
 * needs the caller's own lock.
 */
#include "tarvelon/transfer/udm_packet.h"

#include <cstring>
#include <new>
#include <vector>

#include "halvex/core/log.h"
#include "tarvelon/ssl/ssl.h"

namespace {

// The fields follow each other without gaps: the name at 12 takes 64 bytes, so the text starts at
// 76 and, 512 bytes later, the info at 588. Type and total are big-endian, the other numbers
// little-endian; changing an offset or an order breaks the exchange with the other side.
constexpr size_t kType = 0, kTotal = 4, kReserved = 8, kName = 12, kText = 76, kInfo = 588,
                 kNumber = 684, kRate = 688, kFlags = 696, kCapacity = 700, kPosition = 704,
                 kUser = 712, kLength = 720;
constexpr size_t kNameSize = 64, kTextSize = 512, kInfoSize = 96;
// The reserved word is never read or written (it stays zero); it fills the
// gap before the name.
static_assert(kReserved + 4 == kName);
constexpr char kNotAvailable[] = "<n/a>";

uint32_t getBE32(const uint8_t* at) {
  // Each byte is widened before its shift; as a plain int, a first byte of 0x80 or more would be
  // shifted into the sign bit.
  return (uint32_t{at[0]} << 24) | (uint32_t{at[1]} << 16) | (uint32_t{at[2]} << 8) | at[3];
}
void putBE32(uint8_t* at, uint32_t v) {
  at[0] = static_cast<uint8_t>(v >> 24);
  at[1] = static_cast<uint8_t>(v >> 16);
  at[2] = static_cast<uint8_t>(v >> 8);
  at[3] = static_cast<uint8_t>(v);
}
uint64_t getLE(const uint8_t* at, size_t size) {
  uint64_t v = 0;
  // Runs from the last byte down, so the first byte ends up lowest: the bytes 34 12 give 0x1234.
  for (size_t i = size; i-- > 0;) v = (v << 8) | at[i];
  return v;
}
void putLE(uint8_t* at, uint64_t v, size_t size) {
  for (size_t i = 0; i < size; ++i, v >>= 8) at[i] = static_cast<uint8_t>(v);
}
void putText(uint8_t* at, size_t room, const char* text) {
  // Clearing the whole field first keeps the tail of a longer earlier text from being sent. One
  // byte is left for the terminator, so a name of 70 characters is cut to 63.
  std::memset(at, 0, room);
  if (text) std::memcpy(at, text, strnlen(text, room - 1));
}

}  // namespace

// The buffer keeps its size from creation on, so payload pointers stay valid until the packet is
// freed. Limits are checked against this capacity, because after a load the header's own capacity
// word holds what the peer sent.
struct UDM_PACKET {
  uint32_t capacity;
  std::vector<uint8_t> bytes;  // header, then room for the payload
};

UDM_PACKET* zqvCloudUdmPacketCreate(uint32_t type, const char* name, uint32_t capacity) {
  auto* packet = new (std::nothrow) UDM_PACKET;
  if (!packet) return nullptr;
  // The nothrow new covers only the struct; the buffer's allocation can still throw, and is turned
  // into a null result here.
  try {
    packet->bytes.assign(UDM_PACKET_HEADER_SIZE + size_t{capacity}, 0);
  } catch (...) {
    delete packet;
    return nullptr;
  }
  packet->capacity = capacity;
  zqvCloudUdmPacketReset(packet, type, name);
  return packet;
}

// Clears the header alone: old payload bytes stay in place, but the length is back to 0, so they
// are not sent.
void zqvCloudUdmPacketReset(UDM_PACKET* packet, uint32_t type, const char* name) {
  if (!packet) return;
  uint8_t* h = packet->bytes.data();
  std::memset(h, 0, UDM_PACKET_HEADER_SIZE);
  putBE32(h + kType, type);
  putBE32(h + kTotal, UDM_PACKET_HEADER_SIZE);
  putText(h + kName, kNameSize, name);
  putLE(h + kCapacity, packet->capacity, 4);
}

void zqvCloudUdmPacketFree(UDM_PACKET* packet) { delete packet; }

#define PACKET_HEADER(p) ((p)->bytes.data())

uint32_t zqvCloudUdmPacketType(const UDM_PACKET* p) { return p ? getBE32(PACKET_HEADER(p) + kType) : 0; }
uint32_t zqvCloudUdmPacketCapacity(const UDM_PACKET* p) { return p ? p->capacity : 0; }
uint8_t* zqvCloudUdmPacketPayload(UDM_PACKET* p) {
  return p ? p->bytes.data() + UDM_PACKET_HEADER_SIZE : nullptr;
}
uint32_t zqvCloudUdmPacketLength(const UDM_PACKET* p) {
  return p ? static_cast<uint32_t>(getLE(PACKET_HEADER(p) + kLength, 4)) : 0;
}
// Keeps the two length words in step, since the loading side refuses a header where they disagree.
// A length above the capacity changes neither.
int zqvCloudUdmPacketSetLength(UDM_PACKET* p, uint32_t length) {
  if (!p || length > p->capacity) return 0;
  putLE(p->bytes.data() + kLength, length, 4);
  putBE32(p->bytes.data() + kTotal, static_cast<uint32_t>(UDM_PACKET_HEADER_SIZE + length));
  return 1;
}
uint32_t zqvCloudUdmPacketTotalLength(const UDM_PACKET* p) {
  return p ? getBE32(PACKET_HEADER(p) + kTotal) : 0;
}
uint32_t zqvCloudUdmPacketNumber(const UDM_PACKET* p) {
  return p ? static_cast<uint32_t>(getLE(PACKET_HEADER(p) + kNumber, 4)) : 0;
}
void zqvCloudUdmPacketSetNumber(UDM_PACKET* p, uint32_t number) {
  if (p) putLE(p->bytes.data() + kNumber, number, 4);
}
uint32_t zqvCloudUdmPacketFlags(const UDM_PACKET* p) {
  return p ? static_cast<uint32_t>(getLE(PACKET_HEADER(p) + kFlags, 4)) : 0;
}
void zqvCloudUdmPacketSetFlags(UDM_PACKET* p, uint32_t flags) {
  if (p) putLE(p->bytes.data() + kFlags, flags, 4);
}
uint64_t zqvCloudUdmPacketPosition(const UDM_PACKET* p) { return p ? getLE(PACKET_HEADER(p) + kPosition, 8) : 0; }
void zqvCloudUdmPacketSetPosition(UDM_PACKET* p, uint64_t position) {
  if (p) putLE(p->bytes.data() + kPosition, position, 8);
}
uint64_t zqvCloudUdmPacketUser(const UDM_PACKET* p) { return p ? getLE(PACKET_HEADER(p) + kUser, 8) : 0; }
void zqvCloudUdmPacketSetUser(UDM_PACKET* p, uint64_t value) {
  if (p) putLE(p->bytes.data() + kUser, value, 8);
}
double zqvCloudUdmPacketRate(const UDM_PACKET* p) {
  if (!p) return 0.0;
  // The rate travels as its 64-bit pattern, so it arrives unrounded; memcpy moves the bits without
  // breaking the aliasing rules.
  uint64_t bits = getLE(PACKET_HEADER(p) + kRate, 8);
  double rate;
  std::memcpy(&rate, &bits, sizeof rate);
  return rate;
}
void zqvCloudUdmPacketSetRate(UDM_PACKET* p, double rate) {
  if (!p) return;
  uint64_t bits;
  std::memcpy(&bits, &rate, sizeof bits);
  putLE(p->bytes.data() + kRate, bits, 8);
}
const char* zqvCloudUdmPacketName(const UDM_PACKET* p) {
  return p ? reinterpret_cast<const char*>(PACKET_HEADER(p) + kName) : nullptr;
}
const char* zqvCloudUdmPacketText(const UDM_PACKET* p) {
  return p ? reinterpret_cast<const char*>(PACKET_HEADER(p) + kText) : nullptr;
}
void zqvCloudUdmPacketSetText(UDM_PACKET* p, const char* text) {
  if (!p) return;
  // A text that is too long is replaced as a whole rather than cut; 510 characters are the most
  // that is kept.
  bool fits = !text || strnlen(text, kTextSize) < kTextSize - 1;
  putText(p->bytes.data() + kText, kTextSize, fits ? text : kNotAvailable);
}
const char* zqvCloudUdmPacketInfo(const UDM_PACKET* p) {
  return p ? reinterpret_cast<const char*>(PACKET_HEADER(p) + kInfo) : nullptr;
}
void zqvCloudUdmPacketSetInfo(UDM_PACKET* p, const char* text) {
  if (!p) return;
  // Up to 95 characters fit beside the terminator; 96 or more become the replacement text.
  bool fits = !text || strnlen(text, kInfoSize) < kInfoSize;
  putText(p->bytes.data() + kInfo, kInfoSize, fits ? text : kNotAvailable);
}

const uint8_t* zqvCloudUdmPacketBytes(const UDM_PACKET* p) { return p ? PACKET_HEADER(p) : nullptr; }

uint32_t zqvCloudUdmPacketHeaderTotal(const uint8_t header[UDM_PACKET_HEADER_SIZE]) {
  return getBE32(header + kTotal);
}

// Returns 1 or 2, and 2 is also true in a condition, so callers must compare with 1. For 1000
// payload bytes the total must be the header size plus 1000 and the length word 1000. A refused
// header leaves the packet unchanged.
int zqvCloudUdmPacketLoadHeader(UDM_PACKET* p, const uint8_t* header) {
  if (!p || !header) return 2;
  uint32_t total = getBE32(header + kTotal);
  uint32_t announced = static_cast<uint32_t>(getLE(header + kLength, 4));
  if (total < UDM_PACKET_HEADER_SIZE || total - UDM_PACKET_HEADER_SIZE > p->capacity ||
      total - UDM_PACKET_HEADER_SIZE != announced)
    return 2;
  std::memcpy(p->bytes.data(), header, UDM_PACKET_HEADER_SIZE);
  // The texts must stay terminated whatever the peer sent.
  p->bytes[kName + kNameSize - 1] = 0;
  p->bytes[kText + kTextSize - 1] = 0;
  p->bytes[kInfo + kInfoSize - 1] = 0;
  return 1;
}

int zqvCloudUdmPacketLoad(UDM_PACKET* p, const uint8_t* header, const uint8_t* payload,
                          size_t payloadLength) {
  if (!p || !header || getLE(header + kLength, 4) != payloadLength) return 2;
  // The header goes first because its check against the capacity is what bounds the payload copy
  // below.
  if (zqvCloudUdmPacketLoadHeader(p, header) != 1) return 2;
  if (payloadLength) std::memcpy(p->bytes.data() + UDM_PACKET_HEADER_SIZE, payload, payloadLength);
  return 1;
}

int zqvCloudUdmPacketRead(HLV_SSL* ssl, UDM_PACKET* p) {
  if (!ssl || !p) return 2;
  uint8_t header[UDM_PACKET_HEADER_SIZE];
  if (hlvSslRead(ssl, header, sizeof header) != 1) return 2;
  uint32_t total = getBE32(header + kTotal);
  // Checked before the payload is read, since this number decides how many bytes go into the
  // buffer. Testing for a short total first keeps the subtraction from wrapping.
  if (total < UDM_PACKET_HEADER_SIZE || total - UDM_PACKET_HEADER_SIZE > p->capacity) {
    hlvLogError("zqvCloudUdmPacketRead(): total length %u does not fit a packet of %u bytes\n",
                total, p->capacity);
    return 2;
  }
  // Straight into the payload's room: a MiB copied once less per packet.
  size_t payloadLength = total - UDM_PACKET_HEADER_SIZE;
  if (payloadLength && hlvSslRead(ssl, zqvCloudUdmPacketPayload(p), payloadLength) != 1) return 2;
  // The header is stored last, so after a failure the payload room may hold new bytes under the
  // old header; a packet whose read returned 2 must not be used as received.
  return zqvCloudUdmPacketLoadHeader(p, header);
}

int zqvCloudUdmPacketWrite(HLV_SSL* ssl, UDM_PACKET* p) {
  if (!ssl || !p) return 2;
  // Only the used part of the payload goes out, not the whole capacity.
  size_t total = UDM_PACKET_HEADER_SIZE + zqvCloudUdmPacketLength(p);
  // The mutex is recursive, so a caller already holding it for a request and its answer can write
  // from inside that section.
  hlvSslLock(ssl);
  int ok = hlvSslWrite(ssl, p->bytes.data(), total);
  hlvSslUnlock(ssl);
  return ok == 1 ? 1 : 2;
}
