// The sync list of a 100,000-file tree (zqvCloudUdmSyncListCreate) against
// `find <tree> -type f | wc -l` in the same run. Prints both and the ratio
// to find (goal: within 1x).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "bench/bench_support.h"
#include "cloudapi/sync/sync_list.h"
#include "halvex/core/settings.h"
#include "halvex/core/store.h"
#include "halvex/core/utf.h"
#include "halvex/util/paths/dir_scan.h"

namespace {

// Fills a temporary tree with empty files, then has Google Benchmark time three ways of going
// through it: the sync list, the bare directory walk and a shell pipeline. Each benchmark checks
// its count against kFiles, so a partial result ends as an error and not as a good time. The
// reporter gathers the times as they are printed, and main divides two of them for the ratio. The
// benchmarks read the tree's path from a global, so makeTree has to succeed before they run.
constexpr int kFolders = 100;
constexpr int kFilesPerFolder = 1000;
constexpr size_t kFiles = static_cast<size_t>(kFolders) * kFilesPerFolder;

std::string g_base;
std::string g_tree;

bool makeTree() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/vantrel-bench-XXXXXX";
  // mkdtemp writes the final name over the X's in place, so it needs the string's own buffer;
  // g_base takes the name only once the folder exists.
  if (!mkdtemp(pattern.data())) return false;
  g_base = pattern;
  g_tree = g_base + "/tree";
  if (mkdir(g_tree.c_str(), 0755) != 0) return false;
  char name[64];
  for (int f = 0; f < kFolders; ++f) {
    std::string folder = g_tree + "/shot" + std::to_string(f) + "/frames";
    std::filesystem::create_directories(folder);
    for (int i = 0; i < kFilesPerFolder; ++i) {
      std::snprintf(name, sizeof name, "/beauty.%04d.exr", i);
      int fd = ::open((folder + name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (fd < 0) return false;
      ::close(fd);
    }
  }
  return true;
}

void BM_FindTypeFWcL(benchmark::State& state) {
  std::string command = "find '" + g_tree + "' -type f | wc -l";
  for (auto _ : state) {
    FILE* pipe = popen(command.c_str(), "r");
    unsigned long lines = 0;
    if (!pipe || std::fscanf(pipe, "%lu", &lines) != 1) state.SkipWithError("find failed");
    if (pipe) pclose(pipe);
    if (lines != kFiles) state.SkipWithError("find counted something else");
  }
}

void BM_SyncListCreate(benchmark::State& state) {
  std::u16string root;
  hlvUtf8ToUtf16(g_tree.data(), g_tree.size(), &root);
  for (auto _ : state) {
    CStore store;
    const char16_t* list = zqvCloudUdmSyncListCreate(root.c_str(), &store);
    // A null list counts as empty text: zero newlines differ from kFiles, so the run is reported
    // as an error.
    std::u16string_view text = list ? list : u"";
    if (static_cast<size_t>(std::count(text.begin(), text.end(), u'\n')) != kFiles)
      state.SkipWithError("the list holds something else");
  }
}

// The walk alone, as the builder runs it.
void BM_DirScanToQueue(benchmark::State& state) {
  std::u16string root;
  hlvUtf8ToUtf16(g_tree.data(), g_tree.size(), &root);
  for (auto _ : state) {
    hlvFileQueue queue;
    if (hlvDirScanToQueue(root, queue, true, false) != kFiles) state.SkipWithError("the walk counted something else");
  }
}

// Real time is needed because find and wc work in child processes, whose CPU time is not this
// process's. All three share the millisecond unit, so their times can be divided directly.
BENCHMARK(BM_DirScanToQueue)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_FindTypeFWcL)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_SyncListCreate)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

// Prints as the console reporter does and keeps the time of each iteration run that had no error.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs)
      if (!run.error_occurred && run.run_type == Run::RT_Iteration)
        times[run.benchmark_name()] = run.GetAdjustedRealTime();
  }
  // Matches by prefix because the library appends options such as the minimum time to the
  // registered name. Returns 0 when no run was kept, which main takes as failure.
  double time(const std::string& prefix) const {
    for (const auto& [name, ms] : times)
      if (name.rfind(prefix, 0) == 0) return ms;
    return 0;
  }
  std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (!makeTree()) {
    std::fprintf(stderr, "cannot build the benchmark tree\n");
    return 1;
  }
  // The list builder's machine-wide lock lives below the base folder.
  hlvSettingsSetHome((g_base + "/home").c_str());
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::error_code ignored;
  std::filesystem::remove_all(g_base, ignored);

  double find = reporter.time("BM_FindTypeFWcL");
  double list = reporter.time("BM_SyncListCreate");
  if (find <= 0 || list <= 0) return 1;
  // Below 1 the list is the faster: 150 ms against 200 ms prints 0.75x.
  std::printf("\nSync list of %zu files: %.1f ms, find -type f | wc -l: %.1f ms, ratio %.2fx (goal within 1x)\n",
              kFiles, list, find, list / find);
  benchSummary("sync list of 100,000 files, time", "find -type f | wc -l", list / find, "<= 1");
  benchmark::Shutdown();
  return 0;
}
