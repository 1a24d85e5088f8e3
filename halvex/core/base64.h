// Base64 (standard alphabet, "=" padding) and the sized 6-bit text form.
#pragma once

#include <cstddef>

class CStore;

// Standard Base64 of the bytes, owned by the store.
const char* hlvBase64Encode(const void* bytes, size_t length, CStore* store);
// Standard Base64 of a UTF-16 text's bytes (host order) including its
// two-byte terminator, owned by the store; null for a null text.
const char* hlvBase64EncodeWide(const char16_t* text, CStore* store);
// The decoded bytes, zero-terminated, owned by the store; their number through
// length when given. Line breaks and blanks are skipped, padding may be left
// out; null (logged) for any other character or a truncated text.
const char* hlvBase64DecodeToStore(const char* text, CStore* store, size_t* length = nullptr);
// The byte count as 7 decimal digits, then the bytes 6 bits per character
// (groups of three bytes, most significant bits first, no padding) with the
// alphabet A-Z, a-z, 0-9, "$", "-". A new text freed by the caller with
// hlvFree; null for a null buffer or more than 9,999,999 bytes.
char* hlvBase64EncodeSized(const void* bytes, size_t count);
