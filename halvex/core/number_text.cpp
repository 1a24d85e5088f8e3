#include <array>
#include <cstdio>
#include <string>

#include "halvex/core/store.h"
#include "halvex/core/strings.h"

namespace {

std::string _grouped(uint64_t value) {
  std::string digits = std::to_string(value);
  std::string grouped;
  grouped.reserve(digits.size() + digits.size() / 3);
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped.push_back(',');
    grouped.push_back(digits[i]);
  }
  return grouped;
}

// value / 1024^k for the largest listed unit whose step it reaches.
template <size_t N>
const char* _scaled(double value, const std::array<const char*, N>& units, CStore* store) {
  size_t unit = 0;
  while (unit + 1 < N && value >= 1024.0) {
    value /= 1024.0;
    ++unit;
  }
  return store->format("%.2f %s", value, units[unit]);
}

}  // namespace

const char* hlvFormatThousands(uint64_t value, CStore* store) {
  if (!store) return nullptr;
  std::string text = _grouped(value);
  return store->strndup(text.data(), text.size());
}

const char* hlvFormatSize(uint64_t bytes, int exact, CStore* store) {
  if (!store) return nullptr;
  static constexpr std::array<const char*, 9> kUnits{"Bytes", "KB", "MB", "GB", "TB",
                                                     "PB",    "EB", "ZB", "YB"};
  double value = static_cast<double>(bytes);
  const char* unit = kUnits[0];
  if (bytes >= (1ull << 20)) {
    size_t index = 2;
    value /= static_cast<double>(1ull << 20);
    while (index + 1 < kUnits.size() && value >= 1024.0) {
      value /= 1024.0;
      ++index;
    }
    unit = kUnits[index];
  } else if (bytes > 1024) {
    value /= 1000.0;
    unit = kUnits[1];
  }
  if (!exact) return store->format("%.2f %s", value, unit);
  return store->format("%.2f %s (%s bytes)", value, unit, _grouped(bytes).c_str());
}

const char* hlvFormatBitRate(double bitsPerSecond, CStore* store) {
  if (!store) return nullptr;
  static constexpr std::array<const char*, 4> kUnits{"bits/sec", "kbits/sec", "mbits/sec",
                                                     "gbits/sec"};
  return _scaled(bitsPerSecond, kUnits, store);
}

const char* hlvFormatByteRateBits(double bytesPerSecond, CStore* store) {
  if (!store) return nullptr;
  static constexpr std::array<const char*, 4> kUnits{"bps", "Kbps", "Mbps", "Gbps"};
  return _scaled(bytesPerSecond * 8.0, kUnits, store);
}
