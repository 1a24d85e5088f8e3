/*
 * Checks the log by writing entries to a temporary folder and reading the files back. Each entry
 * is one line with a time stamp, a channel column and a level column ahead of the message, and the
 * patterns are built from that fixed prefix. An entry passes its channel's switch and level mask,
 * then goes to the file and to the observer if one is set; when the file reaches its size limit it
 * is rotated into numbered generations. The default log is shared by the whole process, so the
 * cases that change it save it first and put it back.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "halvex/core/log.h"
#include "halvex/core/settings.h"
#include "tests/support/pattern.h"
#include "tests/support/test_env.h"

namespace {

std::vector<std::string> readLines(const std::string& path) {
  std::vector<std::string> lines;
  // std::getline gives no extra element for a final newline, so the result has one string per log
  // line.
  std::istringstream in(readTestFile(path));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// "Wed Jun  3 21:49:08.123 " then the channel in 10 and the level in 7 columns.
const std::string kStamp =
    "(Sun|Mon|Tue|Wed|Thu|Fri|Sat) (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) "
    "[ 123][0-9] [0-2][0-9]:[0-5][0-9]:[0-6][0-9]\\.[0-9]{3} ";

bool fileExists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

class LogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The last argument is 0, so the file starts empty.
    log = hlvLogCreate("app", dir.path().c_str(), 0);
    ASSERT_NE(log, nullptr);
  }
  void TearDown() override { hlvLogDestroy(log); }
  std::vector<std::string> lines() { return readLines(dir.file("app.log")); }

  // Declared before log and closed after it: TearDown destroys the log while the folder still
  // exists.
  TempDir dir;
  HLV_LOG* log = nullptr;
};

}  // namespace

TEST_F(LogTest, LineLayoutAndDefaults) {
  EXPECT_EQ(std::string(hlvLogGetPath(log)), dir.file("app.log"));
  EXPECT_STREQ(hlvLogChannelName(log, 0), "SERVER");
  EXPECT_EQ(hlvLogGetDefault(), log) << "the first log becomes the process default";
  // The newline at the end of the message does not make a second line; the next call gives none
  // and looks the same in the file.
  hlvLogPrint(log, 0, HLV_LOG_INFO, "hello %d\n", 42);
  hlvLogPrint(log, 0, HLV_LOG_DETAIL, "detail");
  hlvLogWarn("through the default log");
  auto all = lines();
  ASSERT_EQ(all.size(), 3u);
  EXPECT_TRUE(matchesPattern(all[0], kStamp + "SERVER     INFO    hello 42"))
      << all[0];
  EXPECT_TRUE(matchesPattern(all[1], kStamp + "SERVER     DETAIL  detail"))
      << all[1];
  EXPECT_TRUE(matchesPattern(all[2], kStamp + "SERVER     WARN    through the default log"))
      << all[2];
}

TEST_F(LogTest, RotationKeepsExactlyTheGenerationsAsked) {
  constexpr unsigned kGenerations = 3;
  constexpr uint64_t kMaxSize = 400;
  hlvLogSetGenerations(log, kGenerations);
  hlvLogSetMaxSize(log, kMaxSize);
  // A line is 43 bytes of prefix, 9 of text and a newline, 53 in all. About seven fit in 400
  // bytes, so 200 lines rotate the file many times.
  constexpr int kLines = 200;
  for (int i = 0; i < kLines; ++i) hlvLogPrint(log, 0, HLV_LOG_INFO, "line %04d", i);

  for (unsigned g = 1; g <= kGenerations; ++g) {
    char name[32];
    snprintf(name, sizeof name, "app_%03u.log", g);
    EXPECT_TRUE(fileExists(dir.file(name))) << name;
  }
  // Counting everything in the folder also catches a fourth generation or a leftover under some
  // other name.
  size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    (void)entry;
    ++files;
  }
  EXPECT_EQ(files, kGenerations + 1) << "the live file and exactly n older ones";

  // Oldest to newest, the kept files hold one unbroken run of lines that ends
  // with the last one written, each file within the limit.
  std::vector<std::string> order = {"app_003.log", "app_002.log", "app_001.log", "app.log"};
  std::vector<int> numbers;
  for (const std::string& name : order) {
    // The 64 extra bytes leave room for one 53-byte line that crosses the limit.
    EXPECT_LE(readTestFile(dir.file(name)).size(), kMaxSize + 64) << name;
    for (const std::string& line : readLines(dir.file(name))) {
      std::vector<std::string> m;
      ASSERT_TRUE(matchesPattern(line, kStamp + "SERVER     INFO    line ([0-9]{4})", &m))
          << line;
      // kStamp has two groups of its own, weekday and month, so the first group added after it is
      // m[3].
      numbers.push_back(std::stoi(m[3]));
    }
  }
  ASSERT_FALSE(numbers.empty());
  EXPECT_EQ(numbers.back(), kLines - 1);
  // Steps of exactly one across file borders show that a rotation neither loses nor repeats a
  // line.
  for (size_t i = 1; i < numbers.size(); ++i) EXPECT_EQ(numbers[i], numbers[i - 1] + 1);
  EXPECT_GT(numbers.size(), 10u);
}

TEST_F(LogTest, ZeroGenerationsOnlyRestartsTheFile) {
  hlvLogSetGenerations(log, 0);
  hlvLogSetMaxSize(log, 200);
  for (int i = 0; i < 50; ++i) hlvLogPrint(log, 0, HLV_LOG_INFO, "line %04d", i);
  EXPECT_FALSE(fileExists(dir.file("app_001.log")));
  // No allowance here: three 53-byte lines take 159 bytes, and a fourth would make 212.
  EXPECT_LE(readTestFile(dir.file("app.log")).size(), 200u);
}

TEST_F(LogTest, AppendKeepsWhatWasThere) {
  hlvLogPrint(log, 0, HLV_LOG_INFO, "first run");
  // The last argument 1 appends to what the fixture's log wrote; the 0 further down empties the
  // file.
  HLV_LOG* again = hlvLogCreate("app", dir.path().c_str(), 1);
  hlvLogPrint(again, 0, HLV_LOG_INFO, "second run");
  hlvLogDestroy(again);
  EXPECT_EQ(lines().size(), 2u);
  HLV_LOG* fresh = hlvLogCreate("app", dir.path().c_str(), 0);
  hlvLogDestroy(fresh);
  EXPECT_EQ(lines().size(), 0u);
  // A missing folder is not created; the call gives null.
  EXPECT_EQ(hlvLogCreate("app", dir.file("missing").c_str(), 0), nullptr);
}

// A new run's log opened to append and rotated at once: the last run's
// lines move to generation 1 and older runs up, as far as the generations go;
// an empty live file is not turned into a generation.
TEST_F(LogTest, RotatingAtStartKeepsTheLastRunsBesideTheNewOne) {
  hlvLogDestroy(log);
  // Cleared so that TearDown does not destroy the same log again if an ASSERT in the loop ends the
  // test early.
  log = nullptr;
  for (int run = 1; run <= 4; ++run) {
    HLV_LOG* started = hlvLogCreate("app", dir.path().c_str(), 1);
    ASSERT_NE(started, nullptr);
    // The number of generations has to be set before the rotation that uses it.
    hlvLogSetGenerations(started, 2);
    // Run 1 finds an empty file and moves nothing. Run 2 moves run 1 to 001, run 3 moves it on to
    // 002, and run 4 pushes it out, leaving runs 4, 3 and 2.
    hlvLogRotate(started);
    EXPECT_EQ(readTestFile(dir.file("app.log")), "") << run;
    hlvLogPrint(started, 0, HLV_LOG_INFO, "run %d", run);
    hlvLogDestroy(started);
  }
  EXPECT_NE(readTestFile(dir.file("app.log")).find("run 4"), std::string::npos);
  EXPECT_NE(readTestFile(dir.file("app_001.log")).find("run 3"), std::string::npos);
  EXPECT_NE(readTestFile(dir.file("app_002.log")).find("run 2"), std::string::npos);
  EXPECT_FALSE(fileExists(dir.file("app_003.log")));

  HLV_LOG* empty = hlvLogCreate("quiet", dir.path().c_str(), 1);
  hlvLogRotate(empty);
  hlvLogDestroy(empty);
  EXPECT_FALSE(fileExists(dir.file("quiet_001.log")));
  // Gives TearDown an open log again.
  log = hlvLogCreate("app", dir.path().c_str(), 1);
}

TEST_F(LogTest, ChannelFiltering) {
  const int net = hlvLogChannelAdd(log, "NET");
  // Channel 0 is SERVER, so the first added channel gets number 1.
  ASSERT_EQ(net, 1);
  EXPECT_EQ(hlvLogChannelAdd(log, "net"), net) << "names compare without case";
  EXPECT_STREQ(hlvLogChannelName(log, net), "NET");
  // Valid numbers are 0 to 127; beyond them a placeholder comes back instead of null.
  EXPECT_STREQ(hlvLogChannelName(log, 128), "????");

  struct Case {
    const char* name;
    int enable;
    uint32_t mask;
    std::vector<std::string> passed;
  };
  const Case cases[] = {
      {"new channel: mask 0", 1, 0, {}},
      {"enabled, every level", 1, 0x3f, {"DETAIL", "TRACE", "INFO", "ERROR", "WARN", "FATAL"}},
      {"disabled still passes the serious levels", 0, 0x3f, {"ERROR", "WARN", "FATAL"}},
      {"enabled, INFO and ERROR only", 1, HLV_LOG_INFO | HLV_LOG_ERROR, {"INFO", "ERROR"}},
  };
  // Entries are written in this order, so the passed lists above must keep it as well.
  const int levels[] = {HLV_LOG_DETAIL, HLV_LOG_TRACE, HLV_LOG_INFO,
                        HLV_LOG_ERROR,  HLV_LOG_WARN,  HLV_LOG_FATAL};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Opens the channel fully so that the marker line is written whatever the previous case left
    // set.
    hlvLogChannelEnable(log, net, 1);
    hlvLogChannelSetMask(log, net, 0x3f);
    hlvLogPrint(log, net, HLV_LOG_INFO, "start");
    hlvLogChannelEnable(log, net, c.enable);
    hlvLogChannelSetMask(log, net, c.mask);
    for (int level : levels) hlvLogPrint(log, net, level, "entry");
    auto all = lines();
    // Walks back from the end to the last marker, which leaves start at the first line written by
    // this case.
    size_t start = all.size();
    while (start > 0 && all[start - 1].find(" start") == std::string::npos) --start;
    std::vector<std::string> passed;
    for (size_t i = start; i < all.size(); ++i) {
      std::vector<std::string> m;
      ASSERT_TRUE(matchesPattern(all[i], kStamp + "NET        ([A-Z]+) +entry", &m))
          << all[i];
      passed.push_back(m[3]);
    }
    EXPECT_EQ(passed, c.passed);
  }
}

TEST_F(LogTest, OneHundredTwentyEightChannelSlots) {
  // SERVER holds slot 0, so 127 new names fill slots 1 to 127 and the next name gets -1.
  for (int i = 1; i < 128; ++i) {
    EXPECT_EQ(hlvLogChannelAdd(log, ('C' + std::to_string(i)).c_str()), i);
  }
  EXPECT_EQ(hlvLogChannelAdd(log, "ONE_TOO_MANY"), -1);
  // A full table still finds a name that is already there, again without regard to case.
  EXPECT_EQ(hlvLogChannelAdd(log, "c5"), 5);
}

TEST_F(LogTest, ThreadsNeverInterleaveInsideALine) {
  constexpr int kThreads = 8;
  constexpr int kPerThread = 2000;
  const std::string payload(300, 'x');
  // A limit of 0 turns rotation off. The 16000 lines of 355 bytes come to more than 5 MB, and all
  // of them must stay in app.log.
  hlvLogSetMaxSize(log, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kPerThread; ++i) {
        hlvLogPrint(log, 0, HLV_LOG_INFO, "T%d N%05d %s|", t, i, payload.c_str());
      }
    });
  }
  for (auto& t : threads) t.join();
  auto all = lines();
  ASSERT_EQ(all.size(), static_cast<size_t>(kThreads * kPerThread));
  // The bar is put in brackets because a bare one would mean alternation. It ends the line, so a
  // cut payload fails to match.
  const TestPattern whole(kStamp + "SERVER     INFO    T([0-7]) N([0-9]{5}) x{300}[|]");
  std::vector<int> next(kThreads, 0);
  int broken = 0;
  for (const std::string& line : all) {
    std::vector<std::string> m;
    if (!whole.matches(line, &m)) {
      ++broken;
      continue;
    }
    int t = std::stoi(m[3]);
    // Lines of different threads may mix, but each thread has its own counter, which must run 0,
    // 1, 2 and so on.
    EXPECT_EQ(std::stoi(m[4]), next[t]++) << "each thread's lines stay in its order";
  }
  EXPECT_EQ(broken, 0);
}

TEST_F(LogTest, LinesBlocksFilesAndTheObserver) {
  // The strings are copies, so the checks do not depend on how long the callback's pointers stay
  // valid. The fields are filled in declaration order, which differs from the callback's parameter
  // order.
  struct Seen {
    std::string logName, stamp, levelText, message;
    int channel, level;
  };
  std::vector<Seen> seen;
  hlvLogSetCallback(
      log,
      [](const char* logName, int channel, int level, const char* stamp, const char* levelText,
         const char* message, void* user) {
        static_cast<std::vector<Seen>*>(user)->push_back(
            {logName, stamp, levelText, message, channel, level});
      },
      &seen);

  // Both line endings split the text, the empty line is kept, and the final newline adds nothing,
  // which makes four entries.
  hlvLogPrintLines(log, 0, HLV_LOG_INFO, "one\r\ntwo\n\nfour\n");
  hlvLogPrintBlock(log, HLV_LOG_INFO, "Title", "a\nb");
  writeTestFile(dir.file("in.txt"), "x1\nx2\n");
  hlvLogPrintFile(log, HLV_LOG_INFO, dir.file("in.txt").c_str());
  // A file that cannot be found adds no entries, not even the title.
  hlvLogPrintFile(log, HLV_LOG_INFO, dir.file("absent.txt").c_str());
  // Comes last, because from here on INFO entries on channel 0 are dropped.
  hlvLogChannelSetMask(log, 0, HLV_LOG_ERROR);
  hlvLogPrintFile(log, HLV_LOG_INFO, dir.file("in.txt").c_str());  // masked

  const std::string rule(72, '-');
  const std::vector<std::string> expected = {
      "one", "two", "", "four",
      "Title", rule, "a", "b", rule,
      "Text File Contents: " + dir.file("in.txt"), rule, "x1", "x2", rule};
  auto all = lines();
  ASSERT_EQ(all.size(), expected.size());
  // The columns have fixed widths, so one sample line gives the 43-byte prefix of them all.
  const size_t prefix = std::string("Wed Jun  3 21:49:08.123 SERVER     INFO    ").size();
  for (size_t i = 0; i < all.size(); ++i) {
    // substr throws if the line is shorter than the prefix, so the entry with an empty message
    // must keep its trailing blanks.
    EXPECT_EQ(all[i].substr(prefix), expected[i]) << i;
  }
  ASSERT_EQ(seen.size(), expected.size());
  EXPECT_EQ(seen[1].logName, "app");
  EXPECT_EQ(seen[1].message, "two");
  EXPECT_EQ(seen[1].levelText, "INFO");
  EXPECT_EQ(seen[1].level, HLV_LOG_INFO);
  EXPECT_EQ(seen[1].channel, 0);
  EXPECT_EQ(all[1].substr(0, seen[1].stamp.size()), seen[1].stamp);
}

TEST(LogDefault, NoLogAtAllWritesToStandardError) {
  HLV_LOG* saved = hlvLogGetDefault();
  hlvLogSetDefault(nullptr);
  testing::internal::CaptureStderr();
  hlvLogError("nowhere else to go %s", "!");
  // Ends the capture before the checks, so that a failure message reaches the real standard error.
  std::string text = testing::internal::GetCapturedStderr();
  hlvLogSetDefault(saved);
  EXPECT_TRUE(matchesPattern(text, kStamp + "SERVER     ERROR   nowhere else to go !\n"))
      << text;
}

TEST(LogDefault, NullFolderUsesTheBaseFolderAndDestroyClearsTheDefault) {
  TempDir home;
  hlvSettingsSetHome(home.path().c_str());
  HLV_LOG* saved = hlvLogGetDefault();
  // With no default set, the next log created takes that place.
  hlvLogSetDefault(nullptr);
  HLV_LOG* log = hlvLogCreate("nofolder", nullptr, 0);
  ASSERT_NE(log, nullptr);
  // A null folder means the log folder below the home folder set above.
  EXPECT_EQ(std::string(hlvLogGetPath(log)), home.path() + "/log/nofolder.log");
  HLV_LOG* second = hlvLogCreate("second", home.path().c_str(), 0);
  EXPECT_EQ(hlvLogGetDefault(), log) << "a later log leaves the default alone";
  hlvLogDestroy(log);
  // Destroying the default log leaves none; the second log is not moved up by itself.
  EXPECT_EQ(hlvLogGetDefault(), nullptr);
  hlvLogSetDefault(second);
  hlvLogInfo("to the second");
  hlvLogDestroy(second);
  EXPECT_NE(readTestFile(home.path() + "/second.log").find("to the second"), std::string::npos);
  // Takes back the override before the temporary home goes away.
  hlvSettingsSetHome(nullptr);
  hlvLogSetDefault(saved);
}
