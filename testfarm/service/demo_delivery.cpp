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

}  // namespace

void testFarmDemoDelivery(const TestFarmServiceState& state, const TestFarmDemoJob& job, HLV_CONTAINER* record) {
  if (!job.record) {
    hlvContainerSet(record, CLOUD_JOB_SUBMIT_NODE, hlvSystemGetComputerName());
    if (!state.demoOutputFolder.empty())
      hlvContainerSet(record, CLOUD_JOB_USER_OUTPUT_DIR, (state.demoOutputFolder + "/" + job.name).c_str());
    hlvContainerSet(record, CLOUD_JOB_DELIVERY_METHOD, kDeliveryPerFrame);
  }
  const uint32_t flags = hlvContainerInternalGetUint(record, CLOUD_JOB_FLAGS) & ~kRenderDataAutoDownload;
  hlvContainerSet(record, CLOUD_JOB_FLAGS, flags | (job.renderState ? kRenderDataAutoDownload : 0u));
}
