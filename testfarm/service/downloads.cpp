// Downloads: single files by server path, and the folders of a job's
// images, video and slices that the client then fetches through the UDM
// client.
#include <string>

#include "halvex/container/container.h"
#include "tarvelon/layouts/layouts.h"
#include "tarvelon/protocol/msg_types.h"
#include "testfarm/service/service_support.h"

namespace {

// A bit of a slice answer's ZQV_JOB_TRANSFER_FLAGS: fetch through the bridge.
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

TestFarmReply jobFolders(const TestFarmServiceState& state, const TestFarmRequest& request,
                         HLV_CONTAINER_OID source, HLV_CONTAINER_OID target, const char* kind) {
  HLV_CONTAINER* answer = request.container();
  if (!answer) return TestFarmReply::withStatus(2);
  hlvContainerUpdateConInPlace(answer, tarvelonContainerJobTransferRequest);
  const char* job = hlvContainerInternalGetStr(answer, ZQV_JOB_TRANSFER_JOB_ID);
  std::string server = std::string("\\\\farm\\output\\") + (job ? job : "") + "\\" + kind;
  const char* qid = hlvContainerInternalGetStr(answer, ZQV_JOB_TRANSFER_QID);
  std::string local = localTarget(state, qid ? qid : "", std::string("output/") + (job ? job : "") + "/" + kind);
  hlvContainerSet(answer, source, server.c_str());
  hlvContainerSet(answer, target, local.c_str());
  return testFarmReplyRecord(answer);
}

TestFarmReply jobImages(TestFarmServiceState& state, const TestFarmRequest& request) {
  return jobFolders(state, request, ZQV_JOB_TRANSFER_SOURCE, ZQV_JOB_TRANSFER_OUTPUT, "images");
}

TestFarmReply jobVideo(TestFarmServiceState& state, const TestFarmRequest& request) {
  return jobFolders(state, request, ZQV_JOB_TRANSFER_VIDEO_SOURCE, ZQV_JOB_TRANSFER_VIDEO_OUTPUT, "video");
}

// The slice's folders, the status scripted for it, and for a bridge slice
// the server that holds it.
TestFarmReply slice(TestFarmServiceState& state, const TestFarmRequest& request) {
  TestFarmPayload p(request);
  std::string qid = p.text(ZQV_JOB_TRANSFER_QID);
  std::string key = qid + "|" + std::to_string(p.number(ZQV_JOB_TRANSFER_SLICE));
  std::string server = "\\\\farm\\slices\\" + qid + "\\" + std::to_string(p.number(ZQV_JOB_TRANSFER_SLICE));
  HLV_CONTAINER* answer = tarvelonContainerJobTransferRequest();
  hlvContainerSet(answer, ZQV_JOB_TRANSFER_QID, qid.c_str());
  hlvContainerSet(answer, ZQV_JOB_TRANSFER_CID, p.text(ZQV_JOB_TRANSFER_CID).c_str());
  hlvContainerSet(answer, ZQV_JOB_TRANSFER_UID, p.text(ZQV_JOB_TRANSFER_UID).c_str());
  hlvContainerSet(answer, ZQV_JOB_TRANSFER_LID, state.lid.c_str());
  hlvContainerSet(answer, ZQV_JOB_TRANSFER_SOURCE, server.c_str());
  hlvContainerSet(answer, ZQV_JOB_TRANSFER_OUTPUT, localTarget(state, qid, "output/" + qid + "/slices").c_str());
  auto flags = state.sliceAnswerFlags.find(qid);
  uint32_t answerFlags = flags == state.sliceAnswerFlags.end() ? 0 : flags->second;
  if (answerFlags) hlvContainerSet(answer, ZQV_JOB_TRANSFER_FLAGS, answerFlags);
  auto bridge = state.bridgeSlices.find(key);
  if (bridge != state.bridgeSlices.end()) {
    hlvContainerSet(answer, ZQV_JOB_TRANSFER_FLAGS, answerFlags | kBridgeFlag);
    hlvContainerSet(answer, ZQV_JOB_TRANSFER_HOST, bridge->second.first.c_str());
    hlvContainerSet(answer, ZQV_JOB_TRANSFER_PORT, bridge->second.second);
  }
  auto status = state.sliceStatus.find(key);
  return testFarmReplyRecord(answer, status == state.sliceStatus.end() ? 1 : status->second);
}

TestFarmReply resetDownloadReady(TestFarmServiceState& state, const TestFarmRequest& request) {
  state.slicesReset.push_back(TestFarmPayload(request).text(CLOUD_JOB_QID));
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
