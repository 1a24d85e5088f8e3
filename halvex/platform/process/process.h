// Child processes: run and capture, end process trees, find processes.
//
// Children start through posix_spawn in a process group of their own (the
// group stands in for a job object), with standard input from /dev/null and
// standard output and error on pipes. Every child carries the spawner's
// process id in the variable named by the "platform.spawner_variable"
// setting, so that the children a process left behind can be found after it
// ended (the kernel hands orphans to init, which hides the parent id).
//
// Two forms of every runner: an argument vector, for any argument that comes
// from outside the program, and a command line, split into arguments without
// a shell (blanks separate; double quotes group, with the usual rules for
// backslashes before a quote).
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

// Callback kinds of the runners, in the order they arrive.
enum HLV_PROCESS_EVENT {
  HLV_PROCESS_STARTED = 0,   // once, when the process runs; text ""
  HLV_PROCESS_OUTPUT = 1,    // whole output so far: about every 5 s and once at the end
  HLV_PROCESS_START_FAILED = 2,  // once, instead of everything else; text the reason
  HLV_PROCESS_CHUNK = 4,     // each piece of output as it is read
  HLV_PROCESS_TICK = 5,      // once a second while it runs; text ""
  HLV_PROCESS_COMMAND = 6,   // once, after STARTED; text the command line
};

// (kind, process id (0 when it did not start), text, argument). The text is
// never null and lives for the call only. A callback may end the process
// (ProcessKillTree); the runner then collects it as usual.
typedef void (*HLV_PROCESS_CALLBACK)(int kind, pid_t pid, const char* text, void* arg);

// Runs the command line with standard output and error captured, waits until
// the process has gone and returns its exit code (128 + the signal number
// when a signal ended it), or -1 when it cannot start. The output (a new
// zero-terminated buffer freed with hlvFree, and its length without the
// terminator) is "\nExecution command: '<command line>'\n\n" followed by what
// the process wrote, or "Command: <command line>\n\n<no output>\n\n" when it
// wrote nothing; null and 0 when it could not start. environment: extra
// "NAME=value" entries ending with a null entry, or null. Any out pointer and
// the callback may be null.
int ProcessRunCaptureDefault(const char* commandLine, char** output, size_t* outputLength,
                             const char* const* environment, HLV_PROCESS_CALLBACK callback, void* arg);
// The head of a captured output that holds what the process wrote:
// "\nExecution command: '<command line>'\n\n".
std::string hlvProcessOutputHeader(const std::string& commandLine);
// The same for an argument vector ending with a null entry; the command line
// in texts and headers is the arguments joined by blanks.
int ProcessRunCaptureArgv(const char* const* argv, char** output, size_t* outputLength,
                          const char* const* environment, HLV_PROCESS_CALLBACK callback, void* arg);

// Runs the command line through a temporary script in the folder
// ("<folder>/<10 random characters>.sh", run by /bin/sh) and returns all it
// wrote on standard output and error, copied through a temporary log file
// ("<folder>/<10 random characters>.log") polled every 100 ms; both files are
// deleted afterwards. A command line that is an absolute path holding a blank
// or a "+" is put in double quotes first. An empty text when either argument
// is null or the folder does not exist; "Failed to create process <script>"
// when the shell cannot start. No time-out.
std::string hlvRunBatchCapture(const char* folder, const char* commandLine);

// Ends the process with everything it started: its process group and every
// descendant found in /proc, frozen first so that none escapes by forking,
// then killed. Returns the number of processes signalled.
int ProcessKillTree(pid_t pid);
// Ends the process (forcibly). The own process ends at once with exit code
// 0; another process cannot be given an exit code here and is killed. True
// when the signal was delivered.
bool ProcessTerminate(pid_t pid);
// Ends, with their trees, every running process whose parent is the process
// id or that was spawned by it (the spawner variable); returns the number of
// such children found. The caller's own process is never among them.
int hlvSystemKillChildren(pid_t pid);
// True when a running process has one of the comma-separated executable
// names (letter case ignored; a name's ".exe" ending is optional).
bool hlvProcessIsRunning(const char* names);

// The command-line splitting rules of the runners.
std::vector<std::string> hlvCommandLineSplit(const char* commandLine);
