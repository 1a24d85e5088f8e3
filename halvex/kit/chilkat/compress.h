// Byte compression and the chunked compressed file format.
//
// Chunked file: u32 version 1, then for every 50 MiB (0x3200000 bytes) of
// input one record {u32 0xA5A5A5A5, u32 compressed length, compressed bytes};
// the words are little-endian and each record holds one zlib stream
// (RFC 1950) of its piece. An empty input gives the version word alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

enum HLV_COMPRESS_KIND {
  HLV_COMPRESS_DEFLATE = 1,  // raw deflate (RFC 1951)
  HLV_COMPRESS_PPMD = 2,     // not available on this platform: always fails
  HLV_COMPRESS_BZIP2 = 3,
  HLV_COMPRESS_ZLIB = 4,     // zlib format (RFC 1950)
};

using HlvSharedBuffer = std::shared_ptr<std::vector<uint8_t>>;

// The bytes compressed in the given kind; an empty pointer on failure (an
// unknown or unavailable kind, a null buffer with a length, no memory).
HlvSharedBuffer hlvCompressToBuffer(int kind, const void* bytes, size_t length);

// Source file to a chunked compressed target file and back; non-zero on
// success. The target appears only when the whole file was written: on any
// failure (missing source, bad or truncated record, a record that inflates
// beyond 50 MiB) there is no target, and an existing target is left as it was.
int hlvChilkatFileCompress(const char* sourcePath, const char* targetPath);
int hlvChilkatFileDecompress(const char* sourcePath, const char* targetPath);
// As hlvChilkatFileDecompress, also failing (logged, no target) once the
// output would pass maxBytes: a small file from outside may unpack to far
// more than its sender announced.
int hlvChilkatFileDecompressLimited(const char* sourcePath, const char* targetPath, uint64_t maxBytes);
