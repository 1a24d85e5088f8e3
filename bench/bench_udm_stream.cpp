// UDM packet streams over loopback TLS against the test farm's UDM server:
// a 4 GiB file (sent as it is) up in 337 packets and down in 338 packets,
// each against a bare TLS copy of the same bytes to a farm that writes them
// to disk as the UDM server does (and reads them from disk for the way
// down), in the same run (ratio; goal: at least 0.7). Then the whole road of
// a folder through the UDM client (queueing, packing with the kxd stand-in,
// encryption, admission, the packet stream) against tar czf + openssl enc +
// the bare copy of the result (ratio reported). Peak memory of the process
// after each part (goal: under 300 MB), also with a download writer slowed
// to 2 ms per packet.
//
// Sizes: BENCH_UDM_STREAM_MIB (default 4096) and BENCH_UDM_ROAD_MIB (default
// 1024) in the environment. BENCH_UDM_UP_ROUNDS (default 3, as the other
// benchmarks take the best of three): the upload and its bare copy run in
// that many turns and the fastest of each counts, so that a busy shared
// machine weighs on both alike.
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "cloudapi/core/cloud_api.h"
#include "cloudapi/udm/udm_client.h"
#include "cloudapi/udm/udm_internal.h"
#include "cloudapi/udm/udm_stream.h"
#include "halvex/container/container.h"
#include "halvex/core/clock.h"
#include "halvex/core/list.h"
#include "halvex/core/settings.h"
#include "tarvelon/layouts/udm_records.h"
#include "tarvelon/ssl/ssl.h"
#include "testfarm/message_server.h"
#include "testfarm/udm/udm_server.h"
#include "tests/support/test_env.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t kBlock = 1 << 20;
enum BareCommand : uint32_t { kBareSink = 1, kBareServe = 2 };

uint64_t mebibytes(const char* name, uint64_t fallback) {
  const char* text = std::getenv(name);
  uint64_t value = text ? std::strtoull(text, nullptr, 10) : 0;
  return (value ? value : fallback) << 20;
}

long peakMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024;
}

// The shorter time; best is negative before the first.
double fastest(double best, double secs) { return best < 0 ? secs : std::min(best, secs); }

double seconds(uint64_t startMs) { return static_cast<double>(hlvTickMs64() - startMs) / 1000.0; }
double rate(uint64_t bytes, double secs) { return secs > 0 ? static_cast<double>(bytes) / secs / 1e6 : 0; }

struct Farm {
  TempDir base;
  TestFarmTlsServer udmServer;
  TestFarmTlsServer bareServer;
  std::unique_ptr<TestFarmUdm> udm;
  std::string source, bareUp, bareDown;

  Farm() {
    udm = std::make_unique<TestFarmUdm>(udmServer);
    source = base.file("source.bin");
    bareUp = base.file("bare-up.bin");
    bareDown = base.file("bare-down.bin");
    bareServer.onConnection([this](TestFarmConnection& c) { serveBare(c); });
    // The client trusts both farms' authorities.
    std::string both = base.file("ca.pem");
    writeTestFile(both, readTestFile(udmServer.caFile()) + readTestFile(bareServer.caFile()));
    hlvSettingOverride(HLV_SETTING_TLS_CA_FILE, both.c_str());
  }

