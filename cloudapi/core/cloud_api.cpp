#include "cloudapi/core/cloud_api.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <vector>

#include "cloudapi/core/cloud_api_internal.h"
#include "cloudapi/core/handoffs.h"
#include "halvex/container/container.h"
#include "halvex/container/container_list.h"
#include "halvex/core/alloc.h"
#include "halvex/core/list.h"
#include "halvex/core/log.h"
#include "halvex/core/store.h"
#include "halvex/core/strings.h"
#include "halvex/core/strlist.h"
#include "tarvelon/transfer/udm_packet.h"

namespace {

struct ChannelRow {
  const char* name;
  bool followsLevels;
};
constexpr ChannelRow kChannels[] = {
#define ZQV_CLOUD_CHANNEL_ROW(suffix, name, levels) {name, levels},
    ZQV_CLOUD_CHANNELS(ZQV_CLOUD_CHANNEL_ROW)
#undef ZQV_CLOUD_CHANNEL_ROW
};
static_assert(std::size(kChannels) == ZQV_CLOUD_CHANNEL_COUNT);

constexpr uint32_t kAllLevels = 63;

// Folders and texts that may be replaced while workers read them: readers
// get copies taken under the mutex.
struct Texts {
  std::mutex mutex;
  std::string configPath;
  std::string tempPath;
  // The designated download client, set by the window: a lock of its own,
  // so the GUI thread never waits on a worker's exchange.
  std::mutex downloadMutex;
  std::string downloadHost;
  std::string downloadFolder;
};

Texts& texts() {
  static Texts* t = new Texts;  // read by detached threads up to the exit
  return *t;
}

std::atomic<uint32_t> g_logEnabled{0};
std::atomic<uint32_t> g_clientType{0};
std::atomic<uint32_t> g_directoryLogin{0};
std::atomic<HLV_LOG*> g_log{nullptr};
// Channel indexes in the log; read only while g_log is set, which happens
// after they are written.
std::array<std::atomic<int>, ZQV_CLOUD_CHANNEL_COUNT> g_channels{};
// The log queue, written under g_logQueueLock held exclusively and used by
// the observer under it held shared: once the queue is replaced, no thread
// still adds to the old one, which its owner may then destroy.
HLV_LIST* g_logQueue = nullptr;
std::shared_mutex g_logQueueLock;

struct Lists {
  std::atomic<HLV_LIST*> upload{nullptr};
  std::atomic<HLV_LIST*> events{nullptr};
  std::atomic<HLV_LIST*> jobProfiles{nullptr};
  std::atomic<HLV_LIST*> heartbeats{nullptr};
  std::atomic<HLV_HASH*> eventNotify{nullptr};
};
Lists g_lists;

// Replaced whole when emptied: the string list has no removal of its own.
CStrList*& cancelListSlot() {
  static CStrList* list = new CStrList(0, ",");
  return list;
}
CStrList& cancelList() { return *cancelListSlot(); }

// The log observer: one line per entry on the log queue, without line ends.
void queueLogLine(const char*, int channel, int, const char*, const char* levelText,
                  const char* message, void* user) {
  std::shared_lock<std::shared_mutex> lock(g_logQueueLock);
  HLV_LIST* queue = g_logQueue;
  if (!queue) return;
  std::vector<char> line(std::strlen(message) + 32);
  int n = std::snprintf(line.data(), line.size(), "%-10.10s %6.6s %s",
                        hlvLogChannelName(static_cast<HLV_LOG*>(user), channel), levelText, message);
  if (n < 0) return;
  std::string text(line.data());
  std::erase_if(text, [](char c) { return c == '\n' || c == '\r'; });
  hlvListAdd(queue, hlvStrdup(text.c_str()));
}

void setText(std::string* target, const char* value) {
  std::lock_guard<std::mutex> lock(texts().mutex);
  *target = value;
}

std::string getText(const std::string& source) {
  std::lock_guard<std::mutex> lock(texts().mutex);
  return source;
}

}  // namespace

