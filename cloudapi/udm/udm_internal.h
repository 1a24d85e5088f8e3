// The UDM client's process-wide state and the pieces its files share.
// Internal to cloudapi/udm (and its tests).
//
// Locks, outermost first: the admission mutex; a list's lock (one list at a
// time, except the completion step, which holds the compression list's and
// then the decompression list's); the per-server mutex; a record's own
// mutex (every container call takes it). Network exchanges run under the
// admission mutex and under a session's request lock only.
//
// Record lifetime: a record on the upload or download list is freed only
// after the completion check has taken it off (this thread alone removes
// from those lists) and the delayed free has waited its 120 s. Whoever finds
// a record by a key and then changes it does so under the list's lock
// (withListed), so the record cannot leave meanwhile; threads started with a
// record hold it: a delivery thread through the held set (udmHold) for its
// whole run, a packing thread through flag 0x80; the completion check
// neither completes a cancelled record nor finishes a complete one while
// it is held.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

#include "cloudapi/udm/udm_engine.h"
#include "halvex/container/container.h"
#include "halvex/core/settings.h"
#include "halvex/util/sync/semaphore.h"
#include "tarvelon/layouts/udm_records.h"

struct CLOUD_TRANSFER;
struct HLV_LIST;
struct HLV_SSL;

struct ZQV_UDM_CLIENT {
  std::atomic<bool> initialised{false};
  std::atomic<bool> stopping{false};
  std::atomic<uint32_t> clientType{0};

  // Container lists (they free what they hold): registered records of each
  // direction, records waiting to be registered, the per-server entries.
  std::atomic<HLV_LIST*> uploads{nullptr};
  std::atomic<HLV_LIST*> downloads{nullptr};
  std::atomic<HLV_LIST*> uploadStaging{nullptr};
  std::atomic<HLV_LIST*> downloadStaging{nullptr};
  std::atomic<HLV_LIST*> servers{nullptr};
  // Plain lists of records owned by the lists above (compression,
  // decompression) or by nobody but the delayed free.
  std::atomic<HLV_LIST*> compression{nullptr};
  std::atomic<HLV_LIST*> decompression{nullptr};
  std::atomic<HLV_LIST*> delayFree{nullptr};

  std::atomic<uint32_t> completedUploads{0};
  std::atomic<uint32_t> completedDownloads{0};
  std::atomic<uint64_t> uploadedBytes{0};
  std::atomic<uint64_t> downloadedBytes{0};
  std::atomic<uint32_t> activeUploads{0};
  std::atomic<uint32_t> activeDownloads{0};

  std::mutex tempMutex;
  std::string tempPath;

  std::mutex serverMutex;     // find-or-create of entries, completion bookkeeping
  std::mutex admissionMutex;  // one admission at a time, and every entry counter

  // UIDs whose staging thread runs; the gate counts those threads.
  std::mutex stagingSetMutex;
  std::unordered_set<std::string> stagingSet;
  hlvCountGate stagingGate;
  // Wakes the staging thread early: a record was staged or a staging thread ended.
  std::mutex stagingWakeMutex;
  std::condition_variable stagingWake;
  bool stagingWoken = false;
  std::atomic<uint64_t> stagingCycles{0};
  std::atomic<uint64_t> stagingThreadsStarted{0};

  std::atomic<ZQV_UDM_SYNC_JOB_REGISTER> syncJobRegister{nullptr};

  // Records a delivery thread runs with.
  std::mutex heldMutex;
  std::unordered_set<HLV_CONTAINER*> held;

  explicit ZQV_UDM_CLIENT(unsigned stagingThreads) : stagingGate(stagingThreads) {}
};
ZQV_UDM_CLIENT& _zqvCloudUdm();

// The list of a direction (0 upload, else download), and of a record.
HLV_LIST* _zqvCloudUdmList(uint32_t direction);
HLV_LIST* _zqvCloudUdmStagingList(uint32_t direction);
HLV_LIST* _zqvCloudUdmListOf(HLV_CONTAINER* record);

// ---------------------------------------------------------------------------
// Record fields

