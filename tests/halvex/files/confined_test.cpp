// Files below a root named by someone else: every case runs with openat2 and
// with the component walk of kernels that lack it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "halvex/files/confined.h"
#include "tests/support/test_env.h"

namespace fs = std::filesystem;

namespace {

// Pairs a name with the path it gives below /dl; null means refusal. Backslashes count as
// separators and empty components drop out, so a//b/ gives /dl/a/b. A component that is exactly .
// or .. is refused even where the path would end up inside, while ..data is an ordinary name. A
// single letter before a colon is taken for a drive, so c:name fails and frame:1 passes.
TEST(ConfinedName, ServerNamesAreCheckedAsText) {
  struct Case {
    std::string name;
    const char* joined;  // null: refused
  };
  const Case cases[] = {
      {"frames/f_0001.exr", "/dl/frames/f_0001.exr"},
      {"frames\\sub\\a.exr", "/dl/frames/sub/a.exr"},
      {"a//b/", "/dl/a/b"},
      {"..data", "/dl/..data"},
      {"frame:1", "/dl/frame:1"},
      {"c:name", nullptr},
      {"../escape", nullptr},
      {"frames/../../escape", nullptr},
      {"newdir/../x", nullptr},
      {"..\\x", nullptr},
      {"./x", nullptr},
      {"a/.", nullptr},
      {"/etc/passwd", nullptr},
      {"\\\\server\\share", nullptr},
      {"C:\\Windows", nullptr},
      {"", nullptr},
      {"/", nullptr},
      {"//", nullptr},
      {std::string("a\0b", 3), nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both outcomes have to write to why: null for an accepted name, a text for a refused one.
    const char* why = "unset";
    EXPECT_EQ(hlvConfinedCheckName(c.name, &why), c.joined ? HLV_CONFINED_OK : HLV_CONFINED_BAD_NAME);
    EXPECT_EQ(why == nullptr, c.joined != nullptr);
    EXPECT_EQ(hlvConfinedJoin("/dl/", c.name), c.joined ? c.joined : "");
  }
  // A root of / keeps its only slash; an empty root gives an empty result, the same answer as a
  // refused name.
  EXPECT_EQ(hlvConfinedJoin("/", "x"), "/x");
  EXPECT_EQ(hlvConfinedJoin("", "x"), "");
}

// Builds a root full of traps next to an outside folder that must not change. The bool parameter
// picks the lookup, so each TEST_P body runs twice.
class ConfinedTest : public testing::TestWithParam<bool> {
 protected:
  // root/ holds sub/, a link to a folder outside, a link to a file outside,
  // a dangling link, a FIFO and a second name of a file outside.
  void SetUp() override {
    // The switch is not tied to a handle, so it is set ahead of the open, and TearDown puts it
    // back to 1 for the tests that follow.
    hlvConfinedUseOpenat2(GetParam());
    root_ = dir_.file("root");
    outside_ = dir_.file("outside");
    fs::create_directories(root_ + "/sub");
    fs::create_directories(outside_);
    ASSERT_TRUE(writeTestFile(outside_ + "/victim", "victim"));
    fs::create_directory_symlink(outside_, root_ + "/dirlink");
    fs::create_symlink(outside_ + "/victim", root_ + "/filelink");
    fs::create_symlink(outside_ + "/planted", root_ + "/dangling");
    // A plain open of a FIFO for writing waits until a reader comes, so the refusal has to come
    // without blocking.
    ASSERT_EQ(::mkfifo((root_ + "/fifo").c_str(), 0600), 0);
    // Gives the victim a second name for the same data: writing in place through root/shared would
    // change the file outside.
    fs::create_hard_link(outside_ + "/victim", root_ + "/shared");
    ASSERT_EQ(hlvConfinedOpenRoot(root_.c_str(), 0, &handle_), HLV_CONFINED_OK);
  }
  void TearDown() override {
    hlvConfinedClose(handle_);
    hlvConfinedUseOpenat2(1);
  }
  // Writes the bytes through the confined open; the result.
  int write(const std::string& name, const std::string& bytes, int mode = HLV_CONFINED_WRITE) {
    int fd = -1;
    int result = hlvConfinedOpenFile(handle_, name, mode, &fd);
    if (result == HLV_CONFINED_OK) {
      EXPECT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
      ::close(fd);
    } else {
      EXPECT_EQ(fd, -1);
    }
    return result;
  }
  // Looks for changed content as well as new entries, since a followed link could cause either:
  // filelink leads to the victim, dangling to a file that does not exist yet.
  void expectOutsideUntouched() {
    EXPECT_EQ(readTestFile(outside_ + "/victim"), "victim");
    size_t entries = 0;
    for ([[maybe_unused]] auto& entry : fs::recursive_directory_iterator(outside_)) ++entries;
    EXPECT_EQ(entries, 1u) << "nothing new outside the root";
  }

  TempDir dir_;
  std::string root_, outside_;
  HLV_CONFINED* handle_ = nullptr;
};

TEST_P(ConfinedTest, WritesCreateFoldersAndEveryModeDoesItsJob) {
  // Neither a nor a/b exists yet, so the write has to create both, from a name that mixes the
  // separators.
  EXPECT_EQ(write("a\\b/c.txt", "first"), HLV_CONFINED_OK);
  EXPECT_EQ(readTestFile(root_ + "/a/b/c.txt"), "first");
  EXPECT_EQ(write("a/b/c.txt", "2"), HLV_CONFINED_OK);
  EXPECT_EQ(readTestFile(root_ + "/a/b/c.txt"), "2") << "truncated";
  EXPECT_EQ(write("a/b/c.txt", "+3", HLV_CONFINED_APPEND), HLV_CONFINED_OK);
  EXPECT_EQ(readTestFile(root_ + "/a/b/c.txt"), "2+3");
  // The refused call must not truncate either; the read below still finds 2+3.
  EXPECT_EQ(write("a/b/c.txt", "x", HLV_CONFINED_CREATE_NEW), HLV_CONFINED_EXISTS);
  EXPECT_EQ(write("new/one", "n", HLV_CONFINED_CREATE_NEW), HLV_CONFINED_OK);

  int result = -1;
  FILE* in = hlvConfinedFopen(handle_, "a/b\\c.txt", HLV_CONFINED_READ, &result);
  ASSERT_NE(in, nullptr);
  // Zero-filled, so the three bytes read are followed by a terminator for the string comparison.
  char text[8] = {};
  EXPECT_EQ(std::fread(text, 1, sizeof text, in), 3u);
  std::fclose(in);
  EXPECT_STREQ(text, "2+3");
  EXPECT_EQ(hlvConfinedFopen(handle_, "a/none", HLV_CONFINED_READ, &result), nullptr);
  EXPECT_EQ(result, HLV_CONFINED_NOT_FOUND);

  struct stat info;
  EXPECT_EQ(hlvConfinedStat(handle_, "a/b/c.txt", &info), HLV_CONFINED_OK);
  EXPECT_EQ(info.st_size, 3);
  EXPECT_EQ(hlvConfinedStat(handle_, "filelink", &info), HLV_CONFINED_OK);
  EXPECT_TRUE(S_ISLNK(info.st_mode)) << "the link itself is described";

  ASSERT_EQ(write("out/f.partial", "done"), HLV_CONFINED_OK);
  EXPECT_EQ(hlvConfinedRename(handle_, "out/f.partial", "out/f"), HLV_CONFINED_OK);
  EXPECT_EQ(readTestFile(root_ + "/out/f"), "done");
  EXPECT_FALSE(fs::exists(root_ + "/out/f.partial"));
  EXPECT_EQ(hlvConfinedRemove(handle_, "out/f"), HLV_CONFINED_OK);
  EXPECT_EQ(hlvConfinedRemove(handle_, "out/f"), HLV_CONFINED_NOT_FOUND);
  EXPECT_EQ(hlvConfinedRemove(handle_, "out"), HLV_CONFINED_OK) << "an empty folder goes too";
  // The folder moved does not exist yet; the rename makes it, just as a write does.
  EXPECT_EQ(hlvConfinedRename(handle_, "filelink", "moved/link"), HLV_CONFINED_OK);
  EXPECT_TRUE(fs::is_symlink(root_ + "/moved/link")) << "the link itself moves";
  EXPECT_EQ(hlvConfinedRemove(handle_, "moved/link"), HLV_CONFINED_OK);
  EXPECT_FALSE(fs::is_symlink(root_ + "/moved/link"));

  EXPECT_EQ(hlvConfinedMakeFolders(handle_, "m/n\\o"), HLV_CONFINED_OK);
  EXPECT_TRUE(fs::is_directory(root_ + "/m/n/o"));
  EXPECT_EQ(hlvConfinedCheckFolder(handle_, "m/n/o"), HLV_CONFINED_OK);
  EXPECT_EQ(hlvConfinedCheckFolder(handle_, "m/absent"), HLV_CONFINED_NOT_FOUND);
  EXPECT_FALSE(fs::exists(root_ + "/m/absent")) << "a check makes nothing";
  expectOutsideUntouched();
}

// Each name meets an obstacle, and the result tells which kind: a link, a wrong type of entry, or
// a name refused as text. The text check wins, so sub/../dirlink/x reports a bad name and not a
// link. Appending to shared counts as a link because the added bytes would also appear in the file
// outside.
TEST_P(ConfinedTest, LinksAndOddEntriesOnTheWayAreRefusedWithALogLine) {
  struct Case {
    const char* name;
    int mode;
    int expected;
  };
  const Case cases[] = {
      {"dirlink/x", HLV_CONFINED_WRITE, HLV_CONFINED_LINK},
      {"dirlink\\deeper\\x", HLV_CONFINED_WRITE, HLV_CONFINED_LINK},
      {"dirlink/victim", HLV_CONFINED_READ, HLV_CONFINED_LINK},
      {"filelink", HLV_CONFINED_WRITE, HLV_CONFINED_LINK},
      {"filelink", HLV_CONFINED_APPEND, HLV_CONFINED_LINK},
      {"filelink", HLV_CONFINED_READ, HLV_CONFINED_LINK},
      {"dangling", HLV_CONFINED_WRITE, HLV_CONFINED_LINK},
      {"dangling", HLV_CONFINED_CREATE_NEW, HLV_CONFINED_LINK},
      {"shared", HLV_CONFINED_APPEND, HLV_CONFINED_LINK},
      {"fifo", HLV_CONFINED_WRITE, HLV_CONFINED_WRONG_TYPE},
      {"fifo", HLV_CONFINED_READ, HLV_CONFINED_WRONG_TYPE},
      {"sub", HLV_CONFINED_WRITE, HLV_CONFINED_WRONG_TYPE},
      {"fifo/x", HLV_CONFINED_WRITE, HLV_CONFINED_WRONG_TYPE},
      {"sub/../dirlink/x", HLV_CONFINED_WRITE, HLV_CONFINED_BAD_NAME},
      {"..\\x", HLV_CONFINED_WRITE, HLV_CONFINED_BAD_NAME},
      {"/etc/x", HLV_CONFINED_WRITE, HLV_CONFINED_BAD_NAME},
      {"C:\\x", HLV_CONFINED_WRITE, HLV_CONFINED_BAD_NAME},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " mode " + std::to_string(c.mode));
    // Captured afresh for each case, so that a line from an earlier one cannot satisfy the search.
    testing::internal::CaptureStderr();
    EXPECT_EQ(write(c.name, "evil", c.mode), c.expected);
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("confined: '" + std::string(c.name) + "' below '" + root_ + "' refused: "),
              std::string::npos)
        << log;
  }
  testing::internal::CaptureStderr();
  EXPECT_EQ(hlvConfinedMakeFolders(handle_, "dirlink/made"), HLV_CONFINED_LINK);
  EXPECT_EQ(hlvConfinedCheckFolder(handle_, "dirlink"), HLV_CONFINED_LINK);
  EXPECT_EQ(hlvConfinedCheckFolder(handle_, "fifo"), HLV_CONFINED_WRONG_TYPE);
  EXPECT_EQ(hlvConfinedRename(handle_, "sub", "dirlink/sub"), HLV_CONFINED_LINK);
  EXPECT_EQ(hlvConfinedRemove(handle_, "dirlink/victim"), HLV_CONFINED_LINK);
  // The capture spans all five calls above; one line naming dirlink is enough.
  EXPECT_NE(testing::internal::GetCapturedStderr().find("'dirlink' is a link"), std::string::npos);
  EXPECT_TRUE(fs::is_symlink(root_ + "/filelink"));
  // exists follows the link, so it would turn true as soon as outside/planted had been made.
  EXPECT_FALSE(fs::exists(root_ + "/dangling")) << "the dangling link still points nowhere";
  expectOutsideUntouched();
}

