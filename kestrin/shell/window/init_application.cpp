// MainWindow::InitApplication: what the client sets up before anything else.
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <signal.h>
#include <unistd.h>

#include "cloudapi/core/cloud_api.h"
#include "cloudapi/core/heartbeat.h"
#include "halvex/core/digest.h"
#include "halvex/core/settings.h"
#include "halvex/core/store.h"
#include "halvex/files/files.h"
#include "halvex/platform/process/process.h"
#include "halvex/platform/registry/registry.h"
#include "kestrin/shell/settings/clean_cli_folder.h"
#include "kestrin/shell/settings/client_settings.h"
#include "kestrin/shell/window/log_lines.h"
#include "kestrin/shell/window/main_window.h"
#include "kestrin/shell/window/restart.h"
#include "kestrin/shell/session/shell_values.h"
#include "kestrin/shell/settings/temp_folders.h"
#include "tarvelon-ui/common/message_box.h"
#include "tarvelon-ui/common/text_files.h"
#include "tarvelon-ui/i18n/i18n_table.h"
#include "tarvelon-ui/windows/log_window.h"
#include "tarvelon/ssl/ssl.h"

namespace {

const char* const kProductKey = "Brisdane\\Quenvar";
const char* const kMakerKey = "Tarvelon Software\\Quenvar";

QByteArray utf8(const QString& text) { return text.toUtf8(); }

QString readString(const char* name) { return shellRegistryString(name); }

void writeString(const char* name, const QString& value) { shellSetRegistryString(name, value); }

// An absent or negative value leaves the target untouched, so the caller's initial value serves as
// the default.
void readWord(const char* name, uint32_t* target) {
  if (!hlvRegistryIsPresent(g_registryRoot, name)) return;
  int64_t value = hlvRegistryGetValue(g_registryRoot, name);
  if (value >= 0) *target = static_cast<uint32_t>(value);
}

// A stored folder value replaces the default; an absent one is written.
void readFolderValue(const char* name, QString* folder) {
  if (hlvRegistryIsPresent(g_registryRoot, name))
    *folder = readString(name);
  else
    writeString(name, *folder);
}

struct UserFolder {
  const char* name;
  QString* folder;
};

// Holds pointers to the global folder variables, so the loops over this table set and read the
// globals themselves.
const UserFolder kUserFolders[] = {
    {"tmp", &g_tempFolder},         {"settings", &g_settingsFolder}, {"config", &g_configFolder},
    {"sync", &g_syncFolder},        {"projects", &g_projectsFolder}, {"log", &g_logFolder},
    {"locale", &g_localeFolder},
};

void formUserFolders() {
  g_appDataFolder = QString::fromUtf8(hlvSettingsHome());
  for (const UserFolder& f : kUserFolders) *f.folder = g_appDataFolder + "/" + f.name;
}

// Folders that older installations kept beside the program move to the user.
void moveOldFolders() {
  if (g_installPath.isEmpty()) return;
  for (const UserFolder& f : kUserFolders) {
    // The locale folder is the one entry that is not moved.
    if (f.folder == &g_localeFolder) continue;
    QString old = g_installPath + "/" + f.name;
    // An existing user folder wins: the old one is then left where it is and nothing is merged.
    if (QFileInfo(old).isDir() && !QFileInfo::exists(*f.folder)) QDir().rename(old, *f.folder);
  }
}

void createFolders() {
  if (!g_installPath.isEmpty()) shellTempFolderPrepare(g_installPath + "/tmp", false);
  shellTempFolderPrepare(g_tempFolder, true);
  for (const UserFolder& f : kUserFolders) hlvPathCreate(utf8(*f.folder).constData());
  hlvPathCreate(utf8(g_appDataFolder).constData());
}

// Signal 0 delivers nothing and only tests whether the process exists; EPERM means it does but
// belongs to someone else. Zero and negative numbers are refused because kill would take them as
// process groups.
bool processIsRunning(pid_t pid) { return pid > 0 && (kill(pid, 0) == 0 || errno == EPERM); }

void endPreviousInstanceChildren() {
  int64_t previous = hlvRegistryGetValue(g_registryRoot, "PreviousPid");
  // Children are ended only when their parent is gone, so a second running client keeps its own.
  // The system may reuse process numbers, hence the comparison with our own.
  if (previous > 0 && previous != getpid() && !processIsRunning(static_cast<pid_t>(previous)))
    hlvSystemKillChildren(static_cast<pid_t>(previous));
  hlvRegistrySetValue(g_registryRoot, "PreviousPid", static_cast<uint32_t>(getpid()));
}

void fallBackWhenUnreachable() {
  // A folder read from the registry may have disappeared, for example with a removed drive. The
  // fallbacks are the default folders that createFolders has already made.
  if (hlvFileAccess(utf8(g_tempFolder).constData(), 0) != 0) g_tempFolder = g_appDataFolder + "/tmp";
  if (hlvFileAccess(utf8(g_configFolder).constData(), 0) != 0)
    g_configFolder = g_appDataFolder + "/config";
}

// Counts starts per client version: a stored 3 becomes 4 under the same version and 1 under a
// different one. With no stored version the texts differ, so that also counts as a change.
void countStart(const QString& versionText) {
  ++g_gracefulShutdownCount;
  g_versionChanged = false;
  const QString client = QString::fromUtf8(zqvCloudClientVersion());
  if (versionText != client) {
    g_versionChanged = true;
    g_gracefulShutdownCount = 1;
    writeString("CalcRegVersion", client);
  }
  hlvRegistrySetValue(g_registryRoot, "GracefulShutdownCount", g_gracefulShutdownCount);
}

void chooseLocale() {
  g_localeName = defaultLocaleName();
  QString stored = readString("LocaleDef");
  // A stored locale takes precedence over the default.
  if (!stored.isEmpty()) g_localeName = stored;
}

void handPathsToCloudApi() {
  zqvCloudSetConfigPath(utf8(g_installPath).constData());
  zqvCloudSetReconnectCallback(shellRestartCallback, nullptr);
  zqvCloudSetDisconnectCallback(shellDisconnectCallback, nullptr);
  zqvCloudSetTempPath(utf8(g_tempFolder).constData());
  hlvSslSetConnectTimeout(static_cast<uint32_t>(hlvSettingInt(HLV_SETTING_SHELL_TLS_CONNECT_SECONDS)));
}

void emptyTempFolders() {
  shellTempFolderEmpty(g_tempFolder);
  if (!g_installPath.isEmpty()) shellTempFolderEmpty(g_installPath + "/tmp");
}

void loadTranslation() {
  QString text = uiReadTextFile(QString("%1/%2").arg(g_settingsFolder, "locale.dat"));
  if (!text.isEmpty()) hlvI18nLoad(text.toStdString());
}

void noticeNewExecutable() {
  CStore store;
  QByteArray executable = utf8(shellOwnExecutable());
  const char* sha1 = hlvSha1File(executable.constData(), &store);
  // The checksum is a CRC taken over the SHA-1 text, not over the file itself. If the file cannot
  // be hashed, it stays empty.
  const char* crc = sha1 ? hlvCrc32Text(sha1, &store) : nullptr;
  g_programChecksum = crc ? QString::fromLatin1(crc) : QString();
  g_programModTime = hlvFileModTime(executable.constData());

  g_newInstallation = false;
  QString versionFile = QString("%1/ksn_version.dat").arg(g_settingsFolder);
  // Any difference from the stored checksum sets g_newInstallation, so a replaced executable
  // counts as new just like a first start.
  if (uiReadTextFile(versionFile) == g_programChecksum) return;
  QByteArray checksum = utf8(g_programChecksum);
  hlvFileWrite(utf8(versionFile).constData(), checksum.constData(), checksum.size());
  g_newInstallation = true;
  shellLogWindowLine("First time installation detected ...");
}

}  // namespace

