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

namespace fs = std::filesystem;

namespace {

constexpr size_t kBlock = 1 << 20;

uint64_t fromEnvironment(const char* name, uint64_t fallback) {
  const char* text = std::getenv(name);
  return text && *text ? std::strtoull(text, nullptr, 10) : fallback;
}

long peakMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024;
}

double seconds(uint64_t startMs) { return static_cast<double>(hlvTickMs64() - startMs) / 1000.0; }

// Files of random sizes around the mean in folders of 100, 1,000 folders a level up.
uint64_t makeTree(const std::string& root, uint64_t files, uint64_t totalBytes) {
  std::mt19937_64 random(11);
  uint64_t mean = std::max<uint64_t>(totalBytes / std::max<uint64_t>(files, 1), 1);
  std::vector<char> bytes(2 * mean + 4096);
  for (auto& b : bytes) b = static_cast<char>(random());
  uint64_t written = 0;
  for (uint64_t i = 0; i < files; ++i) {
    std::string folder = root + "/d" + std::to_string(i / 10000) + "/e" + std::to_string((i / 100) % 100);
    if (i % 100 == 0) fs::create_directories(folder);
    FILE* file = std::fopen((folder + "/f" + std::to_string(i) + ".bin").c_str(), "wb");
    size_t size = static_cast<size_t>(mean / 2 + random() % (mean + 1));
    // Each file's bytes differ: a counter at the front.
    std::fwrite(&i, sizeof i, 1, file);
    std::fwrite(bytes.data() + (random() % 4096), 1, size, file);
    std::fclose(file);
    written += size + sizeof i;
  }
  return written;
}

// The bare copy's farm side: length-prefixed blocks to disk until a zero length.
void serveBareSink(TestFarmConnection& c, const std::string& target) {
  FILE* out = std::fopen(target.c_str(), "wb");
  std::vector<uint8_t> block(kBlock);
  for (uint32_t length = 0; c.readExact(&length, sizeof length) && length > 0 && length <= kBlock;) {
    if (!c.readExact(block.data(), length)) break;
    std::fwrite(block.data(), 1, length, out);
  }
  std::fclose(out);
  uint8_t ack = 1;
  c.writeAll(&ack, 1);
}

// `tar cf -` of the tree into one TLS connection; seconds or -1.
double tarCopy(TestFarmTlsServer& bare, const std::string& project) {
  uint64_t start = hlvTickMs64();
  HLV_SSL* ssl = zqvCloudNetOpen(bare.host(), bare.port(), 0);
  FILE* tar = popen(("tar cf - -C '" + project + "' .").c_str(), "r");
  if (!ssl || !tar) return -1;
  std::vector<uint8_t> block(kBlock);
  bool ok = true;
  for (size_t n = 0; ok && (n = std::fread(block.data(), 1, kBlock, tar)) > 0;) {
    auto length = static_cast<uint32_t>(n);
    ok = hlvSslWrite(ssl, &length, sizeof length) == 1 && hlvSslWrite(ssl, block.data(), n) == 1;
  }
  uint32_t end = 0;
  uint8_t ack = 0;
  ok = pclose(tar) == 0 && ok && hlvSslWrite(ssl, &end, sizeof end) == 1 && hlvSslRead(ssl, &ack, 1) == 1;
  zqvCloudNetClose(ssl);
  return ok ? seconds(start) : -1;
}

// Our first upload of the tree; seconds or -1.
double syncUpload(TestFarmTlsServer& farm, const std::string& project) {
  HLV_CONTAINER* record = tarvelonContainerUdmTransfer();
  hlvContainerSet(record, UDM_TRANSFER_UID, "UID-BENCH");
  hlvContainerSet(record, UDM_TRANSFER_CID, "CID-BENCH");
  hlvContainerSet(record, UDM_TRANSFER_SOURCE_PATH, project.c_str());
  hlvContainerSet(record, UDM_TRANSFER_TARGET_PATH, "jobs/bench");
  hlvContainerSet(record, UDM_TRANSFER_SERVER_HOST, farm.host());
  hlvContainerSet(record, UDM_TRANSFER_SERVER_PORT, uint32_t{farm.port()});
  hlvContainerSet(record, UDM_TRANSFER_PROTOCOL, uint32_t{8});
  uint64_t start = hlvTickMs64();
  zqvCloudUdmSyncUpload(record);
  double secs = seconds(start);
  bool done = hlvContainerInternalGetUint(record, UDM_TRANSFER_STATE_OID) == ZQV_UDM_STATE_COMPLETE;
  hlvContainerFree(record);
  return done ? secs : -1;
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
  uint64_t files = fromEnvironment("BENCH_SYNC_FILES", 100000);
  uint64_t mib = fromEnvironment("BENCH_SYNC_MIB", 2048);
  TempDir base;
  std::string project = base.file("project");
  std::printf("making %llu files, %llu MiB ...\n", static_cast<unsigned long long>(files),
              static_cast<unsigned long long>(mib));
  uint64_t bytes = makeTree(project, files, mib << 20);

  // Settings as the programs have them, in folders of this run.
  zqvCloudSetConfigPath(base.path().c_str());
  fs::create_directories(base.file("temp"));
  zqvCloudUdmClientSetTempPath(base.file("temp").c_str());
  zqvCloudSetTempPath(base.file("temp").c_str());
  zqvCloudTransferInit();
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
  benchSummary("sync client first upload, peak MB", "500 MB", static_cast<double>(peak) / 500.0, "<= 1");
  return 0;
}
