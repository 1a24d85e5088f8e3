// Roads C to F and the smart-sync question of roads B and E: the ones that
// go over the message connection or the UDM client.
#include <string>

#include "cloudapi/core/cloud_api.h"
#include "cloudapi/core/job_state.h"
#include "cloudapi/core/op_client.h"
#include "cloudapi/core/request_pattern.h"
#include "cloudapi/project_sync/profiles.h"
#include "cloudapi/udm/udm_client.h"
#include "cloudapi/upload/upload_manager.h"
#include "cloudapi/upload/upload_task.h"
#include "halvex/core/base64.h"
#include "halvex/core/log.h"
#include "halvex/core/store.h"
#include "halvex/files/files.h"
#include "halvex/util/json/json.h"
#include "halvex/util/text/strings.h"
#include "tarvelon/layouts/answer_records.h"
#include "tarvelon/layouts/udm_records.h"
#include "tarvelon/protocol/msg_types.h"
#include "tarvelon/request/request.h"

namespace {

constexpr uint32_t kSmartSyncOptions = 0x2016;  // the job upload's options, sizes not computed
constexpr uint32_t kSmartSyncType = 0;
constexpr uint32_t kAlreadySynchronised = 0x1000000;  // job Flags

// Copies the text into a string because the store it is fetched through ends with this function. A
// status without a text gives an empty string, so callers can format the result without a null
// check.
std::string statusText(ZQV_CLOUD_STATUS status) {
  CStore store;
  const char* text = zqvCloudStatusText(status, &store);
  return text ? text : "";
}

// The two statuses that mean "try again later" instead of "failed". Both the smart-sync question
// and the profile sync keep looping on these and give up on other errors, so a status added here
// is retried without a limit on rounds in zqvCloudUploadAskSmartSync.
bool folderBusy(ZQV_CLOUD_STATUS status) {
  return status == ZQV_CLOUD_STATUS_FOLDER_ALREADY_SYNCING || status == ZQV_CLOUD_STATUS_SYNC_ACCESS_DENIED;
}

// One smart-sync question on the handle, asked again while no answer comes
// (each miss but the last posts a failure event); 140 after the last miss.
ZQV_UPLOAD_SMART_ANSWER askOnce(HLV_SSL* ssl, const ZQV_UPLOAD_TASK& t) {
  // Stays as constructed until an answer arrives, so its default status is what the caller sees
  // when every try misses, or when the setting allows no tries.
  ZQV_UPLOAD_SMART_ANSWER result;
  uint32_t tries = static_cast<uint32_t>(hlvSettingInt(HLV_SETTING_CLOUDAPI_UPLOAD_SMART_TRIES));
  std::string wireFolder = zqvCloudUploadWireFolder(t);
  for (uint32_t i = 1; i <= tries; ++i) {
    // The question is built anew for each try and freed right after the send, whether or not an
    // answer came.
    HLV_CONTAINER* head = zqvCloudUploadSyncHead(t);
    auto status = static_cast<ZQV_CLOUD_STATUS>(0);
    HLV_CONTAINER* answer = zqvCloudSendConGetCon(ssl, TARVELON_MSG_TYPE_CLOUD_SMART_SYNC, &status, nullptr, head);
    hlvContainerFree(head);
    if (answer) {
      // Brings the answer to the sync-head layout before its fields are read. The texts are copied
      // into the result, so the container can be freed before returning.
      hlvContainerUpdateConInPlace(answer, tarvelonContainerUdmSyncHead);
      result.status = static_cast<ZQV_CLOUD_STATUS>(hlvContainerInternalGetUint(answer, UDM_SYNC_HEAD_STATUS));
      result.serverPath = hlvContainerGetText(answer, UDM_SYNC_HEAD_SERVER_PATH);
      result.userPath = hlvContainerGetText(answer, UDM_SYNC_HEAD_USER_PATH);
      hlvContainerFree(answer);
      return result;
    }
    // The last miss leaves without an event or a pause. With 3 tries the question goes out three
    // times, with two events and two pauses between them.
    if (i == tries) break;
    zqvCloudUploadEvent("Sync Failure ", "Project '%s' Error: %s", wireFolder.c_str(),
                        zqvCloudStatusName(ZQV_CLOUD_STATUS_CONNECTION_RETRY));
    zqvCloudUploadPause(HLV_SETTING_CLOUDAPI_UPLOAD_SMART_TRY_MS);
  }
  return result;
}

}  // namespace

