/*
 * Compresses a memory buffer in one call, choosing the library and stream format by kind. The
 * deflate and zlib kinds share deflateBytes and differ only in the window bits passed to it; bzip2
 * has its own loop. Both loops feed the input in slices, collect the output through a 64 KiB chunk
 * into a growing vector, and hand it out only if the library reported the end of the stream.
 */
#include "halvex/kit/chilkat/compress.h"

#include <bzlib.h>
#include <zlib.h>

#include <algorithm>
#include <climits>
#include <new>

#include "halvex/core/log.h"

namespace {

// zlib and bzip2 count in 32 bits; larger inputs go through in slices.
constexpr size_t kSlice = 1u << 30;

HlvSharedBuffer deflateBytes(const uint8_t* bytes, size_t length, int windowBits) {
  z_stream stream{};
  if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    return nullptr;
  auto out = std::make_shared<std::vector<uint8_t>>();
  uint8_t chunk[64 * 1024];
  size_t offset = 0;
  int rc = Z_OK;
  bool last = false;
  // An input of 2.5 GiB goes in as slices of 1, 1 and 0.5 GiB. An empty one still makes a single
  // pass with Z_FINISH, which yields a valid empty stream.
  while (!last && rc != Z_STREAM_ERROR) {
    size_t slice = std::min(length - offset, kSlice);
    stream.next_in = const_cast<uint8_t*>(bytes + offset);
    stream.avail_in = static_cast<uInt>(slice);
    offset += slice;
    last = offset == length;
    do {
      stream.next_out = chunk;
      stream.avail_out = sizeof chunk;
      rc = deflate(&stream, last ? Z_FINISH : Z_NO_FLUSH);
      if (rc == Z_STREAM_ERROR) break;
      out->insert(out->end(), chunk, chunk + (sizeof chunk - stream.avail_out));
    } while (stream.avail_out == 0);
  }
  deflateEnd(&stream);
  if (rc != Z_STREAM_END) return nullptr;
  return out;
}

HlvSharedBuffer bzip2Bytes(const uint8_t* bytes, size_t length) {
  bz_stream stream{};
  if (BZ2_bzCompressInit(&stream, 9, 0, 0) != BZ_OK) return nullptr;
  auto out = std::make_shared<std::vector<uint8_t>>();
  char chunk[64 * 1024];
  size_t offset = 0;
  int rc = BZ_RUN_OK;
  for (;;) {
    if (stream.avail_in == 0 && offset < length) {
      size_t slice = std::min(length - offset, kSlice);
      stream.next_in = reinterpret_cast<char*>(const_cast<uint8_t*>(bytes + offset));
      stream.avail_in = static_cast<unsigned>(slice);
      offset += slice;
    }
    // Once the last slice is handed over, the action stays BZ_FINISH. bzip2 requires that no input
    // is added after that, and the test on offset above ensures it.
    int action = offset == length ? BZ_FINISH : BZ_RUN;
    stream.next_out = chunk;
    stream.avail_out = sizeof chunk;
    rc = BZ2_bzCompress(&stream, action);
    out->insert(out->end(), chunk, chunk + (sizeof chunk - stream.avail_out));
    if (rc == BZ_STREAM_END || rc < 0) break;
  }
  BZ2_bzCompressEnd(&stream);
  if (rc != BZ_STREAM_END) return nullptr;
  return out;
}

}  // namespace

HlvSharedBuffer hlvCompressToBuffer(int kind, const void* bytes, size_t length) {
  if (!bytes && length > 0) return nullptr;
  // Stands in for a null pointer with length 0, so the pointer arithmetic starts from a real
  // address; the byte itself is not read.
  static const uint8_t kNothing = 0;
  const uint8_t* input = bytes ? static_cast<const uint8_t*>(bytes) : &kNothing;
  try {
    switch (kind) {
      case HLV_COMPRESS_DEFLATE:
        // Negative window bits tell zlib to leave out its header and checksum.
        return deflateBytes(input, length, -MAX_WBITS);
      case HLV_COMPRESS_ZLIB:
        return deflateBytes(input, length, MAX_WBITS);
      case HLV_COMPRESS_BZIP2:
        return bzip2Bytes(input, length);
      case HLV_COMPRESS_PPMD:
        hlvLogError("compress: ppmd compression is not available on this platform\n");
        return nullptr;
      default:
        hlvLogError("compress: unknown compression kind %d\n", kind);
        return nullptr;
    }
  } catch (const std::bad_alloc&) {
    hlvLogError("compress: out of memory compressing %zu bytes\n", length);
    return nullptr;
  }
}
