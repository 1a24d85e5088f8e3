// Directory servers over LDAP against the test farm's private slapd: TLS by
// either road or not at all, certificate and host-name checks, binds, the
// root entry, paged searches, and the escaping of filter values and names.
#include "halvex/platform/directory/directory.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "halvex/core/settings.h"
#include "testfarm/ldap/ldap_test_server.h"

namespace {

std::vector<TestFarmLdapUser> fiveUsers() {
  std::vector<TestFarmLdapUser> users;
  for (const char* name : {"ann", "ben", "cat", "dan", "eve"})
    users.push_back({name, std::string(name) + "-pw", "people", {{"mail", std::string(name) + "@test.invalid"}}});
  return users;
}

class Directory : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { server_ = new TestFarmLdapServer(fiveUsers()); }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(server_->running()) << server_->log();
    hlvSettingOverride(HLV_SETTING_PLATFORM_DIRECTORY_BIND_FORMAT, TestFarmLdapServer::kBindFormat);
    trust(*server_);
  }
  void TearDown() override {
    for (HLV_SETTING_ID id : {HLV_SETTING_PLATFORM_DIRECTORY_BIND_FORMAT, HLV_SETTING_TLS_CA_FILE,
                              HLV_SETTING_PLATFORM_DIRECTORY_PAGE_SIZE})
      hlvSettingOverride(id, nullptr);
  }
  static void trust(const TestFarmLdapServer& server) {
    hlvSettingOverride(HLV_SETTING_TLS_CA_FILE, server.caFile().c_str());
  }
  static HLV_DIRECTORY_RESULT openResult(const std::string& host, const char* user, const char* password) {
    HLV_DIRECTORY_RESULT result = HLV_DIRECTORY_OK;
    HLV_DIRECTORY* directory = hlvDirectoryOpen(host.c_str(), user, password, &result);
    EXPECT_EQ(result == HLV_DIRECTORY_OK, directory != nullptr);
    hlvDirectoryClose(directory);
    return result;
  }
  static TestFarmLdapServer* server_;
};

TestFarmLdapServer* Directory::server_ = nullptr;

TEST_F(Directory, BindsOverLdapsAndReadsTheRootEntry) {
  HLV_DIRECTORY_RESULT result = HLV_DIRECTORY_SEARCH_FAILED;
  HLV_DIRECTORY* directory = hlvDirectoryOpen(server_->host().c_str(), "ann", "ann-pw", &result);
  ASSERT_NE(nullptr, directory);
  EXPECT_EQ(HLV_DIRECTORY_OK, result);
  std::string context;
  EXPECT_TRUE(hlvDirectoryRootValue(directory, "defaultNamingContext", &context));
  EXPECT_EQ("dc=test", context);
  EXPECT_FALSE(hlvDirectoryRootValue(directory, "noSuchAttribute", &context));
  hlvDirectoryClose(directory);
}

TEST_F(Directory, SearchReadsEveryPage) {
  hlvSettingOverride(HLV_SETTING_PLATFORM_DIRECTORY_PAGE_SIZE, "2");  // five users: three pages
  HLV_DIRECTORY* directory = hlvDirectoryOpen(server_->host().c_str(), "ben", "ben-pw");
  ASSERT_NE(nullptr, directory);
  const char* attributes[] = {"mail", nullptr};
  std::vector<std::string> dns, mails;
  EXPECT_EQ(HLV_DIRECTORY_OK,
            hlvDirectorySearch(directory, TestFarmLdapServer::kSuffix, "(objectClass=user)", attributes,
                               [&](HLV_DIRECTORY_ENTRY* entry) {
                                 std::string mail;
                                 EXPECT_TRUE(hlvDirectoryEntryValue(entry, "mail", &mail));
                                 EXPECT_FALSE(hlvDirectoryEntryValue(entry, "sn", &mail)) << "not asked for";
                                 dns.push_back(hlvDirectoryEntryDn(entry));
                                 mails.push_back(mail);
                               }));
  EXPECT_EQ(5u, dns.size());
  EXPECT_EQ("uid=ann,ou=people,dc=test", dns.front());
  EXPECT_EQ("eve@test.invalid", mails.back());
  EXPECT_EQ(HLV_DIRECTORY_SEARCH_FAILED,
            hlvDirectorySearch(directory, TestFarmLdapServer::kSuffix, "(broken", attributes,
                               [](HLV_DIRECTORY_ENTRY*) {}));
  hlvDirectoryClose(directory);
}

