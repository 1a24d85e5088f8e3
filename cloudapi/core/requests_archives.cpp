#include "cloudapi/core/requests_archives.h"

#include "cloudapi/core/request_pattern.h"
#include "tarvelon/layouts/layouts.h"
#include "tarvelon/protocol/msg_types.h"

using zqv_request::StatusForm;

HLV_LIST* zqvCloudArchiveListForUser(const char* host, uint32_t port, const char* cid) {
  if (!cid) return nullptr;
  return zqv_request::list(host, port, TARVELON_MSG_TYPE_CLOUD_ARCHIVE_LIST_FOR_USER,
                           tarvelonContainerCloudArchive, {{CLOUD_ARCHIVE_CID, cid}});
}

ZQV_CLOUD_STATUS zqvCloudArchiveListDelete(const char* host, uint32_t port, const char* cid,
                                           const char* jobId) {
  if (!cid) return ZQV_CLOUD_STATUS_NO_CONNECTION;
  return zqv_request::status(host, port, TARVELON_MSG_TYPE_CLOUD_ARCHIVE_LIST_DELETE,
                             tarvelonContainerCloudArchive,
                             {{CLOUD_ARCHIVE_CID, cid}, {CLOUD_ARCHIVE_JOB_ID, jobId}});
}

HLV_CONTAINER* zqvCloudArchiveNamesForUser(const char* host, uint32_t port, const char* cid,
                                           const char* jobId, const char* serverPath) {
  if (!cid || !jobId) return nullptr;
  return zqv_request::record(host, port, TARVELON_MSG_TYPE_CLOUD_ARCHIVE_NAMES_FOR_USER,
                             tarvelonContainerCloudArchive,
                             {{CLOUD_ARCHIVE_CID, cid}, {CLOUD_ARCHIVE_JOB_ID, jobId},
                              {CLOUD_ARCHIVE_SERVER_PATH, serverPath}});
}

HLV_LIST* zqvCloudSyncListUser(const char* host, uint32_t port, const char* cid) {
  if (!cid) return nullptr;
  return zqv_request::list(host, port, TARVELON_MSG_TYPE_CLOUD_SYNC_LIST_USER, tarvelonContainerRequest,
                           {{ZQV_REQUEST_TEXT2, cid}});
}

ZQV_CLOUD_STATUS zqvCloudSyncRemove(const char* host, uint32_t port, const char* names) {
  if (!names) return ZQV_CLOUD_STATUS_NO_CONNECTION;
  return zqv_request::status(host, port, TARVELON_MSG_TYPE_CLOUD_SYNC_REMOVE, tarvelonContainerRequest,
                             {{ZQV_REQUEST_TEXT, names}}, StatusForm::kStatusOrTransport);
}

namespace {

HLV_CONTAINER* syncProfileExchange(HLV_SSL* ssl, uint32_t type, const char* cid, const char* syncName) {
  if (!ssl) return nullptr;
  zqv_request::Record request(tarvelonContainerCloudSync,
                              {{CLOUD_SYNC_CID, cid}, {CLOUD_SYNC_SYNC_NAME, syncName}});
  return request.get() ? zqv_request::exchangeRecord(ssl, type, request.get()) : nullptr;
}

}  // namespace

HLV_CONTAINER* zqvCloudSyncProfileFetchSSL(HLV_SSL* ssl, const char* cid, const char* syncName) {
  return syncProfileExchange(ssl, TARVELON_MSG_TYPE_CLOUD_SYNC_PROFILE_FETCH, cid, syncName);
}

HLV_CONTAINER* zqvCloudUpdateSyncTimeSSL(HLV_SSL* ssl, const char* cid, const char* syncName) {
  return syncProfileExchange(ssl, TARVELON_MSG_TYPE_CLOUD_UPDATE_SYNC_TIME, cid, syncName);
}

HLV_CONTAINER* zqvCloudSearchHistory(const char* host, uint32_t port, HLV_CONTAINER* criteria) {
  if (!criteria) return nullptr;
  return zqv_request::recordOf(host, port, TARVELON_MSG_TYPE_CLOUD_SEARCH_HISTORY, criteria);
}

HLV_CONTAINER* zqvCloudHistorySearchRequest(const char* host, uint32_t port,
                                            HLV_CONTAINER* request) {
  if (!request) return nullptr;
  return zqv_request::recordOf(host, port, TARVELON_MSG_TYPE_CLOUD_HISTORY_SEARCH_REQUEST, request);
}

HLV_CONTAINER* zqvCloudSearchHistoryFetch(const char* host, uint32_t port, const char* key) {
  return zqv_request::record(host, port, TARVELON_MSG_TYPE_CLOUD_SEARCH_HISTORY_FETCH,
                             tarvelonContainerRequest, {{ZQV_REQUEST_TEXT, key}});
}
