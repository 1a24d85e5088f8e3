// The server's operations over POST_JSON (code 596): slice downloads, job
// changes and trace-route requests; and the two dispatcher tasks.
#include <cstdio>

#include "cloudapi/core/cloud_api.h"
#include "cloudapi/core/trace_route_report.h"
#include "cloudapi/core/work_dispatchers.h"
#include "cloudapi/push/push_log.h"
#include "cloudapi/push/quic_session.h"
#include "cloudapi/push/server_paths.h"
#include "cloudapi/quic/client/quic_client.h"
#include "cloudapi/sync/client/cas_upload.h"
#include "cloudapi/watch/job_queue_watch.h"
#include "halvex/container/container.h"
#include "halvex/core/computer_name.h"
#include "halvex/core/settings.h"
#include "halvex/util/text/strings.h"
#include "halvex/util/text/keyed_log.h"
#include "tarvelon/layouts/cloud_job.h"

namespace {

uint32_t sliceRequestMs() { return static_cast<uint32_t>(hlvSettingInt(HLV_SETTING_CLOUDAPI_SLICE_REQUEST_MS)); }

// Runs on the client's I/O thread, so it only tests the session and queues a task; the worker
// looks the client up again by the token stored in the task.
void queueSliceDownload(const hlvJson& payload) {
  std::string token = hlvJsonGetStr(payload, "quicSessionToken");
  if (!zqvCloudQuicSessionOpen(token)) return;
  zqvCloudPushLogBlock("Slice download request from server", payload);
  // The once flag lets the handler be registered a single time, ahead of the first post; the key 0
  // must be the same here and in post().
  std::call_once(zqvCloudSliceDownloadDispatcherOnce(), [] {
    zqvCloudSliceDownloadDispatcher().registerHandler(0, zqvCloudSliceDownloadTaskHandler);
  });
  auto task = std::make_shared<CloudDownloadSliceTask>();
  task->request = hlvJsonDump(payload, 4);
  task->quicSessionToken = token;
  task->serverPath = hlvJsonGetStr(payload, "serverPath");
  task->userPath = hlvJsonGetStr(payload, "userPath");
  zqvCloudSliceDownloadDispatcher().post(0, std::move(task));
}

// Job changes are applied directly on the calling thread, unlike the other two operations. The CID
// picks the manager record, and an update whose CID has no record is dropped.
void updateJob(const hlvJson& payload) {
  zqvCloudPushLogBlock("Job status update from server", payload);
  std::string cid = hlvJsonGetStr(payload, "CID");
  _CLOUD_DOWNLOAD_MANAGER_INFO* record = zqvCloudFindDownloadManager(cid.c_str(), nullptr);
  if (!record) return;
  std::string qid = hlvJsonGetStr(payload, "QID");
  // The presence of the member decides, its value is not read. A cancel needs only the QID, so the
  // rest of the payload is not applied.
  if (payload.contains("cancelJob")) {
    zqvCloudWatchServerCancel(record, qid.c_str());
    return;
  }
  HLV_CONTAINER* job = hlvContainerFromJson(hlvJsonDump(payload, -1).c_str(), tarvelonContainerCloudJob);
  if (job) zqvCloudWatchServerUpdate(record, job);
}

}  // namespace

void zqvCloudQuicOperationHandler(uint32_t code, const hlvJson& payload, void*) {
  if (code != TARVELON_MSG_TYPE_QUIC_OPERATION || !payload.is_object()) return;
  auto operation = payload.find("operation");
  if (operation == payload.end() || !operation->is_string()) return;
  // get_ref gives a reference into the payload without a copy; it throws for any other type, so
  // the is_string test above has to come first.
  const std::string& name = operation->get_ref<const std::string&>();
  if (name == "downloadSlice") {
    queueSliceDownload(payload);
  } else if (name == "jobUpdate") {
    updateJob(payload);
  } else if (name == "traceRoute") {
    // The lambda takes the text by value, since the payload reference is good only until this
    // handler returns.
    std::string text = hlvJsonDump(payload, 4);
    zqvCloudPushWorkPost("Trace Route request", [text] { zqvCloudTraceRouteHandler(text); });
  }
}

// The route goes to the host this token's session was opened to, not to one named in the request.
// Each early return leaves the server without an answer.
void zqvCloudTraceRouteHandler(const std::string& requestText) {
  hlvJson request = hlvJsonParse(requestText);
  if (!request.is_object()) return;
  std::string token = hlvJsonGetStr(request, "sessionToken");
  std::string host = zqvCloudQuicSessionHost(token);
  std::shared_ptr<hlvMsQuicClient> client = zqvCloudQuicFindClient(token.c_str());
  if (host.empty() || !client) return;
  zqvCloudPushLogBlock("Trace Route request", request);
  // The stored report is dropped so that a fresh route is traced.
  std::string cached = zqvCloudConfigPath() + "/hlvTraceRoute_" + hlvSystemGetComputerName() + ".json";
  std::remove(cached.c_str());
  hlvJson report;
  if (hlvTraceRoute(host.c_str(), report) != 1) return;
  // The request itself becomes the answer: the server gets its own members back unchanged, with
  // the report added.
  request["traceInfo"] = report;
  zqvCloudPushLogBlock("Trace Route response", request);
  client->postJson(TARVELON_MSG_TYPE_QFA_TRACE_ROUTE, request);
}

