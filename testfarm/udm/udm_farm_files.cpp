// The demo farm's UDM: the service's files served to UDM downloads, and
// uploads forgotten once they arrived (see udm_server.h).
#include <string>

#include "testfarm/udm/udm_server.h"
#include "tests/support/test_env.h"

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
