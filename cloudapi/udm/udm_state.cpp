// The UDM client's process-wide state: start-up, lists, figures, the
// temporary folder, the clock and the record helpers its files share.
#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "cloudapi/core/cloud_api.h"
#include "cloudapi/udm/udm_client.h"
#include "cloudapi/udm/udm_internal.h"
#include "halvex/container/container_list.h"
#include "halvex/core/alloc.h"
#include "halvex/core/clock.h"
#include "halvex/core/list.h"
#include "halvex/core/log.h"
#include "halvex/core/strings.h"
#include "halvex/core/thread.h"
#include "tarvelon/layouts/layouts.h"
#include "tarvelon/transfer/transfer.h"

namespace {

struct NamedThread {
  const char* name;
  HLV_THREAD_PROC body;
};
// In the order they start.
constexpr NamedThread kThreads[] = {
    {"UDM_CLIENT_MANAGE_CHECK_THREAD", _zqvCloudUdmManageCheckThread},
    {"UDM_CLIENT_COMP_DECOMP_THREAD", _zqvCloudUdmCompDecompThread},
    {"UDM_CLIENT_DELAY_FREE_THREAD", _zqvCloudUdmDelayFreeThread},
    {"UDM_CLIENT_MAIN_THREAD", _zqvCloudUdmMainThread},
    {"UDM_CLIENT_STAGING_THREAD", _zqvCloudUdmStagingThread},
};

// Secrets that display copies leave out.
constexpr HLV_CONTAINER_OID kSecrets[] = {UDM_TRANSFER_TRANSFER_PASSPHRASE, UDM_TRANSFER_FTP_PASSWORD,
                                          UDM_TRANSFER_ASPERA_CONNECTION};

uint32_t count(HLV_LIST* list) { return static_cast<uint32_t>(hlvListCount(list)); }

HLV_LIST* displayCopies(HLV_LIST* list) {
  HLV_LIST* copies = hlvContainerListCreate();
  if (!copies || !list) return copies;
  HLV_LIST_POS pos = nullptr;
  if (hlvListLock(list)) {
    while (auto* record = static_cast<HLV_CONTAINER*>(hlvListNext(list, &pos)))
      hlvListAdd(copies, udmDisplayCopy(record));
    hlvListUnlock(list);
  }
  return copies;
}

}  // namespace

ZQV_UDM_CLIENT& _zqvCloudUdm() {
  // Made on first use and never destroyed: detached threads use it up to the exit.
  static ZQV_UDM_CLIENT* client =
      new ZQV_UDM_CLIENT(static_cast<unsigned>(hlvSettingInt(HLV_SETTING_UDM_STAGING_THREADS)));
  return *client;
}

HLV_LIST* _zqvCloudUdmList(uint32_t direction) {
  return direction == ZQV_UDM_UPLOAD ? _zqvCloudUdm().uploads.load() : _zqvCloudUdm().downloads.load();
}

HLV_LIST* _zqvCloudUdmStagingList(uint32_t direction) {
  return direction == ZQV_UDM_UPLOAD ? _zqvCloudUdm().uploadStaging.load()
                                     : _zqvCloudUdm().downloadStaging.load();
}

bool udmIsDownload(HLV_CONTAINER* record) { return udmHas(record, ZQV_UDM_FLAG_DOWNLOAD); }

void udmHold(HLV_CONTAINER* record) {
  std::lock_guard<std::mutex> lock(_zqvCloudUdm().heldMutex);
  _zqvCloudUdm().held.insert(record);
}

void udmRelease(HLV_CONTAINER* record) {
  std::lock_guard<std::mutex> lock(_zqvCloudUdm().heldMutex);
  _zqvCloudUdm().held.erase(record);
}

bool udmIsHeld(HLV_CONTAINER* record) {
  std::lock_guard<std::mutex> lock(_zqvCloudUdm().heldMutex);
  return _zqvCloudUdm().held.count(record) != 0;
}

HLV_LIST* _zqvCloudUdmListOf(HLV_CONTAINER* record) {
  return _zqvCloudUdmList(udmIsDownload(record) ? ZQV_UDM_DOWNLOAD : ZQV_UDM_UPLOAD);
}

