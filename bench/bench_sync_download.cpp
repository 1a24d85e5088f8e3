// The folder-sync client's DIRECT download (576, parallel workers, each file
// streamed as a run of replies on a connection of its own) of a job output of
// many small files and one large file from the test farm's sync server over
// loopback TLS. The peer does the same work bare, in the same run: one TLS
// connection per file, with as many workers as the download uses, each file's
// bytes copied into a local file (rate ratio, goal at least 0.8). The large
// file alone: our download against one bare TLS copy of it (goal at least
// 0.8). `tar cf -` of the folder over one TLS connection into `tar xf -`
// stays as information.
//
// Each figure is the ratio of the medians of BENCH_DOWNLOAD_ROUNDS rounds
// (default 4, so that each side goes first as often), the side that goes
// first alternating; what a run wrote is removed and the disk settled
// (written back, deletes done) outside the timed runs, so that neither side
// pays for what the other left behind.
//
// Size: BENCH_DOWNLOAD_FILES (default 10000) small files of about 4 KiB and
// one file of BENCH_DOWNLOAD_MIB (default 2048) MiB, in the environment.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <thread>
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

// The farm side of the per-file copy: the client names a file of the folder
// (length, then the path), the farm sends it in length-prefixed blocks, then
// a zero length.
void serveBareFile(TestFarmConnection& c, const std::string& folder) {
  uint32_t length = 0;
  std::string name;
  if (!c.readExact(&length, sizeof length) || length > 4096) return;
  name.resize(length);
  if (!c.readExact(name.data(), length)) return;
  FILE* file = std::fopen((folder + "/" + name).c_str(), "rb");
  std::vector<uint8_t> block(kBlock);
  bool ok = true;
  for (size_t n = 0; ok && file && (n = std::fread(block.data(), 1, kBlock, file)) > 0;) {
    auto blockLength = static_cast<uint32_t>(n);
    ok = c.writeAll(&blockLength, sizeof blockLength) && c.writeAll(block.data(), n);
  }
  if (file) std::fclose(file);
  uint32_t end = 0;
  c.writeAll(&end, sizeof end);
}

// One file over a TLS connection of its own into target/name.
bool bareFileCopy(TestFarmTlsServer& bare, const std::string& name, const std::string& target,
                  std::vector<uint8_t>& block) {
  fs::path local = fs::path(target) / name;
  std::error_code ignored;
  fs::create_directories(local.parent_path(), ignored);
  HLV_SSL* ssl = zqvCloudNetOpen(bare.host(), bare.port(), 0);
  if (!ssl) return false;
  auto length = static_cast<uint32_t>(name.size());
  bool ok = hlvSslWrite(ssl, &length, sizeof length) == 1 && hlvSslWrite(ssl, name.data(), name.size()) == 1;
  FILE* out = ok ? std::fopen(local.c_str(), "wb") : nullptr;
  ok = out != nullptr;
  for (uint32_t n = 0; ok && hlvSslRead(ssl, &n, sizeof n) == 1 && n > 0;)
    ok = n <= block.size() && hlvSslRead(ssl, block.data(), n) == 1 && std::fwrite(block.data(), 1, n, out) == n;
  if (out) ok = std::fclose(out) == 0 && ok;
  zqvCloudNetClose(ssl);
  return ok;
}

// Every file of the list on `workers` threads, one bare TLS connection per
// file; seconds or -1.
double bareFileCopies(TestFarmTlsServer& bare, const std::vector<std::string>& names, const std::string& target,
                      unsigned workers) {
  std::atomic<size_t> next{0};
  std::atomic<bool> failed{false};
  uint64_t start = hlvTickMs64();
  std::vector<std::thread> threads;
  for (unsigned w = 0; w < std::max(workers, 1u); ++w) {
    threads.emplace_back([&] {
      std::vector<uint8_t> block(kBlock);
      for (size_t i; !failed && (i = next++) < names.size();)
        if (!bareFileCopy(bare, names[i], target, block)) failed = true;
    });
  }
  for (std::thread& thread : threads) thread.join();
  return failed ? -1 : seconds(start);
}

// The files below the folder, relative to it.
std::vector<std::string> filesBelow(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    if (entry.is_regular_file()) names.push_back(fs::relative(entry.path(), folder).string());
  return names;
}

double directDownload(TestFarmTlsServer& farm, const std::string& job, const std::string& target) {
  hlvContainerPtr record = benchSyncRecord(farm, "UID-BENCH-DOWNLOAD", "renders/" + job, target);
  hlvContainerSet(record.get(), UDM_TRANSFER_FLAGS_OID, uint32_t{ZQV_UDM_FLAG_DOWNLOAD | ZQV_UDM_FLAG_FOLDER});
  return benchTimedDelivery(record.get(), zqvCloudUdmSyncDownload);
}


