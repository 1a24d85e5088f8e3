// The cryptographic random source (OpenSSL). Every name or value that must not
// be guessed comes from here, never from rand().
#pragma once

#include <cstddef>
#include <cstdint>

// Fills the buffer; 1 on success, 0 when the generator fails (logged).
int hlvCryptoRandomBytes(void* buffer, size_t length);
// A random 32-bit value (0 when the generator fails, which is logged).
uint32_t hlvCryptoRandomUint();
