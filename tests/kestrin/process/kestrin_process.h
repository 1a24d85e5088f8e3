// The real kestrin binary as a child process: a temporary base folder,
// runtime folder and home, Qt's offscreen platform, message boxes written to
// a record file, and the registry values the child left behind.
#pragma once

#include <sys/types.h>

#include <cstdint>

#include <string>
#include <vector>

#include "tests/support/test_env.h"

struct HLV_CONTAINER;
struct HLV_REGISTRY_PATH;

class KestrinHome {
 public:
  KestrinHome();
  ~KestrinHome();
  const std::string& base() const { return base_; }
  // The child's HOME.
  std::string userHome() const { return root_.file("home"); }
  std::string boxRecord() const { return readTestFile(boxFile_); }
  // A registry value of the client's key (-1 / "" when absent).
  int64_t word(const char* name) const;
  std::string text(const char* name) const;
  bool present(const char* name) const;
  void setWord(const char* name, uint32_t value);
  void setText(const char* name, const std::string& value);
  std::vector<std::string> environment(const std::vector<std::string>& extra) const;
  // A stored login of the farm's demo account for that host, sealed as the
  // client seals it (the record's stream under the key of the key file).
  bool writeStoredLogin(const std::string& host) const;
  // The single-instance lock file of this home's runtime folder.
  std::string lockPath() const;
  // The tray request port the children of this home serve (free when made).
  uint16_t trayPort() const { return trayPort_; }
  // Sends a tray request of that code to this home's port; the reply's
  // status, or 0 when nothing answered.
  uint32_t trayStatus(uint32_t code) const;
  // The whole reply to a request of that code (the caller frees it), or null.
  HLV_CONTAINER* trayReply(uint32_t code) const;

 private:
  TempDir root_;
  std::string base_, boxFile_;
  uint16_t trayPort_ = 0, jsonPort_ = 0;
  HLV_REGISTRY_PATH* key_ = nullptr;
};

class KestrinProcess {
 public:
  explicit KestrinProcess(const KestrinHome& home, std::vector<std::string> arguments = {},
                          std::vector<std::string> extraEnvironment = {});
  ~KestrinProcess();
  pid_t pid() const { return pid_; }
  // True once the child has ended; its exit code (128 + signal when a signal ended it).
  bool ended();
  int exitCode() const { return code_; }
  // Waits (bounded) for the end; false when it did not end in time.
  bool waitForEnd();
  void signal(int number);

 private:
  pid_t pid_ = -1;
  int code_ = -1;
  bool ended_ = false;
};

// Waits (bounded) until every process the children left behind (the crash
// box, adopted by this process) has ended; false when one still runs.
bool waitForLeftChildren();
// The processes this one adopted or started that still run.
std::vector<pid_t> runningChildren();