// The times of both sides over the rounds (BenchRounds), what a run made
// removed and the disk settled after it.
template <typename Ours, typename Peer>
BenchRounds sideBySide(int rounds, const TempDir& base, const std::string& name, Ours&& ours, Peer&& peer) {
  auto settled = [&](auto& side, const std::string& target) {
    return [&side, &base, target] {
      double secs = side(target);
      benchRemoveSettled(base.path(), target);
      return secs;
    };
  };
  return benchAlternate(rounds, settled(ours, base.file(name + "-ours")), settled(peer, base.file(name + "-peer")));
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
  // The large file alone, as a job output of its own (the same bytes, linked).
  std::string servedLarge = serverRoot.path() + "/renders/J2";
  fs::create_directories(servedLarge);
  fs::create_hard_link(served + "/cache.bin", servedLarge + "/cache.bin");
  std::vector<std::string> names = filesBelow(served);

  benchSyncFolders(base);

  TestFarmTlsServer farm;
  TestFarmTlsServer bare;
  bare.onConnection([&](TestFarmConnection& c) { serveBareSource(c, served); });
  TestFarmTlsServer perFile;
  perFile.onConnection([&](TestFarmConnection& c) { serveBareFile(c, served); });
  std::string trust = base.file("ca.pem");
  writeTestFile(trust, readTestFile(farm.caFile()) + readTestFile(bare.caFile()) + readTestFile(perFile.caFile()));
  hlvSettingOverride(HLV_SETTING_TLS_CA_FILE, trust.c_str());
  hlvSettingOverride(HLV_SETTING_PORT_UDM_SYNC, std::to_string(farm.port()).c_str());
  TestFarmSync sync(farm, serverRoot.path());
  TestFarmSyncInit init;
  init.serverVersion = 301;
  init.threadPercent = 100;
  sync.setInit(init);

  unsigned workers = zqvCloudUdmSyncDirectWorkers(100);
  int rounds = static_cast<int>(std::max<uint64_t>(1, fromEnvironment("BENCH_DOWNLOAD_ROUNDS", 4)));
  benchSettleDisk(base.path());
  BenchRounds many = sideBySide(
      rounds, base, "many", [&](const std::string& target) { return directDownload(farm, "J1", target); },
      [&](const std::string& target) { return bareFileCopies(perFile, names, target, workers); });
  BenchRounds large = sideBySide(
      rounds, base, "large", [&](const std::string& target) { return directDownload(farm, "J2", target); },
      [&](const std::string& target) { return bareFileCopies(perFile, {"cache.bin"}, target, 1); });
  double tar = bareDownload(bare, base.file("bare"));
  benchRemoveSettled(base.path(), base.file("bare"));
  if (!many.ok() || !large.ok() || tar < 0) {
    std::fprintf(stderr, "a run failed: direct %s s, per-file copy %s s, large %s s / %s s, tar %.1f s\n",
                 benchListSeconds(many.ours).c_str(), benchListSeconds(many.peer).c_str(),
                 benchListSeconds(large.ours).c_str(), benchListSeconds(large.peer).c_str(), tar);
    return 1;
  }
  double ours = many.oursMedian(), perFileCopy = many.peerMedian();
  double oursLarge = large.oursMedian(), copyLarge = large.peerMedian();
  double mb = static_cast<double>(bytes) / 1e6, mbLarge = static_cast<double>(mib << 20) / 1e6;
  std::printf("medians of %d rounds, each side first in turn, the disk settled before each run\n", rounds);
  std::printf("DIRECT download of %llu files, %.0f MB: %.1f s (%.1f MB/s) with %u workers; one bare TLS connection "
              "per file, %u workers %.1f s (%.1f MB/s); tar over one bare TLS copy %.1f s (%.1f MB/s)\n",
              static_cast<unsigned long long>(files + 1), mb, ours, mb / ours, workers, workers, perFileCopy,
              mb / perFileCopy, tar, mb / tar);
  std::printf("  rounds (s): DIRECT %s; per file %s\n", benchListSeconds(many.ours).c_str(),
              benchListSeconds(many.peer).c_str());
  std::printf("the large file alone, %.0f MB: DIRECT %.1f s (%.1f MB/s); one bare TLS copy %.1f s (%.1f MB/s)\n",
              mbLarge, oursLarge, mbLarge / oursLarge, copyLarge, mbLarge / copyLarge);
  std::printf("  rounds (s): DIRECT %s; bare copy %s\n", benchListSeconds(large.ours).c_str(),
              benchListSeconds(large.peer).c_str());
  benchSummary("sync client DIRECT download, rate", "one bare TLS connection per file, as many workers",
               perFileCopy / ours, ">= 0.8");
  benchSummary("sync client DIRECT download of the large file alone, rate", "one bare TLS copy of it",
               copyLarge / oursLarge, ">= 0.8");
  benchSummary("sync client DIRECT download, rate", "tar cf - over one bare TLS copy into tar xf -", tar / ours);
  return 0;
}