// ---------------------------------------------------------------------------
// Folders, switches, versions

int zqvCloudSetConfigPath(const char* folder) {
  if (folder) setText(&texts().configPath, folder);
  return 1;
}

int zqvCloudSetTempPath(const char* folder) {
  if (!folder) return 1;
  setText(&texts().tempPath, folder);
  _zqvCloudUdmSetTempPath(folder);
  return 1;
}

std::string zqvCloudConfigPath() { return getText(texts().configPath); }
std::string zqvCloudTempPath() { return getText(texts().tempPath); }

void zqvCloudSetLogEnabled(uint32_t enabled) {
  g_logEnabled = enabled;
  hlvContainerDebugEnable(1);
}

uint32_t zqvCloudLogEnabled() { return g_logEnabled; }
uint32_t zqvCloudClientType() { return g_clientType; }
uint32_t zqvCloudDirectoryLogin() { return g_directoryLogin; }
const char* zqvCloudClientVersion() { return "5.02"; }
const char* zqvCloudApiVersion() { return "2.14"; }

const char* zqvCloudJavaPath(CStore* store) {
  if (!store) return nullptr;
  return store->format("\"%s/Java/bin//java\"", zqvCloudConfigPath().c_str());
}

const char* zqvCloudUniqueId(const char* prefix, CStore* store, int withComputerName) {
  return hlvMakeUniqueName(prefix, store, withComputerName);
}

void zqvCloudSortList(HLV_LIST* packets) {
  if (!packets) return;
  hlvListLockAlways(packets);
  std::vector<UDM_PACKET*> items;
  HLV_LIST_POS cursor = nullptr;
  while (void* item = hlvListNext(packets, &cursor)) {
    hlvListRemoveCurrent(packets, &cursor);
    items.push_back(static_cast<UDM_PACKET*>(item));
  }
  std::stable_sort(items.begin(), items.end(), [](const UDM_PACKET* a, const UDM_PACKET* b) {
    return zqvCloudUdmPacketNumber(a) < zqvCloudUdmPacketNumber(b);
  });
  for (UDM_PACKET* packet : items) hlvListAddUnlocked(packets, packet);
  hlvListUnlock(packets);
}

// ---------------------------------------------------------------------------
// The log

void zqvCloudRegisterLogChannels(HLV_LOG* log) {
  if (!log) return;
  for (size_t i = 0; i < std::size(kChannels); ++i) {
    int index = hlvLogChannelAdd(log, kChannels[i].name);
    hlvLogChannelSetMask(log, index, kAllLevels);
    hlvLogChannelEnable(log, index, 0);
    g_channels[i] = index;
  }
  g_log = log;
  _zqvCloudPackSetLog(log);
}

void zqvCloudSetLogLevels(uint32_t enable, uint32_t levelMask) {
  // Without a log of its own the cloud API must not touch the process
  // default log (which a null log means).
  HLV_LOG* log = g_log.load();
  for (size_t i = 0; log && i < std::size(kChannels); ++i) {
    if (!kChannels[i].followsLevels) continue;
    hlvLogChannelEnable(log, g_channels[i], enable != 0);
    hlvLogChannelSetMask(log, g_channels[i], levelMask);
  }
  _zqvCloudPackSetLogLevel(enable);
}

void zqvCloudSetLogQueue(HLV_LIST* lines) {
  {
    std::unique_lock<std::shared_mutex> lock(g_logQueueLock);
    g_logQueue = lines;
  }
  zqvCloudLogPrint(ZQV_CLOUD_CHANNEL_KXD_API, HLV_LOG_INFO, "Initializing transfer interface....\n");
}

HLV_LOG* zqvCloudLog() { return g_log; }

int zqvCloudLogChannel(ZQV_CLOUD_CHANNEL channel) {
  if (!g_log.load() || channel < 0 || channel >= ZQV_CLOUD_CHANNEL_COUNT) return -1;
  return g_channels[channel];
}

