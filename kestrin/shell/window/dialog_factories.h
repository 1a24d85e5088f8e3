// The windows of other parts of the client that the shell opens: the ten
// tab windows, the modal dialogs of the main window's menus and the
// preferences dialog, the two windows of a dropped scene and the log viewer
// of the job windows. One row per window; each window's part registers a
// factory for it, and until one is registered the main window keeps the
// window's action in its menu, disabled.
//
// Threads: GUI thread only.
//
// Ownership: a factory returns a new widget with the given parent; the
// caller owns it (a tab window is held by the main window while its tab is
// open, a modal dialog lives for one exec, the scene analysis window deletes
// itself on close).
#pragma once

#include <QString>
#include <functional>

class QAction;
class QWidget;
class Ui_MainWindow;

enum class ShellDialog {
  // Tabs of the main window.
  Analysis,
  JobProfiles,
  RecentJobs,
  RenderFarm,
  Activity,
  Archive,
  Events,
  Search,
  Sync,
  Transfers,
  // Modal dialogs of the main window's actions.
  ChangePassword,
  PPI,
  RenderAccountManager,
  Calculator,
  Preferences,
  // Modal dialogs other windows open.
  FtpProfiles,
  // A dropped scene: the application-profile chooser (modal; after an
  // accepted exec its Qt property "selection" holds the chosen profile) and
  // the scene analysis window (given the request text).
  AppProfileSelect,
  SceneAnalysisSingle,
  // The log viewer of the job windows (given the text): non-modal, it
  // deletes itself on close; the caller shows it and may title it.
  Log,
  // The job queue tab "My Queue" (made once with the window, for its whole
  // life; job_views.h ShellQueueTab) and the job tray (made on the first
  // use of its action, then only shown and hidden; ShellJobTray).
  JobQueue,
  JobTray,
};

struct ShellDialogArgs {
  QWidget* parent = nullptr;
  int application = 0;  // the profile chooser's application id
  QString request;      // the scene analysis window's JSON request
  QString text;         // the log viewer's text
};
using ShellDialogFactory = std::function<QWidget*(const ShellDialogArgs& args)>;

struct ShellDialogRow {
  ShellDialog dialog;
  const char* className;
  QAction* Ui_MainWindow::*action;  // null: no action of the main window opens it
  const char* tabTitle;             // English; null for windows that are not tabs
  const char* tabIcon;
};
// Every row, in the order above.
const ShellDialogRow* shellDialogRows(size_t* count);
const ShellDialogRow& shellDialogRow(ShellDialog dialog);

// An empty factory takes the registration back. Every registration calls
// the change hook (the main window's action states).
void shellSetDialogFactory(ShellDialog dialog, ShellDialogFactory factory);
bool shellHasDialogFactory(ShellDialog dialog);
// The new window, or null without a factory.
QWidget* shellCreateDialog(ShellDialog dialog, const ShellDialogArgs& args);
void shellSetDialogFactoryChangeHook(std::function<void()> hook);

// The events tab's table of user events is the tab window's child
// CTableViewModel of this object name: the main window adds the events it
// receives there while the tab is open.
constexpr char kShellEventModelName[] = "eventModel";

// Runs the dialog modally with the parent and deletes it; the exec result,
// or -1 without a factory.
int shellExecDialog(ShellDialog dialog, QWidget* parent);
