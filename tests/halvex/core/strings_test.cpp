/*
 * Pins down the exact output of the small text helpers: trimming, splitting, number formats,
 * random and unique names, computer names and frame ranges. Most checks are tables of input and
 * expected text, with edge cases beside the plain ones. Functions that build a text for the caller
 * mostly take a CStore, which must outlive the returned pointer. Random output cannot be compared
 * with fixed text, so it is matched against a pattern and checked for repeats.
 */
#include "halvex/core/strings.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "halvex/core/computer_name.h"
#include "halvex/core/frames.h"
#include "halvex/core/random.h"
#include "halvex/core/store.h"
#include "tests/support/pattern.h"

namespace {

TEST(StringsTest, TrimAndLowerWorkInPlace) {
  struct Case {
    const char* text;
    const char* trimmed;
  } cases[] = {{"  a b \t\r\n", "a b"}, {"", ""}, {" \t ", ""}, {"x", "x"}, {"\nx", "x"}};
  for (const Case& c : cases) {
    // Trimming writes into its argument, so each literal is first copied into a writable buffer.
    std::string buffer(c.text);
    char* result = hlvStrTrim(buffer.data());
    // The result starts where the buffer starts, so leading blanks are removed by moving the text
    // forward and not by returning a later pointer.
    EXPECT_EQ(result, buffer.data());
    EXPECT_STREQ(result, c.trimmed) << '"' << c.text << '"';
  }
  char mixed[] = "MiXeD 1.TXT";
  EXPECT_STREQ(hlvStrLower(mixed), "mixed 1.txt");
  EXPECT_EQ(hlvStrTrim(nullptr), nullptr);
  EXPECT_EQ(hlvStrLower(nullptr), nullptr);
}

TEST(StringsTest, NullSafeHelpers) {
  EXPECT_DOUBLE_EQ(hlvAtof(nullptr), 0.0);
  EXPECT_DOUBLE_EQ(hlvAtof("2.5e1x"), 25.0);
  EXPECT_EQ(hlvAtol(nullptr), 0);
  EXPECT_EQ(hlvAtol("-42 frames"), -42);
  EXPECT_EQ(hlvStrLen(nullptr), 0u);
  EXPECT_EQ(hlvStrLen("abc"), 3u);
  // Null counts as the empty text here, which is why it equals "" and sorts before "a".
  EXPECT_EQ(hlvStrCaseCmp(nullptr, ""), 0);
  EXPECT_EQ(hlvStrCaseCmp("ABC", "abc"), 0);
  EXPECT_LT(hlvStrCaseCmp(nullptr, "a"), 0);

  const char* text = "render.farm";
  EXPECT_EQ(hlvStrStr(text, "farm"), text + 7);
  EXPECT_EQ(hlvStrStr(text, "FARM"), nullptr);
  // Unlike strstr, which returns the text itself for an empty pattern, this helper answers null.
  EXPECT_EQ(hlvStrStr(text, ""), nullptr);
  EXPECT_EQ(hlvStrStr("", "a"), nullptr);
  EXPECT_EQ(hlvStrStr(nullptr, "a"), nullptr);
  EXPECT_EQ(hlvStrStr(text, nullptr), nullptr);
}

TEST(StringsTest, SplitKeepsEveryField) {
  using Fields = std::vector<std::string>;
  EXPECT_EQ(hlvSplit("a|b|c", "|"), (Fields{"a", "b", "c"}));
  EXPECT_EQ(hlvSplit("|a||", "|"), (Fields{"", "a", "", ""}));
  EXPECT_EQ(hlvSplit("a:b|c", ":|"), (Fields{"a", "b|c"}));  // only the first character
  // Empty text still has one empty field, while null has none.
  EXPECT_EQ(hlvSplit("", "|"), (Fields{""}));
  EXPECT_EQ(hlvSplit("a|b", ""), (Fields{"a|b"}));
  EXPECT_EQ(hlvSplit(nullptr, "|"), Fields{});
}

TEST(StringsTest, ParseBoolWords) {
  for (const char* yes : {"yes", "TRUE", "1", "TurnOn", "enabled", "Enable"})
    EXPECT_EQ(hlvParseBool(yes), 1) << yes;
  for (const char* no : {"No", "false", "0", "TURNOFF", "disabled", "disable"})
    EXPECT_EQ(hlvParseBool(no), 0) << no;
  // Only whole words count, in either case: blanks are not trimmed and "01" is not read as a
  // number. The answer -1 keeps "not a boolean" apart from 0 for no.
  for (const char* other : {"", "y", "01", " true", "enabledx"})
    EXPECT_EQ(hlvParseBool(other), -1) << other;
  EXPECT_EQ(hlvParseBool(nullptr), -1);
}

TEST(NumberTextTest, ThousandsSizesAndRates) {
  CStore store;
  EXPECT_STREQ(hlvFormatThousands(0, &store), "0");
  EXPECT_STREQ(hlvFormatThousands(999, &store), "999");
  EXPECT_STREQ(hlvFormatThousands(1000, &store), "1,000");
  EXPECT_STREQ(hlvFormatThousands(1234567, &store), "1,234,567");
  EXPECT_STREQ(hlvFormatThousands(UINT64_MAX, &store), "18,446,744,073,709,551,615");

  // A unit starts above 1024 bytes for KB and at 1048576 for MB. KB values are divided by 1000, so
  // 2048 gives 2.05, while the larger units use powers of 1024: 3 * 2^29 / 2^30 is 1.50.
  struct SizeCase {
    uint64_t bytes;
    const char* text;
  } sizes[] = {
      {0, "0.00 Bytes"},          {1024, "1024.00 Bytes"},       {2048, "2.05 KB"},
      {1048575, "1048.58 KB"},    {1048576, "1.00 MB"},          {3ull << 29, "1.50 GB"},
      {1ull << 40, "1.00 TB"},    {UINT64_MAX, "16.00 EB"},
  };
  for (const SizeCase& c : sizes) EXPECT_STREQ(hlvFormatSize(c.bytes, 0, &store), c.text) << c.bytes;
  EXPECT_STREQ(hlvFormatSize(1048576, 1, &store), "1.00 MB (1,048,576 bytes)");

  EXPECT_STREQ(hlvFormatBitRate(512, &store), "512.00 bits/sec");
  // Bit rates step up at 1024 and divide by it. Gbits is the largest unit, so 1024 of them are not
  // turned into a further one.
  EXPECT_STREQ(hlvFormatBitRate(1024, &store), "1.00 kbits/sec");
  EXPECT_STREQ(hlvFormatBitRate(3.0 * (1 << 30), &store), "3.00 gbits/sec");
  EXPECT_STREQ(hlvFormatBitRate(1024.0 * (1 << 30), &store), "1024.00 gbits/sec");
  // The input is in bytes and is multiplied by 8 before the unit is chosen: 128 bytes are 1024
  // bits, hence 1.00 Kbps.
  EXPECT_STREQ(hlvFormatByteRateBits(100, &store), "800.00 bps");
  EXPECT_STREQ(hlvFormatByteRateBits(128, &store), "1.00 Kbps");
  EXPECT_STREQ(hlvFormatByteRateBits(1 << 20, &store), "8.00 Mbps");
  EXPECT_EQ(hlvFormatThousands(1, nullptr), nullptr);
}

TEST(RandomTextTest, NamesAndHexUseTheirAlphabets) {
  std::set<std::string> seen;
  for (int i = 0; i < 50; ++i) {
    std::string name = hlvRandomName(10);
    EXPECT_TRUE(matchesPattern(name, "[a-z0-9]{10}")) << name;
    seen.insert(name);
  }
  // Ten characters out of 36 give about 3.7 * 10^15 names, so a repeat among 50 points to a broken
  // generator and not to chance.
  EXPECT_EQ(seen.size(), 50u);
  EXPECT_EQ(hlvRandomName(0), "");

  CStore store;
  // The count is in bytes, and each byte gives two digits.
  std::string hex = hlvRandomHex(16, &store);
  EXPECT_TRUE(matchesPattern(hex, "[0-9A-F]{32}")) << hex;
  EXPECT_STREQ(hlvRandomHex(0, &store), "");
  EXPECT_EQ(hlvRandomHex(4, nullptr), nullptr);

  std::set<uint32_t> values;
  for (int i = 0; i < 64; ++i) values.insert(hlvCryptoRandomUint());
  // A few repeats are tolerated, so the check does not demand 64 distinct values.
  EXPECT_GT(values.size(), 60u);
}

TEST(RandomTextTest, UniqueNameLayout) {
  CStore store;
  std::string computer = hlvSystemGetComputerName();
  std::string withComputer = hlvMakeUniqueName("job's", &store, 1);
  std::vector<std::string> match;
  // The apostrophe in "job's" comes out as a dash. The group captures the computer name, whose own
  // apostrophes must be replaced in the same way before it is compared below.
  ASSERT_TRUE(matchesPattern(withComputer, "job-s:(.+)-[0-9A-F]{10}-[0-9]{8}-[0-9A-F]{5}", &match)) << withComputer;
  std::string expected = computer;
  for (char& c : expected)
    if (c == '\'') c = '-';
  EXPECT_EQ(match[1], expected);

  std::string without = hlvMakeUniqueName("up", &store, 0);
  EXPECT_TRUE(matchesPattern(without, "up:[0-9A-F]{10}-[0-9]{8}-[0-9A-F]{5}"))
      << without;
  // The same prefix must give another name on a second call.
  EXPECT_NE(std::string(hlvMakeUniqueName("up", &store, 0)), without);
}

// A host name is cut at its first dot and to 15 characters, so 26 letters end at "o". If nothing
// is left, as with ".hidden", the name is UNKNOWN.
TEST(ComputerNameTest, OneTruncationRule) {
  struct Case {
    const char* host;
    const char* name;
  } cases[] = {
      {"render01", "render01"},
      {"render01.farm.example", "render01"},
      {"abcdefghijklmnopqrstuvwxyz", "abcdefghijklmno"},
      {"abcdefghijklmno", "abcdefghijklmno"},
      {"", "UNKNOWN"},
      {".hidden", "UNKNOWN"},
      {nullptr, "UNKNOWN"},
  };
  for (const Case& c : cases) {
    char name[HLV_COMPUTER_NAME_MAX + 1];
    _hlvComputerNameFromHost(c.host, name);
    EXPECT_STREQ(name, c.name) << (c.host ? c.host : "(null)");
  }
  const char* cached = hlvSystemGetComputerName();
  ASSERT_NE(cached, nullptr);
  EXPECT_GT(std::strlen(cached), 0u);
  EXPECT_LE(std::strlen(cached), HLV_COMPUTER_NAME_MAX);
  // Comparing pointers shows that the name is kept and not built anew for each call.
  EXPECT_EQ(hlvSystemGetComputerName(), cached);
}

TEST(FramesTest, CountsUseUnsignedArithmetic) {
  EXPECT_EQ(hlvFrameCount(1, 10, 1), 10u);
  // Frames 0, 3, 6 and 9 make 4. A step of 0 counts like a step of 1, and a reversed range counts
  // as 1.
  EXPECT_EQ(hlvFrameCount(0, 10, 3), 4u);
  EXPECT_EQ(hlvFrameCount(1, 10, 0), 10u);
  EXPECT_EQ(hlvFrameCount(10, 1, 1), 1u);
  EXPECT_EQ(hlvSliceCount(1, 100, 1, 10), 10u);
  EXPECT_EQ(hlvSliceCount(1, 100, 1, 0), 100u);
  // The slice count is rounded down: 15 frames in slices of 10 give 1. A slice size of 0 gives one
  // slice per frame.
  EXPECT_EQ(hlvSliceCount(1, 15, 1, 10), 1u);
}

// The first piece runs from A to A + piece, later ones hold piece frames: 1-12000 by 5000 gives
// 1-5001, then 5002-10001, then the rest. Each cut piece is followed by a comma, even at the end
// of the text. Ranges that are reversed, shorter than the piece size or beyond 32 bits are copied
// as they are. The range ending at 4294967295 checks that stepping to the next piece does not wrap
// round to 0.
TEST(FramesTest, RangeSplitCases) {
  struct Case {
    const char* frames;
    uint32_t piece;
    const char* result;
  } cases[] = {
      {"1-12000", 5000, "1-5001,5002-10001,10002-12000,"},
      {"1-5000", 5000, "1-5000"},
      {"7,1-11,20", 5, "7,1-6,7-11,20"},
      {"1-10", 4, "1-5,6-9,10-10,"},
      {"1-9", 4, "1-5,6-9,"},
      {"1-10,20,30-31", 4, "1-5,6-9,10-10,20,30-31"},
      {"1-5", 4, "1-5,"},  // B - A equal to the piece size still splits
      {"1-4", 4, "1-4"},
      {"7-7", 0, "7-7"},
      {"1-100000", 0, "1-100000"},  // a piece size of 0 cuts nothing
      {"9-2", 1, "9-2"},
      {"f1-6x,2", 2, "1-3,4-5,6-6,2"},
      {",,1,,2", 4, ",1,2"},
      {"4294967290-4294967295", 2,
       "4294967290-4294967292,4294967293-4294967294,4294967295-4294967295,"},
      {"1-99999999999", 2, "1-99999999999"},
      {"", 3, ""},
  };
  for (const Case& c : cases) {
    CStore store;
    EXPECT_STREQ(hlvFrameRangeSplit(c.frames, c.piece, &store), c.result) << c.frames;
  }
  CStore store;
  EXPECT_EQ(hlvFrameRangeSplit(nullptr, 2, &store), nullptr);
}

}  // namespace
