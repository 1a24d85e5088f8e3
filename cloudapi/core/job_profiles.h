// Job profiles: the saved submission settings of a studio's projects, asked
// for with TARVELON_MSG_TYPE_CLOUD_JOB_PROFILE_REQUEST (299) in the
// job-profile layout (tarvelonContainerJobProfileRequest): 0x10000 command,
// 0x70001 CID, 0x70002 KXD, 0x70003 project name, 0x60005 the profile table
// (answers), 0x10007 flags.
//
// The cache (zqvCloudJobProfileCache, made by zqvCloudInit) keeps copies of
// answers that hold a profile table; an entry is found by CID and project
// name (letter case ignored), whatever its KXD, and never expires. The
// cache's own mutex guards it; every call may come from any thread.
#pragma once

#include <cstdint>

struct HLV_CONTAINER;

constexpr uint32_t ZQV_CLOUD_JOB_PROFILE_PROJECTS = 1;  // command: the project names
constexpr uint32_t ZQV_CLOUD_JOB_PROFILE_PROJECT = 6;   // command: one project's profiles
constexpr uint32_t ZQV_CLOUD_JOB_PROFILE_FLAG = 0x1;    // 0x10007 bit when the flag argument is set

// Command 1: CID, KXD, the flag bit. The answer record (the project names
// joined with "," in 0x70003), or null.
HLV_CONTAINER* zqvCloudJobProfileRequest(const char* host, uint32_t port, const char* cid,
                                         const char* kxd, uint32_t flag);
// A project's profiles: a copy of the cached entry of CID and project name;
// otherwise command 6 with CID, KXD, project name and the flag bit, an
// answer with a profile table copied into the cache. The caller frees the
// result; null on any failure.
HLV_CONTAINER* zqvCloudJobProfileGet(const char* host, uint32_t port, const char* cid,
                                     const char* kxd, const char* project, uint32_t flag);
// Removes and frees the cached entry whose CID, KXD and project name all
// equal the texts (letter case ignored). Host and port are not used.
void zqvCloudJobProfileCacheRemove(const char* host, uint32_t port, const char* cid,
                                   const char* kxd, const char* project);
// A submitted job of a saved profile: in the cached entry of the CID and
// project (when there is one), the profile table's entry with the job's
// job id is replaced by a copy of the job (appended at the end).
void zqvCloudJobProfileCacheUpdateJob(const char* cid, const char* project, HLV_CONTAINER* job);
