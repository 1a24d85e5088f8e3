// The analysis-transfer requests but the scene analysis (analysis_scene.cpp),
// the answer thread of the QUIC road and the upload progress reports.
#include "cloudapi/push/analysis_transfer.h"

#include <thread>

#include "cloudapi/core/requests_downloads.h"
#include "cloudapi/push/analysis_scene.h"
#include "cloudapi/push/push_log.h"
#include "cloudapi/push/quic_session.h"
#include "cloudapi/push/server_paths.h"
#include "cloudapi/quic/client/quic_client.h"
#include "cloudapi/sync/client/cas_upload.h"
#include "cloudapi/sync/sync_upload.h"
#include "cloudapi/watch/job_queue_watch.h"
#include "halvex/container/container.h"
#include "halvex/core/clock.h"
#include "halvex/core/settings.h"
#include "halvex/util/text/keyed_log.h"
#include "tarvelon/protocol/status.h"
#include "tarvelon/request/request.h"
#include "tarvelon/transfer/transfer.h"

namespace {

std::string answerOf(const hlvJson& request) { return hlvJsonDump(request, 4); }

// A number member read as the JSON accessors do; 0 when absent.
int32_t optionalNumber(const hlvJson& request, const char* key) {
  return request.contains(key) ? hlvJsonGetInt(request, key) : 0;
}

std::string transferScene(const std::string& host, uint32_t port, hlvJson& request) {
  std::string local = hlvJsonGetStr(request, "userPath");
  // The path check stands first in the condition, so a refused path never reaches the upload.
  if (zqvCloudServerFileAllowed(hlvJsonGetStr(request, "cid"), hlvJsonGetStr(request, "kxd"), local,
                                "Analysis scene transfer") &&
      zqvCloudUdmSyncUploadFile(host.c_str(), port, local.c_str(), hlvJsonGetStr(request, "serverPath").c_str(),
                                nullptr, nullptr) == 1)
    request["status"] = true;
  return answerOf(request);
}

// Picks one of three roads: QUIC, then CAS, then the standard list upload. The number that road
// returns is what transferAssets reports as transferred.
uint64_t uploadAssets(const std::string& host, uint32_t port, hlvJson& request, hlvLogLines& lines) {
  int32_t useCas = optionalNumber(request, "useCas");
  int32_t useQuic = optionalNumber(request, "useQuic");
  int32_t useQuicCas = optionalNumber(request, "useQuicCas");
  std::string token = hlvJsonGetStr(request, "quicSessionToken");
  std::string cid = hlvJsonGetStr(request, "cid");
  // The callback gets this by address, so it must live until the upload returns. It holds copies
  // because the QUIC upload is handed the request itself.
  ZQV_CLOUD_ANALYSIS_PROGRESS progress{host, port, request.value("analysisProfileKey", hlvJson())};
  // The flag alone is not enough: with useQuic 1 but an empty token the choice falls to useCas.
  // useQuicCas only shapes the log line here; the whole request is handed on.
  if (useQuic && !token.empty()) {
    zqvCloudPushLog(HLV_LOG_INFO, "Analysys transfer request: Using QUIC TOKEN: %s : UseCas: %s\n",
                    zqvCloudTokenFingerprint(token).c_str(), useQuicCas ? "True" : "False");
    return zqvCloudUdmSyncQuicUpload(host, hlvSettingPort(HLV_SETTING_PORT_QUIC), token, request,
                                     zqvCloudAnalysisUploadProgress, &progress, &lines);
  }
  std::string list = hlvJsonGetStr(request, "syncList");
  std::string base = hlvJsonGetStr(request, "syncPath");
  if (useCas) {
    zqvCloudPushLog(HLV_LOG_INFO, "Analysys transfer request: Using CAS Upload\n");
    return zqvCloudUdmSyncCasUpload(host.c_str(), port, cid.c_str(), list.c_str(), base.c_str(),
                                    zqvCloudAnalysisUploadProgress, &progress, &lines);
  }
  zqvCloudPushLog(HLV_LOG_INFO, "Analysys transfer request: Using STANDARD Upload\n");
  // This road is given no callback, so it sends no progress reports, and it leaves lines empty.
  return zqvCloudUdmSyncListUpload(host.c_str(), port, list.c_str(), base.c_str(), nullptr, nullptr);
}

// Works in place: the request is both the input of the upload and the answer. Unless both list
// members are there it goes back unchanged.
std::string transferAssets(const std::string& host, uint32_t port, hlvJson& request) {
  if (!request.contains("syncList") || !request.contains("syncPath")) return answerOf(request);
  request["operation"] = "analysysAssets";
  request["qfaDataType"] = 6;
  request["server"] = host;
  request["portNo"] = port;
  zqvCloudPushLogBlock("Analysis transfer request from server", request);
  // The list names local files: only those below the account's folders go.
  request["syncList"] = zqvCloudServerSyncList(hlvJsonGetStr(request, "cid"), hlvJsonGetStr(request, "kxd"),
                                               hlvJsonGetStr(request, "syncList"), "Analysis asset transfer");
  hlvLogLines lines;
  uint64_t transferred = uploadAssets(host, port, request, lines);
  zqvCloudPushLog(HLV_LOG_INFO, "Analysys transfer request: Number of file transferred: %u\n",
                  static_cast<unsigned>(transferred));
  request["status"] = true;
  // The request is about to become the answer, so the list is taken out once the upload no longer
  // needs it.
  request.erase("syncList");
  request["numTransferred"] = transferred;
  request["msgLogger"] = hlvLogLinesText(&lines);
  return answerOf(request);
}

std::string archiveImageDownload(const std::string& host, uint32_t port, hlvJson& request) {
  std::string missing;
  // Collects the missing names before refusing: without lid and jobId the answer says "Missing
  // fields: lid,jobId".
  for (const char* key : {"cid", "kxd", "lid", "jobId", "serverPathList", "outputDir"})
    if (!request.contains(key)) missing += (missing.empty() ? "" : ",") + std::string(key);
  if (!missing.empty()) {
    request["status"] = false;
    request["statusDesc"] = "Missing fields: " + missing;
    return answerOf(request);
  }
  std::string cid = hlvJsonGetStr(request, "cid"), kxd = hlvJsonGetStr(request, "kxd");
  // The download further down gets the folder returned here, not the outputDir text of the
  // request; an empty one means refused.
  std::string folder = zqvCloudServerFolder(cid, kxd, hlvJsonGetStr(request, "outputDir"), "Archive image download");
  if (folder.empty()) {
    request["status"] = false;
    request["statusDesc"] = "Output folder not allowed";
    return answerOf(request);
  }
  ZQV_CLOUD_STATUS result = zqvCloudUdmDownloadList(
      host.c_str(), port, cid.c_str(), kxd.c_str(), hlvJsonGetStr(request, "lid").c_str(),
      hlvJsonGetStr(request, "jobId").c_str(), hlvJsonGetStr(request, "serverPathList").c_str(), folder.c_str());
  request["status"] = result == 1;
  request["statusDesc"] = zqvCloudStatusName(result);
  return answerOf(request);
}

// Returns "" whether or not a record is found, so the QUIC road posts nothing and the push channel
// hands the container to its fallback callback, if it has one.
std::string jobUpdated(hlvJson& request) {
  _CLOUD_DOWNLOAD_MANAGER_INFO* record =
      zqvCloudFindDownloadManager(hlvJsonGetStr(request, "cid").c_str(), hlvJsonGetStr(request, "kxd").c_str());
  if (record) {
    request["status"] = true;
    // The check gets a thread of its own, so the one that delivered the request can go on at once.
    std::thread([record] { zqvCloudJobQueueCheck(record, 0); }).detach();
  }
  return "";
}

}  // namespace

