#include "tests/kestrin/process/kestrin_process.h"

#include <signal.h>
#include <sys/prctl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <fcntl.h>

#include <QDir>
#include <QImage>
#include <gtest/gtest.h>

#include <cstdio>

#include "cloudapi/core/sign_in.h"
#include "halvex/container/container.h"
#include "halvex/core/alloc.h"
#include "halvex/crypto/crypto.h"
#include "halvex/core/settings.h"
#include "halvex/platform/network/net.h"
#include "halvex/platform/registry/registry.h"
#include "kestrin/shell/tray/tray_client.h"
#include "tarvelon/layouts/cloud_records.h"
#include "tarvelon/layouts/requests.h"
#include "testfarm/service/service_support.h"
#include "tests/support/wait.h"

extern char** environ;

namespace {

// Qt (on either platform, offscreen or X), the X and D-Bus libraries and fontconfig
// keep their caches until the process ends; the client's own allocations
// are still checked.
const char* const kLeakSuppressions =
    "leak:libQt5Core.so\nleak:libQt5Gui.so\nleak:libQt5Widgets.so\nleak:libqoffscreen.so\n"
    "leak:libfontconfig.so\nleak:libQt5XcbQpa.so\nleak:libqxcb.so\nleak:libxcb\nleak:libX11\nleak:libdbus-1.so\n";

}  // namespace

KestrinHome::KestrinHome()
    : base_(root_.file("base")), boxFile_(root_.file("boxes.txt")), trayPort_(testUnusedLoopbackPort()), jsonPort_(testUnusedLoopbackPort()) {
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
  const std::string ours[] = {"VANTREL_HOME=",        "XDG_RUNTIME_DIR=",          "HOME=",
                              "XDG_CONFIG_HOME=",     "QT_QPA_PLATFORM=",          "LSAN_OPTIONS=",
                              "VANTREL_SHELL_BOX_RECORD=", "VANTREL_PORT_TRAY=", "VANTREL_PORT_JSON_REQUEST=",
                              "VANTREL_TRAY_FIRST_REQUEST_HOLD_MS="};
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
  // Each home's clients talk on ports of their own, and answer at once.
  env.push_back("VANTREL_PORT_TRAY=" + std::to_string(trayPort_));
  env.push_back("VANTREL_PORT_JSON_REQUEST=" + std::to_string(jsonPort_));
  env.push_back("VANTREL_TRAY_FIRST_REQUEST_HOLD_MS=0");
  // An extra entry replaces one of the same name.
  for (const std::string& e : extra) {
    std::string name = e.substr(0, e.find('=') + 1);
    std::erase_if(env, [&](const std::string& entry) { return entry.rfind(name, 0) == 0; });
    env.push_back(e);
  }
  return env;
}

bool KestrinHome::writeStoredLogin(const std::string& host) const {
  const std::string key(64, 'C');
  if (!writeTestFile(base_ + "/login.key", key)) return false;
  HLV_CONTAINER* login = tarvelonContainerConnection();
  const std::pair<HLV_CONTAINER_OID, const char*> objects[] = {{ZQV_LOGIN_HOST, host.c_str()},
                                                               {ZQV_LOGIN_STUDIO, "studio-1"},
                                                               {ZQV_LOGIN_USER_NAME, "artist"},
                                                               {ZQV_LOGIN_PASSWORD, "demo-password"}};
  for (const auto& [oid, text] : objects) hlvContainerSet(login, oid, text);
  size_t length = 0;
  uint8_t* stream = hlvContainerStreamCreate(login, &length);
  char* sealed = hlvEncryptBase64(key.c_str(), stream, length);
  const bool written = sealed && writeTestFile(base_ + "/loginInfo.dat", sealed);
  hlvFree(sealed);
  hlvContainerStreamFree(stream);
  hlvContainerFree(login);
  return written;
}

std::string KestrinHome::lockPath() const {
  return root_.file("runtime") + "/" + hlvSettingText(HLV_SETTING_SHELL_INSTANCE_KEY) + ".lock";
}

uint32_t KestrinHome::trayStatus(uint32_t code) const {
  HLV_CONTAINER* reply = trayReply(code);
  uint32_t status = reply ? hlvContainerInternalGetUint(reply, CLOUD_MESSAGE_STATUS) : 0;
  hlvContainerFree(reply);
  return status;
}

