#include "kestrin/admin/admin_dialogs.h"

#include "kestrin/admin/dialog_calculator.h"
#include "kestrin/admin/dialog_change_password.h"
#include "kestrin/admin/dialog_ftp_profiles.h"
#include "kestrin/admin/dialog_ppi.h"
#include "kestrin/admin/dialog_render_account_manager.h"
#include "kestrin/admin/dialog_render_farm.h"
#include "kestrin/shell/settings/dialog_preferences.h"
#include "kestrin/shell/window/dialog_factories.h"

namespace {

template <typename Dialog>
ShellDialogFactory made() {
  return [](const ShellDialogArgs& args) -> QWidget* { return new Dialog(args.parent); };
}

}  // namespace

void adminRegisterDialogs() {
  shellSetDialogFactory(ShellDialog::RenderFarm, made<DialogRenderFarm>());
  shellSetDialogFactory(ShellDialog::PPI, made<DialogPPI>());
  shellSetDialogFactory(ShellDialog::Calculator, made<DialogCalculator>());
  shellSetDialogFactory(ShellDialog::ChangePassword, made<DialogChangePassword>());
  shellSetDialogFactory(ShellDialog::RenderAccountManager, made<DialogRenderAccountManager>());
  shellSetDialogFactory(ShellDialog::FtpProfiles, made<DialogFtpProfiles>());
  preferencesSetOpener(PreferencesNeighbour::kFtpProfiles,
                       [](QWidget* parent) { shellExecDialog(ShellDialog::FtpProfiles, parent); });
}
