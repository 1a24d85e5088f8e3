// The sign-in dialog against the TLS test farm: what "Login" sends, what
// each answer tells the user and hands on, the demo account, the two
// account looks and the fields a kept login fills.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QCryptographicHash>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <sys/socket.h>
#include <sys/stat.h>
#include <netinet/in.h>
#include <unistd.h>

#include "cloudapi/core/cloud_api.h"
#include "cloudapi/core/sign_in.h"
#include "halvex/container/container.h"
#include "halvex/core/computer_name.h"
#include "halvex/core/log.h"
#include "halvex/core/settings.h"
#include "halvex/core/store.h"
#include "kestrin/shell/settings/branding.h"
#include "kestrin/shell/sign_in/connection_list.h"
#include "kestrin/shell/sign_in/dialog_connect.h"
#include "kestrin/shell/window/main_window.h"
#include "tests/kestrin/shell/shared_window.h"
#include "kestrin/shell/session/shell_values.h"
#include "kestrin/shell/sign_in/stored_login.h"
#include "tarvelon/protocol/msg_types.h"
#include "testfarm/service/service_support.h"
#include "tests/kestrin/sign_in/sign_in_fixture.h"
#include "tests/support/qt/qt_messages.h"
#include "tests/support/qt/qt_wait.h"
#include "tests/support/qt/screenshot.h"

namespace {

template <typename Widget = QLineEdit>
Widget* field(QWidget& dialog, const char* name) {
  Widget* widget = dialog.findChild<Widget*>(name);
  EXPECT_NE(widget, nullptr) << name;
  return widget;
}

void fillFields(DialogConnect& dialog, const QString& studio, const QString& user, const QString& password) {
  QTest::mouseClick(field<QPushButton>(dialog, "pushButtonUser"), Qt::LeftButton);
  field(dialog, "lineEditStudioAccount")->setText(studio);
  field(dialog, "lineEditUsername")->setText(user);
  field(dialog, "lineEditPassword")->setText(password);
}

std::string textOf(HLV_CONTAINER* record, HLV_CONTAINER_OID oid) { return hlvContainerGetText(record, oid); }

mode_t modeOf(const QString& path) {
  struct stat info {};
  return stat(path.toUtf8().constData(), &info) == 0 ? info.st_mode & 0777 : 0;
}

// A loopback port with nothing listening on it.
QString statusText(uint32_t status) {
  CStore store;
  return QString::fromUtf8(zqvCloudStatusText(status, &store));
}

}  // namespace

