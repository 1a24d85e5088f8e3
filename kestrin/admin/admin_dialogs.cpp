#include "kestrin/admin/admin_dialogs.h"

#include "kestrin/admin/dialog_calculator.h"
#include "kestrin/admin/dialog_ppi.h"
#include "kestrin/admin/dialog_render_farm.h"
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
}
