#include "cloudapi/core/sign_in.h"

#include <atomic>
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>

#include "cloudapi/core/cloud_api.h"
#include "cloudapi/core/directory_user.h"
#include "cloudapi/core/requests_accounts.h"
#include "halvex/core/alloc.h"
#include "halvex/core/digest.h"
#include "halvex/core/store.h"
#include "halvex/core/strings.h"
#include "halvex/core/utf.h"
#include "halvex/platform/system/system.h"
#include "tarvelon/layouts/layouts.h"
#include "tarvelon/protocol/msg_types.h"
#include "tarvelon/request/request.h"
#include "tarvelon/ssl/ssl.h"
#include "tarvelon/transfer/transfer.h"

namespace {

std::atomic<bool> g_signedInBefore{false};

const char* text(HLV_CONTAINER* container, HLV_CONTAINER_OID oid) {
  return hlvContainerInternalGetStr(container, oid);
}

std::u16string wide(const char* utf8) {
  std::u16string out;
  if (utf8) hlvUtf8ToUtf16(utf8, std::strlen(utf8), &out);
  return out;
}

std::string narrow(const char16_t* utf16) {
  std::string out;
  hlvUtf16ToUtf8(utf16, std::char_traits<char16_t>::length(utf16), &out);
  return out;
}

void addClientObjects(HLV_CONTAINER* login) {
  std::string temp = zqvCloudTempPath();
  hlvContainerSet(login, ZQV_LOGIN_CLIENT_VERSION, zqvCloudClientVersion());
  hlvContainerSet(login, ZQV_LOGIN_API_VERSION, zqvCloudApiVersion());
  hlvContainerSet(login, ZQV_LOGIN_CLIENT_TYPE, zqvCloudClientType());
  hlvContainerSet(login, ZQV_LOGIN_BUILD, ZQV_CLOUD_CLIENT_BUILD);
  hlvContainerSetUint64(login, ZQV_LOGIN_FREE_BYTES, temp.empty() ? 0 : hlvSystemGetDiskFree(temp.c_str()));
  hlvContainerSet(login, ZQV_LOGIN_ONE, uint32_t{1});
  hlvContainerFlagSet2(login, ZQV_LOGIN_FLAGS, ZQV_LOGIN_FLAG_FIRST_ATTEMPT);
}

// A RENDER_ACCOUNT record with the texts set (a null text stays unset).
HLV_CONTAINER* renderAccount(std::initializer_list<std::pair<HLV_CONTAINER_OID, const char*>> texts) {
  HLV_CONTAINER* account = tarvelonContainerRenderAccount();
  for (const auto& [oid, value] : texts) hlvContainerSet(account, oid, value);
  return account;
}

AD_USER_RECORD* findDirectoryUser(HLV_CONTAINER* login, HLV_CONTAINER* answer) {
  const char* host = text(answer, ZQV_LOGIN_ANSWER_DIRECTORY_HOST);
  const char* password = text(login, ZQV_LOGIN_PASSWORD);
  if (!host || !password) return nullptr;
  std::u16string user = wide(text(login, ZQV_LOGIN_USER_NAME)), bindPassword = wide(password);
  hlvWipeGuard wipe(bindPassword);
  return adFindUserByAttribute(wide(host).c_str(), user.c_str(), bindPassword.c_str(), u"sAMAccountName",
                               user.c_str());
}

// 242 for the directory user the server has no render account for yet.
ZQV_CLOUD_STATUS createAccount(HLV_CONTAINER* login, HLV_CONTAINER* answer, const AD_USER_RECORD& user,
                               const std::string& host, uint32_t port) {
  std::string fullName = narrow(user.displayName), email = narrow(user.mail);
  HLV_CONTAINER* account = renderAccount({{RENDER_ACCOUNT_CID, text(answer, ZQV_LOGIN_CID)},
                                          {RENDER_ACCOUNT_ASSIGNED_LID, text(answer, ZQV_LOGIN_ANSWER_LID)},
                                          {RENDER_ACCOUNT_USER_NAME, text(login, ZQV_LOGIN_USER_NAME)},
                                          {RENDER_ACCOUNT_MD5_PASSWORD, text(login, ZQV_LOGIN_PASSWORD_MD5)},
                                          {RENDER_ACCOUNT_FULL_NAME, fullName.c_str()},
                                          {RENDER_ACCOUNT_EMAIL, email.c_str()}});
  ZQV_CLOUD_STATUS status = zqvCloudKxdAdd(host.c_str(), port, account);
  hlvContainerFree(account);
  return status;
}

// 306 when the server's hash is not the directory password's; the status
// stays the server's when the hashes agree.
void keepPasswordHash(HLV_CONTAINER* login, HLV_CONTAINER* answer, const std::string& host, uint32_t port,
                      ZQV_CLOUD_STATUS* status) {
  const char* password = text(login, ZQV_LOGIN_PASSWORD);
  CStore store;
  const char* digest = hlvMd5Hex(password, hlvStrLen(password), &store);
  const char* held = text(answer, ZQV_LOGIN_PASSWORD_MD5);
  if (held && hlvStrCaseCmp(digest, held) == 0) return;
  HLV_CONTAINER* account = renderAccount({{RENDER_ACCOUNT_CID, text(answer, ZQV_LOGIN_CID)},
                                          {RENDER_ACCOUNT_KXD, text(answer, ZQV_LOGIN_KXD)},
                                          {RENDER_ACCOUNT_USER_NAME, text(answer, ZQV_LOGIN_USER_NAME)},
                                          {RENDER_ACCOUNT_CURRENT_PWD_MD5, held},
                                          {RENDER_ACCOUNT_MD5_PASSWORD, digest}});
  *status = zqvCloudChangePassword(host.c_str(), port, account);
  hlvContainerFree(account);
}

// The directory-account branch; the answer to keep.
HLV_CONTAINER* checkDirectoryAccount(HLV_SSL* ssl, HLV_CONTAINER* login, HLV_CONTAINER* answer,
                                     const std::string& host, uint32_t port, ZQV_CLOUD_STATUS* status,
                                     uint32_t* second) {
  AD_USER_RECORD* user = findDirectoryUser(login, answer);
  if (!user) {
    *status = ZQV_CLOUD_STATUS_ACTIVE_DIRECTORY_INVALID_CREDS;
    return answer;
  }
  if (*status == ZQV_CLOUD_STATUS_ACTIVE_DIRECTORY_NEED_ACCOUNT) {
    *status = createAccount(login, answer, *user, host, port);
    if (*status == ZQV_CLOUD_STATUS_OK) {
      hlvContainerFree(answer);
      hlvContainerFlagClear2(login, ZQV_LOGIN_FLAGS, ZQV_LOGIN_FLAG_FIRST_ATTEMPT);
      // Only the second answer's status counts: without one, 242's success
      // must not pass for a sign-in.
      *status = ZQV_CLOUD_STATUS_NO_CONNECTION;
      *second = 0;
      answer = zqvCloudSendConGetCon(ssl, TARVELON_MSG_TYPE_CLOUD_CONNECT, status, second, login);
    }
  } else {
    keepPasswordHash(login, answer, host, port, status);
  }
  hlvFree(user);
  return answer;
}

}  // namespace

