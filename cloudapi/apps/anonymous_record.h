// The options records whose objects have no names: strings 0x70000 upward,
// one per slot, in a container of exactly that many slots. An application
// declares its layout once from them:
//   constexpr auto kFields = zqvCloudAnonymousFields<6>();
//   const HLV_CONTAINER_LAYOUT kJob = zqvCloudAnonymousLayout(kFields);
#pragma once

#include <array>
#include <cstddef>

#include "halvex/container/container.h"

template <size_t N>
constexpr std::array<HLV_CONTAINER_FIELD, N> zqvCloudAnonymousFields() {
  std::array<HLV_CONTAINER_FIELD, N> fields{};
  for (size_t i = 0; i < N; ++i) fields[i] = {HLV_OID(HLV_TYPE_STRING, static_cast<uint32_t>(i)), nullptr, 0};
  return fields;
}

template <size_t N>
constexpr HLV_CONTAINER_LAYOUT zqvCloudAnonymousLayout(const std::array<HLV_CONTAINER_FIELD, N>& fields) {
  return {nullptr, static_cast<uint32_t>(N), fields.data(), N};
}
