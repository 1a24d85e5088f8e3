// Digests as upper-case hexadecimal text (SHA-1, MD5) and CRC-32 (IEEE 802.3,
// reflected, as zlib computes it). Files are read in 1 MiB pieces with one
// digest context per call, so memory stays bounded on multi-gigabyte files.
#pragma once

#include <cstddef>
#include <cstdint>

class CStore;

// SHA-1 of the bytes: 40 hexadecimal digits owned by the store.
const char* hlvSha1Hex(const void* bytes, size_t length, CStore* store);
// The same into a caller buffer of size bytes (at least 41); null when it
// does not fit.
char* hlvSha1HexBuf(const void* bytes, size_t length, char* buffer, size_t size);
// SHA-1 of a file's content; null when the file cannot be read or its size
// changes while it is read.
const char* hlvSha1File(const char* path, CStore* store);
const char* hlvSha1FileW(const char16_t* path, CStore* store);
// SHA-1 of the text after trimming and removing every "\", "/" and ":".
const char* hlvSha1Key(const char* text, CStore* store);
// MD5 of the bytes: 32 hexadecimal digits owned by the store.
const char* hlvMd5Hex(const void* bytes, size_t length, CStore* store);
// The same into a caller buffer of size bytes (at least 33); null when it
// does not fit.
char* hlvMd5HexBuf(const void* bytes, size_t length, char* buffer, size_t size);
// CRC-32 continued from previous (start with 0).
uint32_t hlvCrc32Update(uint32_t previous, const void* bytes, size_t length);
// CRC-32 of the text's bytes as "%X", owned by the store; null for null.
const char* hlvCrc32Text(const char* text, CStore* store);
