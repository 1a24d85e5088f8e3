/*
 * Holds the storage behind the client shell's shared variables, with the values they have until
 * application set-up, sign-in or the queue poll writes them. The alias references in the header
 * are bound to these same objects, so a write through either name is seen through both. Objects
 * with constructors are built in the order written here, but the language fixes no order against
 * other source files, so start-up code of another file's globals must not rely on them.
 */
#include "kestrin/shell/session/shell_values.h"

#include "kestrin/shell/window/restart.h"

MainWindow* g_mainWindow = nullptr;
HLV_REGISTRY_PATH* g_registryRoot = nullptr;

QString g_installPath;
QString g_appDataFolder;
QString g_tempFolder, g_settingsFolder, g_configFolder, g_syncFolder, g_projectsFolder, g_logFolder,
    g_localeFolder;
// g_lastRenderServiceConnect takes the farm id at each sign-in and selects the branding file.
QString g_lastProject, g_lastUserProjectFolder, g_defaultOutputFolder, g_lastRenderServiceConnect;
// Overwritten by each sign-in answer, with an empty text when the answer carries no locale.
QString g_localeName;
QString g_programChecksum;
uint32_t g_programModTime = 0;
uint32_t g_uiSettingsFlags = 0, g_uiNotificationFlags = 0, g_uiSoundFlags = 0;
uint32_t g_gracefulShutdownCount = 0;
bool g_firstStartup = false, g_newInstallation = false, g_versionChanged = false;

// shellApplyBranding resets all three before it looks for a branding file. An empty background
// path means that no picture is drawn.
QString g_clientLogoPath, g_backgroundImagePath, g_splashImagePath;

WaitingSpinnerWidget* g_spinner = nullptr;
DialogLogger* g_logWindow = nullptr;
// The header's aliases fix the order: compress, upload, my jobs, download. The pointers have to be
// set before UpdateSessionView runs without a session, since it hides each bar without a null
// test.
QProgressBar* g_statusProgressBars[4] = {};
bool g_uiLogEnabled = false;

// Not recursive: code that holds it must not call shellCopySessionAnswer or shellCopySessionLease,
// which would wait for it forever.
QMutex g_sessionValuesLock;
std::atomic<uint32_t> g_jobsInTransfer{0};
QString g_sessionCid, g_sessionUid, g_sessionLid, g_sessionStudioName, g_sessionUserName,
    g_sessionFarmName, g_sessionFarmId, g_appProfileList, g_quicSessionToken;
QString g_sessionLeaseName, g_sessionBridgeProfiles, g_sessionStudioPrefix, g_sessionUserPrefix,
    g_sessionUserPrefixPath, g_sessionUploadRate, g_sessionDownloadRate, g_sessionStudioCertifyCode;
uint32_t g_sessionTransferProtocol = 0, g_sessionWolNodes = 0, g_sessionStartTime = 0;
bool g_sessionStudioAdmin = false, g_sessionShowCredits = false, g_sessionManageAllJobs = false,
     g_sessionPluginsAllowed = false;
QString g_sessionSupportUrl, g_sessionPurchaseCreditsUrl, g_sessionCreditCalculatorUrl, g_sessionForumUrl;
uint32_t g_sessionLeaseType = 0;
QString g_connectionName, g_sessionPassword;
bool g_defaultPasswordInUse = false, g_sessionDirectoryAccount = false;
bool g_sessionHasCertifyCode = false, g_sessionAsioControl = false, g_sessionCustomerSubmitAllowed = false;
// shellCopySessionAnswer destroys the list held here when it stores the next one.
HLV_LIST* g_sessionRenderPlugins = nullptr;
QString g_sessionDeliveryMethods;
double g_sessionCreditsUsed = 0, g_sessionCreditTotal = 0;
uint32_t g_serverTime = 0, g_currencyType = 0, g_syncCacheDays = 0, g_archivesEnabled = 0, g_maxJobFrames = 0;
QString g_downloadClientNode, g_downloadClientPath;
bool g_hideFramesPerNode = false, g_showFramesPerNode = false, g_jobCompletionOptions = false,
     g_emailNotifyDelivery = false, g_fixedRenderQueue = false, g_gpuRenderingAllowed = false,
     g_showNodeDetails = false, g_sliceLogAllowed = false, g_archiveDownloadBlocked = false;
bool g_creditsAvailable = false;
QString g_currentProfileProject;
QStringList g_inAppPluginUpdates;

QString g_sessionLogoUrl, g_sessionCustomerList, g_updateUrl, g_installerModDate, g_localeList;
QStringList g_sessionProjectNames;
// The two low-credit values are 0 only until the first answer is copied, which turns a 0 into 90
// and 30.
uint32_t g_sessionLowCreditPercent = 0, g_sessionLowCreditRemaining = 0, g_sessionBenchmarkType1 = 0,
         g_sessionBenchmarkType2 = 0, g_sessionCoopNodeLimit = 0;
bool g_sessionNoLocalPathCheck = false, g_sessionNodeAllocationAllowed = false, g_sessionBrandingAllowed = false,
     g_sessionJobReportEmailAllowed = false, g_sessionDropSubmitDisabled = false,
     g_sessionJobSubmitDisabled = false, g_sessionEmailNotifyAllowed = false, g_sessionHideCreditBalance = false,
     g_sessionQuicEnabled = false;
HLV_LIST* g_sessionVmProfiles = nullptr;
bool g_sessionLeasePreflight = false;
uint32_t g_queueJobCount = 0, g_renderingJobCount = 0, g_queueSlicesTotal = 0, g_mySlicesDone = 0;
// Atomic, so a worker can read it without a lock.
std::atomic<uint32_t> g_ftpDeliveryJobCount{0};
uint64_t g_compressBytesDone = 0, g_compressBytesTotal = 0, g_uploadBytesDone = 0, g_uploadBytesTotal = 0,
         g_downloadBytesDone = 0, g_downloadBytesTotal = 0;
double g_uploadBitRate = 0, g_downloadBitRate = 0;

// The names are passed explicitly because this object is built before main, when QCoreApplication
// has no names set yet.
QSettings g_appSettings("TarvelonSoftware", "Kestrin");
AppRestartThread g_appRestartThread;
QMap<QString, QString> g_tabTitles;
QStringList g_statusMessages;
// Guards g_statusMessages; code that appends must hold it, as statusMessageSlot does while taking
// messages out.
QMutex g_statusMessagesLock;
