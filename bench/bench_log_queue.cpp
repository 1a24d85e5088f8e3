// Two hand-over paths every thread of the client goes through:
//
// - the log: 8 threads x 100,000 lines into one HLV_LOG, against a plain
//   mutex + fprintf + fflush writer of the same lines (same durability: every
//   line reaches the kernel before the call returns);
// - the queue list: 1,000,000 items through an HLV_LIST queue from 4
//   producers to 4 consumers, against std::mutex + std::deque +
//   std::condition_variable.
//
// Each pair is measured in the same run and the ratio (ours / baseline, above
// 1 = faster) printed at the end.
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_support.h"
#include "halvex/core/list.h"
#include "halvex/core/log.h"
#include "halvex/core/time_text.h"

namespace {

constexpr int kLogThreads = 8;
constexpr int kLinesPerThread = 100000;
constexpr int kProducers = 4;
constexpr int kConsumers = 4;
constexpr int kQueueItems = 1000000;

// Best rate of each side by name, in lines or items per second. The benchmark functions fill it
// through keepBest after their worker threads have joined, so it needs no lock, and main reads it
// once the run is over.
std::map<std::string, double> g_bestRate;

// A name seen for the first time starts at 0.0 through operator[], so its first rate is kept;
// later rounds can only raise it.
void keepBest(const std::string& name, double rate) {
  double& best = g_bestRate[name];
  best = std::max(best, rate);
}

std::string makeTempFolder() { return benchMakeTempFolder("vantrel-bench"); }

// writeLine is called from all 8 threads at once, so it must do its own locking. The time covers
// starting the threads, their 800,000 lines together and the joins.
template <typename WriteLine>
double runLoggers(WriteLine writeLine) {
  auto start = std::chrono::steady_clock::now();
  std::vector<std::thread> threads;
  for (int t = 0; t < kLogThreads; ++t) {
    // t is captured by value because the loop goes on changing it while the thread runs; writeLine
    // can be held by reference because the threads are joined before this function returns.
    threads.emplace_back([&, t] {
      for (int i = 0; i < kLinesPerThread; ++i) writeLine(t, i);
    });
  }
  for (auto& thread : threads) thread.join();
  std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  return took.count();
}

void BM_LogLines_HlvLog(benchmark::State& state) {
  std::string folder = makeTempFolder();
  for (auto _ : state) {
    HLV_LOG* log = hlvLogCreate("bench", folder.c_str(), 0);
    hlvLogSetMaxSize(log, 0);
    double seconds = runLoggers([&](int t, int i) {
      hlvLogPrint(log, 0, HLV_LOG_INFO, "worker %d finished step %d of the transfer\n", t, i);
    });
    // Comes after runLoggers has joined its threads, so no writer still holds the log, and outside
    // the timed span.
    hlvLogDestroy(log);
    state.SetIterationTime(seconds);
    // 800,000 lines in 0.5 s, for instance, are kept as 1,600,000 lines per second.
    keepBest("log", kLogThreads * kLinesPerThread / seconds);
  }
  // This counter averages over all iterations, while the ratio printed by main uses the best one,
  // so the two can differ.
  state.counters["lines_per_second"] =
      benchmark::Counter(static_cast<double>(kLogThreads) * kLinesPerThread,
                         benchmark::Counter::kIsIterationInvariantRate);
  std::filesystem::remove_all(folder);
}

void BM_LogLines_MutexStdio(benchmark::State& state) {
  std::string folder = makeTempFolder();
  for (auto _ : state) {
    // The folder is shared by the iterations, but "w" truncates the file, so each round starts
    // with an empty one.
    FILE* file = std::fopen((folder + "/baseline.log").c_str(), "w");
    std::mutex mutex;
    double seconds = runLoggers([&](int t, int i) {
      char stamp[HLV_TIME_TEXT_MIN];
      hlvTimeStampCtime(stamp, sizeof stamp);
      // Taken after the stamp is made, so the threads format their times in parallel and only the
      // write and its flush are serialised.
      std::lock_guard<std::mutex> guard(mutex);
      std::fprintf(file, "%s %-10s %-7s worker %d finished step %d of the transfer\n", stamp,
                   "SERVER", "INFO", t, i);
      std::fflush(file);
    });
    std::fclose(file);
    state.SetIterationTime(seconds);
    keepBest("log baseline", kLogThreads * kLinesPerThread / seconds);
  }
  state.counters["lines_per_second"] =
      benchmark::Counter(static_cast<double>(kLogThreads) * kLinesPerThread,
                         benchmark::Counter::kIsIterationInvariantRate);
  std::filesystem::remove_all(folder);
}

// Producers add items 1..n, consumers take until each sees its stop item;
// returns seconds and checks that the sum came through whole.
template <typename Add, typename Take>
double runQueue(Add add, Take take) {
  // Each consumer adds its local total once, at its end, so the atomic costs nothing per item.
  std::atomic<long long> sum{0};
  auto start = std::chrono::steady_clock::now();
  std::vector<std::thread> consumers;
  for (int c = 0; c < kConsumers; ++c) {
    consumers.emplace_back([&] {
      long long local = 0;
      for (;;) {
        intptr_t value = take();
        if (value == 0) break;
        local += value;
      }
      sum += local;
    });
  }
  std::vector<std::thread> producers;
  for (int p = 0; p < kProducers; ++p) {
    producers.emplace_back([&, p] {
      // The producers share out the numbers by stride: producer 1 adds 2, 6, 10 and so on. The + 1
      // keeps 0 free, since take returns 0 for the stop item.
      for (int i = p; i < kQueueItems; i += kProducers) add(static_cast<intptr_t>(i) + 1);
    });
  }
  // The producers must be done before the stop items go in, or a consumer could leave while items
  // are still being added. One stop item per consumer, as each quits at its first.
  for (auto& thread : producers) thread.join();
  for (int c = 0; c < kConsumers; ++c) add(0);
  for (auto& thread : consumers) thread.join();
  std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  // 1,000,000 * 1,000,001 / 2 = 500,000,500,000; the cast comes first because the product does not
  // fit an int.
  long long expected = static_cast<long long>(kQueueItems) * (kQueueItems + 1) / 2;
  if (sum != expected) std::fprintf(stderr, "queue lost items: %lld of %lld\n", sum.load(), expected);
  return took.count();
}

void BM_Queue_HlvList(benchmark::State& state) {
  // Item values are carried in the pointers; 0 would be ignored by the list,
  // so the stop item is a separate address.
  static char stopItem;
  for (auto _ : state) {
    HLV_LIST* queue = hlvListCreateQueue(nullptr);
    double seconds = runQueue(
        [&](intptr_t value) {
          // The pointer is the number itself and is never dereferenced here.
          hlvListAdd(queue, value ? reinterpret_cast<void*>(value) : &stopItem);
        },
        [&]() -> intptr_t {
          hlvListWait(queue);
          void* item = hlvListPopHead(queue);
          return item == &stopItem ? 0 : reinterpret_cast<intptr_t>(item);
        });
    hlvListDestroy(queue);
    state.SetIterationTime(seconds);
    keepBest("queue", kQueueItems / seconds);
  }
  state.counters["items_per_second"] =
      benchmark::Counter(kQueueItems, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_Queue_MutexDequeCondvar(benchmark::State& state) {
  for (auto _ : state) {
    std::mutex mutex;
    std::condition_variable ready;
    std::deque<intptr_t> items;
    double seconds = runQueue(
        [&](intptr_t value) {
          {
            std::lock_guard<std::mutex> guard(mutex);
            items.push_back(value);
          }
          // One waiter is enough for one new item, and notifying after the lock is released spares
          // the woken consumer a wait for the mutex.
          ready.notify_one();
        },
        [&]() -> intptr_t {
          std::unique_lock<std::mutex> guard(mutex);
          // The predicate covers spurious wakeups and items pushed before this consumer began to
          // wait.
          ready.wait(guard, [&] { return !items.empty(); });
          intptr_t value = items.front();
          items.pop_front();
          return value;
        });
    state.SetIterationTime(seconds);
    keepBest("queue baseline", kQueueItems / seconds);
  }
  state.counters["items_per_second"] =
      benchmark::Counter(kQueueItems, benchmark::Counter::kIsIterationInvariantRate);
}

}  // namespace

// Manual time means only the seconds given to SetIterationTime count, which leaves out creating
// and removing folders, logs and queues.
BENCHMARK(BM_LogLines_HlvLog)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LogLines_MutexStdio)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Queue_HlvList)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Queue_MutexDequeCondvar)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // A benchmark left out by a command line filter has rate 0 here, so its pair is skipped and
  // nothing is divided by zero.
  auto ratio = [](const char* ours, const char* baseline, const char* unit, const char* figure, const char* peer) {
    double a = g_bestRate[ours];
    double b = g_bestRate[baseline];
    if (a > 0 && b > 0) {
      std::printf("%-6s %12.0f %s/s, baseline %12.0f %s/s, ratio %.2f\n", ours, a, unit, b, unit,
                  a / b);
      benchSummary(figure, peer, a / b);
    }
  };
  // The first two names must match those passed to keepBest, or the pair is silently left out.
  ratio("log", "log baseline", "lines", "log lines from 8 threads, rate", "mutex + stdio writer");
  ratio("queue", "queue baseline", "items", "queue list 4 to 4 threads, rate", "mutex + deque + condvar");
  return 0;
}
