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

TestFarmReply slice(TestFarmServiceState&, const TestFarmRequest& request) {
  TestFarmPayload p(request);
  std::string qid = p.text(kTransferQid);
  std::string server = "\\\\farm\\slices\\" + qid + "\\" + std::to_string(p.number(kSliceNumber));
  HLV_CONTAINER* answer = tarvelonContainerJobTransferRequest();
  hlvContainerSet(answer, kTransferQid, qid.c_str());
  hlvContainerSet(answer, kTransferImagesSource, server.c_str());
  return testFarmReplyRecord(answer);
}

}  // namespace

std::vector<TestFarmServiceRow> testFarmDownloadRows() {
  return {
      {TARVELON_MSG_TYPE_CLOUD_DOWNLOAD_FILE, downloadFile},
      {TARVELON_MSG_TYPE_CLOUD_DOWNLOAD_JOB_IMAGES, jobImages},
      {TARVELON_MSG_TYPE_CLOUD_VIDEO_FILE_GET, jobVideo},
      {TARVELON_MSG_TYPE_CLOUD_DOWNLOAD_SLICE, slice},
  };
}
