#include "testfarm/ldap/ldap_test_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <set>

#include "halvex/core/base64.h"
#include "halvex/core/store.h"
#include "tests/support/https_server.h"
#include "tests/support/test_env.h"
#include "tests/support/wait.h"

extern char** environ;

namespace {

// What the stock schemas lack of a Windows directory. The OIDs are a UUID
// arc of the test farm's own.
constexpr const char* kFixtureSchema = R"(
attributetype ( 2.25.188339046218826521384327183398214071631.1 NAME 'sAMAccountName'
  EQUALITY caseIgnoreMatch SYNTAX 1.3.6.1.4.1.1466.115.121.1.15 SINGLE-VALUE )
attributetype ( 2.25.188339046218826521384327183398214071631.2 NAME 'objectCategory'
  EQUALITY caseIgnoreMatch SYNTAX 1.3.6.1.4.1.1466.115.121.1.15 SINGLE-VALUE )
attributetype ( 2.25.188339046218826521384327183398214071631.3 NAME 'memberOf'
  EQUALITY caseIgnoreMatch SYNTAX 1.3.6.1.4.1.1466.115.121.1.15 )
attributetype ( 2.25.188339046218826521384327183398214071631.4 NAME 'department'
  EQUALITY caseIgnoreMatch SYNTAX 1.3.6.1.4.1.1466.115.121.1.15 SINGLE-VALUE )
attributetype ( 2.25.188339046218826521384327183398214071631.5 NAME 'company'
  EQUALITY caseIgnoreMatch SYNTAX 1.3.6.1.4.1.1466.115.121.1.15 SINGLE-VALUE )
attributetype ( 2.25.188339046218826521384327183398214071631.6 NAME 'defaultNamingContext'
  EQUALITY distinguishedNameMatch SYNTAX 1.3.6.1.4.1.1466.115.121.1.12 SINGLE-VALUE )
objectclass ( 2.25.188339046218826521384327183398214071631.7 NAME 'user' SUP inetOrgPerson STRUCTURAL
  MUST ( sAMAccountName $ objectCategory )
  MAY ( memberOf $ department $ company $ distinguishedName ) )
)";

constexpr const char* kStockSchemas[] = {"core", "cosine", "inetorgperson"};
constexpr const char* kSchemaFolder = "/etc/ldap/schema";
constexpr const char* kModuleFolder = "/usr/lib/ldap";

std::string program(const char* name) {
  std::string system = std::string("/usr/sbin/") + name;
  return access(system.c_str(), X_OK) == 0 ? system : name;
}

// Every value base64-encoded ("name:: ..."), which LDIF takes for anything.
std::string ldifLine(const std::string& name, const std::string& value) {
  CStore store;
  return name + ":: " + hlvBase64Encode(value.data(), value.size(), &store) + "\n";
}

// Every character but letters and digits as \XX: valid in any DN value.
std::string dnValue(const std::string& value) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : value) {
    if (std::isalnum(c)) {
      out += static_cast<char>(c);
    } else {
      out += '\\';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

std::string usersLdif(const std::vector<TestFarmLdapUser>& users) {
  std::string ldif = "dn: dc=test\nobjectClass: dcObject\nobjectClass: organization\no: test\ndc: test\n";
  std::set<std::string> units;
  for (const TestFarmLdapUser& user : users) units.insert(user.unit);
  for (const std::string& unit : units)
    ldif += "\ndn: ou=" + dnValue(unit) + ",dc=test\nobjectClass: organizationalUnit\n" + ldifLine("ou", unit);
  for (const TestFarmLdapUser& user : users) {
    std::string dn = "uid=" + dnValue(user.name) + ",ou=" + dnValue(user.unit) + ",dc=test";
    ldif += '\n' + ldifLine("dn", dn) + "objectClass: user\nobjectCategory: person\n" + ldifLine("uid", user.name) +
            ldifLine("cn", user.name) + ldifLine("sAMAccountName", user.name) +
            ldifLine("distinguishedName", dn) + ldifLine("userPassword", user.password);
    bool hasSn = false;
    for (const auto& [name, value] : user.attributes) {
      ldif += ldifLine(name, value);
      hasSn = hasSn || name == "sn";
    }
    if (!hasSn) ldif += ldifLine("sn", user.name);
  }
  return ldif;
}

// certificate: the name of the server's certificate files; "" for no TLS.
std::string configuration(const std::string& dir, const std::string& certificate) {
  std::string conf;
  for (const char* schema : kStockSchemas) conf += std::string("include ") + kSchemaFolder + "/" + schema + ".schema\n";
  conf += "include " + dir + "/fixture.schema\n";
  conf += std::string("modulepath ") + kModuleFolder + "\nmoduleload back_mdb\n";
  conf += "pidfile " + dir + "/slapd.pid\nargsfile " + dir + "/slapd.args\n";
  if (!certificate.empty())
    conf += "TLSCACertificateFile " + dir + "/ca.pem\nTLSCertificateFile " + dir + "/" + certificate +
            ".pem\nTLSCertificateKeyFile " + dir + "/" + certificate + ".key\nTLSProtocolMin 3.3\n";
  conf += "rootDSE " + dir + "/rootdse.ldif\nsizelimit unlimited\n";
  conf += "database mdb\nmaxsize 10485760\nsuffix \"dc=test\"\ndirectory " + dir + "/db\n";
  conf += "access to dn.base=\"\" by * read\n"
          "access to attrs=userPassword by anonymous auth by * none\n"
          "access to * by users read by * none\n";
  return conf;
}

uint16_t freeLoopbackPort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return 0;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  uint16_t port = 0;
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0)
    port = ntohs(address.sin_port);
  close(fd);
  return port;
}