HLV_CONTAINER* KestrinHome::trayReply(uint32_t code) const {
  hlvSettingOverride(HLV_SETTING_PORT_TRAY, std::to_string(trayPort_).c_str());
  HLV_CONTAINER* request = tarvelonContainerCloudMessage();
  hlvContainerSet(request, CLOUD_MESSAGE_MSG_TYPE, code);
  HLV_CONTAINER* reply = zqvCloudSysTrayRequest(request);
  hlvContainerFree(request);
  hlvSettingOverride(HLV_SETTING_PORT_TRAY, nullptr);
  return reply;
}

pid_t spawnTestChild(std::vector<std::string> args, std::vector<std::string> env, const std::string& output,
                     int extraFd, const std::string& extraFile) {
  std::vector<char*> argv, envp;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!output.empty()) {
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
  }
  if (extraFd >= 0)
    posix_spawn_file_actions_addopen(&actions, extraFd, extraFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

KestrinProcess::KestrinProcess(const KestrinHome& home, std::vector<std::string> arguments,
                               std::vector<std::string> extraEnvironment, const std::string& outputPath) {
  std::vector<std::string> args = {KESTRIN_PROGRAM};
  args.insert(args.end(), arguments.begin(), arguments.end());
  pid_ = spawnTestChild(std::move(args), home.environment(extraEnvironment), outputPath);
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

// The real program under the sanitizers ends through its crash handler and
// its children: on a loaded machine that takes longer than a plain wait.
constexpr std::chrono::milliseconds kProcessEndLimit{60000};

bool KestrinProcess::waitForEnd() { return waitUntil([&] { return ended(); }, kProcessEndLimit); }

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

std::vector<pid_t> runningChildren() {
  std::vector<pid_t> children;
  QDir proc("/proc");
  for (const QString& entry : proc.entryList(QDir::Dirs)) {
    bool numeric = false;
    pid_t pid = entry.toInt(&numeric);
    if (!numeric) continue;
    // "pid (name) state ppid ...": the name may hold blanks, so read after ')'.
    std::string stat = readTestFile("/proc/" + entry.toStdString() + "/stat");
    size_t close = stat.rfind(')');
    if (close == std::string::npos) continue;
    char state = 0;
    int parent = 0;
    if (sscanf(stat.c_str() + close + 1, " %c %d", &state, &parent) == 2 && parent == getpid() && state != 'Z')
      children.push_back(pid);
  }
  return children;
}

namespace {

// The base folder as run.sh makes it for the farm at host:port.
bool writeDemoHome(const KestrinHome& home, const std::string& port, const std::string& host) {
  int code = -1;
  runTestCommand("VANTREL_SHELL_LOGIN_PORT=" + port + " '" VANTREL_DEMO_HOME_PROGRAM "' '" + home.base() + "' " +
                     host + " '" + home.demoOutput() + "' >/dev/null",
                 &code);
  return code == 0;
}

// The value after "<name> " at the start of a line of the text, or "".
std::string announced(const std::string& text, const std::string& name) {
  const std::string key = "\n" + name + " ";
  const size_t at = ("\n" + text).find(key);
  if (at == std::string::npos) return "";
  const size_t start = at + key.size() - 1, end = text.find('\n', start);
  return end == std::string::npos ? "" : text.substr(start, end - start);
}

}  // namespace

DemoFarmProgram::DemoFarmProgram(const std::vector<std::string>& farmEnvironment)
    : farmOutput_(files_.file("farm.txt")) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) env.push_back(*e);
  env.insert(env.end(), farmEnvironment.begin(), farmEnvironment.end());
  farm_ = spawnTestChild({VANTREL_TESTFARM_PROGRAM, "--demo", "--demo-output", home_.demoOutput()}, env, farmOutput_);
  if (farm_ <= 0) return;
  if (!waitUntil([&] { return !announced(farmOutput(), "ca-file").empty() || waitpid(farm_, nullptr, WNOHANG) != 0; }))
    return;
  port_ = announced(farmOutput(), "tls-port");
  caFile_ = announced(farmOutput(), "ca-file");
  ready_ = !port_.empty() && !caFile_.empty() && writeDemoHome(home_, port_, "127.0.0.1");
}

DemoFarmProgram::~DemoFarmProgram() {
  if (farm_ <= 0) return;
  kill(farm_, SIGTERM);
  waitpid(farm_, nullptr, 0);
}

