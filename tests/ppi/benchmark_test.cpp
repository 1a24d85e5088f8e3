#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <latch>
#include <mutex>
#include <thread>
#include <vector>

#include "ppi/benchmark/ppi_benchmark.h"
#include "ppi/benchmark/whetstone.h"
#include "tests/support/test_env.h"
#include "tests/support/wait.h"

namespace {

// Check sums of a plain -O2 C build of the same eight modules (see
// bench/ppi_whetstone_reference.c). Without any pass the modules report their
// start values: -1 -1 +1 +0 +0.5 +1 +3 +0.75.
TEST(Whetstone, CheckSumsForFixedPassCounts) {
  struct Case {
    int passes;
    double checkSum;
  };
  const Case cases[] = {
      {-3, 4.25},
      {0, 4.25},
      {1, 16.004177526341035},
      {2, 15.985333226130162},
      {3, 16.006170825023364},
      {10, 15.993200806311984},
  };
  for (const Case& c : cases) {
    WhetstoneState state{};
    state.totalTime = 1000.0;
    whetstoneRun(&state, c.passes, 100);
    EXPECT_NEAR(state.checkSum, c.checkSum, 1e-12 * std::fabs(c.checkSum)) << "passes " << c.passes;
    // The modules add their times to what the caller left there.
    EXPECT_GE(state.totalTime, 1000.0) << "passes " << c.passes;
    EXPECT_LT(state.totalTime, 1010.0) << "passes " << c.passes;
  }
  whetstoneRun(nullptr, 1, 100);
}

struct FakeAttempts {
  std::vector<double> times;  // the last one repeats
  std::vector<int> passesSeen;
};

double fakeAttempt(int passes, void* user) {
  auto* fake = static_cast<FakeAttempts*>(user);
  fake->passesSeen.push_back(passes);
  size_t i = fake->passesSeen.size() - 1;
  return fake->times[i < fake->times.size() ? i : fake->times.size() - 1];
}

TEST(PpiRules, CalibrationAndScaling) {
  struct Case {
    const char* name;
    std::vector<double> times;
    int attempts;
    int calibratedPasses;
    double lastTime;
    int timedPasses;
  };
  const Case cases[] = {
      {"first attempt already long", {2.5}, 1, 1, 2.5, 40},
      {"stops at the third attempt", {0.1, 0.5, 2.1}, 3, 25, 2.1, 1190},
      {"exactly 2.0 is not above the limit", {2.0, 2.0, 3.0}, 3, 25, 3.0, 833},
      // Ten short attempts: the passes still grow after the tenth one.
      {"never long enough", {0.5}, 10, 9765625, 0.5, 1953125000},
      // A time that is not above 0 keeps the calibrated passes.
      {"negative time", {-5.0}, 10, 9765625, -5.0, 9765625},
      {"scaled below one pass", {500.0}, 1, 1, 500.0, 1},
  };
  for (const Case& c : cases) {
    FakeAttempts fake{c.times, {}};
    double lastTime = 0.0;
    int passes = ppiCalibrate(fakeAttempt, &fake, 2.0, &lastTime);
    EXPECT_EQ(static_cast<int>(fake.passesSeen.size()), c.attempts) << c.name;
    for (size_t i = 1; i < fake.passesSeen.size(); i++) EXPECT_EQ(fake.passesSeen[i], fake.passesSeen[i - 1] * 5) << c.name;
    EXPECT_EQ(passes, c.calibratedPasses) << c.name;
    EXPECT_EQ(lastTime, c.lastTime) << c.name;
    EXPECT_EQ(ppiScalePasses(passes, lastTime, 100), c.timedPasses) << c.name;
  }
}

TEST(PpiRules, RatingAndIndex) {
  EXPECT_DOUBLE_EQ(ppiRating(40, 0.8), 500.0);
  // passes x 100 is formed in single precision: 2^24 + 1 passes count as 2^24.
  EXPECT_DOUBLE_EQ(ppiRating(16777217, 0.1), 1677721600.0);
  EXPECT_EQ(ppiRating(40, 0.0), 0.0);
  EXPECT_EQ(ppiRating(40, -3.0), 0.0);

  EXPECT_EQ(ppiIndexFromTotal(12345.9), 24690u);
  EXPECT_EQ(ppiIndexFromTotal(8 * 5000.0), 80000u);
  EXPECT_EQ(ppiIndexFromTotal(0.99), 0u);
  EXPECT_EQ(ppiIndexFromTotal(0.0), 0u);
}

// Every benchmark thread's rating, as the threads report it. While `hold` is
// set a reporting thread waits, which keeps its run in progress.
struct RatingLog {
  std::mutex mutex;
  std::vector<double> ratings;
  std::atomic<bool> hold{false};
  static void observe(double rating, void* user) {
    auto* log = static_cast<RatingLog*>(user);
    {
      std::lock_guard<std::mutex> lock(log->mutex);
      log->ratings.push_back(rating);
    }
    while (log->hold.load()) std::this_thread::yield();
  }
  size_t count() {
    std::lock_guard<std::mutex> lock(mutex);
    return ratings.size();
  }
  uint32_t expectedIndex() {
    std::lock_guard<std::mutex> lock(mutex);
    double total = 0.0;
    for (double r : ratings) total += r;
    return static_cast<uint32_t>(total) * 2u;
  }
};

// Whole runs with a short calibration and timed run.
class PpiRun : public HomeTest {
 protected:
  void tune(unsigned processors, double calibrationSeconds = 0.02, int timedRunSeconds = 1) {
    PpiBenchmarkTuning tuning{calibrationSeconds, timedRunSeconds, processors, RatingLog::observe,
                              &log_};
    ppiBenchmarkSetTuning(&tuning);
  }
  void TearDown() override {
    ppiBenchmarkSetTuning(nullptr);
    HomeTest::TearDown();
  }
  RatingLog log_;
};

TEST_F(PpiRun, ThreadCountFollowsModeAndProcessors) {
  struct Case {
    unsigned processors;
    int mode;
    size_t threads;
  };
  const Case cases[] = {{1, 1, 0}, {1, 0, 1}, {3, 1, 1}, {3, 2, 3}};
  for (const Case& c : cases) {
    log_.ratings.clear();
    tune(c.processors);
    uint32_t index = ppiGenerate(c.mode);
    EXPECT_EQ(log_.count(), c.threads) << c.processors << " processors, mode " << c.mode;
    EXPECT_EQ(index, log_.expectedIndex()) << c.processors << " processors, mode " << c.mode;
    if (c.threads) {
      EXPECT_GT(index, 0u);
    }
    EXPECT_EQ(ppiRunInProgress(), 0);
  }
}

TEST_F(PpiRun, CallDuringARunReturnsZeroAtOnce) {
  tune(1);
  log_.hold = true;
  std::atomic<uint32_t> first{0};
  std::thread runner([&] { first = ppiGenerate(0); });
  EXPECT_EVENTUALLY(log_.count() > 0);
  // The first run cannot end while its thread is held here.
  EXPECT_EQ(ppiGenerate(0), 0u);
  EXPECT_EQ(ppiGenerate(1), 0u);
  EXPECT_EQ(ppiRunInProgress(), 1);
  log_.hold = false;
  runner.join();
  ASSERT_EQ(log_.count(), 1u) << "the second call started threads";
  EXPECT_GT(first.load(), 0u);
  EXPECT_EQ(first.load(), log_.expectedIndex());
}

// Callers released together from idle: exactly one of them may start a run.
// The run is held open until every other caller has returned, so a caller
// that comes late cannot start a second run legitimately.
TEST_F(PpiRun, CallersStartingTogetherGetOneRun) {
  tune(1, 0.0, 0);  // one pass: each round takes milliseconds
  constexpr int kCallers = 8;
  constexpr int kRounds = 100;
  for (int round = 0; round < kRounds; round++) {
    log_.ratings.clear();
    log_.hold = true;
    std::latch start(kCallers);
    std::atomic<int> returned{0};
    std::vector<std::thread> callers;
    for (int i = 0; i < kCallers; i++) {
      callers.emplace_back([&] {
        start.arrive_and_wait();
        ppiGenerate(0);
        returned++;
      });
    }
    waitUntil([&] {
      size_t runs = log_.count();
      return runs >= 2 || (runs == 1 && returned.load() >= kCallers - 1);
    });
    size_t runs = log_.count();
    log_.hold = false;
    if (runs != 1) {
      // Two runs in one run state never end (the count is decremented
      // twice): leave now instead of waiting for callers that cannot return.
      ADD_FAILURE() << "round " << round << ": " << runs << " runs started";
      std::fflush(stdout);
      std::_Exit(1);
    }
    for (auto& caller : callers) caller.join();
  }
}

}  // namespace
