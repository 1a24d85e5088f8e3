// Sign-in against the test farm: the login record's objects and flags, the
// session hand-over and the UDM registration; directory accounts checked
// against the farm's private slapd (the password hash kept in step, the
// account created on 138, the refusals that give 139), and the directory
// lookup itself.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "cloudapi/core/directory_user.h"
#include "cloudapi/core/sign_in.h"
#include "halvex/container/container.h"
#include "halvex/core/alloc.h"
#include "halvex/core/digest.h"
#include "halvex/core/settings.h"
#include "halvex/core/store.h"
#include "halvex/core/utf.h"
#include "tarvelon/layouts/layouts.h"
#include "tarvelon/protocol/msg_types.h"
#include "tarvelon/request/request.h"
#include "tarvelon/ssl/ssl.h"
#include "tarvelon/transfer/transfer.h"
#include "testfarm/ldap/ldap_test_server.h"
#include "tests/cloudapi/core/cloud_test_env.h"
#include "tests/support/test_env.h"

namespace {

using Record = std::shared_ptr<HLV_CONTAINER>;
// Takes ownership. The deleter runs even for a null container, which a failed sign-in gives, so it
// has to test the pointer itself.
Record hold(HLV_CONTAINER* c) {
  return Record(c, [](HLV_CONTAINER* p) {
    if (p) hlvContainerFree(p);
  });
}

// Gives the digest in upper-case hexadecimal. The result is copied into a string before the local
// store goes out of scope.
std::string md5(const std::string& text) {
  CStore store;
  return hlvMd5Hex(text.data(), text.size(), &store);
}

// Turns null into an empty string, so an absent text and an empty one look alike here. Tests that
// care about the difference ask hlvContainerIsSet.
std::string text(HLV_CONTAINER* c, HLV_CONTAINER_OID oid) {
  const char* value = hlvContainerInternalGetStr(c, oid);
  return value ? value : "";
}

// A login record as the sign-in dialog builds it (the hash in lower case,
// as a user's stored login may hold it).
Record login(const char* host, uint32_t port, const std::string& user, const std::string& password) {
  HLV_CONTAINER* l = tarvelonContainerConnection();
  std::string digest = md5(password);
  // Lower case here, while accounts on the farm get md5()'s upper case, so a sign-in works only if
  // the two are compared without regard to case. The cast is needed because tolower is undefined
  // for negative char values.
  for (char& c : digest) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  hlvContainerSet(l, ZQV_LOGIN_HOST, host);
  hlvContainerSet(l, ZQV_LOGIN_PORT, port);
  hlvContainerSet(l, ZQV_LOGIN_USER_NAME, user.c_str());
  hlvContainerSet(l, ZQV_LOGIN_PASSWORD_MD5, digest.c_str());
  // The password goes in as plain text beside its hash: a directory account is checked by signing
  // in to the directory, which a hash cannot do.
  hlvContainerSet(l, ZQV_LOGIN_PASSWORD, password.c_str());
  hlvContainerSet(l, ZQV_LOGIN_STUDIO, "studio-1");
  hlvContainerSet(l, ZQV_LOGIN_COMPUTER, "workstation-7");
  hlvContainerSet(l, ZQV_LOGIN_LOCALE, "en_US");
  return hold(l);
}

// The answer frees itself, but the session does not: a test that gets one must pass it to
// zqvCloudCloseSSL. The status starts as an error, so an OK can only have come from the call.
struct Outcome {
  Record answer;
  ZQV_CLOUD_STATUS status = ZQV_CLOUD_STATUS_ERROR;
  HLV_SSL* session = nullptr;
};

class SignIn : public CloudFarmTest {
 protected:
  void TearDown() override {
    zqvCloudUdmServersClose();  // no later test's farm hears from this one's
    CloudFarmTest::TearDown();
  }
  Outcome connect(const std::string& user, const std::string& password, bool wantSession = true) {
    Outcome o;
    uint32_t second = 99;
    // The login record is a temporary. It lives to the end of this full statement, so the pointer
    // stays valid for the whole call.
    o.answer = hold(zqvCloudConnect(login(host(), port(), user, password).get(), &o.status, &second,
                                    wantSession ? &o.session : nullptr));
    return o;
  }
  // Collects the received messages of one type in the order of received(), so the front is the
  // earliest and back() the latest. Each is a container of its own, freed with the vector.
  std::vector<Record> requests(uint32_t type) {
    std::vector<Record> found;
    for (const TestFarmRequest& r : farm().received())
      if (r.header.type == type) found.push_back(hold(r.container()));
    return found;
  }
};

TEST_F(SignIn, FirstSignInOfTheProcessAloneCarriesItsFlag) {
  // A fresh process of its own: earlier tests of this one have signed in.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The threadsafe style starts the test program again for this test alone, so its two sign-ins
  // are the first of that process. A failed check inside the child would not reach the parent, so
  // the verdict travels as exit code and text, and both must match.
  EXPECT_EXIT(
      {
        for (int i = 0; i < 2; ++i) {
          Outcome o = connect("artist", "demo-password");
          zqvCloudCloseSSL(o.session);
        }
        std::vector<Record> sent = requests(TARVELON_MSG_TYPE_CLOUD_CONNECT);
        bool ok = sent.size() == 2 &&
                  hlvContainerIsFlagSet2(sent[0].get(), ZQV_LOGIN_FLAGS, ZQV_LOGIN_FLAG_FIRST_OF_PROCESS) &&
                  !hlvContainerIsFlagSet2(sent[1].get(), ZQV_LOGIN_FLAGS, ZQV_LOGIN_FLAG_FIRST_OF_PROCESS);
        std::fprintf(stderr, ok ? "only the first\n" : "flags wrong\n");
        std::_Exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "only the first");
}

TEST_F(SignIn, HandsOverTheSessionAndRegistersTheServer) {
  Outcome o = connect("artist", "demo-password");
  // Stops here on failure, because the lines below use the session.
  ASSERT_EQ(ZQV_CLOUD_STATUS_OK, o.status);
  ASSERT_NE(nullptr, o.session);
  EXPECT_EQ("artist", text(o.answer.get(), ZQV_LOGIN_KXD));
  EXPECT_EQ("studio-1", text(o.answer.get(), ZQV_LOGIN_CID));
  // The session is the open connection itself: it carries further requests.
  EXPECT_EQ(ZQV_CLOUD_STATUS_OK,
            zqvCloudSendCon(o.session, TARVELON_MSG_TYPE_CLOUD_ONLINE_CHECK, nullptr, nullptr,
                            login(host(), port(), "artist", "x").get()));
  EXPECT_EQ(host(), std::string(hlvSslGetHost(o.session)));
  zqvCloudCloseSSL(o.session);
  // Adding gives 0 for a server already on the list and 1 for a new one, as the refusal tests
  // show. The 0 therefore proves that the sign-in itself did the registration.
  EXPECT_EQ(0, zqvCloudUdmServerAdd(host(), port())) << "registered for UDM already";

  Record sent = requests(TARVELON_MSG_TYPE_CLOUD_CONNECT).back();
  // These versions and the build number are written out, so a change of the client's own values
  // has to be made here as well.
  EXPECT_EQ("5.02", text(sent.get(), ZQV_LOGIN_CLIENT_VERSION));
  EXPECT_EQ("2.14", text(sent.get(), ZQV_LOGIN_API_VERSION));
  EXPECT_EQ(176u, hlvContainerInternalGetUint(sent.get(), ZQV_LOGIN_BUILD));
  EXPECT_EQ(0u, hlvContainerInternalGetUint(sent.get(), ZQV_LOGIN_CLIENT_TYPE));
  EXPECT_EQ(1u, hlvContainerInternalGetUint(sent.get(), ZQV_LOGIN_ONE));
  // Only the presence of this value is checked, not its size.
  EXPECT_TRUE(hlvContainerIsSet(sent.get(), ZQV_LOGIN_FREE_BYTES));
  EXPECT_TRUE(hlvContainerIsFlagSet2(sent.get(), ZQV_LOGIN_FLAGS, ZQV_LOGIN_FLAG_FIRST_ATTEMPT));
  EXPECT_FALSE(hlvContainerIsFlagSet2(sent.get(), ZQV_LOGIN_FLAGS, ZQV_LOGIN_FLAG_DIRECTORY_LOGIN))
      << "client type 0 is no directory login";
  EXPECT_EQ("workstation-7", text(sent.get(), ZQV_LOGIN_COMPUTER)) << "the dialog's objects pass through";

  // A second sign-in in one process can never carry the first-of-process flag, whichever tests ran
  // before. The positive case depends on that history and has its own test above.
  Outcome later = connect("artist", "demo-password");
  EXPECT_FALSE(hlvContainerIsFlagSet2(requests(TARVELON_MSG_TYPE_CLOUD_CONNECT).back().get(), ZQV_LOGIN_FLAGS,
                                      ZQV_LOGIN_FLAG_FIRST_OF_PROCESS));
  zqvCloudCloseSSL(later.session);
}

TEST_F(SignIn, RefusedOrUnreachableGivesNoSession) {
  // The farm's refusal is passed through as it came.
  Outcome refused = connect("artist", "not-the-password");
  EXPECT_EQ(ZQV_CLOUD_STATUS_ACTIVE_DIRECTORY_INVALID_CREDS, refused.status);
  EXPECT_EQ(nullptr, refused.session);
  EXPECT_NE(nullptr, refused.answer) << "the server's answer still comes back";
  // The 1 means newly added, so this check registers the server itself; TearDown closes that
  // registration again.
  EXPECT_EQ(1, zqvCloudUdmServerAdd(host(), port())) << "a refused sign-in registers nothing";

  uint32_t farmPort = port();
  farm().stop();
  Outcome o;
  // Starts from a pointer that is not null and is never followed, so the null found afterwards
  // shows that the call cleared it. The null passed before it shows that the second value may be
  // left out.
  o.session = reinterpret_cast<HLV_SSL*>(1);
  o.answer = hold(zqvCloudConnect(login(host(), farmPort, "artist", "demo-password").get(), &o.status, nullptr,
                                  &o.session));
  EXPECT_EQ(nullptr, o.answer);
  EXPECT_EQ(ZQV_CLOUD_STATUS_NO_CONNECTION, o.status);
  EXPECT_EQ(nullptr, o.session);

  ZQV_CLOUD_STATUS untouched = ZQV_CLOUD_STATUS_ERROR;
  // Without a login record nothing is attempted, and the status keeps the value it had.
  EXPECT_EQ(nullptr, zqvCloudConnect(nullptr, &untouched, nullptr, nullptr));
  EXPECT_EQ(ZQV_CLOUD_STATUS_ERROR, untouched);
}

// ---------------------------------------------------------------------------
// Directory accounts

std::string repeated(char c, size_t n) { return std::string(n, c); }

// Users chosen for their edge cases. Two entries named twin in different units make that name
// ambiguous; alice and alex would also match an unescaped "al*"; dana has two mail and two
// memberOf values, and texts of 259 and 260 characters on either side of the field limit.
std::vector<TestFarmLdapUser> directoryUsers() {
  return {
      {"dana", "dana-pw", "people",
       {{"displayName", "Dana Director"}, {"givenName", "Dana"}, {"mail", "dana@studio.invalid"},
        {"mail", "dana.second@studio.invalid"}, {"memberOf", "cn=artists,dc=test"}, {"memberOf", "cn=leads,dc=test"},
        {"department", repeated('d', 259)}, {"company", repeated('c', 260)}}},
      {"twin", "twin-pw", "people", {}},
      {"twin", "twin-pw", "staff", {}},
      {"alice", "alice-pw", "people", {}},
      {"alex", "alex-pw", "people", {}},
      {"al*", "star-pw", "people", {}},
      {"x(y)\\z", "odd-pw", "people", {}},
  };
}

// Adds a private directory to the sign-in fixture. One server serves the whole suite, while the
// trust bundle, the bind format and the farm's directory settings are set up again for every test.
class DirectorySignIn : public SignIn {
 protected:
  static void SetUpTestSuite() { directory_ = new TestFarmLdapServer(directoryUsers()); }
  static void TearDownTestSuite() {
    delete directory_;
    directory_ = nullptr;
  }
  void SetUp() override {
    SignIn::SetUp();
    // Stops with the server's log when slapd did not start, since every later failure would only
    // be a consequence of that.
    ASSERT_TRUE(directory_->running()) << directory_->log();
    trust(*directory_);
    hlvSettingOverride(HLV_SETTING_PLATFORM_DIRECTORY_BIND_FORMAT, TestFarmLdapServer::kBindFormat);
    useDirectory(*directory_);
  }
  void TearDown() override {
    hlvSettingOverride(HLV_SETTING_PLATFORM_DIRECTORY_BIND_FORMAT, nullptr);
    SignIn::TearDown();
  }
  // The client trusts both the farm's CA and the directory's.
  void trust(const TestFarmLdapServer& directory) {
    std::string bundle = trustFolder_.file("trust.pem");
    // PEM files can simply be joined. With only one of the two authorities in the bundle, either
    // the farm's or the directory's certificate could not be verified.
    ASSERT_TRUE(writeTestFile(bundle, readTestFile(farm().caFile()) + readTestFile(directory.caFile())));
    hlvSettingOverride(HLV_SETTING_TLS_CA_FILE, bundle.c_str());
  }
  void useDirectory(const TestFarmLdapServer& directory) {
    // Can be called again within a test: the host is replaced, while adding the same users twice
    // changes nothing.
    service().with([&](TestFarmServiceState& s) {
      s.directoryHost = directory.host();
      for (const char* user : {"dana", "twin", "alice"}) s.directoryUsers.insert(user);
      return 0;
    });
  }
  // A render account on the farm for the directory user, holding this hash.
  void addAccount(const std::string& user, const std::string& digest) {
    // The account is stored under "kxd-" plus the user name, so "dana" becomes "kxd-dana", the
    // name that the tests expect in answers and updates.
    service().with([&](TestFarmServiceState& s) {
      HLV_CONTAINER* a = tarvelonContainerRenderAccount();
      hlvContainerSet(a, RENDER_ACCOUNT_KXD, ("kxd-" + user).c_str());
      hlvContainerSet(a, RENDER_ACCOUNT_CID, s.cid.c_str());
      hlvContainerSet(a, RENDER_ACCOUNT_USER_NAME, user.c_str());
      hlvContainerSet(a, RENDER_ACCOUNT_MD5_PASSWORD, digest.c_str());
      s.accounts["kxd-" + user] = testFarmRecord(a);
      return 0;
    });
  }
  std::string heldHash(const std::string& kxd) {
    // Copies the text out while inside with(), so the test never holds a pointer into the
    // service's state.
    return service().with([&](TestFarmServiceState& s) { return text(s.accounts[kxd].get(), RENDER_ACCOUNT_MD5_PASSWORD); });
  }
  static TestFarmLdapServer* directory_;
  TempDir trustFolder_;
};

TestFarmLdapServer* DirectorySignIn::directory_ = nullptr;

TEST_F(DirectorySignIn, EqualHashSendsNoPasswordUpdate) {
  // The account holds the upper-case digest and the login carries the same digest in lower case.
  // Treating them as different would send an update and fail the count below.
  addAccount("dana", md5("dana-pw"));
  Outcome o = connect("dana", "dana-pw");
  EXPECT_EQ(ZQV_CLOUD_STATUS_OK, o.status);
  EXPECT_NE(nullptr, o.session);
  zqvCloudCloseSSL(o.session);
  EXPECT_EQ(0u, farm().receivedCount(TARVELON_MSG_TYPE_CLOUD_CHANGE_PASSWORD));
}

TEST_F(DirectorySignIn, ChangedDirectoryPasswordUpdatesTheServersHash) {
  // The farm starts with an outdated hash, while the directory accepts "dana-pw". The client must
  // send one update holding the old hash as proof and the new one as replacement, and still end up
  // signed in.
  std::string old = md5("dana-old-pw");
  addAccount("dana", old);
  Outcome o = connect("dana", "dana-pw");
  EXPECT_EQ(ZQV_CLOUD_STATUS_OK, o.status);
  zqvCloudCloseSSL(o.session);
  std::vector<Record> updates = requests(TARVELON_MSG_TYPE_CLOUD_CHANGE_PASSWORD);
  ASSERT_EQ(1u, updates.size());
  HLV_CONTAINER* u = updates[0].get();
  EXPECT_EQ("kxd-dana", text(u, RENDER_ACCOUNT_KXD));
  EXPECT_EQ("studio-1", text(u, RENDER_ACCOUNT_CID));
  EXPECT_EQ("dana", text(u, RENDER_ACCOUNT_USER_NAME));
  EXPECT_EQ(old, text(u, RENDER_ACCOUNT_CURRENT_PWD_MD5));
  EXPECT_EQ(md5("dana-pw"), text(u, RENDER_ACCOUNT_MD5_PASSWORD)) << "upper-case hexadecimal";
  // Reads the farm's own copy, which shows that the update was accepted and not merely sent.
  EXPECT_EQ(md5("dana-pw"), heldHash("kxd-dana"));
}

TEST_F(DirectorySignIn, MissingAccountIsCreatedAndSignedInWithASecondMessage) {
  // No account is added first, so the farm refuses the first login message. The client then reads
  // the user from the directory, has the account created and signs in again, all within this one
  // call.
  Outcome o = connect("dana", "dana-pw");
  ASSERT_EQ(ZQV_CLOUD_STATUS_OK, o.status);
  EXPECT_NE(nullptr, o.session);
  zqvCloudCloseSSL(o.session);
  EXPECT_EQ("kxd-dana", text(o.answer.get(), ZQV_LOGIN_KXD)) << "the second answer";

  std::vector<Record> created = requests(TARVELON_MSG_TYPE_CLOUD_KXD_ADD);
  ASSERT_EQ(1u, created.size());
  HLV_CONTAINER* a = created[0].get();
  EXPECT_FALSE(hlvContainerIsSet(a, RENDER_ACCOUNT_KXD)) << "the server names the account";
  EXPECT_EQ("studio-1", text(a, RENDER_ACCOUNT_CID));
  EXPECT_EQ("lease-1", text(a, RENDER_ACCOUNT_ASSIGNED_LID));
  EXPECT_EQ("dana", text(a, RENDER_ACCOUNT_USER_NAME));
  EXPECT_EQ("Dana Director", text(a, RENDER_ACCOUNT_FULL_NAME));
  EXPECT_EQ("dana@studio.invalid", text(a, RENDER_ACCOUNT_EMAIL)) << "the first of two values";

  // Two logins from one call: the first marked as first attempt, the second not, which lets the
  // server tell them apart.
  std::vector<Record> logins = requests(TARVELON_MSG_TYPE_CLOUD_CONNECT);
  ASSERT_EQ(2u, logins.size());
  EXPECT_TRUE(hlvContainerIsFlagSet2(logins[0].get(), ZQV_LOGIN_FLAGS, ZQV_LOGIN_FLAG_FIRST_ATTEMPT));
  EXPECT_FALSE(hlvContainerIsFlagSet2(logins[1].get(), ZQV_LOGIN_FLAGS, ZQV_LOGIN_FLAG_FIRST_ATTEMPT));
  EXPECT_EQ(0u, farm().receivedCount(TARVELON_MSG_TYPE_CLOUD_CHANGE_PASSWORD));
}

TEST_F(DirectorySignIn, DirectoryRefusalsGiveInvalidCredentials) {
  // A second server with the same users, so in its case the name and password are right and only
  // the missing TLS can cause the refusal.
  TestFarmLdapServer plainOnly(directoryUsers(), TestFarmLdapServer::kPlainOnly);
  ASSERT_TRUE(plainOnly.running()) << plainOnly.log();
  // Both accounts exist with matching hashes, so the refusals come from the directory check and
  // not from a missing account or an outdated hash.
  addAccount("dana", md5("dana-pw"));
  addAccount("twin", md5("twin-pw"));
  struct Case {
    const char* what;
    const char* user;
    const char* password;
    const TestFarmLdapServer* directory;
  } cases[] = {
      {"a wrong password", "dana", "dana-wrong", directory_},
      {"an empty password", "dana", "", directory_},
      {"a name two users share", "twin", "twin-pw", directory_},
      {"a directory that speaks only plain LDAP", "dana", "dana-pw", &plainOnly},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Set in every round because the last case points the farm at the other directory.
    useDirectory(*c.directory);
    Outcome o = connect(c.user, c.password);
    EXPECT_EQ(ZQV_CLOUD_STATUS_ACTIVE_DIRECTORY_INVALID_CREDS, o.status);
    EXPECT_EQ(nullptr, o.session);
    EXPECT_NE(nullptr, o.answer);
  }
  EXPECT_EQ(0u, farm().receivedCount(TARVELON_MSG_TYPE_CLOUD_CHANGE_PASSWORD));
  EXPECT_EQ(0u, farm().receivedCount(TARVELON_MSG_TYPE_CLOUD_KXD_ADD));
  // Covers all four cases at once: a single registration among them would turn this 1 into 0.
  EXPECT_EQ(1, zqvCloudUdmServerAdd(host(), port())) << "no refused sign-in registered the server";
}

// ---------------------------------------------------------------------------
// The lookup itself

std::u16string wide(const std::string& text) {
  std::u16string out;
  hlvUtf8ToUtf16(text.data(), text.size(), &out);
  return out;
}

// Reads up to the terminating zero, so the field must have one; an empty field gives an empty
// string.
std::string narrow(const char16_t* field) {
  std::string out;
  hlvUtf16ToUtf8(field, std::char_traits<char16_t>::length(field), &out);
  return out;
}

// Signs in as the user and searches for that same user, so one name serves as both the login and
// the value to match.
AD_USER_RECORD* find(const std::string& host, const std::string& user, const std::string& password) {
  return adFindUserByAttribute(wide(host).c_str(), wide(user).c_str(), wide(password).c_str(), u"sAMAccountName",
                               wide(user).c_str());
}

TEST_F(DirectorySignIn, LookupCopiesFirstValuesThatFit) {
  AD_USER_RECORD* user = find(directory_->host(), "dana", "dana-pw");
  ASSERT_NE(nullptr, user);
  EXPECT_EQ("dana", narrow(user->sAMAccountName));
  EXPECT_EQ("dana", narrow(user->sn));
  EXPECT_EQ("Dana", narrow(user->givenName));
  EXPECT_EQ("Dana Director", narrow(user->displayName));
  // Built from the user name and the unit given in directoryUsers(), here "people".
  EXPECT_EQ("uid=dana,ou=people,dc=test", narrow(user->distinguishedName));
  EXPECT_EQ("dana@studio.invalid", narrow(user->mail));
  EXPECT_EQ("cn=artists,dc=test", narrow(user->memberOf));
  // 259 characters and the terminating zero fill 260 places. One character more does not fit, and
  // the value is then left out entirely instead of being cut short.
  EXPECT_EQ(repeated('d', 259), narrow(user->department)) << "259 characters fit";
  EXPECT_EQ("", narrow(user->company)) << "260 characters leave the field empty";
  // The record is the caller's, and one call frees it together with all its text fields.
  hlvFree(user);
}

TEST_F(DirectorySignIn, LookupValuesMatchOnlyThemselves) {
  // Unescaped, "al*" would match alice and alex too, and "x(y)\z" would
  // break the filter.
  for (const char* name : {"al*", "x(y)\\z"}) {
    SCOPED_TRACE(name);
    // The comparison goes through std::string because two const char pointers would be compared by
    // address, not by text.
    AD_USER_RECORD* user = find(directory_->host(), name, name == std::string("al*") ? "star-pw" : "odd-pw");
    ASSERT_NE(nullptr, user);
    EXPECT_EQ(name, narrow(user->sAMAccountName));
    hlvFree(user);
  }
  // Values are escaped, but an attribute name cannot be, so one that holds filter characters has
  // to be refused. Put into the filter as it stands, it would add a condition matching every uid.
  EXPECT_EQ(nullptr, adFindUserByAttribute(wide(directory_->host()).c_str(), u"dana", u"dana-pw",
                                           u"sAMAccountName)(uid=*", u"dana"))
      << "an attribute that is no attribute name";
  EXPECT_EQ(nullptr, adFindUserByAttribute(nullptr, u"dana", u"dana-pw", u"sAMAccountName", u"dana"));
  // A user unknown to the directory gives null, the same result as a missing host.
  EXPECT_EQ(nullptr, find(directory_->host(), "nobody-here", "dana-pw"));
}

}  // namespace
