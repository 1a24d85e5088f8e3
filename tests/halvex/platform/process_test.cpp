#include "halvex/platform/process/process.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "halvex/core/alloc.h"
#include "halvex/core/settings.h"
#include "tests/support/test_env.h"
#include "tests/support/wait.h"

namespace {

struct RunResult {
  int exitCode = 0;
  std::string output;
  bool haveOutput = false;
};

RunResult runLine(const char* commandLine, const char* const* environment = nullptr) {
  RunResult run;
  char* output = nullptr;
  size_t length = 0;
  run.exitCode = ProcessRunCaptureDefault(commandLine, &output, &length, environment, nullptr, nullptr);
  if (output) {
    run.haveOutput = true;
    run.output.assign(output, length);
    hlvFree(output);
  }
  return run;
}

// True while the process exists and is not a zombie.
bool isAlive(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  if (!std::getline(in, text)) return false;
  size_t close = text.rfind(')');
  return close != std::string::npos && close + 2 < text.size() && text[close + 2] != 'Z';
}

// The process id a script wrote to the file, once it is there; 0 when none came.
pid_t waitForPidFile(const std::string& path) {
  long pid = 0;
  waitUntil([&] {
    std::ifstream in(path);
    return in >> pid && pid > 0;
  });
  return pid > 0 ? pid_t(pid) : 0;
}

bool waitUntilGone(pid_t pid) {
  return waitUntil([&] { return !isAlive(pid); });
}

std::string writeScript(const TempDir& dir, const std::string& name, const std::string& body) {
  std::string path = dir.file(name);
  writeTestFile(path, "#!/bin/sh\n" + body);
  chmod(path.c_str(), 0755);
  return path;
}

class ProcessTest : public HomeTest {
 protected:
  void TearDown() override {
    for (HLV_SETTING_ID id : {HLV_SETTING_PLATFORM_PROCESS_TICK_MS, HLV_SETTING_PLATFORM_PROCESS_OUTPUT_MS})
      hlvSettingOverride(id, nullptr);
    HomeTest::TearDown();
  }
};

TEST_F(ProcessTest, ExitCodesOfTheChild) {
  struct Case {
    const char* commandLine;
    int exitCode;
  } cases[] = {
      {"true", 0},
      {"sh -c \"exit 3\"", 3},
      {"sh -c \"kill -9 $$\"", 128 + SIGKILL},
      {"/nonexistent/program arg", -1},
      {"", -1},
  };
  for (const Case& c : cases) EXPECT_EQ(runLine(c.commandLine).exitCode, c.exitCode) << c.commandLine;
}

TEST_F(ProcessTest, CapturedOutputCarriesTheHeaderTexts) {
  RunResult both = runLine("sh -c \"printf out; printf err >&2\"");
  EXPECT_EQ(both.exitCode, 0);
  ASSERT_EQ(both.output.rfind("\nExecution command: 'sh -c \"printf out; printf err >&2\"'\n\n", 0), 0u)
      << both.output;
  std::string body = both.output.substr(both.output.find("'\n\n") + 3);
  EXPECT_EQ(body.size(), 6u);
  EXPECT_NE(body.find("out"), std::string::npos);
  EXPECT_NE(body.find("err"), std::string::npos);

  EXPECT_EQ(runLine("true").output, "Command: true\n\n<no output>\n\n");
  RunResult failed = runLine("/nonexistent/program");
  EXPECT_FALSE(failed.haveOutput);
}

void collectChunks(int kind, pid_t, const char* text, void* arg) {
  if (kind == HLV_PROCESS_CHUNK) *static_cast<std::string*>(arg) += text;
}

TEST_F(ProcessTest, OutputOfManyReadsIsKeptWholeAndEachChunkOnce) {
  // Several megabytes of numbered lines: many reads, and the block that
  // keeps them grows and moves while chunks are handed out of it.
  const char* argv[] = {"seq", "1", "700000", nullptr};
  std::string chunks;
  char* output = nullptr;
  size_t length = 0;
  ASSERT_EQ(ProcessRunCaptureArgv(argv, &output, &length, nullptr, collectChunks, &chunks), 0);
  ASSERT_NE(output, nullptr);
  std::string text(output, length);
  hlvFree(output);
  EXPECT_EQ(length, std::strlen(text.c_str()));
  std::string expected;
  for (int i = 1; i <= 700000; ++i) expected += std::to_string(i) + "\n";
  EXPECT_TRUE(chunks == expected) << "chunks: " << chunks.size() << " bytes of " << expected.size();
  EXPECT_TRUE(text == "\nExecution command: 'seq 1 700000'\n\n" + expected) << text.size() << " bytes";
}

TEST_F(ProcessTest, EnvironmentAdditionsAndTheSpawnerReachTheChild) {
  const char* environment[] = {"VANTREL_TEST_COLOUR=green", "PATH=/usr/bin:/bin", nullptr};
  RunResult run = runLine("sh -c \"echo $VANTREL_TEST_COLOUR $VANTREL_SPAWNED_BY\"", environment);
  EXPECT_NE(run.output.find("green " + std::to_string(getpid()) + "\n"), std::string::npos) << run.output;
}

TEST_F(ProcessTest, ArgumentVectorPassesArgumentsUntouched) {
  const char* argv[] = {"printf", "[%s]", "two words", "quote\"d", "$HOME", "; rm -rf /", nullptr};
  char* output = nullptr;
  size_t length = 0;
  EXPECT_EQ(ProcessRunCaptureArgv(argv, &output, &length, nullptr, nullptr, nullptr), 0);
  ASSERT_NE(output, nullptr);
  std::string text(output, length);
  hlvFree(output);
  EXPECT_EQ(text.substr(text.find("'\n\n") + 3), "[two words][quote\"d][$HOME][; rm -rf /]");
}

TEST_F(ProcessTest, CommandLineSplitsWithoutAShell) {
  struct Case {
    const char* line;
    std::vector<std::string> arguments;
  } cases[] = {
      {"  tool  a\tb  ", {"tool", "a", "b"}},
      {"\"/opt/my tool/run\" \"x y\"z", {"/opt/my tool/run", "x yz"}},
      {"a \"\" b", {"a", "", "b"}},
      {"a\\\\b c\\d", {"a\\\\b", "c\\d"}},
      {"say \\\"hi\\\"", {"say", "\"hi\""}},
      {"\"a\\\\\" b", {"a\\", "b"}},
      {"echo $HOME;ls|wc", {"echo", "$HOME;ls|wc"}},
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(hlvCommandLineSplit(c.line), c.arguments) << c.line;
  EXPECT_TRUE(hlvCommandLineSplit(nullptr).empty());
}

struct Event {
  int kind;
  pid_t pid;
  std::string text;
};

void recordEvent(int kind, pid_t pid, const char* text, void* arg) {
  static_cast<std::vector<Event>*>(arg)->push_back({kind, pid, text});
}

TEST_F(ProcessTest, CallbackSequenceKindsOrderAndTiming) {
  // The tick every 10 ms, the whole output every 50 ms (at the time scale of
  // 0.001), while the child runs about 600 ms: periods far above the delays
  // of a busy machine, so that each kind keeps its own pace.
  hlvSettingOverride(HLV_SETTING_PLATFORM_PROCESS_TICK_MS, "10000");
  hlvSettingOverride(HLV_SETTING_PLATFORM_PROCESS_OUTPUT_MS, "50000");
  std::vector<Event> events;
  char* output = nullptr;
  size_t length = 0;
  int code = ProcessRunCaptureDefault("sh -c \"echo one; sleep 0.6; echo two\"", &output, &length, nullptr,
                                      recordEvent, &events);
  EXPECT_EQ(code, 0);
  ASSERT_NE(output, nullptr);
  std::string finalOutput(output, length);
  hlvFree(output);

  ASSERT_GE(events.size(), 4u);
  EXPECT_EQ(events[0].kind, HLV_PROCESS_STARTED);
  EXPECT_GT(events[0].pid, 0);
  EXPECT_EQ(events[1].kind, HLV_PROCESS_COMMAND);
  EXPECT_EQ(events[1].text, "sh -c \"echo one; sleep 0.6; echo two\"");
  EXPECT_EQ(events.back().kind, HLV_PROCESS_OUTPUT);
  EXPECT_EQ(events.back().text, finalOutput);

  std::string chunks;
  int ticks = 0, wholeOutputs = 0;
  for (const Event& event : events) {
    EXPECT_EQ(event.pid, events[0].pid);
    EXPECT_NE(event.kind, HLV_PROCESS_START_FAILED);
    if (event.kind == HLV_PROCESS_CHUNK) chunks += event.text;
    if (event.kind == HLV_PROCESS_TICK) ++ticks;
    if (event.kind == HLV_PROCESS_OUTPUT) {
      ++wholeOutputs;
      EXPECT_EQ(finalOutput.rfind(event.text, 0), 0u) << "a whole output is a prefix of the final one";
    }
  }
  EXPECT_EQ(chunks, "one\ntwo\n");
  EXPECT_EQ(finalOutput, "\nExecution command: 'sh -c \"echo one; sleep 0.6; echo two\"'\n\none\ntwo\n");
  EXPECT_GE(ticks, 10);
  EXPECT_GE(wholeOutputs, 3);
  EXPECT_GT(ticks, wholeOutputs);  // one a "second", the other every five
}

TEST_F(ProcessTest, StartFailureIsReportedOnceAsKindTwo) {
  std::vector<Event> events;
  EXPECT_EQ(ProcessRunCaptureDefault("/nonexistent/tool -x", nullptr, nullptr, nullptr, recordEvent, &events), -1);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].kind, HLV_PROCESS_START_FAILED);
  EXPECT_NE(events[0].text.find("/nonexistent/tool"), std::string::npos);
}

