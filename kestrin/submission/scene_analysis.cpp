/*
 * Runs one scene's exchange with the farm from start to end on a worker thread. run() copies the
 * session values, builds the "create" object and passes it to exchange(), which keeps one
 * connection open for the create and the final message. During the upload
 * sceneAnalysisUploadProgress is called back with the worker and reads its host_, port_ and
 * profileKey_, so those are set before the upload begins. Each failure simply returns, and run()
 * still emits its closing signal.
 */
#include "kestrin/submission/scene_analysis.h"

#include <QMutexLocker>

#include "cloudapi/sync/sync_upload.h"
#include "halvex/container/container.h"
#include "kestrin/shell/session/shell_values.h"
#include "tarvelon/protocol/msg_types.h"
#include "tarvelon/request/request.h"
#include "tarvelon/transfer/transfer.h"

namespace {

constexpr int kClientType = 0, kPlatformOs = 1;

struct SessionCopy {
  ShellSessionRef session;
  std::string cid, uid;
};

// Takes the session and both ids under a single lock, so the ids cannot change between the two
// reads.
SessionCopy sessionCopy() {
  QMutexLocker locked(&g_sessionValuesLock);
  return {g_cloudSession.share(), g_sessionCid.toStdString(), g_sessionUid.toStdString()};
}

// A missing member and one of another type both give an empty string: for {"path": 5} the result
// for "path" is "".
std::string textMember(const hlvJson& object, const char* name) {
  auto found = object.find(name);
  return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// Sends the object as an analysis operation over the handle; the answer's
// text parsed (null without one).
hlvJson sendOperation(CLOUD_TRANSFER* handle, const hlvJson& object) {
  HLV_CONTAINER* request = hlvContainerJsonCreate(hlvJsonDump(object, 4).c_str());
  if (!request) return nullptr;
  ZQV_CLOUD_STATUS status = ZQV_CLOUD_STATUS_ERROR;
  HLV_CONTAINER* answer =
      zqvCloudSendConGetCon(handle->ssl, TARVELON_MSG_TYPE_CLOUD_ANALYSIS_OPERATION, &status, nullptr, request);
  hlvContainerFree(request);
  if (!answer) return nullptr;
  const char* text = hlvContainerJsonGet(answer);
  // Parsed while the answer still exists, as the text is read from that container.
  hlvJson parsed = text ? hlvJsonParse(text) : hlvJson();
  hlvContainerFree(answer);
  return parsed;
}

// Lets exchange() and the progress report return at any point with the connection closed;
// unique_ptr does not call it for a null handle.
struct TransferCloser {
  void operator()(CLOUD_TRANSFER* handle) const { zqvCloudTransferClose(handle); }
};
using TransferPtr = std::unique_ptr<CLOUD_TRANSFER, TransferCloser>;

// Needs the integer 1 and a non-empty key: {"status": 1, "key": "k"} passes, while "status": "1"
// or an empty key does not.
bool accepted(const hlvJson& answer) {
  if (!answer.is_object()) return false;
  auto status = answer.find("status"), key = answer.find("key");
  return status != answer.end() && key != answer.end() && status->is_number_integer() && *status == 1 &&
         key->is_string() && !key->get<std::string>().empty();
}

}  // namespace

// Only "templateId" is required; a missing "appProfile" or "path" is sent as an empty string.
hlvJson sceneAnalysisCreateObject(const QString& requestText, const std::string& cid, const std::string& uid) {
  const hlvJson request = hlvJsonParse(requestText.toStdString());
  if (!request.is_object()) return nullptr;
  auto templateId = request.find("templateId");
  if (templateId == request.end() || !templateId->is_number_integer()) return nullptr;
  return {{"appProfile", textMember(request, "appProfile")},
          {"cid", cid},
          {"clientType", kClientType},
          {"operation", "create"},
          {"platformOs", kPlatformOs},
          {"templateId", *templateId},
          {"userId", uid},
          {"userPath", textMember(request, "path")}};
}

// run() uses this object's members, so they must outlive it.
SceneAnalysisSceneThread::~SceneAnalysisSceneThread() { wait(); }

void SceneAnalysisSceneThread::run() {
  const SessionCopy copy = sessionCopy();
  hlvJson create = sceneAnalysisCreateObject(requestText_, copy.cid, copy.uid);
  if (copy.session && !create.is_null()) {
    userPath_ = QString::fromStdString(create["userPath"].get<std::string>());
    exchange(copy.session->host, copy.session->port, std::move(create));
  }
  emit SceneAnalysisSceneSignal();
}

void SceneAnalysisSceneThread::exchange(const std::string& host, uint32_t port, hlvJson create) {
  host_ = host;
  port_ = port;
  TransferPtr handle(zqvCloudTransferOpen(host.c_str(), port));
  if (!handle) return;
  const hlvJson answer = sendOperation(handle.get(), create);
  if (!accepted(answer)) return;
  // Stored before the upload because each progress report sends it.
  profileKey_ = answer["key"].get<std::string>();
  // The farm names where the file goes, never which file: it may only
  // confirm the one the user dropped.
  const std::string userPath = userPath_.toStdString();
  // textMember gives "" for a missing "userPath", so without the empty test a request with no path
  // would match an answer that names none.
  if (userPath.empty() || textMember(answer, "userPath") != userPath) return;
  const std::string serverPath = textMember(answer, "serverPath");
  if (!zqvCloudUdmSyncUploadFile(host.c_str(), port, userPath.c_str(), serverPath.c_str(),
                                 sceneAnalysisUploadProgress, this))
    return;
  // Reuses the create object, so its other members are sent again unchanged. "pct" is a string
  // here, while the progress reports send an integer.
  create["operation"] = "transferComplete";
  create["analysisProfileKey"] = profileKey_;
  create["pct"] = "100";
  sendOperation(handle.get(), create);
}

void sceneAnalysisUploadProgress(uint64_t sent, uint64_t total, void* user) {
  auto* worker = static_cast<SceneAnalysisSceneThread*>(user);
  if (!worker) return;
  // Truncates: 50 of 200 gives 25, and 199 of 200 gives 99. A total of 0 gives 0 and avoids the
  // division.
  const int pct = total == 0 ? 0 : static_cast<int>(static_cast<double>(sent) / static_cast<double>(total) * 100.0);
  // Emitted before connecting, so the window gets its percentage even when the farm cannot be
  // reached.
  emit worker->SceneAnalysisTransferPctSignal(pct);
  TransferPtr handle(zqvCloudTransferOpenOnce(worker->host_.c_str(), worker->port_));
  if (!handle) return;
  sendOperation(handle.get(), {{"analysisProfileKey", worker->profileKey_}, {"operation", "transferPct"}, {"pct", pct}});
}