void zqvCloudUdmClientInit(uint32_t clientType) {
  static std::once_flag once;
  std::call_once(once, [clientType] {
    ZQV_UDM_CLIENT& c = _zqvCloudUdm();
    c.clientType = clientType;
    c.delayFree = hlvListCreate(nullptr);
    c.uploads = hlvContainerListCreate();
    c.downloads = hlvContainerListCreate();
    c.compression = hlvListCreate(nullptr);
    c.decompression = hlvListCreate(nullptr);
    c.uploadStaging = hlvContainerListCreate();
    c.downloadStaging = hlvContainerListCreate();
    c.servers = hlvContainerListCreate();
    c.initialised = true;
    for (const NamedThread& thread : kThreads)
      if (hlvThreadStart(thread.name, thread.body, nullptr) != 0)
        zqvCloudLogPrint(ZQV_CLOUD_CHANNEL_KXD_API, HLV_LOG_ERROR, "Cannot start %s\n", thread.name);
  });
}

int zqvCloudUdmClientStopping() { return _zqvCloudUdm().stopping ? 1 : 0; }

// ---------------------------------------------------------------------------
// Lists and figures

HLV_LIST* zqvCloudUdmClientUploadList() { return displayCopies(_zqvCloudUdm().uploads); }
HLV_LIST* zqvCloudUdmClientDownloadList() { return displayCopies(_zqvCloudUdm().downloads); }
uint32_t zqvCloudUdmClientUploadCount() { return count(_zqvCloudUdm().uploads); }
uint32_t zqvCloudUdmClientDownloadCount() { return count(_zqvCloudUdm().downloads); }
uint32_t zqvCloudUdmClientUploadStagingCount() { return count(_zqvCloudUdm().uploadStaging); }
uint32_t zqvCloudUdmClientDownloadStagingCount() { return count(_zqvCloudUdm().downloadStaging); }

HLV_CONTAINER* zqvCloudUdmClientFindByUserId1(uint32_t direction, const char* text) {
  return hlvContainerListFindStr(_zqvCloudUdmList(direction), UDM_TRANSFER_USER_ID1, text, 0);
}

HLV_CONTAINER* zqvCloudUdmClientFindByUserId2(uint32_t direction, const char* text) {
  return hlvContainerListFindStr(_zqvCloudUdmList(direction), UDM_TRANSFER_USER_ID2, text, 0);
}

HLV_CONTAINER* zqvCloudUdmClientGetTransfer(uint32_t oid, const char* text) {
  HLV_CONTAINER* copy = nullptr;
  for (uint32_t direction : {ZQV_UDM_DOWNLOAD, ZQV_UDM_UPLOAD}) {
    if (udmWithListed(_zqvCloudUdmList(direction), oid, text,
                      [&](HLV_CONTAINER* record) { copy = udmDisplayCopy(record); }))
      break;
  }
  return copy;
}

HLV_CONTAINER* zqvCloudUdmClientStats() {
  HLV_CONTAINER* stats = tarvelonContainerUdmStats();
  if (!stats) return nullptr;
  ZQV_UDM_CLIENT& c = _zqvCloudUdm();
  hlvContainerSet(stats, UDM_STATS_COMPLETED_UPLOADS, c.completedUploads.load());
  hlvContainerSetUint64(stats, UDM_STATS_UPLOADED_BYTES, c.uploadedBytes.load());
  hlvContainerSet(stats, UDM_STATS_COMPLETED_DOWNLOADS, c.completedDownloads.load());
  hlvContainerSetUint64(stats, UDM_STATS_DOWNLOADED_BYTES, c.downloadedBytes.load());
  return stats;
}

uint32_t zqvCloudUdmClientActiveUploads() { return _zqvCloudUdm().activeUploads; }
uint32_t zqvCloudUdmClientActiveDownloads() { return _zqvCloudUdm().activeDownloads; }

int zqvCloudUdmClientSetTempPath(const char* folder) {
  if (!folder) return 1;
  std::lock_guard<std::mutex> lock(_zqvCloudUdm().tempMutex);
  _zqvCloudUdm().tempPath = folder;
  return 1;
}

std::string zqvCloudUdmClientTempPath() {
  std::lock_guard<std::mutex> lock(_zqvCloudUdm().tempMutex);
  return _zqvCloudUdm().tempPath;
}

uint32_t* zqvCloudUdmNumberCreate(uint32_t value) {
  auto* number = static_cast<uint32_t*>(hlvMalloc(sizeof(uint32_t)));
  if (number) *number = value;
  return number;
}

void zqvCloudUdmNumberFree(void* number) {
  if (number) hlvFree(number);
}

uint64_t _zqvCloudUdmStagingCycles() { return _zqvCloudUdm().stagingCycles; }
uint64_t _zqvCloudUdmStagingThreadsStarted() { return _zqvCloudUdm().stagingThreadsStarted; }
size_t _zqvCloudUdmDelayFreeCount() { return hlvListCount(_zqvCloudUdm().delayFree); }

