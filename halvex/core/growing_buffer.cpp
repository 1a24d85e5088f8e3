#include "halvex/core/growing_buffer.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <memory>

#include "halvex/core/alloc.h"

size_t hlvGrowCapacity(size_t needed, size_t announced) {
  size_t doubled = needed > SIZE_MAX / 2 ? SIZE_MAX : needed * 2;
  return std::min(announced, std::max(HLV_GROW_FIRST_STEP, doubled));
}

uint8_t* hlvInflateExact(const void* packed, size_t packedLength, size_t expected, size_t front) {
  if ((!packed && packedLength) || expected > SIZE_MAX - front - 1) return nullptr;
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) return nullptr;
  std::unique_ptr<z_stream, int (*)(z_stream*)> guard(&stream, inflateEnd);
  // The output area is the capacity plus the byte kept for the zero: a
  // stream that writes into that byte once the capacity reached `expected`
  // is longer than announced.
  size_t capacity = hlvGrowCapacity(0, expected);
  auto* block = static_cast<uint8_t*>(hlvMalloc(front + capacity + 1));
  if (!block) return nullptr;
  const auto* in = static_cast<const Bytef*>(packed);
  size_t inLeft = packedLength;
  size_t produced = 0;
  for (;;) {
    if (stream.avail_in == 0 && inLeft > 0) {
      stream.next_in = const_cast<Bytef*>(in);
      stream.avail_in = static_cast<uInt>(std::min<size_t>(inLeft, UINT_MAX));
      in += stream.avail_in;
      inLeft -= stream.avail_in;
    }
    if (produced == capacity + 1) {
      if (capacity >= expected) break;
      capacity = hlvGrowCapacity(produced, expected);
      auto* grown = static_cast<uint8_t*>(hlvRealloc(block, front + capacity + 1));
      if (!grown) break;
      block = grown;
    }
    size_t room = std::min<size_t>(capacity + 1 - produced, UINT_MAX);
    stream.next_out = block + front + produced;
    stream.avail_out = static_cast<uInt>(room);
    int rc = inflate(&stream, Z_NO_FLUSH);
    produced += room - stream.avail_out;
    if (rc == Z_STREAM_END) {
      if (produced != expected) break;
      block[front + expected] = 0;
      return block;
    }
    // Z_BUF_ERROR: no progress, which with room to write means no input left.
    if (rc != Z_OK) break;
  }
  hlvFree(block);
  return nullptr;
}
