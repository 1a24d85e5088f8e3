#include "cloudapi/asio/validation.h"

#include <cstdlib>

#include "halvex/core/settings.h"

namespace {

// The settings hold the constants as C integer texts ("0x..."): full 64-bit
// values do not fit the signed reader.
uint64_t settingU64(HLV_SETTING_ID id) { return std::strtoull(hlvSettingText(id), nullptr, 0); }

}  // namespace

asioValidationKeys asioValidationKeysFromSettings() {
  asioValidationKeys keys;
  keys.xorA = settingU64(HLV_SETTING_ASIO_VALIDATION_XOR_A);
  keys.xorB = settingU64(HLV_SETTING_ASIO_VALIDATION_XOR_B);
  keys.highMask = settingU64(HLV_SETTING_ASIO_VALIDATION_HIGH_MASK);
  keys.lowMask = settingU64(HLV_SETTING_ASIO_VALIDATION_LOW_MASK);
  return keys;
}

uint64_t asioValidationAnswer(uint64_t challenge, const asioValidationKeys& keys) {
  uint64_t value = challenge ^ keys.xorA;
  value = ((value & keys.highMask) >> 4) | ((value & keys.lowMask) << 4);
  return value ^ keys.xorB;
}
