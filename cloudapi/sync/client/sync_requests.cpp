// The folder-sync client's request layer: request containers, sending with
// three tries, the keep-alive stamps of busy runs, progress and job states.
#include <atomic>
#include <map>
#include <mutex>
#include <string>

#include <nlohmann/json.hpp>

#include "cloudapi/sync/client/sync_run.h"
#include "cloudapi/udm/udm_client.h"
#include "cloudapi/udm/udm_engine.h"
#include "halvex/container/container.h"
#include "halvex/core/clock.h"
#include "halvex/core/settings.h"
#include "halvex/core/store.h"
#include "halvex/files/paths.h"
#include "halvex/util/paths/paths.h"
#include "halvex/util/sync/semaphore.h"
#include "halvex/core/stop.h"
#include "tarvelon/layouts/requests.h"
#include "tarvelon/layouts/udm_records.h"
#include "tarvelon/protocol/msg_types.h"
#include "tarvelon/request/request.h"
#include "tarvelon/ssl/ssl.h"
#include "tarvelon/transfer/transfer.h"

namespace {

// Clients inside a request or a list scan, by the number of times they entered.
struct ActiveClients {
  // Guards the map and also stays held while a keep-alive pass stamps records, so a client cannot
  // leave the map in the middle of its stamp.
  std::mutex mutex;
  // An entry exists only while its count is at least 1, because the leave that brings it to 0
  // erases it.
  std::map<UDM_SYNC_CLIENT*, unsigned> clients;
};
ActiveClients& activeClients() {
  // Allocated once and never deleted, so the detached keep-alive thread can still use the map
  // while the process runs its static destructors.
  static ActiveClients* active = new ActiveClients();
  return *active;
}


uint32_t settingMs(HLV_SETTING_ID id) { return static_cast<uint32_t>(hlvSettingInt(id)); }

// A null text leaves the field unset instead of storing an empty one.
void setText(HLV_CONTAINER* request, HLV_CONTAINER_OID oid, const char* text) {
  if (text) hlvContainerSet(request, oid, text);
}

// Sends the record's UDM command to the server's sync port on a copy.
void sendSyncPortCommand(HLV_CONTAINER* record, uint32_t command) {
  // The port is changed on a copy, so the caller's record keeps its own server port.
  hlvContainerPtr copy(_hlvContainerDup(record));
  if (!copy) return;
  hlvContainerSet(copy.get(), UDM_TRANSFER_SERVER_PORT, uint32_t{hlvSettingPort(HLV_SETTING_PORT_UDM_SYNC)});
  zqvCloudUdmSendCommand(copy.get(), command);
}

}  // namespace

void zqvCloudUdmSyncCount(uint32_t& field, uint32_t amount) {
  // The fields are plain integers, so each concurrent access has to go through an atomic_ref.
  // Relaxed order is enough for a sum; it does not publish other data to the reader.
  std::atomic_ref<uint32_t>(field).fetch_add(amount, std::memory_order_relaxed);
}

void zqvCloudUdmSyncCount64(uint64_t& field, uint64_t amount) {
  std::atomic_ref<uint64_t>(field).fetch_add(amount, std::memory_order_relaxed);
}

void zqvCloudUdmSyncCountSigned(int32_t& field, int32_t amount) {
  std::atomic_ref<int32_t>(field).fetch_add(amount, std::memory_order_relaxed);
}

void zqvCloudUdmSyncMoved(UDM_SYNC_CLIENT* client, uint64_t bytes) {
  std::atomic_ref<int64_t>(client->bytesMoved).fetch_add(static_cast<int64_t>(bytes), std::memory_order_relaxed);
}

void zqvCloudUdmSyncCountFailure(UDM_SYNC_CLIENT* client, uint32_t op) {
  // The sub-command number is the index into counters. A number outside the range skips this and
  // counts only as a network error.
  if (op < UDM_SYNC_COUNTER_OPS) zqvCloudUdmSyncCountSigned(client->counters[op]);
  zqvCloudUdmSyncCount(client->networkErrors);
}