TEST_F(SignInTest, LoginSendsTheRecordWithTheDigestOfTheTrimmedPasswordAndTheFarmAcceptsIt) {
  addAccount("artist2", "pässwörd");
  DialogConnect dialog(&receiver);
  dialog.show();
  fillFields(dialog, " Studio Ä ", " artist2 ", " pässwörd ");
  loginAndWait(dialog);

  ASSERT_EQ(receiver.established.size(), 1u);
  EXPECT_EQ(receiver.sessions, 1);
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(dialog.result(), 1);
  EXPECT_TRUE(dialog.isHidden());
  std::vector<HLV_CONTAINER*> sent = received(TARVELON_MSG_TYPE_CLOUD_CONNECT);
  ASSERT_EQ(sent.size(), 1u);
  const std::string digest =
      QCryptographicHash::hash(QString("pässwörd").toUtf8(), QCryptographicHash::Md5).toHex().toUpper().toStdString();
  const struct {
    HLV_CONTAINER_OID oid;
    std::string text;
  } objects[] = {
      {ZQV_LOGIN_HOST, farm().host()},
      {ZQV_LOGIN_STUDIO, "Studio Ä"},
      {ZQV_LOGIN_USER_NAME, "artist2"},
      {ZQV_LOGIN_COMPUTER, hlvSystemGetComputerName()},
      {ZQV_LOGIN_LOCALE, g_localeName.toStdString()},
      {ZQV_LOGIN_PASSWORD, "pässwörd"},
      {ZQV_LOGIN_PASSWORD_MD5, digest},
      {0x7000f, brandingIdentity().toStdString()},
  };
  for (const auto& object : objects) EXPECT_EQ(textOf(sent[0], object.oid), object.text) << std::hex << object.oid;
  EXPECT_EQ(hlvContainerInternalGetUint(sent[0], ZQV_LOGIN_PORT), farm().port());
  for (HLV_CONTAINER* payload : sent) hlvContainerFree(payload);
  ASSERT_EQ(receiver.logins.size(), 1u);
  EXPECT_EQ(textOf(receiver.logins[0], ZQV_LOGIN_PASSWORD_MD5), digest);
  EXPECT_EQ(g_connectionName, farm().host());
  EXPECT_EQ(g_sessionPassword, "pässwörd");
  // The answer is kept for this connection, for its owner only.
  const QString kept = connectConnectionLoginPath(farm().host());
  EXPECT_EQ(modeOf(kept), 0600u);
  EXPECT_EQ(modeOf(connectKeyFilePath()), 0600u);
  HLV_CONTAINER* keptAnswer = connectLoadConnectionLogin(farm().host());
  ASSERT_NE(keptAnswer, nullptr);
  EXPECT_EQ(textOf(keptAnswer, 0x70007), "pässwörd");
  hlvContainerFree(keptAnswer);
  EXPECT_FALSE(QString::fromStdString(readTestFile(kept.toStdString())).contains("pässwörd"));
}

TEST_F(SignInTest, LoginWithoutUserOrPasswordSendsNothingAndASecondPressWhileRunningStartsNothing) {
  DialogConnect dialog(&receiver);
  const char* const empty[][2] = {{"", "secret"}, {"artist", ""}, {"   ", "secret"}, {"artist", "  "}};
  for (const auto& values : empty) {
    fillFields(dialog, "Studio", values[0], values[1]);
    QTest::mouseClick(field<QPushButton>(dialog, "pushButtonConnect"), Qt::LeftButton);
    EXPECT_FALSE(dialog.connectionThread().isRunning()) << values[0] << "|" << values[1];
  }
  EXPECT_TRUE(receiver.logins.empty());

  service().with([](TestFarmServiceState& state) {
    TestFarmReply slow = testFarmReplyStatus(2);
    slow.delayMs = 300;
    state.signInReplies.push_back(slow);
    return 0;
  });
  fillFields(dialog, "Studio", "artist", "secret");
  bool answered = false;
  QObject::connect(&dialog.connectionThread(), &ConnectionThread::ConnectionSignal, &dialog,
                   [&] { answered = true; }, Qt::QueuedConnection);
  QPushButton* login = field<QPushButton>(dialog, "pushButtonConnect");
  QTest::mouseClick(login, Qt::LeftButton);
  ASSERT_TRUE(dialog.connectionThread().isRunning());
  QTest::mouseClick(login, Qt::LeftButton);
  QTest::keyClick(field(dialog, "lineEditPassword"), Qt::Key_Return);
  ASSERT_TRUE(waitUntilQt([&] { return answered; }));
  EXPECT_EQ(receiver.logins.size(), 1u);
  EXPECT_EQ(receivedCount(TARVELON_MSG_TYPE_CLOUD_CONNECT), 1u);
}

