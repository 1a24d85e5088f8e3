// The tokenizer, Base64 and bit masks.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "halvex/core/alloc.h"
#include "halvex/core/base64.h"
#include "halvex/core/bitmask.h"
#include "halvex/core/store.h"
#include "halvex/core/token.h"

namespace {

// Starts with hlvTokenFirst, so it collects the whole list again however far the tokenizer had
// been read before.
std::vector<std::string> allTokens(HLV_TOKEN* token) {
  std::vector<std::string> tokens;
  for (const char* t = hlvTokenFirst(token); t; t = hlvTokenNext(token)) tokens.push_back(t);
  return tokens;
}

TEST(TokenTest, RunsOfDelimitersCountAsOne) {
  // The delimiters are a set of single characters, not one separator text. Delimiters at either
  // end give no empty tokens, and an empty set leaves the text whole.
  struct Case {
    const char* text;
    const char* delimiters;
    std::vector<std::string> tokens;
  } cases[] = {
      {"a b  c", " ", {"a", "b", "c"}},
      {"  ;a;;b, c;; ", " ;,", {"a", "b", "c"}},
      {"", " ", {}},
      {" ; ", " ;", {}},
      {"whole", "", {"whole"}},
  };
  for (const Case& c : cases) {
    HLV_TOKEN* token = hlvTokenCreate(c.text, c.delimiters);
    ASSERT_NE(token, nullptr);
    EXPECT_EQ(allTokens(token), c.tokens) << '"' << c.text << '"';
    hlvTokenFree(token);
  }
}

TEST(TokenTest, FirstRestartsAndNullsAreRefused) {
  std::string text = "x,y";
  HLV_TOKEN* token = hlvTokenCreate(text.c_str(), ",");
  text = "changed";  // the tokenizer works on its own copy
  EXPECT_EQ(hlvTokenNext(token), nullptr);  // not started yet
  EXPECT_EQ(allTokens(token), (std::vector<std::string>{"x", "y"}));
  EXPECT_EQ(hlvTokenNext(token), nullptr);
  // After the end has been reached, a new hlvTokenFirst gives the same tokens again, so reading
  // does not use up the copy.
  EXPECT_EQ(allTokens(token), (std::vector<std::string>{"x", "y"}));
  hlvTokenFree(token);

  EXPECT_EQ(hlvTokenCreate(nullptr, ","), nullptr);
  EXPECT_EQ(hlvTokenCreate("a", nullptr), nullptr);
  EXPECT_EQ(hlvTokenFirst(nullptr), nullptr);
  hlvTokenFree(nullptr);
}

// The last row is built with an explicit length because its third byte is zero. Its bits 111110
// 111111 111100 000000 give "+/8A", which covers the two characters of the alphabet that are
// neither letters nor digits.
TEST(Base64Test, StandardVectorsRoundTrip) {
  struct Case {
    std::string plain;
    const char* encoded;
  } cases[] = {{"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},      {"foo", "Zm9v"},
               {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
               {std::string("\xFB\xFF\x00", 3), "+/8A"}};
  for (const Case& c : cases) {
    CStore store;
    EXPECT_STREQ(hlvBase64Encode(c.plain.data(), c.plain.size(), &store), c.encoded);
    // The odd start value shows that the call writes the length, even when the result is empty.
    size_t length = 99;
    const char* decoded = hlvBase64DecodeToStore(c.encoded, &store, &length);
    ASSERT_NE(decoded, nullptr) << c.encoded;
    EXPECT_EQ(std::string(decoded, length), c.plain);
    // The decoded bytes are followed by a terminator that the length does not include.
    EXPECT_EQ(decoded[length], '\0');
  }
}

TEST(Base64Test, DecodeAcceptsLineBreaksAndMissingPaddingRefusesGarbage) {
  CStore store;
  // The line break is skipped, and the last group "YmE" gives two bytes without its "=".
  EXPECT_STREQ(hlvBase64DecodeToStore("Zm9v\r\nYmE", &store), "fooba");
  EXPECT_STREQ(hlvBase64DecodeToStore("Zg", &store), "f");
  // A failed decode must clear the length, so it starts with a value other than 0.
  size_t length = 7;
  EXPECT_EQ(hlvBase64DecodeToStore("Zm9v!", &store, &length), nullptr);
  EXPECT_EQ(length, 0u);
  EXPECT_EQ(hlvBase64DecodeToStore("Z", &store), nullptr);        // a lone sixth of a byte
  EXPECT_EQ(hlvBase64DecodeToStore("Zg==Zg==", &store), nullptr);  // data after padding
  // The group "Zm9v" is already complete, so a padding sign after it is refused.
  EXPECT_EQ(hlvBase64DecodeToStore("Zm9v=", &store), nullptr);
  EXPECT_EQ(hlvBase64DecodeToStore(nullptr, &store), nullptr);
}

TEST(Base64Test, WideTextEncodesUtf16BytesWithTerminator) {
  CStore store;
  // U+00E9 U+20AC as little-endian UTF-16 plus the two-byte terminator:
  // E9 00 AC 20 00 00 -> 111010 010000 000010 101100 | 001000 000000 000000 000000
  EXPECT_STREQ(hlvBase64EncodeWide(u"\u00e9\u20ac", &store), "6QCsIAAA");
  // Empty text still has its two-byte terminator to encode, whereas null gives null.
  EXPECT_STREQ(hlvBase64EncodeWide(u"", &store), "AAA=");
  EXPECT_EQ(hlvBase64EncodeWide(nullptr, &store), nullptr);
}

TEST(Base64Test, SizedFormCarriesSevenDigitCountAndOwnAlphabet) {
  const unsigned char bytes[] = {0xFB, 0xFF};
  char* text = hlvBase64EncodeSized(bytes, sizeof bytes);
  // The text is the byte count in seven decimal digits followed by the data. FB FF gives the
  // values 62, 63 and 60, written "$", "-" and "8" here, and no padding follows.
  EXPECT_STREQ(text, "0000002$-8");
  hlvFree(text);
  // The zero byte is counted in the 7 and encoded as the closing "AA", so the data is taken by
  // length and not up to a terminator.
  text = hlvBase64EncodeSized("secret\0", 7);
  EXPECT_STREQ(text, "0000007c2VjcmV0AA");
  hlvFree(text);
  EXPECT_EQ(hlvBase64EncodeSized(nullptr, 1), nullptr);
  // Ten million is the first count that needs eight digits, so it no longer fits the prefix and is
  // refused.
  std::vector<char> tooMany(10000000);
  EXPECT_EQ(hlvBase64EncodeSized(tooMany.data(), tooMany.size()), nullptr);
}

TEST(BitMaskTest, SizeBoundsAndSetOnce) {
  EXPECT_EQ(hlvBitMaskCreate(0), nullptr);
  EXPECT_EQ(hlvBitMaskCreate(0x100000), nullptr);
  HLV_BITMASK* largest = hlvBitMaskCreate(0xFFFFF);
  ASSERT_NE(largest, nullptr);
  // Indexes run from 0 to size - 1, so 0xFFFFE is the last valid one for this size.
  EXPECT_EQ(hlvBitMaskSet(largest, 0xFFFFE), 1);
  EXPECT_EQ(hlvBitMaskSet(largest, 0xFFFFF), 0);
  hlvBitMaskDestroy(largest);

  HLV_BITMASK* mask = hlvBitMaskCreate(65);
  EXPECT_EQ(hlvBitMaskSet(mask, 0), 1);
  // The result tells whether this call changed the bit. An index out of range, such as 65 below,
  // gives 0 too, so 0 alone does not prove that the bit is set.
  EXPECT_EQ(hlvBitMaskSet(mask, 0), 0);
  EXPECT_EQ(hlvBitMaskSet(mask, 63), 1);
  EXPECT_EQ(hlvBitMaskSet(mask, 64), 1);  // the one bit of the second word
  EXPECT_EQ(hlvBitMaskSet(mask, 65), 0);
  // Only bits 0, 63 and 64 count; the repeated and the refused call add nothing.
  EXPECT_EQ(hlvBitMaskCount(mask), 3u);
  hlvBitMaskDestroy(mask);

  EXPECT_EQ(hlvBitMaskSet(nullptr, 0), 0);
  EXPECT_EQ(hlvBitMaskCount(nullptr), 0u);
  hlvBitMaskDestroy(nullptr);
}

TEST(BitMaskTest, ConcurrentSettersClaimEachBitOnce) {
  HLV_BITMASK* mask = hlvBitMaskCreate(10000);
  std::vector<int> claimed(8, 0);
  std::vector<std::thread> threads;
  // Each thread tries all bits but adds only to its own slot of claimed, so the counting needs no
  // lock. The index t is captured by value because the loop goes on changing it.
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&, t] {
      for (size_t i = 0; i < 10000; ++i) claimed[t] += hlvBitMaskSet(mask, i);
    });
  for (std::thread& thread : threads) thread.join();
  int total = 0;
  for (int count : claimed) total += count;
  // If two threads could both be told that they had set the same bit, the sum would exceed 10000
  // even though the mask held the right bits.
  EXPECT_EQ(total, 10000);
  EXPECT_EQ(hlvBitMaskCount(mask), 10000u);
  hlvBitMaskDestroy(mask);
}

}  // namespace