TEST_F(ProcessTest, KillTreeEndsTheChildAndWhatItStarted) {
  TempDir dir;
  // One grandchild stays in the child's process group, one leaves it.
  std::string script = writeScript(dir, "spawner.sh",
                                   "sleep 600 &\necho $! > '" + dir.file("plain") + "'\n"
                                   "setsid sleep 600 &\necho $! > '" + dir.file("escaped") + "'\n"
                                   "sleep 600\n");
  std::promise<pid_t> started;
  auto onEvent = [](int kind, pid_t pid, const char*, void* arg) {
    if (kind == HLV_PROCESS_STARTED) static_cast<std::promise<pid_t>*>(arg)->set_value(pid);
  };
  std::future<int> result = std::async(std::launch::async, [&] {
    return ProcessRunCaptureDefault(script.c_str(), nullptr, nullptr, nullptr, onEvent, &started);
  });
  pid_t child = started.get_future().get();
  pid_t plain = waitForPidFile(dir.file("plain"));
  pid_t escaped = waitForPidFile(dir.file("escaped"));
  ASSERT_GT(plain, 0);
  ASSERT_GT(escaped, 0);
  ASSERT_TRUE(isAlive(plain) && isAlive(escaped));

  EXPECT_GE(ProcessKillTree(child), 3);
  ASSERT_EQ(result.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  EXPECT_EQ(result.get(), 128 + SIGKILL);
  EXPECT_TRUE(waitUntilGone(plain));
  EXPECT_TRUE(waitUntilGone(escaped));
  EXPECT_EQ(ProcessKillTree(getpid()), 0);  // never the caller itself
}

TEST_F(ProcessTest, KillChildrenFindsWhatAnEndedProcessLeftBehind) {
  TempDir dir;
  std::string script = writeScript(dir, "leave.sh", "sleep 600 &\necho $! > '" + dir.file("orphan") + "'\n");
  // The "previous instance": starts the script through the runner, then ends.
  pid_t previous = fork();
  if (previous == 0) {
    ProcessRunCaptureDefault(script.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr);
    _exit(0);
  }
  int status = 0;
  waitpid(previous, &status, 0);
  pid_t orphan = waitForPidFile(dir.file("orphan"));
  ASSERT_GT(orphan, 0);
  ASSERT_TRUE(isAlive(orphan));

  EXPECT_EQ(hlvSystemKillChildren(previous), 1);
  EXPECT_TRUE(waitUntilGone(orphan));
  EXPECT_EQ(hlvSystemKillChildren(previous), 0);
}

TEST_F(ProcessTest, TerminateEndsOthersAndTheOwnProcessWithCodeZero) {
  pid_t self = fork();
  if (self == 0) {
    ProcessTerminate(getpid());
    _exit(9);  // not reached
  }
  int status = -1;
  waitpid(self, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  pid_t other = fork();
  if (other == 0) {
    pause();
    _exit(0);
  }
  EXPECT_TRUE(ProcessTerminate(other));
  waitpid(other, &status, 0);
  EXPECT_TRUE(WIFSIGNALED(status));
  EXPECT_FALSE(ProcessTerminate(0));
}

TEST_F(ProcessTest, ProcessSearchByExecutableName) {
  std::string self = std::filesystem::read_symlink("/proc/self/exe").filename().string();
  std::string upper;
  for (char c : self) upper.push_back(char(toupper(static_cast<unsigned char>(c))));
  EXPECT_TRUE(hlvProcessIsRunning(("no_such_program_x1, " + upper + ".exe").c_str()));
  EXPECT_FALSE(hlvProcessIsRunning("no_such_program_x1,no_such_program_x2.exe"));
  EXPECT_FALSE(hlvProcessIsRunning(""));
  EXPECT_FALSE(hlvProcessIsRunning(nullptr));
}

TEST_F(ProcessTest, BatchCaptureReturnsAllOutputAndLeavesNoFiles) {
  TempDir dir;
  std::string output = hlvRunBatchCapture(dir.path().c_str(), "echo out; echo err >&2; exit 4");
  EXPECT_EQ(output, "out\nerr\n");
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));

  // A program path with a blank and a "+" runs as one word.
  TempDir tools;
  std::filesystem::create_directory(tools.file("my tools+"));
  std::string program = writeScript(tools, "my tools+/run it.sh", "echo ran\n");
  EXPECT_EQ(hlvRunBatchCapture(dir.path().c_str(), program.c_str()), "ran\n");
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST_F(ProcessTest, BatchCaptureRefusesBadArgumentsAndReportsStartFailure) {
  TempDir dir;
  EXPECT_EQ(hlvRunBatchCapture(nullptr, "echo x"), "");
  EXPECT_EQ(hlvRunBatchCapture(dir.path().c_str(), nullptr), "");
  EXPECT_EQ(hlvRunBatchCapture(dir.file("missing").c_str(), "echo x"), "");

  hlvSettingOverride(HLV_SETTING_PLATFORM_BATCH_SHELL, "/nonexistent/sh");
  std::string output = hlvRunBatchCapture(dir.path().c_str(), "echo x");
  hlvSettingOverride(HLV_SETTING_PLATFORM_BATCH_SHELL, nullptr);
  EXPECT_EQ(output.rfind("Failed to create process " + dir.path() + "/", 0), 0u) << output;
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

}  // namespace
