// The run folder every benchmark gets: whatever the program made in it is
// gone once the program ends, by return, exit, crash or signal.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/test_env.h"
#include "tests/support/wait.h"

extern char** environ;

namespace {

struct Ending {
  const char* mode;
  int signalFromOutside;  // sent once the probe has shown its folder (0: none)
};

void PrintTo(const Ending& ending, std::ostream* out) {
  *out << ending.mode << " signal " << ending.signalFromOutside;
}

class RunFolderTest : public ::testing::TestWithParam<Ending> {};

// Starts the probe in a process group of its own (as a shell runs a job) and
// reads the folder it prints.
pid_t startProbe(const char* mode, std::string* folder) {
  int out[2];
  if (pipe(out) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attributes, 0);
  char* argv[] = {const_cast<char*>(VANTREL_RUN_FOLDER_PROBE), const_cast<char*>(mode), nullptr};
  pid_t pid = -1;
  if (posix_spawn(&pid, VANTREL_RUN_FOLDER_PROBE, &actions, &attributes, argv, environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  close(out[1]);
  char c;
  while (read(out[0], &c, 1) == 1 && c != '\n') folder->push_back(c);
  close(out[0]);
  return pid;
}

TEST_P(RunFolderTest, NothingOutlivesTheProgram) {
  TempDir base;
  setenv("TMPDIR", base.path().c_str(), 1);
  std::string folder;
  pid_t probe = startProbe(GetParam().mode, &folder);
  unsetenv("TMPDIR");
  ASSERT_GT(probe, 0);
  // The folder is the probe's own, inside the TMPDIR it was started with.
  ASSERT_EQ(std::filesystem::path(folder).parent_path(), base.path());
  if (GetParam().signalFromOutside) {
    EXPECT_TRUE(std::filesystem::exists(folder + "/made/input.bin"));
    kill(probe, GetParam().signalFromOutside);
  }
  int status = 0;
  ASSERT_EQ(waitpid(probe, &status, 0), probe);
  EXPECT_EVENTUALLY(!std::filesystem::exists(folder));
  EXPECT_EVENTUALLY(std::filesystem::is_empty(base.path()));
}

INSTANTIATE_TEST_SUITE_P(Endings, RunFolderTest,
                         ::testing::Values(Ending{"return", 0}, Ending{"exit", 0}, Ending{"abort", 0},
                                           Ending{"kill", 0}, Ending{"group-interrupt", 0},
                                           Ending{"wait", SIGTERM}, Ending{"wait", SIGHUP}),
                         [](const auto& info) {
                           std::string name = std::string(info.param.mode) + "_" +
                                              std::to_string(info.param.signalFromOutside);
                           for (char& c : name)
                             if (c == '-') c = '_';
                           return name;
                         });

}  // namespace
