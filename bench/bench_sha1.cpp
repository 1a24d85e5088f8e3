// SHA-1 of a 1 GiB file through hlvSha1File against sha1sum on the same file
// in the same run. Both read the file from the page cache (it is read once
// before the first measurement), so the ratio compares hashing and reading,
// not the disk.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "halvex/core/digest.h"
#include "halvex/core/store.h"

namespace {

constexpr size_t kFileSize = size_t{1} << 30;

std::string g_path;
std::string g_expected;
double g_halvexBytesPerSecond = 0;
double g_sha1sumBytesPerSecond = 0;

std::string runSha1sum() {
  std::string command = "sha1sum '" + g_path + "'";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return std::string();
  char line[256] = {};
  size_t got = std::fread(line, 1, sizeof line - 1, pipe);
  pclose(pipe);
  std::string digest(line, got < 40 ? got : 40);
  for (char& c : digest) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return digest;
}

void BM_hlvSha1File(benchmark::State& state) {
  for (auto _ : state) {
    CStore store;
    const char* digest = hlvSha1File(g_path.c_str(), &store);
    if (!digest || g_expected != digest) state.SkipWithError("digest differs from sha1sum");
    benchmark::DoNotOptimize(digest);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileSize));
}

void BM_sha1sum(benchmark::State& state) {
  for (auto _ : state) {
    std::string digest = runSha1sum();
    if (digest != g_expected) state.SkipWithError("sha1sum gave a different digest");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileSize));
}

}  // namespace

BENCHMARK(BM_hlvSha1File)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_sha1sum)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  std::string folder = benchMakeTempFolder("bench_sha1");
  if (folder.empty()) {
    std::perror("mkdtemp");
    return 1;
  }
  g_path = std::string(folder) + "/one_gib.bin";
  int result = 1;
  if (benchWriteRandomFile(g_path, kFileSize, 42)) {
    g_expected = runSha1sum();  // also brings the file into the page cache
    BenchRateReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    g_halvexBytesPerSecond = reporter.rate("BM_hlvSha1File");
    g_sha1sumBytesPerSecond = reporter.rate("BM_sha1sum");
    const double mib = 1024.0 * 1024.0;
    std::printf("hlvSha1File: %.1f MiB/s\nsha1sum:     %.1f MiB/s\n", g_halvexBytesPerSecond / mib,
                g_sha1sumBytesPerSecond / mib);
    if (g_sha1sumBytesPerSecond > 0) {
      double ratio = g_halvexBytesPerSecond / g_sha1sumBytesPerSecond;
      std::printf("ratio hlvSha1File / sha1sum: %.2f (goal >= 0.95)\n", ratio);
      benchSummary("SHA-1 of a 1 GiB file, rate", "sha1sum", ratio, ">= 0.95");
    }
    result = 0;
  } else {
    std::fprintf(stderr, "cannot write %s\n", g_path.c_str());
  }
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  benchmark::Shutdown();
  return result;
}
