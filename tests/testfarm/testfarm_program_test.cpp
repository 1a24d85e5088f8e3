// The test farm as a program (vantrel_testfarm, run as a child process) and
// the certificate folders of its TLS server.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "halvex/core/settings.h"
#include "tarvelon/transfer/transfer.h"
#include "testfarm/message_server.h"
#include "tests/support/test_env.h"
#include "tests/support/wait.h"

namespace {

namespace fs = std::filesystem;

std::set<std::string> namesIn(const std::string& folder) {
  std::set<std::string> names;
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(folder, ignored)) names.insert(entry.path().filename());
  return names;
}

// A child process whose standard output the test reads; its standard input
// is /dev/null, as under nohup or in CI.
class Child {
 public:
  explicit Child(const std::vector<std::string>& argv) {
    int out[2];
    if (pipe(out) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      int none = open("/dev/null", O_RDONLY);
      dup2(none, 0);
      dup2(out[1], 1);
      close(out[0]);
      std::vector<char*> args;
      for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
      args.push_back(nullptr);
      execv(args[0], args.data());
      _exit(127);
    }
    close(out[1]);
    output_ = out[0];
    fcntl(output_, F_SETFL, O_NONBLOCK);
  }
  ~Child() {
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (output_ >= 0) close(output_);
  }

  // Everything the child printed so far.
  const std::string& output() {
    char buffer[4096];
    ssize_t n;
    while ((n = read(output_, buffer, sizeof buffer)) > 0) text_.append(buffer, static_cast<size_t>(n));
    return text_;
  }
  // The value of a "key value" line of the output ("" when not printed).
  std::string value(const std::string& key) {
    const std::string& all = output();
    size_t at = all.find(key + " ");
    if (at == std::string::npos || (at > 0 && all[at - 1] != '\n')) return "";
    size_t end = all.find('\n', at);
    return end == std::string::npos ? "" : all.substr(at + key.size() + 1, end - at - key.size() - 1);
  }
  bool running() { return !exited_ && !reaped(); }
  // The wait status once the child has ended.
  bool ended(int* status) {
    if (!exited_ && !reaped()) return false;
    *status = status_;
    return true;
  }
  pid_t pid() const { return pid_; }

 private:
  bool reaped() {
    if (pid_ <= 0 || waitpid(pid_, &status_, WNOHANG) != pid_) return false;
    exited_ = true;
    return true;
  }
  pid_t pid_ = -1;
  int output_ = -1;
  int status_ = 0;
  bool exited_ = false;
  std::string text_;
};

class TestFarmProgram : public HomeTest {
 protected:
  void TearDown() override {
    hlvSettingOverride(HLV_SETTING_TLS_CA_FILE, nullptr);
    HomeTest::TearDown();
  }
};

TEST_F(TestFarmProgram, ServesWithoutATerminalUntilSignalledAndTakesItsFolderAlong) {
  for (int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal);
    Child farm({VANTREL_TESTFARM_PROGRAM});
    ASSERT_EVENTUALLY(farm.output().find("until SIGINT or SIGTERM\n") != std::string::npos || !farm.running())
        << farm.output();
    std::string caFile = farm.value("ca-file");
    ASSERT_FALSE(caFile.empty()) << farm.output();
    EXPECT_NE(farm.output().find("export VANTREL_TLS_CA_FILE=" + caFile + "\n"), std::string::npos);
    std::string folder = fs::path(caFile).parent_path();
    // The private keys are not left lying around while it serves.
    EXPECT_EQ(namesIn(folder), std::set<std::string>{"ca.pem"});

    // Its standard input is at its end, and it still answers.
    hlvSettingOverride(HLV_SETTING_TLS_CA_FILE, caFile.c_str());
    CLOUD_TRANSFER* transfer = zqvCloudTransferOpen("127.0.0.1", std::stoul(farm.value("tls-port")));
    EXPECT_NE(transfer, nullptr);
    zqvCloudTransferClose(transfer);
    EXPECT_TRUE(farm.running());

    kill(farm.pid(), signal);
    int status = 0;
    ASSERT_EVENTUALLY(farm.ended(&status));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_FALSE(fs::exists(folder)) << folder;
  }
}

TEST_F(TestFarmProgram, HelpAndUnknownArguments) {
  struct Case {
    const char* argument;
    int exitCode;
    bool usageOnStandardOutput;
  } cases[] = {{"--help", 0, true}, {"-h", 0, true}, {"--serve-forever", 2, false}};
  for (const Case& c : cases) {
    Child farm({VANTREL_TESTFARM_PROGRAM, c.argument});
    int status = 0;
    ASSERT_EVENTUALLY(farm.ended(&status)) << c.argument;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == c.exitCode) << c.argument;
    EXPECT_EQ(farm.output().find("usage: vantrel_testfarm") == 0, c.usageOnStandardOutput) << c.argument;
    EXPECT_EQ(farm.value("tls-port"), "") << "nothing is served";
  }
}

TEST(TestFarmTlsFolder, HoldsOnlyTheCaFileAndGoesWithTheServer) {
  std::string folder;
  {
    TestFarmTlsServer farm("DNS:elsewhere.invalid");
    ASSERT_TRUE(farm.running());
    folder = fs::path(farm.caFile()).parent_path();
    EXPECT_EQ(namesIn(folder), std::set<std::string>{"ca.pem"});
  }
  EXPECT_FALSE(fs::exists(folder));
}

// A process ended by a signal takes the folders of its live servers along,
// and still ends as that signal ends it.
TEST(TestFarmTlsFolder, SignalRemovesTheFoldersOfLiveServers) {
  int report[2];
  ASSERT_EQ(pipe(report), 0);
  pid_t child = fork();
  if (child == 0) {
    close(report[0]);
    testFarmRemoveFoldersOnSignals();
    TestFarmTlsServer farm;
    std::string line = farm.caFile() + "\n";
    if (write(report[1], line.data(), line.size()) < 0) _exit(1);
    for (;;) pause();
  }
  close(report[1]);
  std::string caFile;
  char c;
  while (read(report[0], &c, 1) == 1 && c != '\n') caFile += c;
  close(report[0]);
  ASSERT_FALSE(caFile.empty());
  std::string folder = fs::path(caFile).parent_path();
  EXPECT_TRUE(fs::exists(caFile));
  kill(child, SIGTERM);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  EXPECT_FALSE(fs::exists(folder)) << folder;
}

}  // namespace
