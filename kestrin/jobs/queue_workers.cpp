/*
 * Sends the requests of the job queue on worker threads and turns the transfer reply into
 * container lists. QueueThread2 fetches the jobs first and then, over QUIC, the transfers, which
 * pass through queueTransferLists and queueTransferEntry into an upload and a download list. The
 * other workers join their QIDs with commas and send them to the host and port of a session copy
 * taken in run(). Restart, priority and state workers read plain members that must be set before
 * start(), while CancelJobThread takes batches from a queue under a mutex.
 */
#include "kestrin/jobs/queue_workers.h"

#include <map>
#include <memory>

#include "cloudapi/core/cloud_api.h"
#include "cloudapi/core/requests_downloads.h"
#include "cloudapi/core/requests_jobs.h"
#include "cloudapi/quic/client/quic_client.h"
#include "halvex/container/container.h"
#include "halvex/container/container_list.h"
#include "halvex/core/list.h"
#include "halvex/core/log.h"
#include "halvex/core/settings.h"
#include "halvex/util/text/format.h"
#include "kestrin/shell/session/shell_values.h"
#include "tarvelon/layouts/requests.h"

namespace {

// Named because it is used twice: the table below stores the direction under this object, and
// queueTransferLists reads it back to choose the list.
constexpr HLV_CONTAINER_OID kEntryDirection = 0x10001;
constexpr uint32_t kDirectionUpload = 1;

// The objects of a user transfer entry and the keys of the answer's
// elements they come from.
enum class EntryKind { Text, Number, Number64, BitRate };
struct EntryField {
  HLV_CONTAINER_OID oid;
  const char* key;
  EntryKind kind;
};
// Every key listed here is mandatory: queueTransferEntry drops an element that lacks one. Adding a
// row therefore also tightens what counts as a usable entry.
constexpr EntryField kEntryFields[] = {
    {0x70000, "transferId", EntryKind::Text},   {kEntryDirection, "direction", EntryKind::Number},
    {0x10002, "xportType", EntryKind::Number},  {0x10005, "transferType", EntryKind::Number},
    {0x70003, "studioName", EntryKind::Text},   {0x70004, "username", EntryKind::Text},
    {0x70006, "id", EntryKind::Text},           {0x10007, "pct", EntryKind::Number},
    {0x70008, "eta", EntryKind::Text},          {0x10009, "timeQueued", EntryKind::Number},
    {0xA000A, "fileCount", EntryKind::Number64}, {0xA000B, "byteCount", EntryKind::Number64},
    {0x7000C, "bitRate", EntryKind::BitRate},
};

// Does not catch the exception that get() throws for a value of the wrong type; queueTransferEntry
// relies on it to reject the element.
void setEntryField(HLV_CONTAINER* entry, const EntryField& field, const hlvJson& value) {
  switch (field.kind) {
    case EntryKind::Text:
      hlvContainerSet(entry, field.oid, value.get<std::string>().c_str());
      break;
    case EntryKind::Number:
      hlvContainerSet(entry, field.oid, value.get<uint32_t>());
      break;
    case EntryKind::Number64:
      hlvContainerSetUint64(entry, field.oid, value.get<uint64_t>());
      break;
    case EntryKind::BitRate:
      hlvContainerSet(entry, field.oid, hlvBitRateText(value.get<double>()).c_str());
      break;
  }
}

// The user's transfers over QUIC; false when there is no usable QUIC
// client or the request failed (a reply that is not JSON counts as failed).
bool askTransfers(const std::string& uid, hlvJson& reply) {
  // The shared pointer keeps the client alive during the request, even if the session lets go of
  // it meanwhile.
  std::shared_ptr<hlvMsQuicClient> client = g_quicSession.share();
  if (!client || client->isClosed()) return false;
  const hlvJson request = {{"operation", "userTransferList"}, {"kxd", uid}};
  try {
    return client->requestJson(TARVELON_MSG_TYPE_QUIC_OPERATION, request, reply,
                               static_cast<uint32_t>(hlvSettingInt(HLV_SETTING_QUIC_CONTAINER_REQUEST_MS)));
  } catch (const std::exception& error) {
    zqvCloudLogPrint(ZQV_CLOUD_CHANNEL_KSN, HLV_LOG_ERROR, "User transfer list: the answer is not JSON: %s\n", error.what());
    return false;
  }
}

}  // namespace

void jobsRelease(QueueTransferLists& lists) {
  hlvContainerListDestroy(lists.uploads);
  hlvContainerListDestroy(lists.downloads);
  // Clears both pointers so that the struct no longer refers to the destroyed lists.
  lists = {};
}

