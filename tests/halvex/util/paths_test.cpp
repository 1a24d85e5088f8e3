/*
 * Tests the path helpers on plain strings and on real files, then the folder scan that fills an
 * hlvFileQueue. The scan tests share a small tree built by DirScanTest and compare the returned
 * count, the queue's byte total, the paths drained from it and whether it was closed. The test
 * with an unreadable folder runs its scan in a forked child, because it gives up capabilities that
 * the other tests should keep.
 */
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <set>
#include <thread>

#include "halvex/util/paths/dir_scan.h"
#include "halvex/util/paths/paths.h"
#include "halvex/util/text/strings.h"
#include "tests/support/test_env.h"

namespace {

std::u16string W(const std::string& text) { return hlvUtf8ToWide(text); }

}  // namespace

TEST(WidePaths, NameParentAndStem) {
  EXPECT_EQ(hlvPathFileName("C:\\proj\\scene.v1.mb"), "scene.v1.mb");
  EXPECT_EQ(hlvPathFileName("/a/b"), "b");
  EXPECT_EQ(hlvPathFileName("plain"), "plain");
  EXPECT_EQ(hlvPathFileNameW(u"/a\\b/c.txt"), u"c.txt");
  // The last extension alone is cut, and a leading dot starts a name, not an extension, so
  // ".hidden" stays whole.
  EXPECT_EQ(hlvPathStem("/x/scene.v1.mb"), "scene.v1");
  EXPECT_EQ(hlvPathStem("/x/.hidden"), ".hidden");
  EXPECT_EQ(hlvPathStem("/x/noext"), "noext");
  EXPECT_EQ(hlvPathParentW(u"/a/b/c.txt"), u"/a/b");
  // Trailing slashes go before the last name is cut, so "/a/b//" gives "/a" and not "/a/b".
  EXPECT_EQ(hlvPathParentW(u"/a/b//"), u"/a");
  EXPECT_EQ(hlvPathParentW(u"/a"), u"/");
  EXPECT_EQ(hlvPathParentW(u"name"), u"");
}

TEST(WidePaths, PosixWindowsAndQuoting) {
  // The drive letter becomes the first folder. A relative path also gains a leading slash, so the
  // result is absolute in form either way.
  EXPECT_EQ(hlvPathToPosix("C:\\Projects\\a b\\f.txt"), "/C/Projects/a b/f.txt");
  EXPECT_EQ(hlvPathToPosix("rel\\x"), "/rel/x");
  EXPECT_EQ(hlvPathToPosix("/already"), "/already");
  EXPECT_EQ(hlvPathToWindows("/srv/job/f.exr"), "\\srv\\job\\f.exr");
  // Quotes come back just where the path holds a space, and quotes already there are not doubled.
  EXPECT_EQ(hlvQuotedPathW(u"\"/a b/c\""), u"\"\\a b\\c\"");
  EXPECT_EQ(hlvQuotedPathW(u"/ab/c"), u"\\ab\\c");
  // Both kinds of quote are removed wherever they stand, including the one inside the name.
  EXPECT_EQ(hlvUnquoteW(u"'\"/a'b\"'"), u"/ab");
}

TEST(WidePaths, RelativeBelowTheBaseOnly) {
  EXPECT_EQ(hlvRelativePath(u"/base/sub/file.ext", u"/base"), u"sub/file.ext");
  EXPECT_EQ(hlvRelativePath(u"/base/sub/file.ext", u"/base/"), u"sub/file.ext");
  EXPECT_EQ(hlvRelativePath(u"/base", u"/base"), u"");
  EXPECT_EQ(hlvRelativePath(u"/other/f", u"/base"), u"");  // never "../other/f"
  EXPECT_EQ(hlvRelativePath(u"relative/f", u"/base"), u"");

  // Here the base comes first, the reverse of hlvRelativePath, and it may be quoted. The two also
  // differ for equal paths: this one gives ".", the other an empty string.
  EXPECT_EQ(hlvRelativePathW(u"\"/base\"", u"/base/sub/f"), u"sub/f");
  EXPECT_EQ(hlvRelativePathW(u"/base", u"/base/sub/../f"), u"f");
  EXPECT_EQ(hlvRelativePathW(u"/base", u"/base"), u".");
  // The base has to match whole folder names: "/base2" starts with the same letters but lies
  // outside "/base".
  EXPECT_EQ(hlvRelativePathW(u"/base", u"/base2/f"), u"");
  EXPECT_EQ(hlvRelativePathW(u"/base/sub", u"/base/f"), u"");
}

