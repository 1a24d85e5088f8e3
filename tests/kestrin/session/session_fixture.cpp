#include "tests/kestrin/session/session_fixture.h"

#include <QAction>
#include <cstring>
#include <map>
#include <mutex>
#include <span>

#include "cloudapi/core/cloud_api.h"
#include "cloudapi/core/sign_in.h"
#include "halvex/container/container.h"
#include "halvex/core/computer_name.h"
#include "halvex/core/digest.h"
#include "halvex/core/settings.h"
#include "halvex/core/store.h"
#include "kestrin/shell/window/dialog_factories.h"
#include "kestrin/shell/window/main_window.h"
#include "kestrin/shell/window/main_window_form.h"
#include "kestrin/shell/session/shell_values.h"
#include "tarvelon/layouts/layouts.h"
#include "testfarm/quic/quic_test_server.h"
#include "testfarm/service/service_support.h"
#include "tests/kestrin/shell/shared_window.h"
#include "tests/support/https_server.h"
#include "tests/support/qt/qt_wait.h"
#include "tests/support/wait.h"

namespace {

std::map<std::string, int> g_tabActions;
TempDir* g_certificates = nullptr;

const char* const kPassword = "session-password";

// The window of the whole process, seen from its first sign-in on: the tab
// file of a previous run lies in its configuration folder, and every tab
// action is counted.
MainWindow* countedWindow() {
  static MainWindow* window = nullptr;
  if (window) return window;
  window = sharedWindow();
  writeTestFile((g_configFolder + "/mainTabList.dat").toStdString(), "My Events\nUnknown\n");
  size_t count = 0;
  const ShellDialogRow* rows = shellDialogRows(&count);
  for (const ShellDialogRow& row : std::span(rows, count))
    if (row.tabTitle && row.action)
      QObject::connect(window->form()->*row.action, &QAction::triggered,
                       [title = std::string(row.tabTitle)] { ++g_tabActions[title]; });
  // The QUIC session connects without tracing the route first.
  writeTestFile(zqvCloudConfigPath() + "/hlvTraceRoute_" + hlvSystemGetComputerName() + ".json",
                R"({"trace_host":"stored"})");
  return window;
}

}  // namespace

int tabActionsFired(const std::string& title) { return g_tabActions[title]; }


void SessionTest::SetUpTestSuite() {
  static bool once = false;
  if (once) return;
  once = true;
  hlvSettingsSetTimeScale(0.01);
  g_certificates = new TempDir();
  ASSERT_TRUE(TestCertificates::makeAuthority(g_certificates->path()));
}

MainWindow* SessionTest::window() { return countedWindow(); }

void SessionTest::SetUp() {
  // The window's slot after the close thread runs before this one (both
  // queued, the window's connected first).
  QObject::connect(&window()->closeThread(), &CloseConnectionThread::CloseConnectionSignal, &closeWatch_,
                   [this] { ++closesSeen_; });
  farm_ = std::make_unique<TestFarmTlsServer>();
  ASSERT_TRUE(farm_->running());
  service_ = std::make_unique<TestFarmService>(*farm_);
  quic_ = std::make_unique<QuicTestServer>();
  ASSERT_TRUE(quic_->start(g_certificates->file("server.pem"), g_certificates->file("server.key")));
  trustFarms();
  hlvSettingOverride(HLV_SETTING_PORT_QUIC, std::to_string(quic_->port()).c_str());
}

void SessionTest::trustFarms() {
  std::string bundle = readTestFile(g_certificates->file("ca.pem")) + readTestFile(farm_->caFile());
  if (earlierFarm_) bundle += readTestFile(earlierFarm_->caFile());
  // The TLS context is kept while the file's name stays: a new bundle gets a new name.
  const std::string file = bundle_.file(earlierFarm_ ? "ca-both.pem" : "ca.pem");
  ASSERT_TRUE(writeTestFile(file, bundle));
  hlvSettingOverride(HLV_SETTING_TLS_CA_FILE, file.c_str());
}

void SessionTest::moveToAnotherFarm() {
  earlierFarm_ = std::move(farm_);
  earlierService_ = std::move(service_);
  farm_ = std::make_unique<TestFarmTlsServer>();
  ASSERT_TRUE(farm_->running());
  service_ = std::make_unique<TestFarmService>(*farm_);
  trustFarms();
}

SessionTest::SessionTest() = default;
SessionTest::~SessionTest() = default;

