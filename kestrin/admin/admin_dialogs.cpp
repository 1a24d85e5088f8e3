#include "kestrin/admin/admin_dialogs.h"

#include "kestrin/admin/dialog_archive.h"
#include "kestrin/admin/dialog_calculator.h"
#include "kestrin/admin/dialog_change_password.h"
#include "kestrin/admin/dialog_ftp_profiles.h"
#include "kestrin/admin/dialog_ppi.h"
#include "kestrin/admin/dialog_plugin_manager_wizard.h"
#include "kestrin/admin/dialog_render_account_manager.h"
#include "kestrin/admin/dialog_render_farm.h"
#include "kestrin/admin/dialog_sync.h"
#include "kestrin/admin/dialog_transfers.h"
#include "kestrin/admin/plugin_manager.h"
#include "kestrin/shell/session/shell_values.h"
#include "kestrin/shell/settings/dialog_preferences.h"
#include "kestrin/shell/update/plugin_checks.h"
#include "kestrin/shell/window/dialog_factories.h"
#include "kestrin/shell/window/main_window.h"

namespace {

template <typename Dialog>
ShellDialogFactory made() {
  return [](const ShellDialogArgs& args) -> QWidget* { return new Dialog(args.parent); };
}

void runWizard(const QString& text, HLV_LIST** plugins, QWidget* parent) {
  DialogPluginManagerWizard wizard(text, *plugins, parent);
  wizard.exec();
}

}  // namespace

void adminRegisterDialogs() {
  shellSetDialogFactory(ShellDialog::RenderFarm, made<DialogRenderFarm>());
  shellSetDialogFactory(ShellDialog::Transfers, made<DialogTransfers>());
  shellSetDialogFactory(ShellDialog::Sync, made<DialogSync>());
  shellSetDialogFactory(ShellDialog::Archive, made<DialogArchive>());
  shellSetDialogFactory(ShellDialog::PPI, made<DialogPPI>());
  shellSetDialogFactory(ShellDialog::Calculator, made<DialogCalculator>());
  shellSetDialogFactory(ShellDialog::ChangePassword, made<DialogChangePassword>());
  shellSetDialogFactory(ShellDialog::RenderAccountManager, made<DialogRenderAccountManager>());
  shellSetDialogFactory(ShellDialog::FtpProfiles, made<DialogFtpProfiles>());
  preferencesSetOpener(PreferencesNeighbour::kFtpProfiles,
                       [](QWidget* parent) { shellExecDialog(ShellDialog::FtpProfiles, parent); });
}

void adminInstallPluginManager() {
  pluginManagerInit();
  ShellPluginManager manager;
  manager.loadList = pluginManagerLoadList;
  manager.runWizard = runWizard;
  manager.isAppInstalled = [](uint32_t id) { return pluginManagerInstalledFlag(static_cast<int>(id)); };
  manager.installedList = pluginManagerInstalledList;
  shellSetPluginManager(std::move(manager));
  preferencesSetOpener(PreferencesNeighbour::kPlugins, [](QWidget*) {
    if (g_mainWindow) g_mainWindow->on_actionPlugins_triggered();
  });
}
