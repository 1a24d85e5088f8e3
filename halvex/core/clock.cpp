#include "halvex/core/clock.h"

#include <time.h>

#include <chrono>
#include <mutex>
#include <thread>

#include "halvex/core/settings.h"

namespace {

int64_t nowNs(clockid_t clock) {
  timespec ts{};
  clock_gettime(clock, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

void sleepScaled(uint64_t ms) {
  uint64_t scaled = hlvScaleMs(ms);
  if (scaled) std::this_thread::sleep_for(std::chrono::milliseconds(scaled));
}

}  // namespace

void hlvSleepMs(uint32_t ms) { sleepScaled(ms); }

void hlvSleepSeconds(uint32_t seconds) { sleepScaled(static_cast<uint64_t>(seconds) * 1000); }

uint64_t hlvTimeMs64() { return static_cast<uint64_t>(nowNs(CLOCK_REALTIME) / 1000000); }

uint32_t hlvTimeSeconds() { return static_cast<uint32_t>(nowNs(CLOCK_REALTIME) / 1000000000LL); }

uint32_t hlvTimeUs() { return static_cast<uint32_t>(nowNs(CLOCK_REALTIME) / 1000); }

int hlvTimeDayOfYear() {
  time_t now = time(nullptr);
  tm local{};
  localtime_r(&now, &local);
  return local.tm_yday + 1;
}

uint64_t hlvTickMs64() { return static_cast<uint64_t>(nowNs(CLOCK_MONOTONIC) / 1000000); }

int hlvTimeOfDay(struct timeval* now) {
  if (!now) return -1;
  struct Anchor {
    int64_t wallNs;
    int64_t monoNs;
  };
  static const Anchor anchor{nowNs(CLOCK_REALTIME), nowNs(CLOCK_MONOTONIC)};
  int64_t ns = anchor.wallNs + (nowNs(CLOCK_MONOTONIC) - anchor.monoNs);
  now->tv_sec = static_cast<time_t>(ns / 1000000000LL);
  now->tv_usec = static_cast<suseconds_t>((ns % 1000000000LL) / 1000);
  return 0;
}