inline uint32_t udmFlags(HLV_CONTAINER* r) { return hlvContainerInternalGetUint(r, UDM_TRANSFER_FLAGS_OID); }
inline bool udmHas(HLV_CONTAINER* r, uint32_t bits) {
  return hlvContainerIsFlagSet2(r, UDM_TRANSFER_FLAGS_OID, bits) != 0;
}
inline void udmSet(HLV_CONTAINER* r, uint32_t bits) { hlvContainerFlagSet2(r, UDM_TRANSFER_FLAGS_OID, bits); }
inline void udmClear(HLV_CONTAINER* r, uint32_t bits) {
  hlvContainerFlagClear2(r, UDM_TRANSFER_FLAGS_OID, bits);
}
inline uint32_t udmState(HLV_CONTAINER* r) { return hlvContainerInternalGetUint(r, UDM_TRANSFER_STATE_OID); }
inline void udmSetState(HLV_CONTAINER* r, uint32_t state) { hlvContainerSet(r, UDM_TRANSFER_STATE_OID, state); }
inline uint32_t udmNumber(HLV_CONTAINER* r, HLV_CONTAINER_OID oid) { return hlvContainerInternalGetUint(r, oid); }
inline uint32_t udmOptions(HLV_CONTAINER* r) { return udmNumber(r, UDM_TRANSFER_OPTIONS_OID); }
inline std::string udmText(HLV_CONTAINER* r, HLV_CONTAINER_OID oid) { return hlvContainerGetText(r, oid); }
bool udmIsDownload(HLV_CONTAINER* record);
// The held set of the delivery threads: Hold before the thread starts,
// Release as its last touch of the record.
void udmHold(HLV_CONTAINER* record);
void udmRelease(HLV_CONTAINER* record);
bool udmIsHeld(HLV_CONTAINER* record);

// Runs fn(record) under the list's lock when the list holds a record whose
// string object equals the text (letter case ignored); false when none.
bool udmWithListed(HLV_LIST* list, HLV_CONTAINER_OID oid, const char* text,
                   const std::function<void(HLV_CONTAINER*)>& fn);
// Runs fn under the list's lock when the record is on it; false when not.
bool udmWhileListed(HLV_LIST* list, HLV_CONTAINER* record, const std::function<void()>& fn);
// A copy of the record without its secrets (transfer passphrase, FTP
// password, Aspera connection); null when it cannot be made.
HLV_CONTAINER* udmDisplayCopy(HLV_CONTAINER* record);
// Distinct host names of the records' (or entries') string object, split at
// commas, empty names skipped, letter case ignored, in order of first sight.
void udmCollectHosts(HLV_LIST* list, HLV_CONTAINER_OID oid, std::vector<std::string>* hosts);
// The last component of a path, "/" and "\" both separating.
std::string udmLastComponent(const std::string& path);
// Whether the text contains the pattern, letter case ignored.
bool udmContains(const std::string& text, const char* pattern);
// A setting's number, at least `least`.
uint32_t udmSetting(HLV_SETTING_ID id, uint32_t least = 0);

// A connection handle to a record's server for one exchange, closed at the
// end of the scope; ssl() is null when none opened.
class UdmConnection {
 public:
  UdmConnection(const std::string& host, uint32_t port);
  explicit UdmConnection(HLV_CONTAINER* record);  // to the record's server host and port
  ~UdmConnection();
  UdmConnection(const UdmConnection&) = delete;
  UdmConnection& operator=(const UdmConnection&) = delete;
  HLV_SSL* ssl() const;

 private:
  CLOUD_TRANSFER* transfer_;
};

// ---------------------------------------------------------------------------
// Threads and passes (one file each)

void* zqvCloudUdmStagingThread(void*);
void* zqvCloudUdmMainThread(void*);
void* zqvCloudUdmCompDecompThread(void*);
void* zqvCloudUdmDelayFreeThread(void*);
void* zqvCloudUdmManageCheckThread(void*);
// Wakes the staging thread before its cycle time ends.
void _zqvCloudUdmWakeStaging();

// Staging: registration of a staged record on a session (the server's copy,
// which the caller owns, or null with the status in *status), and the
// option 0x4 wait.
HLV_CONTAINER* zqvCloudUdmRegisterSSL(HLV_SSL* session, HLV_CONTAINER* record,
                                       ZQV_CLOUD_STATUS* status);
ZQV_CLOUD_STATUS zqvCloudUdmUploadProjectStatus(HLV_CONTAINER* record);
// Completion check of one list; one manage-check pass.
void zqvCloudUdmCheckList(HLV_LIST* list);
void zqvCloudUdmManageCheck();
// Packing and unpacking bodies.
void* zqvCloudUdmCompressThread(void* record);
void* zqvCloudUdmDecompressThread(void* record);

// For tests: staging cycles and staging threads so far; records waiting to
// be freed.
uint64_t _zqvCloudUdmStagingCycles();
uint64_t _zqvCloudUdmStagingThreadsStarted();
size_t _zqvCloudUdmDelayFreeCount();
