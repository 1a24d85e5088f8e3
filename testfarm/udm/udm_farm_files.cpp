// The demo farm's UDM: the service's files served to UDM downloads,
// uploads forgotten once they arrived, and slice downloads reported to the
// service (see udm_server.h).
#include <string>

#include "halvex/container/container.h"
#include "tarvelon/layouts/udm_records.h"
#include "testfarm/service/demo_render.h"
#include "testfarm/service/service.h"
#include "testfarm/udm/udm_server.h"
#include "tests/support/test_env.h"

namespace {

// A UDM record's Type: the images of one slice (its UserId1 the job's QID,
// its UserValue the slice number).
constexpr uint32_t kTransferSliceImages = 3;

}  // namespace

TestFarmUdmFiles::TestFarmUdmFiles(TestFarmUdm& udm) : udm_(udm), folder_(std::make_unique<TempDir>()) {}

TestFarmUdmFiles::~TestFarmUdmFiles() = default;

void TestFarmUdmFiles::serve(const std::map<std::string, std::string>& files) {
  std::map<std::string, std::string> fresh;  // server path -> local file
  for (const auto& [serverPath, bytes] : files) {
    auto written = written_.find(serverPath);
    if (written != written_.end() && written->second == bytes) continue;
    // A new name for changed bytes: a download in flight keeps reading the old ones.
    const std::string local = folder_->file(std::to_string(++count_));
    if (!writeTestFile(local, bytes)) continue;
    written_[serverPath] = bytes;
    fresh[serverPath] = local;
  }
  if (fresh.empty()) return;
  udm_.with([&fresh](TestFarmUdmState& state) {
    for (const auto& [serverPath, local] : fresh) state.served[serverPath] = local;
  });
}

void testFarmUdmSeedDemo(TestFarmUdmState& state) { state.forgetArrived = true; }

void testFarmUdmReportDemoDownloads(TestFarmUdm& udm, TestFarmService& service) {
  udm.with([&service](TestFarmUdmState& state) {
    state.downloadDone = [&service](HLV_CONTAINER* record) {
      if (hlvContainerInternalGetUint(record, UDM_TRANSFER_TYPE_OID) != kTransferSliceImages) return;
      const std::string qid = hlvContainerGetText(record, UDM_TRANSFER_USER_ID1);
      const uint32_t slice = hlvContainerInternalGetUint(record, UDM_TRANSFER_USER_VALUE);
      service.with([&](TestFarmServiceState& farm) { testFarmDemoSliceDownloaded(farm, qid, slice); });
    };
  });
}
