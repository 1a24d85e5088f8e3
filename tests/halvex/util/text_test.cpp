#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <numeric>
#include <stdexcept>
#include <string>
#include <vector>

#include "halvex/util/text/format.h"
#include "halvex/util/text/keyed_log.h"
#include "halvex/util/text/strings.h"

TEST(SizeTexts, EachFunctionKeepsItsOwnUnits) {
  struct Case {
    uint64_t bytes;
    const char* size;
    const char* shortSize;
    const char* full;
  } cases[] = {
      {0, "0 Bytes", "", "0 (0 Bytes)"},
      {1023, "1023 Bytes", "1023", "1,023 (1023 Bytes)"},
      {1024, "1.00 KBytes", "1.0KB", "1,024 (1.00 KBytes)"},
      {1536, "1.50 KBytes", "1.5KB", "1,536 (1.50 KBytes)"},
      {5ull << 20, "5.00 MBytes", "5.0MB", "5,242,880 (5.00 MBytes)"},
      {3ull << 30, "3.00 GBytes", "3.0GB", "3,221,225,472 (3.00 GBytes)"},
      {2ull << 40, "2.00 TBytes", "2.0TB", "2,199,023,255,552 (2.00 TBytes)"},
      {3ull << 50, "3072.00 TBytes", "3072.0TB", "3,377,699,720,527,872 (3072.00 TBytes)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(hlvSizeText(c.bytes), c.size) << c.bytes;
    EXPECT_EQ(hlvSizeTextShort(c.bytes), c.shortSize) << c.bytes;
    EXPECT_EQ(hlvSizeFullText(c.bytes), c.full) << c.bytes;
  }
}

TEST(NumberWithCommas, GroupsOfThree) {
  struct Case {
    uint64_t value;
    const char* text;
  } cases[] = {{0, "0"}, {999, "999"}, {1000, "1,000"}, {123456, "123,456"},
               {18446744073709551615ull, "18,446,744,073,709,551,615"}};
  for (const auto& c : cases) EXPECT_EQ(hlvNumberWithCommas(c.value), c.text);
}

TEST(RateTexts, BytesBitsAndNoTime) {
  struct Case {
    uint64_t bytes;
    double seconds;
    const char* byteRate;
    const char* transferRate;
  } cases[] = {
      {0, 1, "0.00 bytes/s", "0.00 bits/sec"},
      {100, 1, "100.00 bytes/s", "800.00 bits/sec"},
      {2048, 2, "1.00 KB/s", "8.19 kbits/sec"},
      {3ull << 20, 1, "3.00 MB/s", "25.17 mbits/sec"},
      {1ull << 30, 0.5, "2.00 GB/s", "17.18 gbits/sec"},
      {1ull << 40, 1, "1.00 TB/s", "8.80 tbits/sec"},
      {1000, 0, "-", "-"},
      {1000, -3, "-", "-"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(hlvByteRateText(c.bytes, c.seconds), c.byteRate) << c.bytes << "/" << c.seconds;
    EXPECT_EQ(hlvTransferRateText(c.bytes, c.seconds), c.transferRate) << c.bytes << "/" << c.seconds;
  }
  EXPECT_EQ(hlvBitRateText(999), "999.00 bits/sec");
  EXPECT_EQ(hlvBitRateText(1000), "1.00 kbits/sec");
  EXPECT_EQ(hlvBitRateText(1.5e15), "1500.00 tbits/sec");
}

TEST(EtaText, FromTheRateSoFar) {
  struct Case {
    double elapsed;
    uint64_t done, total;
    const char* text;
  } cases[] = {
      {10, 50, 100, "10 sec"},     {10, 10, 100, "1.5 min"},  {60, 1, 100, "1.6 hr"},
      {5, 100, 100, "Complete"},   {5, 120, 100, "Complete"}, {0, 0, 0, "Complete"},
      {0, 10, 100, "-"},           {-4, 10, 100, "-"},        {10, 0, 100, "-"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(hlvEtaText(c.elapsed, c.done, c.total), c.text) << c.elapsed << " " << c.done << "/" << c.total;
}

TEST(PercentTexts, ValueAndSign) {
  EXPECT_DOUBLE_EQ(hlvPercent(1, 4), 25.0);
  EXPECT_DOUBLE_EQ(hlvPercent(3, 0), 0.0);
  EXPECT_EQ(hlvPercentText(1, 3, false), "33.33");
  EXPECT_EQ(hlvPercentText(1, 3, true), "33.33%");
  EXPECT_EQ(hlvPercentText(5, 0, true), "0.00%");
  EXPECT_EQ(hlvPercentText(150, 100, false), "150.00");
}

TEST(WideText, ConversionRejectsBrokenInput) {
  std::u16string wide = hlvUtf8ToWide("a\xC3\xA9\xF0\x9F\x98\x80");  // a, e-acute, U+1F600
  ASSERT_EQ(wide.size(), 4u);
  EXPECT_EQ(wide[2], 0xD83D);
  EXPECT_FALSE(hlvWideNoSurrogates(wide));
  EXPECT_EQ(hlvWideToUtf8(wide), "a\xC3\xA9\xF0\x9F\x98\x80");
  EXPECT_THROW(hlvUtf8ToWide("\xC3"), std::runtime_error);
  EXPECT_THROW(hlvWideToUtf8(std::u16string(1, char16_t(0xD800))), std::runtime_error);
  EXPECT_TRUE(hlvWideNoSurrogates(u"plain"));
}

TEST(WideText, TrimAndSplit) {
  EXPECT_EQ(hlvTrimW(u" \t a b \r\n"), u"a b");
  EXPECT_EQ(hlvTrimW(u" \n"), u"");
  EXPECT_EQ(hlvSplitW(u"a,,b,", u","), (std::vector<std::u16string>{u"a", u"", u"b", u""}));
  EXPECT_EQ(hlvSplitW(u"a::b", u"::"), (std::vector<std::u16string>{u"a", u"b"}));
  EXPECT_EQ(hlvSplitW(u"abc", u""), std::vector<std::u16string>{u"abc"});
}

TEST(NarrowText, CaseReplaceContainsQuote) {
  EXPECT_EQ(hlvToUpper("abc-Z\xC3\xA9"), "ABC-Z\xC3\xA9");
  std::string source = "en-us-x", result;
  EXPECT_EQ(hlvReplaceChar(result, source, '-', '_'), "en_us_x");
  EXPECT_EQ(source, "en_us_x");
  EXPECT_TRUE(hlvVectorContains({"Maya", "max"}, "max"));
  EXPECT_FALSE(hlvVectorContains({"Maya"}, "maya"));
  EXPECT_EQ(hlvQuoteArg("a b"), "\"a b\"");
}

TEST(RandomAndIds, RangeAndShape) {
  for (int i = 0; i < 200; ++i) EXPECT_LE(hlvRandomUint(), 0x40000000u);
  std::string first = hlvUniqueId(), second = hlvUniqueId();
  EXPECT_NE(first, second);
  EXPECT_EQ(std::count(first.begin(), first.end(), ':'), 2);
}

TEST(KeyedLog, KeysStreamsCountsAndJson) {
  hlvKeyedLog log;
  hlvKeyedLogPrintf(&log, "Error", "'%s' cannot be found\n", "/a");
  hlvKeyedLogPrintf(&log, "Error", "second");
  hlvKeyedLogPrintf(&log, "Hash", "h %d\n", 1);
  hlvKeyedLogPrintf(&log, "", "dropped\n");
  hlvKeyedLogPrintf(nullptr, "Error", "dropped\n");
  EXPECT_EQ(hlvKeyedLogLineCount(&log, "Error"), 2u);
  EXPECT_EQ(hlvKeyedLogLineCount(&log, "Upload"), 0u);
  std::string whole = log.wholeText();
  EXPECT_EQ(std::count(whole.begin(), whole.end(), '\n'), 3);
  EXPECT_EQ(whole.find("dropped"), std::string::npos);

  auto json = nlohmann::json::parse(hlvKeyedLogToJson(&log, 0));
  ASSERT_EQ(json["Error"].size(), 2u);
  std::string line = json["Error"][0];
  // "YYYY-MM-DD HH:MM:SS " then the text.
  ASSERT_GT(line.size(), 20u);
  EXPECT_EQ(line[4], '-');
  EXPECT_EQ(line[13], ':');
  EXPECT_EQ(line.substr(20), "'/a' cannot be found");
  EXPECT_EQ(json["Hash"].size(), 1u);
  EXPECT_EQ(json.size(), 2u);
}

// A batch's lines reach the log together, in their order, and count as
// lines of their keys; the batch is empty afterwards.
TEST(KeyedLog, BatchesArriveWholeAndInOrder) {
  hlvKeyedLog log;
  hlvKeyedLogPrintf(&log, "Hash", "first\n");
  hlvKeyedLogBatch batch;
  hlvKeyedLogBatchPrintf(&batch, "Hash", "'%s' Hash: '%s'\n", "/a", "AB");
  hlvKeyedLogBatchPrintf(&batch, "Error", "no line feed");
  hlvKeyedLogBatchPrintf(&batch, "Hash", "%s", std::string(1000, 'x').c_str());  // longer than a short line
  hlvKeyedLogBatchPrintf(&batch, "", "dropped\n");
  hlvKeyedLogBatchPrintf(nullptr, "Hash", "dropped\n");
  EXPECT_EQ(hlvKeyedLogLineCount(&log, "Hash"), 1u);  // nothing before the hand-over
  hlvKeyedLogAppendBatch(&log, &batch);
  EXPECT_TRUE(batch.empty());
  hlvKeyedLogAppendBatch(&log, &batch);  // an empty batch adds nothing
  hlvKeyedLogAppendBatch(nullptr, &batch);
  EXPECT_EQ(hlvKeyedLogLineCount(&log, "Hash"), 3u);
  EXPECT_EQ(hlvKeyedLogLineCount(&log, "Error"), 1u);
  std::string whole = log.wholeText();
  size_t first = whole.find("first"), named = whole.find("'/a' Hash: 'AB'"), error = whole.find("no line feed\n");
  size_t longLine = whole.find(std::string(1000, 'x') + "\n");
  ASSERT_NE(longLine, std::string::npos);
  EXPECT_LT(first, named);
  EXPECT_LT(named, error);
  EXPECT_LT(error, longLine);
  EXPECT_EQ(log.keyText("Error").find("no line feed\n"), 20u);  // after "YYYY-MM-DD HH:MM:SS "
}

// Big batches, single lines between them and a batch used again after its
// hand-over all come out in the order they were logged, in the whole text,
// the key's text and the JSON.
TEST(KeyedLog, LongRunsOfBatchesAndLinesKeepTheirOrder) {
  hlvKeyedLog log;
  hlvKeyedLogBatch batch;
  int next = 0;
  auto logBatch = [&](int lines) {
    for (int i = 0; i < lines; ++i) hlvKeyedLogBatchPrintf(&batch, "Hash", "line %06d\n", next++);
    hlvKeyedLogAppendBatch(&log, &batch);
  };
  logBatch(5000);  // far more than one small piece
  for (int i = 0; i < 3; ++i) hlvKeyedLogPrintf(&log, "Hash", "line %06d\n", next++);
  logBatch(2);
  logBatch(5000);
  hlvKeyedLogPrintf(&log, "Error", "line %06d\n", next++);
  ASSERT_EQ(hlvKeyedLogLineCount(&log, "Hash"), 10005u);

  auto numbersIn = [](const std::string& text) {
    std::vector<int> numbers;
    for (size_t at = text.find("line "); at != std::string::npos; at = text.find("line ", at + 1))
      numbers.push_back(std::stoi(text.substr(at + 5, 6)));
    return numbers;
  };
  std::vector<int> all(10006), hashes(10005);
  std::iota(all.begin(), all.end(), 0);
  std::iota(hashes.begin(), hashes.end(), 0);
  EXPECT_EQ(numbersIn(log.wholeText()), all);
  EXPECT_EQ(numbersIn(log.keyText("Hash")), hashes);
  auto json = nlohmann::json::parse(hlvKeyedLogToJson(&log, 0));
  ASSERT_EQ(json["Hash"].size(), 10005u);
  EXPECT_EQ(json["Hash"][10004].get<std::string>().substr(20), "line 010004");
}

TEST(LogLines, LevelsLimitAndJoin) {
  hlvLogLines lines;
  hlvLogLinesPrintf(&lines, 0, "one %d", 1);
  hlvLogLinesPrintf(&lines, 1, "two\n");
  hlvLogLinesPrintf(&lines, 2, "three");
  hlvLogLinesPrintf(&lines, 9, "%s", std::string(5000, 'x').c_str());
  auto all = lines.lines();
  ASSERT_EQ(all.size(), 4u);
  EXPECT_NE(all[0].find("] [Info] one 1"), std::string::npos);
  EXPECT_EQ(all[0][0], '[');
  EXPECT_NE(all[1].find("] [Warning] two"), std::string::npos);
  EXPECT_NE(all[2].find("] [Error] three"), std::string::npos);
  size_t at = all[3].find("] [Unknown] ");
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(all[3].size() - (at + 12), 4096u);
  std::string text = hlvLogLinesText(&lines);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3);
  EXPECT_EQ(hlvLogLinesText(nullptr), "");
}