TEST(WidePaths, FilesFoldersAndBytes) {
  TempDir dir;
  std::string file = dir.file("deep/er/f.bin");
  // The argument is a file path, and just the folders above it are made. The write to f.bin below
  // would fail if the last name became a folder too.
  ASSERT_TRUE(hlvCreateDirectoriesW(W(file)));
  ASSERT_TRUE(hlvCreateDirectoriesW(W(file)));  // already there
  EXPECT_TRUE(hlvIsDirectoryW(W(dir.file("deep/er"))));
  // The explicit length keeps the zero byte; without it the string would end after "ab".
  ASSERT_TRUE(writeTestFile(file, std::string("ab\0c", 4)));
  EXPECT_EQ(hlvFileSizeW(W(file)), 4);
  EXPECT_EQ(hlvFileSizeW(W(dir.file("deep"))), -1);
  EXPECT_EQ(hlvFileSizeW(W(dir.file("missing"))), -1);
  EXPECT_TRUE(hlvPathExistsW(W(file)));
  EXPECT_FALSE(hlvPathExistsW(W(dir.file("missing"))));
  EXPECT_FALSE(hlvIsDirectoryW(W(file)));

  auto bytes = hlvReadFileBytes(W(file));
  ASSERT_TRUE(bytes);
  EXPECT_EQ(std::string(bytes->begin(), bytes->end()), std::string("ab\0c", 4));
  EXPECT_FALSE(hlvReadFileBytes(W(dir.file("missing"))));
  EXPECT_FALSE(hlvReadFileBytes(W(dir.file("deep"))));
  // An empty file has to give an empty buffer, not the missing result used for failures. 65539
  // bytes is 3 past a power of two, so the content cannot end on such a block boundary.
  for (size_t size : {size_t{0}, size_t{(1 << 16) + 3}, size_t{1 << 20}}) {
    std::string content(size, '\0');
    // i * 7 alone repeats every 256 bytes. The added i / 251 shifts the pattern along the file, so
    // a swapped or repeated block shows up in the comparison.
    for (size_t i = 0; i < size; ++i) content[i] = static_cast<char>(i * 7 + i / 251);
    ASSERT_TRUE(writeTestFile(dir.file("sized.bin"), content));
    auto read = hlvReadFileBytes(W(dir.file("sized.bin")));
    ASSERT_TRUE(read) << size << " bytes";
    EXPECT_TRUE(std::string(read->begin(), read->end()) == content) << size << " bytes";
  }

  // A plain file stands where a folder is needed, so creation has to fail.
  ASSERT_TRUE(writeTestFile(dir.file("blocker"), "x"));
  EXPECT_FALSE(hlvCreateDirectoriesW(W(dir.file("blocker/sub/f"))));
}

TEST(WidePaths, RandomFileAndRemoval) {
  TempDir dir;
  std::string file = dir.file("r.bin");
  ASSERT_TRUE(hlvWriteRandomFile(file, 200000));
  EXPECT_EQ(readTestFile(file).size(), 200000u);
  // Writing 3 bytes over 200000 has to shorten the file, not just replace its start.
  ASSERT_TRUE(hlvWriteRandomFile(file, 3));
  EXPECT_EQ(readTestFile(file).size(), 3u);
  EXPECT_FALSE(hlvWriteRandomFile(dir.file("no/such/folder/f"), 3));
  EXPECT_TRUE(hlvRemoveFileRetry(file, 60));
  EXPECT_FALSE(hlvPathExistsW(W(file)));
}

