// The UDM client's pipeline against the bare exchanges it is made of: 10,000
// queued uploads of small files go through staging (registration), packing
// and encryption, admission with instant grants and a delivery that moves
// nothing, to their completion callback; the peer is 10,000 bare
// register-and-admit pairs of UDM requests (308, sub-commands 1 and 2), each
// on a fresh checked connection, against the same farm in the same run.
// Records per second of both, and their ratio (goal: the pipeline within 1x
// of the bare pairs).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "bench/bench_support.h"
#include "cloudapi/core/cloud_api.h"
#include "cloudapi/udm/udm_client.h"
#include "cloudapi/udm/udm_engine.h"
#include "halvex/container/container.h"
#include "halvex/core/clock.h"
#include "halvex/core/settings.h"
#include "tarvelon/layouts/udm_records.h"
#include "tarvelon/protocol/msg_types.h"
#include "tarvelon/ssl/ssl.h"
#include "tarvelon/transfer/transfer.h"
#include "testfarm/message_server.h"
#include "testfarm/udm/udm_server.h"
#include "tests/support/test_env.h"

namespace {

constexpr int kRecords = 10000;
constexpr size_t kFileBytes = 2048;

struct Bench {
  TempDir base;
  TestFarmTlsServer server;
  std::unique_ptr<TestFarmUdm> udm;
  std::string files;
  Bench() {
    server.trustForClient();
    // Long runs keep the counts, not every request.
    for (uint32_t type : {uint32_t{TARVELON_MSG_TYPE_CLOUD_UDM_REQUEST}, uint32_t{TARVELON_MSG_TYPE_CLOUD_ONLINE_CHECK}})
      server.recordAtMost(type, 0);
    udm = std::make_unique<TestFarmUdm>(server);
    udm->with([](TestFarmUdmState& s) {
      s.maxUserTransfers = 8;
      s.maxCompTasks = 8;
    });
    files = base.file("files");
    std::filesystem::create_directories(files);
    std::filesystem::create_directories(base.file("tmp"));
  }
};

Bench* g_bench = nullptr;
std::atomic<int> g_completed{0};

void countCompletion(HLV_CONTAINER*, void*, uint32_t, const char*) { ++g_completed; }

// Moves nothing: the farm has the bytes at once.
void instantUpload(HLV_CONTAINER* record) {
  hlvContainerSetUint64(record, UDM_TRANSFER_BYTES_TRANSFERRED,
                        hlvContainerGetUint64(record, UDM_TRANSFER_TRANSFER_SIZE));
  hlvContainerSet(record, UDM_TRANSFER_STATE_OID, uint32_t{ZQV_UDM_STATE_COMPLETE});
  hlvContainerFlagClear2(record, UDM_TRANSFER_FLAGS_OID, ZQV_UDM_FLAG_GRANTED);
}

// Records per second of each benchmark, measured over its whole run.
double g_pipelineRate = 0, g_bareRate = 0;

void countRate(benchmark::State& state, uint64_t startMs, double* rate) {
  double seconds = static_cast<double>(hlvTickMs64() - startMs) / 1000.0;
  *rate = seconds > 0 ? kRecords / seconds : 0;
  state.counters["records_per_s"] = *rate;
}

void BM_UdmPipeline(benchmark::State& state) {
  Bench& b = *g_bench;
  std::vector<std::string> sources;
  for (int i = 0; i < kRecords; ++i) {
    sources.push_back(b.files + "/file-" + std::to_string(i) + ".ma");
    if (!benchWriteRandomFile(sources.back(), kFileBytes, static_cast<uint64_t>(i)))
      return state.SkipWithError("cannot write the input files");
  }
  HLV_SSL* session = zqvCloudNetOpen(b.server.host(), b.server.port(), 0);
  if (!session) return state.SkipWithError("no connection");
  uint64_t startMs = hlvTickMs64();
  for (auto _ : state) {
    g_completed = 0;
    for (const std::string& source : sources)
      if (zqvCloudUdmClientTransferSSL(session, ZQV_UDM_UPLOAD, 1, 5, "QID-BENCH", "job", nullptr, "studio-1",
                                       "artist", "lease-1", source.c_str(), "\\\\farm\\in", countCompletion,
                                       nullptr, 0, nullptr, 0) != 1)
        return state.SkipWithError("queueing failed");
    while (g_completed < kRecords) hlvSleepMs(5);
  }
  countRate(state, startMs, &g_pipelineRate);
  zqvCloudNetClose(session);
}

// One UDM request on a fresh checked connection; true with an answer of status 1.
bool exchange(HLV_CONTAINER* record, uint32_t subCommand) {
  CLOUD_TRANSFER* transfer = zqvCloudTransferOpen(g_bench->server.host(), g_bench->server.port());
  if (!transfer) return false;
  ZQV_CLOUD_STATUS status = ZQV_CLOUD_STATUS_NO_CONNECTION;
  HLV_CONTAINER* answer = zqvCloudUdmRequest(transfer->ssl, record, subCommand, &status);
  zqvCloudTransferClose(transfer);
  if (answer) hlvContainerFree(answer);
  return answer && status == ZQV_CLOUD_STATUS_OK;
}

void BM_BareRegisterAndAdmit(benchmark::State& state) {
  uint64_t startMs = hlvTickMs64();
  for (auto _ : state) {
    for (int i = 0; i < kRecords; ++i) {
      HLV_CONTAINER* record = tarvelonContainerUdmTransfer();
      std::string uid = "UDMID:BARE-" + std::to_string(i);
      hlvContainerSet(record, UDM_TRANSFER_UID, uid.c_str());
      hlvContainerSet(record, UDM_TRANSFER_SOURCE_PATH, (g_bench->files + "/file-" + std::to_string(i) + ".ma").c_str());
      hlvContainerSet(record, UDM_TRANSFER_TARGET_PATH, "\\\\farm\\in");
      hlvContainerSet(record, UDM_TRANSFER_STATE_OID, uint32_t{ZQV_UDM_STATE_UPLOAD_READY});
      bool ok = exchange(record, ZQV_UDM_COMMAND_REGISTER) && exchange(record, ZQV_UDM_COMMAND_ADMIT);
      hlvContainerFree(record);
      if (!ok) return state.SkipWithError("exchange failed");
    }
  }
  countRate(state, startMs, &g_bareRate);
}

BENCHMARK(BM_UdmPipeline)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_BareRegisterAndAdmit)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  auto made = std::make_unique<Bench>();
  g_bench = made.get();
  hlvSettingsSetHome(made->base.path().c_str());
  // The farm answers the manage check's questions too.
  hlvSettingOverride(HLV_SETTING_PORT_UDM_SYNC, std::to_string(made->server.port()).c_str());
  zqvCloudSetTempPath(made->base.file("tmp").c_str());
  zqvCloudInit(2, nullptr);
  zqvCloudUdmDeliverySet(ZQV_UDM_DELIVERY_PACKET_STREAM, instantUpload, nullptr);
  benchmark::RunSpecifiedBenchmarks();
  double pipeline = g_pipelineRate, bare = g_bareRate;
  if (pipeline > 0 && bare > 0)
    std::printf("records/s: UDM pipeline %.0f, bare register-and-admit pairs %.0f; slower by %.2fx (goal: within 1x)\n",
                pipeline, bare, bare / pipeline);
  if (pipeline > 0 && bare > 0)
    benchSummary("UDM pipeline, time per record", "bare register-and-admit pairs", bare / pipeline, "<= 1");
  benchmark::Shutdown();
  made.reset();
  return 0;
}
