#include "kestrin/submission/submission_register.h"

#include "kestrin/shell/window/dialog_factories.h"
#include "kestrin/submission/submission_seams.h"

void submissionRegisterDialogs() {
  // The analysis log opens in the shell's log window, when a part has
  // registered one; without it the button stays disabled.
  if (!shellHasDialogFactory(ShellDialog::Log)) return;
  submissionSetLogWindow([](const QString& text, QWidget* parent) -> QWidget* {
    ShellDialogArgs args;
    args.parent = parent;
    args.text = text;
    return shellCreateDialog(ShellDialog::Log, args);
  });
}
