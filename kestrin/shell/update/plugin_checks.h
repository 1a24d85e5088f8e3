// The main window's side of the job submission plug-ins: the background
// check whether the farm offers a plug-in version other than an installed
// one (341 against the local plug-in list), and the fetch of the farm's list
// that opens the plug-in manager's wizard.
//
// The plug-in manager itself (its local list and its wizard) is reached
// through ShellPluginManager. Until one is installed the checks stay off and
// "Plugins ..." cannot be chosen.
//
// Threads: both threads run one pass per start beside the GUI thread and
// read the session's address through their own copy of g_cloudSession; they
// are started, and asked whether they run, only on the GUI thread. Their
// signals are queued to the main window; the list ServerPluginsSignal
// carries belongs to the receiving slot.
#pragma once

#include <QString>
#include <QStringList>
#include <QThread>
#include <cstdint>
#include <functional>

struct HLV_LIST;
class QAction;
class QWidget;

// What the client needs of the plug-in manager. loadList: the local plug-in
// list (CLOUD_KSN_LOCAL_PLUGIN records: Template 0x10000, Version 0x70001),
// a new container list the caller destroys, or null when there is none.
// runWizard: runs the wizard modally over the farm's records (the list stays
// the caller's). Both run on the thread that calls them (loadList on the
// update check's thread, runWizard on the GUI thread). isAppInstalled: the
// manager's flag per application id 0 to 40, true when it found that
// application's plug-in installed (GUI thread; may be left empty).
// installedList: "<application>:<version>" of the installed plug-ins,
// comma-joined (any thread, the tray server's too; may be left empty).
struct ShellPluginManager {
  std::function<HLV_LIST*()> loadList;
  std::function<void(const QString& text, HLV_LIST** plugins, QWidget* parent)> runWizard;
  std::function<bool(uint32_t applicationId)> isAppInstalled = nullptr;
  std::function<QString()> installedList = nullptr;
};
// Installs the manager (both functions set) or removes it (empty functions);
// GUI thread. The menu entry (g_mainWindow's "Plugins ..." when null) is
// enabled while a manager is present.
void shellSetPluginManager(ShellPluginManager manager, QAction* menuEntry = nullptr);
bool shellPluginManagerPresent();
// The manager's flag for the application: false without a manager (or its
// flag), and above 40.
bool pluginManagerIsAppInstalled(uint32_t applicationId);
// The manager's installed list; empty without a manager. Any thread.
QString shellPluginInstalledList();

// True when a farm record's template is installed with another, non-empty
// version (compared as exact texts; a record without a version counts as
// the empty text). The local list is walked under its lock; a null local
// list counts every farm record as an update.
bool shellPluginUpdateAvailable(HLV_LIST* farmPlugins, HLV_LIST* localPlugins);

class UpdatePluginsThread : public QThread {
  Q_OBJECT
 signals:
  void UpdatePluginsSignal();
 protected:
  void run() override;
};

// Waits shell.plugin_fetch_wait_ms (scaled), then asks for the farm's list:
// the installer text (0x70001) and the records, or an empty text and no list.
class ServerPluginsThread : public QThread {
  Q_OBJECT
 signals:
  void ServerPluginsSignal(QString text, HLV_LIST* plugins);
 protected:
  void run() override;
};

// What an in-application plug-in checker would report; nothing in the
// client sends it yet. The ready list's second half is g_inAppPluginUpdates.
struct ShellInAppPlugins {
  QStringList active, updateA, updateB, readyA;
  bool noPluginsFound = false;
};
