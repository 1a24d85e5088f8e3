#include <sys/statfs.h>
#include <utf8.h>

#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "halvex/core/log.h"
#include "halvex/core/settings.h"
#include "halvex/util/sqlite/sqlite_internal.h"
#include "halvex/util/text/strings.h"

namespace {

// WAL needs shared memory between the processes that open the file, which
// network file systems do not give.
bool onNetworkFileSystem(const std::string& path) {
  std::string folder = path.substr(0, path.find_last_of('/') + 1);
  struct statfs info;
  if (statfs(folder.empty() ? "." : folder.c_str(), &info) != 0) return false;
  switch (static_cast<unsigned long>(info.f_type)) {
    case 0x6969:       // NFS
    case 0xFF534D42:   // CIFS
    case 0xFE534D42:   // SMB2
    case 0x517B:       // SMB
    case 0x65735546:   // FUSE (sshfs and the like)
    case 0x01021997:   // 9P
      return true;
    default:
      return false;
  }
}

std::string firstText(sqlite3* db, const char* sql) {
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &raw, nullptr) != SQLITE_OK) return {};
  _hlvSqliteStmt stmt(raw);
  if (sqlite3_step(raw) != SQLITE_ROW) return {};
  const unsigned char* text = sqlite3_column_text(raw, 0);
  return text ? reinterpret_cast<const char*>(text) : "";
}

}  // namespace

// Copies the WAL back into the database on a connection and thread of its
// own, when a commit has left at least as many pages in it as SQLite's own
// automatic checkpoint waits for. That checkpoint would run inside the
// commit, with a sync of the database file, while the caller waits; a
// passive one elsewhere lets readers and writers go on.
struct _hlvSqliteCheckpointer {
  static constexpr int kPages = 1000;

  sqlite3* db = nullptr;
  std::mutex mutex;
  std::condition_variable wake;
  bool wanted = false;
  bool stopping = false;
  std::thread thread;

  ~_hlvSqliteCheckpointer() {
    {
      std::lock_guard<std::mutex> lock(mutex);
      stopping = true;
    }
    wake.notify_all();
    if (thread.joinable()) thread.join();
    sqlite3_close(db);
  }

  void run() {
    for (;;) {
      {
        std::unique_lock<std::mutex> lock(mutex);
        wake.wait(lock, [this] { return stopping || wanted; });
        if (stopping) return;
        wanted = false;
      }
      int rc = sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
      if (rc != SQLITE_OK && rc != SQLITE_BUSY) hlvLogWarn("SQLite: background checkpoint: %s", sqlite3_errmsg(db));
    }
  }

  // Called by SQLite after every commit on the owner's connection.
  static int onCommit(void* self, sqlite3*, const char*, int pages) {
    auto* checkpointer = static_cast<_hlvSqliteCheckpointer*>(self);
    if (pages >= kPages) {
      {
        std::lock_guard<std::mutex> lock(checkpointer->mutex);
        checkpointer->wanted = true;
      }
      checkpointer->wake.notify_one();
    }
    return SQLITE_OK;
  }
};

namespace {

// Without its own connection there is no background checkpoint: SQLite's
// automatic one stays.
void startCheckpointer(hlvSqliteCtx* ctx) {
  auto checkpointer = std::make_unique<_hlvSqliteCheckpointer>();
  if (sqlite3_open_v2(ctx->path.c_str(), &checkpointer->db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) !=
      SQLITE_OK) {
    hlvLogWarn("SQLite %s: no background checkpoint: %s", ctx->handleName.c_str(),
               checkpointer->db ? sqlite3_errmsg(checkpointer->db) : "cannot open");
    return;
  }
  // A connection knows the database is in WAL mode only once it has read it.
  _hlvSqliteExec(checkpointer->db, "SELECT count(*) FROM sqlite_schema;");
  checkpointer->thread = std::thread([raw = checkpointer.get()] { raw->run(); });
  // Replaces the automatic checkpoint.
  sqlite3_wal_hook(ctx->db, &_hlvSqliteCheckpointer::onCommit, checkpointer.get());
  ctx->checkpointer = checkpointer.release();
}

void applyPerformanceSettings(hlvSqliteCtx* ctx) {
  std::string mode = onNetworkFileSystem(ctx->path) ? "" : firstText(ctx->db, "PRAGMA journal_mode=WAL;");
  if (mode != "wal") firstText(ctx->db, "PRAGMA journal_mode=DELETE;");
  if (mode == "wal") startCheckpointer(ctx);
  _hlvSqliteExec(ctx->db, "PRAGMA synchronous=NORMAL;");
  _hlvSqliteExec(ctx->db, "PRAGMA temp_store=MEMORY;");
  int64_t cacheKib = hlvSettingInt(HLV_SETTING_UTIL_SQLITE_CACHE_KIB);
  if (cacheKib > 0) _hlvSqliteExec(ctx->db, "PRAGMA cache_size=-" + std::to_string(cacheKib) + ";");
}

}  // namespace

std::string _hlvSqliteFoldKey(std::string_view key) {
  std::string folded(key);
  for (char& c : folded)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return folded;
}

bool _hlvSqliteIsIdentifier(const std::string& name) {
  if (name.empty() || name.size() > 128 || (name[0] >= '0' && name[0] <= '9')) return false;
  for (char c : name) {
    bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    if (!plain) return false;
  }
  return true;
}

