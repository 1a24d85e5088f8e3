// The main window's actions: the tab windows, the modal dialogs, the web
// pages of the studio, the log window, the command console and the new
// sign-in.
#include "kestrin/shell/window/main_window_actions.h"

#include <QAction>
#include <QDesktopServices>
#include <QDialog>
#include <QTabWidget>

#include "cloudapi/core/cloud_api.h"
#include "halvex/core/log.h"
#include "kestrin/shell/sign_in/dialog_connect.h"
#include "kestrin/shell/window/dialog_factories.h"
#include "kestrin/shell/window/main_window.h"
#include "kestrin/shell/window/main_window_form.h"
#include "kestrin/shell/window/restart.h"
#include "kestrin/shell/window/shell_text.h"
#include "kestrin/shell/session/shell_values.h"
#include "tarvelon-ui/common/message_box.h"
#include "tarvelon-ui/common/text_files.h"
#include "tarvelon-ui/common/window_geometry.h"
#include "tarvelon-ui/windows/log_window.h"

namespace {

ShellUrlOpener& urlOpener() {
  static ShellUrlOpener opener;
  return opener;
}

// The actions the shell answers itself; every other action of the form
// stays as the frame left it until its part arrives.
constexpr QAction* Ui_MainWindow::*kShellActions[] = {
    &Ui_MainWindow::actionConnect,      &Ui_MainWindow::actionOpen_log_window,
    &Ui_MainWindow::actionKXD_terminal, &Ui_MainWindow::actionSupport_Page,
    &Ui_MainWindow::actionPuchase_Render_Credits, &Ui_MainWindow::actionCredit_Calculator,
    &Ui_MainWindow::actionForum,
};

}  // namespace

void shellSetUrlOpener(ShellUrlOpener opener) { urlOpener() = std::move(opener); }

bool shellOpenWebPage(const QString& address, QWidget* parent) {
  const QString text = address.trimmed();
  if (text.isEmpty()) return false;
  const QUrl url(text, QUrl::StrictMode);
  const QString scheme = url.scheme().toLower();
  if (!url.isValid() || (scheme != "http" && scheme != "https") || url.host().isEmpty()) {
    zqvCloudLogPrint(ZQV_CLOUD_CHANNEL_KSN, HLV_LOG_WARN, "Not a web page, not opened: %s\n",
                     text.toUtf8().constData());
    return false;
  }
  const bool opened = urlOpener() ? urlOpener()(url) : QDesktopServices::openUrl(url);
  if (opened) return true;
  zqvCloudLogPrint(ZQV_CLOUD_CHANNEL_KSN, HLV_LOG_WARN, "No web browser opened %s\n", text.toUtf8().constData());
  uiMessageBox(QMessageBox::Information, parent, shellTranslated("Web page"),
               QString("%1\n\n%2").arg(shellTranslated("No web browser could be started for this page:"), text));
  return false;
}

QString shellConsoleProgram() {
  const QString terminal = qEnvironmentVariable("TERMINAL").trimmed();
  return terminal.isEmpty() ? QString("x-terminal-emulator") : terminal;
}

QString shellOpenTabFile() { return g_configFolder + "/mainTabList.dat"; }

QStringList shellEnglishTabTitles(const QStringList& tabTexts) {
  QStringList titles;
  for (const QString& text : tabTexts) titles << g_tabTitles.key(text);
  return titles;
}

void MainWindow::updateDialogActions() {
  for (QAction* Ui_MainWindow::*action : kShellActions) (ui->*action)->setEnabled(true);
  size_t count = 0;
  const ShellDialogRow* rows = shellDialogRows(&count);
  for (size_t i = 0; i < count; ++i)
    if (rows[i].action) (ui->*rows[i].action)->setEnabled(shellHasDialogFactory(rows[i].dialog));
}

void MainWindow::toggleTab(ShellDialog dialog) {
  const ShellDialogRow& row = shellDialogRow(dialog);
  QAction* action = ui->*row.action;
  QPointer<QWidget>& held = tabDialogs_.at(static_cast<size_t>(dialog));
  if (held) {
    // The window is the tab's page: deleting it takes the tab away.
    delete held.data();
    held = nullptr;
    action->setChecked(false);
  } else {
    ShellDialogArgs args;
    args.parent = this;
    held = shellCreateDialog(dialog, args);
    // Without its window the action has nothing to open (it is disabled;
    // only code triggers it), and no tab changed.
    if (!held) {
      action->setChecked(false);
      return;
    }
    ui->tabWidgetMain->addTab(held, QIcon(row.tabIcon), shellTranslated(row.tabTitle));
    action->setChecked(true);
  }
  writeOpenTabs();
}

void MainWindow::writeOpenTabs() {
  QStringList texts;
  for (int i = 0; i < ui->tabWidgetMain->count(); ++i) texts << ui->tabWidgetMain->tabText(i);
  uiWriteLines(shellOpenTabFile(), shellEnglishTabTitles(texts));
}