// ---------------------------------------------------------------------------
// The clock

namespace {

// Where the scaled clock last started: its reading then, the tick then, and
// the scale it runs at.
struct ClockAnchor {
  std::mutex mutex;
  double scale = 1.0;
  double seconds = 0;
  uint64_t tickMs = 0;
};

ClockAnchor& anchor() {
  static ClockAnchor* a = new ClockAnchor;
  return *a;
}

}  // namespace

uint32_t zqvCloudUdmNow() {
  double scale = hlvSettingsTimeScale();
  ClockAnchor& a = anchor();
  std::lock_guard<std::mutex> lock(a.mutex);
  uint64_t tick = hlvTickMs64();
  if (scale != a.scale) {
    // Re-anchor where the old scale left the clock, so it never goes back.
    double reached = a.scale == 1.0 ? static_cast<double>(hlvTimeSeconds())
                                    : a.seconds + static_cast<double>(tick - a.tickMs) / 1000.0 / a.scale;
    a.seconds = std::max(reached, static_cast<double>(hlvTimeSeconds()));
    a.tickMs = tick;
    a.scale = scale;
  }
  if (scale == 1.0 || scale <= 0) return hlvTimeSeconds();
  return static_cast<uint32_t>(a.seconds + static_cast<double>(tick - a.tickMs) / 1000.0 / scale);
}

uint32_t zqvCloudUdmDeadline(uint32_t seconds) { return zqvCloudUdmNow() + seconds; }

// ---------------------------------------------------------------------------
// Record helpers

UdmConnection::UdmConnection(const std::string& host, uint32_t port)
    : transfer_(zqvCloudTransferOpen(host.c_str(), port)) {}

UdmConnection::UdmConnection(HLV_CONTAINER* record)
    : UdmConnection(udmText(record, UDM_TRANSFER_SERVER_HOST), udmNumber(record, UDM_TRANSFER_SERVER_PORT)) {}

UdmConnection::~UdmConnection() {
  if (transfer_) zqvCloudTransferClose(transfer_);
}

HLV_SSL* UdmConnection::ssl() const { return transfer_ ? transfer_->ssl : nullptr; }

bool udmWithListed(HLV_LIST* list, HLV_CONTAINER_OID oid, const char* text,
                   const std::function<void(HLV_CONTAINER*)>& fn) {
  if (!list || !text) return false;
  bool found = false;
  HLV_LIST_POS pos = nullptr;
  if (hlvListLock(list)) {
    while (auto* record = static_cast<HLV_CONTAINER*>(hlvListNext(list, &pos))) {
      if (strcasecmp(udmText(record, oid).c_str(), text) != 0) continue;
      fn(record);
      found = true;
      break;
    }
    hlvListUnlock(list);
  }
  return found;
}

bool udmWhileListed(HLV_LIST* list, HLV_CONTAINER* record, const std::function<void()>& fn) {
  if (!list || !record) return false;
  hlvListLockAlways(list);
  bool listed = hlvListFind(list, record) != nullptr;
  if (listed) fn();
  hlvListUnlock(list);
  return listed;
}

HLV_CONTAINER* udmDisplayCopy(HLV_CONTAINER* record) {
  HLV_CONTAINER* copy = _hlvContainerDup(record);
  for (HLV_CONTAINER_OID secret : kSecrets) hlvContainerClear(copy, secret);
  return copy;
}

void udmCollectHosts(HLV_LIST* list, HLV_CONTAINER_OID oid, std::vector<std::string>* hosts) {
  HLV_LIST_POS pos = nullptr;
  if (!hlvListLock(list)) return;
  while (auto* record = static_cast<HLV_CONTAINER*>(hlvListNext(list, &pos))) {
    std::string text = udmText(record, oid);
    for (std::string& name : hlvSplit(text.c_str(), ",")) {
      if (name.empty()) continue;
      bool known = false;
      for (const std::string& host : *hosts) known = known || strcasecmp(host.c_str(), name.c_str()) == 0;
      if (!known) hosts->push_back(std::move(name));
    }
  }
  hlvListUnlock(list);
}

std::string udmLastComponent(const std::string& path) {
  size_t cut = path.find_last_of("/\\");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

bool udmContains(const std::string& text, const char* pattern) {
  return strcasestr(text.c_str(), pattern) != nullptr;
}

uint32_t udmSetting(HLV_SETTING_ID id, uint32_t least) {
  int64_t value = hlvSettingInt(id);
  return value < static_cast<int64_t>(least) ? least : static_cast<uint32_t>(value);
}
