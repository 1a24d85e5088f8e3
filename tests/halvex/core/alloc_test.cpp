/*
 * Checks that the memory tracker reports leaks, double frees and bad pointers with the caller's
 * file and line, and stays silent when blocks are used correctly. The fixture routes the reports
 * into a vector, so a case runs some calls and then looks at how many messages arrived and what
 * they say. The tracker is switched for the whole process, so a block that one case leaves unfreed
 * can show up in the counts of a later one.
 */
#include "halvex/core/alloc.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// Collects the tracker's reports for one test and puts the defaults back.
class MemoryWatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hlvMemoryWatchSetSink(&MemoryWatchTest::collect, &reports_);
    hlvMemoryWatchEnable(1);
  }
  void TearDown() override {
    // Tracking stops before the sink is cleared, because the sink holds a pointer to reports_,
    // which dies with the fixture.
    hlvMemoryWatchEnable(0);
    hlvMemoryWatchSetSink(nullptr, nullptr);
  }
  static void collect(const char* message, void* user) {
    static_cast<std::vector<std::string>*>(user)->push_back(message);
  }
  std::vector<std::string> reports_;
};

TEST_F(MemoryWatchTest, LeakIsListedWithFileAndLine) {
  size_t before = hlvMemoryWatchReport();
  reports_.clear();
  char* leaked = hlvStrdup("leak");
  // __LINE__ - 1 is the line of the hlvStrdup call above, so the two lines must stay adjacent.
  const int leakLine = __LINE__ - 1;
  char* freed = hlvStrdup("gone");
  hlvFree(freed);

  EXPECT_EQ(hlvMemoryWatchReport(), before + 1);
  ASSERT_EQ(reports_.size(), before + 1);
  const std::string& report = reports_.back();
  EXPECT_EQ(report.rfind("MEMORY_WATCH: Error: ", 0), 0u) << report;
  EXPECT_NE(report.find("alloc_test.cpp:" + std::to_string(leakLine)), std::string::npos) << report;
  hlvFree(leaked);
  reports_.clear();
  EXPECT_EQ(hlvMemoryWatchReport(), before);
}

TEST_F(MemoryWatchTest, DoubleFreeIsReportedAndIgnored) {
  char* text = hlvStrdup("twice");
  hlvFree(text);
  ASSERT_TRUE(reports_.empty());
  hlvFree(text);
  const int secondFreeLine = __LINE__ - 1;
  ASSERT_EQ(reports_.size(), 1u);
  EXPECT_EQ(reports_[0].rfind("MEMORY_WATCH: Error: ", 0), 0u);
  EXPECT_NE(reports_[0].find("alloc_test.cpp:" + std::to_string(secondFreeLine)), std::string::npos)
      << reports_[0];
}

TEST_F(MemoryWatchTest, NullAndForeignPointersAreReportedNotFreed) {
  hlvFree(nullptr);
  ASSERT_EQ(reports_.size(), 1u);
  EXPECT_NE(reports_[0].find("Attempt to FREE NULL buffer"), std::string::npos);

  int onStack = 0;
  hlvFree(&onStack);
  char* inside = hlvStrdup("interior");
  hlvFree(inside + 1);  // not the start of a block
  ASSERT_EQ(reports_.size(), 3u);
  for (const std::string& report : reports_) EXPECT_EQ(report.rfind("MEMORY_WATCH: Error: ", 0), 0u);
  // Still three reports: the refused free of inside + 1 left the block's own record intact.
  hlvFree(inside);
  EXPECT_EQ(reports_.size(), 3u);
}

TEST_F(MemoryWatchTest, BlocksMadeWhileOffAreFreedQuietlyAndNotListed) {
  // SetUp has already turned tracking on, so it goes off just for this one allocation.
  hlvMemoryWatchEnable(0);
  char* early = hlvStrdup("untracked");
  hlvMemoryWatchEnable(1);
  size_t listed = hlvMemoryWatchReport();
  reports_.clear();
  EXPECT_EQ(listed, 0u);
  hlvFree(early);
  EXPECT_TRUE(reports_.empty());
}

TEST_F(MemoryWatchTest, ReallocKeepsContentAndMovesTheRecord) {
  char* block = static_cast<char*>(hlvMalloc(4));
  std::memcpy(block, "abc", 4);
  // Growing from 4 to 65536 bytes will usually move the block. The later free is silent only if
  // the record follows the new address.
  char* grown = static_cast<char*>(hlvRealloc(block, 1 << 16));
  ASSERT_NE(grown, nullptr);
  EXPECT_STREQ(grown, "abc");
  hlvFree(grown);
  EXPECT_TRUE(reports_.empty());
  EXPECT_EQ(hlvMemoryWatchReport(), 0u);
}

TEST_F(MemoryWatchTest, CopiesOfNullAreNull) {
  EXPECT_EQ(hlvStrdup(nullptr), nullptr);
  EXPECT_EQ(hlvWcsdup(nullptr), nullptr);
  EXPECT_EQ(hlvMemdup(nullptr, 3), nullptr);
  char* cut = hlvStrndup("abcdef", 3);
  EXPECT_STREQ(cut, "abc");
  hlvFree(cut);
  char16_t* wide = hlvWcsdup(u"wide\u00e9");
  EXPECT_EQ(std::u16string(wide), u"wide\u00e9");
  hlvFree(wide);
  EXPECT_TRUE(reports_.empty());
}

TEST_F(MemoryWatchTest, ManyThreadsAllocateAndFreeWithoutFalseReports) {
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([] {
      std::vector<void*> blocks;
      for (int round = 0; round < 20; ++round) {
        // Sizes run from 16 to 79 bytes. An address freed by one thread may be handed to another
        // at once, so records must stay in step with the allocator.
        for (int i = 0; i < 500; ++i) blocks.push_back(hlvMalloc(16 + i % 64));
        for (void* block : blocks) hlvFree(block);
        blocks.clear();
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_TRUE(reports_.empty());
  EXPECT_EQ(hlvMemoryWatchReport(), 0u);
}

}  // namespace
