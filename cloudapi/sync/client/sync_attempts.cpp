// Upload attempts of the folder-sync client: tries within UDM attempts,
// INIT and the pipeline threads of each try, the retry decision and the end
// of the record.
#include <string>

#include "cloudapi/core/cloud_api.h"
#include "cloudapi/core/requests_jobs.h"
#include "cloudapi/sync/client/sync_run.h"
#include "cloudapi/udm/udm_client.h"
#include "cloudapi/udm/udm_engine.h"
#include "cloudapi/udm/udm_stream.h"
#include "halvex/container/container.h"
#include "halvex/core/log.h"
#include "halvex/core/settings.h"
#include "halvex/core/text_log.h"
#include "halvex/core/thread.h"
#include "halvex/util/sqlite/sqlite.h"
#include "tarvelon/layouts/cloud_job.h"
#include "tarvelon/layouts/udm_records.h"
#include "tarvelon/protocol/msg_types.h"

namespace {

const char* yesNo(bool value) { return value ? "Yes" : "No"; }

uint32_t errorCount(HLV_CONTAINER* record) { return hlvContainerInternalGetUint(record, UDM_TRANSFER_ERROR_COUNT); }

bool timedOut(HLV_CONTAINER* record) {
  return hlvContainerIsFlagSet2(record, UDM_TRANSFER_FLAGS_OID, ZQV_UDM_FLAG_TIMED_OUT) != 0;
}

void writeLogHeader(UDM_SYNC_CLIENT* client, uint32_t tries, uint32_t errors) {
  HLV_TEXT_LOG* log = client->attemptLog;
  HLV_CONTAINER* record = client->record;
  hlvTextLogPrint(log, "------------------------------------------------------------\n");
  hlvTextLogPrint(log, "Sync Protocol Version    : %s\n", "5.04");
  hlvTextLogPrint(log, "UDM attempt              : %u of %u, Timeout: %s\n", errorCount(record),
                  ZQV_SYNC_UDM_ATTEMPTS, yesNo(timedOut(record)));
  hlvTextLogPrint(log, "Upload attempt           : %u of %u\n", tries, ZQV_SYNC_UPLOAD_TRIES);
  hlvTextLogPrint(log, "Upload errors            : %u\n", errors);
  hlvTextLogPrint(log, "Support file packing     : %s\n", yesNo(client->packingSupported));
  if (client->packingSupported) {
    hlvTextLogPrint(log, "File packing size (mb)   : %u\n", client->packSizeMiB);
    hlvTextLogPrint(log, "File packing compression : %s\n", yesNo(client->packCompression));
    hlvTextLogPrint(log, "File packing thread pct  : %u%%\n", client->threadPercent);
  }
  hlvTextLogPrint(log, "Uploading project        : Local path '%s' Server path: '%s'\n",
                  client->localPath ? client->localPath : "", client->serverPath ? client->serverPath : "");
  hlvTextLogPrint(log, "Client database          : Size: %u  \n",
                  static_cast<uint32_t>(hlvSqliteTableCount(zqvCloudUdmSyncTable())));
  hlvTextLogPrint(log, "\n");
}

void takeServerOptions(UDM_SYNC_CLIENT* client, HLV_CONTAINER* reply) {
  client->packingSupported = hlvContainerIsFlagSet2(reply, ZQV_SYNC_REQ_FLAGS, ZQV_SYNC_REPLY_FLAG_PACKING) ? 1 : 0;
  client->packCompression = hlvContainerIsFlagSet2(reply, ZQV_SYNC_REQ_FLAGS, ZQV_SYNC_REPLY_FLAG_COMPRESS) ? 1 : 0;
  client->packSizeMiB = hlvContainerInternalGetUint(reply, ZQV_SYNC_REQ_PACK_SIZE_MIB);
  client->threadPercent = hlvContainerInternalGetUint(reply, ZQV_SYNC_REQ_THREAD_PERCENT);
  client->serverVersion = hlvContainerInternalGetUint(reply, ZQV_SYNC_REQ_SERVER_VERSION);
}

// The three pipeline threads of one try, joined.
void runPipeline(UDM_SYNC_CLIENT* client) {
  struct Body {
    const char* name;
    HLV_THREAD_PROC proc;
  };
  const Body bodies[] = {
      {"PTHREAD_CAPI_UDM_SYNC_CLIENT_UPLOAD_SCAN", zqvCloudUdmSyncScanThread},
      {"PTHREAD_CAPI_UDM_SYNC_CLIENT_UPLOAD_CHECK", zqvCloudUdmSyncUploadCheckThread},
      {"PTHREAD_CAPI_UDM_SYNC_CLIENT_UPLOAD_SEND", zqvCloudUdmSyncUploadSendThread},
  };
  HLV_THREAD* threads[3] = {};
  for (size_t i = 0; i < 3; ++i) hlvThreadCreate(&threads[i], bodies[i].name, nullptr, bodies[i].proc, client);
  for (HLV_THREAD* thread : threads)
    if (thread) hlvThreadJoin(thread, nullptr);
  zqvCloudUdmSyncRemoveUnsentPacks(client);
}

// What one try ended with.
struct TryResult {
  bool clientMade = false;
  uint32_t initStatus = 0;  // 0: INIT got no reply
  bool retry = false;
  uint32_t networkErrors = 0;
};

TryResult runTry(HLV_CONTAINER* record, HLV_LIST* const* prepared, HLV_TEXT_LOG* log, uint32_t tries,
                 uint32_t errors) {
  TryResult result;
  UDM_SYNC_CLIENT* client = zqvCloudUdmSyncClientCreate(record, prepared);
  if (!client) return result;
  result.clientMade = true;
  client->attemptLog = log;
  HLV_CONTAINER* init = zqvCloudUdmSyncRequestCreate(client, ZQV_SYNC_OP_INIT);
  zqvCloudUdmSendCommand(record, ZQV_UDM_COMMAND_STARTED);
  if (hlvContainerInternalGetUint(record, UDM_TRANSFER_OPTIONS_OID) & ZQV_UDM_OPTION_NO_SIZES)
    hlvContainerFlagSet2(init, ZQV_SYNC_REQ_FLAGS, ZQV_SYNC_REQ_FLAG_PREPARED);
  hlvContainerSet(init, ZQV_SYNC_REQ_ATTEMPT, tries + ZQV_SYNC_UPLOAD_TRIES * errorCount(record));
  zqvCloudLogPrint(ZQV_CLOUD_CHANNEL_SYNC_CLNT, HLV_LOG_INFO, "Upload Initialize: %s %s\n",
                   client->qid ? client->qid : "", client->jobId ? client->jobId : "");
  HLV_CONTAINER* reply = zqvCloudUdmSyncRequest(client, TARVELON_MSG_TYPE_CLOUD_UDM_SYNC, init);
  hlvContainerFree(init);
  if (reply) {
    zqvCloudLogPrint(ZQV_CLOUD_CHANNEL_SYNC_CLNT, HLV_LOG_INFO, "Upload Creating client log: %s %s\n",
                     client->qid ? client->qid : "", client->jobId ? client->jobId : "");
    result.initStatus = zqvCloudUdmSyncReplyStatus(reply);
    if (result.initStatus == ZQV_CLOUD_STATUS_OK) {
      takeServerOptions(client, reply);
      writeLogHeader(client, tries, errors);
      runPipeline(client);
    }
    hlvContainerFree(reply);
  }
  int32_t* counters = client->counters;
  result.retry = zqvCloudUdmSyncTransferDetails(client) != 0 || counters[UDM_SYNC_COUNTER_CRC_ERRORS] != 0 ||
                 counters[UDM_SYNC_COUNTER_MESSAGES_RECEIVED] != counters[UDM_SYNC_COUNTER_MESSAGES_SENT];
  result.networkErrors = client->networkErrors;
  bool anotherTry = tries < ZQV_SYNC_UPLOAD_TRIES || errorCount(record) + 1 < ZQV_SYNC_UDM_ATTEMPTS;
  zqvCloudUdmSyncSummary(client, result.retry && anotherTry);
  zqvCloudUdmSyncClientFree(client);
  return result;
}

// The status a run that did not complete ends with.
uint32_t failingStatus(const TryResult& last) {
  if (!last.clientMade) return ZQV_CLOUD_STATUS_NO_CONNECTION;
  if (last.initStatus != 0 && last.initStatus != ZQV_CLOUD_STATUS_OK) return last.initStatus;
  return ZQV_CLOUD_STATUS_ERROR;
}

thread_local uint32_t t_failingStatus = ZQV_CLOUD_STATUS_OK;

}  // namespace

