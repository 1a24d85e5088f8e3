// UDM_PACKET: one packet of the UDM stream (types 337 upload, 338
// download): 764 header bytes, then the payload. Layout of the header:
//
//   offset size field                     byte order
//     0     4   type                      big-endian
//     4     4   total length (764 + payload length)   big-endian
//     8     4   reserved, 0               big-endian
//    12    64   transfer name, 63 characters at most, zero-terminated
//    76   512   text, 511 characters at most, zero-terminated
//   588    96   info text, 95 characters at most, zero-terminated
//   684     4   packet number             little-endian
//   688     8   rate (IEEE-754 double)    little-endian
//   696     4   flags: bit 0 done, bit 1 number out of range   little-endian
//   700     4   payload capacity          little-endian
//   704     8   byte position             little-endian
//   712     8   user value                little-endian
//   720     4   payload length            little-endian
//   724    40   reserved, 0
//
// The little-endian fields are the host order of the machines that speak
// this stream; they are written explicitly so that it stays so everywhere.
#pragma once

#include <cstddef>
#include <cstdint>

struct HLV_SSL;
struct UDM_PACKET;

constexpr size_t UDM_PACKET_HEADER_SIZE = 764;
constexpr uint32_t UDM_PACKET_FLAG_DONE = 0x1;
constexpr uint32_t UDM_PACKET_FLAG_OUT_OF_RANGE = 0x2;

// A zero-filled packet of the type with the transfer name (cut to 63
// characters) and room for capacity payload bytes; null on failure.
UDM_PACKET* zqvCloudUdmPacketCreate(uint32_t type, const char* name, uint32_t capacity);
void zqvCloudUdmPacketFree(UDM_PACKET* packet);
// The header as Create makes it (type, name, the packet's own capacity, all
// else zero), the payload's room left as it is: for a stream that uses one
// packet for request after request instead of making a MiB each time. The
// old payload is never sent, as the length is 0 until set again.
void zqvCloudUdmPacketReset(UDM_PACKET* packet, uint32_t type, const char* name);

uint32_t zqvCloudUdmPacketType(const UDM_PACKET* packet);
// The room this packet was made with (not the peer's capacity field).
uint32_t zqvCloudUdmPacketCapacity(const UDM_PACKET* packet);
uint8_t* zqvCloudUdmPacketPayload(UDM_PACKET* packet);
uint32_t zqvCloudUdmPacketLength(const UDM_PACKET* packet);
// Sets the payload length and the total length; 0 (nothing changed) above
// the capacity.
int zqvCloudUdmPacketSetLength(UDM_PACKET* packet, uint32_t length);
uint32_t zqvCloudUdmPacketTotalLength(const UDM_PACKET* packet);
uint32_t zqvCloudUdmPacketNumber(const UDM_PACKET* packet);
void zqvCloudUdmPacketSetNumber(UDM_PACKET* packet, uint32_t number);
uint32_t zqvCloudUdmPacketFlags(const UDM_PACKET* packet);
void zqvCloudUdmPacketSetFlags(UDM_PACKET* packet, uint32_t flags);
uint64_t zqvCloudUdmPacketPosition(const UDM_PACKET* packet);
void zqvCloudUdmPacketSetPosition(UDM_PACKET* packet, uint64_t position);
uint64_t zqvCloudUdmPacketUser(const UDM_PACKET* packet);
void zqvCloudUdmPacketSetUser(UDM_PACKET* packet, uint64_t value);
double zqvCloudUdmPacketRate(const UDM_PACKET* packet);
void zqvCloudUdmPacketSetRate(UDM_PACKET* packet, double rate);
const char* zqvCloudUdmPacketName(const UDM_PACKET* packet);
// Texts of 511 characters or more are stored as "<n/a>".
const char* zqvCloudUdmPacketText(const UDM_PACKET* packet);
void zqvCloudUdmPacketSetText(UDM_PACKET* packet, const char* text);
// Info texts longer than 95 characters are stored as "<n/a>".
const char* zqvCloudUdmPacketInfo(const UDM_PACKET* packet);
void zqvCloudUdmPacketSetInfo(UDM_PACKET* packet, const char* text);

// The packet as it travels: header then payload, total-length bytes.
const uint8_t* zqvCloudUdmPacketBytes(const UDM_PACKET* packet);
// Takes a received packet's bytes (at least the 764 header bytes, the rest
// the payload) into the packet: 1, or 2 when the total length field is not
// the number of bytes, is beyond 764 + capacity, or disagrees with the
// payload length field. The test farm decodes with this.
int zqvCloudUdmPacketLoad(UDM_PACKET* packet, const uint8_t* header, const uint8_t* payload,
                          size_t payloadLength);
// Takes only a received header into the packet, for a reader that then
// receives the payload straight into zqvCloudUdmPacketPayload (no second
// copy): 1, or 2 when the total length is beyond 764 + capacity or
// disagrees with the payload length field (nothing changes then).
int zqvCloudUdmPacketLoadHeader(UDM_PACKET* packet, const uint8_t header[UDM_PACKET_HEADER_SIZE]);
// The total length a received header announces.
uint32_t zqvCloudUdmPacketHeaderTotal(const uint8_t header[UDM_PACKET_HEADER_SIZE]);

// Reads one packet into this one: the header first, then exactly the rest of
// the total length, straight into the payload's room. 1 ok; 2 on a read
// error, a total length beyond 764 + capacity (nothing read past the
// header) or length fields that disagree: the header stays as it was then,
// and the payload's room holds what arrived of the payload.
int zqvCloudUdmPacketRead(HLV_SSL* ssl, UDM_PACKET* packet);
// Writes the 764 header bytes and the payload: 1 when all went out, else 2.
int zqvCloudUdmPacketWrite(HLV_SSL* ssl, UDM_PACKET* packet);
