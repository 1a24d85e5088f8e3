// Accounts, users and settings: render accounts with their passwords and
// notification choices, leases, activity, FTP users and tests, disconnects,
// locale texts, bandwidth figures and the download client.
#include <string>

#include "halvex/container/container.h"
#include "halvex/core/strings.h"
#include "tarvelon/layouts/layouts.h"
#include "tarvelon/protocol/msg_types.h"
#include "testfarm/service/service_support.h"

namespace {

// A record without a KXD name is a new account (the farm names it after its
// user; a known one is a duplicate); one with a known name is an edit, which
// keeps the password held unless it sends a new digest.
TestFarmReply addAccount(TestFarmServiceState& state, const TestFarmRequest& request) {
  // Every path out of here settles the request's container: the refusals free it, and the accepted
  // case hands it to testFarmRecord. A new early return has to do one or the other.
  HLV_CONTAINER* account = request.container();
  const char* kxd = hlvContainerInternalGetStr(account, RENDER_ACCOUNT_KXD);
  const char* user = hlvContainerInternalGetStr(account, RENDER_ACCOUNT_USER_NAME);
  // Taken before a name is made up below. Without it a generated name would look like one the
  // client sent, and a second "new" account of the same user would pass as an edit and replace the
  // first.
  const bool named = kxd && *kxd;
  if (!named && user && *user) {
    // User "anna" without a KXD name becomes "kxd-anna". The name is written into the record
    // itself, so the stored account carries the same name as its map key, and it is read back
    // because the old pointer was null or empty.
    testFarmSet(account, RENDER_ACCOUNT_KXD, (std::string("kxd-") + user).c_str());
    kxd = hlvContainerInternalGetStr(account, RENDER_ACCOUNT_KXD);
  }
  // Three cases follow: no name and no user gives 2, a generated name already held gives 114, and
  // anything else is stored, including a name that was sent but is not held yet.
  auto known = kxd && *kxd ? state.accounts.find(kxd) : state.accounts.end();
  if (!kxd || !*kxd || (!named && known != state.accounts.end())) {
    const uint32_t status = kxd && *kxd ? 114 : 2;  // 114: duplicate entry
    if (account) hlvContainerFree(account);
    return testFarmReplyStatus(status);
  }
  // The old digest has to be copied before the assignment below, which replaces the whole held
  // record. Other fields the edit leaves out are not carried over.
  if (known != state.accounts.end() && !hlvContainerIsSet(account, RENDER_ACCOUNT_MD5_PASSWORD))
    hlvContainerSet(account, RENDER_ACCOUNT_MD5_PASSWORD,
                    hlvContainerInternalGetStr(known->second.get(), RENDER_ACCOUNT_MD5_PASSWORD));
  state.accounts[kxd] = testFarmRecord(account);
  return testFarmReplyStatus(1);
}

// Takes a list of names in one text. A name that is not held is passed over, so the answer is 1
// whether or not anything was removed.
TestFarmReply removeAccounts(TestFarmServiceState& state, const TestFarmRequest& request) {
  for (const std::string& kxd : testFarmSplit(TestFarmPayload(request).text(ZQV_REQUEST_TEXT)))
    state.accounts.erase(kxd);
  return testFarmReplyStatus(1);
}

// Walks all accounts, since the map is keyed by KXD name and not by CID. An account without a CID
// belongs to no list, and a CID without accounts gets a count of 0 and an empty table.
TestFarmReply accountsOf(TestFarmServiceState& state, const TestFarmRequest& request) {
  std::string cid = TestFarmPayload(request).text(ZQV_REQUEST_TEXT);
  std::vector<TestFarmRecord> accounts;
  for (const auto& [kxd, account] : state.accounts) {
    const char* owner = hlvContainerInternalGetStr(account.get(), RENDER_ACCOUNT_CID);
    if (owner && cid == owner) accounts.push_back(account);
  }
  // Two slots: the count and the table.
  HLV_CONTAINER* answer = hlvContainerCreate(2);
  hlvContainerDeclare(answer, RENDER_ACCOUNTS_COUNT);
  hlvContainerDeclare(answer, RENDER_ACCOUNTS_TABLE);
  // Count and table come from the same filtered vector, so they agree.
  hlvContainerSet(answer, RENDER_ACCOUNTS_COUNT, static_cast<uint32_t>(accounts.size()));
  testFarmSetTable(answer, RENDER_ACCOUNTS_TABLE, accounts);
  return testFarmReplyRecord(answer);
}

// Changes one text or number of a known account; 2 for an unknown one.
TestFarmReply updateAccount(TestFarmServiceState& state, const std::string& kxd,
                            HLV_CONTAINER_OID oid, const TestFarmValue& value) {
  // Looked up with find, as indexing the map would add an empty account for an unknown name.
  auto found = state.accounts.find(kxd);
  if (found == state.accounts.end()) return testFarmReplyStatus(2);
  // Writes into the held record, so the next account list shows the new value.
  testFarmSet(found->second.get(), oid, value);
  return testFarmReplyStatus(1);
}

// The account of that KXD name, letter case ignored (sessions send it in
// capitals); null when none.
HLV_CONTAINER* accountNamed(TestFarmServiceState& state, const std::string& kxd) {
  // The map orders its names by exact letters, so a lookup that ignores case has to scan:
  // "KXD-ANNA" finds "kxd-anna". The pointer returned still belongs to the state; callers change
  // the record through it but must not free it.
  for (auto& [name, account] : state.accounts)
    if (hlvStrCaseCmp(name.c_str(), kxd.c_str()) == 0) return account.get();
  return nullptr;
}

// Refused (2) unless the current digest is the one held.
TestFarmReply changePassword(TestFarmServiceState& state, const TestFarmRequest& request) {
  TestFarmPayload p(request);
  HLV_CONTAINER* account = accountNamed(state, p.text(RENDER_ACCOUNT_KXD));
  // The account test comes first so that no digest is read from a null record. An unknown account
  // and a wrong digest get the same status. Digests are compared without letter case, so hex
  // digits match in capitals too.
  if (!account || hlvStrCaseCmp(hlvContainerInternalGetStr(account, RENDER_ACCOUNT_MD5_PASSWORD),
                                p.text(RENDER_ACCOUNT_CURRENT_PWD_MD5).c_str()) != 0)
    return testFarmReplyStatus(2);
  // From here on the new digest is the one the next change has to name, and the one an edit
  // without a digest keeps.
  testFarmSet(account, RENDER_ACCOUNT_MD5_PASSWORD, p.text(RENDER_ACCOUNT_MD5_PASSWORD).c_str());
  return testFarmReplyStatus(1);
}

// One field id serves twice: it names the value in the request and the place it goes to in the
// account.
TestFarmReply emailNotify(TestFarmServiceState& state, const TestFarmRequest& request) {
  TestFarmPayload p(request);
  return updateAccount(state, p.text(RENDER_ACCOUNT_KXD), RENDER_ACCOUNT_USER_EMAIL_NOTIFY,
                       p.number(RENDER_ACCOUNT_USER_EMAIL_NOTIFY));
}

// Shared by the lists held per CID. An unknown CID is answered with an empty list, not an error
// status, and the const map is left without a new entry for it.
TestFarmReply listByCid(const std::map<std::string, std::vector<TestFarmRecord>>& lists,
                        const std::string& cid) {
  auto found = lists.find(cid);
  return testFarmReplyList(found == lists.end() ? std::vector<TestFarmRecord>{} : found->second);
}

TestFarmReply leases(TestFarmServiceState& state, const TestFarmRequest& request) {
  return listByCid(state.leases, TestFarmPayload(request).text(ZQV_REQUEST_TEXT));
}

// The CID comes in TEXT2 here and for the FTP users, but in TEXT for the leases; each handler has
// to read the field its own request fills.
TestFarmReply activity(TestFarmServiceState& state, const TestFarmRequest& request) {
  return listByCid(state.activity, TestFarmPayload(request).text(ZQV_REQUEST_TEXT2));
}

TestFarmReply ftpUsers(TestFarmServiceState& state, const TestFarmRequest& request) {
  return listByCid(state.ftpUsers, TestFarmPayload(request).text(ZQV_REQUEST_TEXT2));
}

// Answered with the scripted result (0x10014).
TestFarmReply ftpTest(TestFarmServiceState& state, const TestFarmRequest&) {
  HLV_CONTAINER* answer = tarvelonContainerFtpTest();
  hlvContainerSet(answer, FTP_TEST_RESULT, state.ftpTestResult);
  return testFarmReplyRecord(answer);
}

// Only notes the request, as "CID KXD" with a space between, in order of arrival. No account or
// lease is touched.
TestFarmReply disconnect(TestFarmServiceState& state, const TestFarmRequest& request) {
  TestFarmPayload p(request);
  state.disconnects.push_back(p.text(ZQV_LOGIN_CID) + " " + p.text(ZQV_LOGIN_KXD));
  return testFarmReplyStatus(1);
}

// Needs no state: the answer is built from the name asked for, so a request for "de" gets "texts
// of de". The question comes in TEXT and the answer goes out in TEXT2.
TestFarmReply localeText(TestFarmServiceState&, const TestFarmRequest& request) {
  std::string text = "texts of " + TestFarmPayload(request).text(ZQV_REQUEST_TEXT);
  HLV_CONTAINER* answer = testFarmGeneralRecord();
  hlvContainerSet(answer, ZQV_REQUEST_TEXT2, text.c_str());
  return testFarmReplyRecord(answer);
}

// Keeps one pair of values per TEXT key; a later message with the same key replaces the pair.
TestFarmReply bandwidth(TestFarmServiceState& state, const TestFarmRequest& request) {
  TestFarmPayload p(request);
  state.bandwidth[p.text(ZQV_REQUEST_TEXT)] = {p.real(ZQV_REQUEST_VALUE1), p.real(ZQV_REQUEST_VALUE2)};
  return testFarmReplyStatus(1);
}

// The last update per TEXT2 key wins. Its two texts are held joined, "a" and "b" as "a|b".
TestFarmReply downloadClient(TestFarmServiceState& state, const TestFarmRequest& request) {
  TestFarmPayload p(request);
  state.downloadClients[p.text(ZQV_REQUEST_TEXT2)] = p.text(ZQV_REQUEST_TEXT3) + "|" + p.text(ZQV_REQUEST_TEXT4);
  return testFarmReplyStatus(1);
}

}  // namespace

// Ties each message type to its handler. The handlers are local to this file, so one without a row
// here cannot be reached; all share the signature of state and request, even where one of the two
// goes unused.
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
