#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "halvex/core/store.h"
#include "halvex/kit/regex/file_find.h"
#include "halvex/kit/regex/regex.h"
#include "tests/support/test_env.h"

namespace {

TEST(RegexFirstMatch, PatternsOfTheProjectReaders) {
  struct Case {
    const char* text;
    const char* pattern;
    const char* match;  // null: no match
  } cases[] = {
      {"  <render", "<render$", "<render"},
      {"<render\n", "<render$", nullptr},  // "$" is the end of the text only
      {"<render thing", "<render$", nullptr},
      {"\t</render>", "</render>$", "</render>"},
      {"start_frame = \"12\" end_frame = \"40\"", "end_frame = \"[0-9]+\"", "end_frame = \"40\""},
      {"end_frame = \"40\"", "\"[0-9]+\"", "\"40\""},
      {"name = \"Render 01/a-b@c.d#e&f+g\"", "name = \"[-@.\\/#&+\\w\\s]*\"",
       "name = \"Render 01/a-b@c.d#e&f+g\""},
      {"name = \"bad|name\"", "name = \"[-@.\\/#&+\\w\\s]*\"", nullptr},
      {"master = \"1\"", "master = \\\"[01]\\\"", "master = \"1\""},
      {"shot.%04d.exr", "\\.[%0-9]+d\\.[a-z]+", ".%04d.exr"},
      {".%04d.exr", "[0-9]+", "04"},
      {"abcabc", "b", "b"},  // leftmost
      {"", "x*", ""},         // an empty match is a match
      {"nothing here", "[0-9]+", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " ~ " + c.pattern);
    CStore store;
    const char* found = hlvRegexFirstMatch(c.text, c.pattern, &store);
    if (c.match) {
      ASSERT_NE(found, nullptr);
      EXPECT_STREQ(found, c.match);
    } else {
      EXPECT_EQ(found, nullptr);
    }
  }
}

TEST(RegexFirstMatch, BadPatternsAndNullArgumentsGiveNull) {
  CStore store;
  EXPECT_EQ(hlvRegexFirstMatch("abc", "[unclosed", &store), nullptr);
  EXPECT_EQ(hlvRegexFirstMatch("abc", "(", &store), nullptr);
  EXPECT_EQ(hlvRegexFirstMatch(nullptr, "a", &store), nullptr);
  EXPECT_EQ(hlvRegexFirstMatch("a", nullptr, &store), nullptr);
  EXPECT_EQ(hlvRegexFirstMatch("a", "a", nullptr), nullptr);
}

TEST(RegexFirstMatch, CachedPatternsServeManyThreads) {
  std::vector<std::thread> threads;
  std::vector<int> wrong(8, 0);
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([t, &wrong] {
      for (int i = 0; i < 500; ++i) {
        CStore store;
        std::string pattern = 'f' + std::to_string(i % 40) + "x";  // shared and repeated
        std::string text = "..f" + std::to_string(i % 40) + "x..";
        const char* found = hlvRegexFirstMatch(text.c_str(), pattern.c_str(), &store);
        if (!found || pattern != found) ++wrong[t];
      }
    });
  }
  for (auto& thread : threads) thread.join();
  for (int count : wrong) EXPECT_EQ(count, 0);
}

class FindTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = dir_.path();
    std::filesystem::create_directories(root_ + "/shots/render_a");
    std::filesystem::create_directories(root_ + "/shots/plates");
    for (const char* name : {"a.tgd", "b.txt", "shots/c.tgd", "shots/render_a/d.tgd", "shots/plates/e.exr"})
      ASSERT_TRUE(writeTestFile(root_ + "/" + name, "x"));
    std::filesystem::create_directory_symlink(root_ + "/shots", root_ + "/shots/loop");
  }
  TempDir dir_;
  std::string root_;
};

TEST_F(FindTest, FilesAreFoundByNameWithOrWithoutSubFolders) {
  CStore store;
  EXPECT_EQ(std::string(hlvFileListFindFiles(root_.c_str(), "\\.tgd$", 0, &store)), root_ + "/a.tgd");
  EXPECT_EQ(std::string(hlvFileListFindFiles((root_ + "/").c_str(), "\\.tgd$", 1, &store)),
            root_ + "/a.tgd," + root_ + "/shots/c.tgd," + root_ + "/shots/render_a/d.tgd")
      << "the link back to shots is not followed";
  EXPECT_STREQ(hlvFileListFindFiles(root_.c_str(), "\\.mov$", 1, &store), "");
  EXPECT_STREQ(hlvFileListFindFiles((root_ + "/none").c_str(), ".", 1, &store), "");
  EXPECT_EQ(hlvFileListFindFiles(root_.c_str(), nullptr, 1, &store), nullptr);
}

TEST_F(FindTest, FoldersAreFoundByName) {
  CStore store;
  EXPECT_EQ(hlvFileListFindFolders(root_.c_str(), "render", &store, 0), nullptr);
  EXPECT_EQ(std::string(hlvFileListFindFolders(root_.c_str(), "render", &store, 1)), root_ + "/shots/render_a");
  EXPECT_EQ(std::string(hlvFileListFindFolders((root_ + "\\shots").c_str(), "^p", &store, 0)),
            root_ + "/shots/plates");
}

}  // namespace
