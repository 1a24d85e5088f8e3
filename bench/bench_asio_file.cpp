// A 1 GiB file downloaded from the loopback asio file server through
// hlvAsioSSLClient (10 MiB chunks, one acknowledgement per chunk), against a
// bare OpenSSL SSL_write / SSL_read loop that moves the same file between
// the same kind of endpoints in the same run: file read, TLS over loopback,
// file write, no framing. The file sits in the page cache for both.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_support.h"
#include "cloudapi/asio/ssl_client.h"
#include "halvex/core/settings.h"
#include "halvex/util/text/strings.h"
#include "testfarm/asio/asio_test_server.h"
#include "tests/support/https_server.h"

namespace {

// At 1 GiB with 10 MiB chunks a transfer takes 103 chunks: 102 full ones make 1020 MiB and the
// last carries the remaining 4 MiB.
constexpr size_t kFileSize = size_t{1} << 30;
constexpr size_t kChunk = size_t{10} << 20;

std::string g_folder;
// Borrowed pointer to the server that lives on main's stack. The asio benchmarks read it without a
// null check, so they may only run while main has it set.
AsioTestServer* g_server = nullptr;
double g_rates[3] = {};  // asio without checks, asio with checks, plain TLS

// Each iteration opens a new connection, so connecting is part of the measured time, as it is in
// the plain TLS rounds. The two benchmarks below differ only in checkFlags.
void asioDownload(benchmark::State& state, uint32_t checkFlags) {
  std::u16string target = hlvUtf8ToWide(g_folder + "/client/asio.bin");
  for (auto _ : state) {
    hlvAsioSSLClient connection("127.0.0.1", g_server->filePort());
    if (!connection.connect()) {
      state.SkipWithError("cannot connect to the file server");
      break;
    }
    std::string report;
    if (!connection.downloadFile(u"one_gib.bin", target, checkFlags, "{}", nullptr, report, kChunk)) {
      state.SkipWithError(report.c_str());
      break;
    }
  }
  // Three iterations come to 3,221,225,472 bytes, which no longer fits in 32 bits, so the product
  // is kept in 64 bits.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileSize));
}

void BM_asioFileClient(benchmark::State& state) { asioDownload(state, 0); }
void BM_asioFileClientChecked(benchmark::State& state) { asioDownload(state, ASIO_CHECK_HASH | ASIO_CHECK_SIZE); }

// The baseline: one TLS connection per round, the server thread reads the
// file and writes it with SSL_write, the client reads with SSL_read and
// writes the client file.
bool plainTlsRound(SSL_CTX* serverContext, SSL_CTX* clientContext) {
  int listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  // The port is left at 0, so the kernel picks a free one and getsockname writes it back into
  // address, which the client then connects to. Listening before the thread starts lets the
  // client's connect queue even if accept has not been reached yet.
  if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listener, 1) != 0 ||
      getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    close(listener);
    return false;
  }
  // The lambda captures the listener and serverContext by reference, so the thread has to be
  // joined before this function returns.
  std::thread sender([&] {
    int peer = accept(listener, nullptr, nullptr);
    SSL* ssl = SSL_new(serverContext);
    SSL_set_fd(ssl, peer);
    if (SSL_accept(ssl) == 1) {
      FILE* file = std::fopen((g_folder + "/server/one_gib.bin").c_str(), "rb");
      std::vector<unsigned char> buffer(kChunk);
      size_t got;
      while (file && (got = std::fread(buffer.data(), 1, buffer.size(), file)) > 0)
        if (SSL_write(ssl, buffer.data(), static_cast<int>(got)) <= 0) break;
      if (file) std::fclose(file);
      // Sends close_notify. The client has no length to go by, so this is what makes its SSL_read
      // return 0 and ends its loop.
      SSL_shutdown(ssl);
    }
    SSL_free(ssl);
    close(peer);
  });
  int client = socket(AF_INET, SOCK_STREAM, 0);
  bool ok = connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  SSL* ssl = SSL_new(clientContext);
  SSL_set_fd(ssl, client);
  // Adds a check of the certificate's name to the chain check set on the context; a mismatch fails
  // SSL_connect and leaves received at 0.
  SSL_set1_host(ssl, "127.0.0.1");
  size_t received = 0;
  if (ok && SSL_connect(ssl) == 1) {
    FILE* out = std::fopen((g_folder + "/client/plain.bin").c_str(), "wb");
    std::vector<unsigned char> buffer(kChunk);
    int got;
    // SSL_read hands out at most one TLS record, up to 16 KiB, per call, so the writes here are
    // far smaller than the 10 MiB buffer.
    while (out && (got = SSL_read(ssl, buffer.data(), static_cast<int>(buffer.size()))) > 0) {
      std::fwrite(buffer.data(), 1, static_cast<size_t>(got), out);
      received += static_cast<size_t>(got);
    }
    if (out) std::fclose(out);
  }
  SSL_free(ssl);
  close(client);
  // The listener is closed only after the join, because the thread uses it in accept.
  sender.join();
  close(listener);
  return received == kFileSize;
}

