#include "ppi/benchmark/ppi_benchmark.h"

#include <atomic>
#include <cstdio>
#include <mutex>

#include "halvex/core/clock.h"
#include "halvex/core/thread.h"
#include "halvex/platform/system/system.h"
#include "ppi/benchmark/whetstone.h"

namespace {

constexpr int kMultiplier = 100;
constexpr int kCalibrationAttempts = 10;
constexpr int kCalibrationGrowth = 5;
constexpr PpiBenchmarkTuning kDefaultTuning{2.0, 100, 0, nullptr, nullptr};

std::mutex g_tuningMutex;
PpiBenchmarkTuning g_tuning = kDefaultTuning;

// The run state. The claim covers a whole ppiGenerate call, from the test for
// a run in progress to the reading of the total, in one atomic step: a second
// caller can neither start threads into a running total nor reset the total
// before the first caller has read it.
std::atomic<bool> g_runClaimed{false};
std::atomic<uint32_t> g_activeThreads{0};
std::mutex g_totalMutex;
double g_runningTotal = 0.0;
// Written by the claiming caller before it starts the threads, read by them.
PpiBenchmarkTuning g_runTuning = kDefaultTuning;

double timedAttempt(int passes, void* user) {
  auto* state = static_cast<WhetstoneState*>(user);
  state->totalTime = 0.0;
  whetstoneRun(state, passes, kMultiplier);
  return state->totalTime;
}

void finishThread(double rating) {
  std::lock_guard<std::mutex> lock(g_totalMutex);
  g_runningTotal += rating;
  g_activeThreads.fetch_sub(1);
}

void* benchmarkThreadEntry(void*) {
  ppiBenchmarkThread();
  return nullptr;
}

unsigned runThreadCount(int mode, const PpiBenchmarkTuning& tuning) {
  unsigned n = tuning.processorCount ? tuning.processorCount : hlvSystemGetCpuCount();
  return mode == 1 ? n >> 1 : n;
}

struct RunClaim {
  ~RunClaim() { g_runClaimed.store(false); }
};

}  // namespace

int ppiCalibrate(PPI_ATTEMPT attempt, void* user, double stopSeconds, double* lastTime) {
  int passes = 1;
  double time = 0.0;
  for (int left = kCalibrationAttempts; left > 0;) {
    time = attempt ? attempt(passes, user) : 0.0;
    left--;
    if (time > stopSeconds) break;
    passes *= kCalibrationGrowth;
  }
  if (lastTime) *lastTime = time;
  return passes;
}

int ppiScalePasses(int passes, double lastTime, int targetSeconds) {
  if (!(lastTime > 0.0)) return passes;
  int scaled = static_cast<int>(static_cast<double>(passes * targetSeconds) / lastTime);
  return scaled < 1 ? 1 : scaled;
}

double ppiRating(int passes, double totalTime) {
  if (!(totalTime > 0.0)) return 0.0;
  // The farm forms this product in single precision; so do we.
  float instructions = static_cast<float>(passes) * 100.0f;
  return instructions / (10.0 * totalTime);
}

uint32_t ppiIndexFromTotal(double total) {
  if (!(total > 0.0)) return 0;
  return static_cast<uint32_t>(total) * 2u;
}

void ppiBenchmarkSetTuning(const PpiBenchmarkTuning* tuning) {
  std::lock_guard<std::mutex> lock(g_tuningMutex);
  g_tuning = tuning ? *tuning : kDefaultTuning;
}

int ppiRunInProgress() { return g_runClaimed.load() ? 1 : 0; }

void ppiBenchmarkThread() {
  const PpiBenchmarkTuning& tuning = g_runTuning;
  WhetstoneState state{};
  double lastTime = 0.0;
  int passes = ppiCalibrate(timedAttempt, &state, tuning.calibrationSeconds, &lastTime);
  passes = ppiScalePasses(passes, lastTime, tuning.timedRunSeconds);
  timedAttempt(passes, &state);
  state.rating = ppiRating(passes, state.totalTime);
  if (tuning.ratingObserver) tuning.ratingObserver(state.rating, tuning.observerUser);
  finishThread(state.rating);
  if (state.checkSum == 0.0) {
    std::fputs("Wrong answer  ", stdout);
    std::fflush(stdout);
  }
}

uint32_t ppiGenerate(int mode) {
  bool idle = false;
  if (!g_runClaimed.compare_exchange_strong(idle, true)) return 0;
  RunClaim claim;
  {
    std::lock_guard<std::mutex> lock(g_tuningMutex);
    g_runTuning = g_tuning;
  }
  {
    std::lock_guard<std::mutex> lock(g_totalMutex);
    g_runningTotal = 0.0;
  }
  unsigned n = runThreadCount(mode, g_runTuning);
  if (n == 0) return 0;
  g_activeThreads.store(n);
  for (unsigned i = 0; i < n; i++) {
    // A thread that never starts would leave the count up for ever.
    if (hlvThreadStart("WHETSTONE CALCULATION", benchmarkThreadEntry, nullptr) != 0) finishThread(0.0);
  }
  while (g_activeThreads.load() != 0) hlvSleepSeconds(1);
  double total;
  {
    std::lock_guard<std::mutex> lock(g_totalMutex);
    total = g_runningTotal;
  }
  return ppiIndexFromTotal(total);
}