bool accepts(uint16_t port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  bool ok = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return ok;
}

bool reaped(pid_t pid) {
  int status = 0;
  return waitpid(pid, &status, WNOHANG) == pid;
}

}  // namespace

TestFarmLdapServer::TestFarmLdapServer(const std::vector<TestFarmLdapUser>& users, Security security,
                                       const std::string& altNames)
    : security_(security), folder_(std::make_unique<TempDir>()) {
  if (prepare(users, altNames)) start();
}

TestFarmLdapServer::~TestFarmLdapServer() { stop(); }

std::string TestFarmLdapServer::host() const { return "127.0.0.1:" + std::to_string(port_); }

std::string TestFarmLdapServer::caFile() const { return folder_->file("ca.pem"); }

std::string TestFarmLdapServer::log() const { return readTestFile(folder_->file("slapd.log")); }

bool TestFarmLdapServer::prepare(const std::vector<TestFarmLdapUser>& users, const std::string& altNames) {
  const std::string& dir = folder_->path();
  bool tls = security_ != kPlainOnly;
  std::string certificate = altNames.empty() ? "server" : "named";
  std::filesystem::create_directories(dir + "/db");
  if (tls && !TestCertificates::makeAuthority(dir)) return false;
  if (tls && !altNames.empty() && !TestCertificates::makeServer(dir, certificate, altNames)) return false;
  if (!writeTestFile(dir + "/fixture.schema", kFixtureSchema) ||
      !writeTestFile(dir + "/rootdse.ldif", "dn:\ndefaultNamingContext: dc=test\n") ||
      !writeTestFile(dir + "/slapd.conf", configuration(dir, tls ? certificate : "")) ||
      !writeTestFile(dir + "/users.ldif", usersLdif(users)))
    return false;
  int exitCode = -1;
  std::string output = runTestCommand(program("slapadd") + " -q -f '" + dir + "/slapd.conf' -l '" + dir +
                                          "/users.ldif' 2>&1",
                                      &exitCode);
  writeTestFile(dir + "/slapd.log", output);
  return exitCode == 0;
}

bool TestFarmLdapServer::start() {
  const std::string& dir = folder_->path();
  std::string scheme = security_ == kLdaps ? "ldaps" : "ldap";
  std::string slapd = program("slapd"), conf = dir + "/slapd.conf", log = dir + "/slapd.log";
  // A port another process takes between the probe and slapd's bind makes
  // slapd end: try again with another.
  for (int attempt = 0; attempt < 5; ++attempt) {
    uint16_t port = freeLoopbackPort();
    if (port == 0) continue;
    std::string url = scheme + "://127.0.0.1:" + std::to_string(port) + "/";
    // -d keeps slapd in the foreground, a child of ours until stop().
    std::vector<const char*> argv = {slapd.c_str(), "-f", conf.c_str(), "-h", url.c_str(), "-d", "0", nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_APPEND, 0);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    pid_t pid = -1;
    int rc = posix_spawn(&pid, slapd.c_str(), &actions, nullptr, const_cast<char* const*>(argv.data()), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return false;
    bool gone = false;
    if (waitUntil([&] { return accepts(port) || (gone = reaped(pid)); }) && !gone) {
      pid_ = pid;
      port_ = port;
      return true;
    }
    if (!gone) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  }
  return false;
}

void TestFarmLdapServer::stop() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  if (!waitUntil([&] { return reaped(pid_); }, std::chrono::milliseconds(10000))) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  pid_ = -1;
  port_ = 0;
}