// Dispatches on the text member "request". A value that is no object, lacks that text or names an
// unknown operation gives "", which both callers take as no answer.
std::string zqvCloudAnalysisTransferHandler(const std::string& host, uint32_t port, hlvJson& request) {
  if (!request.is_object()) return "";
  auto kind = request.find("request");
  if (kind == request.end() || !kind->is_string()) return "";
  const std::string name = kind->get<std::string>();
  if (name == "echo") return answerOf(request);
  if (name == "analysisTransferScene") return transferScene(host, port, request);
  if (name == "analysisTransferAssets") return transferAssets(host, port, request);
  if (name == "archiveImageDownload") return archiveImageDownload(host, port, request);
  if (name == "jobUpdated") return jobUpdated(request);
  if (name == "analyseScene") return zqvCloudAnalyseScene(request);
  return "";
}

void zqvCloudAnalysisAnswerThread(const std::string& sessionToken, const std::string& host, uint32_t port,
                                  const std::string& requestText) {
  std::string answer;
  // The accessors raise on a member of the wrong type. An exception leaving a thread's body would
  // end the process, so it is logged here and the request stays unanswered.
  try {
    hlvJson request = hlvJsonParse(requestText);
    answer = zqvCloudAnalysisTransferHandler(host, port, request);
  } catch (const std::exception& error) {
    zqvCloudPushLog(HLV_LOG_ERROR, "Analysys Operation: request failed: %s\n", error.what());
    return;
  }
  if (answer.empty()) return;
  hlvJson parsed = hlvJsonParse(answer);
  if (parsed.is_null()) return;
  // The session is looked up only now, since the request may have run for long. The shared pointer
  // keeps the client alive during the post.
  if (std::shared_ptr<hlvMsQuicClient> client = zqvCloudQuicFindClient(sessionToken.c_str()))
    client->postJson(TARVELON_MSG_TYPE_CLOUD_ANALYSIS_OPERATION, parsed);
}

