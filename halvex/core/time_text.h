// Time and duration texts.
//
// Durations: "%uw " whole weeks, "%ud " days, "%02uh " hours, "%02um "
// minutes, each left out when 0, then always "%02us" ("1w 2d 03h 00s").
// Times are local; "%.19s" is the C time text without its year
// ("Wed Jun  3 21:49:08").
#pragma once

#include <cstddef>
#include <cstdint>

class CStore;

// Texts written into a caller buffer need at least this many bytes.
constexpr size_t HLV_TIME_TEXT_MIN = 100;

// Duration of a number of seconds.
char* hlvDurationText(uint64_t seconds, char* buffer, size_t size);
const char* hlvDurationTextStore(uint64_t seconds, CStore* store);
// Duration of end - start; "-" when start >= end or the span is 0x2000000
// seconds or more; an empty text when the buffer is smaller than 100 bytes.
char* hlvDurationTextRange(uint64_t start, uint64_t end, char* buffer, size_t size);
// The same followed by "   (%.2f hrs)".
char* hlvDurationTextHours(uint64_t start, uint64_t end, char* buffer, size_t size);

// Local date and time of a time in seconds since 1970 as "%.19s %.4s"
// ("Wed Jun  3 21:49:08 2026"); "-" for 0; empty for a buffer under 100 bytes.
char* hlvTimeText(uint64_t seconds, char* buffer, size_t size);
// The local time now as "%.19s.%03u" (with milliseconds); a buffer under 100
// bytes is returned unchanged.
char* hlvTimeStampCtime(char* buffer, size_t size);
// The local time now formatted by a strftime format; empty when it does not fit.
char* hlvTimeFormat(const char* format, char* buffer, size_t size);
