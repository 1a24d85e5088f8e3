#include "halvex/core/base64.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>

#include "halvex/core/alloc.h"
#include "halvex/core/log.h"
#include "halvex/core/store.h"

namespace {

constexpr const char kStandardAlphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr const char kSizedAlphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789$-";
constexpr size_t kSizedDigits = 7;
constexpr size_t kSizedMaxCount = 9999999;

// Writes the 6-bit groups of the bytes; pads to a multiple of 4 when asked.
size_t _encode(const unsigned char* bytes, size_t length, const char* alphabet, bool pad,
               char* out) {
  char* start = out;
  size_t i = 0;
  for (; i + 3 <= length; i += 3) {
    uint32_t group = (uint32_t{bytes[i]} << 16) | (uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
    *out++ = alphabet[(group >> 18) & 63];
    *out++ = alphabet[(group >> 12) & 63];
    *out++ = alphabet[(group >> 6) & 63];
    *out++ = alphabet[group & 63];
  }
  size_t left = length - i;
  if (left > 0) {
    uint32_t group = uint32_t{bytes[i]} << 16;
    if (left == 2) group |= uint32_t{bytes[i + 1]} << 8;
    *out++ = alphabet[(group >> 18) & 63];
    *out++ = alphabet[(group >> 12) & 63];
    if (left == 2)
      *out++ = alphabet[(group >> 6) & 63];
    else if (pad)
      *out++ = '=';
    if (pad) *out++ = '=';
  }
  *out = '\0';
  return static_cast<size_t>(out - start);
}

constexpr std::array<int8_t, 256> _decodeTable() {
  std::array<int8_t, 256> table{};
  for (auto& entry : table) entry = -1;
  for (int i = 0; i < 64; ++i) table[static_cast<unsigned char>(kStandardAlphabet[i])] = static_cast<int8_t>(i);
  return table;
}

bool _isSkippable(char c) { return c == '\r' || c == '\n' || c == ' ' || c == '\t'; }

}  // namespace

const char* hlvBase64Encode(const void* bytes, size_t length, CStore* store) {
  if (!store || (!bytes && length)) return nullptr;
  char* text = static_cast<char*>(store->alloc((length + 2) / 3 * 4 + 1));
  if (!text) return nullptr;
  _encode(static_cast<const unsigned char*>(bytes), length, kStandardAlphabet, true, text);
  return text;
}

const char* hlvBase64EncodeWide(const char16_t* text, CStore* store) {
  if (!text) return nullptr;
  size_t units = std::char_traits<char16_t>::length(text) + 1;
  return hlvBase64Encode(text, units * sizeof(char16_t), store);
}

const char* hlvBase64DecodeToStore(const char* text, CStore* store, size_t* length) {
  if (length) *length = 0;
  if (!text || !store) return nullptr;
  static constexpr std::array<int8_t, 256> kDecode = _decodeTable();
  std::string bytes;
  uint32_t group = 0;
  int filled = 0;
  int padding = 0;
  for (const char* c = text; *c; ++c) {
    if (_isSkippable(*c)) continue;
    if (*c == '=') {
      ++padding;
      continue;
    }
    int8_t value = kDecode[static_cast<unsigned char>(*c)];
    if (value < 0 || padding > 0) {
      hlvLogError("Base64: invalid character at offset %zu", static_cast<size_t>(c - text));
      return nullptr;
    }
    group = (group << 6) | static_cast<uint32_t>(value);
    if (++filled == 4) {
      bytes.push_back(static_cast<char>(group >> 16));
      bytes.push_back(static_cast<char>(group >> 8));
      bytes.push_back(static_cast<char>(group));
      group = 0;
      filled = 0;
    }
  }
  bool tailFits = filled == 0 ? padding == 0 : (filled >= 2 && padding <= 4 - filled);
  if (!tailFits) {
    hlvLogError("Base64: truncated text");
    return nullptr;
  }
  if (filled == 2) {
    bytes.push_back(static_cast<char>(group >> 4));
  } else if (filled == 3) {
    bytes.push_back(static_cast<char>(group >> 10));
    bytes.push_back(static_cast<char>(group >> 2));
  }
  char* out = static_cast<char*>(store->memdup(bytes.c_str(), bytes.size() + 1));
  if (out && length) *length = bytes.size();
  return out;
}

char* hlvBase64EncodeSized(const void* bytes, size_t count) {
  if (!bytes || count > kSizedMaxCount) return nullptr;
  size_t size = kSizedDigits + (count + 2) / 3 * 4 + 1;
  char* text = static_cast<char*>(hlvMalloc(size));
  if (!text) return nullptr;
  std::snprintf(text, kSizedDigits + 1, "%07zu", count);
  _encode(static_cast<const unsigned char*>(bytes), count, kSizedAlphabet, false,
          text + kSizedDigits);
  return text;
}