TEST_F(SignInTest, EachAnswerTellsTheUserAndHandsOnWhatItMust) {
  const std::string version = zqvCloudClientVersion();
  const QString mismatch10 = "ZQV_CLOUD_STATUS_SOFTWARE_MISMATCH (code:10): Vantrel version mismatch.";
  const QString mismatch141 = "ZQV_CLOUD_STATUS_SOFTWARE_UPDATE_OPTION (code:141): Vantrel version mismatch.";
  const QString offline = "ZQV_CLOUD_STATUS_FARM_OFFLINE (code:9): Render farm service is currently offline.\n\n";
  const QString offer =
      "A new version of the vantrel is now available. Would you like to download and install it? ?\n";
  enum Answer { kRecord, kNoRecord, kUnreachable };
  struct Case {
    const char* name;
    uint32_t status;
    Answer answer;
    std::vector<std::pair<HLV_CONTAINER_OID, TestFarmValue>> objects;
    uint32_t detail;
    QMessageBox::StandardButton question;
    QString box;  // the start of the one box shown; empty: none
    bool signsIn;
  };
  const std::pair<HLV_CONTAINER_OID, TestFarmValue> offered[] = {{0x70003, "9.99"},
                                                                 {0x70012, "https://farm.invalid/kestrin-9.99.run"}};
  const std::vector<Case> cases = {
      {"1 with an answer", 1, kRecord, {}, 0, QMessageBox::No, "", true},
      {"1 without an answer", 1, kNoRecord, {}, 0, QMessageBox::No,
       "Server connection error (no container). Contact Render Farm Administrator", false},
      {"3 unreachable", 3, kUnreachable, {}, 0, QMessageBox::No, statusText(3), false},
      {"9 upgrade", 9, kRecord, {{0x1000e, 4u}}, 0, QMessageBox::No, offline + "Reason: RENDER FARM UPGRADE\n", false},
      {"9 maintenance", 9, kRecord, {{0x1000e, 5u}}, 0, QMessageBox::No,
       offline + "Reason: RENDER FARM MAINTANANCE\n", false},
      {"9 offline other", 9, kRecord, {{0x1000e, 6u}, {0x70008, "Back at noon"}}, 0, QMessageBox::No,
       offline + "Admin Message: Back at noon\n", false},
      {"9 online", 9, kRecord, {{0x1000e, 1u}}, 0, QMessageBox::No, "", false},
      {"9 without an answer", 9, kNoRecord, {}, 4, QMessageBox::No, offline + "Reason: RENDER FARM UPGRADE\n", false},
      // Yes opens the update download: the update tests drive it.
      {"10 offered, No", 10, kRecord, {offered[0], offered[1]}, 0, QMessageBox::No, offer, false},
      {"10 not offered", 10, kRecord, {{0x70003, "9.99"}, {0x70012, "https://farm.invalid/other.run"}}, 0,
       QMessageBox::No, mismatch10, false},
      {"141 offered, No", 141, kRecord, {offered[0], offered[1]}, 0, QMessageBox::No, offer, true},
      {"141 not offered", 141, kRecord, {{0x70003, "9.99"}}, 0, QMessageBox::No, mismatch141, false},
      {"61", 61, kRecord, {}, 0, QMessageBox::No, "", false},
      {"2 refused", 2, kRecord, {}, 0, QMessageBox::No, statusText(2), false},
  };
  // The farm's own answer to a wrong password, as the box words it.
  EXPECT_EQ(statusText(139), "Error 139: Invalid user name or password.");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SignInReceiver seen;
    boxes.clear();
    questionAnswer = c.question;
    if (c.answer == kUnreachable) {
      hlvSettingOverride(HLV_SETTING_SHELL_LOGIN_PORT, std::to_string(testUnusedLoopbackPort()).c_str());
    } else {
      service().with([&](TestFarmServiceState& state) {
        HLV_CONTAINER* answer = hlvContainerCreate(64);
        hlvContainerDeclare(answer, 0x70011);
        hlvContainerSet(answer, 0x70011, "scripted");
        for (const auto& [oid, value] : c.objects) {
          hlvContainerDeclare(answer, oid);
          testFarmSet(answer, oid, value);
        }
        TestFarmReply reply = c.answer == kRecord ? testFarmReplyRecord(answer, c.status)
                                                  : (hlvContainerFree(answer), testFarmReplyStatus(c.status));
        reply.param2 = c.detail;
        state.signInReplies.push_back(reply);
        return 0;
      });
    }
    DialogConnect dialog(&seen);
    fillFields(dialog, "Studio", "artist", "secret");
    loginAndWait(dialog);
    hlvSettingOverride(HLV_SETTING_SHELL_LOGIN_PORT, std::to_string(farm().port()).c_str());

    if (c.box.isEmpty()) {
      EXPECT_TRUE(boxes.empty()) << (boxes.empty() ? "" : boxes[0].text.toStdString());
    } else {
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_TRUE(boxes[0].text.startsWith(c.box)) << boxes[0].text.toStdString();
      // The offer is asked under the dialog's title, the rest have none.
      EXPECT_EQ(boxes[0].title, c.box == offer ? "Render Farm Sign In" : "");
    }
    if (c.box.startsWith("ZQV_CLOUD_STATUS_SOFTWARE")) {
      EXPECT_TRUE(boxes[0].text.contains("Render farm service version: 9.99")) << boxes[0].text.toStdString();
    }
    EXPECT_EQ(seen.established.size(), c.signsIn ? 1u : 0u);
    EXPECT_EQ(seen.sessions, c.signsIn ? 1 : 0);
    EXPECT_EQ(dialog.result(), c.signsIn ? 1 : 0);
    // Every refusal is handed on, with its answer when there is one.
    ASSERT_EQ(seen.failed.size(), c.signsIn ? 0u : 1u);
    if (!c.signsIn && c.answer == kRecord) {
      EXPECT_EQ(textOf(seen.failed[0], 0x70011), "scripted");
    } else if (!c.signsIn) {
      EXPECT_EQ(seen.failed[0], nullptr);
    }
    // Every session is closed: by the receiver, or by the dialog itself.
    EXPECT_TRUE(waitUntilQt([&] { return farm().openConnectionCount() == 0; }));
  }
}

