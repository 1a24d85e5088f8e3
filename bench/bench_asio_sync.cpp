// The project sync's file check over a 100,000-file tree: the first check
// hashes every file on all hardware threads and fills the hash table; the
// second finds every file unchanged and reads only stat and the table.
// Baselines in the same run: `find | xargs -P<threads> sha1sum` for the
// first, `find | wc -l` for the second. Prints both ratios.
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_support.h"
#include "cloudapi/asio_control/control.h"
#include "halvex/util/paths/dir_scan.h"
#include "halvex/util/sqlite/sqlite.h"
#include "halvex/util/sync/machine.h"
#include "tarvelon/layouts/udm_records.h"

namespace {

constexpr int kFiles = 100000;

double seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

double timeCommand(const std::string& command) {
  auto start = std::chrono::steady_clock::now();
  if (std::system(command.c_str()) != 0) std::fprintf(stderr, "baseline failed: %s\n", command.c_str());
  return seconds(start);
}

void makeTree(const std::string& root) {
  std::mt19937_64 random(7);
  std::vector<char> bytes(16384);
  for (auto& b : bytes) b = static_cast<char>(random());
  for (int i = 0; i < kFiles; ++i) {
    std::string folder = root + "/d" + std::to_string(i / 1000) + "/e" + std::to_string((i / 100) % 10);
    if (i % 100 == 0) std::filesystem::create_directories(folder);
    std::string path = folder + "/f" + std::to_string(i) + ".bin";
    FILE* file = std::fopen(path.c_str(), "wb");
    size_t size = 512 + random() % 8192;
    std::fwrite(bytes.data() + (random() % 4096), 1, size, file);
    std::fclose(file);
  }
}

// One check as a sync run does it: the scan feeds the hashing threads.
double syncCheck(hlvSqliteTable* table, const std::string& root, uint64_t& creates, uint64_t& records) {
  auto start = std::chrono::steady_clock::now();
  cloudAsioControl::QueueEntry entry;
  hlvFileQueue queue;
  cloudAsioControl::hashMap pending;
  std::atomic<uint64_t> taken{0};
  std::u16string wideRoot(root.begin(), root.end());
  std::thread scan([&] { hlvDirScanToQueue(wideRoot, queue, true); });
  cloudAsioControl::hashFiles(table, entry, queue, pending, taken);
  scan.join();
  double took = seconds(start);
  creates = entry.hashCreates;
  records = taken;
  return took;
}

}  // namespace

int main() {
  std::string base = benchMakeTempFolder("bench-asio-sync");
  if (base.empty()) return 1;
  std::string tree = base + "/tree";
  std::printf("making %d files ...\n", kFiles);
  makeTree(tree);
  timeCommand("find '" + tree + "' -type f -print0 | xargs -0 cat > /dev/null");  // page cache

  hlvSqliteCtx* db = hlvSqliteCtxOpen("BENCH", (base + "/tarvelon_asio_sync_client.db").c_str(), 3);
  hlvSqliteTable* table = hlvSqliteTableOpen(db, "ASIO_SYNC_CLIENT_TABLE", tarvelonContainerUdmSyncClientFile, 0);
  unsigned threads = hlvHardwareThreads();

  double sha1sum = timeCommand("find '" + tree + "' -type f -print0 | xargs -0 -P" + std::to_string(threads) +
                               " sha1sum > /dev/null");
  uint64_t creates = 0, records = 0;
  double first = syncCheck(table, tree, creates, records);
  std::printf("first check:  %.3f s (%llu files, %llu hashed) vs sha1sum %.3f s: ratio %.2f (goal <= 1.5)\n", first,
              static_cast<unsigned long long>(records), static_cast<unsigned long long>(creates), sha1sum,
              first / sha1sum);
  benchSummary("first check of 100,000 files, time", "find + xargs -P sha1sum", first / sha1sum, "<= 1.5");

  double count = timeCommand("find '" + tree + "' -type f | wc -l > /dev/null");
  double second = syncCheck(table, tree, creates, records);
  std::printf("second check: %.3f s (%llu files, %llu hashed) vs find|wc %.3f s: ratio %.2f (goal <= 3)\n", second,
              static_cast<unsigned long long>(records), static_cast<unsigned long long>(creates), count,
              second / count);
  benchSummary("unchanged re-check, time", "find + wc -l", second / count, "<= 3");

  hlvSqliteCtxClose(db);
  std::filesystem::remove_all(base);
  return 0;
}
