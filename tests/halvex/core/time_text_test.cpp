/*
 * Compares durations and points in time with the exact texts they should give. The functions write
 * into a caller's buffer and return it, or use a store, and the tables include sizes that are too
 * small as well as spans at the upper limit. Local times depend on the zone of the process, so
 * that test sets UTC and puts the old zone back at the end.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "halvex/core/store.h"
#include "halvex/core/time_text.h"
#include "tests/support/pattern.h"

// Units that are zero are left out, except seconds, so 3600 gives "01h 00s". Weeks and days have
// no leading zero. For example, 694861 is 604800 + 86400 + 3661, hence 1w 1d 01h 01m 01s.
TEST(TimeText, Durations) {
  const std::pair<uint64_t, const char*> cases[] = {
      {0, "00s"},
      {59, "59s"},
      {60, "01m 00s"},
      {3599, "59m 59s"},
      {3600, "01h 00s"},
      {3661, "01h 01m 01s"},
      {86399, "23h 59m 59s"},
      {86400, "1d 00s"},
      {604799, "6d 23h 59m 59s"},
      {604800, "1w 00s"},
      {694861, "1w 1d 01h 01m 01s"},
      {0x1FFFFFF, "55w 3d 08h 40m 31s"},
  };
  char buffer[HLV_TIME_TEXT_MIN];
  CStore store;
  for (auto [seconds, text] : cases) {
    EXPECT_STREQ(hlvDurationText(seconds, buffer, sizeof buffer), text) << seconds;
    EXPECT_STREQ(hlvDurationTextStore(seconds, &store), text) << seconds;
    // Shifting both ends by 1000 shows that only the difference counts. An empty range gives "-"
    // where a plain duration of 0 gives "00s".
    EXPECT_STREQ(hlvDurationTextRange(1000, 1000 + seconds, buffer, sizeof buffer),
                 seconds ? text : "-")
        << seconds;
  }
}

TEST(TimeText, RangeEdges) {
  struct Case {
    uint64_t start, end;
    size_t size;
    const char* text;
  };
  // A span of 0x1FFFFFF seconds is the longest one written out; one more gives "-", as does an end
  // before the start. A size of 99 gives empty text even though "05s" would fit.
  const Case cases[] = {
      {10, 10, 100, "-"},
      {11, 10, 100, "-"},
      {0, 0x2000000, 100, "-"},
      {0, 0x1FFFFFF, 100, "55w 3d 08h 40m 31s"},
      {0, 5, 99, ""},
      {100, 5500, 100, "01h 30m 00s"},
  };
  for (const Case& c : cases) {
    char buffer[128];
    // Filling the buffer first makes sure that an empty result was really written and is not a
    // leftover zero.
    memset(buffer, 'z', sizeof buffer);
    EXPECT_STREQ(hlvDurationTextRange(c.start, c.end, buffer, c.size), c.text)
        << c.start << ".." << c.end << " in " << c.size;
  }
  char buffer[128];
  // The hours are the seconds divided by 3600: 5400 gives 1.50, and 59 gives 0.016, rounded to
  // 0.02.
  EXPECT_STREQ(hlvDurationTextHours(0, 5400, buffer, 100), "01h 30m 00s   (1.50 hrs)");
  EXPECT_STREQ(hlvDurationTextHours(0, 59, buffer, 100), "59s   (0.02 hrs)");
  EXPECT_STREQ(hlvDurationTextHours(0, 5400, buffer, 50), "");
}

TEST(TimeText, LocalTimes) {
  const char* oldZone = getenv("TZ");
  // Copied before setenv, which may invalidate the text that getenv returned.
  std::string saved = oldZone ? oldZone : "";
  setenv("TZ", "UTC", 1);
  // localtime_r need not look at TZ again by itself, so tzset makes the change take effect.
  tzset();
  // Time 0 stands for no time and gives "-". The last row lies beyond a signed 32-bit time.
  const std::pair<uint64_t, const char*> cases[] = {
      {0, "-"},
      {1, "Thu Jan  1 00:00:01 1970"},
      {31536000, "Fri Jan  1 00:00:00 1971"},
      {1700000000, "Tue Nov 14 22:13:20 2023"},
      {4294967295u, "Sun Feb  7 06:28:15 2106"},
  };
  char buffer[HLV_TIME_TEXT_MIN];
  for (auto [seconds, text] : cases) {
    EXPECT_STREQ(hlvTimeText(seconds, buffer, sizeof buffer), text) << seconds;
  }
  char small[20] = "untouched";
  // Too small a buffer is emptied here, whereas hlvTimeStampCtime below leaves it as it was.
  EXPECT_STREQ(hlvTimeText(1, small, sizeof small), "");

  char year[HLV_TIME_TEXT_MIN];
  time_t now = time(nullptr);
  tm utc{};
  gmtime_r(&now, &utc);
  EXPECT_EQ(std::stoi(hlvTimeFormat("%Y", year, sizeof year)), utc.tm_year + 1900);

  EXPECT_TRUE(matchesPattern(hlvTimeStampCtime(buffer, sizeof buffer),
                             "[A-Z][a-z]{2} [A-Z][a-z]{2} [ 123][0-9] [0-9]{2}:[0-9]{2}:[0-9]{2}\\.[0-9]{3}"))
      << buffer;
  char tiny[50] = "untouched";
  EXPECT_STREQ(hlvTimeStampCtime(tiny, sizeof tiny), "untouched");

  // An unset TZ differs from an empty one, so the variable is removed again if it was not there
  // before.
  if (oldZone) {
    setenv("TZ", saved.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
}