// Repeats askOnce until the answer is final; each round gets its full number of tries again. The
// caller gets one of three results: OK with a server path (transfer there), OK with an empty path
// (nothing to transfer), or an error for which an event was already posted. Callers must therefore
// test the path as well as the status.
ZQV_UPLOAD_SMART_ANSWER zqvCloudUploadAskSmartSync(HLV_SSL* ssl, const ZQV_UPLOAD_TASK& t) {
  for (;;) {
    ZQV_UPLOAD_SMART_ANSWER answer = askOnce(ssl, t);
    // A disabled project upload is turned into success. Clearing the path is what tells the roads
    // to skip the transfer and still move the job on to the render queue.
    if (answer.status == ZQV_CLOUD_STATUS_PROJECT_UPLOAD_DISABLED) {
      answer.status = ZQV_CLOUD_STATUS_OK;
      answer.serverPath.clear();
      return answer;
    }
    if (answer.status == ZQV_CLOUD_STATUS_OK) {
      zqvCloudUploadLog(HLV_LOG_INFO, "SYNC: Uploading project '%s'...\n", answer.userPath.c_str());
      zqvCloudUploadLog(HLV_LOG_INFO, "SYNC: Upload list %s present\n", t.syncList.empty() ? "is not" : "is");
      return answer;
    }
    if (!folderBusy(answer.status)) {
      zqvCloudUploadEvent("Sync Failure ", "Project '%s' Error: %s", zqvCloudUploadWireFolder(t).c_str(),
                          zqvCloudStatusName(answer.status));
      return answer;
    }
    zqvCloudUploadPause(HLV_SETTING_CLOUDAPI_UPLOAD_BUSY_WAIT_MS);
    zqvCloudUploadLog(HLV_LOG_INFO, "Sync Delay: zqvCloudUdmClientTransfer() error '%s' !!!!\n",
                      statusText(answer.status).c_str());
  }
}

// Moves no data itself: it polls the project status until the farm holds the whole folder, then
// reports state 9. A poll that brings no status ends the wait with state 10, which is why the
// state starts as the error.
ZQV_UPLOAD_OUTCOME zqvCloudUploadRoadExternalSync(ZQV_UPLOAD_TASK& t) {
  // Measured once, before the first poll, and used as the target for all later ones.
  uint64_t size = hlvFolderSize(t.folder.c_str(), nullptr, nullptr);
  uint32_t state = ZQV_UPLOAD_JOB_STATE_RENDER_QUEUE_ERROR;
  for (bool first = true;; first = false) {
    // The first poll goes out at once; only the repeats wait.
    if (!first) zqvCloudUploadPause(HLV_SETTING_CLOUDAPI_UPLOAD_STATUS_POLL_MS);
    HLV_CONTAINER* status = zqvCloudSyncthingProjectStatus(t.host.c_str(), t.port, t.job);
    if (!status) break;
    // 100 percent alone is not enough, one of the two reported sizes must also equal the local
    // folder. For a folder of 5000 bytes, 100 percent with sizes 4000 and 5000 is complete, while
    // 100 percent with 4000 and 4000 polls again.
    bool complete = hlvContainerInternalGetUint(status, PROJECT_STATUS_PERCENT) == 100 &&
                    (hlvContainerGetUint64(status, PROJECT_STATUS_SIZE) == size ||
                     hlvContainerGetUint64(status, PROJECT_STATUS_SIZE2) == size);
    hlvContainerFree(status);
    if (complete) {
      state = ZQV_UPLOAD_JOB_STATE_RENDER_QUEUE;
      break;
    }
  }
  zqvCloudUploadReportState(t, state);
  return {ZQV_UPLOAD_END::kTail, state == ZQV_UPLOAD_JOB_STATE_RENDER_QUEUE};
}

