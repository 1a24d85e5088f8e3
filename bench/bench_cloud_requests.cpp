// Request functions against the loopback test farm's service: 1,000 job
// statistics requests that each open a fresh checked connection (TLS
// handshake and the online check, then the request) against the same
// requests on one open connection (the SSL variant), in the same run. The
// ratio is what the pattern's connection per request costs.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "bench/bench_support.h"
#include "cloudapi/core/requests.h"
#include "tarvelon/ssl/ssl.h"
#include "testfarm/message_server.h"
#include "testfarm/service/service.h"

namespace {

constexpr int kRequests = 1000;

struct Farm {
  TestFarmTlsServer server;
  std::unique_ptr<TestFarmService> service;
  Farm() {
    server.trustForClient();
    service = std::make_unique<TestFarmService>(server);
  }
};

Farm* g_farm = nullptr;  // made by main before the benchmarks run, removed after
Farm& farm() { return *g_farm; }

ZQV_CLOUD_STATUS statistics(HLV_SSL* ssl) {
  return ssl ? zqvCloudJobStatisticsSSL(ssl, "QID-1", "job-1", "lease-1", "studio-1", "artist", 0)
             : zqvCloudJobStatistics(farm().server.host(), farm().server.port(), "QID-1", "job-1",
                                     "lease-1", "studio-1", "artist", 0);
}

void countRate(benchmark::State& state) {
  state.counters["requests_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_FreshConnections(benchmark::State& state) {
  for (auto _ : state)
    if (statistics(nullptr) != 1) return state.SkipWithError("request failed");
  countRate(state);
}

void BM_OneConnection(benchmark::State& state) {
  HLV_SSL* ssl = zqvCloudNetOpen(farm().server.host(), farm().server.port(), 0);
  if (!ssl) return state.SkipWithError("no connection");
  for (auto _ : state)
    if (statistics(ssl) != 1) return state.SkipWithError("request failed");
  countRate(state);
  zqvCloudNetClose(ssl);
}

BENCHMARK(BM_FreshConnections)->Iterations(kRequests)->Repetitions(3)->UseRealTime()->ReportAggregatesOnly(true);
BENCHMARK(BM_OneConnection)->Iterations(kRequests)->Repetitions(3)->UseRealTime()->ReportAggregatesOnly(true);

// Keeps the median requests per second of each benchmark.
class RequestRateReporter : public benchmark::ConsoleReporter {
 public:
  RequestRateReporter() : ConsoleReporter(benchConsoleOptions()) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      auto found = run.counters.find("requests_per_s");
      if (found != run.counters.end() && run.aggregate_name == "median")
        rates_[run.run_name.function_name] = found->second.value;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  double rate(const std::string& name) const {
    auto found = rates_.find(name);
    return found == rates_.end() ? 0 : found->second;
  }

 private:
  std::map<std::string, double> rates_;
};

}  // namespace

int main(int argc, char** argv) {
  testFarmRemoveFoldersOnSignals();
  benchmark::Initialize(&argc, argv);
  auto made = std::make_unique<Farm>();
  g_farm = made.get();
  RequestRateReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  double fresh = reporter.rate("BM_FreshConnections"), one = reporter.rate("BM_OneConnection");
  if (fresh > 0 && one > 0) {
    std::printf("requests/s: fresh checked connections %.0f, one open connection %.0f; ratio %.3f\n",
                fresh, one, fresh / one);
    benchSummary("1,000 requests on fresh checked connections, rate", "one open connection", fresh / one);
  }
  benchmark::Shutdown();
  made.reset();  // the farm's certificate folder goes with it
  return 0;
}