void zqvCloudLogPrint(ZQV_CLOUD_CHANNEL channel, int level, const char* format, ...) {
  HLV_LOG* log = g_log.load();
  int index = zqvCloudLogChannel(channel);
  if (!log || index < 0) return;
  va_list args;
  va_start(args, format);
  hlvLogPrintV(log, index, level, format, args);
  va_end(args);
}

// ---------------------------------------------------------------------------
// Lists and shared state

HLV_LIST* zqvCloudUploadList() { return g_lists.upload; }
HLV_LIST* zqvCloudGetEventList() { return g_lists.events; }
HLV_LIST* zqvCloudJobProfileCache() { return g_lists.jobProfiles; }
HLV_LIST* zqvCloudHeartbeatList() { return g_lists.heartbeats; }
HLV_HASH* zqvCloudEventNotifyTable() { return g_lists.eventNotify; }

std::mutex& zqvCloudApiMutex() {
  static std::mutex* mutex = new std::mutex;
  return *mutex;
}

size_t zqvCloudCancelListAddLocked(const char* qids) { return cancelList().add(qids); }
bool zqvCloudCancelListContainsLocked(const char* qid) { return cancelList().contains(qid); }

std::vector<std::string> zqvCloudCancelListSnapshotLocked() {
  std::vector<std::string> qids;
  for (size_t i = 0; i < cancelList().count(); ++i) qids.emplace_back(cancelList().getAt(i));
  return qids;
}

void zqvCloudCancelListClearLocked() {
  delete cancelListSlot();
  cancelListSlot() = new CStrList(0, ",");
}

size_t zqvCloudCancelListAdd(const char* qids) {
  std::lock_guard<std::mutex> lock(zqvCloudApiMutex());
  return zqvCloudCancelListAddLocked(qids);
}

bool zqvCloudCancelListContains(const char* qid) {
  std::lock_guard<std::mutex> lock(zqvCloudApiMutex());
  return zqvCloudCancelListContainsLocked(qid);
}

void zqvCloudSetDownloadClient(const char* host, const char* outputFolder) {
  std::lock_guard<std::mutex> lock(texts().downloadMutex);
  bool both = host && *host && outputFolder && *outputFolder;
  texts().downloadHost = both ? host : "";
  texts().downloadFolder = both ? outputFolder : "";
}

bool zqvCloudDownloadClient(std::string* host, std::string* outputFolder) {
  std::lock_guard<std::mutex> lock(texts().downloadMutex);
  if (host) *host = texts().downloadHost;
  if (outputFolder) *outputFolder = texts().downloadFolder;
  return !texts().downloadHost.empty();
}

ZQV_CLOUD_QUIC_SESSIONS& zqvCloudQuicSessions() {
  static ZQV_CLOUD_QUIC_SESSIONS* sessions = new ZQV_CLOUD_QUIC_SESSIONS;
  return *sessions;
}

ZQV_CLOUD_ASIO_CONTROLS& zqvCloudAsioControls() {
  static ZQV_CLOUD_ASIO_CONTROLS* controls = new ZQV_CLOUD_ASIO_CONTROLS;
  return *controls;
}

// ---------------------------------------------------------------------------
// The pieces zqvCloudInit puts in place (cloud_api_internal.h)

void _zqvCloudSetClientType(uint32_t clientType) { g_clientType = clientType; }

void _zqvCloudSetDirectoryLogin(uint32_t mark) { g_directoryLogin = mark; }

void _zqvCloudCreateLists() {
  g_lists.upload = hlvContainerListCreate();
  g_lists.events = hlvContainerListCreate();
  g_lists.jobProfiles = hlvContainerListCreate();
  g_lists.heartbeats = hlvContainerListCreate();
}

void _zqvCloudSetEventNotifyTable(HLV_HASH* table) { g_lists.eventNotify = table; }

void _zqvCloudInstallLog(HLV_LOG* log) {
  hlvLogSetCallback(log, queueLogLine, log);
  zqvCloudRegisterLogChannels(log);
}
