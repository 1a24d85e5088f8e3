// The folder-sync client's DIRECT download (576, parallel workers, each file
// streamed as a run of replies) of a job output of many small files and one
// large file from the test farm's sync server over loopback TLS, against a
// bare TLS copy of the same bytes in the same run: `tar cf -` of the served
// folder over one TLS connection into `tar xf -` of a local folder (rate
// ratio, goal at least 0.5).
//
// Size: BENCH_DOWNLOAD_FILES (default 10000) small files of about 4 KiB and
// one file of BENCH_DOWNLOAD_MIB (default 2048) MiB, in the environment.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "bench/bench_sync_tree.h"
#include "cloudapi/core/cloud_api.h"
#include "cloudapi/sync/client/sync_run.h"
#include "cloudapi/udm/udm_client.h"
#include "halvex/container/container.h"
#include "halvex/core/settings.h"
#include "tarvelon/layouts/udm_records.h"
#include "testfarm/sync/sync_server.h"
#include "tests/support/test_env.h"

namespace {

// The farm side of the bare copy: `tar cf -` of the folder in length-prefixed blocks, then a zero length.
void serveBareSource(TestFarmConnection& c, const std::string& folder) {
  FILE* tar = popen(("tar cf - -C '" + folder + "' .").c_str(), "r");
  if (!tar) return;
  std::vector<uint8_t> block(kBlock);
  bool ok = true;
  for (size_t n = 0; ok && (n = std::fread(block.data(), 1, kBlock, tar)) > 0;) {
    auto length = static_cast<uint32_t>(n);
    ok = c.writeAll(&length, sizeof length) && c.writeAll(block.data(), n);
  }
  pclose(tar);
  uint32_t end = 0;
  c.writeAll(&end, sizeof end);
}

// The bare copy's client: the blocks into `tar xf -`; seconds or -1.
double bareDownload(TestFarmTlsServer& bare, const std::string& target) {
  fs::create_directories(target);
  uint64_t start = hlvTickMs64();
  HLV_SSL* ssl = zqvCloudNetOpen(bare.host(), bare.port(), 0);
  FILE* untar = popen(("tar xf - -C '" + target + "'").c_str(), "w");
  if (!ssl || !untar) return -1;
  std::vector<uint8_t> block(kBlock);
  bool ok = true;
  for (uint32_t length = 0; ok && hlvSslRead(ssl, &length, sizeof length) == 1 && length > 0;)
    ok = length <= kBlock && hlvSslRead(ssl, block.data(), length) == 1 &&
         std::fwrite(block.data(), 1, length, untar) == length;
  ok = pclose(untar) == 0 && ok;
  zqvCloudNetClose(ssl);
  return ok ? seconds(start) : -1;
}

double directDownload(TestFarmTlsServer& farm, const std::string& target) {
  hlvContainerPtr record = benchSyncRecord(farm, "UID-BENCH-DOWNLOAD", "renders/J1", target);
  hlvContainerSet(record.get(), UDM_TRANSFER_FLAGS_OID, uint32_t{ZQV_UDM_FLAG_DOWNLOAD | ZQV_UDM_FLAG_FOLDER});
  return benchTimedDelivery(record.get(), zqvCloudUdmSyncDownload);
}

}  // namespace

int main() {
  testFarmRemoveFoldersOnSignals();
  uint64_t files = fromEnvironment("BENCH_DOWNLOAD_FILES", 10000);
  uint64_t mib = fromEnvironment("BENCH_DOWNLOAD_MIB", 2048);
  TempDir base;
  TempDir serverRoot;
  std::string served = serverRoot.path() + "/renders/J1";
  std::printf("making %llu small files and one of %llu MiB ...\n", static_cast<unsigned long long>(files),
              static_cast<unsigned long long>(mib));
  uint64_t bytes = makeTree(served + "/frames", files, files * 4096);
  if (!benchWriteRandomFile(served + "/cache.bin", mib << 20, 3)) return 1;
  bytes += mib << 20;

  benchSyncFolders(base);

  TestFarmTlsServer farm;
  TestFarmTlsServer bare;
  bare.onConnection([&](TestFarmConnection& c) { serveBareSource(c, served); });
  std::string trust = base.file("ca.pem");
  writeTestFile(trust, readTestFile(farm.caFile()) + readTestFile(bare.caFile()));
  hlvSettingOverride(HLV_SETTING_TLS_CA_FILE, trust.c_str());
  hlvSettingOverride(HLV_SETTING_PORT_UDM_SYNC, std::to_string(farm.port()).c_str());
  TestFarmSync sync(farm, serverRoot.path());
  TestFarmSyncInit init;
  init.serverVersion = 301;
  init.threadPercent = 100;
  sync.setInit(init);

  double ours = directDownload(farm, base.file("ours"));
  double peer = bareDownload(bare, base.file("bare"));
  if (ours < 0 || peer < 0) {
    std::fprintf(stderr, "a run failed: direct download %.1f s, bare copy %.1f s\n", ours, peer);
    return 1;
  }
  double mb = static_cast<double>(bytes) / 1e6;
  std::printf("DIRECT download of %llu files, %.0f MB: %.1f s (%.1f MB/s) with %u workers; bare TLS copy %.1f s (%.1f MB/s)\n",
              static_cast<unsigned long long>(files + 1), mb, ours, mb / ours, zqvCloudUdmSyncDirectWorkers(100), peer,
              mb / peer);
  benchSummary("sync client DIRECT download, rate", "tar over a bare TLS copy", peer / ours, ">= 0.5");
  return 0;
}