namespace {

// Whether a report is due now: the first of the process, one at least the
// interval after the last one sent, and every final one.
bool progressDue(uint64_t done, uint64_t total) {
  // One state for all uploads of the process, guarded because callbacks come from several workers.
  // Uploads running at once share the interval, so a report of one can hold back another's.
  static std::mutex mutex;
  static uint64_t lastSent = 0;
  static bool sentAny = false;
  std::lock_guard<std::mutex> lock(mutex);
  uint64_t now = hlvTickMs64();
  uint64_t interval = hlvScaleMs(static_cast<uint64_t>(hlvSettingInt(HLV_SETTING_CLOUDAPI_ANALYSIS_PROGRESS_MS)));
  // With an interval of 5000 and the last report at tick 10000, one at 14999 is dropped and one at
  // 15000 goes out. When done equals total the interval does not matter.
  if (sentAny && done != total && now - lastSent < interval) return false;
  sentAny = true;
  lastSent = now;
  return true;
}

}  // namespace

void zqvCloudAnalysisUploadProgress(uint64_t done, uint64_t total, void* user) {
  const auto* target = static_cast<const ZQV_CLOUD_ANALYSIS_PROGRESS*>(user);
  // progressDue records a report as sent when it returns true, so the null test must come first. A
  // connection that then fails to open still uses up the interval.
  if (!target || !progressDue(done, total)) return;
  // Two numbers of 20 digits and the fixed text need 63 bytes with the terminator, so the text is
  // not cut.
  char status[96];
  std::snprintf(status, sizeof status, "Transferred %llu of %llu bytes", static_cast<unsigned long long>(done),
                static_cast<unsigned long long>(total));
  // The percentage is cut, not rounded: 2 of 3 bytes give 66. A total of 0 gives 0 instead of a
  // division by zero.
  hlvJson report = {{"operation", "analysisUploadProgress"},
                    {"analysisProfileKey", target->analysisProfileKey},
                    {"pctComplete", total ? static_cast<uint64_t>(static_cast<double>(done) / total * 100) : 0},
                    {"currentBytes", done},
                    {"totalBytes", total},
                    {"status", status}};
  CLOUD_TRANSFER* connection = zqvCloudTransferOpen(target->server.c_str(), target->port);
  if (!connection) return;
  HLV_CONTAINER* message = hlvContainerJsonCreate(hlvJsonDump(report, -1).c_str());
  HLV_CONTAINER* answer =
      zqvCloudSendConGetCon(connection->ssl, TARVELON_MSG_TYPE_CLOUD_ANALYSIS_OPERATION, nullptr, nullptr, message);
  hlvContainerFree(answer);
  hlvContainerFree(message);
  zqvCloudTransferClose(connection);
}
