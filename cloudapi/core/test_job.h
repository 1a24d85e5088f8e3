// Test jobs and sync-list checks for automated checks of a farm, asked for
// through the local tray server (and, for test jobs, by the server itself).
//
// A test job is a job of the service's verification application over a
// generated project: a folder of random files below
// "<temporary folder>//<cloudapi.test_jobs_folder>", its sync list, and a
// render command from the application's job builder. It is submitted with
// zqvCloudAddJobSSL on a connection of its own.
//
// Threads: any worker thread (both calls block for the whole work).
#pragma once

#include <cstdint>

#include "tarvelon/protocol/status.h"

class CStrList;
class hlvSafeJsonMap;

// Generates and submits a test job for the account; returns the
// submission's status, or 3 when the host or the temporary folder is
// missing, the test folder cannot be made or no connection opens. The
// options (or null) may hold "startFrame", "endFrame", "framesPerSlice",
// "numFiles", "maxFileSize", "deliveryMethod", "noArchive", "preflight"
// (frame numbers joined with ",", used only when all lie in the frame range)
// and "impersonateStudio"; absent ones are drawn at random. On approval the
// map receives "qid" and "jobId". A job that was not accepted leaves no
// folders behind; an accepted one keeps them (they are its project).
ZQV_CLOUD_STATUS zqvCloudSubmitTestJob(const char* host, uint32_t port, const char* studio, const char* cid,
                                       const char* lid, const char* kxd, const char* userName,
                                       uint32_t priority, hlvSafeJsonMap* options);

// Writes count files "<folder>/random_file_<n>.bin" (n from 0) of 100 to
// maxSize bytes (100 when maxSize is below that), sizes and bytes drawn
// from an MT19937 seeded with the seed, so a seed always gives the same
// files. Nothing when maxSize or count is 0; a file that cannot be made
// is skipped.
void zqvCloudWriteRandomFiles(const char* folder, uint32_t seed, uint64_t maxSize, uint64_t count);

// Checks every file a sync list names. The list is emptied, then gets a
// line "NOT_FOUND: ", "CANT_OPEN: ", "CANT_ACCESS: ", "INVALID_CHARS: ",
// "INVALID_EXT: " or, with listUsable set, "OK: " followed by the path for
// each file in list order (duplicates add none); *checked the number of
// files checked. 134 when listUsable is 0 and a problem line was added,
// else 1. The totals go to the cloud API log (UDM_UPLOAD, INFO).
ZQV_CLOUD_STATUS zqvCloudCheckSyncList(const char* listText, CStrList* lines, uint64_t* checked,
                                       int listUsable);
