// TLS message transport on loopback: 1 MiB bulk messages through
// zqvCloudWriteMsg / zqvCloudReadMsg against a bare SSL_write / SSL_read
// loop moving the same bytes over the same kind of connection, and small
// request/answer round trips per second on one connection.
//
// The server side is the test farm with a connection handler that does the
// same plain work in both cases, so the ratio is the client's overhead
// (header, CRC, buffers) over bare TLS.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "halvex/container/container.h"
#include "halvex/core/alloc.h"
#include "halvex/core/settings.h"
#include "tarvelon/protocol/message.h"
#include "tarvelon/protocol/msg_types.h"
#include "tarvelon/request/request.h"
#include "tarvelon/ssl/ssl.h"
#include "testfarm/message_server.h"

namespace {

constexpr size_t kPayload = 1 << 20;
constexpr uint32_t kBulkType = TARVELON_MSG_TYPE_CLOUD_UDM_SYNC_UPLOAD_FILE;
constexpr size_t kMessageBytes = TARVELON_MSG_HEADER_SIZE + kPayload;

// Commands a client sends first on a benchmark connection.
enum Command : uint32_t { kServeMessages = 1, kSink = 2 };

std::vector<uint8_t> encodedBulkMessage() {
  static std::vector<uint8_t> payload(kPayload, 0x5A);
  TARVELON_WIRE_MESSAGE wire;
  tarvelonMsgEncode(kBulkType, 1, 0, payload.data(), payload.size(), false, &wire);
  std::vector<uint8_t> bytes(sizeof wire.header + wire.bodyLength);
  std::memcpy(bytes.data(), wire.header, sizeof wire.header);
  std::memcpy(bytes.data() + sizeof wire.header, wire.body, wire.bodyLength);
  return bytes;
}

// Serves kServeMessages: writes the same encoded message until the client
// stops reading; kSink: reads and drops everything.
void benchConnection(TestFarmConnection& connection) {
  uint32_t command = 0;
  if (!connection.readExact(&command, sizeof command)) return;
  if (command == kServeMessages) {
    std::vector<uint8_t> message = encodedBulkMessage();
    while (connection.writeAll(message.data(), message.size())) {
    }
  } else {
    std::vector<uint8_t> buffer(kMessageBytes);
    while (connection.readExact(buffer.data(), buffer.size())) {
    }
  }
}

struct Farm {
  TestFarmTlsServer bulk;
  TestFarmTlsServer requests;
  Farm() {
    bulk.onConnection(benchConnection);
    requests.on(TARVELON_MSG_TYPE_CLOUD_ADD_JOB, [](const TestFarmRequest&) {
      return TestFarmReply::withStatus(1);
    });
  }
};

// Made on first use and gone before main returns, with its certificate folders.
std::unique_ptr<Farm> g_farm;
Farm& farm() {
  if (!g_farm) g_farm = std::make_unique<Farm>();
  return *g_farm;
}

// The bare client: a plain OpenSSL connection with the same checks.
struct BareClient {
  SSL_CTX* context = nullptr;
  SSL* ssl = nullptr;
  int fd = -1;
  explicit BareClient(uint16_t port, const std::string& caFile) {
    context = SSL_CTX_new(TLS_client_method());
    SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
    SSL_CTX_load_verify_locations(context, caFile.c_str(), nullptr);
    SSL_CTX_set_verify(context, SSL_VERIFY_PEER, nullptr);
    fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return;
    ssl = SSL_new(context);
    SSL_set_fd(ssl, fd);
    X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), "127.0.0.1");
    if (SSL_connect(ssl) != 1) {
      SSL_free(ssl);
      ssl = nullptr;
    }
  }
  ~BareClient() {
    if (ssl) SSL_free(ssl);
    if (fd >= 0) close(fd);
    SSL_CTX_free(context);
  }
  bool readExact(void* buffer, size_t size) {
    auto* at = static_cast<uint8_t*>(buffer);
    while (size) {
      size_t n = 0;
      if (SSL_read_ex(ssl, at, size, &n) != 1) return false;
      at += n;
      size -= n;
    }
    return true;
  }
  bool writeAll(const void* bytes, size_t size) {
    size_t n = 0;
    return SSL_write_ex(ssl, bytes, size, &n) == 1 && n == size;
  }
};

void recordRate(benchmark::State& state) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kMessageBytes));
}

void BM_ReadBare(benchmark::State& state) {
  Farm& f = farm();
  BareClient client(f.bulk.port(), f.bulk.caFile());
  uint32_t command = kServeMessages;
  if (!client.ssl || !client.writeAll(&command, sizeof command)) return state.SkipWithError("connect");
  std::vector<uint8_t> buffer(kMessageBytes);
  for (auto _ : state)
    if (!client.readExact(buffer.data(), buffer.size())) return state.SkipWithError("read");
  recordRate(state);
}