// Unlike an append, a full write needs nothing of the old content, so the name shared gets a new
// file and the victim keeps its data under its other name.
TEST_P(ConfinedTest, AFileWithOtherNamesIsReplacedNotWrittenThrough) {
  EXPECT_EQ(write("shared", "new"), HLV_CONFINED_OK);
  EXPECT_EQ(readTestFile(root_ + "/shared"), "new");
  expectOutsideUntouched();
}

TEST_P(ConfinedTest, NullHandlesAndMissingRoots) {
  // A start value other than -1 shows that the call resets the descriptor even on misuse.
  int fd = 7;
  struct stat info;
  EXPECT_EQ(hlvConfinedOpenFile(nullptr, "x", HLV_CONFINED_WRITE, &fd), HLV_CONFINED_MISUSE);
  EXPECT_EQ(fd, -1);
  EXPECT_EQ(hlvConfinedOpenFile(handle_, "x", HLV_CONFINED_WRITE, nullptr), HLV_CONFINED_MISUSE);
  EXPECT_EQ(hlvConfinedFopen(nullptr, "x", HLV_CONFINED_READ), nullptr);
  EXPECT_EQ(hlvConfinedMakeFolders(nullptr, "x"), HLV_CONFINED_MISUSE);
  EXPECT_EQ(hlvConfinedCheckFolder(nullptr, "x"), HLV_CONFINED_MISUSE);
  EXPECT_EQ(hlvConfinedStat(nullptr, "x", &info), HLV_CONFINED_MISUSE);
  EXPECT_EQ(hlvConfinedRename(nullptr, "x", "y"), HLV_CONFINED_MISUSE);
  EXPECT_EQ(hlvConfinedRemove(nullptr, "x"), HLV_CONFINED_MISUSE);
  hlvConfinedClose(nullptr);
  EXPECT_STREQ(hlvConfinedRootPath(nullptr), "");

  // A made-up address that must not be followed; it shows that a failed open stores null.
  HLV_CONFINED* root = reinterpret_cast<HLV_CONFINED*>(1);
  EXPECT_EQ(hlvConfinedOpenRoot(nullptr, 1, &root), HLV_CONFINED_MISUSE);
  EXPECT_EQ(root, nullptr);
  testing::internal::CaptureStderr();
  EXPECT_EQ(hlvConfinedOpenRoot(dir_.file("absent").c_str(), 0, &root), HLV_CONFINED_NOT_FOUND);
  testing::internal::GetCapturedStderr();
  // With 1 the missing folders made, on and demand are all created; with 0, as above, a missing
  // root is an error.
  ASSERT_EQ(hlvConfinedOpenRoot(dir_.file("made/on/demand").c_str(), 1, &root), HLV_CONFINED_OK);
  EXPECT_STREQ(hlvConfinedRootPath(root), dir_.file("made/on/demand").c_str());
  hlvConfinedClose(root);
  EXPECT_TRUE(fs::is_directory(dir_.file("made/on/demand")));
}

// The generated names end the test names, as in
// Resolution/ConfinedTest.NullHandlesAndMissingRoots/openat2, so a failure shows which lookup it
// came from.
INSTANTIATE_TEST_SUITE_P(Resolution, ConfinedTest, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& info) {
                           return info.param ? "openat2" : "componentWalk";
                         });

}  // namespace
