// Buffers for bytes whose length a peer or a file announced. The announced
// length is a limit to check, never an amount to allocate: a buffer starts
// at one step and doubles as bytes arrive, so memory follows what was
// received (at most twice that, plus a step).
#pragma once

#include <cstddef>
#include <cstdint>

// The first allocation of a growing buffer.
constexpr size_t HLV_GROW_FIRST_STEP = 1u << 20;

// The capacity for `needed` bytes of a buffer that will hold `announced`
// bytes in the end: doubling from the first step, never past `announced`.
size_t hlvGrowCapacity(size_t needed, size_t announced);

// Inflates a zlib stream (RFC 1950) that must give exactly `expected`
// bytes. Returns a block from hlvMalloc: `front` bytes left for the caller,
// the output, one zero byte. The block grows with the output, so a stream
// that claims more than it holds costs only what it inflates to. Null (not
// logged) for a stream that is bad, ends early, does not end at `expected`
// bytes, or when memory runs out.
uint8_t* hlvInflateExact(const void* packed, size_t packedLength, size_t expected, size_t front);
