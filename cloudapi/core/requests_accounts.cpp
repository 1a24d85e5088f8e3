#include "cloudapi/core/requests_accounts.h"

#include "cloudapi/core/request_pattern.h"
#include "tarvelon/layouts/layouts.h"
#include "tarvelon/protocol/msg_types.h"

using zqv_request::StatusForm;

ZQV_CLOUD_STATUS zqvCloudKxdAdd(const char* host, uint32_t port, HLV_CONTAINER* account) {
  return zqv_request::statusOf(host, port, TARVELON_MSG_TYPE_CLOUD_KXD_ADD, account);
}

ZQV_CLOUD_STATUS zqvCloudKxdRemove(const char* host, uint32_t port, const char* kxdNames) {
  return zqv_request::status(host, port, TARVELON_MSG_TYPE_CLOUD_KXD_REMOVE, tarvelonContainerRequest,
                             {{ZQV_REQUEST_TEXT, kxdNames}});
}

HLV_CONTAINER* zqvCloudUserRenderAccounts(const char* host, uint32_t port, const char* cid) {
  if (!cid) return nullptr;
  return zqv_request::record(host, port, TARVELON_MSG_TYPE_CLOUD_USER_RENDER_ACCOUNTS,
                             tarvelonContainerRequest, {{ZQV_REQUEST_TEXT, cid}});
}

ZQV_CLOUD_STATUS zqvCloudChangePassword(const char* host, uint32_t port, HLV_CONTAINER* account) {
  return zqv_request::statusOf(host, port, TARVELON_MSG_TYPE_CLOUD_CHANGE_PASSWORD, account);
}

ZQV_CLOUD_STATUS zqvCloudUserEmailNotifyUpdate(const char* host, uint32_t port, const char* kxd,
                                               uint32_t notifyFlags) {
  return zqv_request::status(host, port, TARVELON_MSG_TYPE_CLOUD_USER_EMAIL_NOTIFY_UPDATE,
                             tarvelonContainerRenderAccount,
                             {{RENDER_ACCOUNT_KXD, kxd}, {RENDER_ACCOUNT_USER_EMAIL_NOTIFY, notifyFlags}});
}

HLV_LIST* zqvCloudLeaseList(const char* host, uint32_t port, const char* cid) {
  if (!cid) return nullptr;
  return zqv_request::list(host, port, TARVELON_MSG_TYPE_CLOUD_LEASE_LIST, tarvelonContainerRequest,
                           {{ZQV_REQUEST_TEXT, cid}});
}

HLV_LIST* zqvCloudUserActivityList(const char* host, uint32_t port, const char* cid) {
  return zqv_request::list(host, port, TARVELON_MSG_TYPE_CLOUD_USER_ACTIVITY_LIST,
                           tarvelonContainerRequest, {{ZQV_REQUEST_TEXT2, cid}});
}

HLV_LIST* zqvCloudFtpUserList(const char* host, uint32_t port, const char* cid, const char* kxd) {
  return zqv_request::list(host, port, TARVELON_MSG_TYPE_CLOUD_FTP_USER_LIST, tarvelonContainerRequest,
                           {{ZQV_REQUEST_TEXT2, cid}, {ZQV_REQUEST_TEXT3, kxd}});
}

HLV_CONTAINER* zqvCloudFtpTestConnection(const char* host, uint32_t port, HLV_CONTAINER* request) {
  if (!request) return nullptr;
  return zqv_request::recordOf(host, port, TARVELON_MSG_TYPE_CLOUD_FTP_TEST_CONNECTION, request);
}

void zqvCloudDisconnect(const char* host, uint32_t port, const char* cid, const char* kxd) {
  zqv_request::none(host, port, TARVELON_MSG_TYPE_CLOUD_DISCONNECT, tarvelonContainerConnection,
                    {{ZQV_LOGIN_CID, cid}, {ZQV_LOGIN_KXD, kxd}});
}

HLV_CONTAINER* zqvCloudLocaleCodepage(const char* host, uint32_t port, const char* locale,
                                      uint32_t number) {
  return zqv_request::record(host, port, TARVELON_MSG_TYPE_CLOUD_LOCALE_CODEPAGE_GET,
                             tarvelonContainerRequest,
                             {{ZQV_REQUEST_TEXT, locale}, {ZQV_REQUEST_FLAGS, number}});
}

ZQV_CLOUD_STATUS zqvCloudSetBandwidth(const char* host, uint32_t port, const char* cid,
                                      const char* kxd, double uploadRate, double downloadRate) {
  return zqv_request::status(host, port, TARVELON_MSG_TYPE_CLOUD_BANDWIDTH_SET, tarvelonContainerRequest,
                             {{ZQV_REQUEST_TEXT, cid}, {ZQV_REQUEST_TEXT2, kxd},
                              {ZQV_REQUEST_VALUE1, uploadRate}, {ZQV_REQUEST_VALUE2, downloadRate}});
}

ZQV_CLOUD_STATUS zqvCloudUpdateDownloadClient(const char* host, uint32_t port, const char* cid,
                                              const char* clientNode, const char* networkPath) {
  return zqv_request::status(host, port, TARVELON_MSG_TYPE_CLOUD_DOWNLOAD_CLIENT_UPDATE,
                             tarvelonContainerRequest,
                             {{ZQV_REQUEST_TEXT2, cid}, {ZQV_REQUEST_TEXT3, clientNode},
                              {ZQV_REQUEST_TEXT4, networkPath}},
                             StatusForm::kTransport);
}
