// Emptying the client's marked temporary folder of 100,000 files (100 folders
// of 1,000) at start-up, against `find DIR -mindepth 1 -delete` on an equal
// tree in the same run. Prints both times and the ratio (goal: within 1.5x).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/bench_support.h"
#include "halvex/core/settings.h"
#include "kestrin/shell/settings/temp_folders.h"

namespace {

constexpr int kFolders = 100;
constexpr int kFilesPerFolder = 1000;
constexpr int kRounds = 3;

// An unset or empty TMPDIR falls back to /tmp. mkdtemp writes the final name over the X's in
// `pattern` itself, so the string returned is the folder created; an empty string means failure.
std::string makeTempRoot() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/vantrel-bench-XXXXXX";
  return mkdtemp(pattern.data()) ? pattern : std::string();
}

// `root` must exist and hold no job folders: mkdir fails on an existing one, so each later round
// depends on both sides having emptied their trees.
bool fillTree(const std::string& root) {
  char name[64];
  for (int f = 0; f < kFolders; ++f) {
    std::string folder = root + "/job" + std::to_string(f);
    if (mkdir(folder.c_str(), 0755) != 0) return false;
    for (int i = 0; i < kFilesPerFolder; ++i) {
      std::snprintf(name, sizeof name, "/upload.%04d.part", i);
      int fd = ::open((folder + name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (fd < 0) return false;
      ::close(fd);
    }
  }
  return true;
}

// Elapsed time rather than CPU time, so that disk waits and the work of the separate find process
// count.
double seconds(const std::chrono::steady_clock::time_point& start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main() {
  std::string root = makeTempRoot();
  if (root.empty()) return 1;
  // The base folder is elsewhere, so the temporary folder is one the client may empty.
  hlvSettingsSetHome((root + "/base").c_str());
  const QString ours = QString::fromStdString(root + "/tmp");
  const std::string peer = root + "/copy";
  if (!shellTempFolderPrepare(ours, true) || mkdir(peer.c_str(), 0755) != 0) return 1;

  double bestOurs = 1e30, bestPeer = 1e30;
  for (int round = 0; round < kRounds; ++round) {
    // Both trees are filled before either clock starts, which keeps file creation out of both
    // times.
    if (!fillTree(ours.toStdString()) || !fillTree(peer)) return 1;
    auto start = std::chrono::steady_clock::now();
    long removed = shellTempFolderEmpty(ours);
    bestOurs = std::min(bestOurs, seconds(start));
    // Folders count as entries too: 100 + 100 * 1000 = 100,100. Any other count ends the run
    // before a ratio is printed.
    if (removed != kFolders + kFolders * kFilesPerFolder) {
      std::fprintf(stderr, "emptied %ld entries\n", removed);
      return 1;
    }
    start = std::chrono::steady_clock::now();
    // -mindepth 1 spares the peer folder itself, which the next round fills again. The time
    // includes starting the shell and find.
    if (std::system(("find '" + peer + "' -mindepth 1 -delete").c_str()) != 0) return 1;
    bestPeer = std::min(bestPeer, seconds(start));
  }
  std::system(("rm -rf '" + root + "'").c_str());
  std::printf("empty marked temp folder (100,000 files): %.3f s, find -mindepth 1 -delete: %.3f s\n", bestOurs,
              bestPeer);
  // Each side's best time may come from a different round.
  benchSummary("emptying a 100,000-file temp folder, time", "find DIR -mindepth 1 -delete", bestOurs / bestPeer,
               "<= 1.5");
  return 0;
}
