// Bare small QUIC exchanges through hlvMsQuicClient: the unit of work every
// per-file request of the content-addressed upload waits on, and the peer
// that upload is measured against.
#pragma once

#include <string>

#include "bench/bench_support.h"
#include "cloudapi/quic/client/quic_client.h"
#include "testfarm/quic/quic_test_server.h"

// The GET_JSON code the bare exchanges use, and their 84-byte JSON texts
// each way (100-byte QUIC messages with their header).
inline constexpr uint32_t kBenchBareExchangeCode = 7001;
inline const std::string kBenchBareRequest = R"({"job":"JOB-000123","pad":")" + std::string(56, 'r') + R"("})";
inline const std::string kBenchBareAnswer = R"({"job":"JOB-000123","pad":")" + std::string(56, 'a') + R"("})";

// The server answers the bare exchanges at once with the fixed text.
inline void benchServeBareExchanges(QuicTestServer& server) {
  server.setJsonHandler(kBenchBareExchangeCode, [](const nlohmann::json&) { return kBenchBareAnswer; });
}

// `count` GET_JSON exchanges in sequence on the client's connection.
inline bool benchBareExchanges(hlvMsQuicClient* client, int count) {
  const nlohmann::json request = nlohmann::json::parse(kBenchBareRequest);
  nlohmann::json reply;
  for (int i = 0; i < count; ++i)
    if (!client->requestJson(kBenchBareExchangeCode, request, reply, 10000)) return false;
  return true;
}

// Seconds for `total` bare exchanges spread over `threads` threads on one
// connection (-1 on a failure).
inline double benchTimeBareExchanges(hlvMsQuicClient* client, int threads, int total) {
  return benchTimeThreads(threads, total / threads, [&](int, int n) { return benchBareExchanges(client, n); });
}
