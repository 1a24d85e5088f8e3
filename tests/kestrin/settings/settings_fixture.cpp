/*
 * Builds the surroundings a settings dialog needs and removes them after each test. SetUp makes
 * the folders, points the shell's globals at them, starts a farm with its service, and copies the
 * service's ids into the session. Two hooks stand in for message boxes and file pickers, so no
 * modal window can hold up a test. TearDown removes the hooks first, because they capture the
 * fixture, and releases the service before the farm it was built on.
 */
#include "tests/kestrin/settings/settings_fixture.h"

#include <QImage>
#include <QPushButton>
#include <QTest>
#include <sys/stat.h>

#include "halvex/core/settings.h"
#include "halvex/platform/registry/registry.h"
#include "kestrin/shell/settings/dialog_preferences.h"
#include "kestrin/shell/window/file_pickers.h"
#include "kestrin/shell/session/session_handle.h"
#include "kestrin/shell/session/shell_values.h"
#include "tarvelon-ui/common/message_box.h"

void SettingsTest::SetUp() {
  // Has to run first, since folder() builds its paths on the home folder.
  HomeTest::SetUp();
  for (const char* name : {"settings", "config", "tmp"}) mkdir(folder(name).c_str(), 0700);
  g_registryRoot = hlvRegistryPathCreate("Brisdane\\Quenvar", 0);
  g_settingsFolder = QString::fromStdString(folder("settings"));
  g_configFolder = QString::fromStdString(folder("config"));
  g_tempFolder = QString::fromStdString(folder("tmp"));
  g_defaultOutputFolder.clear();
  g_localeName = "en_US";
  g_localeList.clear();
  farm_ = std::make_unique<TestFarmTlsServer>();
  ASSERT_TRUE(farm_->running());
  farm_->trustForClient();
  service_ = std::make_unique<TestFarmService>(*farm_);
  g_cloudSession.store(shellBorrowedSession(nullptr, farm_->host(), farm_->port()));
  service_->with([](TestFarmServiceState& state) {
    g_sessionCid = QString::fromStdString(state.cid);
    g_sessionUid = QString::fromStdString(state.kxd);
    return 0;
  });
  // All permissions are granted, so tests of a restricted session call signOut themselves.
  g_sessionStudioAdmin = g_sessionEmailNotifyAllowed = g_sessionBrandingAllowed = true;
  uiSetMessageBoxHook([this](QMessageBox::Icon, QWidget*, const QString& title, const QString& text,
                             QMessageBox::StandardButtons) {
    boxes.push_back({title, text});
    return QMessageBox::Ok;
  });
  shellSetPickerHook([this](ShellPickerKind, const QString&, const QString& start, const QString&) {
    pickerStarts << start;
    // An empty queue acts like a cancelled picker, so an unexpected one changes nothing.
    if (pickerAnswers.empty()) return QString();
    QString answer = pickerAnswers.front();
    pickerAnswers.pop_front();
    return answer;
  });
}

void SettingsTest::TearDown() {
  shellSetPickerHook(nullptr);
  uiSetMessageBoxHook(nullptr);
  // The globals outlive the fixture, so the session is withdrawn before its farm stops.
  signOut();
  hlvSettingOverride(HLV_SETTING_TLS_CA_FILE, nullptr);
  service_.reset();
  farm_.reset();
  hlvRegistryPathFree(g_registryRoot);
  g_registryRoot = nullptr;
  HomeTest::TearDown();
}

std::vector<HLV_CONTAINER*> SettingsTest::received(uint32_t type) {
  std::vector<HLV_CONTAINER*> payloads;
  for (const TestFarmRequest& request : farm_->received())
    if (request.header.type == type) payloads.push_back(request.container());
  return payloads;
}

void SettingsTest::signOut() {
  g_cloudSession.withdraw();
  g_sessionStudioAdmin = g_sessionEmailNotifyAllowed = g_sessionBrandingAllowed = false;
  g_sessionCid.clear();
  g_sessionUid.clear();
}

std::string SettingsTest::writePng(const std::string& name, int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(QColor(200, 120, 40));
  std::string path = folder(name);
  // Saved by content type, whatever the name's letter case says.
  EXPECT_TRUE(image.save(QString::fromStdString(path), "PNG"));
  return path;
}

void clickNamed(QWidget* dialog, const char* name) {
  auto* button = dialog->findChild<QPushButton*>(name);
  // A fatal assertion leaves only this helper; the calling test goes on after the failure.
  ASSERT_NE(button, nullptr) << name;
  QTest::mouseClick(button, Qt::LeftButton);
}
