// The project sync's file check over a 100,000-file tree: the first check
// hashes every file on all hardware threads and stores a row per file in the
// hash table; the second finds every file unchanged and reads only stat and
// the table. Peers in the same run: for the first, `find | xargs
// -P<threads> sha1sum` followed by the sqlite3 shell importing its rows into
// the same table (its schema as our check made it: columns, key collation,
// index; our pragmas), the two timed in sequence (goal: within 0.6x of that
// sum; the ratio to sha1sum alone is information); for the second,
// `find | wc -l`. Both checks run in rounds, each side first in turn, and
// report the median of the rounds' ratios: one sample of each side says as
// much about the neighbours on the machine as about the check.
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
constexpr int kFirstCheckRounds = 5;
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
// file `database` with the table our check made (`schema`, as the shell's .schema wrote
// it): the same pragmas, then one import.
double sqliteImport(const std::string& base, const std::string& schema, const std::string& sums,
                    const std::string& database) {
  const std::string script = base + "/import.sql", rows = base + "/sums.csv";
  benchRemoveDatabase(database);
  FILE* out = std::fopen(script.c_str(), "w");
  if (!out) return -1;
  std::fprintf(out,
               "PRAGMA journal_mode=WAL;\nPRAGMA synchronous=NORMAL;\nPRAGMA temp_store=MEMORY;\n"
               "PRAGMA cache_size=-%lld;\n.read '%s'\n"
               "CREATE TEMP TABLE sums(hash TEXT, path TEXT);\n.import --csv '%s' sums\n"
               "INSERT INTO ASIO_SYNC_CLIENT_TABLE(Key, Sha1File, PathUtf8) SELECT path, hash, path FROM sums;\n",
               static_cast<long long>(hlvSettingInt(HLV_SETTING_UTIL_SQLITE_CACHE_KIB)), schema.c_str(), rows.c_str());
  std::fclose(out);
  benchSettleDisk(base);
  // sha1sum writes "hash  path"; the shell reads CSV.
  return timeCommand("sed 's/  /,/' '" + sums + "' > '" + rows + "' && sqlite3 '" + database + "' < '" + script +
                     "' > /dev/null");
}

// The rows of the table in the database file, as the sqlite3 shell counts
// them; -1 when it cannot tell.
long long countRows(const std::string& database) {
  FILE* shell = popen(("sqlite3 '" + database + "' 'SELECT count(*) FROM ASIO_SYNC_CLIENT_TABLE;'").c_str(), "r");
  if (!shell) return -1;
  long long rows = -1;
  if (std::fscanf(shell, "%lld", &rows) != 1) rows = -1;
  return pclose(shell) == 0 ? rows : -1;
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

// A first check's hash database: a new file, its table made before the
// check's clock starts, as the control opens its table at start-up.
struct hashDatabase {
  std::string path;
  hlvSqliteCtx* db = nullptr;
  hlvSqliteTable* table = nullptr;

  bool open(const std::string& file) {
    close();
    path = file;
    benchRemoveDatabase(path);
    db = hlvSqliteCtxOpen("BENCH", path.c_str(), 3);
    table = db ? hlvSqliteTableOpen(db, "ASIO_SYNC_CLIENT_TABLE", tarvelonContainerUdmSyncClientFile, 0) : nullptr;
    return table != nullptr;
  }
  void close() {
    if (db) hlvSqliteCtxClose(db);
    db = nullptr;
    table = nullptr;
  }
  void remove() {
    close();
    if (!path.empty()) benchRemoveDatabase(path);
  }
};

}  // namespace

