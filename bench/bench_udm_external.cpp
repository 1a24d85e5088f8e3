// The external tools' output callbacks against a plain reader of the same
// output: a stand-in (cat of a prepared file) prints 100 MB of ascp, curl or
// FileCatalyst progress lines; ours runs it through the process runner with
// the method's callback on a record whose progress goes to the farm's UDM
// server; the peer pipes the same stand-in into cat > /dev/null. Best of 5
// wall times of each, the two measured in alternating rounds so that a busy
// neighbour hurts both alike, and their ratio (goal: within 2x).
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "bench/bench_support.h"
#include "cloudapi/core/cloud_api.h"
#include "cloudapi/udm/external/external.h"
#include "cloudapi/udm/external/external_frame.h"
#include "halvex/container/container.h"
#include "halvex/core/settings.h"
#include "halvex/platform/process/process.h"
#include "tarvelon/layouts/udm_records.h"
#include "testfarm/message_server.h"
#include "testfarm/udm/udm_server.h"
#include "tests/support/test_env.h"

namespace {

constexpr uint64_t kOutputBytes = 100ull << 20;

// Writes lines made by line(i) until the file holds kOutputBytes.
template <typename Line>
bool writeLines(const std::string& path, Line&& line) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  uint64_t written = 0;
  for (uint64_t i = 0; written < kOutputBytes; ++i) {
    std::string text = line(i);
    written += std::fwrite(text.data(), 1, text.size(), file);
  }
  return std::fclose(file) == 0;
}

constexpr int kRounds = 5;

// The best wall times of ours and of the peer, in alternating rounds.
template <typename Ours, typename Peer>
void bestAlternating(Ours&& ours, Peer&& peer, double* oursBest, double* peerBest) {
  BenchRounds rounds = benchAlternate(kRounds, ours, peer);
  *oursBest = rounds.oursBest();
  *peerBest = rounds.peerBest();
}

std::string padded(std::string text, size_t width) { return text.append(width > text.size() ? width - text.size() : 0, ' '); }

struct Tool {
  const char* name;
  HLV_PROCESS_CALLBACK callback;
  std::string (*line)(uint64_t);
};

std::string asperaLine(uint64_t i) {
  return padded("shots/shot_" + std::to_string(i / 1000 % 50) + ".exr", 45) + " " +
         padded(std::to_string(i % 100) + "%", 4) + padded(std::to_string(i % 900 + 1) + " MB", 7) +
         "  105Mb/s    00:12 ETA\n";
}

std::string curlLine(uint64_t i) {
  std::string line = "\r";
  line += padded(std::to_string(i % 100), 3);
  return line += " 1000M   42  420M    0     0  98.1M      0  0:00:10  0:00:04  0:00:06 99.0M";
}

std::string fileCatalystLine(uint64_t i) {
  return "Transferring shot.exr: " + std::to_string(i % 100) + "." + std::to_string(i % 10) + "% at 96.5 mbps\n";
}

}  // namespace

int main() {
  TempDir base;
  hlvSettingsSetHome(base.path().c_str());
  TestFarmTlsServer server;
  server.trustForClient();
  TestFarmUdm udm(server);
  zqvCloudSetTempPath(base.file("tmp").c_str());
  zqvCloudInit(2, nullptr);

  const Tool tools[] = {{"ascp", zqvCloudUdmAsperaProgress, asperaLine},
                        {"curl", zqvCloudUdmCurlProgress, curlLine},
                        {"FileCatalyst", zqvCloudUdmFileCatalystProgress, fileCatalystLine}};
  int failures = 0;
  {
    // What the process runner costs alone (no callback), for reading the figures below.
    std::string path = base.file("runner.out");
    if (!writeLines(path, curlLine)) return 1;
    UdmToolRun run;
    std::string peerCommand = "/bin/cat '" + path + "' | /bin/cat > /dev/null";
    double runner = 0, peer = 0;
    bestAlternating([&] { udmToolRun({"/bin/cat", path}, {}, nullptr, &run, nullptr); },
                    [&] { (void)std::system(peerCommand.c_str()); }, &runner, &peer);
    std::printf("process runner alone: 100 MB %.3f s, cat | cat > /dev/null %.3f s\n", runner, peer);
    benchSummary("100 MB through the process runner alone, time", "cat of the output to /dev/null", runner / peer);
  }
  for (const Tool& tool : tools) {
    std::string path = base.file(std::string(tool.name) + ".out");
    if (!writeLines(path, tool.line)) return 1;
    HLV_CONTAINER* record = tarvelonContainerUdmTransfer();
    hlvContainerSet(record, UDM_TRANSFER_UID, "BENCH-UID");
    hlvContainerSet(record, UDM_TRANSFER_SERVER_HOST, server.host());
    hlvContainerSet(record, UDM_TRANSFER_SERVER_PORT, uint32_t{server.port()});
    hlvContainerSetUint64(record, UDM_TRANSFER_SOURCE_SIZE, 1ull << 40);
    hlvContainerSetUint64(record, UDM_TRANSFER_TRANSFER_SIZE, 1ull << 40);
    bool progressed = true;
    std::string peerCommand = "/bin/cat '" + path + "' | /bin/cat > /dev/null";
    double ours = 0, peer = 0;
    bestAlternating(
        [&] {
          UdmToolRun run;
          run.record = record;
          hlvContainerSetUint64(record, UDM_TRANSFER_BYTES_TRANSFERRED, 0);
          int code = udmToolRun({"/bin/cat", path}, {}, tool.callback, &run, nullptr);
          progressed = progressed && code == 0 && hlvContainerGetUint64(record, UDM_TRANSFER_BYTES_TRANSFERRED) > 0;
        },
        [&] {
          if (std::system(peerCommand.c_str()) != 0) progressed = false;
        },
        &ours, &peer);
    hlvContainerFree(record);
    if (!progressed) {
      std::fprintf(stderr, "%s: no progress parsed\n", tool.name);
      ++failures;
      continue;
    }
    std::printf("%s: 100 MB of progress lines through the callback %.3f s, cat | cat > /dev/null %.3f s\n",
                tool.name, ours, peer);
    benchSummary(std::string("100 MB of ") + tool.name + " progress, time", "cat of the output to /dev/null",
                 ours / peer, "<= 2");
  }
  return failures ? 1 : 0;
}
