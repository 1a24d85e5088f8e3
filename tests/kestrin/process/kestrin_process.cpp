#include "tests/kestrin/process/kestrin_process.h"

#include <signal.h>
#include <sys/prctl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "halvex/core/settings.h"
#include "halvex/platform/registry/registry.h"
#include "tests/support/wait.h"

extern char** environ;

namespace {

// Qt and fontconfig keep their caches until the process ends; the client's
// own allocations are still checked.
const char* const kLeakSuppressions =
    "leak:libQt5Core.so\nleak:libQt5Gui.so\nleak:libQt5Widgets.so\nleak:libqoffscreen.so\n"
    "leak:libfontconfig.so\n";

}  // namespace

KestrinHome::KestrinHome() : base_(root_.file("base")), boxFile_(root_.file("boxes.txt")) {
  // The crash box outlives the crashed client; this process adopts it, so a
  // test can wait for it before its folders go.
  prctl(PR_SET_CHILD_SUBREAPER, 1);
  mkdir(base_.c_str(), 0700);
  mkdir(root_.file("runtime").c_str(), 0700);
  mkdir(root_.file("home").c_str(), 0700);
  writeTestFile(root_.file("lsan.supp"), kLeakSuppressions);
  hlvSettingsSetHome(base_.c_str());
  key_ = hlvRegistryPathCreate("Brisdane\\Quenvar", 0);
}

KestrinHome::~KestrinHome() {
  hlvRegistryPathFree(key_);
  hlvSettingsSetHome(nullptr);
}

int64_t KestrinHome::word(const char* name) const { return hlvRegistryGetValue(key_, name); }

std::string KestrinHome::text(const char* name) const {
  char buffer[HLV_REGISTRY_TEXT_MAX];
  const char* value = hlvRegistryGetString(key_, name, buffer);
  return value ? value : "";
}

bool KestrinHome::present(const char* name) const { return hlvRegistryIsPresent(key_, name); }
void KestrinHome::setWord(const char* name, uint32_t value) { hlvRegistrySetValue(key_, name, value); }
void KestrinHome::setText(const char* name, const std::string& value) {
  hlvRegistrySetString(key_, name, value.c_str());
}

std::vector<std::string> KestrinHome::environment(const std::vector<std::string>& extra) const {
  std::vector<std::string> env;
  const std::string ours[] = {"VANTREL_HOME=", "XDG_RUNTIME_DIR=", "HOME=", "XDG_CONFIG_HOME=",
                              "QT_QPA_PLATFORM=", "LSAN_OPTIONS=", "VANTREL_SHELL_BOX_RECORD="};
  for (char** e = environ; *e; ++e) {
    std::string entry = *e;
    bool replaced = false;
    for (const std::string& prefix : ours) replaced = replaced || entry.rfind(prefix, 0) == 0;
    if (!replaced) env.push_back(entry);
  }
  env.push_back("VANTREL_HOME=" + base_);
  env.push_back("XDG_RUNTIME_DIR=" + root_.file("runtime"));
  env.push_back("HOME=" + root_.file("home"));
  env.push_back("XDG_CONFIG_HOME=" + root_.file("home") + "/.config");
  env.push_back("QT_QPA_PLATFORM=offscreen");
  env.push_back("LSAN_OPTIONS=suppressions=" + root_.file("lsan.supp"));
  env.push_back("VANTREL_SHELL_BOX_RECORD=" + boxFile_);
  for (const std::string& e : extra) env.push_back(e);
  return env;
}

KestrinProcess::KestrinProcess(const KestrinHome& home, std::vector<std::string> arguments,
                               std::vector<std::string> extraEnvironment) {
  std::vector<std::string> args = {KESTRIN_PROGRAM};
  args.insert(args.end(), arguments.begin(), arguments.end());
  std::vector<std::string> env = home.environment(extraEnvironment);
  std::vector<char*> argv, envp;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  if (posix_spawn(&pid_, KESTRIN_PROGRAM, nullptr, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
}

KestrinProcess::~KestrinProcess() {
  if (pid_ > 0 && !ended()) {
    kill(pid_, SIGKILL);
    waitForEnd();
  }
}

bool KestrinProcess::ended() {
  if (ended_ || pid_ <= 0) return true;
  int status = 0;
  if (waitpid(pid_, &status, WNOHANG) != pid_) return false;
  ended_ = true;
  code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return true;
}

bool KestrinProcess::waitForEnd() { return waitUntil([&] { return ended(); }); }

void KestrinProcess::signal(int number) {
  if (pid_ > 0 && !ended()) kill(pid_, number);
}

bool waitForLeftChildren() {
  return waitUntil([] {
    while (waitpid(-1, nullptr, WNOHANG) > 0) {
    }
    return errno == ECHILD;
  });
}
