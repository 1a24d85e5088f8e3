#include "kestrin/shell/settings/client_settings.h"
#include "kestrin/shell/sign_in/sign_in.h"

#include "cloudapi/core/sign_in.h"
#include "kestrin/shell/settings/branding.h"
#include "kestrin/shell/sign_in/dialog_connect.h"
#include "kestrin/shell/window/main_window.h"
#include "kestrin/shell/session/shell_values.h"
#include "kestrin/shell/sign_in/stored_login.h"
#include "tarvelon-ui/common/text_helpers.h"
#include "tarvelon/layouts/requests.h"

namespace {

// The automatic path: a dialog that is never shown carries the request; on
// success it closes and deletes itself, on failure its boxes appear and it
// stays hidden.
bool startStoredSignIn(MainWindow* window) {
  connectMigrateRegistryLogin();
  HLV_CONTAINER* stored = connectLoadStoredLogin();
  if (!stored) return false;
  auto* dialog = new DialogConnect(window);
  connectStartAutoLogin(dialog, uiContainerText(stored, ZQV_LOGIN_HOST), uiContainerText(stored, ZQV_LOGIN_STUDIO),
                        uiContainerText(stored, ZQV_LOGIN_USER_NAME), uiContainerText(stored, ZQV_LOGIN_PASSWORD));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setAttribute(Qt::WA_MacAlwaysShowToolWindow);
  hlvContainerFree(stored);
  return true;
}

}  // namespace

bool connectStartAutoLogin(DialogConnect* dialog, QString connection, QString studio, QString user,
                           QString password) {
  g_connectionName = connection;
  HLV_CONTAINER* login = connectBuildLogin(g_connectionName, studio, user);
  if (!login) return false;
  connectSetLoginPassword(login, password);
  hlvContainerSet(login, ZQV_LOGIN_BRANDING, brandingIdentity().toUtf8().constData());
  g_sessionPassword = password;
  emit dialog->ConnectionStartedSignal(login);
  AutoConnectThread& thread = dialog->autoConnectThread();
  if (thread.isRunning()) {
    hlvContainerFree(login);
    return false;
  }
  thread.login = login;
  thread.start(QThread::InheritPriority);
  return true;
}

void MainWindow::AppInitSlot() {
  // Stopped first: the timer repeats, and the modal dialog below must not
  // see it fire again.
  appInitTimer_.stop();
  if ((g_uiSettingsFlags & SHELL_SETTING_AUTO_CONNECT) && startStoredSignIn(this)) return;
  DialogConnect dialog(this);
  dialog.exec();
}
