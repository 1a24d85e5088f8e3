// Shared pieces of the folder-sync benchmarks: a project tree of many
// files, `tar cf -` of a tree into a bare TLS copy and its farm side, the
// process's peak memory and sizes from the environment.
#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_support.h"
#include "cloudapi/core/cloud_api.h"
#include "cloudapi/udm/udm_client.h"
#include "halvex/container/container.h"
#include "halvex/core/clock.h"
#include "tarvelon/layouts/udm_records.h"
#include "tarvelon/ssl/ssl.h"
#include "tarvelon/transfer/transfer.h"
#include "testfarm/message_server.h"
#include "tests/support/test_env.h"

namespace fs = std::filesystem;

inline constexpr size_t kBlock = 1 << 20;

inline uint64_t fromEnvironment(const char* name, uint64_t fallback) {
  const char* text = std::getenv(name);
  return text && *text ? std::strtoull(text, nullptr, 10) : fallback;
}

inline long peakMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024;
}

// Removes what a timed run made and settles the disk after it.
inline void benchRemoveSettled(const std::string& folder, const std::string& made) {
  std::error_code ignored;
  fs::remove_all(made, ignored);
  benchSettleDisk(folder);
}

// Removes the folder and everything below it, a thread for each of its
// top-level entries (a tree of 100,000 files goes several times faster than
// with one).
inline void benchRemoveTree(const std::string& folder) {
  std::error_code ignored;
  std::vector<std::thread> removers;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, ignored))
    removers.emplace_back([path = entry.path()] {
      std::error_code failed;
      fs::remove_all(path, failed);
    });
  for (std::thread& remover : removers) remover.join();
  fs::remove_all(folder, ignored);
}

inline double seconds(uint64_t startMs) { return static_cast<double>(hlvTickMs64() - startMs) / 1000.0; }

// Files of random sizes around the mean in folders of 100, 1,000 folders a level up.
inline uint64_t makeTree(const std::string& root, uint64_t files, uint64_t totalBytes) {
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

// The project tree of a run: BENCH_SYNC_FILES files (default 100,000) of
// BENCH_SYNC_MIB MiB in all (default 2,048) under <base>/project. Returns
// the bytes written; *files says how many files.
inline uint64_t makeBenchProject(const TempDir& base, std::string* project, uint64_t* files) {
  *files = fromEnvironment("BENCH_SYNC_FILES", 100000);
  uint64_t mib = fromEnvironment("BENCH_SYNC_MIB", 2048);
  *project = base.file("project");
  std::printf("making %llu files, %llu MiB ...\n", static_cast<unsigned long long>(*files),
              static_cast<unsigned long long>(mib));
  return makeTree(*project, *files, mib << 20);
}

// The bare copy's farm side: length-prefixed blocks to disk until a zero length.
inline void serveBareSink(TestFarmConnection& c, const std::string& target) {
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

// The same farm side unpacking: the blocks into `tar xf -` below target,
// which creates the tree's files there as the sync server does for packs.
inline void serveBareUntar(TestFarmConnection& c, const std::string& target) {
  fs::create_directories(target);
  FILE* untar = popen(("tar xf - -C '" + target + "'").c_str(), "w");
  std::vector<uint8_t> block(kBlock);
  bool ok = untar != nullptr;
  for (uint32_t length = 0; ok && c.readExact(&length, sizeof length) && length > 0 && length <= kBlock;)
    ok = c.readExact(block.data(), length) && std::fwrite(block.data(), 1, length, untar) == length;
  ok = untar && pclose(untar) == 0 && ok;
  uint8_t ack = ok ? 1 : 0;
  c.writeAll(&ack, 1);
}

// The output of the command into one TLS connection; seconds or -1.
inline double commandCopy(TestFarmTlsServer& bare, const std::string& command) {
  uint64_t start = hlvTickMs64();
  HLV_SSL* ssl = zqvCloudNetOpen(bare.host(), bare.port(), 0);
  FILE* tar = popen(command.c_str(), "r");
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

// `tar cf -` of the tree into one TLS connection; seconds or -1.
inline double tarCopy(TestFarmTlsServer& bare, const std::string& project) {
  return commandCopy(bare, "tar cf - -C '" + project + "' .");
}

// The configuration and temporary folders of the cloud API in the run's
// base folder, and the transfer layer started.
inline void benchSyncFolders(const TempDir& base) {
  zqvCloudSetConfigPath(base.path().c_str());
  fs::create_directories(base.file("temp"));
  zqvCloudUdmClientSetTempPath(base.file("temp").c_str());
  zqvCloudSetTempPath(base.file("temp").c_str());
  zqvCloudTransferInit();
}

// A delivery method 8 record for the farm.
inline hlvContainerPtr benchSyncRecord(TestFarmTlsServer& farm, const char* uid, const std::string& source,
                                       const std::string& target) {
  hlvContainerPtr record(tarvelonContainerUdmTransfer());
  hlvContainerSet(record.get(), UDM_TRANSFER_UID, uid);
  hlvContainerSet(record.get(), UDM_TRANSFER_CID, "CID-BENCH");
  hlvContainerSet(record.get(), UDM_TRANSFER_SOURCE_PATH, source.c_str());
  hlvContainerSet(record.get(), UDM_TRANSFER_TARGET_PATH, target.c_str());
  hlvContainerSet(record.get(), UDM_TRANSFER_SERVER_HOST, farm.host());
  hlvContainerSet(record.get(), UDM_TRANSFER_SERVER_PORT, uint32_t{farm.port()});
  hlvContainerSet(record.get(), UDM_TRANSFER_PROTOCOL, uint32_t{8});
  return record;
}

// Runs the delivery on the record; its seconds, or -1 when it did not complete.
template <typename Delivery>
double benchTimedDelivery(HLV_CONTAINER* record, Delivery&& delivery) {
  uint64_t start = hlvTickMs64();
  delivery(record);
  double secs = seconds(start);
  return hlvContainerInternalGetUint(record, UDM_TRANSFER_STATE_OID) == ZQV_UDM_STATE_COMPLETE ? secs : -1;
}
