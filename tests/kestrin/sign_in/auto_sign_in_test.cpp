// The first sign-in of the main window: automatic from the stored login
// (also one moved out of the registry) with a dialog that is never shown,
// or the modal sign-in dialog.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <cstring>
#include <QPointer>
#include <QPushButton>

#include "cloudapi/core/sign_in.h"
#include "halvex/container/container.h"
#include "halvex/core/alloc.h"
#include "halvex/crypto/crypto.h"
#include "halvex/platform/registry/registry.h"
#include "kestrin/shell/sign_in/dialog_connect.h"
#include "kestrin/shell/window/main_window.h"
#include "kestrin/shell/session/shell_values.h"
#include "kestrin/shell/sign_in/stored_login.h"
#include "tarvelon/protocol/msg_types.h"
#include "tests/kestrin/shell/shared_window.h"
#include "tests/kestrin/sign_in/sign_in_fixture.h"
#include "tests/support/qt/modal_driver.h"
#include "tests/support/qt/qt_wait.h"
#include "tests/support/qt/screenshot.h"

namespace {

using FirstSignIn = SignInTest;
constexpr uint32_t kAutomaticSignIn = 0x20;

std::string textOf(HLV_CONTAINER* record, HLV_CONTAINER_OID oid) { return hlvContainerGetText(record, oid); }

void setRegistryLogin(const std::string& host, const char* password) {
  char* sealed = hlvEncryptBase64(hlvCryptoBuiltinPassphrase(), password, std::strlen(password));
  const std::pair<const char*, std::string> values[] = {{"LastConnectionName", host},
                                                        {"LastConnectedStudio", "Reg Studio"},
                                                        {"LastConnectedUser", "reg-user"},
                                                        {"PasswordEncrypted", sealed}};
  hlvFree(sealed);
  for (const auto& [name, value] : values) hlvRegistrySetString(g_registryRoot, name, value.c_str());
}

bool registryLoginPresent() { return hlvRegistryIsPresent(g_registryRoot, "LastConnectedUser") != 0; }

DialogConnect* hiddenDialog() { return sharedWindow()->findChild<DialogConnect*>(); }

}  // namespace

TEST_F(FirstSignIn, StoredAndMovedLoginsSignInWithADialogThatIsNeverShown) {
  addAccount("stored-user", "stored-pass");
  addAccount("reg-user", "reg-pass");
  struct Case {
    const char* name;
    bool registry;
    const char* user;
  } cases[] = {{"stored login", false, "stored-user"}, {"registry login moved first", true, "reg-user"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::remove((g_appDataFolder + "/loginInfo.dat").toUtf8().constData());
    if (c.registry)
      setRegistryLogin(farm().host(), "reg-pass");
    else
      ASSERT_TRUE(connectSaveStoredLogin(farm().host(), "Stored Studio", "stored-user", "stored-pass"));
    const size_t before = receivedCount(TARVELON_MSG_TYPE_CLOUD_CONNECT);
    g_uiSettingsFlags = kAutomaticSignIn;
    sharedWindow()->AppInitSlot();

    QPointer<DialogConnect> dialog = hiddenDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isHidden());
    EXPECT_TRUE(dialog->testAttribute(Qt::WA_DeleteOnClose));
    EXPECT_FALSE(registryLoginPresent());
    // Signed in, the dialog closes and deletes itself, never shown.
    ASSERT_EVENTUALLY_QT(dialog.isNull());
    ASSERT_EQ(receivedCount(TARVELON_MSG_TYPE_CLOUD_CONNECT), before + 1);
    std::vector<HLV_CONTAINER*> sent = received(TARVELON_MSG_TYPE_CLOUD_CONNECT);
    EXPECT_EQ(textOf(sent.back(), ZQV_LOGIN_USER_NAME), c.user);
    EXPECT_EQ(textOf(sent.back(), ZQV_LOGIN_HOST), farm().host());
    for (HLV_CONTAINER* payload : sent) hlvContainerFree(payload);
    EXPECT_TRUE(boxes.empty());
    // The window's session set-up took the session; signing out ends it.
    ASSERT_TRUE(g_cloudSession);
    EXPECT_EQ(std::string(hlvSslGetHost(g_cloudSession)), farm().host());
    sharedWindow()->disconnectPressedSlot();
    EXPECT_TRUE(waitUntilQt([] { return !g_cloudSession && !sharedWindow()->closeThread().isRunning(); }));
  }
}

TEST_F(FirstSignIn, ARefusedAutomaticSignInExplainsAndTheDialogStaysHidden) {
  ASSERT_TRUE(connectSaveStoredLogin(farm().host(), "Stored Studio", "nobody", "wrong"));
  g_uiSettingsFlags = kAutomaticSignIn;
  sharedWindow()->AppInitSlot();
  QPointer<DialogConnect> dialog = hiddenDialog();
  ASSERT_NE(dialog, nullptr);
  ASSERT_EVENTUALLY_QT(boxes.size() == 1u);
  EXPECT_FALSE(dialog.isNull());
  EXPECT_TRUE(dialog->isHidden());
  delete dialog.data();
}

TEST_F(FirstSignIn, WithoutAutomaticSignInOrAStoredLoginTheDialogOpensModally) {
  struct Case {
    const char* name;
    uint32_t flags;
    bool stored;
  } cases[] = {{"automatic sign-in off", 0, true}, {"no stored login", kAutomaticSignIn, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::remove((g_appDataFolder + "/loginInfo.dat").toUtf8().constData());
    if (c.stored) {
      ASSERT_TRUE(connectSaveStoredLogin(farm().host(), "Stored Studio", "stored-user", "stored-pass"));
    }
    setRegistryLogin(farm().host(), "reg-pass");
    // With automatic sign-in on, the registry login would have moved:
    // leave none for the second case.
    if (!c.stored) {
      for (const char* name : {"LastConnectionName", "LastConnectedStudio", "LastConnectedUser", "PasswordEncrypted"})
        hlvRegistryDeleteKey(g_registryRoot, nullptr, name);
    }
    g_uiSettingsFlags = c.flags;
    QString studio;
    ASSERT_TRUE(driveModal([] { sharedWindow()->AppInitSlot(); }, [] { return qobject_cast<DialogConnect*>(activeModal()); },
                           [&](QWidget* window) {
                             studio = window->findChild<QLineEdit*>("lineEditStudioAccount")->text();
                             saveScreenshot(window, c.stored ? "prefilled" : "empty");
                             qobject_cast<DialogConnect*>(window)->reject();
                           }));
    EXPECT_EQ(studio, c.stored ? "Stored Studio" : "");
    EXPECT_EQ(hiddenDialog(), nullptr);
    EXPECT_EQ(receivedCount(TARVELON_MSG_TYPE_CLOUD_CONNECT), 0u);
    EXPECT_EQ(registryLoginPresent(), c.stored);
  }
}
