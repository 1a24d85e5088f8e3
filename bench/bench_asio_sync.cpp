// The project sync's file check over a 100,000-file tree: the first check
// hashes every file on all hardware threads and stores a row per file in the
// hash table; the second finds every file unchanged and reads only stat and
// the table. Peers in the same run: for the first, `find | xargs
// -P<threads> sha1sum` followed by the sqlite3 shell importing its rows into
// the same table (its schema as our check made it: columns, key collation,
// index; our pragmas), the two timed in sequence (goal: within 0.6x of that
// sum; the ratio to sha1sum alone is information); for the second,
// `find | wc -l`.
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
#include "halvex/core/settings.h"
#include "cloudapi/asio_control/control.h"
#include "halvex/util/paths/dir_scan.h"
#include "halvex/util/sqlite/sqlite.h"
#include "halvex/util/sync/machine.h"
#include "tarvelon/layouts/udm_records.h"

namespace {

constexpr int kFiles = 100000;
constexpr int kRecheckRounds = 5;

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

// The sqlite3 shell storing sha1sum's rows (hash, path) in a fresh database
// with the table our check made: the same pragmas, then one import.
double sqliteImport(const std::string& base, const std::string& ourDatabase, const std::string& sums) {
  const std::string script = base + "/import.sql", rows = base + "/sums.csv", database = base + "/peer.db";
  timeCommand("sqlite3 '" + ourDatabase + "' .schema > '" + base + "/schema.sql'");
  FILE* out = std::fopen(script.c_str(), "w");
  if (!out) return -1;
  std::fprintf(out,
               "PRAGMA journal_mode=WAL;\nPRAGMA synchronous=NORMAL;\nPRAGMA temp_store=MEMORY;\n"
               "PRAGMA cache_size=-%lld;\n.read '%s/schema.sql'\n"
               "CREATE TEMP TABLE sums(hash TEXT, path TEXT);\n.import --csv '%s' sums\n"
               "INSERT INTO ASIO_SYNC_CLIENT_TABLE(Key, Sha1File, PathUtf8) SELECT path, hash, path FROM sums;\n",
               static_cast<long long>(hlvSettingInt(HLV_SETTING_UTIL_SQLITE_CACHE_KIB)), base.c_str(), rows.c_str());
  std::fclose(out);
  // sha1sum writes "hash  path"; the shell reads CSV.
  return timeCommand("sed 's/  /,/' '" + sums + "' > '" + rows + "' && sqlite3 '" + database + "' < '" + script +
                     "' > /dev/null");
}

// One check as a sync run does it: the scan feeds the hashing threads.
double syncCheck(hlvSqliteTable* table, const std::string& root, uint64_t& creates, uint64_t& records) {
  auto start = std::chrono::steady_clock::now();
  cloudAsioControl::QueueEntry entry;
  hlvFileQueue queue;
  cloudAsioControl::hashMap pending;
  std::atomic<uint64_t> taken{0};
  std::u16string wideRoot(root.begin(), root.end());
  std::thread scan([&] { hlvDirScanToQueue(wideRoot, queue, true, false); });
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

  const std::string ourDatabase = base + "/tarvelon_asio_sync_client.db";
  hlvSqliteCtx* db = hlvSqliteCtxOpen("BENCH", ourDatabase.c_str(), 3);
  hlvSqliteTable* table = hlvSqliteTableOpen(db, "ASIO_SYNC_CLIENT_TABLE", tarvelonContainerUdmSyncClientFile, 0);
  unsigned threads = hlvHardwareThreads();

  const std::string sums = base + "/sums.txt";
  double sha1sum = timeCommand("find '" + tree + "' -type f -print0 | xargs -0 -P" + std::to_string(threads) +
                               " sha1sum > '" + sums + "'");
  uint64_t creates = 0, records = 0;
  double first = syncCheck(table, tree, creates, records);
  double import = sqliteImport(base, ourDatabase, sums);
  if (import < 0) return 1;
  double peer = sha1sum + import;
  std::printf("first check:  %.3f s (%llu files, %llu hashed) vs sha1sum %.3f s + sqlite3 import %.3f s: ratio %.2f "
              "(goal <= 0.6; %.2f of sha1sum alone)\n",
              first, static_cast<unsigned long long>(records), static_cast<unsigned long long>(creates), sha1sum,
              import, first / peer, first / sha1sum);
  benchSummary("first check of 100,000 files, time", "xargs -P sha1sum, then sqlite3 importing its rows",
               first / peer, "<= 0.6");
  benchSummary("first check of 100,000 files, time", "xargs -P sha1sum alone", first / sha1sum);

  // A re-check takes a fifth of a second: one sample of each side says more
  // about the neighbours than about the check, so the figure is the median
  // of rounds in which each side goes first in turn.
  std::vector<double> ratios;
  for (int round = 0; round < kRecheckRounds; ++round) {
    double count = 0, second = 0;
    auto peer = [&] { count = timeCommand("find '" + tree + "' -type f | wc -l > /dev/null"); };
    auto ours = [&] { second = syncCheck(table, tree, creates, records); };
    benchBothInTurn(round, ours, peer);
    std::printf("second check: %.3f s (%llu files, %llu hashed) vs find|wc %.3f s: ratio %.2f\n", second,
                static_cast<unsigned long long>(records), static_cast<unsigned long long>(creates), count,
                second / count);
    ratios.push_back(second / count);
  }
  double ratio = benchMedian(ratios);
  std::printf("unchanged re-check: median ratio %.2f of %d rounds (goal <= 1.5)\n", ratio, kRecheckRounds);
  benchSummary("unchanged re-check, time, median of " + std::to_string(kRecheckRounds) + " rounds", "find + wc -l",
               ratio, "<= 1.5");

  hlvSqliteCtxClose(db);
  std::filesystem::remove_all(base);
  return 0;
}
