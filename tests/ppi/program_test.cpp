/*
 * Checks the program's text output, from the report writer alone up to a whole run of its main
 * function. Both write to a stream that is kept in memory, and the tests compare the collected
 * text. Fixed report figures allow an exact comparison; a real run depends on the machine and is
 * matched by a pattern.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ppi/benchmark/ppi_benchmark.h"
#include "ppi/program/generator.h"
#include "ppi/program/report.h"
#include "tests/support/pattern.h"
#include "tests/support/test_env.h"

namespace {

// Everything a function writes to a stream, as text.
class CapturedOutput {
 public:
  CapturedOutput() : stream_(open_memstream(&buffer_, &size_)) {}
  // Closing comes first because the stream still uses the buffer; the buffer then belongs to the
  // caller of open_memstream and has to be freed.
  ~CapturedOutput() {
    if (stream_) std::fclose(stream_);
    std::free(buffer_);
  }
  FILE* stream() { return stream_; }
  std::string text() {
    // The buffer pointer and size are only up to date after a flush or close.
    std::fflush(stream_);
    return std::string(buffer_, size_);
  }

 private:
  // These two must stay declared before `stream_`: members are initialised in this order, and
  // later initialisers would wipe what open_memstream stored.
  char* buffer_ = nullptr;
  size_t size_ = 0;
  FILE* stream_;
};

TEST(PpiReport, LinesAndFigures) {
  struct Case {
    PpiReport report;
    std::vector<std::string> lines;
  };
  // In the first row 1105 - 1000 = 105 seconds gives 01m 45s, 16777215 / 1048576 is cut to 15GB,
  // and 80000 / 10000 gives 8.00. In the last, 3600 seconds drop the zero minutes, an empty CPU
  // name prints like a null one, and 2.469 rounds to 2.47.
  const Case cases[] = {
      {{"RENDERBOX", "Some CPU @ 3.00GHz", 16, 8, 16, 16777215u, 1000, 1105, 80000},
       {"Host name     : RENDERBOX", "CPU           : Some CPU @ 3.00GHz", "Cores         : 16",
        "Virtual Cores : 8", "Memory        : 15GB", "Test time     : 01m 45s", "",
        "Processor Performance Index (Type:2): 8.00"}},
      // Unreadable name and counts, a run shorter than a second.
      {{"UNKNOWN", nullptr, 1, 0, 0, 33554432u, 7, 7, 0},
       {"Host name     : UNKNOWN", "CPU           : (null)", "Cores         : 1",
        "Virtual Cores : 0", "Memory        : 32GB", "Test time     : -", "",
        "Processor Performance Index (Type:2): 0.00"}},
      {{"H", "", 4, 4, 4, 0, 0, 3600, 24690},
       {"Host name     : H", "CPU           : (null)", "Cores         : 4", "Virtual Cores : 0",
        "Memory        : 0GB", "Test time     : 01h 00s", "",
        "Processor Performance Index (Type:2): 2.47"}},
  };
  for (const Case& c : cases) {
    CapturedOutput out;
    ppiWriteReport(out.stream(), c.report);
    std::string expected;
    for (const std::string& line : c.lines) expected += line + "\n";
    EXPECT_EQ(out.text(), expected);
  }
}

class PpiProgram : public HomeTest {
 protected:
  std::string run(std::vector<const char*> argv) {
    CapturedOutput out;
    // The exit code is 0 in every case, even when the arguments are refused and an error line is
    // printed.
    EXPECT_EQ(ppiMain(static_cast<int>(argv.size()), argv.data(), out.stream()), 0);
    return out.text();
  }
  void TearDown() override {
    // The tuning is global to the process and would carry over into later tests.
    ppiBenchmarkSetTuning(nullptr);
    HomeTest::TearDown();
  }
};

TEST_F(PpiProgram, OptionsWithoutEffectPrintNothing) {
  EXPECT_EQ(run({"tarvelon-ppi"}), "");
  EXPECT_EQ(run({"tarvelon-ppi", "--help"}), "");
  EXPECT_EQ(run({"tarvelon-ppi", "--find", "x", "-optionsScript", "script=a.txt"}), "");
  EXPECT_EQ(run({"tarvelon-ppi", "generate"}), "Error code: 0\n");
  EXPECT_EQ(run({"tarvelon-ppi", "--generate", "--verbose"}), "Error code: 0\n");
}

// With a single processor half the count is 0: the whole report comes out at
// once with an index of 0.
TEST_F(PpiProgram, GeneratePrintsTheReport) {
  // The long calibration and run times cost nothing, as no benchmark thread starts with one
  // processor.
  PpiBenchmarkTuning oneProcessor{2.0, 100, 1, nullptr, nullptr};
  ppiBenchmarkSetTuning(&oneProcessor);
  std::string text = run({"tarvelon-ppi", "--generate"});
  // Machine-dependent figures are matched by form only. The test time may be "-" or some seconds,
  // since the clock can tick over during the run.
  const char* report =
      "\nTarvelon Dovrane - Processor Performance Index Generator\\. version: 1\\.3\n\n"
      "Generating PPI index\\. For optimal performance, please do not use your computer while "
      "test is running \\.\\.\\.\\.\n\n\n"
      "Host name     : [^\n]{1,15}\n"
      "CPU           : [^\n]+\n"
      "Cores         : [0-9]+\n"
      "Virtual Cores : [0-9]+\n"
      "Memory        : [0-9]+GB\n"
      "Test time     : (-|[0-9]{2}s)\n"
      "\n"
      "Processor Performance Index \\(Type:2\\): 0\\.00\n";
  EXPECT_TRUE(matchesPattern(text, report)) << text;
}

}  // namespace