namespace {

// Keeps syncing the profile while the folder is busy; the last status.
ZQV_CLOUD_STATUS syncProfile(ZQV_UPLOAD_TASK& t) {
  std::string profile = hlvContainerGetText(t.entry, ZQV_JOB_TRANSFER_SYNC_PROFILE);
  std::string folder = hlvContainerGetText(t.entry, ZQV_JOB_TRANSFER_PROJECT);
  for (;;) {
    ZQV_CLOUD_STATUS status = zqvCloudSyncProject(t.host.c_str(), t.port, t.cid.c_str(), t.uid.c_str(),
                                                  t.lid.c_str(), t.qid.c_str(), profile.c_str(), folder.c_str(),
                                                  nullptr);
    if (status == ZQV_CLOUD_STATUS_OK) return status;
    // Reporting state 2 after a failed round also asks whether to go on: if the report is not
    // accepted, the loop ends with the sync's own status, not the report's.
    if (zqvCloudUploadReportState(t, ZQV_UPLOAD_JOB_STATE_SYNCING) != ZQV_CLOUD_STATUS_OK) return status;
    zqvCloudUploadPause(HLV_SETTING_CLOUDAPI_UPLOAD_SYNC_RETRY_MS);
    // A missing profile is final and is not retried. The warning is written only when the
    // operation client count is not zero, and it carries that count.
    if (status == ZQV_CLOUD_STATUS_SYNC_PROFILE_NOT_FOUND) {
      if (uint32_t count = zqvCloudOpClientCount())
        zqvCloudUploadLog(HLV_LOG_WARN, "Project: %s Setting status to '%s'. OpSize: %u\n", t.folder.c_str(),
                          zqvCloudStatusName(status), count);
      return status;
    }
    if (!folderBusy(status)) return status;
  }
}

// Step 3 of road D: the project's differences reach the farm.
void syncDifferences(ZQV_UPLOAD_TASK& t, bool* succeeded) {
  ZQV_CLOUD_STATUS status = ZQV_CLOUD_STATUS_OK;
  // A job already marked as synchronised skips the transfer; the status keeps its initial OK, so
  // the job goes straight to state 9.
  if (!(t.jobFlags & kAlreadySynchronised)) {
    zqvCloudUploadReportState(t, ZQV_UPLOAD_JOB_STATE_SYNCING);
    if (t.flags & ZQV_UPLOAD_FLAG_ASPERA) {
      std::string target = hlvContainerGetText(t.entry, ZQV_JOB_TRANSFER_ASPERA_TARGET);
      zqvCloudUploadLog(HLV_LOG_INFO, "ASPERA: Uploading project differences '%s' to '%s'...\n", t.folder.c_str(),
                        target.c_str());
      status = zqvCloudUploadUdm(t, target.c_str());
      if (status != ZQV_CLOUD_STATUS_OK)
        zqvCloudUploadLog(HLV_LOG_ERROR, "zqvCloudUdmClientTransfer(2): %u %s %s\n", status, t.folder.c_str(),
                          hlvContainerGetText(t.entry, ZQV_JOB_TRANSFER_UDM_TARGET).c_str());
    } else {
      status = syncProfile(t);
    }
    if (status != ZQV_CLOUD_STATUS_OK) {
      std::string text = statusText(status);
      zqvCloudUploadEvent("Sync Update Failure", "SyncProfile:: %s : %s. Job Id: %s\n", zqvCloudStatusName(status),
                          text.c_str(), t.jobId.c_str());
      zqvCloudUploadLog(HLV_LOG_ERROR, "SyncProfile:: %s : %s. Job Id: %s\n", zqvCloudStatusName(status),
                        text.c_str(), t.jobId.c_str());
    }
  }
  *succeeded = status == ZQV_CLOUD_STATUS_OK;
  zqvCloudUploadReportState(t, *succeeded ? ZQV_UPLOAD_JOB_STATE_RENDER_QUEUE : ZQV_UPLOAD_JOB_STATE_RENDER_QUEUE_ERROR);
}

}  // namespace

