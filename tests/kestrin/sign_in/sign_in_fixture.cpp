/*
 * Builds the surroundings of a sign-in test and takes them down again. SetUp saves the
 * process-wide folders and flags, points them at a temporary home, starts the farm with its
 * service and directs the client there through setting overrides. Tests then add accounts, press
 * the login button through loginAndWait() and look at what the farm, the receiver and the message
 * box hook recorded. Since folders, overrides and hook are shared by the whole process, TearDown
 * has to undo them before the next test.
 */
#include "tests/kestrin/sign_in/sign_in_fixture.h"

#include <QDesktopServices>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <sys/stat.h>

#include "cloudapi/core/sign_in.h"
#include "halvex/container/container.h"
#include "halvex/core/digest.h"
#include "halvex/core/settings.h"
#include "halvex/core/store.h"
#include "kestrin/shell/sign_in/dialog_connect.h"
#include "kestrin/shell/session/shell_values.h"
#include "tarvelon-ui/common/message_box.h"
#include "tarvelon/layouts/layouts.h"
#include "tests/kestrin/shell/shared_window.h"
#include "tests/support/qt/qt_wait.h"

// Frees the kept records, which therefore stay valid for the whole test body and must not be freed
// there.
SignInReceiver::~SignInReceiver() {
  for (auto* list : {&logins, &established, &failed})
    for (HLV_CONTAINER* record : *list) hlvContainerFree(record);
}

void SignInReceiver::ConnectionStartingSlot(HLV_CONTAINER* login) { logins.push_back(_hlvContainerDup(login)); }

// Only a real session is counted, but the close call is made either way. The answer is kept as
// handed over, not duplicated, so this object becomes its owner.
void SignInReceiver::ConnectionEstablisedSlot(HLV_SSL* session, HLV_CONTAINER* answer) {
  if (session) ++sessions;
  zqvCloudCloseSSL(session);
  established.push_back(answer);
}

void SignInReceiver::ConnectionFailedlot(HLV_CONTAINER* answer) { failed.push_back(answer); }

// Qt calls the handler by its name, so open() must remain a slot taking a QUrl. Schemes that
// should not be opened are caught too, so that a wrongly opened link turns up in `opened`.
UrlCatcher::UrlCatcher() {
  for (const char* scheme : {"http", "https", "file", "javascript", "ftp"})
    QDesktopServices::setUrlHandler(scheme, this, "open");
}

// The schemes must match those of the constructor, or Qt would keep a handler for an object that
// is gone.
UrlCatcher::~UrlCatcher() {
  for (const char* scheme : {"http", "https", "file", "javascript", "ftp"}) QDesktopServices::unsetUrlHandler(scheme);
}

void UrlCatcher::open(const QUrl& url) { opened << url.toString(); }

// The globals are saved once the shared window exists and before the first of them is changed, so
// TearDown restores the state that goes with that window.
void SignInTest::SetUp() {
  sharedWindow();
  savedAppData_ = g_appDataFolder;
  savedSettings_ = g_settingsFolder;
  savedFlags_ = g_uiSettingsFlags;
  home_ = std::make_unique<TempDir>();
  hlvSettingsSetHome(home_->path().c_str());
  mkdir(home_->file("settings").c_str(), 0700);
  g_appDataFolder = QString::fromStdString(home_->path());
  g_settingsFolder = QString::fromStdString(home_->file("settings"));
  hlvSettingsSetTimeScale(0.001);
  farm_ = std::make_unique<TestFarmTlsServer>();
  ASSERT_TRUE(farm_->running());
  farm_->trustForClient();
  service_ = std::make_unique<TestFarmService>(*farm_);
  hlvSettingOverride(HLV_SETTING_SHELL_LOGIN_PORT, std::to_string(farm_->port()).c_str());
  hlvSettingOverride(HLV_SETTING_SHELL_SERVICE_ADDRESS, farm_->host());
  // The hook reads questionAnswer when a box comes up, so a test can change the answer midway. It
  // captures this, so TearDown must remove it.
  uiSetMessageBoxHook([this](QMessageBox::Icon icon, QWidget*, const QString& title, const QString& text,
                             QMessageBox::StandardButtons buttons) {
    boxes.push_back({icon, title, text});
    return icon == QMessageBox::Question ? questionAnswer : QMessageBox::Ok;
  });
}

void SignInTest::TearDown() {
  uiSetMessageBoxHook(nullptr);
  hlvSettingOverride(HLV_SETTING_SHELL_LOGIN_PORT, nullptr);
  hlvSettingOverride(HLV_SETTING_SHELL_SERVICE_ADDRESS, nullptr);
  hlvSettingOverride(HLV_SETTING_TLS_CA_FILE, nullptr);
  farm_.reset();
  service_.reset();
  g_appDataFolder = savedAppData_;
  g_settingsFolder = savedSettings_;
  g_uiSettingsFlags = savedFlags_;
  hlvSettingsSetHome(nullptr);
  hlvSettingsSetTimeScale(1.0);
  // The folder goes last, once no global path leads into it.
  home_.reset();
}

std::string SignInTest::base(const std::string& name) const {
  return name.empty() ? home_->path() : home_->file(name);
}

std::vector<HLV_CONTAINER*> SignInTest::received(uint32_t type) {
  std::vector<HLV_CONTAINER*> payloads;
  for (const TestFarmRequest& request : farm_->received())
    if (request.header.type == type) payloads.push_back(request.container());
  return payloads;
}

// Counts without building payloads, so unlike received() it leaves the caller nothing to free.
size_t SignInTest::receivedCount(uint32_t type) {
  size_t count = 0;
  for (const TestFarmRequest& request : farm_->received()) count += request.header.type == type;
  return count;
}

void SignInTest::loginAndWait(DialogConnect& dialog) {
  bool answered = false;
  // Queued after the dialog's own connection: runs once its slot has.
  QMetaObject::Connection done = QObject::connect(
      &dialog.connectionThread(), &ConnectionThread::ConnectionSignal, &dialog, [&] { answered = true; },
      Qt::QueuedConnection);
  QTest::mouseClick(dialog.findChild<QPushButton*>("pushButtonConnect"), Qt::LeftButton);
  ASSERT_TRUE(waitUntilQt([&] { return answered; }));
  QObject::disconnect(done);
}

// The same "kxd-" id goes into the record and serves as its key: user "artist" is filed as
// "kxd-artist". Adding a user again replaces the earlier account.
void SignInTest::addAccount(const std::string& user, const std::string& password) {
  service_->with([&](TestFarmServiceState& state) {
    HLV_CONTAINER* account = tarvelonContainerRenderAccount();
    CStore store;
    hlvContainerSet(account, RENDER_ACCOUNT_KXD, ("kxd-" + user).c_str());
    hlvContainerSet(account, RENDER_ACCOUNT_CID, state.cid.c_str());
    hlvContainerSet(account, RENDER_ACCOUNT_USER_NAME, user.c_str());
    hlvContainerSet(account, RENDER_ACCOUNT_MD5_PASSWORD, hlvMd5Hex(password.data(), password.size(), &store));
    state.accounts["kxd-" + user] = testFarmRecord(account);
    return 0;
  });
}
