// The QUIC transport against its own listener on loopback: handshake and
// certificate checks, echoes, stream limits, server-opened streams, aborts,
// idle time-out and clean shutdown.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "halvex/core/log.h"
#include "halvex/core/settings.h"
#include "tests/cloudapi/quic/transport/quic_loop.h"
#include "tests/support/https_server.h"
#include "tests/support/test_env.h"
#include "tests/support/wait.h"

namespace {

// A linear congruential generator, so the same size and seed give the same bytes and a piece lost,
// repeated or moved in transit shows up in a plain comparison. The arithmetic wraps at 32 bits by
// design. Seed 0 starts from state 1, whose first step is 1103527590, and its top byte is 65, the
// letter A.
std::string pattern(size_t size, unsigned seed) {
  std::string bytes(size, '\0');
  uint32_t state = seed * 2654435761u + 1;
  for (char& byte : bytes) {
    state = state * 1103515245u + 12345u;
    // The top byte is used because the low bits of such a generator repeat after very short
    // periods.
    byte = static_cast<char>(state >> 24);
  }
  return bytes;
}

// Forwards datagrams between one client and the server, and drops the next
// one of the client that is at least `dropFrom` bytes long when told to; it
// notes the longest datagram of either side.
class LossyRelay {
 public:
  // Two UDP sockets make the relay. The client talks to outer_, which is bound to port 0 so that
  // the kernel picks a free port, and getsockname reads that port back. inner_ is connected to the
  // server, so it can use send and recv without an address. The thread starts last, when both
  // sockets and port_ are set.
  explicit LossyRelay(uint16_t serverPort) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    outer_ = socket(AF_INET, SOCK_DGRAM, 0);
    bind(outer_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(outer_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    address.sin_port = htons(serverPort);
    inner_ = socket(AF_INET, SOCK_DGRAM, 0);
    connect(inner_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    thread_ = std::thread([this] { run(); });
  }
  // The thread is joined before the sockets are closed, since run() polls both of them. It notices
  // stop_ within one poll time-out.
  ~LossyRelay() {
    stop_ = true;
    thread_.join();
    close(outer_);
    close(inner_);
  }
  uint16_t port() const { return port_; }
  // Arms a single drop; run() sets the limit back to 0 once it has dropped a datagram, and 0 means
  // that everything is forwarded. With 800, a datagram of 799 bytes still passes and one of 800
  // does not.
  void dropNextFromClient(size_t dropFrom) { dropFrom_ = dropFrom; }
  int dropped() const { return dropped_; }
  size_t longestFromClient() const { return longestFromClient_; }
  size_t longestFromServer() const { return longestFromServer_; }

 private:
  // Relays both ways on one thread. The client's address is learned from its own datagrams, so
  // replies go to wherever the latest one came from, and the server's side is not read until the
  // client has been heard.
  void run() {
    sockaddr_storage client{};
    socklen_t clientLength = 0;
    // Larger than any UDP payload over IPv4 (65507 bytes), so a datagram is never cut short and
    // the noted lengths are the true ones.
    std::vector<char> buffer(65536);
    while (!stop_) {
      pollfd watched[2] = {{outer_, POLLIN, 0}, {inner_, POLLIN, 0}};
      // The 20 ms limit is what lets the loop look at stop_ again when no traffic arrives.
      if (poll(watched, 2, 20) <= 0) continue;
      if (watched[0].revents & POLLIN) {
        clientLength = sizeof client;
        ssize_t got = recvfrom(outer_, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&client),
                               &clientLength);
        note(longestFromClient_, got);
        // The limit is read once, so the test and the reset below work on one decision. The length
        // was noted before this, so a dropped datagram counts towards the longest as well.
        size_t dropFrom = dropFrom_;
        if (got > 0 && dropFrom && static_cast<size_t>(got) >= dropFrom) {
          dropFrom_ = 0;
          dropped_++;
        } else if (got > 0) {
          send(inner_, buffer.data(), static_cast<size_t>(got), 0);
        }
      }
      if ((watched[1].revents & POLLIN) && clientLength) {
        ssize_t got = recv(inner_, buffer.data(), buffer.size(), 0);
        note(longestFromServer_, got);
        if (got > 0) {
          sendto(outer_, buffer.data(), static_cast<size_t>(got), 0, reinterpret_cast<sockaddr*>(&client),
                 clientLength);
        }
      }
    }
  }

  // The comparison and the store are separate steps, which is enough because run() on the relay's
  // thread is the only writer. The atomics are there for the test thread that reads the result.
  static void note(std::atomic<size_t>& longest, ssize_t got) {
    if (got > 0 && static_cast<size_t>(got) > longest) longest = static_cast<size_t>(got);
  }

  int outer_ = -1, inner_ = -1;
  uint16_t port_ = 0;
  std::atomic<size_t> longestFromClient_{0};
  std::atomic<size_t> longestFromServer_{0};
  std::atomic<size_t> dropFrom_{0};
  std::atomic<int> dropped_{0};
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// Gives each test its own certificate authority and registration, and checks afterwards that no
// thread is left over. Servers and clients are locals of the test body, so they are gone before
// TearDown closes the registration they were made from.
class QuicTransportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(TestCertificates::makeAuthority(certs_.path()));
    hlvSettingOverride(HLV_SETTING_TLS_CA_FILE, certs_.file("ca.pem").c_str());
    // Counted before the registration opens, so a thread that the registration itself started
    // would show up in the comparisons too.
    baselineThreads_ = threadCount();
    ASSERT_EQ(hlvQuicRegistrationOpen("quicsample", HLV_QUIC_PROFILE_MAX_THROUGHPUT, &registration_), 0);
  }
  void TearDown() override {
    hlvQuicRegistrationClose(registration_);
    hlvSettingOverride(HLV_SETTING_TLS_CA_FILE, nullptr);
    // A joined thread may linger in /proc for a moment.
    EXPECT_EVENTUALLY(threadCount() == baselineThreads_) << "an I/O thread outlived its connection";
  }
  // The name picks the certificate and key pair in certs_. Any name other than "server" needs its
  // pair made first, as HandshakeFailures does. The port is checked with EXPECT because ASSERT
  // cannot be used in a function that returns a value.
  std::unique_ptr<QuicEchoServer> server(const QuicEchoServer::Options& options = {},
                                         const std::string& name = "server") {
    auto made = std::make_unique<QuicEchoServer>(registration_, certs_.file(name + ".pem"),
                                                 certs_.file(name + ".key"), options);
    EXPECT_NE(made->port(), 0);
    return made;
  }
  // Sends bytes with FIN on a new stream and waits for the echo.
  static std::string echo(QuicTestClient& client, const std::string& bytes) {
    // Failures come back as marker texts instead of assertions: callers compare the result with
    // what they sent, some of them on their own threads, and a marker differs from the empty
    // message too.
    QuicTestClient::Stream stream;
    if (hlvQuicFailed(client.openStream(&stream))) return "<no stream>";
    if (hlvQuicFailed(client.send(stream, bytes, true))) return "<send refused>";
    StreamLog& log = *stream.log;
    // Both conditions matter: fin says that the whole echo has arrived, and shutdownComplete that
    // the stream has finished in both directions, so the send counts below are final.
    bool done = waitFor(log.mutex, log.changed, [&] { return log.fin && log.shutdownComplete; }, 60);
    client.closeStream(stream);
    std::lock_guard lock(log.mutex);
    if (!done) return "<no echo>";
    // One send went in, so exactly one completion and no cancellation must have come out, even
    // when the echoed bytes are right.
    if (log.sendsCompleted != 1 || log.sendsCanceled != 0) return "<send not acknowledged>";
    return log.received;
  }

