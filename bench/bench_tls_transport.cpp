// TLS message transport on loopback: 1 MiB bulk messages through
// zqvCloudWriteMsg / zqvCloudReadMsg against a bare SSL_write / SSL_read
// loop moving the same bytes over the same kind of connection, and small
// request/answer round trips per second on one connection.
//
// Each bulk figure times both sides in alternating rounds of 256 messages,
// each on a fresh connection (each side goes first in turn), prints every
// round and compares the medians, so that a change in the machine's load
// falls on both sides alike.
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

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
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

// Rounds of each comparison, each side first in turn; the figure is the
// ratio of the medians. Each run opens a connection of its own (outside the
// time, so that no side keeps a farm thread placed well or badly over all its
// rounds), moves kWarmMessages untimed and then kRoundMessages timed.
constexpr int kRounds = 9;
constexpr int kRoundMessages = 256;
constexpr int kWarmMessages = 4;

// The seconds `count` calls of one() took; -1 when one failed.
template <typename One>
double timedMessages(int count, One&& one) {
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < count; ++i)
    if (!one()) return -1;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double warmedThenTimed(const std::function<bool()>& one) {
  return timedMessages(kWarmMessages, one) < 0 ? -1 : timedMessages(kRoundMessages, one);
}

// One run of the bare side: message(client) moves one message.
double bareRun(Farm& f, Command command, const std::function<bool(BareClient&)>& message) {
  BareClient client(f.bulk.port(), f.bulk.caFile());
  uint32_t word = command;
  if (!client.ssl || !client.writeAll(&word, sizeof word)) return -1;
  return warmedThenTimed([&] { return message(client); });
}

// One run of ours: message(ssl) moves one message.
double oursRun(Farm& f, Command command, const std::function<bool(HLV_SSL*)>& message) {
  f.bulk.trustForClient();
  HLV_SSL* ssl = zqvCloudNetOpen(f.bulk.host(), f.bulk.port(), 0);
  uint32_t word = command;
  double took = ssl && hlvSslWrite(ssl, &word, sizeof word) == 1 ? warmedThenTimed([&] { return message(ssl); }) : -1;
  zqvCloudNetClose(ssl);
  return took;
}

// Reads: zqvCloudReadMsg against SSL_read of the same message bytes.
BenchRounds readRounds(Farm& f) {
  std::vector<uint8_t> buffer(kMessageBytes);
  auto bare = [&](BareClient& client) { return client.readExact(buffer.data(), buffer.size()); };
  auto ours = [](HLV_SSL* ssl) {
    size_t length = 0;
    uint8_t* message = zqvCloudReadMsg(ssl, nullptr, nullptr, nullptr, &length);
    hlvFree(message);
    return message && length == kMessageBytes;
  };
  return benchAlternate(
      kRounds, [&] { return oursRun(f, kServeMessages, ours); }, [&] { return bareRun(f, kServeMessages, bare); },
      "1 MiB reads, zqvCloudReadMsg / bare SSL_read");
}

// Writes: zqvCloudWriteMsg of the payload against SSL_write of the message it encodes to.
BenchRounds writeRounds(Farm& f) {
  std::vector<uint8_t> payload(kPayload, 0x5A);
  std::vector<uint8_t> message = encodedBulkMessage();
  auto bare = [&](BareClient& client) { return client.writeAll(message.data(), message.size()); };
  auto ours = [&](HLV_SSL* ssl) {
    return zqvCloudWriteMsg(ssl, kBulkType, 1, 0, payload.data(), payload.size()) == 1;
  };
  return benchAlternate(
      kRounds, [&] { return oursRun(f, kSink, ours); }, [&] { return bareRun(f, kSink, bare); },
      "1 MiB writes, zqvCloudWriteMsg / bare SSL_write");
}

// Prints the rounds and the figure: the peer's median time over ours (a rate ratio).
void report(const BenchRounds& rounds, const char* figure, const char* peer) {
  if (!rounds.ok()) {
    std::fprintf(stderr, "%s: a transfer failed\n", figure);
    return;
  }
  rounds.print();
  auto mibPerSecond = [](double s) { return kRoundMessages * (kMessageBytes / double(1 << 20)) / s; };
  double ratio = rounds.peerMedian() / rounds.oursMedian();
  std::printf("%s: ours %.0f MiB/s, %s %.0f MiB/s (medians of %d rounds), ratio %.2f (goal >= 0.80)\n", figure,
              mibPerSecond(rounds.oursMedian()), peer, mibPerSecond(rounds.peerMedian()), kRounds, ratio);
  benchSummary(std::string(figure) + ", rate, median of " + std::to_string(kRounds) + " rounds", peer, ratio,
               ">= 0.8");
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

BENCHMARK(BM_SmallRoundTrip)->UseRealTime()->MinTime(0.5)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
  testFarmRemoveFoldersOnSignals();
  // The farm's side of a bare connection writes its close notice after the
  // client has gone; that must fail the write, not end the benchmark.
  signal(SIGPIPE, SIG_IGN);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  report(readRounds(farm()), "1 MiB messages by zqvCloudReadMsg", "bare SSL_read");
  report(writeRounds(farm()), "1 MiB messages by zqvCloudWriteMsg", "bare SSL_write");
  g_farm.reset();
  benchmark::Shutdown();
  return 0;
}
