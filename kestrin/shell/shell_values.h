// The process-wide values of the client shell. Folders, settings words and
// remembered values are set once by application initialisation on the GUI
// thread; the session values stay empty until sign-in fills them. Worker
// threads and dialogs read them; only g_cloudSession and g_quicSession change
// while workers run (the close thread clears them).
#pragma once

#include <QMap>
#include <QMutex>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdint>

class MainWindow;
class AppRestartThread;
class DialogLogger;
class QProgressBar;
class WaitingSpinnerWidget;
struct HLV_LIST;
struct HLV_REGISTRY_PATH;
struct HLV_SSL;

extern MainWindow* g_mainWindow;
extern HLV_REGISTRY_PATH* g_registryRoot;
extern std::atomic<HLV_SSL*> g_cloudSession;
extern std::atomic<void*> g_quicSession;

// Folders and remembered values (application initialisation).
extern QString g_installPath;
extern QString g_appDataFolder;
extern QString g_tempFolder, g_settingsFolder, g_configFolder, g_syncFolder, g_projectsFolder,
    g_logFolder, g_localeFolder;
extern QString g_lastProject, g_lastUserProjectFolder, g_defaultOutputFolder,
    g_lastRenderServiceConnect;
extern QString g_localeName;
extern QString g_programChecksum;
extern uint32_t g_programModTime;
extern uint32_t g_uiSettingsFlags, g_uiNotificationFlags, g_uiSoundFlags;
extern uint32_t g_gracefulShutdownCount;
extern bool g_firstStartup, g_newInstallation, g_versionChanged;

// Branding (the main window's branding step).
extern QString g_clientLogoPath, g_backgroundImagePath, g_splashImagePath;

// Widgets of the main window that other windows use.
extern WaitingSpinnerWidget* g_spinner;
extern DialogLogger* g_logWindow;
extern QProgressBar* g_statusProgressBars[4];
extern bool g_uiLogEnabled;

// Session values (filled at sign-in and by the queue poll). The tray
// server's connection threads read them while the GUI thread may change
// them: whoever writes them, or withdraws g_cloudSession, holds
// g_sessionValuesLock, and the readers on other threads take it too.
extern QMutex g_sessionValuesLock;
extern std::atomic<uint32_t> g_jobsInTransfer;
extern QString g_sessionCid, g_sessionUid, g_sessionLid, g_sessionStudioName, g_sessionUserName,
    g_sessionFarmName, g_sessionFarmId, g_appProfileList, g_quicSessionToken;
extern QString g_sessionLeaseName, g_sessionBridgeProfiles, g_sessionStudioPrefix, g_sessionUserPrefix,
    g_sessionUserPrefixPath, g_sessionUploadRate, g_sessionDownloadRate, g_sessionStudioCertifyCode;
extern uint32_t g_sessionTransferProtocol, g_sessionWolNodes, g_sessionStartTime;
// Sign-in flags, web-page addresses and the chosen lease's type.
extern bool g_sessionStudioAdmin, g_sessionShowCredits, g_sessionManageAllJobs, g_sessionPluginsAllowed;
extern QString g_sessionSupportUrl, g_sessionPurchaseCreditsUrl, g_sessionCreditCalculatorUrl, g_sessionForumUrl;
extern uint32_t g_sessionLeaseType;
// Sign-in (GUI thread only): the connection name and the password of the
// sign-in in progress, kept afterwards for the session set-up, which
// writes the stored login again; whether the session signed in
// automatically with the default password of new accounts; whether the
// last session was a directory account.
extern QString g_connectionName, g_sessionPassword;
extern bool g_defaultPasswordInUse, g_sessionDirectoryAccount;
extern bool g_sessionHasCertifyCode, g_sessionAsioControl, g_sessionCustomerSubmitAllowed;
// The render plug-in list of the sign-in reply (null while signed out).
extern HLV_LIST* g_sessionRenderPlugins;
// From the last queue poll: allowed delivery methods (comma list of
// numbers), render credits used and their total.
extern QString g_sessionDeliveryMethods;
extern double g_sessionCreditsUsed, g_sessionCreditTotal;
// Plug-in updates the in-app plug-in check found.
extern QStringList g_inAppPluginUpdates;

extern QSettings g_appSettings;
extern AppRestartThread g_appRestartThread;
// English tab title to its translation.
extern QMap<QString, QString> g_tabTitles;
extern QStringList g_statusMessages;
extern QMutex g_statusMessagesLock;

// The client's version text as the title shows it ("5.02") and its build.
constexpr unsigned kClientBuildNumber = 176;
