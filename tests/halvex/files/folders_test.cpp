/*
 * Exercises folder creation, sizing, age-based removal and recursive copying against real
 * directories on disk. makeTree lays down a small tree with known sizes, modes and times inside a
 * TempDir, so later checks can compare exact counts and metadata. The copy checks in
 * expectCopiedTree read back the very values makeTree set, so the two have to change together.
 * Some calls take backslash paths and then look for the result under the slash form, which ties
 * both spellings to one folder.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>

#include "halvex/files/files.h"
#include "tests/support/test_env.h"

namespace {

// stat follows links, so a link to a folder passes too; a path that cannot be read gives false.
bool isFolder(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// lstat looks at the entry itself, so a link whose target is gone still counts as existing.
bool exists(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0;
}

// Stamps the access and modification times alike, in whole seconds. AT_SYMLINK_NOFOLLOW stamps a
// link rather than its target. A failed ASSERT leaves only this helper, not the test that called
// it.
void setModTime(const std::string& path, time_t when) {
  struct timespec times[2] = {{when, 0}, {when, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// tree/a.txt (3 bytes), tree/sub/b.bin (5), tree/sub/deep/c (0), tree/empty/,
// tree/link -> a.txt
void makeTree(const std::string& root) {
  // The root must not exist yet and its parent must, since mkdir makes one level and fails on an
  // existing name.
  ASSERT_EQ(mkdir(root.c_str(), 0755), 0);
  ASSERT_EQ(mkdir((root + "/sub").c_str(), 0750), 0);
  ASSERT_EQ(mkdir((root + "/sub/deep").c_str(), 0755), 0);
  ASSERT_EQ(mkdir((root + "/empty").c_str(), 0755), 0);
  ASSERT_TRUE(writeTestFile(root + "/a.txt", "aaa"));
  ASSERT_TRUE(writeTestFile(root + "/sub/b.bin", "bbbbb"));
  ASSERT_TRUE(writeTestFile(root + "/sub/deep/c", ""));
  ASSERT_EQ(symlink("a.txt", (root + "/link").c_str()), 0);
  // The mode is set explicitly because the one given at creation depends on the umask.
  ASSERT_EQ(chmod((root + "/sub/b.bin").c_str(), 0640), 0);
  setModTime(root + "/a.txt", 1500000000);
  setModTime(root + "/sub/b.bin", 1500000100);
  // This comes last because adding entries to a folder renews its modification time; stamped
  // before b.bin and deep were made, the value would be lost.
  setModTime(root + "/sub", 1500000200);
}

TEST(PathCreate, CreatesEveryLevelWithEitherSeparator) {
  TempDir dir;
  // Backslashes, a doubled slash and a trailing separator all have to collapse to one/two/three.
  std::string wire = dir.path() + "\\one\\two//three\\";
  EXPECT_TRUE(hlvPathCreate(wire.c_str()));
  EXPECT_TRUE(isFolder(dir.file("one/two/three")));
  EXPECT_TRUE(hlvPathCreate(dir.file("one/two").c_str()));  // already there
  ASSERT_TRUE(writeTestFile(dir.file("file"), "x"));
  // A regular file stands where a parent folder is needed, so creation has to fail.
  EXPECT_FALSE(hlvPathCreate(dir.file("file/below").c_str()));
  EXPECT_FALSE(hlvPathCreate(""));
  EXPECT_FALSE(hlvPathCreate(nullptr));

  EXPECT_TRUE(hlvDirCreate(dir.file("single").c_str(), 0700));
  struct stat info;
  ASSERT_EQ(stat(dir.file("single").c_str(), &info), 0);
  // The mask drops the file type bits. A umask that clears only group and other bits leaves 0700
  // unchanged.
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  // The single-level call is stricter than hlvPathCreate: an existing folder is a failure, and so
  // is a missing parent, as with x/y.
  EXPECT_FALSE(hlvDirCreate(dir.file("single").c_str(), 0700));
  EXPECT_FALSE(hlvDirCreate(dir.file("x/y").c_str(), 0700));
}

TEST(PathCreate, ForTreatsOnlyTheLastComponentAsAFileName) {
  TempDir dir;
  // A dot decides whether the last component is a file name: tarvelon.db is left out, while out is
  // made as a folder. Dots in earlier components, as in v1.2, do not matter, and a trailing slash
  // makes dotted.folder a folder despite its dot.
  const struct {
    const char* given;     // below the temporary folder
    const char* created;   // the folder that must exist afterwards
    const char* notMade;   // a folder that must not be made ("" for none)
  } cases[] = {
      {"/.config/vantrel/sqldb/tarvelon.db", "/.config/vantrel/sqldb", "/.config/vantrel/sqldb/tarvelon.db"},
      {"/v1.2/renders/out", "/v1.2/renders/out", ""},
      {"\\wire\\path\\scene.max", "/wire/path", "/wire/path/scene.max"},
      {"/dotted.folder/", "/dotted.folder", ""},
  };
  for (const auto& c : cases) {
    std::string given = dir.path() + c.given;
    EXPECT_EQ(hlvPathCreateFor(given.c_str()), 1) << c.given;
    EXPECT_TRUE(isFolder(dir.path() + c.created)) << c.given;
    // An empty notMade would name the temporary folder itself, which does exist, so the check is
    // skipped.
    if (*c.notMade) {
      EXPECT_FALSE(exists(dir.path() + c.notMade)) << c.given;
    }
  }
  // Quotes around the whole path must be stripped before it is split; inner has no dot and so
  // becomes a folder.
  std::string quoted = '"' + dir.file("quoted/inner") + '"';
  EXPECT_EQ(hlvPathCreateFor(quoted.c_str()), 1);
  EXPECT_TRUE(isFolder(dir.file("quoted/inner")));
  EXPECT_EQ(hlvPathCreateFor(nullptr), 0);
  ASSERT_TRUE(writeTestFile(dir.file("blocker"), "x"));
  EXPECT_EQ(hlvPathCreateFor(dir.file("blocker/db/file.db").c_str()), 0);
}

TEST(FolderSize, SumsFilesBelowTheFolder) {
  TempDir dir;
  makeTree(dir.file("tree"));
  uint64_t files = 0, folders = 0;
  // a.txt, b.bin, c and the link (which counts as the file it points to).
  EXPECT_EQ(hlvFolderSize(dir.file("tree").c_str(), &files, &folders), 3u + 5u + 0u + 3u);
  EXPECT_EQ(files, 4u);
  // The root is not counted; sub, sub/deep and empty make three.
  EXPECT_EQ(folders, 3u);
  EXPECT_EQ(hlvPathSize(dir.file("tree").c_str()), 11);
  EXPECT_EQ(hlvPathSize(dir.file("tree/sub/b.bin").c_str()), 5);
  // The counters still hold 4 and 3 here, so the zeros below prove that a failed call resets them.
  EXPECT_EQ(hlvFolderSize(dir.file("none").c_str(), &files, &folders), 0u);
  EXPECT_EQ(files, 0u);
  EXPECT_EQ(folders, 0u);
}

TEST(FolderIsWritable, ProbesAndLeavesNothing) {
  TempDir dir;
  EXPECT_TRUE(hlvFolderIsWritable(dir.path().c_str()));
  uint64_t files = 0;
  // The number of files is checked rather than the bytes, so even an empty leftover probe file
  // would show. The folder counter may be null.
  hlvFolderSize(dir.path().c_str(), &files, nullptr);
  EXPECT_EQ(files, 0u);
  EXPECT_FALSE(hlvFolderIsWritable(dir.file("missing").c_str()));
  EXPECT_FALSE(hlvFolderIsWritable(nullptr));
}

TEST(FolderRemoveIfOlder, FlagsChooseWhatGoes) {
  // The removed column counts files, links and folders together. The full tree has four
  // non-folders and three folders, so 7 with the root kept and 8 with it gone; without recursion
  // only a.txt and link go, giving 2.
  const struct {
    int recursive;
    int removeFolder;
    unsigned removed;
    bool folderStays;
    bool subStays;
  } cases[] = {
      // files a.txt, link; folders sub, sub/deep, empty with b.bin and c
      {1, 1, 8, false, false},
      {1, 0, 7, true, false},
      {0, 0, 2, true, true},
  };
  for (const auto& c : cases) {
    TempDir dir;
    makeTree(dir.file("tree"));
    ASSERT_TRUE(writeTestFile(dir.file("outside"), "keep"));
    // This link leads back to the folder that holds the tree. Removal must delete the link itself;
    // following it would reach the outside file. It lies in sub, so only recursive runs meet it,
    // and the totals become 9, 8 and 2.
    ASSERT_EQ(symlink(dir.path().c_str(), dir.file("tree/sub/escape").c_str()), 0);
    unsigned expected = c.removed + (c.recursive ? 1 : 0);  // the escape link
    EXPECT_EQ(hlvFolderRemoveIfOlder(dir.file("tree").c_str(), c.recursive, c.removeFolder, 0),
              expected)
        << c.recursive << c.removeFolder;
    EXPECT_EQ(isFolder(dir.file("tree")), c.folderStays);
    EXPECT_EQ(isFolder(dir.file("tree/sub")), c.subStays);
    EXPECT_EQ(readTestFile(dir.file("outside")), "keep");
  }
}

TEST(FolderRemoveIfOlder, LeavesYoungFoldersAlone) {
  TempDir dir;
  makeTree(dir.file("tree"));
  // a.txt carries a time far in the past and still survives, so the age test looks at the given
  // folder's own modification time, which is fresh here.
  EXPECT_EQ(hlvFolderRemoveIfOlder(dir.file("tree").c_str(), 1, 0, 86400), 0u);
  EXPECT_TRUE(exists(dir.file("tree/a.txt")));
  // 90000 seconds is just over the limit of 86400. The stamp follows makeTree because adding
  // entries would renew the time.
  setModTime(dir.file("tree"), time(nullptr) - 90000);
  EXPECT_GT(hlvFolderRemoveIfOlder(dir.file("tree").c_str(), 1, 0, 86400), 0u);
  EXPECT_FALSE(exists(dir.file("tree/a.txt")));
  EXPECT_TRUE(isFolder(dir.file("tree")));
  EXPECT_EQ(hlvFolderRemoveIfOlder(dir.file("missing").c_str(), 1, 1, 0), 0u);
  EXPECT_EQ(hlvFolderRemoveIfOlder(nullptr, 1, 1, 0), 0u);
}

void expectCopiedTree(const std::string& target) {
  EXPECT_EQ(readTestFile(target + "/a.txt"), "aaa");
  EXPECT_EQ(readTestFile(target + "/sub/b.bin"), "bbbbb");
  EXPECT_TRUE(exists(target + "/sub/deep/c"));
  EXPECT_TRUE(isFolder(target + "/empty"));
  char link[PATH_MAX] = {};
  // readlink adds no terminator, so the buffer is zeroed and one byte is held back. The text must
  // still be the relative a.txt, which shows that the link was copied as a link.
  ASSERT_GT(readlink((target + "/link").c_str(), link, sizeof link - 1), 0);
  EXPECT_STREQ(link, "a.txt");
  struct stat info;
  ASSERT_EQ(stat((target + "/sub/b.bin").c_str(), &info), 0);
  EXPECT_EQ(info.st_mtim.tv_sec, 1500000100);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
  // A copy has to set a folder's time after filling it, since each entry written into it renews
  // that time.
  ASSERT_EQ(stat((target + "/sub").c_str(), &info), 0);
  EXPECT_EQ(info.st_mtim.tv_sec, 1500000200);
}

TEST(FolderCopy, CopiesTheWholeTreeInBothModes) {
  TempDir dir;
  makeTree(dir.file("tree"));
  // Mirror mode into an existing target: stale files are overwritten.
  ASSERT_EQ(mkdir(dir.file("mirror").c_str(), 0755), 0);
  // The old text is longer than the new one, so overwriting without truncating would leave "aaa
  // content".
  ASSERT_TRUE(writeTestFile(dir.file("mirror/a.txt"), "old content"));
  // The last argument picks the result: with 1 it is 1 or 0 for success or failure, with 0 it is
  // the number of files copied or -1.
  EXPECT_EQ(hlvFolderCopy(dir.file("tree").c_str(), nullptr, dir.file("mirror").c_str(), 1), 1);
  expectCopiedTree(dir.file("mirror"));

  // File mode into a target that does not exist yet: the count of files.
  std::string wireTarget = dir.path() + "\\new\\copy";
  EXPECT_EQ(hlvFolderCopy(dir.file("tree").c_str(), nullptr, wireTarget.c_str(), 0), 4);
  expectCopiedTree(dir.file("new/copy"));

  TempDir emptyDir;
  // Zero is a success in file mode, which is why failure there needs -1. The target folder is made
  // even when nothing goes into it.
  EXPECT_EQ(hlvFolderCopy(emptyDir.path().c_str(), nullptr, dir.file("e").c_str(), 0), 0);
  EXPECT_TRUE(isFolder(dir.file("e")));
}

TEST(FolderCopy, FailuresAreReportedAsFailures) {
  TempDir dir;
  makeTree(dir.file("tree"));
  ASSERT_TRUE(writeTestFile(dir.file("file"), "x"));
  std::string tree = dir.file("tree");
  // An empty text stands for a null path.
  const struct {
    std::string source;
    std::string target;
  } cases[] = {
      {"", dir.file("t")},
      {tree, ""},
      {dir.file("file"), dir.file("t1")},
      {dir.file("missing"), dir.file("t2")},
      {tree, tree},
      {tree, tree + "/sub/inside"},
      {tree, dir.file("file")},
  };
  for (const auto& c : cases) {
    const char* source = c.source.empty() ? nullptr : c.source.c_str();
    const char* target = c.target.empty() ? nullptr : c.target.c_str();
    EXPECT_EQ(hlvFolderCopy(source, nullptr, target, 1), 0) << c.source << " " << c.target;
    EXPECT_EQ(hlvFolderCopy(source, nullptr, target, 0), -1) << c.source << " " << c.target;
  }
  // A target inside the source must be refused before anything is created, or the copy would run
  // into its own output.
  EXPECT_FALSE(exists(tree + "/sub/inside"));
  EXPECT_FALSE(exists(dir.file("t1")));

  // Part of the tree cannot be written: a file where the source has a folder.
  ASSERT_EQ(mkdir(dir.file("blocked").c_str(), 0755), 0);
  ASSERT_TRUE(writeTestFile(dir.file("blocked/sub"), "in the way"));
  // One blocked entry makes the whole result a failure in either mode, though the remaining
  // entries are still copied.
  EXPECT_EQ(hlvFolderCopy(tree.c_str(), nullptr, dir.file("blocked").c_str(), 1), 0);
  EXPECT_EQ(hlvFolderCopy(tree.c_str(), nullptr, dir.file("blocked").c_str(), 0), -1);
  // What could be copied was.
  EXPECT_EQ(readTestFile(dir.file("blocked/a.txt")), "aaa");
}

}  // namespace
