#include "halvex/core/time_text.h"

#include <time.h>

#include <cstdio>
#include <cstring>
#include <ctime>

#include "halvex/core/store.h"

namespace {

constexpr uint64_t kLongestRange = 0x2000000;

// Appends printf output at *used, never past the end of the buffer.
template <typename... Args>
void append(char* buffer, size_t size, size_t* used, const char* format, Args... args) {
  if (*used >= size) return;
  int n = std::snprintf(buffer + *used, size - *used, format, args...);
  if (n > 0) *used += static_cast<size_t>(n);
  if (*used >= size) *used = size - 1;
}

void writeDuration(uint64_t seconds, char* buffer, size_t size) {
  const uint64_t weeks = seconds / 604800;
  const unsigned days = static_cast<unsigned>(seconds / 86400 % 7);
  const unsigned hours = static_cast<unsigned>(seconds / 3600 % 24);
  const unsigned minutes = static_cast<unsigned>(seconds / 60 % 60);
  const unsigned secs = static_cast<unsigned>(seconds % 60);
  size_t used = 0;
  buffer[0] = '\0';
  if (weeks) append(buffer, size, &used, "%lluw ", static_cast<unsigned long long>(weeks));
  if (days) append(buffer, size, &used, "%ud ", days);
  if (hours) append(buffer, size, &used, "%02uh ", hours);
  if (minutes) append(buffer, size, &used, "%02um ", minutes);
  append(buffer, size, &used, "%02us", secs);
}

// The C time text ("Wed Jun  3 21:49:08 2026") of a time in local time. The
// names are spelt out here because strftime would follow the locale, and the
// C time text never does.
bool ctimeText(time_t when, char out[32]) {
  static constexpr const char kDays[7][4] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr const char kMonths[12][4] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  tm local{};
  if (!localtime_r(&when, &local)) return false;
  if (local.tm_wday < 0 || local.tm_wday > 6 || local.tm_mon < 0 || local.tm_mon > 11) return false;
  int n = std::snprintf(out, 32, "%.3s %.3s%3d %.2d:%.2d:%.2d %d", kDays[local.tm_wday],
                        kMonths[local.tm_mon], local.tm_mday, local.tm_hour, local.tm_min,
                        local.tm_sec, local.tm_year + 1900);
  return n > 0 && n < 32;
}

}  // namespace

char* hlvDurationText(uint64_t seconds, char* buffer, size_t size) {
  if (!buffer || size == 0) return buffer;
  writeDuration(seconds, buffer, size);
  return buffer;
}

const char* hlvDurationTextStore(uint64_t seconds, CStore* store) {
  if (!store) return nullptr;
  char text[HLV_TIME_TEXT_MIN];
  return store->strdup(hlvDurationText(seconds, text, sizeof text));
}

char* hlvDurationTextRange(uint64_t start, uint64_t end, char* buffer, size_t size) {
  if (!buffer || size == 0) return buffer;
  buffer[0] = '\0';
  if (size < HLV_TIME_TEXT_MIN) return buffer;
  if (start >= end || end - start >= kLongestRange) {
    std::snprintf(buffer, size, "-");
    return buffer;
  }
  writeDuration(end - start, buffer, size);
  return buffer;
}

char* hlvDurationTextHours(uint64_t start, uint64_t end, char* buffer, size_t size) {
  hlvDurationTextRange(start, end, buffer, size);
  if (!buffer || size < HLV_TIME_TEXT_MIN) return buffer;
  size_t used = std::strlen(buffer);
  double hours = (static_cast<double>(end) - static_cast<double>(start)) / 3600.0;
  append(buffer, size, &used, "   (%.2f hrs)", hours);
  return buffer;
}

char* hlvTimeText(uint64_t seconds, char* buffer, size_t size) {
  if (!buffer || size == 0) return buffer;
  buffer[0] = '\0';
  if (size < HLV_TIME_TEXT_MIN) return buffer;
  char text[32];
  if (seconds == 0 || !ctimeText(static_cast<time_t>(seconds), text)) {
    std::snprintf(buffer, size, "-");
    return buffer;
  }
  std::snprintf(buffer, size, "%.19s %.4s", text, text + 20);
  return buffer;
}

char* hlvTimeStampCtime(char* buffer, size_t size) {
  if (!buffer || size < HLV_TIME_TEXT_MIN) return buffer;
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  char text[32];
  if (!ctimeText(now.tv_sec, text)) {
    buffer[0] = '\0';
    return buffer;
  }
  std::snprintf(buffer, size, "%.19s.%03u", text, static_cast<unsigned>(now.tv_nsec / 1000000));
  return buffer;
}

char* hlvTimeFormat(const char* format, char* buffer, size_t size) {
  if (!buffer || size == 0) return buffer;
  buffer[0] = '\0';
  if (!format) return buffer;
  time_t now = time(nullptr);
  tm local{};
  localtime_r(&now, &local);
  if (std::strftime(buffer, size, format, &local) == 0) buffer[0] = '\0';
  return buffer;
}
