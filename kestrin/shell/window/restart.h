// Restarting the client when the heartbeat asks for it, and the seam through
// which the client starts programs detached.
#pragma once

#include <QString>
#include <QStringList>
#include <QThread>
#include <functional>

// Starts a program detached with an argument vector (no shell); true when it
// started. Tests replace it with a recorder.
using ShellProcessStarter = std::function<bool(const QString& program, const QStringList& arguments)>;
void shellSetProcessStarter(ShellProcessStarter starter);
bool shellStartDetached(const QString& program, const QStringList& arguments);
// The same in a working folder of its own (empty: this process's); a
// recorder set here sees every start, those above included.
using ShellProcessStarterIn =
    std::function<bool(const QString& program, const QStringList& arguments, const QString& folder)>;
void shellSetProcessStarterIn(ShellProcessStarterIn starter);
bool shellStartDetachedIn(const QString& program, const QStringList& arguments, const QString& folder);

// The running executable and the arguments it was started with (argv[0] left out).
QString shellOwnExecutable();
QStringList shellOwnArguments();

// Stops the tray servers, starts the own executable with the same
// arguments and ends this process with exit code 0. The single-instance lock
// is released before the thread starts.
class AppRestartThread : public QThread {
  Q_OBJECT
 protected:
  void run() override;
};

// The heartbeat's callbacks (any thread; the window work goes to the GUI thread).
void shellRestartCallback(void* argument);
void shellDisconnectCallback(void* argument);
