// Listing a 100,000-file tree through the folder listing and the walk, against
// `find <tree> | wc -l` in the same run. Prints each and the ratio to find
// (goal: within 2x).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "bench/bench_support.h"
#include "halvex/files/file_list.h"

namespace {

constexpr int kFolders = 100;
constexpr int kFilesPerFolder = 1000;
constexpr size_t kEntries = kFolders + static_cast<size_t>(kFolders) * kFilesPerFolder;

std::string g_tree;

bool _makeTree() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/vantrel-bench-XXXXXX";
  if (!mkdtemp(pattern.data())) return false;
  g_tree = pattern;
  char name[64];
  for (int f = 0; f < kFolders; ++f) {
    std::string folder = g_tree + "/shot" + std::to_string(f);
    if (mkdir(folder.c_str(), 0755) != 0) return false;
    for (int i = 0; i < kFilesPerFolder; ++i) {
      std::snprintf(name, sizeof name, "/beauty.%04d.exr", i);
      int fd = ::open((folder + name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (fd < 0) return false;
      ::close(fd);
    }
  }
  return true;
}

void BM_FindWcL(benchmark::State& state) {
  std::string command = "find '" + g_tree + "' | wc -l";
  for (auto _ : state) {
    FILE* pipe = popen(command.c_str(), "r");
    unsigned long lines = 0;
    if (!pipe || std::fscanf(pipe, "%lu", &lines) != 1) state.SkipWithError("find failed");
    if (pipe) pclose(pipe);
    if (lines != kEntries + 1) state.SkipWithError("find counted something else");
  }
}

void BM_FileListCreate(benchmark::State& state) {
  for (auto _ : state) {
    HLV_FILE_LIST* tree = hlvFileListCreate(g_tree.c_str(), 1, nullptr);
    size_t count = 0;
    HLV_FILE_LIST** all = hlvFileListToArray(tree, &count, 0);
    if (count != kEntries) state.SkipWithError("listing counted something else");
    hlvFileListArrayFree(all);
    hlvFileListDestroy(tree);
  }
}

void BM_FileListWalk(benchmark::State& state) {
  for (auto _ : state) {
    uint64_t bytes = 0;
    size_t count = hlvFileListWalk(
        g_tree.c_str(),
        [](const HLV_FILE_LIST* node, void* user) {
          *static_cast<uint64_t*>(user) += node->size;
          return 1;
        },
        &bytes, 1);
    benchmark::DoNotOptimize(bytes);
    if (count != kEntries) state.SkipWithError("walk counted something else");
  }
}

BENCHMARK(BM_FindWcL)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_FileListCreate)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_FileListWalk)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

// Keeps each benchmark's time per listing for the ratio line.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  RatioReporter() : ConsoleReporter(benchConsoleOptions()) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs)
      if (!run.error_occurred && run.run_type == Run::RT_Iteration)
        times[run.benchmark_name()] = run.GetAdjustedRealTime();
  }
  std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (!_makeTree()) {
    std::fprintf(stderr, "cannot build the benchmark tree\n");
    return 1;
  }
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::error_code ignored;
  std::filesystem::remove_all(g_tree, ignored);

  auto find = reporter.times.begin();
  while (find != reporter.times.end() && find->first.rfind("BM_FindWcL", 0) != 0) ++find;
  if (find == reporter.times.end() || find->second <= 0) return 1;
  std::printf("\nListing %zu entries (find | wc -l: %.1f ms)\n", kEntries, find->second);
  for (const auto& [name, ms] : reporter.times) {
    if (name == find->first) continue;
    std::printf("  %-40s %8.1f ms  ratio to find %.2fx (goal within 2x)\n", name.c_str(), ms,
                ms / find->second);
    benchSummary(name.substr(0, name.find('/')) + ", time", "find + wc -l", ms / find->second, "<= 2");
  }
  benchmark::Shutdown();
  return 0;
}