// The order matters. The registry root comes first because the readers below use it. Default
// folders are formed before stored values may replace them, and the temporary folder is final only
// after the fallback, before it is handed to the cloud API and emptied.
void MainWindow::InitApplication() {
  g_registryRoot = hlvRegistryPathCreate(kProductKey, 0);
  if (HLV_REGISTRY_PATH* maker = hlvRegistryPathCreate(kMakerKey, 0)) {
    hlvRegistrySetString(maker, "KxdRegistryPath", kProductKey);
    hlvRegistryPathFree(maker);
  }
  if (!g_registryRoot) {
    uiMessageBox(QMessageBox::Information, this, "Registry check",
                 "Windows registry error. Please check installation.");
    exit(0);
  }
  g_installPath = readString("InstallPath");
  formUserFolders();
  // Has to run before createFolders: a folder is moved only while its target does not exist, and
  // creating the targets first would leave the old contents behind.
  moveOldFolders();
  createFolders();
  shellStartCleanCliFolder();

  shellReadSettingsWords();
  g_lastProject = readString("LastProject");
  g_lastUserProjectFolder = readString("LastUserProjectFolder");
  readFolderValue("ConfigPath2", &g_configFolder);
  g_lastRenderServiceConnect = readString("LastRenderServiceConnect");
  // Read before countStart, which may overwrite the stored version; versionText_ therefore keeps
  // the version of the previous start.
  versionText_ = readString("CalcRegVersion");
  g_gracefulShutdownCount = 0;
  readWord("GracefulShutdownCount", &g_gracefulShutdownCount);
  readFolderValue("KsnTempFolder2", &g_tempFolder);
  g_defaultOutputFolder = readString("DefaultOutputFolder");
  endPreviousInstanceChildren();
  // Tested before the next line writes the value, which would make every start look like a later
  // one.
  g_firstStartup = !hlvRegistryIsPresent(g_registryRoot, "FirstStartupInstance");
  writeString("FirstStartupInstance", "Done");
  fallBackWhenUnreachable();
  countStart(versionText_);
  chooseLocale();
  handPathsToCloudApi();
  emptyTempFolders();
  loadTranslation();
  noticeNewExecutable();
}
