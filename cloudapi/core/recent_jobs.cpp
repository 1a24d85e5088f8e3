#include "cloudapi/core/recent_jobs.h"

#include "cloudapi/core/submitted_jobs.h"

#include <atomic>
#include <string>

#include "halvex/core/clock.h"
#include "halvex/core/settings.h"
#include "halvex/core/store.h"
#include "halvex/core/strlist.h"
#include "halvex/files/files.h"
#include "halvex/files/paths.h"
#include "halvex/util/sqlite/sqlite.h"
#include "tarvelon/layouts/cloud_job.h"

namespace {

constexpr const char* kDatabaseFile = "client_api.db";
constexpr const char* kHandleName = "SQLITE_CLOUD_API";
constexpr const char* kTableName = "CLOUD_API_RECENT_JOBS_TABLE";

std::atomic<hlvSqliteTable*> g_table{nullptr};

const char* column(HLV_CONTAINER_OID oid) {
  return hlvContainerLayoutOidName(oid, tarvelonContainerCloudJob);
}

// The keys a query over the table returns, in order (none without a table).
std::unique_ptr<hlvSafeVector<std::string>> keysWhere(const std::string& condition,
                                                      std::initializer_list<hlvSqliteValue> values) {
  hlvSqliteTable* table = g_table;
  std::string statement = std::string("select ") + hlvSqliteTableKeyName(table) + " from " +
                          hlvSqliteTableName(table) + " where " + condition + ";";
  return hlvSqliteTableKeyList(table, statement.c_str(), 0, values);
}

bool projectStillHere(hlvSqliteRow* row) {
  const char* folder = hlvSqliteRowGetStr(row, CLOUD_JOB_USER_PROJECT_FOLDER);
  const char* scene = hlvSqliteRowGetStr(row, CLOUD_JOB_SCENE_FILE);
  if (!folder || !*folder || !hlvIsDirectory(folder)) return false;
  CStore store;
  std::string joined = std::string(folder) + "/" + (scene ? scene : "");
  const char* scenePath = hlvPathNormalize(joined.c_str(), &store);
  return scenePath && hlvFileAccess(scenePath, 0) == 0;
}

}  // namespace

int _zqvCloudRecentJobsOpen(const char* configFolder) {
  std::string folder = std::string(configFolder) + "/" + hlvSettingText(HLV_SETTING_CLOUDAPI_SQLDB_FOLDER);
  if (!hlvPathCreate(folder.c_str())) return 0;
  std::string path = folder + "/" + kDatabaseFile;
  hlvSqliteCtx* db = hlvSqliteCtxOpen(kHandleName, path.c_str(), HLV_SQLITE_COMPACT | HLV_SQLITE_PERFORMANCE);
  if (!db) return 1;
  hlvSqliteTable* table = hlvSqliteTableOpen(db, kTableName, tarvelonContainerCloudJob, 0);
  if (table) hlvSqliteTableTriggerDrop(table, "delete");
  g_table = table;
  _zqvCloudSubmittedJobsOpen(db);
  return 1;
}

hlvSqliteTable* zqvCloudRecentJobsTable() { return g_table; }

HLV_LIST* zqvCloudRecentJobsList() { return hlvSqliteTableGetAll(g_table); }

int zqvCloudRecentJobsRemove(const char* qids) {
  hlvSqliteTable* table = g_table;
  CStrList tokens(qids);
  int every = 1;
  for (size_t i = 0; i < tokens.count(); ++i) {
    const char* qid = tokens.getAt(i);
    if (!table || !hlvSqliteTableKeyExists(table, qid)) {
      every = 0;
      continue;
    }
    hlvSqliteRowRelease(hlvSqliteRowDelete(table, qid));
  }
  return every;
}

size_t zqvCloudRecentJobsPurge(uint32_t now) {
  int64_t age = hlvSettingInt(HLV_SETTING_CLOUDAPI_RECENT_JOBS_MAX_AGE_SECONDS);
  int64_t limit = static_cast<int64_t>(now) - age;
  auto keys = keysWhere(std::string(column(CLOUD_JOB_DELETION_TIME)) + " < ?", {limit});
  size_t purged = 0;
  std::string key;
  while (keys && keys->tryPop(key)) {
    hlvSqliteRowRelease(hlvSqliteRowDelete(g_table, key.c_str()));
    ++purged;
  }
  return purged;
}

size_t zqvCloudRecentJobsCheck() {
  auto keys = keysWhere(std::string("(") + column(CLOUD_JOB_FLAGS3) + " & ?)",
                        {int64_t{ZQV_CLOUD_RECENT_JOB_PRESENT}});
  size_t cleared = 0;
  std::string key;
  while (keys && keys->tryPop(key)) {
    hlvSqliteRow* row = hlvSqliteRowGet(g_table, key.c_str());
    if (!row) continue;
    if (!projectStillHere(row)) {
      hlvSqliteRowBitsClear(row, CLOUD_JOB_FLAGS3, ZQV_CLOUD_RECENT_JOB_PRESENT);
      ++cleared;
    }
    hlvSqliteRowRelease(row);
  }
  return cleared;
}

void* zqvCloudRecentJobsPurgeThread(void*) {
  zqvCloudRecentJobsPurge(hlvTimeSeconds());
  return nullptr;
}

void* zqvCloudRecentJobsCheckThread(void*) {
  zqvCloudRecentJobsCheck();
  return nullptr;
}
