// A server that dies in the middle of an upload (no CONNECTION_CLOSE, its
// port gone): the client waits for its idle time-out without burning CPU on
// the ICMP errors its socket collects, then fails the upload.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <future>

#include "tests/cloudapi/quic/client/quic_fixture.h"
#include "tests/support/wait.h"

namespace {

// The QUIC test server in a child process, so that it can be killed outright.
class ServerProcess {
 public:
  ServerProcess(const std::string& certificate, const std::string& key) {
    int channel[2];
    if (pipe(channel) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(channel[0]);
      QuicTestServer server;
      uint16_t port = server.start(certificate, key) ? server.port() : 0;
      [[maybe_unused]] ssize_t written = write(channel[1], &port, sizeof port);
      for (;;) pause();
    }
    close(channel[1]);
    pollfd ready{channel[0], POLLIN, 0};
    if (pid_ > 0 && poll(&ready, 1, static_cast<int>(kTestWaitLimit.count())) == 1 &&
        read(channel[0], &port_, sizeof port_) != sizeof port_) {
      port_ = 0;
    }
    close(channel[0]);
  }
  ~ServerProcess() { kill(); }
  uint16_t port() const { return port_; }
  void kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  uint16_t port_ = 0;
};

double cpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

}  // namespace

TEST_F(QuicClientTest, KilledServerLeavesTheClientIdleUntilItsTimeOut) {
  // Small windows and chunks keep what is still sent after the kill small,
  // so that the idle wait is what gets measured.
  override(HLV_SETTING_QUIC_IDLE_TIMEOUT_MS, "2000");
  override(HLV_SETTING_QUIC_STREAM_WINDOW, "1048576");
  override(HLV_SETTING_QUIC_CONNECTION_WINDOW, "2097152");
  override(HLV_SETTING_QUIC_UPLOAD_CHUNK_BYTES, "1048576");
  override(HLV_SETTING_QUIC_UPLOAD_CHUNKS_IN_FLIGHT, "2");
  override(HLV_SETTING_QUIC_TRANSFER_ATTEMPTS, "1");
  TempDir files;
  const std::string path = files.file("big.bin");
  int fd = ::open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(ftruncate(fd, 1ll << 30), 0);
  ::close(fd);

  ServerProcess server(certificate("server.pem"), certificate("server.key"));
  ASSERT_NE(server.port(), 0);
  Client client(new hlvMsQuicClient());
  ASSERT_TRUE(client->open(server.port(), "quicsample", HLV_QUIC_PROFILE_MAX_THROUGHPUT) &&
              client->configure() && client->connect("127.0.0.1", nlohmann::json::object()));
  auto upload = std::async(std::launch::async, [&] {
    return client->uploadFile(0, wide(path), "big.bin", nullptr);
  });
  ASSERT_EVENTUALLY(client->openStreamCount() == 1);

  server.kill();
  const auto start = std::chrono::steady_clock::now();
  const double cpuBefore = cpuSeconds();
  ASSERT_EQ(upload.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  const double cpu = cpuSeconds() - cpuBefore;
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_FALSE(upload.get());
  EXPECT_TRUE(client->isClosed());
  EXPECT_GE(wall, 1.0);  // the idle time-out ended it, not an ICMP message
  // A spinning I/O thread takes a whole core for as long as it gets one.
  EXPECT_LT(cpu, wall / 4) << cpu << " s of CPU in " << wall << " s";
}