void zqvCloudUdmSyncStamp(UDM_SYNC_CLIENT* client) {
  if (client) zqvCloudTransferStamp(client->record);
}

std::string zqvCloudUdmSyncLocalPath(UDM_SYNC_CLIENT* client, HLV_CONTAINER* record) {
  std::string path;
  if (hlvContainerIsFlagSet2(record, UDM_SYNC_FILE_FLAGS, ZQV_SYNC_FILE_ABSOLUTE)) {
    path = hlvContainerGetText(record, UDM_SYNC_FILE_PARENT_KEY);
  } else {
    size_t length = 0;
    const auto* bytes = static_cast<const char*>(hlvContainerBinaryGet(record, UDM_SYNC_FILE_REF_PATH_UTF8, &length));
    // The stored bytes need not end in NUL, so the scan is bounded by their length and stops at
    // the first NUL if there is one.
    std::string relative(bytes ? bytes : "", bytes ? strnlen(bytes, length) : 0);
    // With localPath "/data" and the relative path "a/b.txt" this gives "/data/a/b.txt" before
    // normalising.
    path = std::string(client->localPath ? client->localPath : "") + "/" + relative;
  }
  CStore store;
  const char* normal = hlvPathNormalize(path.c_str(), &store);
  // The result is built as a string of its own before the store goes out of scope. A path that
  // cannot be normalised comes back empty, which callers must tell from a real path.
  return normal ? hlvPathToPosix(normal) : std::string();
}

hlvCountGate& zqvCloudUdmSyncRequestGate() {
  static hlvCountGate* gate = new hlvCountGate(50);
  return *gate;
}

hlvCountGate& zqvCloudUdmSyncSendGate() {
  static hlvCountGate* gate = new hlvCountGate(3);
  return *gate;
}

void zqvCloudUdmSyncActiveEnter(UDM_SYNC_CLIENT* client) {
  if (!client) return;
  ActiveClients& active = activeClients();
  std::lock_guard<std::mutex> lock(active.mutex);
  active.clients[client] += 1;
}

void zqvCloudUdmSyncActiveLeave(UDM_SYNC_CLIENT* client) {
  if (!client) return;
  ActiveClients& active = activeClients();
  std::lock_guard<std::mutex> lock(active.mutex);
  auto found = active.clients.find(client);
  // Two enters and one leave keep the client at count 1, still stamped; the second leave erases
  // it. A leave without an enter changes nothing.
  if (found != active.clients.end() && --found->second == 0) active.clients.erase(found);
}

void zqvCloudUdmSyncKeepAlivePass() {
  ActiveClients& active = activeClients();
  std::lock_guard<std::mutex> lock(active.mutex);
  for (auto& [client, count] : active.clients) zqvCloudUdmSyncStamp(client);
}

void* zqvCloudUdmSyncKeepAliveThread(void*) {
  // The wait comes before the first pass, and the interval is read again each round, so a changed
  // setting applies from the next wait. A stop request ends the loop.
  while (hlvSleepUnlessStopped(settingMs(HLV_SETTING_SYNC_CLIENT_KEEP_ALIVE_MS))) {
    zqvCloudUdmSyncKeepAlivePass();
  }
  return nullptr;
}

HLV_CONTAINER* zqvCloudUdmSyncRequestCreate(UDM_SYNC_CLIENT* client, uint32_t op) {
  if (!client) return nullptr;
  HLV_CONTAINER* request = tarvelonContainerUdmSyncRequest();
  // This field also marks the container as a sub-command request: zqvCloudUdmSyncRequest reads the
  // sub-command only when it is set.
  hlvContainerSet(request, ZQV_SYNC_REQ_CLIENT_VERSION, ZQV_SYNC_CLIENT_VERSION);
  hlvContainerSet(request, ZQV_SYNC_REQ_OP, op);
  hlvContainerSet(request, ZQV_SYNC_REQ_STATUS, uint32_t{1});
  setText(request, ZQV_SYNC_REQ_CID, client->cid);
  setText(request, ZQV_SYNC_REQ_NAME, client->name);
  setText(request, ZQV_SYNC_REQ_LOCAL_PATH, client->localPath);
  setText(request, ZQV_SYNC_REQ_SERVER_PATH, client->serverPath);
  setText(request, ZQV_SYNC_REQ_QID, client->qid);
  setText(request, ZQV_SYNC_REQ_JOB_ID, client->jobId);
  return request;
}

