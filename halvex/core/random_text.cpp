#include <time.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "halvex/core/computer_name.h"
#include "halvex/core/random.h"
#include "halvex/core/store.h"
#include "halvex/core/strings.h"

namespace {

constexpr const char kNameAlphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
constexpr unsigned kNameAlphabetSize = sizeof kNameAlphabet - 1;
// Bytes at or above this would favour the first letters; they are drawn again.
constexpr unsigned kUnbiasedLimit = 256 - 256 % kNameAlphabetSize;

}  // namespace

std::string hlvRandomName(size_t length) {
  std::string name;
  name.reserve(length);
  unsigned char pool[64];
  while (name.size() < length) {
    if (!hlvCryptoRandomBytes(pool, sizeof pool)) return std::string();
    for (unsigned char byte : pool) {
      if (byte >= kUnbiasedLimit) continue;
      name.push_back(kNameAlphabet[byte % kNameAlphabetSize]);
      if (name.size() == length) break;
    }
  }
  return name;
}

const char* hlvRandomHex(size_t count, CStore* store) {
  if (!store) return nullptr;
  std::vector<unsigned char> bytes(count);
  if (count && !hlvCryptoRandomBytes(bytes.data(), count)) return nullptr;
  char* text = static_cast<char*>(store->alloc(count * 2 + 1));
  if (!text) return nullptr;
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (size_t i = 0; i < count; ++i) {
    text[2 * i] = kHex[bytes[i] >> 4];
    text[2 * i + 1] = kHex[bytes[i] & 0xF];
  }
  return text;
}

const char* hlvMakeUniqueName(const char* prefix, CStore* store, int withComputerName) {
  if (!store) return nullptr;
  const char* random = hlvRandomHex(5, store);
  if (!random) return nullptr;
  time_t now = time(nullptr);
  struct tm local {};
  localtime_r(&now, &local);
  char clock[32];
  strftime(clock, sizeof clock, "%H%M%Y", &local);
  unsigned secondOfDay =
      static_cast<unsigned>(local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec);
  if (!prefix) prefix = "";
  char* name = withComputerName
                   ? store->format("%s:%s-%s-%s-%05X", prefix, hlvSystemGetComputerName(), random,
                                   clock, secondOfDay)
                   : store->format("%s:%s-%s-%05X", prefix, random, clock, secondOfDay);
  if (name) std::replace(name, name + std::char_traits<char>::length(name), '\'', '-');
  return name;
}