  TempDir certs_;
  HLV_QUIC_REGISTRATION* registration_ = nullptr;
  int baselineThreads_ = 0;
};

TEST_F(QuicTransportTest, HandshakeWithTrustedCaThenShutdownEndsEverything) {
  auto farm = server();
  QuicTestClient client(registration_);
  ASSERT_EQ(client.start("127.0.0.1", farm->port()), 0);
  ASSERT_TRUE(client.waitConnected());
  // The baseline was taken before the registration opened, so two more threads also means that an
  // open registration has none of its own.
  EXPECT_EQ(threadCount(), baselineThreads_ + 2);  // listener and client I/O threads

  // Code 7 must arrive at the server as an application close with an empty reason, while the
  // client, which closed by itself, must not be told of a transport shutdown.
  hlvQuicConnectionShutdown(client.connection, 7);
  ASSERT_TRUE(client.waitShutdownComplete());
  EXPECT_FALSE(client.transportShutdown);
  EXPECT_TRUE(waitFor(farm->mutex, farm->changed, [&] { return farm->connectionsDone == 1; }));
  EXPECT_EQ(farm->peerShutdowns, 1);
  EXPECT_EQ(farm->lastPeerClose.errorCode, 7u);
  EXPECT_EQ(farm->lastPeerClose.closeType, HLV_QUIC_CLOSE_APPLICATION);
  EXPECT_EQ(farm->lastPeerClose.reason, "");

  // A stream asked of a finished connection is refused, not queued forever.
  QuicTestClient::Stream late;
  EXPECT_EQ(client.openStream(&late), HLV_QUIC_STATUS_ABORTED);
}

TEST_F(QuicTransportTest, HostNameFormsAccepted) {
  auto farm = server();
  // The server's certificate has to match both an address and a name, as a mismatch ends the
  // handshake (see HandshakeFailures).
  for (const char* host : {"127.0.0.1", "localhost"}) {
    QuicTestClient client(registration_);
    ASSERT_EQ(client.start(host, farm->port()), 0);
    EXPECT_TRUE(client.waitConnected()) << host;
  }
}

// Lines of the process default log while it lives.
class CapturedLog {
 public:
  // folder_ is declared before log_, so its path exists when the log is created. The callback is
  // set in the body, by which time mutex_ and lines_ are constructed as well.
  CapturedLog() : log_(hlvLogCreate("quic", folder_.path().c_str(), 0)) {
    hlvLogSetCallback(log_, observe, this);
    hlvLogSetDefault(log_);
  }
  ~CapturedLog() {
    // The log stops being the default before it is destroyed, so that later lines are not directed
    // at it.
    hlvLogSetDefault(nullptr);
    hlvLogDestroy(log_);
  }
  bool contains(const std::string& text) {
    std::lock_guard lock(mutex_);
    for (const std::string& line : lines_)
      if (line.find(text) != std::string::npos) return true;
    return false;
  }

