// The start of a sign-in without the dialog's "Login": the automatic
// sign-in from the stored login, one second after the main window stands
// (MainWindow::AppInitSlot, sign_in.cpp). GUI thread only.
#pragma once

#include <QString>

class DialogConnect;

// Prepares the login record of the stored login as it was stored (nothing
// is checked), announces it through the dialog's ConnectionStartedSignal
// and starts the dialog's AutoConnectThread with it; true when the thread
// was started.
bool connectStartAutoLogin(DialogConnect* dialog, QString connection, QString studio, QString user,
                           QString password);
