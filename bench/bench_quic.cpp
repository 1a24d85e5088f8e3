// QUIC file transfers against TLS over TCP on loopback, in the same run:
// a 1 GiB upload and download through hlvMsQuicClient and the QUIC test
// server, and the same bytes through a plain OpenSSL TLS 1.3 stream (1 MiB
// reads and writes, no framing): both throughputs and their ratio (goal at
// least 0.9 each way), as the median of a few rounds that take turns at
// going first. Both servers only count what they receive; both downloads
// write their file on a thread beside the one that receives.
//
//   bench_quic                 the comparison
//   bench_quic --upload-4g     only a 4 GiB (sparse) QUIC upload, for
//                              /usr/bin/time -v bench_quic --upload-4g
//                              ("Maximum resident set size" is the peak)
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_support.h"
#include "cloudapi/quic/client/quic_client.h"
#include "halvex/core/settings.h"
#include "halvex/core/utf.h"
#include "testfarm/quic/quic_test_server.h"
#include "tests/support/https_server.h"
#include "tests/support/test_env.h"

namespace {

constexpr uint64_t kGiB = 1ull << 30;
constexpr size_t kBlock = 1 << 20;
// Rounds of each comparison; the figure is their median.
constexpr unsigned kRounds = 5;

double seconds(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::u16string wide(const std::string& text) {
  std::u16string out;
  hlvUtf8ToUtf16(text.data(), text.size(), &out);
  return out;
}

bool writePatternFile(const std::string& path, uint64_t size) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  std::vector<char> block(kBlock);
  uint32_t x = 12345;
  for (auto& byte : block) byte = static_cast<char>((x = x * 1103515245u + 12345u) >> 24);
  for (uint64_t done = 0; done < size; done += kBlock) {
    block[0] = static_cast<char>(done >> 20);
    std::fwrite(block.data(), 1, kBlock, file);
  }
  return std::fclose(file) == 0;
}

// --- TLS baseline ----------------------------------------------------------

// Writes the blocks the reading thread hands over on a thread of its own, as
// the QUIC client's download has a writer beside its receiving thread; at
// most a few blocks wait, so memory stays bounded.
class BlockWriter {
 public:
  explicit BlockWriter(FILE* file) : file_(file), thread_([this] { run(); }) {}
  ~BlockWriter() { finish(); }
  void write(const char* bytes, size_t length) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return blocks_.size() < kMostWaiting; });
    blocks_.emplace_back(bytes, bytes + length);
    changed_.notify_all();
  }
  void finish() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      done_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
  }

 private:
  static constexpr size_t kMostWaiting = 4;
  void run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      changed_.wait(lock, [&] { return !blocks_.empty() || done_; });
      if (blocks_.empty()) return;
      std::vector<char> block = std::move(blocks_.front());
      blocks_.pop_front();
      changed_.notify_all();
      lock.unlock();
      std::fwrite(block.data(), 1, block.size(), file_);
      lock.lock();
    }
  }
  FILE* file_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::vector<char>> blocks_;
  bool done_ = false;
  std::thread thread_;
};

struct TlsPair {
  SSL_CTX* serverContext = nullptr;
  SSL_CTX* clientContext = nullptr;
  int listener = -1;
  uint16_t port = 0;
};

