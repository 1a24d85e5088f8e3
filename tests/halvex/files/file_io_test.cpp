/*
 * Exercises the file helpers: reading, writing, seeking, sizes, times, deletion and random files,
 * some also through UTF-16 paths. The tests work in a temporary folder and mostly check a helper's
 * effect with system calls or the test reader, so that it is not its own only witness. Several
 * paths are passed with backslashes, which the helpers must treat as separators. Failure values
 * differ between calls (null, -1, 0 or false), and the tests pin them down.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>

#include "halvex/core/alloc.h"
#include "halvex/core/settings.h"
#include "halvex/core/store.h"
#include "halvex/files/files.h"
#include "tests/support/test_env.h"

namespace {

class FileIo : public HomeTest {
 protected:
  TempDir dir;
  std::string backslashed(const std::string& path) {
    std::string out = path;
    for (char& c : out)
      if (c == '/') c = '\\';
    return out;
  }
};

TEST_F(FileIo, WriteThenReadEveryWayAndThroughBothSeparators) {
  ASSERT_EQ(mkdir(dir.file("sub").c_str(), 0755), 0);
  std::string path = dir.file("sub/notes.txt");
  std::string wire = backslashed(path);

  ASSERT_TRUE(hlvFileWriteText(wire.c_str(), "line one\nline two\n"));
  struct stat info;
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  // Only the owner may read or write the new file; an open with 0666 under the common umask 022
  // would have given 0644.
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  char* text = hlvFileReadText(wire.c_str());
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, "line one\nline two\n");
  hlvFree(text);

  CStore store;
  EXPECT_STREQ(hlvFileReadTextStore(path.c_str(), &store), "line one\nline two\n");
  EXPECT_EQ(hlvReadFileText(path.c_str()), "line one\nline two\n");

  // The zero in the middle shows that the length, and not a terminator, decides how much is
  // written and read.
  const char bytes[] = {'a', 0, 'b'};
  ASSERT_TRUE(hlvFileWrite(path.c_str(), bytes, sizeof bytes));
  size_t length = 0;
  void* all = hlvFileReadAll(wire.c_str(), &length);
  ASSERT_NE(all, nullptr);
  EXPECT_EQ(length, 3u);
  EXPECT_EQ(std::memcmp(all, bytes, 3), 0);
  hlvFree(all);

  EXPECT_EQ(hlvFileSize64(wire.c_str()), 3);
  // The system's access would refuse a trailing separator after a plain file, so the helper has to
  // drop it.
  EXPECT_EQ(hlvFileAccess((wire + "\\").c_str(), 0), 0);
  EXPECT_TRUE(hlvIsDirectory(backslashed(dir.file("sub")).c_str()));

  FILE* file = hlvFileOpen(wire.c_str(), "rb");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(hlvFileSeek(file, 2), 0);
  EXPECT_EQ(std::fgetc(file), 'b');
  EXPECT_NE(hlvFileSeek(file, -1), 0);
  std::fclose(file);
}

TEST_F(FileIo, ReadsRefuseMissingEmptyAndFolders) {
  ASSERT_TRUE(writeTestFile(dir.file("empty"), ""));
  CStore store;
  size_t length = 99;
  // Missing, empty and folder paths give the same answer from each reader, so that answer does not
  // tell an empty file from a missing one.
  for (const std::string& path : {dir.file("missing"), dir.file("empty"), dir.path()}) {
    EXPECT_EQ(hlvFileReadText(path.c_str()), nullptr) << path;
    EXPECT_EQ(hlvFileReadTextStore(path.c_str(), &store), nullptr) << path;
    EXPECT_EQ(hlvFileReadAll(path.c_str(), &length), nullptr) << path;
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(hlvReadFileText(path.c_str()), "");
  }
  EXPECT_EQ(hlvFileReadText(nullptr), nullptr);
  // The text writer refuses empty and null text and leaves no file behind, whereas hlvFileWrite
  // below accepts null with length 0 and makes an empty file.
  EXPECT_FALSE(hlvFileWriteText(dir.file("t").c_str(), ""));
  EXPECT_FALSE(hlvFileWriteText(dir.file("t").c_str(), nullptr));
  EXPECT_NE(access(dir.file("t").c_str(), F_OK), 0);
  EXPECT_FALSE(hlvFileWrite(dir.file("no/such/folder/t").c_str(), "x", 1));
  EXPECT_TRUE(hlvFileWrite(dir.file("zero").c_str(), nullptr, 0));
  EXPECT_EQ(hlvFileSize64(dir.file("zero").c_str()), 0);
}

TEST_F(FileIo, PrivateWritesLeaveOnlyTheOwnerAccessAndRefuseALinkInTheirPlace) {
  const std::string path = dir.file("secret");
  ASSERT_TRUE(writeTestFile(path, "old"));
  // An open with mode 0600 would leave these rights as they are, because the mode counts only for
  // a file it creates.
  chmod(path.c_str(), 0644);
  ASSERT_TRUE(hlvFileWritePrivate(path.c_str(), "new", 3));
  struct stat info {};
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(readTestFile(path), "new");

  const std::string target = dir.file("elsewhere"), link = dir.file("link");
  ASSERT_TRUE(writeTestFile(target, "kept"));
  ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
  EXPECT_FALSE(hlvFileWritePrivate(link.c_str(), "x", 1));
  EXPECT_EQ(readTestFile(target), "kept");
}

TEST_F(FileIo, HelpersOnMissingPathsAnswerTheirFailureValues) {
  std::string missing = dir.file("missing.bin");
  // Widening byte by byte is right only for an ASCII path; a non-ASCII one needs a real
  // conversion.
  std::u16string wideMissing(missing.begin(), missing.end());
  for (const char* path : {missing.c_str(), "", static_cast<const char*>(nullptr)}) {
    EXPECT_EQ(hlvFileAccess(path, 0), -1);
    EXPECT_EQ(hlvFileSize64(path), -1);
    EXPECT_EQ(hlvFileModTime(path), 0u);
    EXPECT_EQ(hlvPathSize(path), -1);
    EXPECT_FALSE(hlvIsDirectory(path));
    EXPECT_EQ(hlvFileDelete(path), 0);
    EXPECT_EQ(hlvFileDeleteForce(path), 0);
    EXPECT_EQ(hlvFileOpen(path, "rb"), nullptr);
  }
  EXPECT_EQ(hlvFileAccessW(wideMissing.c_str(), 0), -1);
  EXPECT_EQ(hlvFileSize64W(wideMissing.c_str()), -1);
  EXPECT_EQ(hlvFileModTimeW(wideMissing.c_str()), 0u);
  EXPECT_EQ(hlvFileAccessW(nullptr, 0), -1);
  EXPECT_EQ(hlvFileAccessW(u"", 0), -1);
  EXPECT_EQ(hlvFileSize64W(nullptr), -1);
  EXPECT_EQ(hlvFileModTimeW(nullptr), 0u);
  // Here a missing file counts as success, because the wanted state is already reached; the two
  // deletes without a wait answer 0 above.
  EXPECT_EQ(hlvFileDeleteWait(missing.c_str(), 2), 1);
  EXPECT_EQ(hlvFileSize64(dir.path().c_str()), -1);
}

TEST_F(FileIo, WideFormsReachNonAsciiNames) {
  std::string path = dir.file("f\xC3\xA9te_\xE6\x97\xA5.txt");  // "féte_日.txt"
  ASSERT_TRUE(writeTestFile(path, "12345"));
  struct timespec times[2] = {{1600000000, 0}, {1600000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  // The wide name holds the same characters as the bytes above: C3 A9 is U+00E9 and E6 97 A5 is
  // U+65E5.
  std::u16string wide = u"" + std::u16string(dir.path().begin(), dir.path().end()) +
                        u"\\f\u00E9te_\u65E5.txt";
  EXPECT_EQ(hlvFileAccessW(wide.c_str(), 4), 0);
  EXPECT_EQ(hlvFileSize64W(wide.c_str()), 5);
  EXPECT_EQ(hlvFileModTimeW(wide.c_str()), 1600000000u);
  EXPECT_EQ(hlvFileModTime(path.c_str()), 1600000000u);
}

TEST_F(FileIo, DeleteRemovesFilesAndRefusesFolders) {
  ASSERT_TRUE(writeTestFile(dir.file("a"), "x"));
  ASSERT_TRUE(writeTestFile(dir.file("b"), "x"));
  ASSERT_TRUE(writeTestFile(dir.file("c"), "x"));
  EXPECT_EQ(hlvFileDelete(backslashed(dir.file("a")).c_str()), 1);
  EXPECT_EQ(access(dir.file("a").c_str(), F_OK), -1);

  // Unlinking depends on the rights of the folder, not on those of the file, so a read-only file
  // can still go.
  ASSERT_EQ(chmod(dir.file("b").c_str(), 0444), 0);
  EXPECT_EQ(hlvFileDeleteForce(dir.file("b").c_str()), 1);
  EXPECT_EQ(access(dir.file("b").c_str(), F_OK), -1);
  EXPECT_EQ(hlvFileDeleteWait(dir.file("c").c_str(), 3), 1);
  EXPECT_EQ(access(dir.file("c").c_str(), F_OK), -1);

  ASSERT_EQ(mkdir(dir.file("folder").c_str(), 0755), 0);
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(hlvFileDelete(dir.file("folder").c_str()), 0);
  EXPECT_EQ(hlvFileDeleteForce(dir.file("folder").c_str()), 0);
  EXPECT_EQ(hlvFileDeleteWait(dir.file("folder").c_str(), 1), 0);
  // All three refusals have to come quickly, so a folder must not run through long waits between
  // attempts.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  EXPECT_TRUE(hlvIsDirectory(dir.file("folder").c_str()));
}

TEST_F(FileIo, DeleteThatKeepsFailingGivesUpAfterItsScaledAttempts) {
  // Below a file, unlink fails with something other than "missing" every time.
  ASSERT_TRUE(writeTestFile(dir.file("plain"), "x"));
  // The system answers ENOTDIR here. ENOENT would not do, since hlvFileDeleteWait takes a missing
  // file for success.
  std::string below = dir.file("plain/f");
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(hlvFileDelete(below.c_str()), 0);
  EXPECT_EQ(hlvFileDeleteWait(below.c_str(), 2), 0);
  // Unscaled, the pauses alone would take 4 s.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  EXPECT_EQ(readTestFile(dir.file("plain")), "x");
}

TEST_F(FileIo, RandomFileRepeatsOneRandomBlock) {
  constexpr uint64_t kMiB = 1u << 20;
  std::string path = dir.file("random.bin");
  ASSERT_EQ(hlvRandomFile(path.c_str(), 2 * kMiB + 7), 2 * kMiB + 7);
  std::string bytes = readTestFile(path);
  ASSERT_EQ(bytes.size(), 2 * kMiB + 7);
  // The second MiB repeats the first, and the last 7 bytes start the block once more: offset
  // 2097152 matches offset 0.
  EXPECT_EQ(bytes.compare(0, kMiB, bytes, kMiB, kMiB), 0);
  EXPECT_EQ(bytes.compare(2 * kMiB, 7, bytes, 0, 7), 0);
  EXPECT_NE(bytes.find_first_not_of('\0'), std::string::npos);
  // Two files get different blocks.
  ASSERT_EQ(hlvRandomFile(dir.file("other.bin").c_str(), 64), 64u);
  EXPECT_NE(readTestFile(dir.file("other.bin")), bytes.substr(0, 64));

  // A return of 0 stands for an empty file as well as for a failure, so the size check is needed
  // to show that the file was made.
  EXPECT_EQ(hlvRandomFile(dir.file("empty.bin").c_str(), 0), 0u);
  EXPECT_EQ(hlvFileSize64(dir.file("empty.bin").c_str()), 0);
  EXPECT_EQ(hlvRandomFile(dir.file("no/folder/r.bin").c_str(), 10), 0u);
  EXPECT_EQ(hlvRandomFile(nullptr, 10), 0u);
}

}  // namespace
