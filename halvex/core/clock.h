// Clocks and sleeps.
//
// The sleeps are fixed waits of the system and so follow the time scale of
// halvex/core/settings.h (hlvScaleMs): a test run at scale 0.001 sleeps a
// thousandth of the time. Wall-clock readers follow the system clock and may
// jump; hlvTickMs64 never goes back and is the one to measure intervals with.
#pragma once

#include <sys/time.h>

#include <cstdint>

void hlvSleepMs(uint32_t ms);
void hlvSleepSeconds(uint32_t seconds);

// Wall-clock milliseconds since 1970.
uint64_t hlvTimeMs64();
// Wall-clock seconds since 1970 (32 bits).
uint32_t hlvTimeSeconds();
// Wall-clock microseconds, wrapping at 32 bits (only differences mean anything).
uint32_t hlvTimeUs();
// Day of the year of the local time, 1 to 366.
int hlvTimeDayOfYear();
// Monotonic milliseconds from an arbitrary origin.
uint64_t hlvTickMs64();
// Time since 1970 from the monotonic clock, anchored to the wall clock at the
// first call, so that successive readings never go back. 0, or -1 for a null
// record.
int hlvTimeOfDay(struct timeval* now);
