/*
 * Checks the string list and its locked relative, hlvSafeStringSet. Added text is normally cut at
 * the separator, each token is trimmed, and empty tokens and repeats are dropped, so joining gives
 * the tokens in the order they first came. The table varies the flags and separators through one
 * shared test body. The later tests cover lookup, the empty list and adding from several threads
 * at once.
 */
#include "halvex/core/strlist.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

struct StrListCase {
  const char* name;
  unsigned flags;
  const char* separator;
  std::vector<const char*> adds;
  const char* joined;  // null: the list stays empty
};

class StrListCaseTest : public ::testing::TestWithParam<StrListCase> {};

TEST_P(StrListCaseTest, JoinsWhatWasAdded) {
  const StrListCase& c = GetParam();
  CStrList list(c.flags, c.separator);
  // All adds go into one list, so a repeat is found across calls as well as within one.
  for (const char* text : c.adds) list.add(text);
  const char* joined = list.join();
  if (!c.joined) {
    EXPECT_EQ(joined, nullptr);
    EXPECT_EQ(list.count(), 0u);
  } else {
    ASSERT_NE(joined, nullptr);
    EXPECT_STREQ(joined, c.joined);
  }
}

// Without splitting, " a,b " is trimmed and kept as one entry, which makes "A,B" a repeat of it. A
// separator of several characters counts only as a whole, so "a||b|c||" keeps "b|c" together. When
// a repeat is dropped, the spelling added first stays.
INSTANTIATE_TEST_SUITE_P(
    Cases, StrListCaseTest,
    ::testing::Values(
        StrListCase{"Split", 0, ",", {"a,b,c"}, "a,b,c"},
        StrListCase{"TrimmedTokens", 0, ",", {"  a , b\t,\nc  "}, "a,b,c"},
        StrListCase{"EmptyTokensSkipped", 0, ",", {",,a,, ,b,"}, "a,b"},
        StrListCase{"CaseDuplicateSkipped", 0, ",", {"Alpha,beta", "ALPHA", "Beta,gamma"},
                    "Alpha,beta,gamma"},
        StrListCase{"DuplicateWithinOneAdd", 0, ",", {"x,X,x"}, "x"},
        StrListCase{"AllowDuplicates", HLV_STRLIST_ALLOW_DUPLICATES, ",", {"x,X", "x"}, "x,X,x"},
        StrListCase{"NoSplit", HLV_STRLIST_NO_SPLIT, ",", {" a,b ", "A,B", "c"}, "a,b,c"},
        StrListCase{"NoSplitAllowDuplicates", HLV_STRLIST_NO_SPLIT | HLV_STRLIST_ALLOW_DUPLICATES,
                    ",", {"a,b", "A,B"}, "a,b,A,B"},
        StrListCase{"OtherSeparator", 0, ";", {"a;b,c; a"}, "a;b,c"},
        StrListCase{"LongSeparator", 0, "||", {"a||b|c||"}, "a||b|c"},
        StrListCase{"OnlyEmpty", 0, ",", {"", " , ,", nullptr}, nullptr}),
    [](const ::testing::TestParamInfo<StrListCase>& info) { return std::string(info.param.name); });

TEST(StrListTest, LookupByIndexAndMembership) {
  CStrList list("one, Two ,three");
  EXPECT_EQ(list.count(), 3u);
  EXPECT_STREQ(list.getAt(0), "one");
  EXPECT_STREQ(list.getAt(1), "Two");
  EXPECT_STREQ(list.getAt(2), "three");
  // An index equal to the count is past the end and gives null.
  EXPECT_EQ(list.getAt(3), nullptr);
  EXPECT_TRUE(list.contains("TWO"));
  EXPECT_FALSE(list.contains("tw"));
  EXPECT_FALSE(list.contains(nullptr));
  // The return value counts only new entries: "ONE" repeats "one", so just "four" is added.
  EXPECT_EQ(list.addSplit("ONE,four"), 1u);

  CStore other;
  // Joining into another store ties the text's lifetime to that store.
  const char* joined = list.join(&other);
  EXPECT_STREQ(joined, "one,Two,three,four");
}

TEST(StrListTest, EmptyListAnswersNullEverywhere) {
  CStrList list;
  EXPECT_EQ(list.getAt(0), nullptr);
  EXPECT_FALSE(list.contains("a"));
  EXPECT_EQ(list.join(), nullptr);
}

TEST(SafeStringSetTest, KeepsFirstAdditionOrderAcrossThreads) {
  hlvSafeStringSet set;
  EXPECT_EQ(set.add("Maya:2024, Blender:4.1"), 2u);
  EXPECT_EQ(set.add("Blender:4.1,,Houdini:20"), 1u);
  EXPECT_EQ(set.join(), "Maya:2024,Blender:4.1,Houdini:20");

  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&set] {
      // The four threads add the same 200 names, so each name is contested.
      for (int i = 0; i < 200; ++i) set.add(('n' + std::to_string(i)).c_str());
    });
  for (std::thread& thread : threads) thread.join();
  // 200 names plus the three programs added before make 203; a larger count would mean that two
  // threads had both added one name.
  EXPECT_EQ(set.count(), 203u);
  EXPECT_TRUE(set.contains("n199"));
}

}  // namespace