TEST_F(SignInTest, TypingDemoStartsOneDemoRequestWhoseAnswerFillsTheFields) {
  service().with([](TestFarmServiceState& state) { return state.demoDelayMs = 300; });
  DialogConnect dialog(&receiver);
  dialog.show();
  QTest::mouseClick(field<QPushButton>(dialog, "pushButtonUser"), Qt::LeftButton);
  QLineEdit* studio = field(dialog, "lineEditStudioAccount");
  QLineEdit* user = field(dialog, "lineEditUsername");
  QLineEdit* password = field(dialog, "lineEditPassword");
  studio->clear();
  QTest::keyClicks(studio, "DEM");
  EXPECT_FALSE(dialog.demoAccountThread().isRunning());
  QTest::keyClicks(studio, "O");
  EXPECT_TRUE(dialog.demoAccountThread().isRunning());
  // Finishing the edit while the request runs asks no second time.
  QTest::keyClick(studio, Qt::Key_Return);
  ASSERT_EVENTUALLY_QT(user->text() == "artist" && password->text() == "demo-password");
  EXPECT_EQ(service().with([](TestFarmServiceState& state) { return state.demoRequests; }), 1u);
  saveScreenshot(&dialog);

  // An answer without the two objects empties the fields.
  service().with([](TestFarmServiceState& state) {
    state.demoUser.clear();
    state.demoPassword.clear();
    return state.demoDelayMs = 0;
  });
  ASSERT_TRUE(waitUntilQt([&] { return !dialog.demoAccountThread().isRunning(); }));
  studio->clear();
  QTest::keyClicks(studio, "demo");
  ASSERT_EVENTUALLY_QT(service().with([](TestFarmServiceState& state) { return state.demoRequests; }) == 2u);
  ASSERT_EVENTUALLY_QT(user->text().isEmpty() && password->text().isEmpty());
}

