/*
 * Converts message headers between host-order structures and 48 big-endian wire bytes, one field
 * at a time by shifts, so the host's own byte order plays no part. Pack and unpack must keep to
 * the same offsets. The sender name also comes from here, either the computer's or an override
 * guarded by a mutex.
 */
#include "tarvelon/protocol/header.h"

#include <cstring>
#include <mutex>
#include <string>

#include "halvex/core/computer_name.h"

namespace {

void putU32(uint8_t* at, uint32_t value) {
  // The highest byte goes first: 606 (0x0000025E) is written as 00 00 02 5E.
  at[0] = static_cast<uint8_t>(value >> 24);
  at[1] = static_cast<uint8_t>(value >> 16);
  at[2] = static_cast<uint8_t>(value >> 8);
  at[3] = static_cast<uint8_t>(value);
}
void putU16(uint8_t* at, uint16_t value) {
  at[0] = static_cast<uint8_t>(value >> 8);
  at[1] = static_cast<uint8_t>(value);
}
uint32_t getU32(const uint8_t* at) {
  return (uint32_t{at[0]} << 24) | (uint32_t{at[1]} << 16) | (uint32_t{at[2]} << 8) | at[3];
}
uint16_t getU16(const uint8_t* at) { return static_cast<uint16_t>((at[0] << 8) | at[1]); }

std::mutex g_senderMutex;
std::string g_senderOverride;
bool g_senderOverridden = false;
thread_local std::string t_senderCopy;

}  // namespace

void tarvelonMsgHeaderPack(const TARVELON_MSG_HEADER* header, uint8_t out[TARVELON_MSG_HEADER_SIZE]) {
  std::memset(out, 0, TARVELON_MSG_HEADER_SIZE);
  putU32(out + 0, header->type);
  putU32(out + 4, header->param1);
  putU32(out + 8, header->param2);
  putU32(out + 12, header->length);
  putU32(out + 16, header->crc);
  putU16(out + 20, header->magic);
  putU16(out + 22, header->flags);
  putU32(out + 24, header->rawLength);
  // At most 19 characters are copied, to bytes 28 to 46; byte 47, cleared above, stays the
  // terminator.
  size_t nameLength = strnlen(header->sender, TARVELON_MSG_SENDER_SIZE - 1);
  std::memcpy(out + 28, header->sender, nameLength);
}

void tarvelonMsgHeaderUnpack(const uint8_t in[TARVELON_MSG_HEADER_SIZE], TARVELON_MSG_HEADER* header) {
  header->type = getU32(in + 0);
  header->param1 = getU32(in + 4);
  header->param2 = getU32(in + 8);
  header->length = getU32(in + 12);
  header->crc = getU32(in + 16);
  header->magic = getU16(in + 20);
  header->flags = getU16(in + 22);
  header->rawLength = getU32(in + 24);
  std::memcpy(header->sender, in + 28, TARVELON_MSG_SENDER_SIZE);
  // A peer may fill all 20 bytes, so the end is forced before the name is used as a string.
  header->sender[TARVELON_MSG_SENDER_SIZE - 1] = '\0';
}

const char* tarvelonMsgSenderName() {
  std::lock_guard<std::mutex> lock(g_senderMutex);
  if (!g_senderOverridden) return hlvSystemGetComputerName();
  // A per-thread copy, so that a later override cannot pull the text away
  // from a header being built.
  t_senderCopy = g_senderOverride;
  // Under an override the pointer holds until this thread asks again or ends.
  return t_senderCopy.c_str();
}

void tarvelonMsgSetSenderName(const char* name) {
  std::lock_guard<std::mutex> lock(g_senderMutex);
  g_senderOverridden = name != nullptr;
  g_senderOverride = name ? name : "";
}
