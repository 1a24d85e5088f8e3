#include "halvex/core/bitmask.h"

#include <cstdint>
#include <mutex>
#include <new>
#include <vector>

struct HLV_BITMASK {
  std::mutex mutex;
  std::vector<uint64_t> words;
  size_t bits = 0;
  size_t setCount = 0;
};

HLV_BITMASK* hlvBitMaskCreate(size_t bits) {
  if (bits == 0 || bits > HLV_BITMASK_MAX_BITS) return nullptr;
  auto* mask = new (std::nothrow) HLV_BITMASK;
  if (!mask) return nullptr;
  mask->words.assign((bits + 63) / 64, 0);
  mask->bits = bits;
  return mask;
}

int hlvBitMaskSet(HLV_BITMASK* mask, size_t index) {
  if (!mask || index >= mask->bits) return 0;
  std::lock_guard<std::mutex> guard(mask->mutex);
  uint64_t bit = uint64_t{1} << (index % 64);
  uint64_t& word = mask->words[index / 64];
  if (word & bit) return 0;
  word |= bit;
  ++mask->setCount;
  return 1;
}

size_t hlvBitMaskCount(HLV_BITMASK* mask) {
  if (!mask) return 0;
  std::lock_guard<std::mutex> guard(mask->mutex);
  return mask->setCount;
}

void hlvBitMaskDestroy(HLV_BITMASK* mask) { delete mask; }
