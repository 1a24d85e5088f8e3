// The test farm's FTP server: pyftpdlib (testfarm/ftp/ftp_server.py, run by
// the system's /usr/bin/python3) on an ephemeral loopback port, with virtual
// users whose homes are folders of its own, and optionally explicit FTPS
// (AUTH TLS required for logins and data) with a certificate for 127.0.0.1
// signed by a test CA made for the occasion.
//
// Test code only: never linked into the programs.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TempDir;

struct TestFarmFtpUser {
  std::string name;
  std::string password;
};

class TestFarmFtpServer {
 public:
  TestFarmFtpServer(const std::vector<TestFarmFtpUser>& users, bool tls);
  ~TestFarmFtpServer();
  TestFarmFtpServer(const TestFarmFtpServer&) = delete;
  TestFarmFtpServer& operator=(const TestFarmFtpServer&) = delete;

  bool running() const { return port_ != 0; }
  uint16_t port() const { return port_; }
  // "127.0.0.1:<port>", the FTP host of a record.
  std::string host() const;
  // The user's home: what "ftp://host/<name>" reaches as "<home>/<name>".
  std::string home(const std::string& user) const;
  // The CA that signed the certificate (FTPS only).
  std::string caFile() const;
  // From now on every received file keeps only its first bytes (a server
  // that lost the end of the data connection); a negative count ends that.
  void cutUploadsTo(int64_t bytes);
  // What the server wrote (for a failing test's message).
  std::string log() const;

 private:
  bool start(bool tls);
  void stop();

  std::unique_ptr<TempDir> folder_;
  pid_t pid_ = -1;
  uint16_t port_ = 0;
};

// The server script.
std::string testFarmFtpScript();
