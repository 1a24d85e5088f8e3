// Road A: the QUIC content-addressed project upload. The server names the
// folder (459 as a binary request), the QUIC-upload dispatcher runs the
// upload, and the job's state goes back as POST_JSON 255.
#include <memory>

#include "cloudapi/core/op_client.h"
#include "cloudapi/core/work_dispatchers.h"
#include "cloudapi/push/quic_session.h"
#include "cloudapi/quic/client/quic_client.h"
#include "cloudapi/upload/upload_manager.h"
#include "cloudapi/upload/upload_task.h"
#include "halvex/core/log.h"
#include "halvex/core/settings.h"
#include "halvex/util/json/json.h"
#include "tarvelon/layouts/udm_records.h"

namespace {

std::shared_ptr<hlvMsQuicClient> connect(const ZQV_UPLOAD_TASK& t) {
  uint16_t port = hlvSettingPort(HLV_SETTING_PORT_QUIC);
  hlvMsQuicClient* client = nullptr;
  if (t.flags & ZQV_UPLOAD_FLAG_QUIC_USER)
    client = hlvMsQuicConnectUser(t.host, port, hlvContainerGetText(t.entry, ZQV_JOB_TRANSFER_STUDIO),
                                  hlvContainerGetText(t.entry, ZQV_JOB_TRANSFER_USER_NAME),
                                  hlvContainerGetText(t.entry, ZQV_JOB_TRANSFER_PASSWORD));
  else
    client = hlvMsQuicConnectSession(t.host, port, hlvContainerGetText(t.entry, ZQV_JOB_TRANSFER_SESSION_TOKEN),
                                     hlvJson::object());
  if (!client) return nullptr;
  return std::shared_ptr<hlvMsQuicClient>(client, [](hlvMsQuicClient* c) { hlvMsQuicClose(c); });
}

void postState(hlvMsQuicClient& client, const ZQV_UPLOAD_TASK& t, uint32_t state) {
  client.postJson(TARVELON_MSG_TYPE_CLOUD_CHANGE_JOB_STATE, hlvJson{{"qid", t.qid}, {"state", state}});
}

// The upload itself on the dispatcher; true when every usable entry of the
// list reached the farm (uploaded or already held) and the server did not
// cancel the job.
bool uploadProject(const std::shared_ptr<hlvMsQuicClient>& client, const ZQV_UPLOAD_TASK& t,
                   const std::string& serverPath) {
  bool cas = t.flags & ZQV_UPLOAD_FLAG_CAS;
  std::string token = hlvContainerGetText(t.entry, ZQV_JOB_TRANSFER_SESSION_TOKEN);
  zqvCloudUploadLog(HLV_LOG_INFO, "Quic upload: Using QUIC TOKEN: %s : UseCas: %s : ServerPath: %s\n",
                    zqvCloudTokenFingerprint(token).c_str(), cas ? "True" : "False", serverPath.c_str());
  if (HLV_LOG* log = zqvCloudLog()) hlvLogPrintBlock(log, HLV_LOG_INFO, "Quic upload synclist", t.syncList.c_str());
  hlvJson request = {{"operation", "projectUpload"}, {"qfaDataType", 1},  {"cid", t.cid},
                     {"qid", t.qid},                 {"kxd", t.uid},      {"jobId", t.jobId},
                     {"syncList", t.syncList},       {"serverPath", serverPath}, {"casEnable", cas}};
  std::call_once(zqvCloudUploadQuicDispatcherOnce(),
                 [] { zqvCloudUploadQuicDispatcher().registerHandler(0, zqvCloudUploadQuicTaskHandler); });
  auto task = std::make_shared<CloudUploadQuicTask>();
  task->client = client;
  task->request = hlvJsonDump(request, 4);
  zqvCloudUploadQuicDispatcher().post(0, task);
  task->wait();
  zqvCloudUploadLog(HLV_LOG_INFO, "Quic upload: Num transferred: %zu\n", static_cast<size_t>(task->transferred));
  std::lock_guard<std::mutex> lock(task->mutex);
  return !task->cancelled && task->transferred >= task->usableEntries;
}

}  // namespace

ZQV_UPLOAD_OUTCOME zqvCloudUploadRoadQuic(ZQV_UPLOAD_TASK& t) {
  std::shared_ptr<hlvMsQuicClient> client = connect(t);
  if (!client) return {ZQV_UPLOAD_END::kDone, false};
  postState(*client, t, ZQV_UPLOAD_JOB_STATE_UPLOADING);
  HLV_CONTAINER* head = zqvCloudUploadSyncHead(t);
  std::shared_ptr<HLV_CONTAINER> answer =
      hlvMsQuicSendContainer(client.get(), TARVELON_MSG_TYPE_CLOUD_SMART_SYNC, head);
  hlvContainerFree(head);
  bool succeeded = false;
  if (answer) {
    hlvContainerUpdateConInPlace(answer.get(), tarvelonContainerUdmSyncHead);
    // 150 (project upload disabled) and every other status end in state 10.
    if (hlvContainerInternalGetUint(answer.get(), UDM_SYNC_HEAD_STATUS) == ZQV_CLOUD_STATUS_OK)
      succeeded = uploadProject(client, t, hlvContainerGetText(answer.get(), UDM_SYNC_HEAD_SERVER_PATH));
  }
  // Without an answer nothing was uploaded: the job cannot render.
  postState(*client, t, succeeded ? ZQV_UPLOAD_JOB_STATE_RENDER_QUEUE : ZQV_UPLOAD_JOB_STATE_RENDER_QUEUE_ERROR);
  client.reset();
  return {ZQV_UPLOAD_END::kTail, succeeded};
}
