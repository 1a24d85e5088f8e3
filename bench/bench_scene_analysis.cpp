// A dropped scene's analysis: a 2 GiB scene through the scene analyser's
// worker (the create operation, the upload in 20 MiB pieces with a progress
// report to the farm after each piece on a connection of its own, the
// completion) to the test farm over loopback TLS, against
// zqvCloudUdmSyncUploadFile alone on the same file in the same run (goal:
// our time within 1.2 times its time). Peak memory: what the worker's run
// adds to the process's peak beyond the plain upload's, in pieces (goal:
// within one piece).
//
// Size: BENCH_SCENE_MIB (default 2048) MiB, in the environment.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/bench_support.h"
#include "cloudapi/sync/sync_upload.h"
#include "halvex/core/settings.h"
#include "kestrin/shell/session/session_handle.h"
#include "kestrin/shell/session/shell_values.h"
#include "kestrin/shell/window/scene_drop.h"
#include "kestrin/submission/scene_analysis.h"
#include "testfarm/message_server.h"
#include "testfarm/service/service.h"
#include "testfarm/sync/upload_receiver.h"
#include "tests/support/test_env.h"

namespace fs = std::filesystem;

namespace {

// The process's resident peak, in bytes, after resetting it to now.
void resetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }
uint64_t statusBytes(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string name;
  while (status >> name) {
    uint64_t kb = 0;
    if (name == field && status >> kb) return kb * 1024;
    status.ignore(4096, '\n');
  }
  return 0;
}

struct Run {
  double seconds = -1;
  uint64_t peakGrowth = 0;  // bytes above the resident size at the start
};

template <typename Work>
Run measured(Work&& work) {
  resetPeak();
  const uint64_t before = statusBytes("VmRSS:");
  Run run;
  run.seconds = benchBestSeconds(1, [&] {
    if (!work()) run.seconds = -2;
  });
  if (run.seconds == -2) run.seconds = -1;
  const uint64_t peak = statusBytes("VmHWM:");
  run.peakGrowth = peak > before ? peak - before : 0;
  return run;
}

}  // namespace

int main() {
  testFarmRemoveFoldersOnSignals();
  const char* sizeText = std::getenv("BENCH_SCENE_MIB");
  const uint64_t mib = sizeText && std::atoll(sizeText) > 0 ? std::strtoull(sizeText, nullptr, 10) : 2048;
  TempDir base;
  const std::string scene = base.file("scene.mb"), received = base.file("farm");
  if (!benchWriteRandomFile(scene, mib << 20, 56)) return 1;
  fs::create_directories(received);

  TestFarmTlsServer farm;
  if (!farm.running()) return 1;
  farm.trustForClient();
  TestFarmService service(farm);
  testFarmInstallUploadReceiver(farm, received);
  g_cloudSession.store(shellBorrowedSession(nullptr, farm.host(), farm.port()));
  g_sessionCid = "STUDIO-1";
  g_sessionUid = "ARTIST";

  const Run plain = measured([&] {
    const int ok = zqvCloudUdmSyncUploadFile(farm.host(), farm.port(), scene.c_str(), "plain/scene.mb", nullptr, nullptr);
    fs::remove_all(received + "/plain");
    return ok == 1;
  });
  const Run ours = measured([&] {
    SceneAnalysisSceneThread worker;
    worker.setRequestText(analysisRequestText(QString::fromStdString(scene), 1, "render"));
    worker.start();
    worker.wait();
    const bool arrived = fs::exists(received + "/analysis/analysis-1/scene.mb") &&
                         fs::file_size(received + "/analysis/analysis-1/scene.mb") == (mib << 20);
    fs::remove_all(received + "/analysis");
    return arrived;
  });
  const size_t reports = service.with([](TestFarmServiceState& state) { return state.analysis.operations.size(); });
  g_cloudSession.withdraw();
  if (plain.seconds < 0 || ours.seconds < 0) {
    std::fprintf(stderr, "a run failed: plain %.2f s, analyser %.2f s\n", plain.seconds, ours.seconds);
    return 1;
  }
  const double piece = static_cast<double>(hlvSettingInt(HLV_SETTING_SYNC_UPLOAD_PIECE_BYTES));
  const double extra = static_cast<double>(ours.peakGrowth) - static_cast<double>(plain.peakGrowth);
  std::printf("%llu MiB scene: analyser %.2f s (%.0f MB/s, %zu operations), upload alone %.2f s (%.0f MB/s)\n",
              static_cast<unsigned long long>(mib), ours.seconds, (mib << 20) / 1e6 / ours.seconds, reports,
              plain.seconds, (mib << 20) / 1e6 / plain.seconds);
  std::printf("peak memory growth: analyser %.1f MiB, upload alone %.1f MiB (piece %.0f MiB)\n",
              ours.peakGrowth / 1048576.0, plain.peakGrowth / 1048576.0, piece / 1048576.0);
  benchSummary("2 GiB scene analysis upload, time", "zqvCloudUdmSyncUploadFile alone", ours.seconds / plain.seconds,
               "<= 1.2");
  benchSummary("2 GiB scene analysis upload, peak above the upload's", "one 20 MiB piece",
               std::max(0.0, extra) / piece, "<= 1");
  return 0;
}
