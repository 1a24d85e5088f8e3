// The search rules of the applications' plug-in folders. The rules are
// written with the stored "\" separators; every path is read with "/" below
// the roots the search takes for the fixed drives.
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringList>
#include <functional>

#include "cloudapi/core/cloud_api.h"
#include "halvex/container/container.h"
#include "halvex/container/container_list.h"
#include "halvex/core/list.h"
#include "halvex/core/log.h"
#include "halvex/core/settings.h"
#include "halvex/core/store.h"
#include "halvex/core/strlist.h"
#include "halvex/files/files.h"
#include "halvex/kit/regex/file_find.h"
#include "halvex/platform/registry/registry.h"
#include "halvex/platform/system/system.h"
#include "kestrin/admin/plugin_manager.h"
#include "tarvelon/layouts/cloud_records.h"
#include "tarvelon/names/app_types.h"
#include "tarvelon/names/names.h"

namespace {

// What one run hands to its rule. Both lists are borrowed: saved is released when
// pluginManagerFindAppPaths returns, and found becomes its result.
struct Search {
  int applicationId;
  HLV_LIST* saved;
  HLV_LIST* found;
  QStringList drives;  // each ending in "/"
  QString userProfile, user;
  // Both bounds are exclusive: the loops stop one below them.
  int yearBound, releaseBound;