HLV_CONTAINER* queueTransferEntry(const hlvJson& element) {
  if (!element.is_object()) return nullptr;
  HLV_CONTAINER* entry = tarvelonContainerUserTransfer();
  for (const EntryField& field : kEntryFields) {
    // Covers both the lookup, where at() throws for a missing key, and the conversion. One bad
    // field frees the partly filled entry and loses this element only; the caller continues with
    // the next.
    try {
      setEntryField(entry, field, element.at(field.key));
    } catch (const std::exception&) {
      zqvCloudLogPrint(ZQV_CLOUD_CHANNEL_KSN, HLV_LOG_WARN, "User transfer list: an entry without a usable \"%s\" is skipped\n", field.key);
      hlvContainerFree(entry);
      return nullptr;
    }
  }
  return entry;
}

QueueTransferLists queueTransferLists(const hlvJson& reply) {
  QueueTransferLists lists{hlvContainerListCreate(), hlvContainerListCreate()};
  if (!reply.is_array()) return lists;
  for (const hlvJson& element : reply) {
    HLV_CONTAINER* entry = queueTransferEntry(element);
    if (!entry) continue;
    // Only 1 means upload; a direction of 0 or 2, for instance, lands among the downloads.
    const bool upload = hlvContainerInternalGetUint(entry, kEntryDirection) == kDirectionUpload;
    hlvListAdd(upload ? lists.uploads : lists.downloads, entry);
  }
  return lists;
}

void QueueThread2::run() {
  zqvCloudLogPrint(ZQV_CLOUD_CHANNEL_KSN, HLV_LOG_DETAIL, "Getting job list ...\n");
  const ShellSessionCopy session = shellSessionCopy();
  // The job list is published and signalled before the transfers are requested, so a slow or
  // failing QUIC request cannot hold it back. On failure, run() ends without a transfer answer or
  // signal.
  jobs.put(zqvCloudGetJobQueue(session.cid.c_str()));
  emit JobQueueThreadSignal();
  hlvJson reply;
  if (!askTransfers(session.uid, reply)) return;
  transfers.put(queueTransferLists(reply));
  emit TransferQueueThreadSignal();
}

CancelJobThread::CancelJobThread() {
  // A QID queued after the run's last look waits for this restart.
  connect(this, &QThread::finished, this, [this] {
    if (hasQueued()) start(QThread::InheritPriority);
  });
}

void CancelJobThread::cancel(const QStringList& qids, const QString& reason) {
  if (qids.isEmpty()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    queued_.push_back({qids, reason});
  }
  if (!isRunning()) start(QThread::InheritPriority);
}

bool CancelJobThread::hasQueued() {
  std::lock_guard<std::mutex> lock(mutex_);
  return !queued_.empty();
}

void CancelJobThread::run() {
  for (;;) {
    std::vector<Batch> batches;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // Takes the whole queue in one swap and releases the lock before any request is sent, so
      // cancel() does not wait for the network. The loop ends only when a look finds the queue
      // empty; batches added during the requests are met by the next look.
      batches.swap(queued_);
    }
    if (batches.empty()) break;
    const ShellSessionCopy session = shellSessionCopy();
    for (const Batch& batch : batches) {
      const std::string qids = jobsText(batch.qids.join(","));
      zqvCloudJobStatistics(session.host(), session.port(), qids.c_str(), "", session.lid.c_str(),
                            session.cid.c_str(), session.uid.c_str(), 1);
      const QByteArray reason = batch.reason.toUtf8();
      zqvCloudCancelJobs(session.host(), session.port(), qids.c_str(), reason.constData());
    }
  }
  // Emitted once per run after all batches, not once per batch.
  emit CancelJobThreadSignal();
}

void JobStateThread::run() {
  const ShellSessionCopy session = shellSessionCopy();
  const std::string joined = jobsText(qids.join(","));
  // The flag travels as a number, 1 or 0, beside the command. This worker has no signal of its
  // own.
  zqvCloudChangeJobState(session.host(), session.port(), joined.c_str(), command, cancelActiveFrames ? 1u : 0u);
}

void RestartJobThread::run() {
  const ShellSessionCopy session = shellSessionCopy();
  const std::string joined = jobsText(qids.join(","));
  zqvCloudJobRestart(session.host(), session.port(), joined.c_str());
  // Emitted whatever the request returned: it tells that the attempt is over, not that the restart
  // succeeded. JobPriorityThread does the same.
  emit RestartJobThreadSignal();
}

void JobPriorityThread::run() {
  const ShellSessionCopy session = shellSessionCopy();
  const std::string joined = jobsText(qids.join(","));
  zqvCloudChangePriority(session.host(), session.port(), joined.c_str(), renderQueue);
  emit JobPriorityThreadSignal();
}
