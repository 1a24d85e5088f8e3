/*
 * Converts good and broken byte strings from UTF-8 to UTF-16 and back, and follows a path object
 * that hands out both forms.
 */
#include "halvex/core/utf.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(UtfTest, RefusesInvalidInputInsteadOfCuttingIt) {
  struct Case {
    std::string utf8;
    bool valid;
  } cases[] = {
      {"plain", true},
      {"\xC3\xA9t\xC3\xA9", true},
      {"\xF0\x9F\x98\x80", true},
      {std::string("a\0b", 3), true},
      {"\xC3", false},              // cut sequence
      {"\xC0\xAF", false},          // overlong "/"
      {"\xED\xA0\x80", false},      // encoded surrogate
      {"ok\xFF" "after", false},
  };
  for (const Case& c : cases) {
    // The old content shows whether a refusal empties the output instead of leaving it as it was.
    std::u16string wide = u"stale";
    EXPECT_EQ(hlvUtf8ToUtf16(c.utf8.data(), c.utf8.size(), &wide), c.valid) << c.utf8;
    if (!c.valid) {
      EXPECT_TRUE(wide.empty());
    }
    if (c.valid) {
      std::string back;
      ASSERT_TRUE(hlvUtf16ToUtf8(wide.data(), wide.size(), &back));
      EXPECT_EQ(back, c.utf8);
    }
  }
  // A low surrogate ahead of a high one: both units are present, but only D800 DC00 in that order
  // forms a pair.
  const char16_t reversedPair[] = {0xDC00, 0xD800};
  std::string narrow = "stale";
  EXPECT_FALSE(hlvUtf16ToUtf8(reversedPair, 2, &narrow));
  EXPECT_TRUE(narrow.empty());
}

TEST(UtfTest, WidePathConvertsOnFirstUse) {
  hlvWidePath path;
  EXPECT_EQ(path.str(), nullptr);
  EXPECT_EQ(path.wstr(), nullptr);
  path.set("/tmp/r\xC3\xA9sum\xC3\xA9");
  EXPECT_STREQ(path.str(), "/tmp/r\xC3\xA9sum\xC3\xA9");
  EXPECT_EQ(std::u16string(path.wstr()), u"/tmp/r\u00e9sum\u00e9");
  path.set("bad\xC3");
  // The earlier path did convert, so a wide form kept across set would show up here.
  EXPECT_EQ(path.wstr(), nullptr);
  hlvWidePath empty("");
  ASSERT_NE(empty.wstr(), nullptr);
  EXPECT_EQ(empty.wstr()[0], u'\0');
}

}  // namespace
