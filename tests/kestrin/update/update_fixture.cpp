/*
 * Sets up the surroundings shared by the update tests: an HTTPS server with its own authority, and
 * hooks that stand in for message boxes, process starts and the end of the process. The hooks
 * write to the fixture's members, which the tests then read, so they live only between SetUp and
 * TearDown. The remaining helpers prepare sign-in answers, farm files and the stored installer
 * stamp.
 */
#include "tests/kestrin/update/update_fixture.h"

#include <QCryptographicHash>

#include "halvex/container/container.h"
#include "halvex/core/settings.h"
#include "halvex/platform/registry/registry.h"
#include "kestrin/shell/window/restart.h"
#include "kestrin/shell/session/session_state.h"
#include "kestrin/shell/update/self_update.h"
#include "kestrin/shell/session/shell_values.h"
#include "tarvelon-ui/common/message_box.h"
#include "tarvelon-ui/spinner/waiting_spinner.h"
#include "tarvelon/layouts/requests.h"
#include "testfarm/service/service_support.h"

namespace {

// Made once and kept until the process ends, so every suite built on this fixture uses the same
// authority.
TempDir* g_httpsCertificates = nullptr;

}  // namespace

void UpdateTest::SetUpTestSuite() {
  SessionTest::SetUpTestSuite();
  // Runs once for each suite built on the fixture, so later suites in the same process skip making
  // new certificates.
  if (g_httpsCertificates) return;
  g_httpsCertificates = new TempDir();
  ASSERT_TRUE(TestCertificates::makeAuthority(g_httpsCertificates->path()));
}

void UpdateTest::SetUp() {
  SessionTest::SetUp();
  // The first sign-in after a new installation opens the plug-in manager
  // on its own; these tests open it themselves.
  g_newInstallation = false;
  https_ = std::make_unique<HttpsTestServer>(g_httpsCertificates->file("server.pem"),
                                             g_httpsCertificates->file("server.key"));
  ASSERT_TRUE(https_->running());
  // The download trusts the farm's authorities and this server's.
  const std::string bundle = g_httpsCertificates->file("bundle.pem");
  // The session's authorities are read from the setting before the override below replaces it; in
  // the other order they would be lost and the farm no longer trusted.
  ASSERT_TRUE(writeTestFile(bundle, readTestFile(hlvSettingText(HLV_SETTING_TLS_CA_FILE)) +
                                        readTestFile(g_httpsCertificates->file("ca.pem"))));
  hlvSettingOverride(HLV_SETTING_TLS_CA_FILE, bundle.c_str());
  uiSetMessageBoxHook([this](QMessageBox::Icon, QWidget*, const QString& title, const QString& text,
                             QMessageBox::StandardButtons) {
    boxes.push_back({title, text});
    return boxAnswer;
  });
  shellSetProcessStarter([this](const QString& program, const QStringList& arguments) {
    // The program comes first and its arguments follow, so a start without arguments is a list of
    // one.
    starts.push_back(QStringList{program} + arguments);
    return true;
  });
  shellSetProcessEnd([this] { ++processEnds; });
}

void UpdateTest::TearDown() {
  SessionTest::TearDown();
  // The hooks capture this fixture and would point to a destroyed object in the next test. They
  // are dropped after the session's teardown, so a box shown during it still gets its answer.
  uiSetMessageBoxHook(nullptr);
  shellSetProcessStarter(nullptr);
  shellSetProcessEnd(nullptr);
  https_.reset();
}

void UpdateTest::signInWithStamp(const std::string& kxd, const std::string& stamp) {
  // The stamp is captured by value because the account stays in use after this function returns,
  // and a later sign-in may build the answer again.
  addAccount(kxd, [stamp](HLV_CONTAINER* answer) {
    hlvContainerDeclare(answer, ZQV_LOGIN_ANSWER_INSTALLER_STAMP);
    testFarmSet(answer, ZQV_LOGIN_ANSWER_INSTALLER_STAMP, stamp.c_str());
  });
  ASSERT_TRUE(signInAs(kxd));
}

void UpdateTest::oneLease(HLV_CONTAINER* answer) {
  testFarmSetTable(answer, ZQV_LOGIN_ANSWER_LEASES,
                   {testFarmRecord(testFarmMake({{0x70000, "lease-1"}, {0x70002, "Day"}, {0x10003, uint32_t{0}}}))});
}

bool UpdateTest::signInAs(const std::string& kxd) {
  const bool signedIn = signIn(kxd);
  // Tests take a spinning spinner as the sign of a running plug-in fetch, so any spin left from
  // the sign-in is ended here.
  g_spinner->stop();
  return signedIn;
}

void UpdateTest::serveFile(const std::string& path, const std::string& content) {
  service().with([&](TestFarmServiceState& state) { return state.files[path] = content; });
}

std::string UpdateTest::sha256(const std::string& text) {
  return QCryptographicHash::hash(QByteArray::fromStdString(text), QCryptographicHash::Sha256).toHex().toStdString();
}

std::string UpdateTest::storedStamp() {
  char buffer[HLV_REGISTRY_TEXT_MAX] = {};
  const char* text = hlvRegistryGetString(g_registryRoot, "KsnModDate", buffer);
  // A stamp that is not in the registry reads as empty text. The result is copied into a string
  // before the local buffer goes away.
  return text ? text : "";
}

void UpdateTest::storeStamp(const std::string& stamp) {
  hlvRegistrySetString(g_registryRoot, "KsnModDate", stamp.c_str());
}
