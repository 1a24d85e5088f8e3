// Accounts, users and settings: render accounts with their passwords and
// notification choices, leases, activity, FTP users and tests, disconnects,
// locale texts, bandwidth figures and the download client.
#include <string>

#include "halvex/container/container.h"
#include "tarvelon/layouts/layouts.h"
#include "tarvelon/protocol/msg_types.h"
#include "testfarm/service/service_support.h"

namespace {

TestFarmReply addAccount(TestFarmServiceState& state, const TestFarmRequest& request) {
  HLV_CONTAINER* account = request.container();
  const char* kxd = hlvContainerInternalGetStr(account, RENDER_ACCOUNT_KXD);
  const char* user = hlvContainerInternalGetStr(account, RENDER_ACCOUNT_USER_NAME);
  if ((!kxd || !*kxd) && user && *user) {
    // A directory user's account comes without a KXD name: the farm names it.
    testFarmSet(account, RENDER_ACCOUNT_KXD, (std::string("kxd-") + user).c_str());
    kxd = hlvContainerInternalGetStr(account, RENDER_ACCOUNT_KXD);
  }
  if (!kxd || !*kxd || state.accounts.count(kxd)) {
    if (account) hlvContainerFree(account);
    return testFarmReplyStatus(kxd && *kxd ? 114 : 2);  // 114: duplicate entry
  }
  state.accounts[kxd] = testFarmRecord(account);
  return testFarmReplyStatus(1);
}

TestFarmReply removeAccounts(TestFarmServiceState& state, const TestFarmRequest& request) {
  for (const std::string& kxd : testFarmSplit(TestFarmPayload(request).text(ZQV_REQUEST_TEXT)))
    state.accounts.erase(kxd);
  return testFarmReplyStatus(1);
}

TestFarmReply accountsOf(TestFarmServiceState& state, const TestFarmRequest& request) {
  std::string cid = TestFarmPayload(request).text(ZQV_REQUEST_TEXT);
  std::vector<TestFarmRecord> accounts;
  for (const auto& [kxd, account] : state.accounts) {
    const char* owner = hlvContainerInternalGetStr(account.get(), RENDER_ACCOUNT_CID);
    if (owner && cid == owner) accounts.push_back(account);
  }
  HLV_CONTAINER* answer = testFarmMake({{RENDER_ACCOUNTS_COUNT, static_cast<uint32_t>(accounts.size())}});
  hlvContainerDeclare(answer, RENDER_ACCOUNTS_TABLE);
  testFarmSetTable(answer, RENDER_ACCOUNTS_TABLE, accounts);
  return testFarmReplyRecord(answer);
}

// Changes one text or number of a known account; 2 for an unknown one.
TestFarmReply updateAccount(TestFarmServiceState& state, const std::string& kxd,
                            HLV_CONTAINER_OID oid, const TestFarmValue& value) {
  auto found = state.accounts.find(kxd);
  if (found == state.accounts.end()) return testFarmReplyStatus(2);
  testFarmSet(found->second.get(), oid, value);
  return testFarmReplyStatus(1);
}

TestFarmReply changePassword(TestFarmServiceState& state, const TestFarmRequest& request) {
  TestFarmPayload p(request);
  std::string digest = p.text(RENDER_ACCOUNT_MD5_PASSWORD);
  return updateAccount(state, p.text(RENDER_ACCOUNT_KXD), RENDER_ACCOUNT_MD5_PASSWORD, digest.c_str());
}

TestFarmReply emailNotify(TestFarmServiceState& state, const TestFarmRequest& request) {
  TestFarmPayload p(request);
  return updateAccount(state, p.text(RENDER_ACCOUNT_KXD), RENDER_ACCOUNT_USER_EMAIL_NOTIFY,
                       p.number(RENDER_ACCOUNT_USER_EMAIL_NOTIFY));
}

TestFarmReply listByCid(const std::map<std::string, std::vector<TestFarmRecord>>& lists,
                        const std::string& cid) {
  auto found = lists.find(cid);
  return testFarmReplyList(found == lists.end() ? std::vector<TestFarmRecord>{} : found->second);
}

TestFarmReply leases(TestFarmServiceState& state, const TestFarmRequest& request) {
  return listByCid(state.leases, TestFarmPayload(request).text(ZQV_REQUEST_TEXT));
}

TestFarmReply activity(TestFarmServiceState& state, const TestFarmRequest& request) {
  return listByCid(state.activity, TestFarmPayload(request).text(ZQV_REQUEST_TEXT2));
}

TestFarmReply ftpUsers(TestFarmServiceState& state, const TestFarmRequest& request) {
  return listByCid(state.ftpUsers, TestFarmPayload(request).text(ZQV_REQUEST_TEXT2));
}

TestFarmReply ftpTest(TestFarmServiceState&, const TestFarmRequest& request) {
  std::string result = "reached " + TestFarmPayload(request).text(FTP_TEST_UPLOAD_FOLDER);
  HLV_CONTAINER* answer = testFarmGeneralRecord();
  hlvContainerSet(answer, ZQV_REQUEST_TEXT, result.c_str());
  return testFarmReplyRecord(answer);
}

TestFarmReply disconnect(TestFarmServiceState& state, const TestFarmRequest& request) {
  TestFarmPayload p(request);
  state.disconnects.push_back(p.text(ZQV_LOGIN_CID) + " " + p.text(ZQV_LOGIN_KXD));
  return testFarmReplyStatus(1);
}

TestFarmReply localeText(TestFarmServiceState&, const TestFarmRequest& request) {
  std::string text = "texts of " + TestFarmPayload(request).text(ZQV_REQUEST_TEXT);
  HLV_CONTAINER* answer = testFarmGeneralRecord();
  hlvContainerSet(answer, ZQV_REQUEST_TEXT2, text.c_str());
  return testFarmReplyRecord(answer);
}

TestFarmReply bandwidth(TestFarmServiceState& state, const TestFarmRequest& request) {
  TestFarmPayload p(request);
  state.bandwidth[p.text(ZQV_REQUEST_TEXT)] = {p.real(ZQV_REQUEST_VALUE1), p.real(ZQV_REQUEST_VALUE2)};
  return testFarmReplyStatus(1);
}

TestFarmReply downloadClient(TestFarmServiceState& state, const TestFarmRequest& request) {
  TestFarmPayload p(request);
  state.downloadClients[p.text(ZQV_REQUEST_TEXT2)] = p.text(ZQV_REQUEST_TEXT3) + "|" + p.text(ZQV_REQUEST_TEXT4);
  return testFarmReplyStatus(1);
}

}  // namespace

