// The real kestrin binary as a child process: a temporary base folder,
// runtime folder and home, Qt's offscreen platform, message boxes written to
// a record file, and the registry values the child left behind.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>

#include <string>
#include <vector>

#include "testfarm/message_server.h"
#include "testfarm/service/service.h"
#include "tests/support/test_env.h"

struct HLV_CONTAINER;
struct HLV_REGISTRY_PATH;

class KestrinHome {
 public:
  KestrinHome();
  ~KestrinHome();
  const std::string& base() const { return base_; }
  // The temporary folder that holds the base folder and the child's other
  // folders and files.
  std::string root() const { return root_.path(); }
  // The demo's output folder, which vantrel_demo_home names.
  std::string demoOutput() const { return base_ + "/output"; }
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
  // With an output path, the child's standard output and error go to that
  // file (else to this process's).
  explicit KestrinProcess(const KestrinHome& home, std::vector<std::string> arguments = {},
                          std::vector<std::string> extraEnvironment = {}, const std::string& outputPath = "");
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

// Starts a program (found on PATH when the name has no slash) with exactly
// that environment. With an output path its standard output and error go to
// that file; with an extra descriptor (>= 0), that descriptor is opened on
// the extra file. The child's pid, or -1.
pid_t spawnTestChild(std::vector<std::string> args, std::vector<std::string> env, const std::string& output = "",
                     int extraFd = -1, const std::string& extraFile = "");

// The demo run as scripts/run.sh sets it up: the farm in its demo mode and a
// home that vantrel_demo_home wrote for it.
class DemoRun {
 public:
  DemoRun();
  // False when the farm or the home could not be made.
  bool ready() const { return ready_; }
  const KestrinHome& home() const { return home_; }
  TestFarmService& service() { return service_; }
  // What run.sh gives the client (the farm's CA file, address and port),
  // then the extra entries.
  std::vector<std::string> clientEnvironment(const std::vector<std::string>& extra) const;
  std::string farmPort() const;

 private:
  TestFarmTlsServer farm_;
  TestFarmService service_;
  KestrinHome home_;
  bool ready_ = false;
};
// The demo farm as scripts/run.sh starts it: the real vantrel_testfarm
// --demo as a child process (its seeded jobs submitted into the home's demo
// output folder), with extra environment entries (a time scale, a step), and
// a home that vantrel_demo_home wrote for it. The farm ends with SIGTERM
// when this goes.
class DemoFarmProgram {
 public:
  explicit DemoFarmProgram(const std::vector<std::string>& farmEnvironment);
  ~DemoFarmProgram();
  // False when the farm did not announce its port or the home could not be made.
  bool ready() const { return ready_; }
  const KestrinHome& home() const { return home_; }
  std::vector<std::string> clientEnvironment(const std::vector<std::string>& extra) const;
  std::string farmOutput() const { return readTestFile(farmOutput_); }

 private:
  TempDir files_;
  std::string farmOutput_;
  KestrinHome home_;
  pid_t farm_ = -1;
  std::string port_, caFile_;
  bool ready_ = false;
};

// The pixels of a PNG in the dashboard's solid blue, which draws the slot of
// a job that renders.
int renderingSlotPixels(const std::string& path);
// True once the client of that home answers its tray as signed in with
// credits; then it also checks that the session is the demo farm's artist.
bool signedInToTheDemoFarm(const KestrinHome& home);

// This process's environment with the extra entries.
std::vector<std::string> ownEnvironment(const std::vector<std::string>& extra);

// A child process, ended with SIGTERM by the destructor.
class Child {
 public:
  Child(std::vector<std::string> args, std::vector<std::string> env, const std::string& output, int extraFd = -1,
        const std::string& extraFile = "");
  ~Child();
  bool running() const;

 private:
  pid_t pid_ = -1;
};

// Xvfb of one size and the tray host on it.
class XScreen {
 public:
  XScreen(int width, int height);
  bool ready() const;
  const std::string& display() const { return display_; }
  std::string trayLines() const;
  // The whole screen as a PNG at that path.
  bool capture(const std::string& path) const;

 private:
  TempDir files_;
  Child server_;
  std::unique_ptr<Child> tray_;
  std::string display_;
};
