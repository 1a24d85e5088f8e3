/*
 * Runs the cloud API's start-up from a table of steps and its end from a table of thread names.
 * zqvCloudInit walks kSteps once, tells the observer about a step and then calls its function with
 * a shared InitContext. Row order carries the dependencies: the lists and the log are put in place
 * before the rows that start threads or announce anything. zqvCloudShutdown first requests the
 * stop and breaks open exchanges, then waits along kEndOrder against one common deadline.
 */
#include "cloudapi/core/cloud_init.h"

#include <algorithm>
#include <clocale>
#include <mutex>
#include <string>

#include "cloudapi/core/cloud_api.h"
#include "cloudapi/core/cloud_api_internal.h"
#include "cloudapi/core/handoffs.h"
#include "cloudapi/core/heartbeat.h"
#include "cloudapi/core/op_client.h"
#include "cloudapi/core/recent_jobs.h"
#include "cloudapi/push/quic_session.h"
#include "cloudapi/udm/udm_internal.h"
#include "cloudapi/upload/upload_manager.h"
#include "halvex/core/clock.h"
#include "halvex/core/log.h"
#include "halvex/core/settings.h"
#include "halvex/core/stop.h"
#include "halvex/core/strings.h"
#include "halvex/core/thread.h"
#include "tarvelon/ssl/ssl.h"
#include "tarvelon/transfer/transfer.h"

