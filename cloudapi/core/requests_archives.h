// Archive, synced-project and search requests (result forms: requests.h).
#pragma once

#include <cstdint>

#include "tarvelon/protocol/status.h"

struct HLV_CONTAINER;
struct HLV_LIST;
struct HLV_SSL;

// 315, needs the CID; CLOUD_ARCHIVE: Cid. List of CLOUD_ARCHIVE records.
HLV_LIST* zqvCloudArchiveListForUser(const char* host, uint32_t port, const char* cid);
// 316, needs the CID; CLOUD_ARCHIVE: Cid, the archive entry to delete in
// JobId. Status: 3 when the CID is null or no answer was read, never 1 then.
ZQV_CLOUD_STATUS zqvCloudArchiveListDelete(const char* host, uint32_t port, const char* cid,
                                           const char* jobId);
// 363, needs the CID and the job id; CLOUD_ARCHIVE: Cid, JobId, ServerPath.
// Record (FileNames 0x60006: file records {0x10000 number, 0x70001 name,
// 0xA0002 size}).
HLV_CONTAINER* zqvCloudArchiveNamesForUser(const char* host, uint32_t port, const char* cid,
                                           const char* jobId, const char* serverPath);

// 282, needs the CID; CID 0x70027. List of CLOUD_SYNC records.
HLV_LIST* zqvCloudSyncListUser(const char* host, uint32_t port, const char* cid);
// 281, needs the list; synced-project names joined with "," 0x70024. Status
// or transport.
ZQV_CLOUD_STATUS zqvCloudSyncRemove(const char* host, uint32_t port, const char* names);
// 285 on an open connection; CLOUD_SYNC: Cid, SyncName. Record (the profile).
HLV_CONTAINER* zqvCloudSyncProfileFetchSSL(HLV_SSL* ssl, const char* cid, const char* syncName);
// 241 on an open connection; CLOUD_SYNC: Cid, SyncName. Record.
HLV_CONTAINER* zqvCloudUpdateSyncTimeSSL(HLV_SSL* ssl, const char* cid, const char* syncName);

// 284 with a caller-built job-search criteria record (tarvelonContainerJobSearch). Record.
HLV_CONTAINER* zqvCloudSearchHistory(const char* host, uint32_t port, HLV_CONTAINER* criteria);
// 497 with a caller-built job-search request (tarvelonContainerJobSearchRequest). Record.
HLV_CONTAINER* zqvCloudHistorySearchRequest(const char* host, uint32_t port,
                                            HLV_CONTAINER* request);
// 270: the search key 0x70024. Record.
HLV_CONTAINER* zqvCloudSearchHistoryFetch(const char* host, uint32_t port, const char* key);
