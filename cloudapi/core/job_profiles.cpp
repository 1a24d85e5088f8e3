#include "cloudapi/core/job_profiles.h"

#include <utility>

#include "cloudapi/core/cloud_api.h"
#include "cloudapi/core/request_pattern.h"
#include "halvex/container/container.h"
#include "halvex/container/container_list.h"
#include "halvex/core/list.h"
#include "halvex/core/strings.h"
#include "tarvelon/layouts/cloud_job.h"
#include "tarvelon/layouts/requests.h"
#include "tarvelon/protocol/msg_types.h"

namespace {

bool sameText(HLV_CONTAINER* entry, HLV_CONTAINER_OID oid, const char* text) {
  return hlvStrCaseCmp(hlvContainerInternalGetStr(entry, oid), text) == 0;
}

// A copy of the cached entry of the CID and project, or null.
HLV_CONTAINER* cachedCopy(const char* cid, const char* project) {
  HLV_LIST* cache = zqvCloudJobProfileCache();
  HLV_CONTAINER* copy = nullptr;
  if (!hlvListLock(cache)) return nullptr;
  HLV_LIST_POS cursor = nullptr;
  while (auto* entry = static_cast<HLV_CONTAINER*>(hlvListNext(cache, &cursor))) {
    if (sameText(entry, JOB_PROFILE_REQUEST_CID, cid) &&
        sameText(entry, JOB_PROFILE_REQUEST_PROJECT, project)) {
      copy = _hlvContainerDup(entry);
      break;
    }
  }
  hlvListUnlock(cache);
  return copy;
}

HLV_CONTAINER* profileRequest(const char* host, uint32_t port, uint32_t command, const char* cid,
                              const char* kxd, const char* project, uint32_t flag) {
  zqv_request::Handle handle(host, port);
  if (!handle) return nullptr;
  zqv_request::Record request(tarvelonContainerJobProfileRequest, {{JOB_PROFILE_REQUEST_COMMAND, command},
                                                                   {JOB_PROFILE_REQUEST_CID, cid},
                                                                   {JOB_PROFILE_REQUEST_KXD, kxd}});
  if (!request.get()) return nullptr;
  if (project) hlvContainerSet(request.get(), JOB_PROFILE_REQUEST_PROJECT, project);
  if (flag) hlvContainerFlagSet2(request.get(), JOB_PROFILE_REQUEST_FLAGS, ZQV_CLOUD_JOB_PROFILE_FLAG);
  return zqv_request::exchangeRecord(handle.ssl(), TARVELON_MSG_TYPE_CLOUD_JOB_PROFILE_REQUEST,
                                     request.get());
}

}  // namespace

HLV_CONTAINER* zqvCloudJobProfileRequest(const char* host, uint32_t port, const char* cid,
                                         const char* kxd, uint32_t flag) {
  return profileRequest(host, port, ZQV_CLOUD_JOB_PROFILE_PROJECTS, cid, kxd, nullptr, flag);
}

HLV_CONTAINER* zqvCloudJobProfileGet(const char* host, uint32_t port, const char* cid,
                                     const char* kxd, const char* project, uint32_t flag) {
  if (HLV_CONTAINER* cached = cachedCopy(cid, project)) return cached;
  HLV_CONTAINER* answer =
      profileRequest(host, port, ZQV_CLOUD_JOB_PROFILE_PROJECT, cid, kxd, project, flag);
  if (answer && hlvContainerIsSet(answer, JOB_PROFILE_REQUEST_PROFILES)) {
    HLV_CONTAINER* entry = _hlvContainerDup(answer);
    // The entry is found again by these three; an answer that leaves them
    // out still gets a usable entry.
    const std::pair<HLV_CONTAINER_OID, const char*> keys[] = {{JOB_PROFILE_REQUEST_CID, cid},
                                                              {JOB_PROFILE_REQUEST_KXD, kxd},
                                                              {JOB_PROFILE_REQUEST_PROJECT, project}};
    for (const auto& [oid, text] : keys)
      if (!hlvContainerIsSet(entry, oid)) hlvContainerSet(entry, oid, text);
    hlvListAdd(zqvCloudJobProfileCache(), entry);
  }
  return answer;
}

void zqvCloudJobProfileCacheRemove(const char*, uint32_t, const char* cid, const char* kxd,
                                   const char* project) {
  HLV_LIST* cache = zqvCloudJobProfileCache();
  if (!hlvListLock(cache)) return;
  HLV_LIST_POS cursor = nullptr;
  while (auto* entry = static_cast<HLV_CONTAINER*>(hlvListNext(cache, &cursor))) {
    if (sameText(entry, JOB_PROFILE_REQUEST_CID, cid) && sameText(entry, JOB_PROFILE_REQUEST_KXD, kxd) &&
        sameText(entry, JOB_PROFILE_REQUEST_PROJECT, project)) {
      hlvListRemoveCurrent(cache, &cursor);
      hlvContainerFree(entry);
      break;
    }
  }
  hlvListUnlock(cache);
}

namespace {

void replaceProfileJob(HLV_CONTAINER* entry, HLV_CONTAINER* job) {
  HLV_LIST* table = hlvContainerBinaryTableGet(entry, JOB_PROFILE_REQUEST_PROFILES);
  if (!table) table = hlvContainerListCreate();
  const char* jobId = hlvContainerInternalGetStr(job, CLOUD_JOB_JOB_ID);
  if (HLV_CONTAINER* old = hlvContainerListFindStr(table, CLOUD_JOB_JOB_ID, jobId, 1)) hlvContainerFree(old);
  hlvListAdd(table, _hlvContainerDup(job));
  hlvContainerBinaryTableSet(entry, JOB_PROFILE_REQUEST_PROFILES, table);
  hlvContainerListDestroy(table);
}

}  // namespace

void zqvCloudJobProfileCacheUpdateJob(const char* cid, const char* project, HLV_CONTAINER* job) {
  HLV_LIST* cache = zqvCloudJobProfileCache();
  if (!job || !hlvListLock(cache)) return;
  HLV_LIST_POS cursor = nullptr;
  while (auto* entry = static_cast<HLV_CONTAINER*>(hlvListNext(cache, &cursor))) {
    if (sameText(entry, JOB_PROFILE_REQUEST_CID, cid) &&
        sameText(entry, JOB_PROFILE_REQUEST_PROJECT, project)) {
      replaceProfileJob(entry, job);
      break;
    }
  }
  hlvListUnlock(cache);
}