HLV_CONTAINER* zqvCloudConnect(HLV_CONTAINER* login, ZQV_CLOUD_STATUS* statusOut, uint32_t* secondOut,
                               HLV_SSL** session) {
  if (!login) return nullptr;
  if (!g_signedInBefore.exchange(true)) hlvContainerFlagSet2(login, ZQV_LOGIN_FLAGS, ZQV_LOGIN_FLAG_FIRST_OF_PROCESS);
  ZQV_CLOUD_STATUS status = ZQV_CLOUD_STATUS_NO_CONNECTION;
  uint32_t second = 0;
  if (session) *session = nullptr;
  if (statusOut) *statusOut = status;
  if (zqvCloudDirectoryLogin()) hlvContainerFlagSet2(login, ZQV_LOGIN_FLAGS, ZQV_LOGIN_FLAG_DIRECTORY_LOGIN);

  const char* hostText = text(login, ZQV_LOGIN_HOST);
  std::string host = hostText ? hostText : "";
  uint32_t port = hlvContainerInternalGetUint(login, ZQV_LOGIN_PORT);
  HLV_SSL* ssl = host.empty() ? nullptr : zqvCloudNetOpen(host.c_str(), port, 0);
  if (!ssl) return nullptr;
  addClientObjects(login);
  HLV_CONTAINER* answer = zqvCloudSendConGetCon(ssl, TARVELON_MSG_TYPE_CLOUD_CONNECT, &status, &second, login);
  if (answer && hlvContainerIsFlagSet2(answer, ZQV_LOGIN_ANSWER_FLAGS, ZQV_LOGIN_ANSWER_DIRECTORY_ACCOUNT))
    answer = checkDirectoryAccount(ssl, login, answer, host, port, &status, &second);

  // 141 signs in as 1 does, with an update on offer: the client may take
  // the session without the update.
  if (status == ZQV_CLOUD_STATUS_OK || status == ZQV_CLOUD_STATUS_SOFTWARE_UPDATE_OPTION) {
    zqvCloudUdmServerAdd(host.c_str(), port);
    if (session) std::swap(*session, ssl);
  }
  zqvCloudNetClose(ssl);
  if (statusOut) *statusOut = status;
  if (secondOut) *secondOut = second;
  return answer;
}