  void offer(const QString& path) const { pluginManagerAddCandidate(applicationId, saved, found, path); }
};

QByteArray bytes(const QString& text) { return text.toUtf8(); }

// A rule's path in local form: "\" read as "/", doubled separators dropped.
QString local(const QString& path) {
  if (path.isEmpty()) return path;
  return QDir::cleanPath(QString(path).replace('\\', '/'));
}

// A format with a single %s leaves the second argument unread, which variadic calls permit. The
// temporary byte arrays live until the log call returns, so their pointers stay valid throughout
// it.
void logKsn(const char* format, const QString& a, const QString& b = QString()) {
  zqvCloudLogPrint(ZQV_CLOUD_CHANNEL_KSN, HLV_LOG_INFO, format, bytes(a).constData(), bytes(b).constData());
}

QStringList searchRoots() {
  QString text = QString::fromUtf8(hlvSettingText(HLV_SETTING_PLUGINS_SEARCH_ROOTS));
  CStore store;
  // The drives are asked for only when the setting is empty; a setting with text replaces them
  // entirely.
  if (text.isEmpty()) text = QString::fromUtf8(hlvSystemGetFixedDrives(&store));
  QStringList roots;
  for (QString root : text.split(',', Qt::SkipEmptyParts)) {
    root = local(root.trimmed());
    // Cleaning strips a trailing separator, so "E:\tools\" arrives here as "E:/tools". It is put
    // back because the rules append their text directly to the root.
    if (!root.endsWith('/')) root += '/';
    roots << root;
  }
  return roots;
}

// Gives full paths in name order; a folder that does not exist gives an empty list, so callers
// need no check of their own.
QStringList subFolders(const QString& folder) {
  QStringList paths;
  const QDir dir(local(folder));
  for (const QString& name : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) paths << dir.filePath(name);
  return paths;
}

QStringList foldersMatching(const QString& folder, const char* pattern) {
  CStore store;
  const char* list = hlvFileListFindFolders(bytes(local(folder)).constData(), pattern, &store, 0);
  return list ? QString::fromUtf8(list).split(',', Qt::SkipEmptyParts) : QStringList();
}

void makeAll(const QString& path) { QDir().mkpath(local(path)); }
// Unlike makeAll, this creates just the last level and fails when the parent is missing.
void makeOne(const QString& path) { QDir().mkdir(local(path)); }
bool exists(const QString& path) { return hlvFileAccess(bytes(local(path)).constData(), 0) == 0; }

// The whole matched text, or an empty string when nothing matches.
QString firstMatch(const QString& text, const QString& pattern) {
  const QRegularExpressionMatch match = QRegularExpression(pattern).match(text);
  return match.hasMatch() ? match.captured(0) : QString();
}

// Tries each year in four spellings on each root; for 2024 the folder names are "2024-x64",
// "2024", "2024.5-x64" and "2024.5". The first arg call fills %1 and %2 together, which leaves %3
// as the lowest marker for the year. No folder is created here, and offer() drops the paths that
// do not exist.
void searchMaya(const Search& s) {
  const QString documents = QString("Users/%1/Documents/maya").arg(s.user);
  const char* const forms[] = {"%1%2/%3-x64", "%1%2/%3", "%1%2/%3.5-x64", "%1%2/%3.5"};
  for (const QString& drive : s.drives)
    for (int year = 2010; year < s.yearBound; ++year)
      for (const char* form : forms) s.offer(local(QString(form).arg(drive, documents).arg(year)));
}

void offerStartupBelow(const Search& s, const QString& base) {
  for (const QString& folder : subFolders(base)) {
    const QString startup = local(folder + "\\scripts\\startup");
    makeAll(startup);
    // Creating the folder may fail, for example for lack of rights, so its presence is checked and
    // not assumed.
    if (exists(startup)) s.offer(startup);
  }
}

// Works from two sides. The first pass reads versions from the program folders and makes the
// matching startup folder in the user's roaming data, which covers a version that has no user
// folder yet. The second pass starts from the version folders already present in the roaming data.
void searchBlender(const Search& s) {
  const QString roaming = "Users\\%1\\AppData\\Roaming\\Blender Foundation\\Blender";
  for (const QString& drive : s.drives) {
    for (const QString& folder : subFolders(drive + "Program Files\\Blender Foundation")) {
      // The version is read below the drive, whose own path is no part of it.
      const QString version = firstMatch(folder.mid(drive.size()), "[0-9.]+");
      // For "C:/Program Files/Blender Foundation/Blender 4.1" the first three characters are cut
      // and the match is "4.1". With a root such as "/mnt/disk2/" the uncut path would give "2".
      const QString startup = local(drive + roaming.arg(s.user) + "\\" + version + "\\scripts\\startup");
      makeAll(startup);
      if (exists(startup)) s.offer(startup);
    }
  }
  QStringList bases{local(roaming.arg(s.user))};
  if (!s.userProfile.isEmpty()) {
    // The profile "C:\Users\name" becomes "Users\name", so it can be put below each root like the
    // first base. When the profile folder carries the user's name, both bases are equal and the
    // second is not added; it matters when the two names differ.
    QString profile = QString(s.userProfile).remove("C:\\", Qt::CaseSensitive);
    profile = local(profile + "\\AppData\\Roaming\\Blender Foundation\\Blender");
    while (profile.startsWith('/')) profile.remove(0, 1);  // below each drive, as the drive-less form is
    if (!bases.contains(profile, Qt::CaseInsensitive)) bases << profile;
  }
  for (const QString& base : bases)
    for (const QString& drive : s.drives) offerStartupBelow(s, drive + base);
}

void searchMax(const Search& s) {
  for (const char* folder : {"Program Files\\Autodesk\\3ds Max", "Program Files\\Autodesk\\3ds Max Design"})
    for (const QString& drive : s.drives)
      for (int year = 2010; year < s.yearBound; ++year) s.offer(local(QString("%1%2 %3").arg(drive, folder).arg(year)));
  CStore store;
  // Steps through 13.0, 13.5 and so on up to 29.5. A half is exact in binary floating point, so
  // the sum does not drift and "%.1f" prints the intended key each time.
  for (double v = 13.0; v < 30.0; v += 0.5) {
    for (const char* key : {"HKEY_LOCAL_MACHINE\\SOFTWARE\\Autodesk\\3dsmax\\%.1f",
                            "HKEY_LOCAL_MACHINE\\SOFTWARE\\Autodesk\\3dsmaxDesign\\%.1f"}) {
      const char* value = hlvRegExeQuery(store.format(key, v), "Installdir", "REG_SZ", &store);
      // The installation folder itself is offered, as in the folder loop above, with nothing
      // appended.
      if (value) s.offer(local(QString::fromUtf8(value)));
    }
  }
}

// Every folder the rule names that exists gets its plug-in folder made.
void offerMadePluginFolder(const Search& s, const QString& folder, const char* sub) {
  if (!exists(folder)) return;
  const QString plugins = local(folder + sub);
  // The result is not looked at: mkdir also reports failure when the folder is already there, and
  // offer() checks for existence anyway.
  makeOne(plugins);
  s.offer(plugins);
}

// Looks in four places: release-named folders below MAXON, the same directly below Program Files,
// year-named folders, and the registry. The first three create a missing plugins folder inside an
// installation they find.
void searchCinema(const Search& s) {
  for (const QString& drive : s.drives)
    for (const QString& folder :
         foldersMatching(drive + "Program Files\\MAXON", "(Cinema|CINEMA) 4D R[0-9][0-9]_*[A-Z0-9]*"))
      offerMadePluginFolder(s, folder, "\\plugins");
  for (const QString& drive : s.drives)
    for (const QString& folder :
         foldersMatching(drive + "Program Files", "Maxon (Cinema|CINEMA) 4D R[0-9][0-9]_*[A-Z0-9]*"))
      offerMadePluginFolder(s, folder, "\\plugins");
  for (const char* form : {"%1Program Files\\Maxon Cinema 4D %2", "%1Program Files\\maxon\\maxon CINEMA 4D %2"})
    for (const QString& drive : s.drives)
      for (int year = 2010; year < s.yearBound; ++year)
        offerMadePluginFolder(s, QString(form).arg(drive).arg(year), "\\plugins");
  QStringList keys{"SOFTWARE\\Maxon\\Maxon Cinema 4D"};
  for (int year = 2010; year < s.yearBound; ++year) keys << QString("SOFTWARE\\Maxon\\Maxon Cinema 4D %1").arg(year);
  // With a releaseBound of 30 the keys run from R10 to R29.
  for (int release = 10; release < s.releaseBound; ++release)
    keys << QString("SOFTWARE\\Maxon\\Maxon Cinema 4D R%1").arg(release);
  CStore store;
  for (const QString& key : keys) {
    const char* location = hlvRegistryQueryString(bytes(key).constData(), "Location", &store);
    // The location must be an existing folder. Its plugins folder is not created here, so it is
    // offered but dropped by the candidate check when missing.
    if (location && *location && QFileInfo(local(QString::fromUtf8(location))).isDir())
      s.offer(local(QString::fromUtf8(location) + "\\plugins"));
  }
}

void searchLightWave(const Search& s) {
  for (const QString& drive : s.drives)
    for (const QString& folder : foldersMatching(drive + "Program Files\\NewTek", "(LightWave|LightWave3D)_[0-9][0-9.]*"))
      offerMadePluginFolder(s, folder, "\\support\\plugins");
}

QStringList houdiniVersions() {
  CStore store;
  QStringList versions;
  const std::pair<const char*, const char*> keys[] = {
      {"SOFTWARE\\Side Effects Software\\Houdini", "Houdini registry: %s\n"},
      {"SOFTWARE\\Side Effects Software\\Houdini Launcher", "Houdini registry version: %s\n"}};
  for (const auto& [key, line] : keys) {
    const char* names = hlvRegistryGetValueNames(key, &store);
    for (const QString& name : QString::fromUtf8(names ? names : "").split(',', Qt::SkipEmptyParts)) {
      logKsn(line, name);
      const QString version = firstMatch(name, "\\b\\d+\\.\\d+\\.\\d+\\.\\d+\\b");
      if (!version.isEmpty() && !versions.contains(version)) versions << version;
    }
  }
  return versions;
}

void offerMadePackages(const Search& s, const QString& folder) {
  const QString packages = local(folder + "\\packages");
  makeAll(packages);
  if (exists(packages)) s.offer(packages);
}

void searchHoudini(const Search& s) {
  const QStringList versions = houdiniVersions();
  const QString preferences = qEnvironmentVariable("HOUDINI_USER_PREF_DIR");
  if (!preferences.isEmpty()) {
    logKsn("Houdini HOUDINI_USER_PREF_DIR envpath: %s\n", local(preferences + "\\packages"));
    // The folder named by the variable is created along with "packages" if it is missing, whereas
    // the version folders below must already exist.
    offerMadePackages(s, preferences);
  }
  for (const QString& version : versions) {
    logKsn("Houdini localPath: %s  Version: %s\n", s.userProfile, version);
    const QString release = firstMatch(version, "\\b\\d+\\.\\d+");
    for (const char* documents : {"\\Documents\\houdini", "\\OneDrive\\Documents\\houdini"}) {
      const QString folder = s.userProfile + documents + release;
      if (exists(folder)) offerMadePackages(s, folder);
    }
  }
  // This last pass goes by folder names alone, so it also finds preference folders whose version
  // the registry does not list. It creates nothing: "packages" must already be there. The system's
  // documents folder can lie outside the profile, so the profile's own is added when the two paths
  // differ.
  QStringList bases{QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)};
  const QString profileDocuments = local(s.userProfile + "\\Documents");
  if (!s.userProfile.isEmpty() && !bases.contains(profileDocuments)) bases << profileDocuments;
  // The pattern needs two digits, a dot and a digit, and it is not anchored: "houdini20.5" and
  // "houdini20.5_old" match, "houdini9.5" does not.
  const QRegularExpression houdini("houdini\\d{2}\\.\\d");
  for (const QString& base : bases) {
    for (const QString& name : QDir(base).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
      if (!houdini.match(name).hasMatch()) continue;
      const QFileInfo packages(base + "/" + name + "/packages");
      if (packages.isDir()) s.offer(QDir::toNativeSeparators(packages.absoluteFilePath()));
    }
  }
  zqvCloudLogPrint(ZQV_CLOUD_CHANNEL_KSN, HLV_LOG_INFO, "Houdini install/plugin search done\n");
}

