// The farm administration windows: registers their factories with the shell
// (kestrin/shell/window/dialog_factories.h), which enables their actions.
// Called by main before the main window is built, and by the tests.
#pragma once

void adminRegisterDialogs();