int zqvCloudUdmSyncUploadRun(HLV_CONTAINER* record, HLV_LIST* const* preparedLists) {
  t_failingStatus = ZQV_CLOUD_STATUS_ERROR;
  if (!record) return 0;
  HLV_TEXT_LOG* log = hlvTextLogCreate(zqvCloudUdmClientTempPath().c_str());
  bool completed = false;
  TryResult last;
  HLV_LIST* const* prepared = preparedLists;
  while (!completed && errorCount(record) < ZQV_SYNC_UDM_ATTEMPTS) {
    uint32_t errors = 0;
    bool nextAttempt = false;
    for (uint32_t tries = 0;;) {
      last = runTry(record, prepared, log, tries, errors);
      if (!last.clientMade) break;
      prepared = nullptr;  // the first client took the prepared lists
      if (!last.retry) {
        completed = last.initStatus == ZQV_CLOUD_STATUS_OK && !timedOut(record);
        nextAttempt = timedOut(record);
        break;
      }
      errors += last.networkErrors;
      if (++tries > ZQV_SYNC_UPLOAD_TRIES) {
        hlvContainerInc(record, UDM_TRANSFER_ERROR_COUNT);
        nextAttempt = true;
        break;
      }
    }
    if (!nextAttempt && last.clientMade) break;
  }
  if (errorCount(record) == ZQV_SYNC_UDM_ATTEMPTS) {
    std::string host = hlvContainerGetText(record, UDM_TRANSFER_SERVER_HOST);
    std::string qid = hlvContainerGetText(record, UDM_TRANSFER_USER_ID1);
    if (HLV_CONTAINER* job = hlvContainerBinaryGetCon(record, UDM_TRANSFER_JOB_RECORD)) {
      std::string jobQid = hlvContainerGetText(job, CLOUD_JOB_QID);
      if (!jobQid.empty()) qid = jobQid;
      hlvContainerFree(job);
    }
    char text[160];
    snprintf(text, sizeof text, "SYNC protocal upload: Maximuim transfer attempts '%u' reached !!\n",
             ZQV_SYNC_UDM_ATTEMPTS);
    zqvCloudJobEventMessage(host.c_str(), hlvSettingPort(HLV_SETTING_PORT_UDM_SYNC), 3, 29, qid.c_str(), text);
  }
  hlvTextLogDestroy(log);
  t_failingStatus = completed ? ZQV_CLOUD_STATUS_OK : failingStatus(last);
  return completed ? 1 : 0;
}