uint32_t zqvCloudUdmSyncReplyStatus(HLV_CONTAINER* reply) {
  // A missing answer reads as 0, which differs from the OK status 1, so callers can test the
  // status without a null check.
  return reply ? hlvContainerInternalGetUint(reply, ZQV_SYNC_REQ_STATUS) : 0;
}

HLV_CONTAINER* zqvCloudUdmSyncRequest(UDM_SYNC_CLIENT* client, uint32_t type, HLV_CONTAINER* request) {
  if (!client || !request) return nullptr;
  hlvCountGate& gate = zqvCloudUdmSyncRequestGate();
  // Taken before the client becomes active, so waiting for a free slot is not covered by
  // keep-alive stamps. The code below has no early return, since each path must reach the leave
  // and the release.
  gate.acquire();
  zqvCloudUdmSyncCountSigned(client->counters[UDM_SYNC_COUNTER_MESSAGES_SENT]);
  zqvCloudUdmSyncActiveEnter(client);
  // A data piece has no sub-command of its own: its failures count as lost pieces.
  uint32_t op = hlvContainerIsSet(request, ZQV_SYNC_REQ_CLIENT_VERSION)
                    ? hlvContainerInternalGetUint(request, ZQV_SYNC_REQ_OP)
                    : uint32_t{ZQV_SYNC_OP_UPLOAD_FILE};
  HLV_CONTAINER* reply = nullptr;
  HLV_SSL* ssl = client->connection ? client->connection->ssl : nullptr;
  // Without a connection the loop is skipped: nothing is sent or waited for, and the call goes
  // straight to the time-out flag.
  for (int attempt = 1; attempt <= 3 && ssl; ++attempt) {
    // Stamped before each try, so a slow earlier try does not count against this one.
    zqvCloudUdmSyncStamp(client);
    ZQV_CLOUD_STATUS status = ZQV_CLOUD_STATUS_ERROR;
    reply = zqvCloudSendConGetCon(ssl, type, &status, nullptr, request);
    // Only a null answer counts as a failed try. An answer that carries an error status is
    // returned for the caller to judge.
    if (reply) break;
    // The wait follows every failed try, the third included, so with a wait of 1000 ms a call that
    // fails completely spends 3 s here besides its sends.
    hlvSleepMs(settingMs(HLV_SETTING_SYNC_CLIENT_REQUEST_RETRY_MS));
    zqvCloudUdmSyncCountSigned(client->counters[UDM_SYNC_COUNTER_MESSAGE_RETRIES]);
    zqvCloudUdmSyncCountFailure(client, op);
  }
  // The flag makes zqvCloudUdmSyncAborted return true, so one request that fails for good stops
  // the whole run.
  if (!reply && client->record)
    hlvContainerFlagSet2(client->record, UDM_TRANSFER_FLAGS_OID, ZQV_UDM_FLAG_TIMED_OUT);
  zqvCloudUdmSyncActiveLeave(client);
  if (reply) zqvCloudUdmSyncCountSigned(client->counters[UDM_SYNC_COUNTER_MESSAGES_RECEIVED]);
  gate.release();
  return reply;
}

bool zqvCloudUdmSyncAborted(UDM_SYNC_CLIENT* client) {
  if (!client || !client->record || !client->connection) return false;
  if (hlvSslIsAborted(client->connection->ssl)) return true;
  // Either flag alone is enough to stop the run.
  return hlvContainerIsFlagSet2(client->record, UDM_TRANSFER_FLAGS_OID, ZQV_UDM_FLAG_TIMED_OUT | ZQV_UDM_FLAG_DELETE) != 0;
}

