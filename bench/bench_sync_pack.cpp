// The folder-sync client's first upload of a project with packing offered
// (every file hashed, checked at once and packed into ".zqcat" files, the
// large ones sent on their own) to the test farm's sync server over
// loopback TLS, which reads every pack and creates its files; against
// `tar cf -` piped into a bare TLS copy of the same tree into `tar xf -` on
// the receiving side, which creates the same files, in the same run (rate
// ratio of the median times of three rounds, the side that goes first
// alternating, ours first in the first; goal at least 0.5). Each round of
// ours starts with a fresh farm folder and an empty hash database; every
// round starts with the disk settled, and the trees received are removed
// off the clock.
// As information, a peer doing the work the protocol asks of us besides:
// every file's SHA-1 first (`xargs -P<threads> sha1sum`: the check needs
// every hash before a pack is made), the tree packed into one file in the
// temporary folder (`tar cf`: a pack is a file whose size its upload names),
// that file over a bare TLS copy into `tar xf -`, and the file removed
// (once, after the rounds).
// Peak memory of the process after the first round's packing upload against
// the bytes it packed (goal: at most half; a pack held in memory until it
// closes would put the ratio above 1, while memory that follows the
// workers' files and the run's records stays well below it).
//
// Size: BENCH_SYNC_FILES (default 100000) files, BENCH_SYNC_MIB (default
// 2048) MiB in all, in the environment. The files are random bytes, so the
// farm offers packing without compression.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>
#include <thread>

#include "bench/bench_support.h"
#include "bench/bench_sync_hashes.h"
#include "bench/bench_sync_tree.h"
#include "cloudapi/core/cloud_api.h"
#include "cloudapi/sync/client/sync_run.h"
#include "cloudapi/udm/udm_client.h"
#include "halvex/container/container.h"
#include "halvex/core/base64.h"
#include "halvex/core/settings.h"
#include "halvex/core/store.h"
#include "tarvelon/layouts/udm_records.h"
#include "testfarm/sync/sync_server.h"
#include "tests/support/test_env.h"

namespace {

constexpr int kRounds = 3;

// Our first upload of the tree through a sync list naming its folder; seconds or -1.
double packedUpload(TestFarmTlsServer& farm, const std::string& project, const std::string& uid) {
  hlvContainerPtr record = benchSyncRecord(farm, uid.c_str(), project, "jobs/bench");
  std::string line = project + ",/\n";
  std::u16string list(line.begin(), line.end());
  CStore store;
  hlvContainerSet(record.get(), UDM_TRANSFER_USER_TEXT, hlvBase64EncodeWide(list.c_str(), &store));
  return benchTimedDelivery(record.get(), zqvCloudUdmSyncUpload);
}

// The peer that does the same work bare; seconds or -1.
double sameWorkCopy(TestFarmTlsServer& bare, const std::string& project, const std::string& temp) {
  uint64_t start = hlvTickMs64();
  std::string threads = std::to_string(std::max(1u, std::thread::hardware_concurrency()));
  std::string archive = temp + "/peer.tar";
  bool made = std::system(("find '" + project + "' -type f -print0 | xargs -0 -P" + threads + " sha1sum > /dev/null && " +
                           "tar cf '" + archive + "' -C '" + project + "' .").c_str()) == 0;
  double copied = made ? commandCopy(bare, "cat '" + archive + "'") : -1;
  fs::remove(archive);
  return copied < 0 ? -1 : seconds(start);
}

}  // namespace

int main() {
  testFarmRemoveFoldersOnSignals();
  TempDir base;
  std::string project;
  uint64_t files = 0;
  uint64_t bytes = makeBenchProject(base, &project, &files);

  benchSyncFolders(base);

  TestFarmTlsServer farm;
  TestFarmTlsServer bare;
  std::string received = base.file("bare-tree");
  bare.onConnection([&](TestFarmConnection& c) { serveBareUntar(c, received); });
  std::string trust = base.file("ca.pem");
  writeTestFile(trust, readTestFile(farm.caFile()) + readTestFile(bare.caFile()));
  hlvSettingOverride(HLV_SETTING_TLS_CA_FILE, trust.c_str());
  hlvSettingOverride(HLV_SETTING_PORT_UDM_SYNC, std::to_string(farm.port()).c_str());
  TestFarmSyncInit init;
  init.flags = 0x20;  // packing, no compression
  init.packSizeMiB = 16;
  init.threadPercent = 100;

  // Each round's farm side; the earlier ones stay while the server may
  // still hold their handlers.
  std::vector<std::unique_ptr<TestFarmSync>> syncs;
  long peak = 0;
  auto ours = [&]() -> double {
    std::string folder = base.file("farm-" + std::to_string(syncs.size()));
    fs::create_directories(folder);
    syncs.push_back(std::make_unique<TestFarmSync>(farm, folder));
    syncs.back()->setInit(init);
    if (syncs.size() > 1 && !forgetStoredHashes()) return -1;
    benchSettleDisk(base.path());
    double took = packedUpload(farm, project, "UID-BENCH-PACK-" + std::to_string(syncs.size()));
    // The first round's upload is the process's first: later rounds add the
    // peer's runs and what the earlier rounds left to the figure.
    if (syncs.size() == 1) peak = peakMegabytes();
    benchRemoveTree(folder);
    return took;
  };
  auto peer = [&] {
    benchSettleDisk(base.path());
    double took = tarCopy(bare, project);
    benchRemoveTree(received);
    return took;
  };
  BenchRounds rounds = benchAlternate(kRounds, ours, peer, "first upload with packing / tar");
  double same = -1;
  if (rounds.ok()) {
    benchSettleDisk(base.path());
    same = sameWorkCopy(bare, project, base.file("temp"));
    benchRemoveTree(received);
  }
  benchRemoveTree(project);
  if (!rounds.ok() || same < 0) {
    rounds.print();
    std::fprintf(stderr, "a run failed: the same work bare %.1f s\n", same);
    return 1;
  }
  rounds.print();
  double oursTook = rounds.oursMedian(), tar = rounds.peerMedian();
  TestFarmSync::Seen seen = syncs.back()->seen();
  uint64_t packed = 0, entries = 0;
  for (const TestFarmSync::Pack& pack : seen.packs) {
    entries += pack.paths.size();
    for (uint64_t stored : pack.stored) packed += stored;
  }
  double mb = static_cast<double>(bytes) / 1e6;
  std::printf("first upload of %llu files, %.0f MB with packing: %.1f s (%.1f MB/s), tar / TLS / tar xf %.1f s (%.1f MB/s), medians of %d rounds\n",
              static_cast<unsigned long long>(files), mb, oursTook, mb / oursTook, tar, mb / tar, kRounds);
  std::printf("the same work bare (sha1sum, tar cf to a file, TLS copy, tar xf) %.1f s (%.1f MB/s)\n", same, mb / same);
  std::printf("packs %zu holding %llu files, %.0f MB; sent unpacked %zu; peak memory %ld MB\n", seen.packs.size(),
              static_cast<unsigned long long>(entries), static_cast<double>(packed) / 1e6, seen.uploaded.size(), peak);
  benchSummary("sync client first upload with packing, rate", "tar cf - / bare TLS copy / tar xf -", tar / oursTook,
               ">= 0.5");
  benchSummary("sync client first upload with packing, rate",
               "sha1sum, tar cf to a file, bare TLS copy, tar xf - (the same work)", same / oursTook);
  benchSummary("packing upload peak memory, MB", "bytes packed, MB",
               static_cast<double>(peak) / std::max(static_cast<double>(packed) / 1048576.0, 1.0), "<= 0.5");
  return 0;
}
