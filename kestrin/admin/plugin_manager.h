// The client's memory of the render-farm plug-ins it installed into the
// user's 3D applications: the plug-in list file of CLOUD_KSN_LOCAL_PLUGIN
// records ("<settings>/ksn_plugin_manager3.dat", one record per plug-in
// folder, read afresh by every call), the installed-application table, the
// search for the applications' plug-in folders, the removal of an installed
// plug-in and the clean-up that follows an installation.
//
// Threads: the search runs on the wizard's scan thread and touches only its
// own lists, the disk, the registry store and the log. Saving, removal and
// initialisation run on the GUI thread; the save's report to the farm (342)
// blocks it while its connection lasts. The list file is read and written
// under the container-list file lock, so the installed-list text may be
// asked for on any thread (the tray server's). The table's flags are atomic
// and are only ever set while the program runs.
//
// Paths: plug-in folders are local paths the user's own disk, registry
// store and choices name. Files of an installed package (its FileList, its
// manifest's "removeFileList") come from the farm: they are deleted only
// below the record's plug-in folder, through the confined calls, a link
// removed itself and never followed.
#pragma once

#include <QString>
#include <cstdint>

#include "halvex/core/list.h"

struct HLV_CONTAINER;

// Visits every record of a container list under the list's lock.
template <typename Visit>
void pluginEachRecord(HLV_LIST* list, Visit visit) {
  HLV_LIST_POS position = nullptr;
  if (!hlvListLock(list)) return;
  while (auto* record = static_cast<HLV_CONTAINER*>(hlvListNext(list, &position))) visit(record);
  hlvListUnlock(list);
}

// The list file of the settings folder.
QString pluginManagerListPath();
// The records of the list file, each brought to the current layout; a new
// container list the caller destroys, or null when the file is missing or
// any record is bad.
HLV_LIST* pluginManagerLoadList();
// Writes the list file, reports the list to the farm (342, its status not
// looked at; nothing is sent while signed out) and sets the table's flags of
// the list's installed records. The list stays the caller's.
void pluginManagerSaveList(HLV_LIST* list);
// Start-up: the table's flags from the list file.
void pluginManagerInit();
// The table's flag of an application id; false outside 0 to 40. The
// client asks it through pluginManagerIsAppInstalled
// (kestrin/shell/update/plugin_checks.h), which answers by this table once
// the manager is registered.
bool pluginManagerInstalledFlag(int applicationId);
// "<display name>:<version>" of every installed record of an application
// (not id 0), unique, comma-joined in the order of first appearance; empty
// without a list.
QString pluginManagerInstalledList();
// The folder below an application's installation into which its plug-in
// goes, in the stored form ("\\scripts\\startup"); "" for most ids.
QString pluginManagerAppSubFolder(int applicationId);

// The plug-in folders of one application found on this computer that the
// list file does not hold yet (Path compared without letter case), as new
// records (Template, Path, Status 1); a new container list the caller
// destroys, empty for an application without search rules. Some rules make
// the folder a plug-in would go to. The roots searched are the fixed drives,
// or the folders of the setting plugins.search_roots.
HLV_LIST* pluginManagerFindAppPaths(int applicationId);
// One step of the search: a new candidate record for the path when it exists
// and no record of `saved` has it.
void pluginManagerAddCandidate(int applicationId, HLV_LIST* saved, HLV_LIST* found, const QString& path);

// Deletes the record's installed files (its FileList, below its Path) and
// the folders that this empties; an "Error" box names the folder when an
// emptied folder stays. The record is not changed; the second argument is
// not used.
void pluginManagerRemovePlugin(HLV_CONTAINER* record, const QString& appPrefix);
// Removes every empty folder below the folder (never the folder itself,
// never through a link); the number of removals that failed.
int pluginManagerRemoveEmptyFolders(const QString& folder);
// The package's "ksn_plugin_install.json" in the plug-in folder: deletes
// what its "removeFileList" names below the folder, then the manifest.
void pluginManagerApplyInstallManifest(const QString& folder);
