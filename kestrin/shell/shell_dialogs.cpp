#include "kestrin/shell/shell_dialogs.h"

#include "kestrin/shell/dialog_download_client.h"
#include "kestrin/shell/dialog_factories.h"
#include "kestrin/shell/dialog_preferences.h"

void shellRegisterShellDialogs() {
  shellSetDialogFactory(ShellDialog::Preferences,
                        [](const ShellDialogArgs& args) -> QWidget* { return new DialogPreferences(args.parent); });
  preferencesSetOpener(PreferencesNeighbour::kDownloadClient, [](QWidget* parent) {
    DialogDownloadClient dialog(parent);
    dialog.exec();
  });
}
