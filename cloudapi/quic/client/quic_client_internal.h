// Shared by the client's translation units; not part of its interface.
#pragma once

#include <cstdio>

#include "cloudapi/quic/client/quic_client.h"
#include "halvex/core/settings.h"

#define _HLV_MSQUIC_VERBOSE(...)          \
  do {                                    \
    if (hlvMsQuicVerbose.load()) {        \
      std::printf(__VA_ARGS__);           \
      std::fflush(stdout);                \
    }                                     \
  } while (0)

inline uint32_t _hlvMsQuicSettingMs(HLV_SETTING_ID id) {
  int64_t value = hlvSettingInt(id);
  return value < 0 ? 0 : static_cast<uint32_t>(value);
}

// A download's received bytes wait for its writer in a buffer of about this
// size; the writer is woken when a quarter of it is filled.
constexpr size_t kHlvMsQuicPendingBytes = 1 << 20;

// Counts a caller inside the client so that the destructor can wait for it
// to leave once shutdown has ended every wait.
class _hlvMsQuicCallGuard {
 public:
  explicit _hlvMsQuicCallGuard(std::atomic<int>& calls) : calls_(calls) { ++calls_; }
  ~_hlvMsQuicCallGuard() { --calls_; }
  _hlvMsQuicCallGuard(const _hlvMsQuicCallGuard&) = delete;
  _hlvMsQuicCallGuard& operator=(const _hlvMsQuicCallGuard&) = delete;

 private:
  std::atomic<int>& calls_;
};
