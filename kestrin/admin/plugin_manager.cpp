/*
 * Keeps the plug-in list file and the table of per-application flags in step, and deletes a
 * plug-in's files from disk. Saving writes the file first, reports the same list to the farm and
 * then reads the file back to raise the flags. File names that belong to a package reach the disk
 * through one shared helper, which takes them relative to an opened root folder, whether they come
 * from a record's file list or from the install manifest. After a record's files are gone, a sweep
 * removes the folders left empty.
 */
#include "kestrin/admin/plugin_manager.h"

#include <sys/stat.h>

#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <atomic>

#include "cloudapi/core/cloud_api.h"
#include "cloudapi/core/requests_farm.h"
#include "halvex/container/container.h"
#include "halvex/container/container_list.h"
#include "halvex/core/list.h"
#include "halvex/core/log.h"
#include "halvex/core/strlist.h"
#include "halvex/files/confined.h"
#include "kestrin/admin/admin_session.h"
#include "kestrin/admin/plugin_files.h"
#include "kestrin/shell/session/shell_values.h"
#include "tarvelon-ui/common/message_box.h"
#include "tarvelon/layouts/cloud_records.h"
#include "tarvelon/names/app_types.h"

namespace {

// Indexed by application id. Static storage starts each flag at false, so an id reads as not
// installed until a list with an installed record for it has been loaded.
std::atomic<bool> g_installedApps[ZQV_APP_TYPE_COUNT];

const char* const kManifestName = "ksn_plugin_install.json";

struct SubFolder {
  int applicationId;
  const char* folder;
};
// Each folder begins with its separator, so it can be appended to an installation path as it
// stands.
const SubFolder kSubFolders[] = {
    {2, "\\scripts\\startup"}, {17, "\\plugins"}, {28, "\\support\\plugins"}, {33, "\\packages"}};

// A set version field is what makes a record count as installed. The search's candidates are given
// only a template, a path and a status.
void markInstalled(HLV_LIST* list) {
  pluginEachRecord(list, [](HLV_CONTAINER* record) {
    const uint32_t id = hlvContainerInternalGetUint(record, CLOUD_KSN_LOCAL_PLUGIN_TEMPLATE);
    // The id is read from a file, so it is bounded before it indexes the table.
    if (id < ZQV_APP_TYPE_COUNT && hlvContainerIsSet(record, CLOUD_KSN_LOCAL_PLUGIN_VERSION))
      g_installedApps[id] = true;
  });
}

void refreshTable() {
  hlvContainerListPtr list(pluginManagerLoadList());
  markInstalled(list.get());
}

void reportToFarm(HLV_LIST* list) {
  const AdminSession session = adminSessionCopy();
  // Without a host there is no session to report to, and the saved file alone holds the change.
  if (!session.host()) return;
  zqvCloudSetUserPlugins(session.host(), session.port(), session.uid.constData(), list);
}

void logSkipped(const QString& folder, const std::string& name, const char* why) {
  zqvCloudLogPrint(ZQV_CLOUD_CHANNEL_KSN, HLV_LOG_WARN, "Plugin file '%s' not removed (%s): not below %s\n",
                   name.c_str(), why, folder.toUtf8().constData());
}

// The farm names these entries: they go only when they lie below the
// folder. A named folder goes with everything below it only when asked.
void removeNamedEntries(const QString& folder, const QStringList& names, bool withFolders) {
  HLV_CONFINED* opened = nullptr;
  if (hlvConfinedOpenRoot(folder.toUtf8().constData(), 0, &opened) != HLV_CONFINED_OK) return;
  hlvConfinedRootPtr root(opened);
  for (const QString& entry : names) {
    const std::string name = entry.toStdString();
    const char* why = nullptr;
    if (hlvConfinedCheckName(name, &why) != HLV_CONFINED_OK) {
      logSkipped(folder, name, why ? why : "bad name");
      continue;
    }
    struct stat info;
    // With withFolders false, a name that is a folder is passed over without a log line. A name
    // whose stat fails still goes on to the removal, so that a refusal there is logged.
    if (!withFolders && hlvConfinedStat(root.get(), name, &info) == HLV_CONFINED_OK && S_ISDIR(info.st_mode)) continue;
    if (!pluginRemoveBelow(root.get(), name)) logSkipped(folder, name, "refused");
  }
}

// The opened flag separates two cases that both give a null document: no manifest, where the
// caller stops, and an unparsable one, which the caller still deletes.
QJsonDocument readManifest(HLV_CONFINED* root, bool* opened) {
  int fd = -1;
  *opened = hlvConfinedOpenFile(root, kManifestName, HLV_CONFINED_READ, &fd) == HLV_CONFINED_OK;
  if (!*opened) return {};
  QFile file;
  // AutoCloseHandle hands the descriptor to the QFile, so the close below also closes fd, before
  // the caller removes the manifest.
  file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle);
  const QByteArray text = file.readAll();
  file.close();
  QJsonParseError error;
  QJsonDocument document = QJsonDocument::fromJson(text, &error);
  if (error.error != QJsonParseError::NoError) qWarning() << "JSON parse error:" << error.errorString();
  return document;
}

}  // namespace