void SessionTest::TearDown() {
  if (g_cloudSession) signOut();
  quic_.reset();
  farm_.reset();
  service_.reset();
  earlierFarm_.reset();
  earlierService_.reset();
  hlvSettingOverride(HLV_SETTING_TLS_CA_FILE, nullptr);
  hlvSettingOverride(HLV_SETTING_PORT_QUIC, nullptr);
}

void SessionTest::addAccount(const std::string& kxd, SessionAnswerFill fill) {
  service_->with([&](TestFarmServiceState& state) {
    HLV_CONTAINER* account = tarvelonContainerRenderAccount();
    testFarmSet(account, RENDER_ACCOUNT_KXD, kxd.c_str());
    testFarmSet(account, RENDER_ACCOUNT_CID, state.cid.c_str());
    testFarmSet(account, RENDER_ACCOUNT_USER_NAME, kxd.c_str());
    CStore store;
    testFarmSet(account, RENDER_ACCOUNT_MD5_PASSWORD, hlvMd5Hex(kPassword, strlen(kPassword), &store));
    state.accounts[kxd] = testFarmRecord(account);
    if (!fill) return;
    auto previous = state.signInAnswer;
    state.signInAnswer = [previous, fill, kxd](HLV_CONTAINER* answer, const std::string& user) {
      if (user == kxd)
        fill(answer);
      else if (previous)
        previous(answer, user);
    };
  });
}

bool SessionTest::signIn(const std::string& kxd) {
  HLV_CONTAINER* login = tarvelonContainerConnection();
  hlvContainerSet(login, ZQV_LOGIN_HOST, farm_->host());
  hlvContainerSet(login, ZQV_LOGIN_PORT, farm_->port());
  hlvContainerSet(login, ZQV_LOGIN_USER_NAME, kxd.c_str());
  hlvContainerSet(login, ZQV_LOGIN_STUDIO, "Session Studio");
  CStore store;
  hlvContainerSet(login, ZQV_LOGIN_PASSWORD_MD5, hlvMd5Hex(kPassword, strlen(kPassword), &store));
  ZQV_CLOUD_STATUS status = ZQV_CLOUD_STATUS_ERROR;
  HLV_SSL* session = nullptr;
  window()->ConnectionStartingSlot(login);
  HLV_CONTAINER* answer = zqvCloudConnect(login, &status, nullptr, &session);
  hlvContainerFree(login);
  if (status != ZQV_CLOUD_STATUS_OK || !session) {
    hlvContainerFree(answer);
    return false;
  }
  window()->ConnectionEstablisedSlot(session, answer);
  return true;
}

std::string upperCase(const std::string& text) { return QString::fromStdString(text).toUpper().toStdString(); }

bool asioControlStarted(const std::string& kxd) {
  ZQV_CLOUD_ASIO_CONTROLS& controls = zqvCloudAsioControls();
  std::lock_guard<std::mutex> lock(controls.mutex);
  return controls.controls.count(upperCase(kxd)) || controls.starting.count(upperCase(kxd));
}

size_t SessionTest::disconnectsOf(const std::string& kxd) {
  const std::string farewell = " " + upperCase(kxd);
  return service_->with([&](TestFarmServiceState& state) {
    size_t count = 0;
    for (const std::string& entry : state.disconnects)
      if (entry.size() > farewell.size() &&
          entry.compare(entry.size() - farewell.size(), farewell.size(), farewell) == 0)
        ++count;
    return count;
  });
}

uint32_t SessionTest::heartbeatsOf(const std::string& kxd) {
  return service_->with([&](TestFarmServiceState& state) { return state.heartbeats[upperCase(kxd)]; });
}

size_t SessionTest::requestsNaming(uint32_t type, const std::string& kxd) {
  size_t count = 0;
  for (const TestFarmRequest& request : farm_->received()) {
    if (request.header.type != type) continue;
    std::string bytes(request.payload.begin(), request.payload.end());
    if (bytes.find(upperCase(kxd)) != std::string::npos) ++count;
  }
  return count;
}

void SessionTest::signOut() {
  const int before = closesSeen_;
  window()->disconnectPressedSlot();
  ASSERT_TRUE(waitUntilQt([&] { return closesSeen_ > before; }));
  ASSERT_TRUE(waitUntilQt([this] { return !g_cloudSession && !window()->closeThread().isRunning(); }));
}