void zqvCloudUdmSyncUpload(HLV_CONTAINER* record) {
  if (!record) return;
  uint32_t start = zqvCloudUdmNow();
  zqvCloudUdmSyncDbOpen(1);
  HLV_LIST* const* prepared = nullptr;
  if (hlvContainerInternalGetUint(record, UDM_TRANSFER_OPTIONS_OID) & ZQV_UDM_OPTION_NO_SIZES)
    prepared = reinterpret_cast<HLV_LIST* const*>(hlvContainerGet(record, UDM_TRANSFER_CALLBACK_ARGUMENT));
  bool completed = zqvCloudUdmSyncUploadRun(record, prepared) == 1;
  zqvCloudUdmSyncFinish(record, start, completed ? uint32_t{ZQV_CLOUD_STATUS_OK} : t_failingStatus,
                        hlvContainerGetText(record, UDM_TRANSFER_TARGET_PATH), "Upload error");
}

void zqvCloudUdmSyncFinish(HLV_CONTAINER* record, uint32_t start, uint32_t status, const std::string& transferFile,
                           const char* cancelReason) {
  hlvContainerFlagClear2(record, UDM_TRANSFER_FLAGS_OID, ZQV_UDM_FLAG_STARTED | ZQV_UDM_FLAG_GRANTED);
  hlvContainerFlagSet2(record, UDM_TRANSFER_FLAGS_OID, ZQV_UDM_FLAG_DONE | ZQV_UDM_FLAG_DONE_SENT);
  hlvContainerSet(record, UDM_TRANSFER_TRANSFER_TIME, zqvCloudUdmNow() - start);
  hlvContainerSet(record, UDM_TRANSFER_LAST_STATUS, status);
  hlvContainerSet(record, UDM_TRANSFER_TRANSFER_FILE, transferFile.c_str());
  if (status == ZQV_CLOUD_STATUS_OK) {
    hlvContainerSet(record, UDM_TRANSFER_STATE_OID, uint32_t{ZQV_UDM_STATE_COMPLETE});
    zqvCloudUdmSendCommand(record, ZQV_UDM_COMMAND_COMPLETE);
    return;
  }
  // A run that did not get every file there must not read as done: the
  // record fails and is cancelled, so that supervision still finishes it.
  hlvContainerSet(record, UDM_TRANSFER_STATE_OID, uint32_t{ZQV_UDM_STATE_ERROR});
  zqvCloudUdmSendCommand(record, ZQV_UDM_COMMAND_FAILED);
  zqvCloudUdmCancelTransfer(record, cancelReason);
}