// Works in two stages: the caching flag first makes sure a sync profile exists, then exactly one
// branch brings the project over. Flags of 0x84 create the profile and then sync the differences;
// 0x80 alone creates it and then does the plain UDM upload.
ZQV_UPLOAD_OUTCOME zqvCloudUploadRoadSyncProfile(ZQV_UPLOAD_TASK& t) {
  bool caching = t.flags & ZQV_UPLOAD_FLAG_CACHING;
  zqvCloudUploadLog(HLV_LOG_INFO, "Project: %s caching status: %s ....\n", t.entryJobId.c_str(),
                    caching ? "Yes" : "No");
  if (caching) {
    zqvCloudUploadLog(HLV_LOG_INFO, "Syncing project: %s ....\n", t.folder.c_str());
    zqvCloudUploadReportState(t, ZQV_UPLOAD_JOB_STATE_UPLOADING);
    ZQV_CLOUD_STATUS status = zqvCloudSyncCreate(t.host.c_str(), t.port, t.cid.c_str(), t.uid.c_str(), t.lid.c_str(),
                                                 t.qid.c_str(), t.folder.c_str(), 0, nullptr, 1);
    // A folder already synced or a profile that already exists serves as well as a new one, so a
    // job sent again passes this step. Other errors end the road before anything is transferred.
    if (status != ZQV_CLOUD_STATUS_OK && status != ZQV_CLOUD_STATUS_FOLDER_ALREADY_SYNCED &&
        status != ZQV_CLOUD_STATUS_SYNC_PROFILE_EXISTS) {
      std::string text = statusText(status);
      zqvCloudUploadEvent("Sync Creation Failure", "SyncCreate:: %s : %s\n", zqvCloudStatusName(status), text.c_str());
      zqvCloudUploadLog(HLV_LOG_ERROR, "SyncCreate:: %s : %s\n", zqvCloudStatusName(status), text.c_str());
      return {ZQV_UPLOAD_END::kTail, false};
    }
  }
  bool succeeded = false;
  // The sync flag is tested before the "nothing to upload" flags and wins over them: 0x104 still
  // syncs the differences.
  if (t.flags & ZQV_UPLOAD_FLAG_SYNC) {
    syncDifferences(t, &succeeded);
  } else if (t.flags & (ZQV_UPLOAD_FLAG_NOTHING | ZQV_UPLOAD_FLAG_NOTHING_TOO)) {
    zqvCloudUploadReportState(t, ZQV_UPLOAD_JOB_STATE_RENDER_QUEUE);
    succeeded = true;
  } else {
    std::string target = hlvContainerGetText(t.entry, ZQV_JOB_TRANSFER_UDM_TARGET);
    ZQV_CLOUD_STATUS status = zqvCloudUploadUdm(t, target.c_str());
    if (status != ZQV_CLOUD_STATUS_OK)
      zqvCloudUploadLog(HLV_LOG_ERROR, "zqvCloudUdmClientTransfer(3): %u %s %s\n", status, t.folder.c_str(),
                        target.c_str());
    succeeded = status == ZQV_CLOUD_STATUS_OK;
  }
  return {ZQV_UPLOAD_END::kTail, succeeded};
}

