/*
 * Times request and answer exchanges over TLS against a farm the object owns, which gives one
 * fixed answer. Each thread's share runs in _exchangeOn on one connection, strictly write then
 * read, so no two requests are in flight on it.
 */
#include "bench/bench_tls_exchanges.h"

#include "bench/bench_support.h"
#include "halvex/core/alloc.h"
#include "tarvelon/protocol/msg_types.h"
#include "tarvelon/request/request.h"
#include "tarvelon/ssl/ssl.h"
#include "testfarm/message_server.h"

namespace {

constexpr uint32_t kType = TARVELON_MSG_TYPE_CLOUD_ADD_JOB;

bool _exchangeOn(const TestFarmTlsServer& farm, const std::string& request, int count) {
  HLV_SSL* ssl = zqvCloudNetOpen(farm.host(), farm.port(), 0);
  if (!ssl) return false;
  bool ok = true;
  for (int i = 0; i < count && ok; ++i) {
    // A failed write leaves the answer null, which skips the read and ends the loop.
    ok = zqvCloudWriteMsg(ssl, kType, 1, 0, request.data(), request.size()) == 1;
    size_t length = 0;
    uint8_t* answer = ok ? zqvCloudReadMsg(ssl, nullptr, nullptr, nullptr, &length) : nullptr;
    ok = answer != nullptr;
    hlvFree(answer);
  }
  zqvCloudNetClose(ssl);
  return ok;
}

}  // namespace

BenchTlsExchangeFarm::BenchTlsExchangeFarm(const std::string& answer) : server_(new TestFarmTlsServer) {
  // Captured by copy: the handler outlives the constructor's reference argument.
  server_->on(kType, [answer](const TestFarmRequest&) {
    TestFarmReply reply;
    reply.payload.assign(answer.begin(), answer.end());
    reply.compression = TestFarmReply::kNever;
    return reply;
  });
}

// Defined here because unique_ptr needs the complete server type, which the header only declares.
BenchTlsExchangeFarm::~BenchTlsExchangeFarm() = default;

double BenchTlsExchangeFarm::exchanges(const std::string& request, int threads, int total) {
  server_->trustForClient();
  return benchTimeThreads(threads, total / threads,
                          [&](int, int n) { return _exchangeOn(*server_, request, n); });
}
