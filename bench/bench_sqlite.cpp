// The SQLite table layer against bare SQLite in the same run:
//  - 100,000 upserts of a six-column hash-cache row: through the layer (as
//    hlvSqliteTableInsert and as row objects with the write-back thread)
//    against one prepared statement stepped in a loop inside one transaction;
//    a row object reads its row before it is changed, so the row upserts'
//    peer reads each key by a prepared SELECT before it upserts it;
//  - 100,000 key lookups: hlvSqliteTableKeyExists against a prepared SELECT.
// Prints each layer figure as a share of the bare speed (goal: at least 0.5
// for the upserts).
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "halvex/container/container.h"
#include "halvex/util/sqlite/sqlite.h"

namespace {

constexpr int kRows = 100000;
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
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) unlink((path + suffix).c_str());
  return path;
}

std::map<std::string, double> seconds;  // best time of each benchmark

void record(const std::string& name, double elapsed) {
  auto it = seconds.find(name);
  if (it == seconds.end() || elapsed < it->second) seconds[name] = elapsed;
}

double now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

sqlite3* bareOpen(const std::string& path) {
  sqlite3* db = nullptr;
  sqlite3_open(path.c_str(), &db);
  sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA temp_store=MEMORY;", nullptr, nullptr,
               nullptr);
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

void BM_BareUpsert(benchmark::State& state) {
  for (auto _ : state) {
    sqlite3* db = bareOpen(scratchPath("bare.db"));
    sqlite3_stmt* stmt = prepareUpsert(db);
    double start = now();
    sqlite3_exec(db, "BEGIN;", nullptr, nullptr, nullptr);
    for (int i = 0; i < kRows; ++i) stepUpsert(stmt, i);
    sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr);
    record("bare upsert", now() - start);
    sqlite3_finalize(stmt);
    sqlite3_close(db);
  }
}

void BM_BareSelectUpsert(benchmark::State& state) {
  for (auto _ : state) {
    sqlite3* db = bareOpen(scratchPath("bare-select.db"));
    sqlite3_stmt* select = nullptr;
    sqlite3_prepare_v2(db, "SELECT Key, Sha1File, PathUtf8, ModTime, Size, LastAccessTime FROM T WHERE Key = ?1;", -1,
                       &select, nullptr);
    sqlite3_stmt* upsert = prepareUpsert(db);
    double start = now();
    sqlite3_exec(db, "BEGIN;", nullptr, nullptr, nullptr);
    for (int i = 0; i < kRows; ++i) {
      sqlite3_bind_text(select, 1, allKeys()[i].c_str(), -1, SQLITE_STATIC);
      while (sqlite3_step(select) == SQLITE_ROW) {
      }
      sqlite3_reset(select);
      stepUpsert(upsert, i);
    }
    sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr);
    record("bare select and upsert", now() - start);
    sqlite3_finalize(select);
    sqlite3_finalize(upsert);
    sqlite3_close(db);
  }
}

void BM_LayerTableInsert(benchmark::State& state) {
  for (auto _ : state) {
    hlvSqliteCtx* ctx = hlvSqliteCtxOpen("BENCH", scratchPath("insert.db").c_str(), HLV_SQLITE_PERFORMANCE);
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
    record("layer insert", now() - start);
  }
}

void BM_LayerRowUpsert(benchmark::State& state) {
  for (auto _ : state) {
    hlvSqliteCtx* ctx = hlvSqliteCtxOpen("BENCH", scratchPath("rows.db").c_str(), HLV_SQLITE_PERFORMANCE);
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
    record("layer row upsert", now() - start);
  }
}

void BM_BareLookup(benchmark::State& state) {
  sqlite3* db = bareOpen(scratchPath("bare.db"));
  sqlite3_exec(db, "BEGIN;", nullptr, nullptr, nullptr);
  for (int i = 0; i < kRows; ++i) {
    std::string sql = "INSERT INTO T (Key) VALUES ('" + allKeys()[i] + "');";
    sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
  }
  sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr);
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(db, "SELECT 1 FROM T WHERE Key = ?1;", -1, &stmt, nullptr);
  for (auto _ : state) {
    double start = now();
    int found = 0;
    for (int i = 0; i < kRows; ++i) {
      sqlite3_bind_text(stmt, 1, allKeys()[i].c_str(), -1, SQLITE_STATIC);
      found += sqlite3_step(stmt) == SQLITE_ROW;
      sqlite3_reset(stmt);
    }
    benchmark::DoNotOptimize(found);
    record("bare lookup", now() - start);
  }
  sqlite3_finalize(stmt);
  sqlite3_close(db);
}

void BM_LayerLookup(benchmark::State& state) {
  hlvSqliteCtx* ctx = hlvSqliteCtxOpen("BENCH", scratchPath("lookup.db").c_str(), HLV_SQLITE_PERFORMANCE);
  hlvSqliteTable* table = hlvSqliteTableOpen(ctx, "T", layout, 0);
  for (int i = 0; i < kRows; ++i) {
    HLV_CONTAINER* row = layout();
    hlvContainerSet(row, kKey, allKeys()[i].c_str());
    hlvSqliteTableInsert(table, row);
    hlvContainerFree(row);
  }
  for (auto _ : state) {
    double start = now();
    int found = 0;
    for (int i = 0; i < kRows; ++i) found += hlvSqliteTableKeyExists(table, allKeys()[i].c_str());
    benchmark::DoNotOptimize(found);
    record("layer lookup", now() - start);
    if (found != kRows) state.SkipWithError("a key was not found");
  }
  hlvSqliteCtxClose(ctx);
}

}  // namespace

BENCHMARK(BM_BareUpsert)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareSelectUpsert)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LayerTableInsert)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LayerRowUpsert)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareLookup)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LayerLookup)->Iterations(3)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  auto share = [](const char* layer, const char* bare, const char* goal) {
    if (!seconds.count(layer) || !seconds.count(bare)) return;
    double ratio = seconds[bare] / seconds[layer];
    std::printf("%-18s %8.1f ms   %-12s %8.1f ms   layer speed / bare speed = %.2f\n", layer, seconds[layer] * 1e3,
                bare, seconds[bare] * 1e3, ratio);
    benchSummary(std::string("100,000 rows: ") + layer + ", rate", bare, ratio, goal);
  };
  std::printf("\n100,000 rows, best of 3:\n");
  share("layer insert", "bare upsert", ">= 0.5");
  share("layer row upsert", "bare select and upsert", ">= 0.5");
  share("layer row upsert", "bare upsert", "-");
  share("layer lookup", "bare lookup", "-");
  std::printf("goal: the upserts at least 0.50 of the bare speed\n");
  if (!scratchFolder().empty()) std::system(("rm -rf '" + scratchFolder() + "'").c_str());
  return 0;
}
