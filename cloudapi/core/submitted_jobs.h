// The jobs this client submitted, as it knew them when the farm took them:
// the account (CID, KXD), the QID, the job id and the local output, video
// and project folders the user chose. These are the only job folders the client ever
// writes into or reads from on a farm's word; a farm's job record (the
// queue list, a pushed update) names folders too, but those never count.
//
// Kept in memory and, with the recent-jobs database open, in its table
// "CLOUD_API_SUBMITTED_JOBS_TABLE" (CLOUD_JOB rows keyed by QID holding only
// those fields), read back when the database opens. Any thread; one mutex
// guards the memory copy.
#pragma once

#include <string>
#include <vector>

struct HLV_CONTAINER;
struct hlvSqliteCtx;

// Records the job (its CID, UID, QID, job id and folders) at submission. A
// job without a QID is not recorded.
void zqvCloudSubmittedJobRecord(HLV_CONTAINER* job);

// The output, video and project folders (absolute ones only) of the jobs
// submitted for the account; an empty CID or KXD is not compared.
std::vector<std::string> zqvCloudSubmittedJobFolders(const std::string& cid, const std::string& kxd);

// The output folder the client recorded for the job of that QID (letter
// case ignored), or "" for a job it did not submit.
std::string zqvCloudSubmittedJobOutputFolder(const std::string& qid);

// The output folder the client recorded for the account's job of that job
// id (the name the queue and the archives show; letter case ignored; an
// empty CID or KXD is not compared). "" for a job it did not submit, and
// when several jobs it submitted share the id but not the folder.
std::string zqvCloudSubmittedJobOutputFolderByJobId(const std::string& cid, const std::string& kxd,
                                                    const std::string& jobId);

// Opens the table in the recent-jobs database and reads its rows in
// (recent jobs' open). Null: memory only.
void _zqvCloudSubmittedJobsOpen(hlvSqliteCtx* db);
// Forgets every job held in memory (tests).
void _zqvCloudSubmittedJobsClear();