// Builds a tree of three files with 5, 2 and 0 bytes, one on each level, so a full walk totals 7
// bytes. The empty file shows that a size of 0 does not drop a file from the list.
class DirScanTest : public ::testing::Test {
 protected:
  TempDir dir;
  void SetUp() override {
    ASSERT_TRUE(hlvCreateDirectoriesW(W(dir.file("root/sub/deeper/x"))));
    ASSERT_TRUE(writeTestFile(dir.file("root/a.txt"), "12345"));
    ASSERT_TRUE(writeTestFile(dir.file("root/sub/b.txt"), "12"));
    ASSERT_TRUE(writeTestFile(dir.file("root/sub/deeper/c.txt"), ""));
  }
  // Empties the queue. A set hides a path listed twice, so the callers also compare the count that
  // the scan returned.
  static std::set<std::u16string> drain(hlvFileQueue& queue) {
    std::set<std::u16string> paths;
    std::u16string path;
    while (queue.tryPop(path)) paths.insert(path);
    return paths;
  }
};

TEST_F(DirScanTest, RecursiveWalkPushesFilesWithSizesAndCloses) {
  hlvFileQueue queue;
  EXPECT_EQ(hlvDirScanToQueue(W(dir.file("root")), queue, true), 3u);
  EXPECT_TRUE(queue.isClosed());
  EXPECT_EQ(queue.totalBytes(), 7u);
  EXPECT_EQ(drain(queue), (std::set<std::u16string>{W(dir.file("root/a.txt")), W(dir.file("root/sub/b.txt")),
                                                     W(dir.file("root/sub/deeper/c.txt"))}));
}

TEST_F(DirScanTest, FlatWalkStaysInTheFolder) {
  hlvFileQueue queue;
  EXPECT_EQ(hlvDirScanToQueue(W(dir.file("root")), queue, false), 1u);
  EXPECT_TRUE(queue.isClosed());
  EXPECT_EQ(drain(queue), std::set<std::u16string>{W(dir.file("root/a.txt"))});
}

TEST_F(DirScanTest, PlainFileLeavesTheQueueOpenMissingFolderCloses) {
  hlvFileQueue fileQueue;
  EXPECT_EQ(hlvDirScanToQueue(W(dir.file("root/a.txt")), fileQueue, true), 0u);
  // A path that is no folder leaves closing to the caller, while a missing folder closes the
  // queue.
  EXPECT_FALSE(fileQueue.isClosed());

  hlvFileQueue missingQueue;
  EXPECT_EQ(hlvDirScanToQueue(W(dir.file("missing")), missingQueue, true), 0u);
  EXPECT_TRUE(missingQueue.isClosed());
}

TEST_F(DirScanTest, FollowsLinksToFilesOnlyAndSkipsNamesThatAreNotUtf8) {
  std::string root = dir.file("root");
  // Link targets are relative to the folder that holds the link, so this one reaches
  // root/sub/b.txt.
  ASSERT_EQ(symlink("sub/b.txt", (root + "/link.txt").c_str()), 0);
  ASSERT_EQ(symlink("sub", (root + "/linkdir").c_str()), 0);  // would list b.txt and c.txt twice
  ASSERT_EQ(symlink("nowhere", (root + "/dangling").c_str()), 0);
  // The bytes 0xff and 0xfe never occur in UTF-8, so these names have no UTF-16 form to push.
  ASSERT_TRUE(writeTestFile(root + "/bad\xff.txt", "123"));
  ASSERT_EQ(mkdir((root + "/bad\xfe").c_str(), 0755), 0);
  ASSERT_TRUE(writeTestFile(root + "/bad\xfe/in.txt", "1234"));

  hlvFileQueue queue;
  testing::internal::CaptureStderr();
  size_t count = hlvDirScanToQueue(W(root + "/"), queue, true);  // the trailing slash is not doubled
  std::string errors = testing::internal::GetCapturedStderr();
  EXPECT_EQ(count, 4u);
  EXPECT_TRUE(queue.isClosed());
  // 5 + 2 + 0 for the tree's own files and 2 more for link.txt.
  EXPECT_EQ(queue.totalBytes(), 9u);  // the link counts with its target's size
  EXPECT_EQ(drain(queue), (std::set<std::u16string>{W(root + "/a.txt"), W(root + "/link.txt"), W(root + "/sub/b.txt"),
                                                     W(root + "/sub/deeper/c.txt")}));
  EXPECT_NE(errors.find("bad\xff.txt"), std::string::npos);
  EXPECT_NE(errors.find("bad\xfe/in.txt"), std::string::npos);
}

