// The 3ds Max page's working-folder search in a 100,000-file project whose
// target folder lies deep and is the last folder reached, against
// `find PROJECT -type d -name NAME -print -quit` in the same run (goal:
// within 2x).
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
#include "kestrin/pages/working_path.h"

namespace {

constexpr int kFolders = 100;
constexpr int kFilesPerFolder = 1000;
constexpr int kDepth = 12;
const char kTarget[] = "maps";

std::string g_project, g_expected;

bool makeFile(const std::string& path) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

// 100 shot folders of 1,000 files each; the target lies at the end of a
// chain of folders below each of them, but only the last one listed holds
// it, so that both searches walk the whole project first.
bool makeProject() {
  g_project = benchMakeTempFolder("vantrel-bench-working-path");
  if (g_project.empty()) return false;
  char name[64];
  for (int f = 0; f < kFolders; ++f) {
    std::string folder = g_project + "/shot" + std::to_string(f);
    if (mkdir(folder.c_str(), 0755) != 0) return false;
    for (int i = 0; i < kFilesPerFolder; ++i) {
      std::snprintf(name, sizeof name, "/beauty.%04d.exr", i);
      if (!makeFile(folder + name)) return false;
    }
    std::string deep = folder;
    for (int d = 0; d < kDepth; ++d) {
      deep += "/level" + std::to_string(d);
      if (mkdir(deep.c_str(), 0755) != 0) return false;
    }
  }
  return true;
}

// The deep chain of the shot folder find reaches last gets the target.
bool placeTarget() {
  std::string command = "find '" + g_project + "' -mindepth 1 -maxdepth 1 -type d";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return false;
  char line[4096];
  std::string last;
  while (std::fgets(line, sizeof line, pipe)) last = line;
  pclose(pipe);
  if (last.empty()) return false;
  last.pop_back();
  std::string deep = last;
  for (int d = 0; d < kDepth; ++d) deep += "/level" + std::to_string(d);
  deep += std::string("/") + kTarget;
  if (mkdir(deep.c_str(), 0755) != 0) return false;
  g_expected = deep.substr(g_project.size());
  return true;
}

void BM_FindQuit(benchmark::State& state) {
  std::string command = "find '" + g_project + "' -type d -name " + kTarget + " -print -quit";
  for (auto _ : state) {
    FILE* pipe = popen(command.c_str(), "r");
    char line[4096] = "";
    if (!pipe || !std::fgets(line, sizeof line, pipe)) state.SkipWithError("find failed");
    if (pipe) pclose(pipe);
    if (std::string(line) != g_project + g_expected + "\n") state.SkipWithError("find found something else");
  }
}

void BM_WorkingPath(benchmark::State& state) {
  for (auto _ : state) {
    std::string found = pageFindWorkingPath(g_project, kTarget);
    if (found != g_expected) state.SkipWithError("the search found something else");
  }
}

BENCHMARK(BM_FindQuit)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_WorkingPath)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  RatioReporter() : ConsoleReporter(benchConsoleOptions()) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs)
      if (!run.error_occurred && run.run_type == Run::RT_Iteration)
        times[run.benchmark_name().substr(0, run.benchmark_name().find('/'))] = run.GetAdjustedRealTime();
  }
  std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (!makeProject() || !placeTarget()) {
    std::fprintf(stderr, "cannot build the benchmark project\n");
    return 1;
  }
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::error_code ignored;
  std::filesystem::remove_all(g_project, ignored);
  const double find = reporter.times["BM_FindQuit"], ours = reporter.times["BM_WorkingPath"];
  if (find <= 0 || ours <= 0) return 1;
  std::printf("\nWorking folder %s (find: %.1f ms, ours: %.1f ms, ratio %.2fx, goal within 2x)\n", g_expected.c_str(),
              find, ours, ours / find);
  benchSummary("working-path search, time", "find -type d -name -print -quit", ours / find, "<= 2");
  benchmark::Shutdown();
  return 0;
}
