// The cloud API frame: the process-wide state of the client's service layer
// and the one start-up call that creates it.
//
// State
//   Folders and switches (configuration folder, temporary folder, logging
//   switch, client type) are set by the application at start-up; the
//   temporary folder and the download client may be replaced later, so their
//   readers get copies, never a pointer into the current value.
//   Four container lists (upload list, UI event list, job-profile cache,
//   heartbeat list) are created by zqvCloudInit and live until the process
//   ends; each is guarded by its own mutex. Before zqvCloudInit their getters
//   return null.
//   The objects below exist before zqvCloudInit (they are made on first use
//   and never destroyed, so detached threads may use them up to the exit):
//   the cancellation list, the QUIC session map and the two asio-control
//   maps.
//
// Threads
//   zqvCloudInit runs once, on the interface thread, before any worker of the
//   cloud API exists. Every other call here may come from any thread.
//
// The "cloudApi" log
//   Its channels are rows of ZQV_CLOUD_CHANNELS. Writers use zqvCloudLogPrint,
//   which writes nothing while the cloud API has no log (logging switched off,
//   or the file could not be opened). A channel is disabled until
//   zqvCloudSetLogLevels turns it on; a disabled channel still passes ERROR,
//   WARN and FATAL entries.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct HLV_HASH;
struct HLV_LIST;
struct HLV_LOG;
class CStore;
class hlvMsQuicClient;
class cloudAsioControl;

// ---------------------------------------------------------------------------
// Start-up

// Initialises the cloud API once (later calls do nothing): lists, the event
// notification table, the locale, the connect mode, the log and its channels,
// the connection-handle threads, the operation client and, for client types
// 0 and 3 with a configuration folder set, the recent-jobs database
// "<configuration folder>/sqldb/client_api.db" with its purge and check
// threads. The steps and their order are the rows of cloud_init.h.
// logFolder: the folder of "cloudApi.log" (null: the log module's default).
void zqvCloudInit(uint32_t clientType, const char* logFolder);

// Folders. Set* keep a copy and return 1; null changes nothing. The
// configuration folder must be set before zqvCloudInit to take effect on the
// database. Setting the temporary folder also hands it to the UDM client.
int zqvCloudSetConfigPath(const char* folder);
int zqvCloudSetTempPath(const char* folder);
// Copies of the current folders ("" when unset).
std::string zqvCloudConfigPath();
std::string zqvCloudTempPath();

// The logging switch that zqvCloudInit reads before it creates the log. Also
// turns the container allocation tracker on (whatever the switch).
void zqvCloudSetLogEnabled(uint32_t enabled);
uint32_t zqvCloudLogEnabled();

// The client type given to zqvCloudInit (0 before it).
uint32_t zqvCloudClientType();
// 1 when the client type is 1 or 4: sign-in then adds the directory-login flag.
uint32_t zqvCloudDirectoryLogin();

// Version texts sent at sign-in.
const char* zqvCloudClientVersion();  // "5.02"
const char* zqvCloudApiVersion();     // "2.14"
constexpr uint32_t ZQV_CLOUD_CLIENT_BUILD = 176;

// The quoted path of the Java launcher of the FileCatalyst client, owned by
// the store: "\"<configuration folder>/Java/bin//java\"".
const char* zqvCloudJavaPath(CStore* store);

// A unique name "<prefix>:<computer>-<10 hex>-<%H%M%Y>-<seconds %05X>" (the
// computer part only when withComputerName is set), owned by the store.
const char* zqvCloudUniqueId(const char* prefix, CStore* store, int withComputerName);

// Sorts a list of UDM stream packets (UDM_PACKET*) in place by packet number,
// ascending. An empty list is left as it is.
void zqvCloudSortList(HLV_LIST* packets);

// ---------------------------------------------------------------------------
// The "cloudApi" log

// X(constant suffix, channel name, follows zqvCloudSetLogLevels)
#define ZQV_CLOUD_CHANNELS(X)       \
  X(KXD_SYNC, "KXD_SYNC", true)     \
  X(UDM_UPLOAD, "UDM_UPLOAD", true) \
  X(UDM_DOWNLOAD, "UDM_DOWNLOAD", true) \
  X(KXD_FTP, "KXD_FTP", true)       \
  X(KXD_API, "KXD_API", true)       \
  X(KSN, "KSN", true)               \
  X(UDM_SERVER, "UDM_SERVER", false) \
  X(SYNC_CLNT, "SYNC_CLNT", true)

enum ZQV_CLOUD_CHANNEL : int {
#define ZQV_CLOUD_CHANNEL_ENUM(suffix, name, levels) ZQV_CLOUD_CHANNEL_##suffix,
  ZQV_CLOUD_CHANNELS(ZQV_CLOUD_CHANNEL_ENUM)
#undef ZQV_CLOUD_CHANNEL_ENUM
  ZQV_CLOUD_CHANNEL_COUNT
};