TEST_F(SignInTest, MainAccountAndTeamMemberLooks) {
  DialogConnect dialog(&receiver);
  dialog.show();
  EXPECT_EQ(dialog.windowTitle(), "Render Farm Sign In");
  auto* combo = field<QComboBox>(dialog, "comboBoxRenderFarmServiceUrl");
  EXPECT_TRUE(combo->isHidden());
  ASSERT_EQ(combo->count(), 1);
  EXPECT_EQ(combo->currentText(), farm().host());
  QPushButton* admin = field<QPushButton>(dialog, "pushButtonAdmin");
  QPushButton* member = field<QPushButton>(dialog, "pushButtonUser");
  QLineEdit* user = field(dialog, "lineEditUsername");
  const QString selected = "QPushButton {color: white;background-color: rgb(67,198,228);}";
  const QString other = "QPushButton {color: white;background-color: rgb(59,96,105);}";
  struct Look {
    QPushButton* press;
    const char* screenshot;
    QString adminStyle, memberStyle;
    bool userShown;
    QString userText;
  } looks[] = {
      {nullptr, "main_account", selected, other, false, "administrator"},
      {member, "team_member", other, selected, true, ""},
      {admin, "main_account_again", selected, other, false, "administrator"},
  };
  for (const Look& look : looks) {
    SCOPED_TRACE(look.screenshot);
    if (look.press) QTest::mouseClick(look.press, Qt::LeftButton);
    EXPECT_EQ(admin->styleSheet(), look.adminStyle);
    EXPECT_EQ(member->styleSheet(), look.memberStyle);
    EXPECT_EQ(user->isVisible(), look.userShown);
    EXPECT_EQ(field<QLabel>(dialog, "labelUsername")->isVisible(), look.userShown);
    EXPECT_EQ(user->text(), look.userText);
    saveScreenshot(&dialog, look.screenshot);
  }
}

TEST_F(SignInTest, KeptLoginsFillTheFieldsAndTheResetPageOpensInTheBrowser) {
  ASSERT_TRUE(connectSaveStoredLogin(farm().host(), "Stored Studio", "stored-user", "stored-pass"));
  DialogConnect first(&receiver);
  EXPECT_EQ(field(first, "lineEditStudioAccount")->text(), "Stored Studio");
  EXPECT_EQ(field(first, "lineEditPassword")->text(), "stored-pass");

  // A farm whose answer names no studio leaves the stored one in the field.
  HLV_CONTAINER* nameless = testFarmMake({{0x70006, "stored-user"}, {0x70007, "md5"}});
  ASSERT_TRUE(connectSaveConnectionLogin(farm().host(), nameless, "kept-pass"));
  hlvContainerFree(nameless);
  {
    DialogConnect dialog(&receiver);
    EXPECT_EQ(field(dialog, "lineEditStudioAccount")->text(), "Stored Studio");
    EXPECT_EQ(field(dialog, "lineEditPassword")->text(), "kept-pass");
  }

  // The answer kept for the connection wins over the stored login; a
  // directory account fills only the studio unless it is this user's.
  HLV_CONTAINER* answer = testFarmMake({{0x70011, "Kept Studio"}, {0x70006, "someone-else"}, {0x70007, "md5"}});
  ASSERT_TRUE(connectSaveConnectionLogin(farm().host(), answer, "kept-pass"));
  hlvContainerFree(answer);
  for (bool directory : {false, true}) {
    SCOPED_TRACE(directory ? "directory account" : "plain account");
    g_sessionDirectoryAccount = directory;
    DialogConnect dialog(&receiver);
    EXPECT_EQ(field(dialog, "lineEditStudioAccount")->text(), "Kept Studio");
    EXPECT_EQ(field(dialog, "lineEditPassword")->text(), directory ? "stored-pass" : "kept-pass");
  }
  g_sessionDirectoryAccount = false;

  UrlCatcher browser;
  QTest::mouseClick(field<QPushButton>(first, "pushButtonPasswordReset"), Qt::LeftButton);
  EXPECT_EQ(browser.opened,
            QStringList{QString("https://%1/dashboard/popup/reset/").arg(hlvSettingText(HLV_SETTING_SHELL_RESET_HOST))});
}

