// The job submission part of the client: installs what the submission
// dialog takes from the windows of other parts (the log window today).
// Called once on the GUI thread before the main window is built (by main and
// the tests).
#pragma once

void submissionRegisterDialogs();