// Order of the exchange: check the target folder, obtain a transfer id, download, post the totals,
// then report the transfer as done. The folder check comes first so that no transfer is opened for
// a refused path.
void zqvCloudSliceDownloadTaskHandler(std::shared_ptr<CloudDownloadSliceTask>& task) {
  hlvJson request = hlvJsonParse(task->request);
  if (!request.is_object()) return;
  // The task may have waited in the queue while its session closed, hence the new lookup. The
  // holder keeps the client alive for the whole download, which works on the raw pointer.
  std::shared_ptr<hlvMsQuicClient> client = zqvCloudQuicFindClient(task->quicSessionToken.c_str());
  if (!client) return;
  // The server names the local folder: only below the account's own.
  std::string folder = zqvCloudServerFolder(hlvJsonGetStr(request, "cid"), hlvJsonGetStr(request, "kxd"),
                                            task->userPath, "Slice download");
  if (folder.empty()) return;
  hlvJson transfer = {{"operation", "dirDownload"},
                      {"qid", hlvJsonGetStr(request, "qid")},
                      {"id", hlvJsonGetStr(request, "id")},
                      {"kxd", hlvJsonGetStr(request, "kxd")},
                      {"qfaTransport", 5},
                      {"qfaDataType", 2},
                      {"sliceIndex", hlvJsonGetUint64(request, "sliceIndex")},
                      {"fileCount", hlvJsonGetUint64(request, "fileCount")},
                      {"byteCount", hlvJsonGetUint64(request, "byteCount")}};
  hlvJson reply;
  // The tests depend on their order: contains() must precede the [] access, which on a non-const
  // JSON object would insert a missing member.
  if (!client->requestJson(TARVELON_MSG_TYPE_QUIC_OPERATION, transfer, reply, sliceRequestMs()) ||
      !reply.is_object() || !reply.contains("transferId") || !reply["transferId"].is_string()) {
    zqvCloudPushLog(HLV_LOG_ERROR, "Slice download: the farm's reply holds no transfer id: not fetched\n");
    return;
  }
  transfer["transferId"] = reply["transferId"];
  zqvCloudPushLogBlock("Slice download request", transfer);
  hlvMsQuicTransferStats stats;
  // From here the transfer JSON carries the id the server issued. What was fetched is learned from
  // stats alone.
  hlvMsQuicDownloadList(client.get(), TARVELON_MSG_TYPE_CLOUD_DOWNLOAD_SLICE, TARVELON_MSG_TYPE_QUIC_OPERATION,
                        hlvUtf8ToWide(task->serverPath), hlvUtf8ToWide(folder), transfer, &stats);
  zqvCloudPushLogBlock("Slice download stats", hlvMsQuicStatsJson(stats));
  // The totals are added to the server's original request, not to the transfer JSON, so the posted
  // message still holds every member the server sent.
  request["totalBytes"] = stats.totalBytes;
  request["seconds"] = stats.seconds;
  request["totalFiles"] = stats.totalFiles;
  client->postJson(TARVELON_MSG_TYPE_CLOUD_DOWNLOAD_SLICE, request);
  hlvJson done = {{"operation", "dirDownloadDone"}, {"transferId", transfer["transferId"]}};
  hlvJson ignored;
  // A failure to deliver the closing message must not leave the worker as an exception; the files
  // and totals are already dealt with.
  try {
    client->requestJson(TARVELON_MSG_TYPE_QUIC_OPERATION, done, ignored, sliceRequestMs());
  } catch (const std::exception&) {
    // The reply is not examined.
  }
}

// Without a client the run is skipped, yet done is still set, as the submitter would otherwise
// block in wait() forever.
void zqvCloudUploadQuicTaskHandler(std::shared_ptr<CloudUploadQuicTask>& task) {
  // The results gather in locals so that the mutex is not held during the upload, only for the
  // short handover below.
  uint64_t transferred = 0, usable = 0;
  bool cancelled = false;
  if (task->client) {
    hlvJson request = hlvJsonParse(task->request);
    hlvLogLines lines;
    zqvCloudCasUploadCounts counts;
    transferred = zqvCloudUdmSyncQuicUploadRun(task->client.get(), request, nullptr, nullptr, &lines, &counts);
    // Looked up after the run, in the same JSON object the run was given; presence alone counts as
    // cancelled.
    cancelled = request.is_object() && request.contains("cancelTransfer");
    usable = counts.usableEntries;
  }
  {
    std::lock_guard<std::mutex> lock(task->mutex);
    if (task->client) {
      task->transferred = transferred;
      task->cancelled = cancelled;
      task->usableEntries = usable;
    }
    // Set last and under the mutex, so a waiter that sees done also sees the finished results.
    task->done = true;
  }
  // A waiter may already have seen done and let go of the task; the reference held by this worker
  // keeps the condition variable alive for the call.
  task->cv.notify_all();
}
