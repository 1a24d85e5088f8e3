// HLV_BITMASK: a mutex-guarded mask of n bits (1 to HLV_BITMASK_MAX_BITS) that
// counts its set bits, for "has this piece been seen" bookkeeping shared by
// threads.
#pragma once

#include <cstddef>

struct HLV_BITMASK;

constexpr size_t HLV_BITMASK_MAX_BITS = 0xFFFFF;

// A clear mask of bits bits; null for 0 or more than HLV_BITMASK_MAX_BITS.
HLV_BITMASK* hlvBitMaskCreate(size_t bits);
// Sets bit index: 1 when it was clear, 0 when it was set already or the index
// is out of range.
int hlvBitMaskSet(HLV_BITMASK* mask, size_t index);
// The number of set bits (0 for null).
size_t hlvBitMaskCount(HLV_BITMASK* mask);
void hlvBitMaskDestroy(HLV_BITMASK* mask);
