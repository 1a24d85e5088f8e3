// The job submission part of the client: registers its windows with the
// shell (the "My Analysis" tab, the profile chooser and the scene analysis
// window of a dropped scene) and installs what the submission dialog takes
// from the windows of other parts (the log window today).
// Called once on the GUI thread before the main window is built (by main and
// the tests).
#pragma once

void submissionRegisterDialogs();