std::vector<TestFarmServiceRow> testFarmAccountRows() {
  return {
      {TARVELON_MSG_TYPE_CLOUD_KXD_ADD, addAccount},
      {TARVELON_MSG_TYPE_CLOUD_KXD_REMOVE, removeAccounts},
      {TARVELON_MSG_TYPE_CLOUD_USER_RENDER_ACCOUNTS, accountsOf},
      {TARVELON_MSG_TYPE_CLOUD_CHANGE_PASSWORD, changePassword},
      {TARVELON_MSG_TYPE_CLOUD_USER_EMAIL_NOTIFY_UPDATE, emailNotify},
      {TARVELON_MSG_TYPE_CLOUD_LEASE_LIST, leases},
      {TARVELON_MSG_TYPE_CLOUD_USER_ACTIVITY_LIST, activity},
      {TARVELON_MSG_TYPE_CLOUD_FTP_USER_LIST, ftpUsers},
      {TARVELON_MSG_TYPE_CLOUD_FTP_TEST_CONNECTION, ftpTest},
      {TARVELON_MSG_TYPE_CLOUD_DISCONNECT, disconnect},
      {TARVELON_MSG_TYPE_CLOUD_LOCALE_CODEPAGE_GET, localeText},
      {TARVELON_MSG_TYPE_CLOUD_BANDWIDTH_SET, bandwidth},
      {TARVELON_MSG_TYPE_CLOUD_DOWNLOAD_CLIENT_UPDATE, downloadClient},
  };
}