std::vector<std::string> DemoFarmProgram::clientEnvironment(const std::vector<std::string>& extra) const {
  // The demo farm runs no asio transfer control: the client's control finds
  // no server on a port of its own, rather than whatever serves the usual one.
  std::vector<std::string> env = {"VANTREL_TLS_CA_FILE=" + caFile_, "VANTREL_SHELL_SERVICE_ADDRESS=127.0.0.1",
                                  "VANTREL_SHELL_LOGIN_PORT=" + port_,
                                  "VANTREL_PORT_ASIO_CONTROL=" + std::to_string(testUnusedLoopbackPort())};
  env.insert(env.end(), extra.begin(), extra.end());
  return env;
}

DemoRun::DemoRun() : service_(farm_) {
  if (!farm_.running()) return;
  service_.with([&](TestFarmServiceState& state) {
    testFarmSeedDemoRun(state);
    state.demoOutputFolder = home_.demoOutput();
  });
  ready_ = writeDemoHome(home_, farmPort(), farm_.host());
}

std::string DemoRun::farmPort() const { return std::to_string(farm_.port()); }

std::vector<std::string> DemoRun::clientEnvironment(const std::vector<std::string>& extra) const {
  std::vector<std::string> env = {"VANTREL_TLS_CA_FILE=" + farm_.caFile(), "VANTREL_SHELL_SERVICE_ADDRESS=127.0.0.1",
                                  "VANTREL_SHELL_LOGIN_PORT=" + farmPort()};
  env.insert(env.end(), extra.begin(), extra.end());
  return env;
}

int renderingSlotPixels(const std::string& path) {
  QImage image(QString::fromStdString(path));
  int count = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) count += image.pixel(x, y) == qRgb(79, 197, 226) ? 1 : 0;
  return count;
}

bool signedInToTheDemoFarm(const KestrinHome& home) {
  constexpr uint32_t kNop = 1, kSignedIn = 1;
  HLV_CONTAINER* reply = home.trayReply(kNop);
  const bool ready = reply && hlvContainerInternalGetUint(reply, CLOUD_MESSAGE_STATUS) == kSignedIn &&
                     hlvContainerGetDouble(reply, CLOUD_MESSAGE_TOTAL_CREDITS) > 0;
  if (ready) {
    EXPECT_EQ(hlvContainerGetText(reply, CLOUD_MESSAGE_USERNAME), "artist");
    EXPECT_EQ(hlvContainerGetText(reply, CLOUD_MESSAGE_RENDER_FARM_NAME), "Demo Farm");
    EXPECT_DOUBLE_EQ(hlvContainerGetDouble(reply, CLOUD_MESSAGE_TOTAL_CREDITS), 500);
  }
  hlvContainerFree(reply);
  return ready;
}

std::vector<std::string> ownEnvironment(const std::vector<std::string>& extra) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) env.push_back(*e);
  env.insert(env.end(), extra.begin(), extra.end());
  return env;
}

Child::Child(std::vector<std::string> args, std::vector<std::string> env, const std::string& output, int extraFd,
             const std::string& extraFile)
    : pid_(spawnTestChild(std::move(args), std::move(env), output, extraFd, extraFile)) {}

Child::~Child() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
}

bool Child::running() const { return pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0; }

XScreen::XScreen(int width, int height)
    : server_({"Xvfb", "-displayfd", "3", "-screen", "0", std::to_string(width) + "x" + std::to_string(height) + "x24",
               "-nolisten", "tcp"},
              ownEnvironment({}), files_.file("xvfb.txt"), 3, files_.file("display")) {
  if (!waitUntil([&] { return !readTestFile(files_.file("display")).empty() || !server_.running(); })) return;
  const std::string number = readTestFile(files_.file("display"));
  if (number.empty()) return;
  display_ = ":" + number.substr(0, number.find('\n'));
  tray_ = std::make_unique<Child>(std::vector<std::string>{VANTREL_TRAY_HOST_PROGRAM},
                                  ownEnvironment({"DISPLAY=" + display_}), files_.file("tray.txt"));
  waitUntil([&] { return trayLines().find("ready\n") != std::string::npos || !tray_->running(); });
}

bool XScreen::ready() const { return tray_ && trayLines().find("ready\n") != std::string::npos; }

std::string XScreen::trayLines() const { return readTestFile(files_.file("tray.txt")); }

bool XScreen::capture(const std::string& path) const {
  int code = -1;
  runTestCommand("DISPLAY=" + display_ + " '" VANTREL_TRAY_HOST_PROGRAM "' --capture '" + path + "'", &code);
  return code == 0;
}
