// Road B: the asio project sync. The server names the folder (459 on the
// message connection), the account's asio transfer control syncs it, and
// the job's fate goes to the control as 564.
#include <string>

#include "cloudapi/asio_control/control.h"
#include "cloudapi/core/cloud_api.h"
#include "cloudapi/core/request_pattern.h"
#include "cloudapi/upload/upload_manager.h"
#include "cloudapi/upload/upload_task.h"
#include "halvex/util/json/json.h"
#include "halvex/util/text/strings.h"

namespace {

constexpr uint32_t kSyncServerMessage = 562;

// The control of the account (the task saw it ready).
std::shared_ptr<cloudAsioControl> controlOf(const std::string& kxd) {
  ZQV_CLOUD_ASIO_CONTROLS& controls = zqvCloudAsioControls();
  std::lock_guard<std::mutex> lock(controls.mutex);
  auto found = controls.controls.find(kxd);
  return found == controls.controls.end() ? nullptr : found->second;
}

std::string doubledQuotes(const std::string& text) {
  std::string out;
  for (char c : text) {
    out += c;
    if (c == '\'') out += '\'';
  }
  return out;
}

// The project sync on the control; its "syncListLog" through *log. False
// when the control could not run it.
bool asioSync(cloudAsioControl& control, const ZQV_UPLOAD_TASK& t, const std::string& serverPath, std::string* log) {
  std::string profile = hlvContainerGetText(t.entry, ZQV_JOB_TRANSFER_SYNC_PROFILE);
  hlvJson request = {{"syncProfile", profile},
                     {"syncList", t.syncList.empty() ? std::string("none") : t.syncList},
                     {"syncServerMsgId", kSyncServerMessage},
                     {"studioName", hlvContainerGetText(t.entry, ZQV_JOB_TRANSFER_STUDIO)},
                     {"username", t.userName},
                     {"cid", t.cid},
                     {"kxd", t.uid},
                     {"qid", t.qid},
                     {"jobId", t.jobId},
                     {"clientPath", t.folder},
                     {"serverPath", serverPath}};
  std::shared_ptr<cloudAsioControl::XferResult> result =
      control.startSync(hlvUtf8ToWide(t.folder), hlvUtf8ToWide(serverPath), 3, hlvJsonDump(request, 4));
  if (!result) return false;
  result->done.wait();
  hlvJson answer = hlvJsonParse(result->json);
  if (answer.is_object() && answer.contains("syncListLog")) *log = hlvJsonGetStr(answer, "syncListLog");
  control.post(TARVELON_MSG_TYPE_ASIO_SYNC_SET_STATE,
               hlvJsonDump(hlvJson{{"syncProfile", profile}, {"syncState", 0}}, 4));
  return result->success.load();
}

}  // namespace

ZQV_UPLOAD_OUTCOME zqvCloudUploadRoadAsioSync(ZQV_UPLOAD_TASK& t) {
  zqvCloudUploadReportState(t, ZQV_UPLOAD_JOB_STATE_UPLOADING);
  zqv_request::Handle handle(t.host.c_str(), t.port);
  std::shared_ptr<cloudAsioControl> control = controlOf(t.uid);
  if (!handle || !control) return {ZQV_UPLOAD_END::kDone, false};
  ZQV_UPLOAD_SMART_ANSWER answer = zqvCloudUploadAskSmartSync(handle.ssl(), t);
  bool succeeded = answer.status == ZQV_CLOUD_STATUS_OK;
  std::string log;
  // An answer of 150 has nothing to sync; a sync that did not run is no success.
  if (succeeded && !answer.serverPath.empty()) succeeded = asioSync(*control, t, answer.serverPath, &log);
  hlvJson action = succeeded ? hlvJson{{"action", "changeJobState"},
                                       {"qid", t.qid},
                                       {"syncListLog", doubledQuotes(log)},
                                       {"jobState", ZQV_UPLOAD_JOB_STATE_RENDER_QUEUE}}
                             : hlvJson{{"action", "cancelJob"}, {"qid", t.qid}, {"cancelReason", "Upload error"}};
  control->post(TARVELON_MSG_TYPE_ASIO_CLOUD_JOB_ACTION, hlvJsonDump(action, 4));
  return {ZQV_UPLOAD_END::kTail, succeeded};
}

