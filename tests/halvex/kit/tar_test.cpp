#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "halvex/kit/chilkat/tar.h"
#include "tests/support/test_env.h"

namespace fs = std::filesystem;

namespace {

bool shell(const std::string& command) {
  int exitCode = -1;
  runTestCommand(command + " 2>&1", &exitCode);
  return exitCode == 0;
}

size_t entryCount(const std::string& folder) {
  size_t count = 0;
  for ([[maybe_unused]] auto& entry : fs::recursive_directory_iterator(folder)) ++count;
  return count;
}

class TarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    source_ = dir_.file("content");
    fs::create_directories(source_ + "/sub");
    ASSERT_TRUE(writeTestFile(source_ + "/top.txt", "top"));
    ASSERT_TRUE(writeTestFile(source_ + "/sub/inner.txt", "inner"));
    ASSERT_TRUE(shell("ln -s inner.txt '" + source_ + "/sub/link'"));
  }
  std::string archive(const std::string& name) { return dir_.file(name); }
  void expectContent(const std::string& target) {
    EXPECT_EQ(readTestFile(target + "/top.txt"), "top");
    EXPECT_EQ(readTestFile(target + "/sub/inner.txt"), "inner");
    EXPECT_EQ(readTestFile(target + "/sub/link"), "inner");
    EXPECT_TRUE(fs::is_symlink(target + "/sub/link"));
    EXPECT_EQ(entryCount(target), 4u) << "no staging folder is left";
  }

  TempDir dir_;
  std::string source_;
};

TEST_F(TarTest, EveryCompressionExtracts) {
  std::string c = "cd '" + source_ + "' && ";
  struct Case {
    const char* name;
    std::string make;
  } cases[] = {
      {"plain.tar", c + "tar -cf '" + archive("plain.tar") + "' ."},
      {"gzip.tar.gz", c + "tar -czf '" + archive("gzip.tar.gz") + "' ."},
      {"gzip.tgz", c + "tar -czf '" + archive("gzip.tgz") + "' ."},
      {"bzip.tar.bz2", c + "tar -cjf '" + archive("bzip.tar.bz2") + "' ."},
      {"compress.tar.Z", c + "tar -cf - . | compress -c > '" + archive("compress.tar.Z") + "'"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    ASSERT_TRUE(shell(k.make));
    std::string target = dir_.file(std::string("out-") + k.name + "/made/on/demand");
    ASSERT_EQ(hlvChilkatExtract(archive(k.name).c_str(), target.c_str()), 1);
    expectContent(target);
  }
}

TEST_F(TarTest, ExtractionMergesIntoAnExistingFolder) {
  ASSERT_TRUE(shell("cd '" + source_ + "' && tar -czf '" + archive("a.tar.gz") + "' ."));
  std::string target = dir_.file("existing");
  fs::create_directories(target + "/sub");
  ASSERT_TRUE(writeTestFile(target + "/sub/inner.txt", "old"));
  ASSERT_TRUE(writeTestFile(target + "/sub/mine.txt", "mine"));

  ASSERT_EQ(hlvChilkatExtract(archive("a.tar.gz").c_str(), target.c_str()), 1);

  EXPECT_EQ(readTestFile(target + "/sub/inner.txt"), "inner");
  EXPECT_EQ(readTestFile(target + "/sub/mine.txt"), "mine");
  EXPECT_EQ(readTestFile(target + "/top.txt"), "top");
}

TEST_F(TarTest, EscapingMembersAreRefusedAndNothingIsWritten) {
  // Each archive holds a harmless member first, so a partial extraction shows.
  std::string work = dir_.file("work");
  fs::create_directories(work + "/deep");
  ASSERT_TRUE(writeTestFile(work + "/deep/ok.txt", "ok"));
  ASSERT_TRUE(writeTestFile(work + "/victim.txt", "victim"));
  std::string absolute = dir_.file("absolute.txt");
  ASSERT_TRUE(writeTestFile(absolute, "absolute"));
  ASSERT_TRUE(shell("ln -s ../../outside '" + work + "/deep/escape'"));
  ASSERT_TRUE(shell("ln -s /etc '" + work + "/deep/rooted'"));
  // Each link alone stays inside by its text; through "d" it climbs out.
  ASSERT_TRUE(shell("ln -s . '" + work + "/deep/d'"));
  ASSERT_TRUE(shell("ln -s d/d/d/d/d/d/d/d/d/d/../../../../../../../../../../etc '" + work + "/deep/l'"));
  ASSERT_TRUE(shell("ln -s loop2 '" + work + "/deep/loop1' && ln -s loop1 '" + work + "/deep/loop2'"));
  ASSERT_TRUE(shell("mkfifo '" + work + "/deep/pipe'"));
  std::string d = "cd '" + work + "/deep' && tar -cPf ";
  struct Case {
    const char* name;
    std::string make;
  } cases[] = {
      {"dotdot.tar", d + "'" + archive("dotdot.tar") + "' ok.txt ../victim.txt"},
      {"absolute.tar", d + "'" + archive("absolute.tar") + "' ok.txt '" + absolute + "'"},
      {"link-out.tar", d + "'" + archive("link-out.tar") + "' ok.txt escape"},
      {"link-root.tar", d + "'" + archive("link-root.tar") + "' ok.txt rooted"},
      {"link-chain.tar", d + "'" + archive("link-chain.tar") + "' ok.txt d l"},
      {"link-loop.tar", d + "'" + archive("link-loop.tar") + "' ok.txt loop1 loop2"},
      {"fifo.tar", d + "'" + archive("fifo.tar") + "' ok.txt pipe"},
      {"device.tar", d + "'" + archive("device.tar") + "' ok.txt -C /dev null"},
  };
  for (const Case& k : cases) ASSERT_TRUE(shell(k.make)) << k.name;
  fs::remove(work + "/victim.txt");
  fs::remove(absolute);

  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    std::string target = dir_.file(std::string("out-") + k.name + "/a/b");
    testing::internal::CaptureStderr();
    EXPECT_EQ(hlvChilkatExtract(archive(k.name).c_str(), target.c_str()), 0);
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("' refused: "), std::string::npos) << log;
    EXPECT_EQ(entryCount(target), 0u);
  }
  EXPECT_FALSE(fs::exists(absolute));
  EXPECT_FALSE(fs::exists(work + "/victim.txt"));
  EXPECT_FALSE(fs::exists(dir_.file("out-dotdot.tar/a/victim.txt")));
}