ZQV_UPLOAD_OUTCOME zqvCloudUploadRoadSmartSync(ZQV_UPLOAD_TASK& t) {
  zqvCloudUploadReportState(t, ZQV_UPLOAD_JOB_STATE_UPLOADING);
  // One connection carries both the question and the transfer, so the handle has to live until the
  // transfer returns.
  zqv_request::Handle handle(t.host.c_str(), t.port);
  if (!handle) return {ZQV_UPLOAD_END::kTail, false};
  ZQV_UPLOAD_SMART_ANSWER answer = zqvCloudUploadAskSmartSync(handle.ssl(), t);
  ZQV_CLOUD_STATUS status = answer.status;
  // With OK and an empty path the transfer is skipped and the status stays OK, so the job is
  // reported as ready to render.
  if (status == ZQV_CLOUD_STATUS_OK && !answer.serverPath.empty()) {
    // Holds the encoded list that the transfer reads through a plain pointer, so it must stay in
    // scope until that call is over.
    CStore store;
    const char* list = hlvBase64EncodeWide(hlvUtf8ToWide(t.syncList).c_str(), &store);
    // The server names the folder in its wire form; the disk reads "/".
    std::string source = answer.userPath;
    for (char& c : source)
      if (c == '\\') c = '/';
    status = zqvCloudUdmClientTransferSSL(handle.ssl(), ZQV_UDM_UPLOAD, kSmartSyncType, t.priority,
                                          hlvContainerGetText(t.entry, ZQV_JOB_TRANSFER_SYNC_PROFILE).c_str(),
                                          t.folder.c_str(), t.job, t.cid.c_str(), t.uid.c_str(), t.lid.c_str(),
                                          source.c_str(), answer.serverPath.c_str(), nullptr, nullptr, 0, list,
                                          kSmartSyncOptions);
    if (status != ZQV_CLOUD_STATUS_OK)
      zqvCloudUploadLog(HLV_LOG_INFO, "zqvCloudUdmClientTransfer() error '%s' !!!!\n", statusText(status).c_str());
  }
  if (status == ZQV_CLOUD_STATUS_OK) {
    zqvCloudUploadReportState(t, ZQV_UPLOAD_JOB_STATE_RENDER_QUEUE);
    return {ZQV_UPLOAD_END::kTail, true};
  }
  uint32_t limit = static_cast<uint32_t>(hlvSettingInt(HLV_SETTING_CLOUDAPI_UPLOAD_ATTEMPTS));
  // With a limit of 3, attempts 1 and 2 put the job back on the list and attempt 3 reports state
  // 10. A requeued job gets no error state, since a later task will try it again.
  if (t.attempts >= limit) {
    zqvCloudUploadReportState(t, ZQV_UPLOAD_JOB_STATE_RENDER_QUEUE_ERROR);
  } else {
    zqvCloudUploadLog(HLV_LOG_INFO, "Requeueing upload project: %s AttemptNo: %u....\n", t.entryJobId.c_str(),
                      t.attempts);
    zqvCloudUploadRequeue(t);
  }
  // This attempt counts as failed even when a copy of the entry was requeued.
  return {ZQV_UPLOAD_END::kTail, false};
}

// Chosen when neither the sync nor the caching flag is set, together with either the QUIC or the
// smart-sync flag. Flags of 0x10000 end here with kDone, flags of 0x2000 with kTail, provided no
// asio control is ready.
ZQV_UPLOAD_OUTCOME zqvCloudUploadRoadUdm(ZQV_UPLOAD_TASK& t) {
  std::string target = hlvContainerGetText(t.entry, ZQV_JOB_TRANSFER_UDM_TARGET);
  zqvCloudUploadLog(HLV_LOG_INFO, "SYNC: (no sync) Uploading project '%s'...\n", t.folder.c_str());
  ZQV_CLOUD_STATUS status = zqvCloudUploadUdm(t, target.c_str());
  if (status != ZQV_CLOUD_STATUS_OK)
    zqvCloudUploadLog(HLV_LOG_ERROR, "zqvCloudUdmClientTransfer(1): %u %s %s\n", status, t.folder.c_str(),
                      target.c_str());
  // Reached by the QUIC flag the road ends the operation only.
  bool quic = t.flags & ZQV_UPLOAD_FLAG_QUIC;
  return {quic ? ZQV_UPLOAD_END::kDone : ZQV_UPLOAD_END::kTail, status == ZQV_CLOUD_STATUS_OK};
}
