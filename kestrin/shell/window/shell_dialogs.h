// The shell's own dialogs that other windows open through their tables: the
// preferences behind the main window's action, and the download client
// behind the preferences' button. Called once by the main window before its
// actions take their states.
#pragma once

void shellRegisterShellDialogs();
