// The SQLite table layer against bare SQLite in the same run:
//  - 100,000 upserts of a six-column hash-cache row: through the layer (as
//    hlvSqliteTableInsert and as row objects with the write-back thread)
//    against one prepared statement stepped in a loop inside one transaction;
//    a row object reads its row before it is changed, so the row upserts'
//    peer reads each key by a prepared SELECT before it upserts it; the
//    layer's write-back thread commits once per write-back delay while rows
//    keep coming, and that peer commits as often (its run with one commit at
//    the end is shown as information);
//  - 100,000 key lookups: hlvSqliteTableKeyExists against a prepared SELECT.
// Prints each layer figure as a share of the bare speed (goal: at least 0.5
// for the upserts): the best times of rounds that run both sides, each side
// first in turn. Both sides run under the same pragmas (the layer's, its page
// cache included) and are timed up to their database's close, with the syncs
// that brings.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "halvex/container/container.h"
#include "halvex/core/settings.h"
#include "halvex/util/sqlite/sqlite.h"

namespace {

constexpr int kRows = 100000;
// Rounds of each comparison, each side first in turn; the figures are the
// best time of each side.
constexpr int kRounds = 5;
constexpr HLV_CONTAINER_OID kKey = 0x70000, kSha1File = 0x70001, kPathUtf8 = 0x60002, kModTime = 0x10003,
                            kSize = 0xA0004, kLastAccessTime = 0x10005;
const HLV_CONTAINER_FIELD kFields[] = {
    {kKey, "Key", 16},        {kSha1File, "Sha1File", 64}, {kPathUtf8, "PathUtf8", 0},
    {kModTime, "ModTime", 0}, {kSize, "Size", 0},          {kLastAccessTime, "LastAccessTime", 0},
};
const HLV_CONTAINER_LAYOUT kLayout = {"UDM_SYNC_CLIENT_FILE", 0, kFields, std::size(kFields)};
HLV_CONTAINER* layout() { return hlvContainerCreateLayout(&kLayout); }

std::vector<std::string> keys() {
  std::vector<std::string> out;
  out.reserve(kRows);
  char key[48];
  for (int i = 0; i < kRows; ++i) {
    std::snprintf(key, sizeof key, "%040X", static_cast<unsigned>(i * 2654435761u));
    out.push_back(key);
  }
  return out;
}
const std::vector<std::string>& allKeys() {
  static const std::vector<std::string> k = keys();
  return k;
}
const char kSha[] = "DA39A3EE5E6B4B0D3255BFEF95601890AFD80709";
const char kPath[] = "/projects/shot_010/textures/wall_diffuse.exr";

const std::string& scratchFolder() {
  static std::string folder = benchMakeTempFolder("bench_sqlite");
  return folder;
}

std::string scratchPath(const char* name) {
  const std::string& folder = scratchFolder();
  std::string path = folder + "/" + name;
  benchRemoveDatabase(path);
  return path;
}

double now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Removes the database's files and settles the disk, so that neither side's
// run meets the writeback or the deletes of the run before it.
std::string freshPath(const char* name) {
  std::string path = scratchPath(name);
  benchSettleDisk(scratchFolder());
  return path;
}

// The pragmas of the layer (HLV_SQLITE_PERFORMANCE), so that both sides pay
// the same syncs and keep the same pages in memory.
sqlite3* bareOpen(const std::string& path) {
  sqlite3* db = nullptr;
  sqlite3_open(path.c_str(), &db);
  const std::string pragmas = "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA temp_store=MEMORY; "
                              "PRAGMA cache_size=-" +
                              std::to_string(hlvSettingInt(HLV_SETTING_UTIL_SQLITE_CACHE_KIB)) + ";";
  sqlite3_exec(db, pragmas.c_str(), nullptr, nullptr, nullptr);
  sqlite3_exec(db,
               "CREATE TABLE IF NOT EXISTS T (Key TEXT COLLATE NOCASE PRIMARY KEY NOT NULL, Sha1File TEXT, PathUtf8 "
               "BLOB, ModTime INTEGER, Size INTEGER, LastAccessTime INTEGER);"
               "CREATE INDEX IF NOT EXISTS T_Sha1File_index ON T (Sha1File);",
               nullptr, nullptr, nullptr);
  return db;
}

sqlite3_stmt* prepareUpsert(sqlite3* db) {
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(db,
                     "INSERT INTO T (Key, Sha1File, PathUtf8, ModTime, Size, LastAccessTime) VALUES (?1,?2,?3,?4,?5,?6) "
                     "ON CONFLICT(Key) DO UPDATE SET Sha1File=excluded.Sha1File, PathUtf8=excluded.PathUtf8, "
                     "ModTime=excluded.ModTime, Size=excluded.Size, LastAccessTime=excluded.LastAccessTime;",
                     -1, &stmt, nullptr);
  return stmt;
}

// The upsert of row i's values.
void stepUpsert(sqlite3_stmt* stmt, int i) {
  sqlite3_bind_text(stmt, 1, allKeys()[i].c_str(), -1, SQLITE_STATIC);
  sqlite3_bind_text(stmt, 2, kSha, -1, SQLITE_STATIC);
  sqlite3_bind_blob(stmt, 3, kPath, sizeof kPath, SQLITE_STATIC);
  sqlite3_bind_int64(stmt, 4, 1700000000 + i);
  sqlite3_bind_int64(stmt, 5, static_cast<int64_t>(i) * 4096);
  sqlite3_bind_int64(stmt, 6, 1700000000);
  sqlite3_step(stmt);
  sqlite3_reset(stmt);
}

// Each run below starts on a fresh file, opened outside the time, and is
// timed up to its database's close: the last commit, the copy of the WAL back
// into the database with its syncs and the WAL's removal, on both sides.

double bareUpsert() {
  sqlite3* db = bareOpen(freshPath("bare.db"));
  sqlite3_stmt* stmt = prepareUpsert(db);
  double start = now();
  sqlite3_exec(db, "BEGIN;", nullptr, nullptr, nullptr);
  for (int i = 0; i < kRows; ++i) stepUpsert(stmt, i);
  sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr);
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  return now() - start;
}