QString pluginManagerListPath() { return QString("%1/ksn_plugin_manager3.dat").arg(g_settingsFolder); }

HLV_LIST* pluginManagerLoadList() {
  return hlvContainerListCreateFromFileUpdate(pluginManagerListPath().toUtf8().constData(),
                                              tarvelonContainerKsnLocalPlugin);
}

void pluginManagerSaveList(HLV_LIST* list) {
  hlvContainerListFileSave(list, pluginManagerListPath().toUtf8().constData());
  // The report and the flags come after the save; refreshTable reads the file again, so in any
  // other order it would see the previous list.
  reportToFarm(list);
  refreshTable();
}

void pluginManagerInit() { refreshTable(); }

bool pluginManagerInstalledFlag(int applicationId) {
  return applicationId >= 0 && applicationId < static_cast<int>(ZQV_APP_TYPE_COUNT) && g_installedApps[applicationId];
}

QString pluginManagerInstalledList() {
  hlvContainerListPtr list(pluginManagerLoadList());
  hlvSafeStringSet installed(",");
  pluginEachRecord(list.get(), [&](HLV_CONTAINER* record) {
    const uint32_t id = hlvContainerInternalGetUint(record, CLOUD_KSN_LOCAL_PLUGIN_TEMPLATE);
    const std::string version = hlvContainerGetText(record, CLOUD_KSN_LOCAL_PLUGIN_VERSION);
    if (id == 0 || version.empty()) return;
    installed.add((std::string(appTypeDisplayName(id)) + ":" + version).c_str());
  });
  return QString::fromStdString(installed.join());
}

QString pluginManagerAppSubFolder(int applicationId) {
  for (const SubFolder& row : kSubFolders)
    if (row.applicationId == applicationId) return row.folder;
  return "";
}

void pluginManagerRemovePlugin(HLV_CONTAINER* record, const QString&) {
  const QString path = QString::fromStdString(hlvContainerGetText(record, CLOUD_KSN_LOCAL_PLUGIN_PATH));
  hlvSafeStringSet entries(",");
  entries.add(hlvContainerGetText(record, CLOUD_KSN_LOCAL_PLUGIN_FILE_LIST).c_str());
  const QString joined = QString::fromStdString(entries.join());
  // Folders named in the file list are left alone here. The sweep below takes them if nothing
  // remains inside.
  if (!joined.isEmpty()) removeNamedEntries(path, joined.split(','), false);
  if (pluginManagerRemoveEmptyFolders(path) > 0)
    uiMessageBox(QMessageBox::Information, QApplication::activeWindow(), "Error",
                 QString("\nSome folders and files where could net be removed due to possible permission issues. "
                         "Please remove manually:\n\nPath: %1\n\n")
                     .arg(path));
}

// Works from the deepest folder upwards, so a chain a/b/c of empty folders goes in one call: c
// first, then b and a, each found empty in turn. If c cannot be removed, b and a are not empty and
// are not tried, so the result is 1, not 3.
int pluginManagerRemoveEmptyFolders(const QString& folder) {
  QDir dir(folder);
  if (!dir.exists()) {
    qWarning() << "The specified directory does not exist:" << folder;
    return 0;
  }
  // Hidden and system entries count as content, so a folder holding just a hidden file is not
  // taken for empty.
  const auto everything = QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System;
  int failures = 0;
  for (const QFileInfo& sub : dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks)) {
    failures += pluginManagerRemoveEmptyFolders(sub.filePath());
    if (QDir(sub.filePath()).entryList(everything).isEmpty() && !dir.rmdir(sub.fileName())) ++failures;
  }
  return failures;
}

void pluginManagerApplyInstallManifest(const QString& folder) {
  HLV_CONFINED* opened = nullptr;
  if (hlvConfinedOpenRoot(folder.toUtf8().constData(), 0, &opened) != HLV_CONFINED_OK) return;
  hlvConfinedRootPtr root(opened);
  bool manifestOpened = false;
  const QJsonDocument document = readManifest(root.get(), &manifestOpened);
  if (!manifestOpened) return;
  if (document.isObject() && document.object().value("removeFileList").isArray()) {
    QStringList names;
    for (const QJsonValue& element : document.object().value("removeFileList").toArray()) {
      // An element that is not a string is skipped, and the others still apply.
      if (!element.isString()) continue;
      qDebug() << "\t-Removing path:" << folder + "/" + element.toString();
      names << element.toString();
    }
    removeNamedEntries(folder, names, true);
  }
  if (!document.isObject()) qWarning() << "Invalid JSON format: root is not an object.";
  // Also reached when the JSON is malformed or has no removal list, so such a manifest is not left
  // to be read again by a later call.
  hlvConfinedRemove(root.get(), kManifestName);
}