// Drops the rights to read and search past a folder's permissions (root's
// CAP_DAC_OVERRIDE and CAP_DAC_READ_SEARCH) and keeps the user id, so that a
// tree below a private (0700) TMPDIR stays reachable. True when done.
static bool dropFolderOverrides() {
  // Process id 0 means the calling thread. Version 3 of the interface splits the capabilities over
  // two 32-bit words, hence the array of two.
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[2]{};
  // The current sets are read first, so that writing them back changes nothing but the two bits
  // cleared below.
  if (syscall(SYS_capget, &header, data) != 0) return false;
  // Dividing by 32 picks the word and the remainder picks the bit. Clearing the effective set is
  // enough, since the kernel checks that one.
  for (int capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH})
    data[capability / 32].effective &= ~(1u << (capability % 32));
  return syscall(SYS_capset, &header, data) == 0;
}

// Runs the scan in a child process without the right to read every folder,
// and reports (closed, count) through the exit status.
static std::pair<bool, size_t> scanAsUnprivileged(const std::string& folder) {
  pid_t child = fork();
  if (child == 0) {
    // 255 decodes to a count of 127, so a child that could not drop its rights fails the caller's
    // count check.
    if (!dropFolderOverrides()) _exit(255);
    hlvFileQueue queue;
    size_t count = hlvDirScanToQueue(W(folder), queue, true);
    // Bit 0 holds the closed flag and the bits above it the count: closed with 2 files is 1 | 4 =
    // 5. An exit status keeps 8 bits, so the cap of 100 holds the value to 201 at most. _exit
    // skips the exit handlers and stream buffers inherited from the test process.
    _exit((queue.isClosed() ? 1 : 0) | static_cast<int>(std::min<size_t>(count, 100) << 1));
  }
  int status = 0;
  waitpid(child, &status, 0);
  // A child killed by a signal has no exit status and is reported like a failed setup.
  int code = WIFEXITED(status) ? WEXITSTATUS(status) : 255;
  return {(code & 1) != 0, static_cast<size_t>(code >> 1)};
}

TEST_F(DirScanTest, UnreadableSubFolderStillClosesTheQueue) {
  std::string locked = dir.file("root/sub/deeper");
  ASSERT_EQ(chmod(locked.c_str(), 0), 0);
  auto [closed, count] = scanAsUnprivileged(dir.file("root"));
  // The permissions come back before the checks, so the folder can be entered again whatever they
  // find.
  chmod(locked.c_str(), 0755);
  EXPECT_TRUE(closed);
  EXPECT_EQ(count, 2u) << "a.txt and sub/b.txt, not what the locked folder holds";
}

// Folders are read on several threads: every file of a wide, deep tree comes
// exactly once, with its size, and the walk still closes the queue.
TEST_F(DirScanTest, WideTreeListsEveryFileOnce) {
  // 12 * 6 * 4 gives 288 files in 72 folders, with sizes from 0 to 11 + 5 + 3 = 19 bytes.
  std::set<std::u16string> expected;
  uint64_t bytes = 0;
  for (int a = 0; a < 12; ++a)
    for (int b = 0; b < 6; ++b)
      for (int f = 0; f < 4; ++f) {
        std::string folder = dir.file("wide/a" + std::to_string(a) + "/b" + std::to_string(b));
        std::filesystem::create_directories(folder);
        std::string path = folder + "/f" + std::to_string(f) + ".bin";
        ASSERT_TRUE(writeTestFile(path, std::string(a + b + f, 'w')));
        expected.insert(W(path));
        bytes += a + b + f;
      }
  hlvFileQueue queue;
  EXPECT_EQ(hlvDirScanToQueue(W(dir.file("wide")), queue, true), expected.size());
  EXPECT_TRUE(queue.isClosed());
  EXPECT_EQ(queue.pushedCount(), expected.size());
  EXPECT_EQ(queue.totalBytes(), bytes);
  // A multiset keeps repeats, so a file listed twice would make the comparison fail.
  std::multiset<std::u16string> listed;
  std::u16string path;
  while (queue.tryPop(path)) listed.insert(path);
  EXPECT_EQ(listed, std::multiset<std::u16string>(expected.begin(), expected.end()));
}
