// Small QUIC exchanges against the TLS message connection, in the same run:
// GET_JSON requests through hlvMsQuicClient to the QUIC test server, each on
// a stream of its own, against request and answer messages of the same
// payload sizes through zqvCloudWriteMsg / zqvCloudReadMsg to the test farm's
// TLS message server. 10,000 in sequence on one connection, then 100,000 from
// 5 threads: on one QUIC connection (its streams run side by side), and on 5
// TLS connections (one per thread; a TLS connection carries one exchange at
// a time). Both servers answer at once with a fixed text. Each figure runs
// in 5 rounds, the side going first alternating, and compares the two
// sides' median times.
#include <signal.h>

#include <cstdio>
#include <string>

#include "bench/bench_quic_exchanges.h"
#include "bench/bench_tls_exchanges.h"
#include "bench/bench_support.h"
#include "cloudapi/quic/client/quic_client.h"
#include "halvex/core/settings.h"
#include "testfarm/quic/quic_test_server.h"
#include "tests/support/https_server.h"
#include "tests/support/test_env.h"

namespace {

constexpr int kSequential = 10000;
constexpr int kThreads = 5;
constexpr int kParallel = 100000;
constexpr int kRounds = 5;

void report(const char* figure, const char* peer, int count, const BenchRounds& rounds) {
  rounds.print();
  double quic = rounds.oursMedian(), tls = rounds.peerMedian();
  double quicRate = quic > 0 ? count / quic : 0, tlsRate = tls > 0 ? count / tls : 0;
  std::printf("%-44s QUIC %8.0f /s (%.1f us)   TLS %8.0f /s (%.1f us)   QUIC/TLS %.2f\n", figure, quicRate,
              quic > 0 ? quic / count * 1e6 : 0.0, tlsRate, tls > 0 ? tls / count * 1e6 : 0.0,
              tlsRate > 0 ? quicRate / tlsRate : 0.0);
  benchSummary(figure, peer, tlsRate > 0 ? quicRate / tlsRate : 0.0, ">= 0.5");
}

}  // namespace

int main() {
  signal(SIGPIPE, SIG_IGN);
  TempDir folder;
  if (!TestCertificates::makeAuthority(folder.path())) {
    std::fprintf(stderr, "cannot make the test certificates\n");
    return 1;
  }
  QuicTestServer quicServer;
  if (!quicServer.start(folder.file("server.pem"), folder.file("server.key"))) return 1;
  benchServeBareExchanges(quicServer);
  BenchTlsExchangeFarm tlsFarm(kBenchBareAnswer);

  hlvSettingOverride(HLV_SETTING_TLS_CA_FILE, folder.file("ca.pem").c_str());
  hlvMsQuicClient* client = hlvMsQuicConnectSession("127.0.0.1", quicServer.port(), "bench", nullptr);
  if (!client) {
    std::fprintf(stderr, "QUIC connect failed\n");
    return 1;
  }
  // Warm both paths (first streams, session set-up) before timing.
  benchBareExchanges(client, 200);
  tlsFarm.exchanges(kBenchBareRequest, 1, 200);

  auto inTurn = [&](int threads, int count, const char* label) {
    return benchAlternate(
        kRounds, [&] { return benchTimeBareExchanges(client, threads, count); },
        [&] { return tlsFarm.exchanges(kBenchBareRequest, threads, count); }, label);
  };
  BenchRounds one = inTurn(1, kSequential, "10,000 in sequence, QUIC / TLS");
  BenchRounds five = inTurn(kThreads, kParallel, "100,000 from 5 threads, QUIC / TLS");
  hlvMsQuicClose(client);

  std::printf("100-byte GET_JSON exchanges (ratio is QUIC rate / TLS rate of the median rounds; goal >= 0.5)\n");
  report("10,000 GET_JSON exchanges in sequence, rate", "TLS message round trips, one connection", kSequential, one);
  report("100,000 GET_JSON exchanges from 5 threads, rate", "TLS message round trips, 5 threads, 5 connections",
         kParallel, five);
  return one.ok() && five.ok() ? 0 : 1;
}