  // The bare copy's farm side: the bytes to disk in 1 MiB writes, or from
  // disk, as the UDM server does.
  void serveBare(TestFarmConnection& c) {
    uint32_t command = 0;
    uint64_t size = 0;
    if (!c.readExact(&command, sizeof command) || !c.readExact(&size, sizeof size)) return;
    std::vector<uint8_t> block(kBlock);
    if (command == kBareSink) {
      int fd = open(bareUp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
      for (uint64_t at = 0; at < size; at += kBlock) {
        size_t n = static_cast<size_t>(std::min<uint64_t>(kBlock, size - at));
        if (!c.readExact(block.data(), n) || pwrite(fd, block.data(), n, static_cast<off_t>(at)) != static_cast<ssize_t>(n))
          break;
      }
      close(fd);
      uint8_t ack = 1;
      c.writeAll(&ack, 1);
    } else if (command == kBareServe) {
      int fd = open(source.c_str(), O_RDONLY | O_CLOEXEC);
      for (uint64_t at = 0; at < size; at += kBlock) {
        size_t n = static_cast<size_t>(std::min<uint64_t>(kBlock, size - at));
        if (pread(fd, block.data(), n, static_cast<off_t>(at)) != static_cast<ssize_t>(n) || !c.writeAll(block.data(), n))
          break;
      }
      close(fd);
    }
  }
};

// A bare TLS copy of the file up (to the farm's disk) or down (to ours).
bool bareCopy(Farm& f, const std::string& file, uint64_t size, bool up) {
  HLV_SSL* ssl = zqvCloudNetOpen(f.bareServer.host(), f.bareServer.port(), 0);
  if (!ssl) return false;
  uint32_t command = up ? kBareSink : kBareServe;
  bool ok = hlvSslWrite(ssl, &command, sizeof command) == 1 && hlvSslWrite(ssl, &size, sizeof size) == 1;
  std::vector<uint8_t> block(kBlock);
  FILE* local = std::fopen(file.c_str(), up ? "rb" : "wb");
  ok = ok && local;
  for (uint64_t at = 0; ok && at < size; at += kBlock) {
    size_t n = static_cast<size_t>(std::min<uint64_t>(kBlock, size - at));
    ok = up ? std::fread(block.data(), 1, n, local) == n && hlvSslWrite(ssl, block.data(), n) == 1
            : hlvSslRead(ssl, block.data(), n) == 1 && std::fwrite(block.data(), 1, n, local) == n;
  }
  if (local) ok = std::fclose(local) == 0 && ok;
  uint8_t ack = 0;
  if (up) ok = ok && hlvSslRead(ssl, &ack, 1) == 1;
  zqvCloudNetClose(ssl);
  return ok;
}

HLV_CONTAINER* streamRecord(Farm& f, const std::string& uid, bool download) {
  HLV_CONTAINER* r = tarvelonContainerUdmTransfer();
  hlvContainerSet(r, UDM_TRANSFER_UID, uid.c_str());
  hlvContainerSet(r, UDM_TRANSFER_SERVER_HOST, f.udmServer.host());
  hlvContainerSet(r, UDM_TRANSFER_SERVER_PORT, uint32_t{f.udmServer.port()});
  hlvContainerSet(r, UDM_TRANSFER_PROTOCOL, 0u);
  hlvContainerSet(r, UDM_TRANSFER_MAX_TRANSFER_STREAMS, 1u);
  hlvContainerSet(r, UDM_TRANSFER_FLAGS_OID, download ? uint32_t{ZQV_UDM_FLAG_DOWNLOAD} : 0u);
  return r;
}

// The packet-stream upload of the source; seconds, or -1 when it failed.
double streamUpload(Farm& f, uint64_t size, const std::string& uid) {
  HLV_CONTAINER* r = streamRecord(f, uid, false);
  hlvContainerSet(r, UDM_TRANSFER_TRANSFER_FILE, f.source.c_str());
  uint64_t start = hlvTickMs64();
  zqvCloudUdmStreamUpload(r);
  double secs = seconds(start);
  bool ok = udmState(r) == ZQV_UDM_STATE_COMPLETE && udmBytesDone(r) == size;
  // The record's stream thread may still be on its way out.
  while (udmNumber(r, UDM_TRANSFER_NUM_THREADS_RUNNING)) hlvSleepMs(1);
  hlvContainerFree(r);
  return ok ? secs : -1;
}

// The packet-stream download of the source into the folder; seconds or -1.
double streamDownload(Farm& f, uint64_t size, const std::string& folder, int run) {
  std::string uid = "UDMID:BENCH-DOWN-" + std::to_string(run);
  f.udm->with([&](TestFarmUdmState& s) { s.granted[uid] = f.source; });
  HLV_CONTAINER* r = streamRecord(f, uid, true);
  hlvContainerSet(r, UDM_TRANSFER_TRANSFER_FILE, "\\\\farm\\output\\frames.bin");
  hlvContainerSet(r, UDM_TRANSFER_TARGET_PATH, folder.c_str());
  hlvContainerSetUint64(r, UDM_TRANSFER_TRANSFER_SIZE, size);
  uint64_t start = hlvTickMs64();
  zqvCloudUdmStreamDownload(r);
  double secs = seconds(start);
  bool ok = udmState(r) == ZQV_UDM_STATE_DECOMPRESS_WAIT && udmBytesDone(r) == size;
  hlvContainerFree(r);  // no client runs: nothing took it for unpacking
  return ok ? secs : -1;
}

std::atomic<int> g_roadDone{0};
void roadDone(HLV_CONTAINER* record, void*, uint32_t, const char*) {
  g_roadDone = udmState(record) == ZQV_UDM_STATE_COMPLETE ? 1 : -1;
}

// The whole road of a folder through the UDM client; seconds or -1.
double udmRoad(Farm& f, const std::string& project) {
  uint64_t start = hlvTickMs64();
  if (zqvCloudUdmClientTransfer(f.udmServer.host(), f.udmServer.port(), ZQV_UDM_UPLOAD, 1, 5, "QID-BENCH", "job",
                                nullptr, "studio-1", "artist", "lease-1", project.c_str(), "\\\\farm\\in", roadDone,
                                nullptr, 0, nullptr, 0) != 1)
    return -1;
  while (!g_roadDone) hlvSleepMs(10);
  return g_roadDone > 0 ? seconds(start) : -1;
}

// tar czf + openssl enc + the bare copy of the result; seconds or -1.
double shellRoad(Farm& f, const std::string& project) {
  std::string archive = f.base.file("road.tar.gz"), encrypted = archive + ".enc";
  uint64_t start = hlvTickMs64();
  int code = 0;
  runTestCommand("tar czf '" + archive + "' -C '" + project + "' .", &code);
  if (code != 0) return -1;
  runTestCommand("openssl enc -aes-256-cbc -pbkdf2 -pass pass:bench -in '" + archive + "' -out '" + encrypted + "'",
                 &code);
  if (code != 0) return -1;
  if (!bareCopy(f, encrypted, fs::file_size(encrypted), true)) return -1;
  double secs = seconds(start);
  fs::remove(archive);
  fs::remove(encrypted);
  return secs;
}

// `goal` as printed; `summaryGoal` as the bench table reads it.
void report(const char* figure, double ours, double peer, const char* goal, const char* summaryGoal,
            const char* peerName) {
  std::printf("%-34s ours %8.1f MB/s  peer %8.1f MB/s  ratio %.2f  (%s)\n", figure, ours, peer,
              peer > 0 ? ours / peer : 0, goal);
  benchSummary(std::string(figure) + ", rate", peerName, peer > 0 ? ours / peer : 0, summaryGoal);
}

}  // namespace