TEST_F(TarTest, LinksThroughLinksInsideAreKeptAndSetIdBitsDropped) {
  ASSERT_TRUE(shell("ln -s sub '" + source_ + "/d' && ln -s d/link '" + source_ + "/m'"));
  ASSERT_TRUE(shell("ln -s ../d/../top.txt '" + source_ + "/sub/up'"));
  ASSERT_TRUE(shell("chmod 4755 '" + source_ + "/top.txt' && chmod 2755 '" + source_ + "/sub'"));
  ASSERT_TRUE(shell("cd '" + source_ + "' && tar -cf '" + archive("a.tar") + "' ."));
  std::string target = dir_.file("out");

  ASSERT_EQ(hlvChilkatExtract(archive("a.tar").c_str(), target.c_str()), 1);

  EXPECT_EQ(readTestFile(target + "/m"), "inner");
  EXPECT_EQ(readTestFile(target + "/sub/up"), "top");
  EXPECT_EQ(fs::status(target + "/top.txt").permissions(), fs::perms(0755));
  EXPECT_EQ(fs::status(target + "/sub").permissions(), fs::perms(0755));
}

TEST_F(TarTest, MissingOrDamagedArchivesFail) {
  ASSERT_TRUE(shell("cd '" + source_ + "' && tar -czf '" + archive("a.tar.gz") + "' ."));
  std::string whole = readTestFile(archive("a.tar.gz"));
  ASSERT_TRUE(writeTestFile(archive("cut.tar.gz"), whole.substr(0, whole.size() / 2)));
  ASSERT_TRUE(writeTestFile(archive("text.tar"), std::string(2048, 'x')));
  std::string target = dir_.file("out");

  EXPECT_EQ(hlvChilkatExtract(archive("absent.tar").c_str(), target.c_str()), 0);
  EXPECT_EQ(hlvChilkatExtract(archive("cut.tar.gz").c_str(), target.c_str()), 0);
  EXPECT_EQ(hlvChilkatExtract(archive("text.tar").c_str(), target.c_str()), 0);
  EXPECT_EQ(hlvChilkatExtract(nullptr, target.c_str()), 0);
  EXPECT_EQ(entryCount(target), 0u);
}

}  // namespace
