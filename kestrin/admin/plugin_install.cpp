#include "kestrin/admin/plugin_install.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <optional>

#include "cloudapi/core/requests_farm.h"
#include "halvex/container/container.h"
#include "halvex/container/container_list.h"
#include "halvex/core/store.h"
#include "halvex/core/strings.h"
#include "halvex/files/confined.h"
#include "halvex/kit/chilkat/tar.h"
#include "halvex/platform/process/process.h"
#include "kestrin/admin/admin_session.h"
#include "kestrin/admin/plugin_files.h"
#include "kestrin/admin/plugin_manager.h"
#include "kestrin/shell/session/shell_values.h"
#include "kestrin/shell/settings/branding.h"
#include "kestrin/shell/window/log_lines.h"
#include "tarvelon-ui/common/text_files.h"
#include "tarvelon/layouts/answer_records.h"
#include "tarvelon/layouts/cloud_records.h"
#include "tarvelon/names/app_types.h"
#include "tarvelon/names/names.h"

namespace {

QByteArray utf8(const QString& text) { return text.toUtf8(); }

// One package of the cache: "<base>.tar.gz", "<base>.filelist" and the
// record "<base>.sha256" of both.
struct CachedPackage {
  QString base;
  std::string archiveName() const { return (base + ".tar.gz").toStdString(); }
  std::string fileListName() const { return (base + ".filelist").toStdString(); }
  std::string recordName() const { return (base + ".sha256").toStdString(); }
  QString archivePath() const { return pluginPackageCacheFolder() + "/" + base + ".tar.gz"; }
  QString fileListPath() const { return pluginPackageCacheFolder() + "/" + base + ".filelist"; }
};

// The cache folder, made private to this user; null when it is not a folder
// of ours.
hlvConfinedRootPtr openCache() {
  const QByteArray folder = utf8(pluginPackageCacheFolder());
  QDir().mkpath(pluginPackageCacheFolder());
  struct stat info;
  if (lstat(folder.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != geteuid()) return nullptr;
  chmod(folder.constData(), 0700);
  HLV_CONFINED* opened = nullptr;
  if (hlvConfinedOpenRoot(folder.constData(), 0, &opened) != HLV_CONFINED_OK) return nullptr;
  return hlvConfinedRootPtr(opened);
}

std::optional<QByteArray> readBelow(HLV_CONFINED* root, const std::string& name) {
  int fd = -1;
  if (hlvConfinedOpenFile(root, name, HLV_CONFINED_READ, &fd) != HLV_CONFINED_OK) return std::nullopt;
  QFile file;
  file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle);
  return file.readAll();
}

bool writeBelow(HLV_CONFINED* root, const std::string& name, const QByteArray& bytes) {
  int fd = -1;
  if (hlvConfinedOpenFile(root, name, HLV_CONFINED_WRITE, &fd) != HLV_CONFINED_OK) return false;
  fchmod(fd, 0600);
  QFile file;
  file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle);
  const bool written = file.write(bytes) == bytes.size() && file.flush();
  file.close();
  return written;
}

QByteArray sha256(const QByteArray& bytes) { return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex(); }

QByteArray recordOf(const QByteArray& archive, const QByteArray& fileList) {
  return sha256(archive) + "\n" + sha256(fileList) + "\n";
}

bool cacheMatches(HLV_CONFINED* root, const CachedPackage& package) {
  const auto record = readBelow(root, package.recordName());
  const auto archive = readBelow(root, package.archiveName());
  if (!record || !archive) return false;
  return *record == recordOf(*archive, readBelow(root, package.fileListName()).value_or(QByteArray()));
}

void dropPackage(HLV_CONFINED* root, const CachedPackage& package) {
  for (const std::string& name : {package.recordName(), package.archiveName(), package.fileListName()})
    hlvConfinedRemove(root, name);
}

// The package from the signed-in farm into the cache; false when there is no
// session, no answer or no archive in it.
bool fetchPackage(HLV_CONFINED* root, const CachedPackage& package, const std::string& key) {
  const AdminSession session = adminSessionCopy();
  if (!session.host()) return false;
  hlvContainerPtr answer(zqvCloudPluginPackage(session.host(), session.port(), key.c_str()));
  if (!answer) return false;
  size_t length = 0;
  const void* bytes = hlvContainerBinaryGet(answer.get(), KSN_PLUGIN_PACKAGE_ARCHIVE, &length);
  if (!bytes) return false;
  const QByteArray archive(static_cast<const char*>(bytes), static_cast<qsizetype>(length));
  const QByteArray fileList = QByteArray::fromStdString(hlvContainerGetText(answer.get(), KSN_PLUGIN_PACKAGE_FILE_LIST));
  if (hlvContainerIsSet(answer.get(), KSN_PLUGIN_PACKAGE_FILE_LIST) && !writeBelow(root, package.fileListName(), fileList))
    return false;
  return writeBelow(root, package.archiveName(), archive) &&
         writeBelow(root, package.recordName(), recordOf(archive, fileList));
}

// The cached package, fetched first unless the cache holds it as recorded.
bool packageReady(HLV_CONFINED* root, const CachedPackage& package, const std::string& key) {
  if (cacheMatches(root, package)) return true;
  dropPackage(root, package);
  return fetchPackage(root, package, key) && cacheMatches(root, package);
}