namespace {

// Lives on the stack of zqvCloudInit and borrows logFolder from its caller, so a step must not
// hand it to a thread that it starts.
struct InitContext {
  uint32_t clientType;
  const char* logFolder;
};

typedef void (*InitStepWork)(const InitContext& context);

void storeClientType(const InitContext& context) { _zqvCloudSetClientType(context.clientType); }

void createLists(const InitContext&) { _zqvCloudCreateLists(); }

void createEventNotifyTable(const InitContext&) {
  _zqvCloudSetEventNotifyTable(_zqvCloudEventNotifyCreate());
}

// The locale of the settings, else the first fall-back this machine has.
void setLocale(const InitContext&) {
  const char* wanted = hlvSettingText(HLV_SETTING_CLOUDAPI_LOCALE);
  // A failed setlocale returns null and leaves the current locale as it was, so the fall-backs can
  // be tried one after another; the first that succeeds ends the search.
  if (std::setlocale(LC_ALL, wanted)) return;
  for (const std::string& fallback : hlvSplit(hlvSettingText(HLV_SETTING_CLOUDAPI_LOCALE_FALLBACKS), ",")) {
    if (std::setlocale(LC_ALL, fallback.c_str())) {
      // Goes to the general log, because the cloudApi log is created by a later row and
      // zqvCloudLogPrint would still drop the entry.
      hlvLogWarn("zqvCloudInit(): the locale %s is not installed; using %s\n", wanted,
                 fallback.c_str());
      return;
    }
  }
  hlvLogWarn("zqvCloudInit(): neither the locale %s nor a fall-back is installed\n", wanted);
}

void setConnectMode(const InitContext&) { zqvCloudNetSetConnectMode(1); }

void markDirectoryLogin(const InitContext& context) {
  if (context.clientType == 1 || context.clientType == 4) _zqvCloudSetDirectoryLogin(1);
}

void createLog(const InitContext& context) {
  if (!zqvCloudLogEnabled()) return;
  // Each start begins a new file; the last run's becomes generation 1, so
  // that what happened before a restart can still be read.
  HLV_LOG* log = hlvLogCreate("cloudApi", context.logFolder, 1);
  // Start-up goes on without a log; the later announcements then write nothing.
  if (!log) return;
  hlvLogSetGenerations(log, static_cast<unsigned>(hlvSettingInt(HLV_SETTING_CLOUDAPI_LOG_GENERATIONS)));
  hlvLogSetMaxSize(log, static_cast<uint64_t>(hlvSettingInt(HLV_SETTING_CLOUDAPI_LOG_MAX_SIZE)));
  hlvLogRotate(log);
  // Installed last: zqvCloudLogPrint has no log until here, so none of its entries can land in the
  // file before the rotation.
  _zqvCloudInstallLog(log);
}

void startUploadManager(const InitContext&) { zqvCloudUploadManagerStart(); }

void startHeartbeat(const InitContext&) {
  // The shutdown waits by name, so this text must stay the same as its entry in kEndOrder.
  hlvThreadStart("CLOUD_HEARTBEAT_THREAD", zqvCloudHeartbeatThread, nullptr);
}

void announce(const char* text) { zqvCloudLogPrint(ZQV_CLOUD_CHANNEL_KXD_API, HLV_LOG_INFO, "%s", text); }

void announceClientInterface(const InitContext&) { announce("Initializing client interface....\n"); }

void initUdmClient(const InitContext& context) { _zqvCloudUdmClientInit(context.clientType); }

void initTransferInterface(const InitContext&) {
  announce("Initializing transfer interface....\n");
  zqvCloudTransferInit();
}

void initOperationInterface(const InitContext&) {
  announce("Initializing operation interface....\n");
  zqvCloudOpClientInit();
}

void announceSyncingInterface(const InitContext&) { announce("Initializing syncing interface....\n"); }

void openRecentJobs(const InitContext& context) {
  announce("Initializing sql interface....\n");
  // Tested after the announcement, which is therefore logged for every client type.
  if (context.clientType != 0 && context.clientType != 3) return;
  std::string config = zqvCloudConfigPath();
  // A table that already exists ends the step here, so no second pair of threads is started on it.
  if (config.empty() || zqvCloudRecentJobsTable()) return;
  if (!_zqvCloudRecentJobsOpen(config.c_str())) return;
  hlvThreadStart("CLOUD_API_PURGE_THREAD", zqvCloudRecentJobsPurgeThread, nullptr);
  hlvThreadStart("CLOUD_API_CHECK_THREAD", zqvCloudRecentJobsCheckThread, nullptr);
}

struct InitStep {
  ZQV_CLOUD_INIT_STEP step;
  InitStepWork work;  // null: the unit that does it has not joined yet
};

// The work of each step, in the order of ZQV_CLOUD_INIT_STEPS. The upload
// manager and the heartbeat start their threads in their rows; the UDM
// client's initialisation (_zqvCloudUdmClientInit) takes the UDM_CLIENT row.
constexpr InitStep kSteps[] = {
    {ZQV_CLOUD_INIT_CLIENT_TYPE, storeClientType},
    {ZQV_CLOUD_INIT_LISTS, createLists},
    {ZQV_CLOUD_INIT_EVENT_NOTIFY_TABLE, createEventNotifyTable},
    {ZQV_CLOUD_INIT_LOCALE, setLocale},
    {ZQV_CLOUD_INIT_CONNECT_MODE, setConnectMode},
    {ZQV_CLOUD_INIT_DIRECTORY_LOGIN, markDirectoryLogin},
    {ZQV_CLOUD_INIT_LOG, createLog},
    {ZQV_CLOUD_INIT_UPLOAD_MANAGER_THREAD, startUploadManager},
    {ZQV_CLOUD_INIT_HEARTBEAT_THREAD, startHeartbeat},
    {ZQV_CLOUD_INIT_CLIENT_INTERFACE, announceClientInterface},
    {ZQV_CLOUD_INIT_UDM_CLIENT, initUdmClient},
    {ZQV_CLOUD_INIT_TRANSFER_INTERFACE, initTransferInterface},
    {ZQV_CLOUD_INIT_OPERATION_INTERFACE, initOperationInterface},
    {ZQV_CLOUD_INIT_SYNCING_INTERFACE, announceSyncingInterface},
    {ZQV_CLOUD_INIT_SQL_INTERFACE, openRecentJobs},
};

// Checks at compile time that row i holds step i. Two swapped rows fail in the loop; a missing
// last row passes the loop, but 14 rows against a count of 15 fails the final comparison.
constexpr bool stepsInOrder() {
  for (size_t i = 0; i < std::size(kSteps); ++i)
    if (kSteps[i].step != static_cast<ZQV_CLOUD_INIT_STEP>(i)) return false;
  return std::size(kSteps) == ZQV_CLOUD_INIT_STEP_COUNT;
}
static_assert(stepsInOrder(), "one row per step, in the order of ZQV_CLOUD_INIT_STEPS");

// Expanded from the same macro as the enum, so a step's value is also the index of its name.
constexpr const char* kStepNames[] = {
#define ZQV_CLOUD_INIT_STEP_NAME(suffix, name) name,
    ZQV_CLOUD_INIT_STEPS(ZQV_CLOUD_INIT_STEP_NAME)
#undef ZQV_CLOUD_INIT_STEP_NAME
};

// The mutex keeps callback and user pointer together as a pair, so that a callback is never called
// with the pointer of another.
struct Observer {
  std::mutex mutex;
  ZQV_CLOUD_INIT_OBSERVER observer = nullptr;
  void* user = nullptr;
};

Observer& observer() {
  static Observer* o = new Observer;
  return *o;
}

// Copies the pair under the lock and calls after releasing it, so the callback may itself call
// zqvCloudInitSetObserver without a deadlock. A callback replaced from another thread at that
// moment can still run once, so its user data must outlive that call.
void notify(ZQV_CLOUD_INIT_STEP step) {
  ZQV_CLOUD_INIT_OBSERVER callback;
  void* user;
  {
    std::lock_guard<std::mutex> lock(observer().mutex);
    callback = observer().observer;
    user = observer().user;
  }
  if (callback) callback(step, user);
}

}  // namespace

