// Downloads: single files by server path, and the folders of a job's
// images, video and slices that the client then fetches through the UDM
// client.
#include <string>

#include "halvex/container/container.h"
#include "tarvelon/layouts/layouts.h"
#include "tarvelon/protocol/msg_types.h"
#include "testfarm/service/service_support.h"

namespace {

// Job-transfer layout: request and the folders of its answer.
constexpr HLV_CONTAINER_OID kTransferQid = 0x70000;
constexpr HLV_CONTAINER_OID kTransferJobId = 0x70004;
constexpr HLV_CONTAINER_OID kTransferImagesTarget = 0x7000B;
constexpr HLV_CONTAINER_OID kTransferImagesSource = 0x7000C;
constexpr HLV_CONTAINER_OID kTransferVideoSource = 0x7000D;
constexpr HLV_CONTAINER_OID kTransferVideoTarget = 0x70012;
constexpr HLV_CONTAINER_OID kSliceNumber = 0x10010;
constexpr HLV_CONTAINER_OID kTransferCid = 0x70001;
constexpr HLV_CONTAINER_OID kTransferKxd = 0x70002;
constexpr HLV_CONTAINER_OID kTransferLid = 0x70003;
constexpr HLV_CONTAINER_OID kTransferBridgeHost = 0x70006;
constexpr HLV_CONTAINER_OID kTransferBridgePort = 0x10007;
constexpr HLV_CONTAINER_OID kTransferFlags = 0x1000A;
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
TestFarmReply jobFolders(const TestFarmRequest& request, HLV_CONTAINER_OID source,
                         HLV_CONTAINER_OID target, const char* kind) {
  HLV_CONTAINER* answer = request.container();
  if (!answer) return TestFarmReply::withStatus(2);
  hlvContainerUpdateConInPlace(answer, tarvelonContainerJobTransferRequest);
  const char* job = hlvContainerInternalGetStr(answer, kTransferJobId);
  std::string server = std::string("\\\\farm\\output\\") + (job ? job : "") + "\\" + kind;
  std::string local = std::string("output/") + (job ? job : "") + "/" + kind;
  hlvContainerSet(answer, source, server.c_str());
  hlvContainerSet(answer, target, local.c_str());
  return testFarmReplyRecord(answer);
}

TestFarmReply jobImages(TestFarmServiceState&, const TestFarmRequest& request) {
  return jobFolders(request, kTransferImagesSource, kTransferImagesTarget, "images");
}

TestFarmReply jobVideo(TestFarmServiceState&, const TestFarmRequest& request) {
  return jobFolders(request, kTransferVideoSource, kTransferVideoTarget, "video");
}

// The slice's folders, the status scripted for it, and for a bridge slice
// the server that holds it.
TestFarmReply slice(TestFarmServiceState& state, const TestFarmRequest& request) {
  TestFarmPayload p(request);
  std::string qid = p.text(kTransferQid);
  std::string key = qid + "|" + std::to_string(p.number(kSliceNumber));
  std::string server = "\\\\farm\\slices\\" + qid + "\\" + std::to_string(p.number(kSliceNumber));
  HLV_CONTAINER* answer = tarvelonContainerJobTransferRequest();
  hlvContainerSet(answer, kTransferQid, qid.c_str());
  hlvContainerSet(answer, kTransferCid, p.text(kTransferCid).c_str());
  hlvContainerSet(answer, kTransferKxd, p.text(kTransferKxd).c_str());
  hlvContainerSet(answer, kTransferLid, state.lid.c_str());
  hlvContainerSet(answer, kTransferImagesSource, server.c_str());
  hlvContainerSet(answer, kTransferImagesTarget, ("output/" + qid + "/slices").c_str());
  auto bridge = state.bridgeSlices.find(key);
  if (bridge != state.bridgeSlices.end()) {
    hlvContainerSet(answer, kTransferFlags, kBridgeFlag);
    hlvContainerSet(answer, kTransferBridgeHost, bridge->second.first.c_str());
    hlvContainerSet(answer, kTransferBridgePort, bridge->second.second);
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
  state.bridgeReports.push_back(p.text(0x70004) + " " + std::to_string(p.number(0x10009)) + " " +
                                std::to_string(p.number(0x10003)) + " " +
                                std::to_string(hlvContainerGetUint64(c, 0xA002F)) + " " +
                                std::to_string(p.number(0x10025)));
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