int main() {
  std::string base = benchMakeTempFolder("bench-asio-sync");
  if (base.empty()) return 1;
  std::string tree = base + "/tree";
  std::printf("making %d files ...\n", kFiles);
  makeTree(tree);
  timeCommand("find '" + tree + "' -type f -print0 | xargs -0 cat > /dev/null");  // page cache

  unsigned threads = hlvHardwareThreads();
  const std::string sums = base + "/sums.txt", schema = base + "/schema.sql", peerDatabase = base + "/peer.db";

  // Each round: ours on a new, empty database; the peer hashing into a new
  // sums file and importing into a new database. The re-checks then run on
  // the last round's database.
  hashDatabase ours;
  uint64_t creates = 0, records = 0;
  std::vector<double> sha1sums, imports;
  auto firstCheck = [&]() -> double {
    ours.remove();
    if (!ours.open(base + "/tarvelon_asio_sync_client-" + std::to_string(sha1sums.size()) + ".db")) return -1;
    benchSettleDisk(base);
    double took = syncCheck(ours.table, tree, creates, records);
    uint64_t stored = hlvSqliteTableCount(ours.table);
    if (records != kFiles || creates != kFiles || stored != kFiles) {
      std::fprintf(stderr, "first check: %llu files taken, %llu hashed, %llu rows stored of %d\n",
                   static_cast<unsigned long long>(records), static_cast<unsigned long long>(creates),
                   static_cast<unsigned long long>(stored), kFiles);
      return -1;
    }
    return took;
  };
  auto firstPeer = [&]() -> double {
    // The table as our check made it, indexes included.
    if (!std::filesystem::exists(schema)) timeCommand("sqlite3 '" + ours.path + "' .schema > '" + schema + "'");
    std::filesystem::remove(sums);
    benchSettleDisk(base);
    double hashing = timeCommand("find '" + tree + "' -type f -print0 | xargs -0 -P" + std::to_string(threads) +
                                 " sha1sum > '" + sums + "'");
    double import = sqliteImport(base, schema, sums, peerDatabase);
    sha1sums.push_back(hashing);
    imports.push_back(import);
    long long stored = countRows(peerDatabase);
    if (import < 0 || stored != kFiles) {
      std::fprintf(stderr, "first check's peer: %lld rows stored of %d\n", stored, kFiles);
      return -1;
    }
    return hashing + import;
  };
  BenchRounds first;
  std::vector<double> firstRatios, sha1sumRatios;
  for (int round = 0; round < kFirstCheckRounds; ++round) {
    bool oursFirst = first.ours.size() % 2 == 0;
    if (!first.run(firstCheck, firstPeer)) {
      ours.close();
      std::filesystem::remove_all(base);
      return 1;
    }
    double took = first.ours.back(), hashing = sha1sums.back(), import = imports.back();
    firstRatios.push_back(took / (hashing + import));
    sha1sumRatios.push_back(took / hashing);
    std::printf("first check:  %.3f s (%llu files, %llu hashed, %s first) vs sha1sum %.3f s + sqlite3 import %.3f s: "
                "ratio %.2f (%.2f of sha1sum alone)\n",
                took, static_cast<unsigned long long>(records), static_cast<unsigned long long>(creates),
                oursFirst ? "ours" : "peer", hashing, import, firstRatios.back(), sha1sumRatios.back());
    std::fflush(stdout);
  }
  double firstRatio = benchMedian(firstRatios);
  std::printf("first check: median ratio %.2f of %d rounds (goal <= 0.6; %.2f of sha1sum alone); ours median %.3f s, "
              "sha1sum %.3f s, import %.3f s\n",
              firstRatio, kFirstCheckRounds, benchMedian(sha1sumRatios), first.oursMedian(), benchMedian(sha1sums),
              benchMedian(imports));
  const std::string firstFigure = "first check of 100,000 files, time, median of " + std::to_string(kFirstCheckRounds) +
                                  " rounds";
  benchSummary(firstFigure, "xargs -P sha1sum, then sqlite3 importing its rows", firstRatio, "<= 0.6");
  benchSummary(firstFigure, "xargs -P sha1sum alone", benchMedian(sha1sumRatios));

  // A re-check takes a fifth of a second: one sample of each side says more
  // about the neighbours than about the check, so the figure is the median
  // of rounds in which each side goes first in turn.
  std::vector<double> ratios;
  for (int round = 0; round < kRecheckRounds; ++round) {
    double counted = 0, second = 0;
    auto count = [&] { counted = timeCommand("find '" + tree + "' -type f | wc -l > /dev/null"); };
    auto recheck = [&] { second = syncCheck(ours.table, tree, creates, records); };
    benchBothInTurn(round, recheck, count);
    std::printf("second check: %.3f s (%llu files, %llu hashed) vs find|wc %.3f s: ratio %.2f\n", second,
                static_cast<unsigned long long>(records), static_cast<unsigned long long>(creates), counted,
                second / counted);
    ratios.push_back(second / counted);
  }
  double ratio = benchMedian(ratios);
  std::printf("unchanged re-check: median ratio %.2f of %d rounds (goal <= 1.5)\n", ratio, kRecheckRounds);
  benchSummary("unchanged re-check, time, median of " + std::to_string(kRecheckRounds) + " rounds", "find + wc -l",
               ratio, "<= 1.5");

  ours.close();
  std::filesystem::remove_all(base);
  return 0;
}
