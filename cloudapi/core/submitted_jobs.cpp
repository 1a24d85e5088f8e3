#include "cloudapi/core/submitted_jobs.h"

#include <atomic>
#include <mutex>

#include "halvex/container/container.h"
#include "halvex/container/container_list.h"
#include "halvex/core/list.h"
#include "halvex/core/strings.h"
#include "halvex/util/sqlite/sqlite.h"
#include "tarvelon/layouts/cloud_job.h"

namespace {

constexpr const char* kTableName = "CLOUD_API_SUBMITTED_JOBS_TABLE";

constexpr HLV_CONTAINER_OID kFolders[] = {CLOUD_JOB_USER_OUTPUT_DIR, CLOUD_JOB_VIDEO_OUTPUT_DIR,
                                          CLOUD_JOB_USER_PROJECT_FOLDER};

struct SubmittedJob {
  std::string cid, kxd, qid, jobId, output;
  std::vector<std::string> folders;
};

std::mutex g_mutex;
std::vector<SubmittedJob> g_jobs;
std::atomic<hlvSqliteTable*> g_table{nullptr};

bool sameOrAny(const std::string& wanted, const std::string& value) {
  return wanted.empty() || hlvStrCaseCmp(wanted.c_str(), value.c_str()) == 0;
}

SubmittedJob fromContainer(HLV_CONTAINER* job) {
  SubmittedJob entry{hlvContainerGetText(job, CLOUD_JOB_CID), hlvContainerGetText(job, CLOUD_JOB_UID),
                     hlvContainerGetText(job, CLOUD_JOB_QID), hlvContainerGetText(job, CLOUD_JOB_JOB_ID),
                     hlvContainerGetText(job, CLOUD_JOB_USER_OUTPUT_DIR), {}};
  for (HLV_CONTAINER_OID oid : kFolders) {
    std::string folder = hlvContainerGetText(job, oid);
    if (!folder.empty() && folder[0] == '/') entry.folders.push_back(folder);
  }
  return entry;
}

void keep(SubmittedJob entry) {
  std::lock_guard<std::mutex> lock(g_mutex);
  for (SubmittedJob& held : g_jobs)
    if (hlvStrCaseCmp(held.qid.c_str(), entry.qid.c_str()) == 0) {
      held = std::move(entry);
      return;
    }
  g_jobs.push_back(std::move(entry));
}

// The row stored: the job's names and folders, nothing of the farm's.
HLV_CONTAINER* rowOf(HLV_CONTAINER* job) {
  HLV_CONTAINER* row = tarvelonContainerCloudJob();
  if (!row) return nullptr;
  for (HLV_CONTAINER_OID oid : {CLOUD_JOB_QID, CLOUD_JOB_CID, CLOUD_JOB_UID, CLOUD_JOB_JOB_ID,
                                CLOUD_JOB_USER_OUTPUT_DIR, CLOUD_JOB_VIDEO_OUTPUT_DIR, CLOUD_JOB_USER_PROJECT_FOLDER})
    hlvContainerSet(row, oid, hlvContainerGetText(job, oid).c_str());
  return row;
}

}  // namespace

void zqvCloudSubmittedJobRecord(HLV_CONTAINER* job) {
  if (!job || hlvContainerGetText(job, CLOUD_JOB_QID).empty()) return;
  keep(fromContainer(job));
  if (hlvSqliteTable* table = g_table) {
    HLV_CONTAINER* row = rowOf(job);
    if (row) hlvSqliteTableInsert(table, row);
    hlvContainerFree(row);
  }
}

std::vector<std::string> zqvCloudSubmittedJobFolders(const std::string& cid, const std::string& kxd) {
  std::vector<std::string> folders;
  std::lock_guard<std::mutex> lock(g_mutex);
  for (const SubmittedJob& job : g_jobs)
    if (sameOrAny(cid, job.cid) && sameOrAny(kxd, job.kxd))
      folders.insert(folders.end(), job.folders.begin(), job.folders.end());
  return folders;
}

std::string zqvCloudSubmittedJobOutputFolder(const std::string& qid) {
  std::lock_guard<std::mutex> lock(g_mutex);
  for (const SubmittedJob& job : g_jobs)
    if (!qid.empty() && hlvStrCaseCmp(job.qid.c_str(), qid.c_str()) == 0) return job.output;
  return "";
}

std::string zqvCloudSubmittedJobOutputFolderByJobId(const std::string& cid, const std::string& kxd,
                                                    const std::string& jobId) {
  if (jobId.empty()) return "";
  std::string found;
  bool seen = false;
  std::lock_guard<std::mutex> lock(g_mutex);
  for (const SubmittedJob& job : g_jobs) {
    if (hlvStrCaseCmp(job.jobId.c_str(), jobId.c_str()) != 0 || !sameOrAny(cid, job.cid) || !sameOrAny(kxd, job.kxd))
      continue;
    if (seen && found != job.output) return "";
    found = job.output;
    seen = true;
  }
  return found;
}

void _zqvCloudSubmittedJobsOpen(hlvSqliteCtx* db) {
  hlvSqliteTable* table = db ? hlvSqliteTableOpen(db, kTableName, tarvelonContainerCloudJob, 0) : nullptr;
  if (!table) return;
  if (HLV_LIST* rows = hlvSqliteTableGetAll(table)) {
    HLV_LIST_POS position = nullptr;
    if (hlvListLock(rows)) {
      while (auto* row = static_cast<HLV_CONTAINER*>(hlvListNext(rows, &position))) keep(fromContainer(row));
      hlvListUnlock(rows);
    }
    hlvContainerListDestroy(rows);
  }
  g_table = table;
}

void _zqvCloudSubmittedJobsClear() {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_jobs.clear();
}
