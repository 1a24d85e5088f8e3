// Downloads: single files by server path, and the folders of a job's
// images, video and slices that the client then fetches through the UDM
// client.
#include <string>

#include "halvex/container/container.h"
#include "tarvelon/layouts/layouts.h"
#include "tarvelon/protocol/msg_types.h"
#include "tarvelon/protocol/status.h"
#include "testfarm/service/demo_render.h"
#include "testfarm/service/service_support.h"

namespace {

// Bits of a slice answer's ZQV_JOB_TRANSFER_FLAGS: the one file keeps its
// name; fetch through the bridge.
constexpr uint32_t kSingleFileFlag = 0x200;
constexpr uint32_t kBridgeFlag = 0x1000;

TestFarmReply downloadFile(TestFarmServiceState& state, const TestFarmRequest& request) {
  auto found = state.files.find(TestFarmPayload(request).text(UDM_TRANSFER_SOURCE_PATH));
  HLV_CONTAINER* answer = tarvelonContainerUdmTransfer();
  if (found != state.files.end())
    hlvContainerBinarySet(answer, UDM_TRANSFER_FILE_CONTENT, found->second.data(), found->second.size());
  return testFarmReplyRecord(answer, found != state.files.end() ? 1 : 134);
}

// The request echoed with the farm's folder of the job's output and the
// local folder the client should fill.
// The local target scripted for the QID, or the farm's usual one.
std::string localTarget(const TestFarmServiceState& state, const std::string& qid, const std::string& usual) {
  auto scripted = state.downloadTargets.find(qid);
  return scripted == state.downloadTargets.end() ? usual : scripted->second;
}

// The server folder is the farm's usual one unless the caller names the source.
TestFarmReply jobFolders(const TestFarmServiceState& state, const TestFarmRequest& request,
                         HLV_CONTAINER_OID source, HLV_CONTAINER_OID target, const char* kind,
                         const std::string& named = "") {
  HLV_CONTAINER* answer = request.container();
  if (!answer) return TestFarmReply::withStatus(2);
  hlvContainerUpdateConInPlace(answer, tarvelonContainerJobTransferRequest);
  const char* job = hlvContainerInternalGetStr(answer, ZQV_JOB_TRANSFER_JOB_ID);
  std::string server = named.empty() ? std::string("\\\\farm\\output\\") + (job ? job : "") + "\\" + kind : named;
  const char* qid = hlvContainerInternalGetStr(answer, ZQV_JOB_TRANSFER_QID);
  std::string local = localTarget(state, qid ? qid : "", std::string("output/") + (job ? job : "") + "/" + kind);
  hlvContainerSet(answer, source, server.c_str());
  hlvContainerSet(answer, target, local.c_str());
  return testFarmReplyRecord(answer);
}

// A simulated job's images are the archive of its frames once it is ready
// for download; before that there is nothing to fetch.
TestFarmReply jobImages(TestFarmServiceState& state, const TestFarmRequest& request) {
  const std::string qid = TestFarmPayload(request).text(ZQV_JOB_TRANSFER_QID);
  if (!state.demoJobs.count(qid))
    return jobFolders(state, request, ZQV_JOB_TRANSFER_SOURCE, ZQV_JOB_TRANSFER_OUTPUT, "images");
  const std::string archive = testFarmJobImagesArchive(qid);
  if (!state.files.count(archive)) return testFarmReplyStatus(ZQV_CLOUD_STATUS_NO_FILES_FOUND);
  return jobFolders(state, request, ZQV_JOB_TRANSFER_SOURCE, ZQV_JOB_TRANSFER_OUTPUT, "images", archive);
}

TestFarmReply jobVideo(TestFarmServiceState& state, const TestFarmRequest& request) {
  return jobFolders(state, request, ZQV_JOB_TRANSFER_VIDEO_SOURCE, ZQV_JOB_TRANSFER_VIDEO_OUTPUT, "video");
}

// The path of the farm's one file directly in the folder; "" when it holds
// none or more.
std::string onlyFileIn(const TestFarmServiceState& state, const std::string& folder) {
  const std::string prefix = folder + "\\";
  std::string found;
  for (auto it = state.files.lower_bound(prefix); it != state.files.end() && it->first.starts_with(prefix); ++it) {
    if (it->first.find('\\', prefix.size()) != std::string::npos) continue;
    if (!found.empty()) return "";
    found = it->first;
  }
  return found;
}

// The slice's folders, the status scripted for it, and for a bridge slice
// the server that holds it.
TestFarmReply slice(TestFarmServiceState& state, const TestFarmRequest& request) {
  TestFarmPayload p(request);
  std::string qid = p.text(ZQV_JOB_TRANSFER_QID);
  std::string key = qid + "|" + std::to_string(p.number(ZQV_JOB_TRANSFER_SLICE));
  std::string server = testFarmSliceFolder(qid, p.number(ZQV_JOB_TRANSFER_SLICE));
  // A folder that holds one file of the farm's is answered as that file.
  std::string single = onlyFileIn(state, server);
  if (!single.empty()) server = single;
  HLV_CONTAINER* answer = tarvelonContainerJobTransferRequest();
  hlvContainerSet(answer, ZQV_JOB_TRANSFER_QID, qid.c_str());
  hlvContainerSet(answer, ZQV_JOB_TRANSFER_CID, p.text(ZQV_JOB_TRANSFER_CID).c_str());
  hlvContainerSet(answer, ZQV_JOB_TRANSFER_UID, p.text(ZQV_JOB_TRANSFER_UID).c_str());
  hlvContainerSet(answer, ZQV_JOB_TRANSFER_LID, state.lid.c_str());
  hlvContainerSet(answer, ZQV_JOB_TRANSFER_SOURCE, server.c_str());
  hlvContainerSet(answer, ZQV_JOB_TRANSFER_OUTPUT, localTarget(state, qid, "output/" + qid + "/slices").c_str());
  auto flags = state.sliceAnswerFlags.find(qid);
  uint32_t answerFlags = flags == state.sliceAnswerFlags.end() ? 0 : flags->second;
  if (!single.empty()) answerFlags |= kSingleFileFlag;
  if (answerFlags) hlvContainerSet(answer, ZQV_JOB_TRANSFER_FLAGS, answerFlags);
  auto bridge = state.bridgeSlices.find(key);
  if (bridge != state.bridgeSlices.end()) {
    hlvContainerSet(answer, ZQV_JOB_TRANSFER_FLAGS, answerFlags | kBridgeFlag);
    hlvContainerSet(answer, ZQV_JOB_TRANSFER_HOST, bridge->second.first.c_str());
    hlvContainerSet(answer, ZQV_JOB_TRANSFER_PORT, bridge->second.second);
  }
  auto scripted = state.sliceStatus.find(key);
  const uint32_t status = scripted == state.sliceStatus.end() ? 1 : scripted->second;
  if (status == 1) testFarmDemoSliceAsked(state, qid, p.number(ZQV_JOB_TRANSFER_SLICE));
  return testFarmReplyRecord(answer, status);
}

TestFarmReply resetDownloadReady(TestFarmServiceState& state, const TestFarmRequest& request) {
  const std::string qid = TestFarmPayload(request).text(CLOUD_JOB_QID);
  state.slicesReset.push_back(qid);
  testFarmDemoSlicesReset(state, qid);
  return testFarmReplyStatus(1);
}

TestFarmReply bridgeSliceState(TestFarmServiceState& state, const TestFarmRequest& request) {
  TestFarmPayload p(request);
  HLV_CONTAINER* c = p.get();
  state.bridgeReports.push_back(p.text(ZQV_REQUEST_JOB_ID) + " " +
                                std::to_string(p.number(ZQV_REQUEST_SLICE)) + " " +
                                std::to_string(p.number(ZQV_REQUEST_NEW_STATE)) + " " +
                                std::to_string(hlvContainerGetUint64(c, ZQV_REQUEST_BYTES)) + " " +
                                std::to_string(p.number(ZQV_REQUEST_FLAGS)));
  return testFarmReplyStatus(1);
}

}  // namespace

std::vector<TestFarmServiceRow> testFarmDownloadRows() {
  return {
      {TARVELON_MSG_TYPE_CLOUD_DOWNLOAD_FILE, downloadFile},
      {TARVELON_MSG_TYPE_CLOUD_DOWNLOAD_JOB_IMAGES, jobImages},
      {TARVELON_MSG_TYPE_CLOUD_VIDEO_FILE_GET, jobVideo},
      {TARVELON_MSG_TYPE_CLOUD_DOWNLOAD_SLICE, slice},
      {TARVELON_MSG_TYPE_CLOUD_RESET_DOWNLOAD_READY, resetDownloadReady},
      {TARVELON_MSG_TYPE_BRIDGE_UPDATE_SLICE_STATE, bridgeSliceState},
  };
}
