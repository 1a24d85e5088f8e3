/*
 * Covers the store that owns the texts and blocks it hands out, so callers free nothing
 * themselves. The tests build texts by copying, formatting, joining, replacing and converting, and
 * look at what null, empty or broken input gives. The last test ends a store's life under the
 * memory watch to see that its blocks went with it.
 */
#include "halvex/core/store.h"

#include <gtest/gtest.h>

#include <string>

#include "halvex/core/alloc.h"

namespace {

TEST(StoreTest, CopiesAndFormats) {
  CStore store;
  EXPECT_EQ(store.strdup(nullptr), nullptr);
  EXPECT_STREQ(store.strdup("copy"), "copy");
  EXPECT_STREQ(store.strndup("abcdef", 2), "ab");
  EXPECT_STREQ(store.format("%s-%05X", "id", 0xBEEFu), "id-0BEEF");
  // The result has 5001 characters, which shows that format does not cut long output.
  std::string longText(5000, 'x');
  EXPECT_EQ(std::string(store.format("%s!", longText.c_str())), longText + "!");
  EXPECT_STREQ(store.concat("a", nullptr), "a");
  EXPECT_STREQ(store.concat(nullptr, "b"), "b");
  EXPECT_STREQ(store.concat("a", "b"), "ab");
  auto* zeroed = static_cast<unsigned char*>(store.alloc(64));
  ASSERT_NE(zeroed, nullptr);
  for (int i = 0; i < 64; ++i) EXPECT_EQ(zeroed[i], 0);
}

TEST(StoreTest, ReplaceAllCases) {
  CStore store;
  const char* text = "a.b.c";
  // These two checks compare addresses, not contents: with nothing to replace, no copy is made.
  EXPECT_EQ(store.replaceAll(text, "", "x"), text);   // empty pattern: input itself
  EXPECT_EQ(store.replaceAll(text, "z", "x"), text);  // absent pattern: input itself
  EXPECT_EQ(store.replaceAll(nullptr, ".", "x"), nullptr);
  EXPECT_STREQ(store.replaceAll(text, ".", "::"), "a::b::c");
  EXPECT_STREQ(store.replaceAll(text, ".", nullptr), "abc");
  EXPECT_STREQ(store.replaceAll("aaa", "aa", "b"), "ba");  // no overlapping matches
  EXPECT_STREQ(store.replaceAll("xx", "x", "xx"), "xxxx");  // replacement not rescanned
}

TEST(StoreTest, WideConversions) {
  CStore store;
  // Two-byte sequences become one UTF-16 unit each, while the four-byte U+1F600 needs a surrogate
  // pair, so both lengths are covered in both directions.
  const char16_t* wide = store.utf8ToWide("gr\xC3\xBC\xC3\x9F \xF0\x9F\x98\x80");
  ASSERT_NE(wide, nullptr);
  EXPECT_EQ(std::u16string(wide), u"gr\u00fc\u00df \U0001F600");
  EXPECT_STREQ(store.wideToNarrow(wide), "gr\xC3\xBC\xC3\x9F \xF0\x9F\x98\x80");
  // The length limits the input: two units stop just before the u-umlaut.
  EXPECT_STREQ(store.wideToNarrow(wide, 2), "gr");

  EXPECT_EQ(store.utf8ToWide(nullptr), nullptr);
  EXPECT_EQ(store.utf8ToWide("bad \xC3"), nullptr);  // cut sequence
  EXPECT_EQ(store.wideToNarrow(nullptr), nullptr);
  EXPECT_EQ(store.wideToNarrow(u""), nullptr);
  const char16_t loneSurrogate[] = {u'a', 0xD800, u'b', 0};
  EXPECT_EQ(store.wideToNarrow(loneSurrogate), nullptr);
}

TEST(StoreTest, DestructorReleasesEverythingIncludingAdoptedBlocks) {
  hlvMemoryWatchEnable(1);
  {
    // The inner scope destroys the store before the report is read; otherwise its live blocks
    // would still be counted.
    CStore store;
    store.strdup("one");
    store.format("%d", 2);
    // Adopting passes ownership, so the hlvStrdup block must not be freed here as well.
    store.adopt(hlvStrdup("adopted"));
    EXPECT_EQ(store.adopt(nullptr), nullptr);
  }
  EXPECT_EQ(hlvMemoryWatchReport(), 0u);
  hlvMemoryWatchEnable(0);
}

}  // namespace
