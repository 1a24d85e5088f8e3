// The job windows' part of the client: registers the factories of its
// windows with the shell (dialog_factories.h), which enables their actions.
// Called once on the GUI thread before the main window is built (by main and
// the tests).
#pragma once

void jobsRegisterDialogs();