QWidget* MainWindow::tabDialog(ShellDialog dialog) const {
  const auto index = static_cast<size_t>(dialog);
  return index < tabDialogs_.size() ? tabDialogs_[index].data() : nullptr;
}

void MainWindow::on_actionAnalysis_triggered() { toggleTab(ShellDialog::Analysis); }
void MainWindow::on_actionProject_Job_Submissions_triggered() { toggleTab(ShellDialog::JobProfiles); }
void MainWindow::on_actionRecent_Jobs_triggered() { toggleTab(ShellDialog::RecentJobs); }
void MainWindow::on_actionRender_Farm_triggered() { toggleTab(ShellDialog::RenderFarm); }
void MainWindow::on_actionShow_Activity_Log_triggered() { toggleTab(ShellDialog::Activity); }
void MainWindow::on_actionShow_Archived_Images_triggered() { toggleTab(ShellDialog::Archive); }
void MainWindow::on_actionShow_Job_Events_triggered() { toggleTab(ShellDialog::Events); }
void MainWindow::on_actionShow_Job_Reports_triggered() { toggleTab(ShellDialog::Search); }
void MainWindow::on_actionShow_Synced_Projects_triggered() { toggleTab(ShellDialog::Sync); }
void MainWindow::on_actionShow_Transfer_Queue_triggered() { toggleTab(ShellDialog::Transfers); }

void MainWindow::on_actionChange_Password_triggered() { shellExecDialog(ShellDialog::ChangePassword, this); }
void MainWindow::on_actionProcessor_Performace_Index_PPI_triggered() { shellExecDialog(ShellDialog::PPI, this); }
void MainWindow::on_actionRender_Account_Manager_triggered() {
  shellExecDialog(ShellDialog::RenderAccountManager, this);
}
void MainWindow::on_actionRender_Farm_Calculator_triggered() { shellExecDialog(ShellDialog::Calculator, this); }

void MainWindow::on_actionPreferences_triggered() {
  if (shellExecDialog(ShellDialog::Preferences, this) != QDialog::Accepted) return;
  reloadProfileProjects();
  UpdateSessionView();
  updateTrayIcon();
}

void MainWindow::reloadProfileProjects() {
  // The profiles window offers its project reload as an invokable slot.
  if (QWidget* profiles = tabDialog(ShellDialog::JobProfiles))
    QMetaObject::invokeMethod(profiles, "RequestProjectList");
}

void MainWindow::on_actionSupport_Page_triggered() { shellOpenWebPage(g_sessionSupportUrl, this); }
void MainWindow::on_actionPuchase_Render_Credits_triggered() { shellOpenWebPage(g_sessionPurchaseCreditsUrl, this); }
void MainWindow::on_actionCredit_Calculator_triggered() { shellOpenWebPage(g_sessionCreditCalculatorUrl, this); }
void MainWindow::on_actionForum_triggered() { shellOpenWebPage(g_sessionForumUrl, this); }
void MainWindow::mouseDoubleClickSlot(QMouseEvent*) { shellOpenWebPage(g_sessionLogoUrl, this); }

void MainWindow::on_actionOpen_log_window_triggered() {
  if (g_logWindow) g_logWindow->show();
}

void MainWindow::on_actionKXD_terminal_triggered() {
  // The console gets a window and standard handles of its own; nobody
  // watches it. One that cannot start is reported: the menu entry would
  // otherwise seem to do nothing.
  const QString program = shellConsoleProgram();
  if (shellStartDetachedIn(program, {}, g_installPath)) return;
  zqvCloudLogPrint(ZQV_CLOUD_CHANNEL_KSN, HLV_LOG_WARN, "The console %s did not start\n",
                   program.toUtf8().constData());
  uiMessageBox(QMessageBox::Information, this, windowTitle(),
               QString("%1 '%2'.\n\n%3")
                   .arg(shellTranslated("No terminal could be started:"), program,
                        shellTranslated("Name a terminal program in the environment variable TERMINAL.")));
}

void MainWindow::on_actionConnect_triggered() { OpenConnectionWindowSlot(); }

void MainWindow::OpenConnectionWindowSlot() {
  if (g_cloudSession) {
    if (uiMessageBox(QMessageBox::Question, this, "Close connection", "Close current connection ?",
                     QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
      return;
    disconnectPressedSlot();
  }
  DialogConnect dialog(this);
  dialog.exec();
}

void MainWindow::analysisWindowClosedSlot() {
  if (!analysisWindow_) return;
  uiSaveWindowGeometry("DialogSceneAnalysis2", analysisWindow_);
  analysisWindow_ = nullptr;
}

void MainWindow::analysisWindowProjectReloadSlot() { reloadProfileProjects(); }
