// The test farm's directory server: a private slapd (OpenLDAP) on a loopback
// port of its own, with a configuration, a back-mdb database and a test CA
// made for the occasion in a temporary folder, loaded with the given users
// before it starts. The system's own directory daemon is never touched.
//
// The tree: dc=test, one organizational unit per user unit, and each user as
// "uid=<name>,ou=<unit>,dc=test" of class user (a schema fixture adds what
// the stock schemas lack: sAMAccountName, objectCategory, memberOf,
// department, company, class user, and defaultNamingContext, which the root
// entry carries as "dc=test"). Bound users may read everything; nobody else
// reads anything but the root entry.
//
// Test code only: never linked into the programs.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class TempDir;

struct TestFarmLdapUser {
  std::string name;              // uid, cn and sAMAccountName
  std::string password;          // userPassword
  std::string unit = "people";   // the ou below dc=test
  // Further values in order ({"mail", "a@b"}, ...); a name given twice gets
  // two values. sn defaults to the name.
  std::vector<std::pair<std::string, std::string>> attributes;
};

class TestFarmLdapServer {
 public:
  enum Security {
    kLdaps,      // TLS from the first byte (ldaps://)
    kStartTls,   // plain port that offers StartTLS
    kPlainOnly,  // plain port without any TLS
  };
  // altNames (a subjectAltName text such as "DNS:elsewhere.invalid") makes
  // the certificate name something else than 127.0.0.1 and localhost.
  explicit TestFarmLdapServer(const std::vector<TestFarmLdapUser>& users, Security security = kLdaps,
                              const std::string& altNames = "");
  ~TestFarmLdapServer();
  TestFarmLdapServer(const TestFarmLdapServer&) = delete;
  TestFarmLdapServer& operator=(const TestFarmLdapServer&) = delete;

  bool running() const { return port_ != 0; }
  uint16_t port() const { return port_; }
  // "127.0.0.1:<port>", as a farm names its directory server.
  std::string host() const;
  // The CA that signed the server's certificate (none for kPlainOnly).
  std::string caFile() const;
  // What slapd wrote (for a failing test's message).
  std::string log() const;

  // The bind-name format that turns a user of unit "people" into its DN.
  static constexpr const char* kBindFormat = "uid=%s,ou=people,dc=test";
  static constexpr const char* kSuffix = "dc=test";

 private:
  bool prepare(const std::vector<TestFarmLdapUser>& users, const std::string& altNames);
  bool start();
  void stop();

  Security security_;
  std::unique_ptr<TempDir> folder_;
  pid_t pid_ = -1;
  uint16_t port_ = 0;
};