// `commitEvery`: seconds between commits, as the layer's write-back keeps
// them while rows come; 0 commits once, at the end.
double bareSelectUpsertCommitting(double commitEvery) {
  sqlite3* db = bareOpen(freshPath("bare-select.db"));
  sqlite3_stmt* select = nullptr;
  sqlite3_prepare_v2(db, "SELECT Key, Sha1File, PathUtf8, ModTime, Size, LastAccessTime FROM T WHERE Key = ?1;", -1,
                     &select, nullptr);
  sqlite3_stmt* upsert = prepareUpsert(db);
  double start = now(), lastCommit = start;
  sqlite3_exec(db, "BEGIN;", nullptr, nullptr, nullptr);
  for (int i = 0; i < kRows; ++i) {
    sqlite3_bind_text(select, 1, allKeys()[i].c_str(), -1, SQLITE_STATIC);
    while (sqlite3_step(select) == SQLITE_ROW) {
    }
    sqlite3_reset(select);
    stepUpsert(upsert, i);
    if (commitEvery > 0 && now() - lastCommit >= commitEvery) {
      sqlite3_exec(db, "COMMIT; BEGIN;", nullptr, nullptr, nullptr);
      lastCommit = now();
    }
  }
  sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr);
  sqlite3_finalize(select);
  sqlite3_finalize(upsert);
  sqlite3_close(db);
  return now() - start;
}

double bareSelectUpsert() { return bareSelectUpsertCommitting(0); }

// The layer stores released rows within its write-back delay, so it commits
// every that many milliseconds while rows keep coming; this peer does too.
double bareSelectUpsertAsWriteBack() {
  return bareSelectUpsertCommitting(hlvSettingInt(HLV_SETTING_UTIL_SQLITE_WRITEBACK_MS) / 1000.0);
}

double layerTableInsert() {
  hlvSqliteCtx* ctx = hlvSqliteCtxOpen("BENCH", freshPath("insert.db").c_str(), HLV_SQLITE_PERFORMANCE);
  hlvSqliteTable* table = hlvSqliteTableOpen(ctx, "T", layout, 0);
  double start = now();
  // One container filled anew for each row, as a caller walking files does.
  HLV_CONTAINER* row = layout();
  for (int i = 0; i < kRows; ++i) {
    hlvContainerSet(row, kKey, allKeys()[i].c_str());
    hlvContainerSet(row, kSha1File, kSha);
    hlvContainerBinarySet(row, kPathUtf8, kPath, sizeof kPath);
    hlvContainerSet(row, kModTime, 1700000000u + i);
    hlvContainerSetUint64(row, kSize, static_cast<uint64_t>(i) * 4096);
    hlvContainerSet(row, kLastAccessTime, 1700000000u);
    hlvSqliteTableInsert(table, row);
  }
  hlvContainerFree(row);
  hlvSqliteCtxClose(ctx);  // includes the last commit
  return now() - start;
}

double layerRowUpsert() {
  hlvSqliteCtx* ctx = hlvSqliteCtxOpen("BENCH", freshPath("rows.db").c_str(), HLV_SQLITE_PERFORMANCE);
  hlvSqliteTable* table = hlvSqliteTableOpen(ctx, "T", layout, 0);
  double start = now();
  for (int i = 0; i < kRows; ++i) {
    hlvSqliteRow* row = hlvSqliteRowGet(table, allKeys()[i].c_str());
    hlvSqliteRowSetStr(row, kSha1File, kSha);
    hlvContainerBinarySet(hlvSqliteRowContainer(row), kPathUtf8, kPath, sizeof kPath);
    hlvSqliteRowSetUint(row, kModTime, 1700000000u + i);
    hlvSqliteRowSetValue(row, kSize, static_cast<uint64_t>(i) * 4096);
    hlvSqliteRowSetUint(row, kLastAccessTime, 1700000000u);
    hlvSqliteRowRelease(row);
  }
  hlvSqliteCtxClose(ctx);  // waits for the write-back thread's last batch
  return now() - start;
}

