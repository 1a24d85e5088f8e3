// The validation handshake inside TLS: the server sends a 64-bit challenge,
// the client answers with its transform. The constants are the service's.
#pragma once

#include <cstdint>

struct asioValidationKeys {
  uint64_t xorA = 0;
  uint64_t xorB = 0;
  uint64_t highMask = 0;
  uint64_t lowMask = 0;
};

// The keys as the settings hold them now.
asioValidationKeys asioValidationKeysFromSettings();
uint64_t asioValidationAnswer(uint64_t challenge, const asioValidationKeys& keys);