TEST_F(SignInTest, AFarmLogoIsReadBelowTheSettingsFolderUnderItsSafeName) {
  const QString farmName = "../Farm Ünï";
  const QString logo = connectFarmLogoPath(farmName);
  EXPECT_EQ(QFileInfo(logo).absolutePath(), QFileInfo(g_settingsFolder).absoluteFilePath());
  QtMessageCapture output;
  DialogConnect dialog(&receiver);
  auto* combo = field<QComboBox>(dialog, "comboBoxRenderFarmServiceUrl");
  combo->addItem("farm.example", farmName);
  // A farm never signed in to has no logo yet: nothing to say.
  dialog.highlighted("farm.example");
  QImage picture(64, 32, QImage::Format_RGB32);
  picture.fill(Qt::red);
  ASSERT_TRUE(picture.save(logo, "PNG"));
  dialog.highlighted("farm.example");
  auto* label = field<QLabel>(dialog, "labelLogo");
  EXPECT_EQ(label->pixmap(Qt::ReturnByValue).size(), QSize(64, 32));
  // Bytes that are no picture leave the logo as it is, and go to the log.
  ASSERT_TRUE(writeTestFile(logo.toStdString(), "no picture"));
  dialog.highlighted("farm.example");
  EXPECT_EQ(label->pixmap(Qt::ReturnByValue).size(), QSize(64, 32));
  EXPECT_EQ(output.messages(QtWarningMsg), QStringList());
}

// A wrong password and an unknown user get the same answer from the farm;
// the box names it, and the window's status line leaves "Connecting to ...".
TEST_F(SignInTest, ARefusedLoginIsNamedAndTheWindowReturnsToSignedOut) {
  addAccount("artist3", "right-password");
  MainWindow* window = sharedWindow();
  const std::pair<const char*, const char*> logins[] = {{"artist3", "wrong-password"}, {"administrator", "any"}};
  for (const auto& [user, password] : logins) {
    SCOPED_TRACE(user);
    boxes.clear();
    DialogConnect dialog(window);
    fillFields(dialog, "Studio", user, password);
    loginAndWait(dialog);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Error 139: Invalid user name or password.");
    EXPECT_FALSE(g_cloudSession);
    EXPECT_EQ(window->statusBar()->currentMessage(),
              "Powered by Tarvelon Distributed Computing and Render Farm Manager");
  }
  const std::string log = readTestFile(hlvLogGetPath(zqvCloudLog()));
  EXPECT_NE(log.find("Sign-in to " + std::string(farm().host()) +
                     " refused: ZQV_CLOUD_STATUS_ACTIVE_DIRECTORY_INVALID_CREDS"),
            std::string::npos);
}

TEST_F(SignInTest, SigningInAutomaticallyWithTheDefaultPasswordMarksIt) {
  const char* const defaultPassword = hlvSettingText(HLV_SETTING_SHELL_DEFAULT_PASSWORD);
  EXPECT_STREQ(defaultPassword, "quokkabridges");
  struct Case {
    uint32_t flags;
    const char* password;
    bool marked;
  } cases[] = {{0x20, defaultPassword, true}, {0, defaultPassword, false}, {0x20, "chosen-password", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.flags) + " " + c.password);
    g_defaultPasswordInUse = false;
    g_uiSettingsFlags = c.flags;
    service().with([](TestFarmServiceState& state) {
      state.signInReplies.push_back(testFarmReplyRecord(testFarmMake({{0x70006, "artist"}})));
      return 0;
    });
    DialogConnect dialog(&receiver);
    fillFields(dialog, "Studio", "artist", c.password);
    loginAndWait(dialog);
    EXPECT_EQ(dialog.result(), 1);
    EXPECT_EQ(g_defaultPasswordInUse, c.marked);
  }
  g_defaultPasswordInUse = false;
}