const char* zqvCloudInitStepName(ZQV_CLOUD_INIT_STEP step) {
  // The enum is unsigned, so one comparison covers every value outside the table;
  // ZQV_CLOUD_INIT_STEP_COUNT itself gives "?".
  return step < std::size(kStepNames) ? kStepNames[step] : "?";
}

void zqvCloudInitSetObserver(ZQV_CLOUD_INIT_OBSERVER callback, void* user) {
  std::lock_guard<std::mutex> lock(observer().mutex);
  observer().observer = callback;
  observer().user = user;
}

void zqvCloudInit(uint32_t clientType, const char* logFolder) {
  static std::once_flag once;
  // Callers that arrive during the first run block until it has finished, and their own arguments
  // are ignored. A step must not call zqvCloudInit itself, since it would wait for its own end.
  std::call_once(once, [&] {
    InitContext context{clientType, logFolder};
    for (const InitStep& step : kSteps) {
      if (!step.work) continue;
      notify(step.step);
      step.work(context);
    }
  });
}

namespace {

// The named threads the end waits for, users before what they use.
constexpr const char* kEndOrder[] = {
    // Users of the engine.
    "CLOUD_JOB_QUEUE_THREAD",
    "CLOUD_SSE_THREAD",
    "CLOUD_HEARTBEAT_THREAD",
    "OP_CLIENT_THREAD",
    "CLOUD_UPLOAD_MANAGER_THREAD",
    "CLOUD_UPLOAD_TASK",
    // The UDM engine: its transfers, then its own threads.
    "UDM_STAGING_THREAD",
    "CLOUD_CLIENT_UPLOAD_THREAD",
    "CLOUD_CLIENT_DOWNLOAD_THREAD",
    "UDM_CLIENT_UPLOAD_STREAM_THREAD",
    "UDM_CLIENT_DOWNLOAD_STREAM_THREAD",
    "UDM_CLIENT_COMPRESS_THREAD",
    "UDM_CLIENT_DECOMPRESS_THREAD",
    "UDM_CLIENT_MAIN_THREAD",
    "UDM_CLIENT_STAGING_THREAD",
    "UDM_CLIENT_COMP_DECOMP_THREAD",
    "UDM_CLIENT_MANAGE_CHECK_THREAD",
    "UDM_CLIENT_DELAY_FREE_THREAD",
    // The sync client's and the connection handles' threads.
    "CLOUD_SYNC_KEEP_ALIVE_THREAD",
    "UDM_TICKLE_THREAD",
    "UDM_DOWNLOAD_WATCHDOG_THREAD",
};

}  // namespace

bool zqvCloudShutdown() {
  // Requested before the aborts, so that a thread released from a broken exchange can already see
  // the stop.
  hlvStopRequest();
  zqvCloudNetAbortAll();
  zqvCloudQuicDisconnectAll();
  zqvCloudUploadManagerStop();
  _zqvCloudUdmWakeStaging();
  // One deadline serves all names: with a setting of 5000 and 3000 ms spent on the first name, the
  // rest share 2000 ms. The lower bound of 0 keeps a negative setting from becoming a huge
  // unsigned wait.
  const uint64_t deadline =
      hlvTickMs64() + static_cast<uint64_t>(std::max<int64_t>(0, hlvSettingInt(HLV_SETTING_CLOUDAPI_SHUTDOWN_WAIT_MS)));
  bool allEnded = true;
  for (const char* name : kEndOrder) {
    const uint64_t now = hlvTickMs64();
    // Past the deadline the wait is 0 instead of a wrapped unsigned difference. The loop still
    // visits the remaining names, so each one that has not ended is logged.
    if (hlvThreadsWaitEnded(name, deadline > now ? deadline - now : 0)) continue;
    allEnded = false;
    zqvCloudLogPrint(ZQV_CLOUD_CHANNEL_KXD_API, HLV_LOG_WARN, "zqvCloudShutdown(): %zu %s still running\n",
                     hlvThreadsRunning(name), name);
  }
  return allEnded;
}