// Keeps the log as the cloud API log and adds the channels of
// ZQV_CLOUD_CHANNELS in their order, each with level mask 63 and disabled;
// then the pack layer adds its "PACK" channel. Null is ignored.
void zqvCloudRegisterLogChannels(HLV_LOG* log);
// Enable flag and level mask (1 DETAIL, 2 TRACE, 4 INFO, 8 ERROR, 16 WARN,
// 32 FATAL) of every channel that follows the levels, and the enable flag of
// "PACK"; UDM_SERVER keeps its registration values.
void zqvCloudSetLogLevels(uint32_t enable, uint32_t levelMask);
// From now on every written entry is also appended, as one line
// "%-10.10s %6.6s %s" (channel, level, text) without "\r" and "\n", to the
// list; the line is made with hlvStrdup and the list's reader frees it with
// hlvFree. Then writes "Initializing transfer interface....\n" (INFO, KXD_API).
// Once the call returns no thread adds to the list it replaced (null ends
// the lines), so that list's owner may destroy it.
void zqvCloudSetLogQueue(HLV_LIST* lines);

// The cloud API log (null when there is none) and a channel's index in it
// (-1 without a log).
HLV_LOG* zqvCloudLog();
int zqvCloudLogChannel(ZQV_CLOUD_CHANNEL channel);
// Writes one entry on a channel of the cloud API log; nothing without a log.
void zqvCloudLogPrint(ZQV_CLOUD_CHANNEL channel, int level, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// ---------------------------------------------------------------------------
// Lists made by zqvCloudInit (null before it). Container lists: their items
// are containers, freed by the list when removed through it.

HLV_LIST* zqvCloudUploadList();      // accepted jobs waiting for the upload manager
HLV_LIST* zqvCloudGetEventList();    // CLOUD_APP_EVENT records for the main window
HLV_LIST* zqvCloudJobProfileCache(); // copies of job-profile answers
HLV_LIST* zqvCloudHeartbeatList();   // sessions the heartbeat keeps alive
// The event-notification table "CLOUD_EVENT_NOTIFY" (events.h).
HLV_HASH* zqvCloudEventNotifyTable();

// ---------------------------------------------------------------------------
// Shared state guarded by the cloud API mutex

// The mutex that guards the cancellation list; the job-queue watch also
// takes it around the list work of its queue fetch. Nobody holds it across
// a network exchange, so a caller on the GUI thread never waits on one.
std::mutex& zqvCloudApiMutex();

// The cancellation list: job QIDs the user cancelled or the server reported
// gone (added by zqvCloudCancelJobs and by the job-queue watch), kept until
// the watch's next fetch has dropped those jobs from its lists and emptied
// it. Add splits at ",", trims and drops empty and duplicate tokens (letter
// case ignored); it returns how many were added. Add and Contains take the
// cloud API mutex; the *Locked forms are for callers that hold it.
size_t zqvCloudCancelListAdd(const char* qids);
bool zqvCloudCancelListContains(const char* qid);
size_t zqvCloudCancelListAddLocked(const char* qids);
bool zqvCloudCancelListContainsLocked(const char* qid);
// The QIDs in the order added, and emptying the list (mutex held).
std::vector<std::string> zqvCloudCancelListSnapshotLocked();
void zqvCloudCancelListClearLocked();

// The designated download client: copies of both texts when both are
// non-empty, else both cleared. Get copies them out; false when unset.
// Both take a mutex of their own that nothing holds across an exchange.
void zqvCloudSetDownloadClient(const char* host, const char* outputFolder);
bool zqvCloudDownloadClient(std::string* host, std::string* outputFolder);

// ---------------------------------------------------------------------------
// Maps kept for the QUIC session and the asio transfer control (filled by
// those units; empty until then). Every access holds the map's mutex.

// A session's client is shared: the table holds it while the session is
// open, and work that found it keeps it alive until that work ends (the
// last holder deletes it).
struct ZQV_CLOUD_QUIC_SESSIONS {
  std::mutex mutex;
  std::map<std::string, std::shared_ptr<hlvMsQuicClient>> clients;  // session token -> connected client
};
ZQV_CLOUD_QUIC_SESSIONS& zqvCloudQuicSessions();

struct ZQV_CLOUD_ASIO_CONTROLS {
  std::mutex mutex;
  // KXD name -> its control; work that found a control keeps it alive
  // after its session ended it (the last holder deletes it).
  std::map<std::string, std::shared_ptr<cloudAsioControl>> controls;
  std::map<std::string, bool> starting;               // KXD name -> being constructed
};
ZQV_CLOUD_ASIO_CONTROLS& zqvCloudAsioControls();