// Adds the names of the record's running programs to the report; true when
// there was one.
bool programsRunning(HLV_CONTAINER* farm, PluginInstallReport& report) {
  bool running = false;
  const QString names = QString::fromStdString(hlvContainerGetText(farm, KSN_PLUGIN_EXECUTABLES));
  for (const QString& entry : names.split(',', Qt::SkipEmptyParts)) {
    const QString name = entry.trimmed();
    if (name.isEmpty() || !hlvProcessIsRunning(utf8(name).constData())) continue;
    running = true;
    if (!report.closeApplications.contains(name)) report.closeApplications << name;
  }
  return running;
}

void markInstalled(HLV_CONTAINER* record, const QString& farmText, const std::string& version,
                   const QString& fileList, bool copiedIn) {
  hlvContainerSet(record, CLOUD_KSN_LOCAL_PLUGIN_APP_PREFIX, utf8(farmText).constData());
  hlvContainerSet(record, CLOUD_KSN_LOCAL_PLUGIN_VERSION, version.c_str());
  hlvContainerSet(record, CLOUD_KSN_LOCAL_PLUGIN_FILE_LIST, utf8(fileList).constData());
  hlvContainerInc(record, CLOUD_KSN_LOCAL_PLUGIN_UPDATE_COUNT);
  hlvContainerSet(record, CLOUD_KSN_LOCAL_PLUGIN_LAST_UPDATE_TIME,
                  static_cast<uint32_t>(QDateTime::currentSecsSinceEpoch()));
  if (g_firstStartup) hlvContainerFlagSet2(record, CLOUD_KSN_LOCAL_PLUGIN_FLAGS, PLUGIN_FLAG_FIRST_START);
  hlvContainerFlagSetBool(record, CLOUD_KSN_LOCAL_PLUGIN_FLAGS, PLUGIN_FLAG_COPIED_IN, copiedIn);
  hlvContainerFlagClear2(record, CLOUD_KSN_LOCAL_PLUGIN_FLAGS, PLUGIN_FLAG_REINSTALL);
  hlvContainerSet(record, CLOUD_KSN_LOCAL_PLUGIN_STATUS, static_cast<uint32_t>(PLUGIN_INSTALL_STATE_INSTALLED));
}

}  // namespace

QString pluginPackageCacheFolder() { return g_tempFolder + "/plugin_packages"; }

bool pluginManagerInstallArchive(const QString& archive, const QString& target, bool* copiedIn) {
  if (hlvChilkatExtract(utf8(archive).constData(), utf8(target).constData())) return true;
  CStore store;
  const QString staging = QString("%1/%2").arg(g_tempFolder, QString::fromUtf8(hlvRandomHex(5, &store)));
  bool installed = false;
  if (hlvChilkatExtract(utf8(archive).constData(), utf8(staging).constData())) {
    if (copiedIn) *copiedIn = true;
    installed = pluginCopyTreeInto(staging, target);
  }
  QDir(staging).removeRecursively();
  return installed;
}

void pluginInstallRecord(HLV_CONTAINER* record, HLV_LIST* farmPlugins, const QString& farmText,
                         PluginInstallReport& report) {
  const QString path = QString::fromStdString(hlvContainerGetText(record, CLOUD_KSN_LOCAL_PLUGIN_PATH));
  qDebug() << path;
  const uint32_t id = hlvContainerInternalGetUint(record, CLOUD_KSN_LOCAL_PLUGIN_TEMPLATE);
  HLV_CONTAINER* farm = hlvContainerListFindUint(farmPlugins, KSN_PLUGIN_TEMPLATE, id, 0);
  if (!farm || programsRunning(farm, report) || !QFileInfo(path).isDir()) return;
  const std::string version = hlvContainerGetText(farm, KSN_PLUGIN_VERSION);
  const char* shortName = appTypeShortName(id);
  const CachedPackage package{shellSafeFileComponent(QString("%1_%2").arg(shortName, QString::fromStdString(version)))};
  hlvConfinedRootPtr cache = openCache();
  if (!cache || !packageReady(cache.get(), package, hlvContainerGetText(farm, KSN_PLUGIN_KEY))) return;
  const QByteArray target = utf8(path);
  uiLogPrintf("Updating %s plugin. Version: %s .... Target: %s", shortName, version.c_str(), target.constData());
  bool copiedIn = false;
  if (pluginManagerInstallArchive(package.archivePath(), path, &copiedIn)) {
    pluginManagerApplyInstallManifest(path);
    markInstalled(record, farmText, version, uiReadTextFile(package.fileListPath()), copiedIn);
    return;
  }
  uiLogPrintf("\tError updating %s plugin. Version: %s .... Target: %s", shortName, version.c_str(), target.constData());
  hlvContainerInc(record, CLOUD_KSN_LOCAL_PLUGIN_FAIL_COUNT);
  const QString failure = QString("%1: %2 (version:%3)").arg(shortName, path, QString::fromStdString(version));
  if (!report.failures.contains(failure)) report.failures << failure;
  dropPackage(cache.get(), package);
}
