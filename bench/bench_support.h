// Shared pieces of the benchmarks: input files, the rates a run reports and
// the summary line scripts/bench.sh collects (see bench/README.md).
#pragma once

#include <fcntl.h>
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
#include <type_traits>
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

// Removes an SQLite database file with its WAL, shared-memory and journal
// files, whichever exist.
inline void benchRemoveDatabase(const std::string& path) {
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) unlink((path + suffix).c_str());
}

// Writes back what is dirty on the folder's file system and lets its
// deletes finish (on a file system mounted with `discard` a delete costs in
// proportion to what it freed), so that a timed run starts with nothing left
// over from what ran before it, whichever side that was.
inline void benchSettleDisk(const std::string& folder) {
  int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return;
  syncfs(fd);
  close(fd);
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

// The seconds one run of a side took: the figure the side returns when it
// times itself (negative for a failed run), else its whole wall time.
template <typename Side>
double benchRunSeconds(Side&& side) {
  if constexpr (std::is_void_v<std::invoke_result_t<Side&>>) {
    auto start = std::chrono::steady_clock::now();
    side();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  } else {
    return static_cast<double>(side());
  }
}

// Seconds as "0.123 0.118 ...".
inline std::string benchListSeconds(const std::vector<double>& values) {
  std::string text;
  char one[32];
  for (double value : values) {
    std::snprintf(one, sizeof one, text.empty() ? "%.3f" : " %.3f", value);
    text += one;
  }
  return text;
}

// Runs both sides of round `round` (0, 1, ...): the peer first in even
// rounds, ours first in odd ones. For benches whose sides each keep several
// figures of their own; BenchRounds keeps one time per side.
template <typename Ours, typename Peer>
void benchBothInTurn(int round, Ours&& ours, Peer&& peer) {
  if (round % 2) {
    ours();
    peer();
  } else {
    peer();
    ours();
  }
}

// Our side and the peer timed in rounds that run both, the side that goes
// first alternating (ours in the first round), so that a change in the
// machine's load, caches or disk between rounds falls on both alike. Every
// run's seconds are kept; a side reports a failed run as a negative time.
struct BenchRounds {
  std::string label;  // when set, every round is printed as it ends
  std::vector<double> ours, peer;

  bool ok() const {
    auto failed = [](double s) { return s < 0; };
    return !ours.empty() && std::none_of(ours.begin(), ours.end(), failed) &&
           std::none_of(peer.begin(), peer.end(), failed);
  }
  double oursMedian() const { return benchMedian(ours); }
  double peerMedian() const { return benchMedian(peer); }
  double oursBest() const { return ours.empty() ? -1 : *std::min_element(ours.begin(), ours.end()); }
  double peerBest() const { return peer.empty() ? -1 : *std::min_element(peer.begin(), peer.end()); }

  // One more round of both sides; false when either run failed.
  template <typename Ours, typename Peer>
  bool run(Ours&& runOurs, Peer&& runPeer) {
    bool oursFirst = ours.size() % 2 == 0;
    double oursTook = 0, peerTook = 0;
    if (oursFirst) oursTook = benchRunSeconds(runOurs);
    peerTook = benchRunSeconds(runPeer);
    if (!oursFirst) oursTook = benchRunSeconds(runOurs);
    ours.push_back(oursTook);
    peer.push_back(peerTook);
    if (!label.empty())
      std::printf("%s: round %zu (%s first): ours %.4f s, peer %.4f s\n", label.c_str(), ours.size(),
                  oursFirst ? "ours" : "peer", oursTook, peerTook);
    std::fflush(stdout);
    return oursTook >= 0 && peerTook >= 0;
  }

  // Each side's runs, median and best, on two lines.
  void print() const {
    std::printf("%s: ours (s) %s; median %.4f, best %.4f\n", label.c_str(), benchListSeconds(ours).c_str(),
                oursMedian(), oursBest());
    std::printf("%s: peer (s) %s; median %.4f, best %.4f\n", label.c_str(), benchListSeconds(peer).c_str(),
                peerMedian(), peerBest());
  }
};

// `rounds` rounds of BenchRounds::run, ending at the first failed run.
template <typename Ours, typename Peer>
BenchRounds benchAlternate(int rounds, Ours&& ours, Peer&& peer, std::string label = "") {
  BenchRounds times{std::move(label), {}, {}};
  for (int round = 0; round < rounds; ++round)
    if (!times.run(ours, peer)) break;
  return times;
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