void zqvCloudUdmSyncProgress(UDM_SYNC_CLIENT* client) {
  if (!client || !client->record) return;
  HLV_CONTAINER* record = client->record;
  zqvCloudUdmSyncStamp(client);
  uint64_t size = std::atomic_ref<uint64_t>(client->transferSize).load();
  hlvContainerSetUint64(record, UDM_TRANSFER_BYTES_TRANSFERRED,
                        static_cast<uint64_t>(std::atomic_ref<int64_t>(client->bytesMoved).load()));
  hlvContainerSetUint64(record, UDM_TRANSFER_TRANSFER_SIZE, size);
  hlvContainerSetUint64(record, UDM_TRANSFER_SOURCE_SIZE, size);
  hlvContainerSet(record, UDM_TRANSFER_CONNECT_TIME, client->connectMs);
  HLV_SSL* ssl = client->connection ? client->connection->ssl : nullptr;
  hlvContainerSet(record, UDM_TRANSFER_SEND_FAILURES, hlvSslSendFailures(ssl));
  hlvContainerSet(record, UDM_TRANSFER_READ_FAILURES, hlvSslReadFailures(ssl));
  zqvCloudTransferRateText(record);
  // Reports are at least the interval apart; the time of the last one is
  // the client's own counter, claimed by one thread at a time.
  auto last = std::atomic_ref<int32_t>(client->counters[UDM_SYNC_COUNTER_LAST_PROGRESS_TIME]);
  // The low bit is forced on because 0 means that no report was sent yet; a tick of 5000 becomes
  // 5001.
  auto now = static_cast<int32_t>(static_cast<uint32_t>(hlvTickMs64()) | 1u);
  int32_t seen = last.load();
  uint64_t intervalMs = hlvScaleMs(static_cast<uint64_t>(hlvSettingInt(HLV_SETTING_SYNC_CLIENT_PROGRESS_REPORT_MS)));
  // The first report goes out at once. With an interval of 15000 and a last report at 5001, a call
  // at 20001 is held back (difference 15000) and one at 20003 goes on.
  if (seen != 0 && static_cast<uint32_t>(now - seen) <= intervalMs) return;
  // Threads that read the same last time race here; the one that swaps in its own time sends, and
  // the others return.
  if (!last.compare_exchange_strong(seen, now)) return;
  sendSyncPortCommand(record, ZQV_UDM_COMMAND_PROGRESS);
}

void zqvCloudUdmSyncJobState(UDM_SYNC_CLIENT* client, uint32_t state, const char* json) {
  if (!client || !client->qid || !client->record) return;
  nlohmann::json object = nlohmann::json::object();
  if (json && *json) {
    // Parsing without exceptions turns bad text into a discarded value, which is not an object and
    // is replaced below.
    object = nlohmann::json::parse(json, nullptr, false);
    // An array or a number is dropped too, since setting a named key on it would throw.
    if (!object.is_object()) object = nlohmann::json::object();
  }
  // Set after parsing, so these two values win over keys of the same name in the caller's text.
  // {"sliceIndex": 2} with state 8 keeps its index and gains both keys.
  object["qid"] = client->qid;
  object["state"] = state;
  std::string text = object.dump(4);
  hlvContainerPtr message(hlvContainerJsonCreate(text.c_str()));
  std::string host = hlvContainerGetText(client->record, UDM_TRANSFER_SERVER_HOST);
  CLOUD_TRANSFER* connection = zqvCloudTransferOpen(host.c_str(), hlvSettingPort(HLV_SETTING_PORT_UDM_SYNC));
  if (!connection) return;
  ZQV_CLOUD_STATUS status = ZQV_CLOUD_STATUS_ERROR;
  HLV_CONTAINER* reply = zqvCloudSendConGetCon(connection->ssl, TARVELON_MSG_TYPE_CLOUD_UDM_SYNC_SERVER_JOB_STATS,
                                               &status, nullptr, message.get());
  // The answer is dropped unread and a failed report is not passed on, so reporting cannot fail
  // the run.
  hlvContainerFree(reply);
  zqvCloudTransferClose(connection);
}