int main() {
  uint64_t size = mebibytes("BENCH_UDM_STREAM_MIB", 4096), roadSize = mebibytes("BENCH_UDM_ROAD_MIB", 1024);
  const char* roundsText = std::getenv("BENCH_UDM_UP_ROUNDS");
  int rounds = std::max(1, roundsText ? std::atoi(roundsText) : 3);
  auto farm = std::make_unique<Farm>();
  Farm& f = *farm;
  hlvSettingsSetHome(f.base.path().c_str());
  if (!f.udmServer.running() || !f.bareServer.running() || !benchWriteRandomFile(f.source, size, 42)) {
    std::fprintf(stderr, "bench_udm_stream: cannot set up\n");
    return 1;
  }
  uint32_t sourceCrc = testFarmFileCrc(f.source);
  std::printf("bench_udm_stream: %llu MiB over loopback TLS; peak memory goal under 300 MB\n",
              static_cast<unsigned long long>(size >> 20));

  // Up: the packet stream, then the bare copy, each checked; in turns, the
  // fastest of each kept, when the machine is shared.
  double upStream = -1, upBare = -1;
  bool upIntact = true, bareUpOk = true;
  for (int round = 1; round <= rounds; ++round) {
    std::string uid = "UDMID:BENCH-UP-" + std::to_string(round);
    double stream = streamUpload(f, size, uid);
    std::string received = f.udm->with([&](TestFarmUdmState& s) { return s.uploads[uid]; });
    upIntact = upIntact && stream >= 0 && testFarmFileCrc(received) == sourceCrc;
    fs::remove(received);
    uint64_t start = hlvTickMs64();
    bareUpOk = bareUpOk && bareCopy(f, f.source, size, true);
    double bare = seconds(start);
    bareUpOk = bareUpOk && testFarmFileCrc(f.bareUp) == sourceCrc;
    fs::remove(f.bareUp);
    upStream = fastest(upStream, stream);
    upBare = fastest(upBare, bare);
  }
  long peakUp = peakMegabytes();

  // Down: the packet stream, the bare copy, then the stream with a slow writer.
  std::string down = f.base.file("down");
  double downStream = streamDownload(f, size, down, 1);
  bool downIntact = testFarmFileCrc(down + "/frames.bin") == sourceCrc;
  fs::remove_all(down);
  long peakDown = peakMegabytes();
  uint64_t start = hlvTickMs64();
  bool bareDownOk = bareCopy(f, f.bareDown, size, false);
  double downBare = seconds(start);
  bareDownOk = bareDownOk && testFarmFileCrc(f.bareDown) == sourceCrc;
  fs::remove(f.bareDown);
  _zqvCloudUdmStreamSetWriterPause(2000);
  double slowStream = streamDownload(f, size, down, 2);
  _zqvCloudUdmStreamSetWriterPause(0);
  fs::remove_all(down);
  long peakSlow = peakMegabytes();
  fs::remove(f.source);

  if (upStream < 0 || !upIntact || !bareUpOk || downStream < 0 || !downIntact || !bareDownOk || slowStream < 0) {
    std::fprintf(stderr, "bench_udm_stream: a transfer failed (up %.1f intact %d bare %d, down %.1f intact %d bare %d, slow %.1f)\n",
                 upStream, upIntact, bareUpOk, downStream, downIntact, bareDownOk, slowStream);
    return 1;
  }
  report("packet upload vs bare TLS copy", rate(size, upStream), rate(size, upBare), "goal: at least 0.70", ">= 0.7",
         "bare TLS copy");
  report("packet download vs bare TLS copy", rate(size, downStream), rate(size, downBare), "goal: at least 0.70",
         ">= 0.7", "bare TLS copy");
  std::printf("%-34s %8.1f MB/s with a writer pausing 2 ms per packet\n", "slowed download", rate(size, slowStream));
  std::printf("peak memory: %ld MB after the upload, %ld MB after the download, %ld MB after the slowed download (goal: under 300 MB)\n",
              peakUp, peakDown, peakSlow);

  // The whole road of a folder (a random file: the packing gains nothing).
  std::string project = f.base.file("project"), config = f.base.file("config"), temp = f.base.file("tmp");
  for (const std::string& folder : {project, config, temp}) fs::create_directories(folder);
  fs::copy_file(testFarmKxdPath(), config + "/kxd");
  if (!benchWriteRandomFile(project + "/scene.bin", roadSize, 7)) return 1;
  hlvSettingOverride(HLV_SETTING_PORT_UDM_SYNC, std::to_string(f.udmServer.port()).c_str());
  zqvCloudSetConfigPath(config.c_str());
  zqvCloudSetTempPath(temp.c_str());
  zqvCloudInit(2, nullptr);
  double road = udmRoad(f, project);
  double shell = shellRoad(f, project);
  if (road < 0 || shell < 0) {
    std::fprintf(stderr, "bench_udm_stream: the whole road failed (%.1f, %.1f)\n", road, shell);
    return 1;
  }
  report("folder: UDM client vs tar+openssl+copy", rate(roadSize, road), rate(roadSize, shell), "reported", "-",
         "tar czf + openssl enc + bare copy");
  std::printf("peak memory after the whole road: %ld MB\n", peakMegabytes());
  std::fflush(stdout);
  // The client's threads run on, so the process ends without destructors:
  // the farm's folders (some GB) go first.
  removeLivingTempDirs();
  std::_Exit(0);
}