using Rule = std::function<void(const Search&)>;
// Ids 1 and 3 have a rule but no row in kSubFolders, since their rules offer the folder as found.
// The other ids here appear in both tables, so a change to one calls for a look at the other.
const std::pair<int, Rule> kRules[] = {{1, searchMaya},     {2, searchBlender},    {3, searchMax},
                                       {17, searchCinema},  {28, searchLightWave}, {33, searchHoudini}};

}  // namespace

void pluginManagerAddCandidate(int applicationId, HLV_LIST* saved, HLV_LIST* found, const QString& path) {
  const QByteArray text = path.toUtf8();
  // Rules may offer paths they only composed, such as a year that was never installed; this check
  // drops them.
  if (hlvFileAccess(text.constData(), 0) != 0) return;
  if (hlvContainerListHasStr(saved, CLOUD_KSN_LOCAL_PLUGIN_PATH, text.constData())) return;
  HLV_CONTAINER* record = tarvelonContainerKsnLocalPlugin();
  hlvContainerSet(record, CLOUD_KSN_LOCAL_PLUGIN_TEMPLATE, static_cast<uint32_t>(applicationId));
  hlvContainerSet(record, CLOUD_KSN_LOCAL_PLUGIN_PATH, text.constData());
  hlvContainerSet(record, CLOUD_KSN_LOCAL_PLUGIN_STATUS, static_cast<uint32_t>(PLUGIN_INSTALL_STATE_NOT_INSTALLED));
  zqvCloudLogPrint(ZQV_CLOUD_CHANNEL_KSN, HLV_LOG_INFO, "Template '%s' install/plugin path detected: : %s\n",
                   appTypeDisplayName(static_cast<uint32_t>(applicationId)), text.constData());
  hlvListAdd(found, record);
}

HLV_LIST* pluginManagerFindAppPaths(int applicationId) {
  HLV_LIST* found = hlvContainerListCreate();
  if (!found) return nullptr;
  hlvContainerListPtr saved(pluginManagerLoadList());
  // An unreadable or missing list file is treated as an empty list, so every existing path counts
  // as new.
  if (!saved) saved.reset(hlvContainerListCreate());
  const QDate today = QDate::currentDate();
  // The values must follow the order of Search's members. In 2025 the bounds become 2030 and 30,
  // so the last year tried is 2029 and the last release R29.
  Search search{applicationId,
                saved.get(),
                found,
                searchRoots(),
                qEnvironmentVariable("USERPROFILE"),
                QString::fromUtf8(hlvSystemGetUserName()),
                today.year() + 5,
                today.year() % 100 + 5};
  for (const auto& [id, rule] : kRules)
    if (id == applicationId) rule(search);
  return found;
}