// Lookups of every key in tables filled beforehand (no disk in the time).
BenchRounds lookupRounds() {
  sqlite3* db = bareOpen(freshPath("bare-lookup.db"));
  sqlite3_exec(db, "BEGIN;", nullptr, nullptr, nullptr);
  for (int i = 0; i < kRows; ++i) {
    std::string sql = "INSERT INTO T (Key) VALUES ('" + allKeys()[i] + "');";
    sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
  }
  sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr);
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(db, "SELECT 1 FROM T WHERE Key = ?1;", -1, &stmt, nullptr);
  hlvSqliteCtx* ctx = hlvSqliteCtxOpen("BENCH", freshPath("lookup.db").c_str(), HLV_SQLITE_PERFORMANCE);
  hlvSqliteTable* table = hlvSqliteTableOpen(ctx, "T", layout, 0);
  for (int i = 0; i < kRows; ++i) {
    HLV_CONTAINER* row = layout();
    hlvContainerSet(row, kKey, allKeys()[i].c_str());
    hlvSqliteTableInsert(table, row);
    hlvContainerFree(row);
  }
  auto bare = [&] {
    double start = now();
    int found = 0;
    for (int i = 0; i < kRows; ++i) {
      sqlite3_bind_text(stmt, 1, allKeys()[i].c_str(), -1, SQLITE_STATIC);
      found += sqlite3_step(stmt) == SQLITE_ROW;
      sqlite3_reset(stmt);
    }
    benchmark::DoNotOptimize(found);
    return found == kRows ? now() - start : -1;
  };
  auto ours = [&] {
    double start = now();
    int found = 0;
    for (int i = 0; i < kRows; ++i) found += hlvSqliteTableKeyExists(table, allKeys()[i].c_str());
    return found == kRows ? now() - start : -1;
  };
  BenchRounds rounds = benchAlternate(kRounds, ours, bare, "100,000 lookups, layer / bare");
  hlvSqliteCtxClose(ctx);
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  return rounds;
}

}  // namespace

int main() {
  BenchRounds insert =
      benchAlternate(kRounds, layerTableInsert, bareUpsert, "100,000 rows, layer insert / bare upsert");
  BenchRounds rows = benchAlternate(kRounds, layerRowUpsert, bareSelectUpsertAsWriteBack,
                                    "100,000 rows, layer row upsert / bare select and upsert, commits as the layer's");
  BenchRounds rowsOneCommit = benchAlternate(kRounds, layerRowUpsert, bareSelectUpsert,
                                             "100,000 rows, layer row upsert / bare select and upsert, one commit");
  BenchRounds lookups = lookupRounds();
  int failed = 0;
  auto share = [&](const BenchRounds& layer, const char* name, const BenchRounds& bare, const char* bareName,
                   const char* goal) {
    if (!layer.ok() || !bare.ok()) {
      std::fprintf(stderr, "%s: a run failed\n", name);
      ++failed;
      return;
    }
    double ratio = bare.peerBest() / layer.oursBest();
    std::printf("%-18s %8.1f ms   %-22s %8.1f ms   layer speed / bare speed = %.2f (of the medians %.2f)\n", name,
                layer.oursBest() * 1e3, bareName, bare.peerBest() * 1e3, ratio,
                bare.peerMedian() / layer.oursMedian());
    benchSummary(std::string("100,000 rows: ") + name + ", rate, best of " + std::to_string(kRounds) + " rounds",
                 bareName, ratio, goal);
  };
  for (const BenchRounds* rounds : {&insert, &rows, &rowsOneCommit, &lookups}) rounds->print();
  std::printf("\n100,000 rows, bests of %d alternating rounds:\n", kRounds);
  share(insert, "layer insert", insert, "bare upsert", ">= 0.5");
  share(rows, "layer row upsert", rows, "bare select and upsert, a commit every write-back delay", ">= 0.5");
  share(rowsOneCommit, "layer row upsert", rowsOneCommit, "bare select and upsert, one commit", "-");
  share(rows, "layer row upsert", insert, "bare upsert", "-");
  share(lookups, "layer lookup", lookups, "bare lookup", "-");
  std::printf("goal: the upserts at least 0.50 of the bare speed\n");
  if (!scratchFolder().empty()) std::system(("rm -rf '" + scratchFolder() + "'").c_str());
  return failed ? 1 : 0;
}