 private:
  // Receives the object through the user pointer and keeps the message text alone. The lock is
  // needed because lines may be logged on an I/O thread while the test searches them.
  static void observe(const char*, int, int, const char*, const char*, const char* message, void* user) {
    auto* self = static_cast<CapturedLog*>(user);
    std::lock_guard lock(self->mutex_);
    self->lines_.push_back(message);
  }
  TempDir folder_;
  HLV_LOG* log_;
  std::mutex mutex_;
  std::vector<std::string> lines_;
};

TEST_F(QuicTransportTest, HandshakeFailures) {
  // Signed by the fixture's own authority but for another host, so in the "wrong host name" case
  // the chain is fine and the name alone is at fault.
  ASSERT_TRUE(TestCertificates::makeServer(certs_.path(), "elsewhere", "DNS:elsewhere.invalid"));
  TempDir strangers;
  ASSERT_TRUE(TestCertificates::makeAuthority(strangers.path()));
  // The side that refuses says why in its CONNECTION_CLOSE: a transport
  // error of 0x100 + the TLS alert, with the reason phrase.
  struct Case {
    const char* what;
    std::string serverName;
    std::string caFile;
    std::string clientAlpn;
    HLV_QUIC_STATUS clientStatus;  // the client's transport shutdown, or 0: the server refused
    uint64_t closeCode;            // what the refused side receives
    const char* reason;
  };
  // The codes follow the rule above: alert 42 gives 0x100 + 42 = 0x12a, and 0x178 is 0x100 + 120,
  // the TLS alert for no common application protocol.
  const Case cases[] = {
      {"untrusted CA", "server", strangers.file("ca.pem"), "tarvelon-quic",
       HLV_QUIC_STATUS_BAD_CERTIFICATE, 0x100 + 42, "bad certificate"},
      {"wrong host name", "elsewhere", certs_.file("ca.pem"), "tarvelon-quic",
       HLV_QUIC_STATUS_BAD_CERTIFICATE, 0x100 + 42, "bad certificate"},
      {"no common ALPN", "server", certs_.file("ca.pem"), "other-protocol", 0, 0x178,
       "no common application protocol"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Declared before the server and the client, so it is destroyed after them and is still the
    // default log while they shut down.
    CapturedLog log;
    auto farm = server({}, c.serverName);
    hlvSettingOverride(HLV_SETTING_TLS_CA_FILE, c.caFile.c_str());
    QuicTestClient client(registration_, nullptr, c.clientAlpn);
    ASSERT_EQ(client.start("127.0.0.1", farm->port()), 0);
    EXPECT_FALSE(client.waitConnected());
    EXPECT_TRUE(client.waitShutdownComplete());
    PeerClose refused;
    // The close is read on the side that was refused. When the client rejects the certificate,
    // that is the server's record of its peer; when the server finds no common protocol, it is the
    // client's.
    if (c.clientStatus) {
      EXPECT_TRUE(client.transportShutdown);
      EXPECT_EQ(client.transportStatus, c.clientStatus) << hlvQuicStatusText(client.transportStatus);
      ASSERT_TRUE(waitFor(farm->mutex, farm->changed, [&] { return farm->peerShutdowns == 1; }));
      std::lock_guard lock(farm->mutex);
      refused = farm->lastPeerClose;
    } else {
      ASSERT_TRUE(client.peerShutdown);
      refused = client.peerClose;
    }
    EXPECT_EQ(refused.closeType, HLV_QUIC_CLOSE_TRANSPORT);
    EXPECT_EQ(refused.errorCode, c.closeCode);
    EXPECT_EQ(refused.reason, c.reason);
    char line[128];
    snprintf(line, sizeof line, "closed the connection: transport error 0x%llx \"%s\"",
             static_cast<unsigned long long>(c.closeCode), c.reason);
    // Polled, since the line may be written after the events that the test has already seen. For
    // the certificate cases it ends in: transport error 0x12a "bad certificate".
    EXPECT_TRUE(waitUntil([&] { return log.contains(line); })) << line;
  }
}

TEST_F(QuicTransportTest, EchoesWholeMessagesOnOneStream) {
  auto farm = server();
  QuicTestClient client(registration_);
  ASSERT_EQ(client.start("127.0.0.1", farm->port()), 0);
  ASSERT_TRUE(client.waitConnected());
  // Size 0 sends nothing but the FIN, 1 is the smallest payload, and 24 MiB keeps the stream going
  // through many rounds of acknowledgement.
  for (size_t size : {size_t{0}, size_t{1}, size_t{300 * 1024}, size_t{24 * 1024 * 1024}}) {
    std::string bytes = pattern(size, static_cast<unsigned>(size));
    // Compared inside EXPECT_TRUE so that a failure prints the size and not megabytes of bytes.
    EXPECT_TRUE(echo(client, bytes) == bytes) << size << " bytes";
  }
}

TEST_F(QuicTransportTest, EitherExecutionProfileCarriesALargeStream) {
  // The low-latency profile runs on the kernel's small default buffers and
  // hands datagrams over one by one; the other coalesces them.
  for (HLV_QUIC_EXECUTION_PROFILE profile : {HLV_QUIC_PROFILE_LOW_LATENCY, HLV_QUIC_PROFILE_MAX_THROUGHPUT}) {
    SCOPED_TRACE(profile);
    HLV_QUIC_REGISTRATION* registration = nullptr;
    ASSERT_EQ(hlvQuicRegistrationOpen("quicsample", profile, &registration), 0);
    {
      // The inner block ends the client and the server before their registration is closed below.
      // This registration is separate from the fixture's, which stays open and idle.
      QuicEchoServer farm(registration, certs_.file("server.pem"), certs_.file("server.key"), {});
      QuicTestClient client(registration);
      ASSERT_EQ(client.start("127.0.0.1", farm.port()), 0);
      ASSERT_TRUE(client.waitConnected());
      std::string bytes = pattern(8 * 1024 * 1024, 5);
      EXPECT_TRUE(echo(client, bytes) == bytes);
    }
    hlvQuicRegistrationClose(registration);
  }
}

TEST_F(QuicTransportTest, ManyParallelStreamsFromManyThreads) {
  auto farm = server();
  QuicTestClient client(registration_);
  ASSERT_EQ(client.start("127.0.0.1", farm->port()), 0);
  ASSERT_TRUE(client.waitConnected());
  constexpr int kThreads = 16, kPerThread = 16;
  std::atomic<int> good{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kPerThread; ++i) {
        // Size and seed differ for each stream, so bytes delivered to the wrong stream cannot
        // pass: thread 3, round 2 sends 23002 bytes with seed 302. Each thread waits for its echo,
        // so up to 16 of the 256 streams are open at a time.
        std::string bytes = pattern(20000 + t * 1000 + i, t * 100 + i);
        if (echo(client, bytes) == bytes) good++;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(good, kThreads * kPerThread);
}

// A small request goes out from the thread that sends it while the I/O
// thread sleeps; when that datagram is lost, the I/O thread still wakes in
// time to send it again (not at the next keep-alive or at the idle end).
TEST_F(QuicTransportTest, ALostSmallRequestIsSentAgainInTime) {
  auto farm = server();
  LossyRelay relay(farm->port());
  HLV_QUIC_SETTINGS settings;
  hlvQuicSettingsDefaults(&settings);
  // With keep-alives off and the idle end at 20 s, an echo within the 10 s allowed below can come
  // from the loss timer and from nothing later.
  settings.keepAliveIntervalMs = 0;
  settings.idleTimeoutMs = 20000;
  QuicTestClient client(registration_, &settings);
  ASSERT_EQ(client.start("127.0.0.1", relay.port()), 0);
  ASSERT_TRUE(client.waitConnected());
  constexpr size_t kRequestBytes = 800;  // an acknowledgement alone is far shorter
  for (unsigned round = 0; round < 5; ++round) {
    SCOPED_TRACE(round);
    std::string bytes = pattern(kRequestBytes, round);
    // Armed before the send. The datagram with the request holds its 800 bytes plus headers, so it
    // reaches the limit, while a bare acknowledgement passes and leaves the drop armed.
    relay.dropNextFromClient(kRequestBytes);
    auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(echo(client, bytes) == bytes);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    // Shows that the loss really took place: one drop per round, so 1 after the first and 5 after
    // the last.
    EXPECT_EQ(relay.dropped(), static_cast<int>(round + 1));
    // The server has its echo acknowledged: nothing of its own will wake the
    // client for the next round.
    std::shared_ptr<StreamLog> served;
    {
      std::lock_guard lock(farm->mutex);
      // The newest stream is this round's. The shared pointer is copied under the server's lock
      // and then waited on under the stream's own lock, so the two are not held together.
      served = farm->streams.back();
    }
    ASSERT_TRUE(waitFor(served->mutex, served->changed, [&] { return served->shutdownComplete; }));
  }
}

TEST_F(QuicTransportTest, ALoopbackPathCarriesDatagramsOfTheInterfacesSize) {
  // Through a network the configured payload holds; on loopback a large
  // stream goes out in datagrams far above it, whole and in order.
  auto farm = server();
  LossyRelay relay(farm->port());
  HLV_QUIC_SETTINGS settings;
  hlvQuicSettingsDefaults(&settings);
  QuicTestClient client(registration_, &settings);
  ASSERT_EQ(client.start("127.0.0.1", relay.port()), 0);
  ASSERT_TRUE(client.waitConnected());
  std::string bytes = pattern(4 * 1024 * 1024, 9);
  ASSERT_TRUE(echo(client, bytes) == bytes);
  for (size_t longest : {relay.longestFromClient(), relay.longestFromServer()}) {
    // Both directions are checked, since the echo makes the server send as much as the client. The
    // upper bound is 65535 less 20 bytes of IPv4 header and 8 of UDP header, which is 65507.
    EXPECT_GT(longest, 8 * size_t{settings.maxUdpPayload});
    EXPECT_LE(longest, size_t{65535 - 28});  // one IPv4 datagram
  }
}

TEST_F(QuicTransportTest, PeerStreamLimitIsReportedAndRespected) {
  QuicEchoServer::Options options;
  options.peerBidiStreamCount = 8;
  auto farm = server(options);
  QuicTestClient client(registration_);
  ASSERT_EQ(client.start("127.0.0.1", farm->port()), 0);
  ASSERT_TRUE(client.waitConnected());
  uint64_t limit = 0, available = 0;
  ASSERT_EQ(hlvQuicConnectionGetStreamLimit(client.connection, &limit, &available), 0);
  EXPECT_EQ(limit, 8u);
  EXPECT_EQ(available, 8u);

  std::vector<QuicTestClient::Stream> open(8);
  for (auto& stream : open) ASSERT_EQ(client.openStream(&stream), 0);
  QuicTestClient::Stream ninth;
  // The request for a stream beyond the limit fails at once and is not kept waiting for a grant.
  EXPECT_EQ(client.openStream(&ninth), HLV_QUIC_STATUS_STREAM_LIMIT_REACHED);

  // Finishing one exchange lets the server grant another stream.
  int grantsBefore;
  {
    std::lock_guard lock(client.mutex);
    // Read before the send, because the grant may arrive as soon as the exchange ends, and earlier
    // events may already have been counted.
    grantsBefore = client.streamsAvailableEvents;
  }
  ASSERT_EQ(client.send(open[0], "done", true), 0);
  StreamLog& first = *open[0].log;
  ASSERT_TRUE(waitFor(first.mutex, first.changed, [&] { return first.shutdownComplete; }));
  ASSERT_TRUE(waitFor(client.mutex, client.changed, [&] { return client.streamsAvailableEvents > grantsBefore; }));
  EXPECT_EQ(client.openStream(&ninth), 0);
  hlvQuicConnectionGetStreamLimit(client.connection, &limit, &available);
  // The limit is a running total of streams ever allowed, not of those open together: 8 at first,
  // 9 after one has finished, and the ninth stream uses it up, leaving 0 available.
  EXPECT_EQ(limit, 9u);
  EXPECT_EQ(available, 0u);
}

TEST_F(QuicTransportTest, ServerOpenedStreamReachesTheClient) {
  QuicEchoServer::Options options;
  options.pushOnConnect = "server request";
  auto farm = server(options);
  QuicTestClient client(registration_);
  ASSERT_EQ(client.start("127.0.0.1", farm->port()), 0);
  ASSERT_TRUE(client.waitConnected());
  ASSERT_TRUE(waitFor(client.mutex, client.changed, [&] { return !client.peerStreams.empty(); }));
  // The client opened nothing here, so the first entry in peerStreams is the stream that the
  // server began.
  StreamLog& pushed = *client.peerStreams[0];
  ASSERT_TRUE(waitFor(pushed.mutex, pushed.changed, [&] { return pushed.fin; }));
  EXPECT_EQ(pushed.received, "server request");
}

TEST_F(QuicTransportTest, AbortedStreamReachesThePeerAndGivesBackSends) {
  QuicEchoServer::Options options;
  options.echo = false;
  auto farm = server(options);
  QuicTestClient client(registration_);
  ASSERT_EQ(client.start("127.0.0.1", farm->port()), 0);
  ASSERT_TRUE(client.waitConnected());
  QuicTestClient::Stream stream;
  ASSERT_EQ(client.openStream(&stream), 0);
  ASSERT_EQ(client.send(stream, pattern(1000, 1), false), 0);
  // The abort must hit a stream that the server already knows, so the test waits for the first
  // 1000 bytes to make it appear there before queuing the large send.
  ASSERT_TRUE(waitFor(farm->mutex, farm->changed, [&] { return !farm->streams.empty(); }));
  ASSERT_EQ(client.send(stream, pattern(8 * 1024 * 1024, 2), false), 0);
  ASSERT_EQ(hlvQuicStreamShutdown(stream.handle, HLV_QUIC_STREAM_SHUTDOWN_ABORT, 7), 0);

  StreamLog& mine = *stream.log;
  ASSERT_TRUE(waitFor(mine.mutex, mine.changed, [&] { return mine.shutdownComplete; }));
  // Which sends were acknowledged before the abort depends on timing, so the sum is checked: each
  // of the two must be given back once, either completed or canceled.
  EXPECT_EQ(mine.sendsCompleted + mine.sendsCanceled, 2);
  StreamLog& theirs = *farm->streams[0];
  ASSERT_TRUE(waitFor(theirs.mutex, theirs.changed, [&] { return theirs.shutdownComplete; }));
  EXPECT_TRUE(theirs.peerSendAborted);
  EXPECT_EQ(theirs.abortCode, 7u);
  EXPECT_FALSE(theirs.fin);

  // The connection itself carries on.
  QuicTestClient::Stream next;
  ASSERT_EQ(client.openStream(&next), 0);
  ASSERT_EQ(client.send(next, "after", true), 0);
  ASSERT_TRUE(waitFor(farm->mutex, farm->changed, [&] { return farm->streams.size() == 2; }));
  StreamLog& second = *farm->streams[1];
  ASSERT_TRUE(waitFor(second.mutex, second.changed, [&] { return second.fin; }));
  EXPECT_EQ(second.received, "after");
}

TEST_F(QuicTransportTest, IdleTimeOutEndsTheConnectionUnlessKeptAlive) {
  auto farm = server();
  HLV_QUIC_SETTINGS settings;
  hlvQuicSettingsDefaults(&settings);
  settings.idleTimeoutMs = 300;
  settings.keepAliveIntervalMs = 0;
  {
    QuicTestClient idle(registration_, &settings);
    ASSERT_EQ(idle.start("127.0.0.1", farm->port()), 0);
    ASSERT_TRUE(idle.waitConnected());
    ASSERT_TRUE(idle.waitShutdownComplete());
    EXPECT_TRUE(idle.transportShutdown);
    EXPECT_EQ(idle.transportStatus, HLV_QUIC_STATUS_CONNECTION_IDLE);
  }
  settings.keepAliveIntervalMs = 50;
  QuicTestClient kept(registration_, &settings);
  ASSERT_EQ(kept.start("127.0.0.1", farm->port()), 0);
  ASSERT_TRUE(kept.waitConnected());
  // More than three times the idle limit of 300 ms, while keep-alives are due every 50 ms.
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  // Declared after the client, so the mutex is released before the client is torn down.
  std::lock_guard lock(kept.mutex);
  EXPECT_FALSE(kept.shutdownComplete);
}

TEST_F(QuicTransportTest, ClosingFromInsideShutdownCompleteReleasesTheThread) {
  auto farm = server();
  auto client = std::make_unique<QuicTestClient>(registration_);
  // The connection is closed from within its own event, on the I/O thread, which cannot join
  // itself there.
  client->closeOnShutdownComplete = true;
  ASSERT_EQ(client->start("127.0.0.1", farm->port()), 0);
  ASSERT_TRUE(client->waitConnected());
  QuicTestClient::Stream stream;
  ASSERT_EQ(client->openStream(&stream), 0);
  ASSERT_EQ(client->send(stream, pattern(4 * 1024 * 1024, 3), false), 0);
  hlvQuicConnectionShutdown(client->connection, 0);
  ASSERT_TRUE(client->waitShutdownComplete());
  StreamLog& log = *stream.log;
  // There is no further wait here: the stream's end and the return of its send must have been
  // reported before the connection's own shutdown was.
  std::lock_guard lock(log.mutex);
  EXPECT_TRUE(log.shutdownComplete);
  EXPECT_EQ(log.sendsCompleted + log.sendsCanceled, 1);
  // TearDown's registration close joins the thread and counts.
}

TEST_F(QuicTransportTest, ClosingAConnectionMidTransferGivesBackEverySend) {
  auto farm = server();
  QuicTestClient client(registration_);
  ASSERT_EQ(client.start("127.0.0.1", farm->port()), 0);
  ASSERT_TRUE(client.waitConnected());
  QuicTestClient::Stream stream;
  ASSERT_EQ(client.openStream(&stream), 0);
  for (int i = 0; i < 4; ++i) ASSERT_EQ(client.send(stream, pattern(1024 * 1024, i), false), 0);
  hlvQuicConnectionClose(client.connection);
  // Cleared so that the test client does not keep a handle that is already closed.
  client.connection = nullptr;
  StreamLog& log = *stream.log;
  std::lock_guard lock(log.mutex);
  // Read without waiting, so Close must have handed back all four sends by the time it returns,
  // whether acknowledged or not.
  EXPECT_EQ(log.sendsCompleted + log.sendsCanceled, 4);
  EXPECT_FALSE(log.shutdownComplete);  // no events after Close but the give-backs
}

// Functions with a status must report the null handle, the port query answers 0, and the void ones
// pass by simply returning.
TEST(QuicTransportApi, NullHandlesAreRefused) {
  EXPECT_EQ(hlvQuicStreamStart(nullptr), HLV_QUIC_STATUS_INVALID_PARAMETER);
  EXPECT_EQ(hlvQuicStreamSend(nullptr, nullptr, 0, 0, nullptr), HLV_QUIC_STATUS_INVALID_PARAMETER);
  EXPECT_EQ(hlvQuicConnectionStart(nullptr, nullptr, "x", 1), HLV_QUIC_STATUS_INVALID_PARAMETER);
  EXPECT_EQ(hlvQuicListenerPort(nullptr), 0);
  hlvQuicConnectionShutdown(nullptr, 0);
  hlvQuicConnectionClose(nullptr);
  hlvQuicStreamClose(nullptr);
  hlvQuicListenerClose(nullptr);
  hlvQuicConfigurationClose(nullptr);
  hlvQuicRegistrationClose(nullptr);
  EXPECT_STREQ(hlvQuicStatusText(HLV_QUIC_STATUS_STREAM_LIMIT_REACHED), "stream limit reached");
}

}  // namespace