bool _hlvSqliteExec(sqlite3* db, const std::string& sql) {
  char* message = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) == SQLITE_OK) return true;
  hlvLogError("SQLite: %s: %s", sql.c_str(), message ? message : sqlite3_errmsg(db));
  sqlite3_free(message);
  return false;
}

bool _hlvSqliteBegin(hlvSqliteCtx* ctx) {
  if (ctx->inTransaction) return true;
  ctx->inTransaction = _hlvSqliteExec(ctx->db, "BEGIN;");
  return ctx->inTransaction;
}

bool _hlvSqliteCommit(hlvSqliteCtx* ctx) {
  if (!ctx->inTransaction) return true;
  bool built = true;
  for (const auto& create : ctx->indexesToBuild) built = built && _hlvSqliteExec(ctx->db, create);
  ctx->indexesToBuild.clear();
  if (built && _hlvSqliteExec(ctx->db, "COMMIT;")) {
    ctx->inTransaction = false;
    return true;
  }
  hlvLogError("SQLite %s: the last writes are lost", ctx->handleName.c_str());
  _hlvSqliteRollback(ctx);
  return false;
}

void _hlvSqliteRollback(hlvSqliteCtx* ctx) {
  // A failed COMMIT may have ended the transaction already.
  if (!sqlite3_get_autocommit(ctx->db)) _hlvSqliteExec(ctx->db, "ROLLBACK;");
  ctx->inTransaction = false;
  ctx->indexesToBuild.clear();
}

hlvSqliteCtx* hlvSqliteCtxOpen(const char* handleName, const char* path, int flags) {
  if (!path || !*path) {
    hlvLogError("SQLite %s: Empty database path.", handleName ? handleName : "");
    return nullptr;
  }
  auto ctx = std::make_unique<hlvSqliteCtx>();
  ctx->handleName = handleName ? handleName : "";
  ctx->path = path;
  int rc = sqlite3_open_v2(path, &ctx->db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                           nullptr);
  if (rc != SQLITE_OK) {
    hlvLogError("SQLite %s: cannot open %s: %s", ctx->handleName.c_str(), path,
                ctx->db ? sqlite3_errmsg(ctx->db) : sqlite3_errstr(rc));
    sqlite3_close(ctx->db);
    return nullptr;
  }
  sqlite3_busy_timeout(ctx->db, static_cast<int>(hlvSettingInt(HLV_SETTING_UTIL_SQLITE_BUSY_TIMEOUT_MS)));
  sqlite3_extended_result_codes(ctx->db, 1);
  // A file that is not a database shows here, before any table is made.
  if (!_hlvSqliteExec(ctx->db, "SELECT count(*) FROM sqlite_schema;")) {
    sqlite3_close(ctx->db);
    return nullptr;
  }
  if (flags & HLV_SQLITE_COMPACT) _hlvSqliteExec(ctx->db, "VACUUM;");
  if (flags & HLV_SQLITE_PERFORMANCE) applyPerformanceSettings(ctx.get());
  return ctx.release();
}

void hlvSqliteCtxClose(hlvSqliteCtx* ctx) {
  if (!ctx) return;
  {
    std::lock_guard<std::mutex> lock(ctx->tablesMutex);
    for (auto& [name, table] : ctx->tables) _hlvSqliteWriterStop(table.get());
    {
      std::lock_guard<std::mutex> dbLock(ctx->dbMutex);
      _hlvSqliteCommit(ctx);
    }
    ctx->tables.clear();  // finalizes the prepared statements
  }
  // Its connection goes first, so that closing the last one copies the WAL
  // back and removes it.
  sqlite3_wal_hook(ctx->db, nullptr, nullptr);
  delete ctx->checkpointer;
  sqlite3_close(ctx->db);
  delete ctx;
}

bool hlvSqliteIntegrityCheck(const std::u16string& widePath, std::string& error) {
  error.clear();
  std::string path;
  try {
    path = hlvWideToUtf8(widePath);
  } catch (const std::exception&) {
    path.clear();
  }
  if (path.empty()) {
    error = "Empty database path.";
    return false;
  }
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    error = "sqlite3_open_v2 failed.";
    return false;
  }
  bool ok = firstText(db, "PRAGMA integrity_check;") == "ok";
  sqlite3_close(db);
  if (!ok) error = "Integrity check did not return ok.";
  return ok;
}

int hlvSqliteContainerFixUtf8(HLV_CONTAINER* container) {
  uint32_t slots = hlvContainerSlotCount(container);
  for (uint32_t i = 0; i < slots; ++i) {
    HLV_CONTAINER_SLOT_INFO info;
    if (!hlvContainerSlotInfo(container, i, &info) || !info.declared || !info.set) continue;
    if (hlvContainerOidType(info.oid) != HLV_TYPE_STRING) continue;
    const char* text = hlvContainerInternalGetStr(container, info.oid);
    if (!text) continue;
    std::string value = text;
    if (utf8::find_invalid(value.begin(), value.end()) == value.end()) continue;
    std::string fixed = utf8::replace_invalid(value);
    hlvContainerSet(container, info.oid, fixed.c_str());
  }
  return 1;
}

std::string hlvSqliteEscapeQuotes(const char* text) {
  std::string out;
  if (!text) return out;
  for (const char* c = text; *c; ++c) {
    out += *c;
    if (*c == '\'') out += '\'';
  }
  return out;
}
