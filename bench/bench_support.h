// Shared pieces of the benchmarks: input files and the rates a run reports.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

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

// Prints as the console does and keeps each benchmark's bytes per second, so
// that a program can print its ratio against the baseline measured in the
// same run.
class BenchRateReporter : public benchmark::ConsoleReporter {
 public:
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