void BM_ReadMsg(benchmark::State& state) {
  Farm& f = farm();
  f.bulk.trustForClient();
  HLV_SSL* ssl = zqvCloudNetOpen(f.bulk.host(), f.bulk.port(), 0);
  uint32_t command = kServeMessages;
  if (!ssl || hlvSslWrite(ssl, &command, sizeof command) != 1) return state.SkipWithError("connect");
  for (auto _ : state) {
    size_t length = 0;
    uint8_t* message = zqvCloudReadMsg(ssl, nullptr, nullptr, nullptr, &length);
    if (!message || length != kMessageBytes) return state.SkipWithError("read");
    hlvFree(message);
  }
  zqvCloudNetClose(ssl);
  recordRate(state);
}

void BM_WriteBare(benchmark::State& state) {
  Farm& f = farm();
  BareClient client(f.bulk.port(), f.bulk.caFile());
  uint32_t command = kSink;
  if (!client.ssl || !client.writeAll(&command, sizeof command)) return state.SkipWithError("connect");
  std::vector<uint8_t> message = encodedBulkMessage();
  for (auto _ : state)
    if (!client.writeAll(message.data(), message.size())) return state.SkipWithError("write");
  recordRate(state);
}

void BM_WriteMsg(benchmark::State& state) {
  Farm& f = farm();
  f.bulk.trustForClient();
  HLV_SSL* ssl = zqvCloudNetOpen(f.bulk.host(), f.bulk.port(), 0);
  uint32_t command = kSink;
  if (!ssl || hlvSslWrite(ssl, &command, sizeof command) != 1) return state.SkipWithError("connect");
  std::vector<uint8_t> payload(kPayload, 0x5A);
  for (auto _ : state)
    if (zqvCloudWriteMsg(ssl, kBulkType, 1, 0, payload.data(), payload.size()) != 1)
      return state.SkipWithError("write");
  zqvCloudNetClose(ssl);
  recordRate(state);
}

void BM_SmallRoundTrip(benchmark::State& state) {
  Farm& f = farm();
  hlvSettingOverride(HLV_SETTING_TLS_CA_FILE, f.requests.caFile().c_str());
  HLV_SSL* ssl = zqvCloudNetOpen(f.requests.host(), f.requests.port(), 0);
  if (!ssl) return state.SkipWithError("connect");
  HLV_CONTAINER* request = hlvContainerCreate(4);
  hlvContainerDeclare(request, 0x70000);
  hlvContainerDeclare(request, 0x10001);
  hlvContainerSet(request, 0x70000, "JOB-000123");
  hlvContainerSet(request, 0x10001, 7u);
  for (auto _ : state) {
    ZQV_CLOUD_STATUS status;
    if (zqvCloudSendCon(ssl, TARVELON_MSG_TYPE_CLOUD_ADD_JOB, &status, nullptr, request) != 1)
      return state.SkipWithError("round trip");
  }
  state.counters["round_trips_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  hlvContainerFree(request);
  zqvCloudNetClose(ssl);
}

BENCHMARK(BM_ReadBare)->UseRealTime()->MinTime(0.5)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_ReadMsg)->UseRealTime()->MinTime(0.5)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_WriteBare)->UseRealTime()->MinTime(0.5)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_WriteMsg)->UseRealTime()->MinTime(0.5)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_SmallRoundTrip)->UseRealTime()->MinTime(0.5)->Repetitions(5)->ReportAggregatesOnly(true);

// Keeps the bytes-per-second figures so that main can print the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  RatioReporter() : ConsoleReporter(benchConsoleOptions()) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    // The medians of the repetitions: other work on the machine moves
    // single runs a lot.
    for (const Run& run : runs) {
      auto found = run.counters.find("bytes_per_second");
      if (found != run.counters.end() && run.aggregate_name == "median")
        rates_[run.benchmark_name()] = found->second.value;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  double rate(const std::string& prefix) const {
    for (const auto& [name, value] : rates_)
      if (name.rfind(prefix, 0) == 0) return value;
    return 0;
  }

 private:
  std::map<std::string, double> rates_;
};

}  // namespace

int main(int argc, char** argv) {
  testFarmRemoveFoldersOnSignals();
  // The farm's side of a bare connection writes its close notice after the
  // client has gone; that must fail the write, not end the benchmark.
  signal(SIGPIPE, SIG_IGN);
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  double readBare = reporter.rate("BM_ReadBare"), readMsg = reporter.rate("BM_ReadMsg");
  double writeBare = reporter.rate("BM_WriteBare"), writeMsg = reporter.rate("BM_WriteMsg");
  if (readBare > 0 && readMsg > 0) {
    std::printf("zqvCloudReadMsg / bare SSL_read:   %.2f (goal >= 0.80)\n", readMsg / readBare);
    benchSummary("1 MiB messages by zqvCloudReadMsg, rate", "bare SSL_read", readMsg / readBare, ">= 0.8");
  }
  if (writeBare > 0 && writeMsg > 0) {
    std::printf("zqvCloudWriteMsg / bare SSL_write: %.2f (goal >= 0.80)\n", writeMsg / writeBare);
    benchSummary("1 MiB messages by zqvCloudWriteMsg, rate", "bare SSL_write", writeMsg / writeBare, ">= 0.8");
  }
  g_farm.reset();
  benchmark::Shutdown();
  return 0;
}
