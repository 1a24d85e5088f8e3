// Shared pieces of the benchmarks: input files, the rates a run reports and
// the summary line scripts/bench.sh collects (see bench/README.md).
#pragma once

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

// A fresh folder "<name>-XXXXXX" in the temporary folder ($TMPDIR: the run's
// own, removed however the benchmark ends, see bench_run_folder.cpp); "" when
// it cannot be made.
inline std::string benchMakeTempFolder(const std::string& name) {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/" + name + "-XXXXXX";
  return mkdtemp(pattern.data()) ? pattern : std::string();
}

// Writes `size` bytes of seeded pseudo-random data (incompressible, the same
// for the same seed) in 1 MiB blocks; false on any write error.
inline bool benchWriteRandomFile(const std::string& path, uint64_t size, uint64_t seed) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  std::vector<unsigned char> block(1 << 20);
  std::mt19937_64 generator(seed);
  for (uint64_t written = 0; written < size; written += block.size()) {
    for (size_t i = 0; i < block.size(); i += 8) {
      uint64_t value = generator();
      std::memcpy(&block[i], &value, 8);
    }
    size_t count = static_cast<size_t>(std::min<uint64_t>(block.size(), size - written));
    if (std::fwrite(block.data(), 1, count, file) != count) {
      std::fclose(file);
      return false;
    }
  }
  return std::fclose(file) == 0;
}

// The middle of the values (the mean of the middle two for an even count);
// -1 when there are none.
inline double benchMedian(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  size_t n = values.size();
  return n == 0 ? -1 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The shortest wall time of `rounds` runs of work, in seconds.
template <typename F>
double benchBestSeconds(int rounds, F&& work) {
  double best = 1e30;
  for (int r = 0; r < rounds; ++r) {
    auto start = std::chrono::steady_clock::now();
    work();
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return best;
}

// Runs `perThread` calls of exchange(thread, perThread) on each of `threads`
// threads; their wall time in seconds, or -1 when one of them failed.
template <typename Exchange>
double benchTimeThreads(int threads, int perThread, Exchange exchange) {
  std::atomic<bool> failed{false};
  auto start = std::chrono::steady_clock::now();
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t) {
    workers.emplace_back([&, t] {
      if (!exchange(t, perThread)) failed = true;
    });
  }
  for (auto& worker : workers) worker.join();
  double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return failed ? -1 : took;
}

// One figure for the table of scripts/bench.sh: our result against its
// peer measured in the same run, and the goal it is held to.
//   figure, peer: plain texts
//   ratio: ours / peer, of rates or of times as the figure says
//   goal: ">= 0.8", "<= 1.5", or "-" when the figure has none
inline void benchSummary(std::string figure, std::string peer, double ratio, const std::string& goal = "-") {
  // A "|" would end the field early ("find | wc -l").
  std::replace(figure.begin(), figure.end(), '|', '/');
  std::replace(peer.begin(), peer.end(), '|', '/');
  std::printf("BENCH_SUMMARY | %s | %s | %.3f | %s\n", figure.c_str(), peer.c_str(), ratio, goal.c_str());
  std::fflush(stdout);
}

// The console reporter's options as the library's own reporter picks them:
// colour only on a terminal, so that logs and the bench script read plain text.
inline benchmark::ConsoleReporter::OutputOptions benchConsoleOptions() {
  return isatty(fileno(stdout)) ? benchmark::ConsoleReporter::OO_Color : benchmark::ConsoleReporter::OO_None;
}

// Prints as the console does and keeps each benchmark's bytes per second, so
// that a program can print its ratio against the baseline measured in the
// same run.
class BenchRateReporter : public benchmark::ConsoleReporter {
 public:
  BenchRateReporter() : ConsoleReporter(benchConsoleOptions()) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      auto rate = run.counters.find("bytes_per_second");
      if (rate != run.counters.end()) rates_[run.benchmark_name()] = rate->second;
    }
  }
  // The rate of the benchmark of that name (with or without its "/..." suffix); 0 when none ran.
  double rate(const std::string& name) const {
    for (const auto& [full, value] : rates_)
      if (full == name || full.rfind(name + "/", 0) == 0) return value;
    return 0;
  }

 private:
  std::map<std::string, double> rates_;
};