TEST_F(Directory, RefusesWhatCannotBeTrustedOrProvesNothing) {
  const std::string host = server_->host();
  struct Case {
    const char* what;
    std::string host;
    const char* user;
    const char* password;
    HLV_DIRECTORY_RESULT expected;
  } cases[] = {
      {"the right password", host, "cat", "cat-pw", HLV_DIRECTORY_OK},
      {"a wrong password", host, "cat", "dan-pw", HLV_DIRECTORY_BIND_FAILED},
      {"an unknown user", host, "nobody", "cat-pw", HLV_DIRECTORY_BIND_FAILED},
      {"an empty password (an unauthenticated bind)", host, "cat", "", HLV_DIRECTORY_BAD_ARGUMENT},
      {"no password", host, "cat", nullptr, HLV_DIRECTORY_BAD_ARGUMENT},
      {"a host text that is more than a host", host + "/??sub", "cat", "cat-pw", HLV_DIRECTORY_BAD_ARGUMENT},
      {"a port beyond 65535", "127.0.0.1:70000", "cat", "cat-pw", HLV_DIRECTORY_BAD_ARGUMENT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.expected, openResult(c.host, c.user, c.password));
  }
}

TEST_F(Directory, TlsIsVerifiedByEitherRoadAndNeverSkipped) {
  std::vector<TestFarmLdapUser> one = {{"fay", "fay-pw", "people", {}}};
  TestFarmLdapServer startTls(one, TestFarmLdapServer::kStartTls);
  TestFarmLdapServer plain(one, TestFarmLdapServer::kPlainOnly);
  TestFarmLdapServer misnamed(one, TestFarmLdapServer::kLdaps, "DNS:elsewhere.invalid");
  for (const TestFarmLdapServer* s : {&startTls, &plain, &misnamed}) ASSERT_TRUE(s->running()) << s->log();

  trust(startTls);
  EXPECT_EQ(HLV_DIRECTORY_OK, openResult(startTls.host(), "fay", "fay-pw")) << "StartTLS on the plain port";
  EXPECT_EQ(HLV_DIRECTORY_NO_TLS, openResult(plain.host(), "fay", "fay-pw")) << "no clear-text bind";
  trust(misnamed);
  EXPECT_EQ(HLV_DIRECTORY_NO_TLS, openResult(misnamed.host(), "fay", "fay-pw")) << "the certificate names another host";
  trust(startTls);
  EXPECT_EQ(HLV_DIRECTORY_NO_TLS, openResult(server_->host(), "ann", "ann-pw")) << "a CA nobody trusts";
}

TEST(DirectoryEscaping, FilterValuesAndNames) {
  struct Case {
    std::string value, filter, dn;
  } cases[] = {
      {"plain", "plain", "plain"},
      {"a*b", "a\\2ab", "a*b"},
      {"(x)", "\\28x\\29", "(x)"},
      {"back\\slash", "back\\5cslash", "back\\\\slash"},
      {std::string("nul\0byte", 8), "nul\\00byte", "nul\\00byte"},
      {"a,b+c=d;e<f>\"g\"", "a,b+c=d;e<f>\"g\"", "a\\,b\\+c\\=d\\;e\\<f\\>\\\"g\\\""},
      {"#lead", "#lead", "\\#lead"},
      {" both ", " both ", "\\ both\\ "},
      {"k\xc3\xa4se", "k\xc3\xa4se", "k\xc3\xa4se"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(c.filter, hlvDirectoryFilterEscape(c.value));
    EXPECT_EQ(c.dn, hlvDirectoryDnEscape(c.value));
  }
}

TEST(DirectoryEscaping, BindNameEscapesOnlyInsideADistinguishedName) {
  EXPECT_EQ("DOMAIN\\user", hlvDirectoryBindName("DOMAIN\\user")) << "the default \"%s\" keeps the name";
  hlvSettingOverride(HLV_SETTING_PLATFORM_DIRECTORY_BIND_FORMAT, "uid=%s,ou=people,dc=test");
  EXPECT_EQ("uid=eve\\,ou\\=admins,ou=people,dc=test", hlvDirectoryBindName("eve,ou=admins"));
  hlvSettingOverride(HLV_SETTING_PLATFORM_DIRECTORY_BIND_FORMAT, "%s@studio.test");
  EXPECT_EQ("eve,x@studio.test", hlvDirectoryBindName("eve,x"));
  hlvSettingOverride(HLV_SETTING_PLATFORM_DIRECTORY_BIND_FORMAT, nullptr);
}

}  // namespace
