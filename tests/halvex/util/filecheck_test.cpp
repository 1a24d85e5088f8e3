/*
 * Checks how hlvSyncFileCheck turns a text list of paths into ordered pairs of path and result
 * code. The first test mixes the kinds of list line in a small list. The second uses a long list
 * with a second argument of 16 and expects list order to hold.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "halvex/util/filecheck/sync_file_check.h"
#include "tests/support/test_env.h"

TEST(SyncFileCheck, OneCodePerListedPathInListOrder) {
  TempDir dir;
  ASSERT_TRUE(writeTestFile(dir.file("ok.mb"), "x"));
  ASSERT_TRUE(writeTestFile(dir.file("bad?.mb"), "x"));
  ASSERT_TRUE(writeTestFile(dir.file("trailing."), "x"));
  // Of these eight lines six give a result: the comment line and the blank line are passed over.
  // Padding, the carriage return and the text after a comma are cut off, so "ok.mb,other" counts
  // as a duplicate of the first path.
  std::string list = "# comment\n"
                     "  " + dir.file("ok.mb") + " , sub\r\n"
                     "\n" +
                     dir.file("missing.mb") + "\n" +
                     dir.file("ok.mb") + ",other\n" +
                     dir.file("bad?.mb") + "\n" +
                     dir.file("trailing.") + "\n" +
                     dir.path() + "\n";
  hlvSyncFileCheck check(list, 0);
  std::vector<std::pair<std::string, int>> expected = {
      {dir.file("ok.mb"), HLV_SYNC_FILE_USABLE},
      {dir.file("missing.mb"), HLV_SYNC_FILE_NOT_FOUND},
      {dir.file("ok.mb"), HLV_SYNC_FILE_DUPLICATE},
      {dir.file("bad?.mb"), HLV_SYNC_FILE_INVALID_CHARS},
      {dir.file("trailing."), HLV_SYNC_FILE_INVALID_EXT},
      {dir.path(), HLV_SYNC_FILE_USABLE},
  };
  EXPECT_EQ(check.results(), expected);
  EXPECT_EQ(check.checkedCount(), 6u);
  EXPECT_EQ(check.errorCount(HLV_SYNC_FILE_USABLE), 2u);
  EXPECT_EQ(check.errorCount(HLV_SYNC_FILE_CANT_OPEN), 0u);
}

TEST(SyncFileCheck, ManyFilesOverManyThreadsKeepOrder) {
  TempDir dir;
  std::string list;
  for (int i = 0; i < 300; ++i) {
    std::string path = dir.file('f' + std::to_string(i));
    // Files 0, 3, 6 and so on exist, so a result shifted by one place would show.
    if (i % 3 == 0) {
      ASSERT_TRUE(writeTestFile(path, "x"));
    }
    list += path + "\n";
  }
  hlvSyncFileCheck check(list, 16);
  ASSERT_EQ(check.checkedCount(), 300u);
  for (int i = 0; i < 300; ++i) {
    EXPECT_EQ(check.results()[i].first, dir.file('f' + std::to_string(i)));
    EXPECT_EQ(check.results()[i].second, i % 3 == 0 ? HLV_SYNC_FILE_USABLE : HLV_SYNC_FILE_NOT_FOUND);
  }
  EXPECT_EQ(hlvSyncFileCheck("", 0).checkedCount(), 0u);
}
