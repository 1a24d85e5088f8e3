// Every benchmark program links this file: before main runs, the process gets
// a temporary folder of its own and TMPDIR points into it, so that every
// folder, key and input file a benchmark makes lands there (TempDir, mkdtemp,
// QDir::tempPath and std::filesystem::temp_directory_path all read TMPDIR).
//
// A guard process removes that folder once the benchmark is gone, however it
// ended: a return from main, exit, a crash, Ctrl-C, kill, even SIGKILL. It
// holds the read end of a pipe whose only writer is the benchmark; the read
// returns when the benchmark's end closes, and the guard then runs rm -rf. It
// ignores the terminal's signals, which reach the whole process group, so a
// Ctrl-C ends the benchmark and not the cleaning after it.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr int kTerminalSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE};

sigset_t _terminalSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal : kTerminalSignals) sigaddset(&set, signal);
  return set;
}

// The signals stay blocked from before the fork until they are ignored, so
// that one sent at once (a benchmark that fails at its first line) cannot end
// the guard before it is ready.
void _ignoreTerminalSignals(const sigset_t& before) {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  for (int signal : kTerminalSignals) sigaction(signal, &ignore, nullptr);
  sigprocmask(SIG_SETMASK, &before, nullptr);
}

// Only async-signal-safe calls between fork and exec: the parent may already
// run threads of other static constructors.
[[noreturn]] void _guard(int readEnd, const char* folder, const sigset_t& before) {
  _ignoreTerminalSignals(before);
  char byte;
  while (read(readEnd, &byte, 1) != 0) {
    // Nothing is ever written: only the end of the benchmark ends the wait.
  }
  execlp("rm", "rm", "-rf", "--", folder, static_cast<char*>(nullptr));
  _exit(127);
}

bool _startRunFolder() {
  const char* base = std::getenv("TMPDIR");
  static std::string folder = std::string(base && *base ? base : "/tmp") + "/vantrel-bench-run-XXXXXX";
  if (!mkdtemp(folder.data())) {
    std::perror("bench: mkdtemp of the run folder");
    return false;
  }
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) {
    std::perror("bench: pipe");
    rmdir(folder.c_str());
    return false;
  }
  sigset_t blocked = _terminalSignals(), before;
  sigprocmask(SIG_BLOCK, &blocked, &before);
  pid_t child = fork();
  if (child != 0) sigprocmask(SIG_SETMASK, &before, nullptr);
  if (child < 0) {
    std::perror("bench: fork of the run folder's guard");
    close(ends[0]);
    close(ends[1]);
    rmdir(folder.c_str());
    return false;
  }
  if (child == 0) {
    close(ends[1]);
    _guard(ends[0], folder.c_str(), before);
  }
  // The write end stays open, unseen, until this process ends; programs it
  // starts do not inherit it (close-on-exec), so they cannot delay the guard.
  close(ends[0]);
  setenv("TMPDIR", folder.c_str(), 1);
  return true;
}

const bool g_runFolderStarted = _startRunFolder();

}  // namespace
