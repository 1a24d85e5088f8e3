// Recent jobs: the local database "client_api.db" (handle name
// "SQLITE_CLOUD_API") with the table "CLOUD_API_RECENT_JOBS_TABLE" of
// CLOUD_JOB rows keyed by QID, opened by zqvCloudInit (client types 0 and 3,
// configuration folder set) and kept open until the process ends.
//
// Columns with a meaning of their own here:
//   DeletionTime  seconds since 1970 when the row was last written; rows
//                 older than setting cloudapi.recent_jobs_max_age_seconds
//                 (30 days) are purged at start-up
//   Flags3        bit ZQV_CLOUD_RECENT_JOB_PRESENT: the job's project folder
//                 and scene file still exist on this machine (set by every
//                 write, cleared by the start-up check)
//   UserProjectFolder, SceneFile  the local project folder and the scene
//                 path relative to it
//
// Threads: the table layer guards the table; the start-up threads
// "CLOUD_API_PURGE_THREAD" and "CLOUD_API_CHECK_THREAD" run once each and may
// overlap with the job-queue watch, which writes rows. Without a database
// every call finds no rows.
#pragma once

#include <cstddef>
#include <cstdint>

struct HLV_LIST;
struct hlvSqliteTable;

constexpr uint32_t ZQV_CLOUD_RECENT_JOB_PRESENT = 2048;

// The table (null when no database is open). Writers (the job-queue watch's
// archive step) insert through the table layer.
hlvSqliteTable* zqvCloudRecentJobsTable();

// Every row as a new container list (the caller destroys it); null without a
// database.
HLV_LIST* zqvCloudRecentJobsList();
// Deletes the row of each QID of the comma-separated list (trimmed, empty and
// duplicate tokens dropped, letter case ignored). 1 when every token named an
// existing row, else 0.
int zqvCloudRecentJobsRemove(const char* qids);

// The bodies of the two start-up threads (the argument is not used).
void* zqvCloudRecentJobsPurgeThread(void* unused);
void* zqvCloudRecentJobsCheckThread(void* unused);
// One purge with now as the current time (seconds since 1970): deletes every
// row whose DeletionTime is below now minus the age limit; the number deleted.
size_t zqvCloudRecentJobsPurge(uint32_t now);
// One check: clears ZQV_CLOUD_RECENT_JOB_PRESENT in each row that has it and
// whose project folder or scene file is gone; the number cleared.
size_t zqvCloudRecentJobsCheck();

// Opens the database below the configuration folder and its table
// (zqvCloudInit). 0 when the folder could not be made (no threads start
// then); 1 otherwise, also when the database or the table did not open.
int _zqvCloudRecentJobsOpen(const char* configFolder);
