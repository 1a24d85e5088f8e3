#include "kestrin/shell/window/shell_dialogs.h"

#include "kestrin/shell/session/dialog_download_client.h"
#include "kestrin/shell/window/dialog_factories.h"
#include "kestrin/shell/settings/dialog_preferences.h"

void shellRegisterShellDialogs() {
  shellSetDialogFactory(ShellDialog::Preferences,
                        [](const ShellDialogArgs& args) -> QWidget* { return new DialogPreferences(args.parent); });
  preferencesSetOpener(PreferencesNeighbour::kDownloadClient, [](QWidget* parent) {
    DialogDownloadClient dialog(parent);
    dialog.exec();
  });
}