void BM_plainTlsLoop(benchmark::State& state) {
  std::string certificates = g_folder + "/certs";
  // Both contexts are built once outside the timed loop, so reading certificates is not measured;
  // each round still makes its own handshake.
  SSL_CTX* serverContext = SSL_CTX_new(TLS_server_method());
  SSL_CTX* clientContext = SSL_CTX_new(TLS_client_method());
  SSL_CTX_set_min_proto_version(serverContext, TLS1_2_VERSION);
  SSL_CTX_set_min_proto_version(clientContext, TLS1_2_VERSION);
  SSL_CTX_use_certificate_chain_file(serverContext, (certificates + "/server.pem").c_str());
  SSL_CTX_use_PrivateKey_file(serverContext, (certificates + "/server.key").c_str(), SSL_FILETYPE_PEM);
  SSL_CTX_load_verify_locations(clientContext, (certificates + "/ca.pem").c_str(), nullptr);
  SSL_CTX_set_verify(clientContext, SSL_VERIFY_PEER, nullptr);
  for (auto _ : state)
    if (!plainTlsRound(serverContext, clientContext)) {
      state.SkipWithError("plain TLS round moved the wrong number of bytes");
      break;
    }
  SSL_CTX_free(serverContext);
  SSL_CTX_free(clientContext);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileSize));
}

}  // namespace

// The iteration count is fixed, since each iteration moves a whole gigabyte. Real time is used
// because the sending side works on other threads, which the benchmark thread's CPU time would
// miss.
BENCHMARK(BM_asioFileClient)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_asioFileClientChecked)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_plainTlsLoop)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  std::string folder = benchMakeTempFolder("bench_asio_file");
  if (folder.empty()) {
    std::perror("mkdtemp");
    return 1;
  }
  g_folder = folder;
  // Stays 1 unless the preparation succeeds, the server runs and the benchmarks have been through.
  int result = 1;
  std::filesystem::create_directories(g_folder + "/certs");
  std::filesystem::create_directories(g_folder + "/server");
  std::filesystem::create_directories(g_folder + "/client");
  if (TestCertificates::makeAuthority(g_folder + "/certs") &&
      benchWriteRandomFile(g_folder + "/server/one_gib.bin", kFileSize, 7)) {
    // Has to be set before the first client connects, so that the client accepts the server
    // certificate issued by the temporary authority.
    hlvSettingOverride(HLV_SETTING_TLS_CA_FILE, (g_folder + "/certs/ca.pem").c_str());
    AsioTestServer::Options options;
    options.certificatePath = g_folder + "/certs/server.pem";
    options.keyPath = g_folder + "/certs/server.key";
    options.root = g_folder + "/server";
    options.downloadChunk = kChunk;
    AsioTestServer server(options);
    // The benchmarks take no arguments of their own, so they reach the server through this global.
    g_server = &server;
    if (server.running()) {
      BenchRateReporter reporter;
      benchmark::RunSpecifiedBenchmarks(&reporter);
      g_rates[0] = reporter.rate("BM_asioFileClient");
      g_rates[1] = reporter.rate("BM_asioFileClientChecked");
      g_rates[2] = reporter.rate("BM_plainTlsLoop");
      const double mib = 1024.0 * 1024.0;
      std::printf("asio TLS file client:           %.1f MiB/s\n", g_rates[0] / mib);
      std::printf("asio TLS file client, checked:  %.1f MiB/s\n", g_rates[1] / mib);
      std::printf("plain TLS loop (OpenSSL):       %.1f MiB/s\n", g_rates[2] / mib);
      // Guards the divisions when the baseline gave no rate. The ratios compare rates, so higher
      // is better for the asio client: 800 MiB/s against 1000 MiB/s prints 0.80.
      if (g_rates[2] > 0) {
        std::printf("ratio asio file client / plain TLS: %.2f\n", g_rates[0] / g_rates[2]);
        std::printf("ratio checked (size + SHA-1 on both sides) / plain TLS: %.2f\n", g_rates[1] / g_rates[2]);
        benchSummary("1 GiB by the asio TLS file client, rate", "bare OpenSSL loop", g_rates[0] / g_rates[2]);
        benchSummary("the same, size and SHA-1 checked, rate", "bare OpenSSL loop", g_rates[1] / g_rates[2]);
      }
      result = 0;
    }
    // Cleared before the closing brace destroys the server, so the global never points to a dead
    // object.
    g_server = nullptr;
  } else {
    std::fprintf(stderr, "cannot prepare %s\n", folder.c_str());
  }
  // With an error code remove_all reports failure without throwing, so a cleanup problem does not
  // change the exit status. By now the server, whose root lies in this folder, has been destroyed.
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  benchmark::Shutdown();
  return result;
}
