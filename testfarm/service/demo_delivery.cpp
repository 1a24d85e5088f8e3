// The delivery fields of the demo farm's job records (see demo_delivery.h).
#include "testfarm/service/demo_delivery.h"

#include "halvex/container/container.h"
#include "halvex/core/computer_name.h"
#include "tarvelon/layouts/layouts.h"

namespace {

// Flags bit of a job record: the job has render data (the queue shows its
// render state) and the client fetches its frames by itself.
constexpr uint32_t kRenderDataAutoDownload = 0x1;
// A seeded job's frames come one by one as they are rendered.
constexpr uint32_t kDeliveryPerFrame = 1;

std::string text(HLV_CONTAINER* c, HLV_CONTAINER_OID oid) {
  const char* t = hlvContainerInternalGetStr(c, oid);
  return t ? t : "";
}

// The job record of the accepted submission of that QID (the caller
// frees it), or null for a seeded job.
HLV_CONTAINER* submittedRecord(const TestFarmServiceState& state, const std::string& qid) {
  for (const TestFarmRecord& request : state.submissions) {
    std::string named = text(request.get(), ZQV_JOB_TRANSFER_QID);
    if (named.empty()) named = text(request.get(), ZQV_JOB_TRANSFER_JOB_ID);
    if (named != qid) continue;
    HLV_CONTAINER* record = hlvContainerBinaryGetCon(request.get(), ZQV_JOB_TRANSFER_JOB);
    if (record) hlvContainerUpdateConInPlace(record, tarvelonContainerCloudJob);
    return record;
  }
  return nullptr;
}

constexpr HLV_CONTAINER_OID kSubmittedTexts[] = {CLOUD_JOB_UID, CLOUD_JOB_JOB_ID, CLOUD_JOB_SUBMIT_NODE,
                                                 CLOUD_JOB_USER_OUTPUT_DIR, CLOUD_JOB_USER_PROJECT_FOLDER};

}  // namespace

void testFarmDemoDelivery(TestFarmServiceState& state, const std::string& qid, const TestFarmDemoJob& job,
                          HLV_CONTAINER* record) {
  if (HLV_CONTAINER* submitted = submittedRecord(state, qid)) {
    for (HLV_CONTAINER_OID oid : kSubmittedTexts) hlvContainerSet(record, oid, text(submitted, oid).c_str());
    hlvContainerSet(record, CLOUD_JOB_DELIVERY_METHOD,
                    hlvContainerInternalGetUint(submitted, CLOUD_JOB_DELIVERY_METHOD));
    hlvContainerFree(submitted);
  } else {
    hlvContainerSet(record, CLOUD_JOB_UID, state.kxd.c_str());
    hlvContainerSet(record, CLOUD_JOB_JOB_ID, job.name.c_str());
    hlvContainerSet(record, CLOUD_JOB_SUBMIT_NODE, hlvSystemGetComputerName());
    if (!state.demoOutputFolder.empty())
      hlvContainerSet(record, CLOUD_JOB_USER_OUTPUT_DIR, (state.demoOutputFolder + "/" + job.name).c_str());
    hlvContainerSet(record, CLOUD_JOB_DELIVERY_METHOD, kDeliveryPerFrame);
  }
  hlvContainerSet(record, CLOUD_JOB_FLAGS, job.renderState ? kRenderDataAutoDownload : 0u);
  hlvContainerSet(record, CLOUD_JOB_NUM_SLICES_READY, job.done);
  state.downloadTargets[qid] = "";
}
