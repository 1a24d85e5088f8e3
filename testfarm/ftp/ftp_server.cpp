#include "testfarm/ftp/ftp_server.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "tests/support/https_server.h"
#include "tests/support/test_env.h"
#include "tests/support/wait.h"

extern char** environ;

namespace {

bool reaped(pid_t pid) {
  int status = 0;
  return waitpid(pid, &status, WNOHANG) == pid;
}

}  // namespace

std::string testFarmFtpScript() { return VANTREL_TESTFARM_FTP "/ftp_server.py"; }

TestFarmFtpServer::TestFarmFtpServer(const std::vector<TestFarmFtpUser>& users, bool tls)
    : folder_(std::make_unique<TempDir>()) {
  std::string lines;
  for (const TestFarmFtpUser& user : users) {
    std::filesystem::create_directories(home(user.name));
    lines += user.name + "\t" + user.password + "\t" + home(user.name) + "\n";
  }
  if (!writeTestFile(folder_->file("users"), lines)) return;
  if (tls && !TestCertificates::makeAuthority(folder_->path())) return;
  start(tls);
}

TestFarmFtpServer::~TestFarmFtpServer() { stop(); }

std::string TestFarmFtpServer::host() const { return "127.0.0.1:" + std::to_string(port_); }
std::string TestFarmFtpServer::home(const std::string& user) const { return folder_->file("home/" + user); }
std::string TestFarmFtpServer::caFile() const { return folder_->file("ca.pem"); }
void TestFarmFtpServer::cutUploadsTo(int64_t bytes) {
  if (bytes < 0)
    std::filesystem::remove(folder_->file("cut_uploads"));
  else
    writeTestFile(folder_->file("cut_uploads"), std::to_string(bytes));
}
std::string TestFarmFtpServer::log() const { return readTestFile(folder_->file("ftp.log")); }

bool TestFarmFtpServer::start(bool tls) {
  std::string script = testFarmFtpScript(), dir = folder_->path();
  std::string users = folder_->file("users"), portFile = folder_->file("port"), log = folder_->file("ftp.log");
  std::string certificate = folder_->file("server.pem"), key = folder_->file("server.key");
  std::vector<const char*> argv = {"/usr/bin/python3", script.c_str(), dir.c_str(), users.c_str(),
                                   portFile.c_str()};
  if (tls) {
    argv.push_back(certificate.c_str());
    argv.push_back(key.c_str());
  }
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  pid_t pid = -1;
  int rc = posix_spawn(&pid, argv[0], &actions, nullptr, const_cast<char* const*>(argv.data()), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return false;
  bool gone = false;
  if (!waitUntil([&] { return !readTestFile(portFile).empty() || (gone = reaped(pid)); }) || gone) {
    if (!gone) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    return false;
  }
  pid_ = pid;
  port_ = static_cast<uint16_t>(std::strtoul(readTestFile(portFile).c_str(), nullptr, 10));
  return port_ != 0;
}

void TestFarmFtpServer::stop() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  if (!waitUntil([&] { return reaped(pid_); }, std::chrono::milliseconds(10000))) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  pid_ = -1;
  port_ = 0;
}
