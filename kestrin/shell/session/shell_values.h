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

#include "kestrin/shell/session/session_handle.h"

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
// g_cloudSession and g_quicSession: session_handle.h.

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
// The rest of the last queue poll, for the dialogs that read them: the
// server clock (seconds since 1970), counters, the designated download
// client, and the flag bits of its answer as separate booleans. "Credits
// available" stays false until the first poll.
extern uint32_t g_serverTime, g_currencyType, g_syncCacheDays, g_archivesEnabled, g_maxJobFrames;
extern QString g_downloadClientNode, g_downloadClientPath;
extern bool g_hideFramesPerNode, g_showFramesPerNode, g_jobCompletionOptions, g_emailNotifyDelivery,
    g_fixedRenderQueue, g_gpuRenderingAllowed, g_showNodeDetails, g_sliceLogAllowed, g_archiveDownloadBlocked;
extern bool g_creditsAvailable;
// The project the job profiles tab works on.
extern QString g_currentProfileProject;
// Plug-in updates the in-app plug-in check found.
extern QStringList g_inAppPluginUpdates;

// The rest of the sign-in answer (session set-up). Texts:
extern QString g_sessionLogoUrl, g_sessionCustomerList, g_updateUrl, g_installerModDate, g_localeList;
extern QStringList g_sessionProjectNames;  // the comma list, empty parts skipped
// Numbers; the two low-credit thresholds read 0 as 90 and 30.
extern uint32_t g_sessionLowCreditPercent, g_sessionLowCreditRemaining, g_sessionBenchmarkType1,
    g_sessionBenchmarkType2, g_sessionCoopNodeLimit;
// Bits of the answer's flag word.
extern bool g_sessionNoLocalPathCheck, g_sessionNodeAllocationAllowed, g_sessionBrandingAllowed,
    g_sessionJobReportEmailAllowed, g_sessionDropSubmitDisabled,
    g_sessionJobSubmitDisabled, g_sessionEmailNotifyAllowed, g_sessionHideCreditBalance, g_sessionQuicEnabled;
// The virtual-machine profiles of the answer (null before the first sign-in).
extern HLV_LIST* g_sessionVmProfiles;
// The chosen lease asks for a preflight check.
extern bool g_sessionLeasePreflight;
// The job queue tab's counts of its last refresh, beside g_jobsInTransfer:
// each refresh stores them whole (nothing else zeroes them). The transfer
// monitor's worker reads the FTP delivery count.
extern uint32_t g_queueJobCount, g_renderingJobCount, g_queueSlicesTotal, g_mySlicesDone;
extern std::atomic<uint32_t> g_ftpDeliveryJobCount;
// The transfer monitor's byte totals and rates, which the job queue tab
// shows in the status-bar bars (GUI thread).
extern uint64_t g_compressBytesDone, g_compressBytesTotal, g_uploadBytesDone, g_uploadBytesTotal,
    g_downloadBytesDone, g_downloadBytesTotal;
extern double g_uploadBitRate, g_downloadBitRate;

// The same values under the names other parts of the client know them by:
// each is the variable itself, never a copy.
inline QString& g_sessionJobIdPrefix = g_sessionFarmId;
inline QString& g_impersonationCustomers = g_sessionCustomerList;
inline QStringList& g_userProjectList = g_sessionProjectNames;
inline QString& g_sessionLeaseTitle = g_sessionLeaseName;
inline uint32_t& g_benchmarkColumnType1 = g_sessionBenchmarkType1;
inline uint32_t& g_benchmarkColumnType2 = g_sessionBenchmarkType2;
inline uint32_t& g_sessionNumWolNodes = g_sessionWolNodes;
inline uint32_t& g_coopNodeLimit = g_sessionCoopNodeLimit;
inline bool& g_sessionManagesJobs = g_sessionStudioAdmin;
inline bool& g_renderCreditsVisible = g_sessionShowCredits;
inline bool& g_sessionManagesJobs2 = g_sessionManageAllJobs;
// Job submission reads bit 0x20 as "no local path check", the job pages as
// "projects synced on the server may be used": one value, two uses.
inline bool& g_serverProjectsAllowed = g_sessionNoLocalPathCheck;
inline bool& g_rootProjectsEnabled = g_sessionNoLocalPathCheck;
// Bit 0x40 likewise: "apply to customer" and the render report's commands.
inline bool& g_canImpersonate = g_sessionCustomerSubmitAllowed;
inline bool& g_showExecCommands = g_sessionCustomerSubmitAllowed;
inline bool& g_sessionPoolManagement = g_sessionNodeAllocationAllowed;
inline bool& g_emailReportAllowed = g_sessionJobReportEmailAllowed;
inline HLV_LIST*& g_vmProfileList = g_sessionVmProfiles;
inline bool& g_leaseNeedsPreflight = g_sessionLeasePreflight;
inline auto& g_sessionQuicClient = g_quicSession;
inline QProgressBar*& g_compressProgressBar = g_statusProgressBars[0];
inline QProgressBar*& g_uploadProgressBar = g_statusProgressBars[1];
inline QProgressBar*& g_myJobsProgressBar = g_statusProgressBars[2];
inline QProgressBar*& g_downloadProgressBar = g_statusProgressBars[3];
inline std::atomic<uint32_t>& g_myPreparingJobCount = g_jobsInTransfer;
inline QString& g_allowedDeliveryMethods = g_sessionDeliveryMethods;
inline QString& g_fixedOutputFolder = g_downloadClientPath;
inline QString& g_downloadClientOutputFolder = g_downloadClientPath;
inline bool& g_gpuRenderingEnabled = g_gpuRenderingAllowed;

extern QSettings g_appSettings;
extern AppRestartThread g_appRestartThread;
// English tab title to its translation.
extern QMap<QString, QString> g_tabTitles;
extern QStringList g_statusMessages;
extern QMutex g_statusMessagesLock;

// The client's version text as the title shows it ("5.02") and its build.
constexpr unsigned kClientBuildNumber = 176;
