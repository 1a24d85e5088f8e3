// The farm administration windows: registers their factories with the shell
// (kestrin/shell/window/dialog_factories.h), which enables their actions.
// Called by main before the main window is built, and by the tests.
#pragma once

void adminRegisterDialogs();
// The plug-in manager: reads the installed table from the plug-in list and
// installs the manager into the shell ("Plugins ...", the update checks,
// the preferences' Plugin Manager button, the tray's installed list and the
// submission dialog's question). Called by main once the main window
// exists (g_mainWindow set), and by the tests.
void adminInstallPluginManager();
