// The folder-sync client's first upload of a project (every file hashed,
// asked about in batches and sent; no packing) to the test farm's sync
// server over loopback TLS, against two peers on the same tree in the same
// run: the asio project sync to the farm's transfer controller (goal: our
// time within 1.5 times its time), and `tar cf -` piped into a bare TLS copy
// (ratio reported). Peak memory of the process after our upload (goal: under
// 500 MB).
//
// Size: BENCH_SYNC_FILES (default 100000) files, BENCH_SYNC_MIB (default
// 2048) MiB in all, in the environment.
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "bench/bench_sync_tree.h"
#include "cloudapi/asio_control/control.h"
#include "cloudapi/core/cloud_api.h"
#include "cloudapi/sync/client/sync_run.h"
#include "cloudapi/udm/udm_client.h"
#include "halvex/container/container.h"
#include "halvex/core/clock.h"
#include "halvex/core/settings.h"
#include "tarvelon/layouts/cloud_job.h"
#include "tarvelon/layouts/udm_records.h"
#include "tarvelon/ssl/ssl.h"
#include "tarvelon/transfer/transfer.h"
#include "testfarm/asio/control/control_test_server.h"
#include "testfarm/message_server.h"
#include "testfarm/sync/sync_server.h"
#include "tests/support/https_server.h"
#include "tests/support/test_env.h"


namespace {

// Our first upload of the tree; seconds or -1.
double syncUpload(TestFarmTlsServer& farm, const std::string& project) {
  hlvContainerPtr record = benchSyncRecord(farm, "UID-BENCH", project, "jobs/bench");
  return benchTimedDelivery(record.get(), zqvCloudUdmSyncUpload);
}

// The asio project sync of the tree, every file asked for; seconds or -1.
double asioSync(const std::string& certs, const std::string& serverRoot, const std::string& project) {
  ControlTestServer::Options options;
  options.certificatePath = certs + "/server.pem";
  options.keyPath = certs + "/server.key";
  options.root = serverRoot;
  ControlTestServer server(options);
  if (!server.running()) return -1;
  hlvSettingOverride(HLV_SETTING_PORT_ASIO_CHANNEL_BASE, std::to_string(server.channelBase()).c_str());
  cloudAsioControl control(7, "127.0.0.1", server.controlPort(), "cid-1", "lid-1", "kxd-1");
  control.startWorker();
  uint64_t start = hlvTickMs64();
  auto result = control.startSync(std::u16string(project.begin(), project.end()), u"/projects/bench", 3, "{}");
  result->done.wait();
  return seconds(start);
}

}  // namespace

int main() {
  testFarmRemoveFoldersOnSignals();
  TempDir base;
  std::string project;
  uint64_t files = 0;
  uint64_t bytes = makeBenchProject(base, &project, &files);

  // Settings as the programs have them, in folders of this run.
  benchSyncFolders(base);
  TempDir certs;
  if (!TestCertificates::makeAuthority(certs.path())) return 1;

  auto farm = std::make_unique<TestFarmTlsServer>();
  TestFarmTlsServer bare;
  std::string received = base.file("bare.tar");
  bare.onConnection([&](TestFarmConnection& c) { serveBareSink(c, received); });
  std::string trust = base.file("ca.pem");
  writeTestFile(trust, readTestFile(farm->caFile()) + readTestFile(bare.caFile()) + readTestFile(certs.file("ca.pem")));
  hlvSettingOverride(HLV_SETTING_TLS_CA_FILE, trust.c_str());
  hlvSettingOverride(HLV_SETTING_PORT_UDM_SYNC, std::to_string(farm->port()).c_str());
  TempDir syncRoot, asioRoot;
  TestFarmSync sync(*farm, syncRoot.path());

  double ours = syncUpload(*farm, project);
  long peak = peakMegabytes();
  double tar = tarCopy(bare, project);
  fs::remove(received);
  double asio = asioSync(certs.path(), asioRoot.path(), project);
  if (ours < 0 || tar < 0 || asio < 0) {
    std::fprintf(stderr, "a run failed: sync %.1f s, tar %.1f s, asio %.1f s\n", ours, tar, asio);
    return 1;
  }
  double mb = static_cast<double>(bytes) / 1e6;
  std::printf("first upload of %llu files, %.0f MB: sync client %.1f s (%.1f MB/s), asio sync %.1f s, tar|TLS %.1f s\n",
              static_cast<unsigned long long>(files), mb, ours, mb / ours, asio, tar);
  std::printf("uploaded by the sync client: %zu files; peak memory %ld MB\n", sync.seen().uploaded.size(), peak);
  benchSummary("sync client first upload, time", "asio project sync", ours / asio, "<= 1.5");
  benchSummary("sync client first upload, time", "tar cf - | bare TLS copy", ours / tar, "-");
  benchSummary("sync client first upload, peak MB", "a 500 MB budget", static_cast<double>(peak) / 500.0, "<= 1");
  return 0;
}