bool tlsSetUp(TlsPair& pair, const std::string& certificates) {
  pair.serverContext = SSL_CTX_new(TLS_server_method());
  pair.clientContext = SSL_CTX_new(TLS_client_method());
  SSL_CTX_set_min_proto_version(pair.serverContext, TLS1_3_VERSION);
  SSL_CTX_set_min_proto_version(pair.clientContext, TLS1_3_VERSION);
  if (SSL_CTX_use_certificate_chain_file(pair.serverContext, (certificates + "/server.pem").c_str()) != 1 ||
      SSL_CTX_use_PrivateKey_file(pair.serverContext, (certificates + "/server.key").c_str(),
                                  SSL_FILETYPE_PEM) != 1 ||
      SSL_CTX_load_verify_locations(pair.clientContext, (certificates + "/ca.pem").c_str(), nullptr) != 1)
    return false;
  SSL_CTX_set_verify(pair.clientContext, SSL_VERIFY_PEER, nullptr);
  pair.listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (bind(pair.listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(pair.listener, 4) != 0 ||
      getsockname(pair.listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    return false;
  pair.port = ntohs(address.sin_port);
  return true;
}

// One TLS connection: the server side sinks or sources `size` bytes.
double tlsTransfer(TlsPair& pair, const std::string& path, uint64_t size, bool upload) {
  std::thread server([&] {
    int fd = accept(pair.listener, nullptr, nullptr);
    SSL* ssl = SSL_new(pair.serverContext);
    SSL_set_fd(ssl, fd);
    if (SSL_accept(ssl) == 1) {
      std::vector<char> block(kBlock);
      if (upload) {
        uint64_t got = 0;
        while (got < size) {
          int n = SSL_read(ssl, block.data(), static_cast<int>(block.size()));
          if (n <= 0) break;
          got += static_cast<uint64_t>(n);
        }
        SSL_write(ssl, "k", 1);
      } else {
        FILE* file = std::fopen(path.c_str(), "rb");
        size_t n;
        while (file && (n = std::fread(block.data(), 1, block.size(), file)) > 0)
          if (SSL_write(ssl, block.data(), static_cast<int>(n)) <= 0) break;
        if (file) std::fclose(file);
      }
      SSL_shutdown(ssl);
    }
    SSL_free(ssl);
    close(fd);
  });

  auto start = std::chrono::steady_clock::now();
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(pair.port);
  connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  SSL* ssl = SSL_new(pair.clientContext);
  SSL_set_fd(ssl, fd);
  SSL_set_tlsext_host_name(ssl, "localhost");
  SSL_set1_host(ssl, "127.0.0.1");
  bool ok = SSL_connect(ssl) == 1;
  std::vector<char> block(kBlock);
  if (ok && upload) {
    FILE* file = std::fopen(path.c_str(), "rb");
    size_t n;
    while (file && (n = std::fread(block.data(), 1, block.size(), file)) > 0)
      if (SSL_write(ssl, block.data(), static_cast<int>(n)) <= 0) break;
    if (file) std::fclose(file);
    char ack;
    ok = SSL_read(ssl, &ack, 1) == 1;
  } else if (ok) {
    FILE* file = std::fopen((path + ".tls").c_str(), "wb");
    uint64_t got = 0;
    {
      BlockWriter writer(file);
      while (got < size) {
        int n = SSL_read(ssl, block.data(), static_cast<int>(block.size()));
        if (n <= 0) break;
        writer.write(block.data(), static_cast<size_t>(n));
        got += static_cast<uint64_t>(n);
      }
    }
    std::fclose(file);
    ok = got == size;
  }
  double took = seconds(start);
  SSL_free(ssl);
  close(fd);
  server.join();
  std::remove((path + ".tls").c_str());
  return ok ? took : -1;
}

// --- QUIC ------------------------------------------------------------------

hlvMsQuicClient* quicConnect(const QuicTestServer& server) {
  return hlvMsQuicConnectSession("127.0.0.1", server.port(), "bench", nullptr);
}

double quicUpload(hlvMsQuicClient* client, const std::string& path) {
  auto start = std::chrono::steady_clock::now();
  bool ok = client->uploadFile(0, wide(path), "bench.bin", nullptr);
  return ok ? seconds(start) : -1;
}

double quicDownload(hlvMsQuicClient* client, const std::string& target) {
  std::remove(target.c_str());
  auto start = std::chrono::steady_clock::now();
  bool ok = client->downloadFile(0, "bench.bin", wide(target), nullptr);
  double took = seconds(start);
  std::remove(target.c_str());
  return ok ? took : -1;
}

void report(const char* what, uint64_t bytes, const BenchRounds& rounds) {
  auto mbps = [&](double s) { return s > 0 ? static_cast<double>(bytes) / s / (1 << 20) : 0.0; };
  std::vector<double> ratios;
  for (size_t i = 0; i < rounds.ours.size(); ++i) {
    double quic = rounds.ours[i], tls = rounds.peer[i];
    double ratio = tls > 0 && quic > 0 ? tls / quic : 0.0;
    ratios.push_back(ratio);
    std::printf("%-9s QUIC %8.1f MiB/s   TLS %8.1f MiB/s   QUIC/TLS %.2f   (round %zu)\n", what,
                mbps(quic), mbps(tls), ratio, i + 1);
  }
  double ratio = rounds.ok() ? benchMedian(ratios) : 0.0;
  std::printf("%-9s QUIC %8.1f MiB/s   TLS %8.1f MiB/s   QUIC/TLS %.2f   (median)\n", what,
              mbps(rounds.oursMedian()), mbps(rounds.peerMedian()), ratio);
  benchSummary(std::string("1 GiB ") + what + ", rate, median of " + std::to_string(rounds.ours.size()) +
                   " rounds",
               "TLS 1.3 stream", ratio, ">= 0.9");
}

}  // namespace

int main(int argc, char** argv) {
  bool upload4g = argc > 1 && std::strcmp(argv[1], "--upload-4g") == 0;
  TempDir folder;
  if (!TestCertificates::makeAuthority(folder.path())) {
    std::fprintf(stderr, "cannot make the test certificates\n");
    return 1;
  }
  hlvSettingOverride(HLV_SETTING_TLS_CA_FILE, folder.file("ca.pem").c_str());
  QuicTestServer server;
  if (!server.start(folder.file("server.pem"), folder.file("server.key"))) return 1;
  // The TLS sink below only counts what it receives; so does this one.
  server.setUploadChecks(false);
  hlvMsQuicClient* client = quicConnect(server);
  if (!client) {
    std::fprintf(stderr, "QUIC connect failed\n");
    return 1;
  }

  if (upload4g) {
    const std::string path = folder.file("big.bin");
    int fd = open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0600);
    if (fd < 0 || ftruncate(fd, static_cast<off_t>(4 * kGiB)) != 0) return 1;
    close(fd);
    double took = quicUpload(client, path);
    std::printf("4 GiB QUIC upload: %.1f s (%.1f MiB/s)\n", took,
                took > 0 ? 4096.0 / took : 0.0);
    hlvMsQuicClose(client);
    return took > 0 ? 0 : 1;
  }

  const std::string path = folder.file("bench.bin");
  if (!writePatternFile(path, kGiB)) return 1;
  server.serveFile("bench.bin", {path});
  TlsPair tls;
  if (!tlsSetUp(tls, folder.path())) return 1;

  // Each round times both sides back to back, the side that goes first
  // alternating, so that a change in the machine's load between rounds
  // shifts both and neither always meets the page cache or the machine in
  // the state the other left.
  BenchRounds up, down;
  for (unsigned round = 0; round < kRounds; ++round) {
    up.run([&] { return quicUpload(client, path); }, [&] { return tlsTransfer(tls, path, kGiB, true); });
    down.run([&] { return quicDownload(client, folder.file("down.bin")); },
             [&] { return tlsTransfer(tls, path, kGiB, false); });
  }
  std::printf("1 GiB over loopback (ratio is QUIC throughput / TLS throughput; goal >= 0.9)\n");
  report("upload", kGiB, up);
  report("download", kGiB, down);

  hlvMsQuicClose(client);
  close(tls.listener);
  SSL_CTX_free(tls.serverContext);
  SSL_CTX_free(tls.clientContext);
  return up.ok() && down.ok() ? 0 : 1;
}
