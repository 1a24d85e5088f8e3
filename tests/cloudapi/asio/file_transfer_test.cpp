// Per-file downloads and uploads over the message connection and over the
// TLS file server, with size and SHA-1 checks.
#include <sys/stat.h>
#include <unistd.h>

#include <random>

#include "halvex/util/json/json.h"
#include "halvex/util/text/strings.h"
#include "tests/cloudapi/asio/asio_fixture.h"

namespace {

// Asks for the hash and the size comparison together. The one case here that passes 0 for its
// flags is there to show that a short file is refused even so.
constexpr uint32_t kBothChecks = ASIO_CHECK_HASH | ASIO_CHECK_SIZE;

// The bytes depend only on count and seed, so a failing case fails the same way on the next run.
// The cast keeps the low eight bits of each generator value, zero bytes included, so the content
// is binary and not text. A count of 0 gives an empty string.
std::string randomBytes(size_t count, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(count, '\0');
  for (auto& b : bytes) b = static_cast<char>(random());
  return bytes;
}

// Follows links and takes any failure of stat as absence, so a link whose target is gone counts as
// not there. A check on a link itself needs lstat, as the planted link test does.
bool exists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

std::u16string wide(const std::string& text) { return hlvUtf8ToWide(text); }

// Both ways a single file moves, behind one interface, so that every case
// runs over each.
class FileRoute {
 public:
  // The fixture deletes its route through a pointer to this base, so the destructor has to be
  // virtual for the TLS route to let go of its connection.
  virtual ~FileRoute() = default;
  // The source comes first in both calls: the server name for a download, the client path for an
  // upload. Both are plain strings, so a swapped pair still compiles.
  virtual bool download(const std::string& serverName, const std::string& clientPath, uint32_t flags,
                        std::string& report) = 0;
  virtual bool upload(const std::string& clientPath, const std::string& serverName, uint32_t flags,
                      std::string& report) = 0;
};

class MessageRoute : public FileRoute {
 public:
  // Keeps a reference and no ownership: the client has to outlive the route, which the fixture's
  // TearDown sees to.
  explicit MessageRoute(hlvAsioAbstractClient& c) : client(c) {}
  bool download(const std::string& s, const std::string& c, uint32_t flags, std::string& report) override {
    // The last argument is the chunk size, here 10 MiB, far more than the largest file of these
    // tests (300000 bytes).
    return client.client().downloadFile(wide(s), wide(c), flags, "{}", "transfer-1", report, 10 << 20);
  }
  bool upload(const std::string& c, const std::string& s, uint32_t flags, std::string& report) override {
    // The chunk size of 50000 is what the packet counts in the upload test are worked out from.
    // Change it and those expectations change too.
    return client.client().uploadFile(wide(c), wide(s), flags, "{}", "transfer-1", report, 50000);
  }
  hlvAsioAbstractClient& client;
};

class TlsRoute : public FileRoute {
 public:
  explicit TlsRoute(std::shared_ptr<hlvAsioSSLClient> c) : connection(std::move(c)) {}
  bool download(const std::string& s, const std::string& c, uint32_t flags, std::string& report) override {
    // The null stands where a progress callback may go; the oversized chunk test passes one in
    // this place.
    return connection->downloadFile(wide(s), wide(c), flags, "{}", nullptr, report, 10 << 20);
  }
  bool upload(const std::string& c, const std::string& s, uint32_t flags, std::string& report) override {
    return connection->uploadFile(wide(c), wide(s), flags, "{}", nullptr, report, 50000);
  }
  std::shared_ptr<hlvAsioSSLClient> connection;
};

class AsioFileTest : public AsioServerTest, public testing::WithParamInterface<bool> {
 protected:
  // Builds from the bottom up: server, message connection, then the route on top of it. The file
  // server connection is made from the message client, because that client is what carries the
  // report when a file server can't be reached. A failed assertion here keeps the test body from
  // running, so route() is not called on a null pointer.
  void SetUp() override {
    AsioServerTest::SetUp();
    client_ = connect();
    ASSERT_TRUE(client_->isConnected());
    if (GetParam()) {
      auto connection = hlvAsioFileServerConnect(&client_->client(), fileServerJson(server().filePort()));
      ASSERT_TRUE(connection);
      route_ = std::make_unique<TlsRoute>(connection);
    } else {
      route_ = std::make_unique<MessageRoute>(*client_);
    }
  }
  // Takes things down in the reverse order. The message route refers to the client, so it goes
  // first, and the client closes while its server still runs.
  void TearDown() override {
    route_.reset();
    client_.reset();
    AsioServerTest::TearDown();
  }
  FileRoute& route() { return *route_; }
  hlvAsioAbstractClient& client() { return *client_; }

 private:
  std::unique_ptr<hlvAsioAbstractClient> client_;
  std::unique_ptr<FileRoute> route_;
};

TEST_P(AsioFileTest, DownloadsArriveWhole) {
  // Empty, one byte, exactly one server chunk (64 KiB), several chunks.
  const size_t sizes[] = {0, 1, 65536, 200003};
  for (size_t size : sizes) {
    // The size is part of the name, so no round can pass on a file left by an earlier one.
    std::string name = "out/f" + std::to_string(size) + ".bin";
    std::string content = randomBytes(size, static_cast<unsigned>(size));
    // The folder is new in the first round and there already in the later ones. errno is read only
    // after mkdir has failed, so an old value can't decide the outcome.
    ASSERT_EQ(mkdir((serverFiles() + "/out").c_str(), 0700) == 0 || errno == EEXIST, true);
    ASSERT_TRUE(writeTestFile(serverFiles() + "/" + name, content));
    // The test doesn't make the folders "deep/er", so the download has to create them before it
    // can write.
    std::string target = clientFiles() + "/deep/er/f" + std::to_string(size) + ".bin";
    std::string report;
    EXPECT_TRUE(route().download(name, target, kBothChecks, report)) << report;
    EXPECT_EQ(readTestFile(target), content) << size;
    // The bytes are gathered under the ".partial" name. Once the download has succeeded, only the
    // final name may be left.
    EXPECT_FALSE(exists(target + ".partial"));
    hlvJson facts = hlvJsonParse(report);
    EXPECT_EQ(facts["result"], "success") << report;
    if (size > 0) {
      EXPECT_EQ(facts["serverFileSize"], size) << report;
    }
  }
  if (GetParam()) {
    // Every chunk but the first (which follows the size) is acknowledged with
    // an empty message 0; the final 5022 is not.
    auto acks = server().stats().chunkAcks;
    // One term for each size. The first three files fit in one chunk or none, which leaves nothing
    // to acknowledge. 200003 bytes take four chunks, three of 65536 (196608) and one of 3395, and
    // the first of them is not acknowledged, so 3 remain.
    EXPECT_EQ(acks.size(), 0u + 0 + 0 + 3);
    for (uint32_t id : acks) EXPECT_EQ(id, 0u);
  }
}

TEST_P(AsioFileTest, UploadsArriveWholeAndAreReported) {
  // A part of one chunk, exactly one full chunk, and two full chunks with a rest of 23457 bytes.
  const size_t sizes[] = {1, 50000, 123457};
  for (size_t size : sizes) {
    std::string source = clientFiles() + "/u" + std::to_string(size);
    std::string content = randomBytes(size, static_cast<unsigned>(size + 7));
    ASSERT_TRUE(writeTestFile(source, content));
    std::string report;
    EXPECT_TRUE(route().upload(source, "in/u" + std::to_string(size), kBothChecks, report)) << report;
    EXPECT_EQ(readTestFile(serverFiles() + "/in/u" + std::to_string(size)), content);
    hlvJson facts = hlvJsonParse(report);
    EXPECT_EQ(facts["result"], "success");
    // Division rounded up: (1 + 49999) / 50000 and (50000 + 49999) / 50000 both give 1, while
    // (123457 + 49999) / 50000 gives 3. A full last chunk must not be followed by an empty one.
    EXPECT_EQ(facts["pktCount"], (size + 49999) / 50000);
    EXPECT_EQ(facts["clientHash"], facts["serverHash"]);
  }
  if (!GetParam()) {
    // Over the message connection each finished file is reported (code 7).
    ASSERT_TRUE(server().waitFor([](const AsioTestStats& s) { return s.reports.size() == 3; }));
    // Read after the wait, since the third report can reach the server later than the upload call
    // returns. Index 2 is the last file sent, hence its size of 123457 below.
    auto reports = server().stats().reports;
    EXPECT_EQ(reports[2].code, 7u);
    EXPECT_EQ(reports[2].value2, 1u);
    EXPECT_EQ(reports[2].value3, 123457u);
  }
}

TEST_P(AsioFileTest, ZeroByteUploadIsItsOwnResult) {
  std::string source = clientFiles() + "/empty";
  ASSERT_TRUE(writeTestFile(source, ""));
  std::string report;
  // An empty file counts as a failed upload even though nothing went wrong on the way, so a caller
  // has to read abortReason to tell it from a real error.
  EXPECT_FALSE(route().upload(source, "in/empty", kBothChecks, report));
  hlvJson facts = hlvJsonParse(report);
  EXPECT_EQ(facts["abortReason"], kAsioZeroByteReason) << report;
  EXPECT_EQ(facts["clientFileSize"], 0);
  // The connection is still good for the next file.
  ASSERT_TRUE(writeTestFile(source, "x"));
  EXPECT_TRUE(route().upload(source, "in/one", kBothChecks, report)) << report;
}

// Sets one server fault at a time and runs a download and, where the fault applies, an upload
// against it. Both have to fail with a report that names the cause, and the download may not touch
// the copy the client already has.
TEST_P(AsioFileTest, MismatchesFailWithoutPresentingAFile) {
  struct Case {
    AsioTestFault fault;
    uint32_t flags;
    const char* key;  // report member that says why
  };
  const Case cases[] = {
      {AsioTestFault::wrongHash, kBothChecks, "hashMismatch"},
      {AsioTestFault::wrongSize, kBothChecks, "sizeMismatch"},
      {AsioTestFault::failMidway, kBothChecks, "abortReason"},
      {AsioTestFault::shortFile, 0, "sizeMismatch"},  // even with no checks asked for
  };
  // 300000 bytes make five server chunks of 64 KiB or six upload chunks of 50000, so a failure
  // midway does have chunks before and after it.
  std::string content = randomBytes(300000, 3);
  ASSERT_TRUE(writeTestFile(serverFiles() + "/big.bin", content));
  std::string source = clientFiles() + "/big-source.bin";
  ASSERT_TRUE(writeTestFile(source, content));
  int n = 0;
  for (const auto& c : cases) {
    ++n;
    // The fault stays set for the download and the upload of this round, until the next round
    // replaces it.
    server().setFault(c.fault);
    std::string target = clientFiles() + "/got" + std::to_string(n) + ".bin";
    // An older file is put at the target first. With an empty target the test could not tell a
    // download that left the file alone from one that truncated or removed it.
    ASSERT_TRUE(writeTestFile(target, "older complete copy"));
    std::string report;
    EXPECT_FALSE(route().download("big.bin", target, c.flags, report)) << report;
    EXPECT_TRUE(hlvJsonParse(report).contains(c.key)) << report;
    EXPECT_EQ(hlvJsonParse(report)["result"], "error");
    EXPECT_EQ(readTestFile(target), "older complete copy");
    EXPECT_FALSE(exists(target + ".partial"));

    if (c.fault == AsioTestFault::shortFile) continue;  // a download fault only
    std::string serverName = "up" + std::to_string(n) + ".bin";
    EXPECT_FALSE(route().upload(source, serverName, c.flags, report)) << report;
    EXPECT_TRUE(hlvJsonParse(report).contains(c.key)) << report;
  }
  // After all of that the route still moves a good file.
  server().setFault(AsioTestFault::none);
  std::string report;
  // Goes over the route made in SetUp, not a new one, so it also shows that none of the failed
  // transfers left unread data behind on the connection.
  EXPECT_TRUE(route().download("big.bin", clientFiles() + "/good.bin", kBothChecks, report)) << report;
  EXPECT_EQ(readTestFile(clientFiles() + "/good.bin"), content);
}

TEST_P(AsioFileTest, MissingServerFileIsTheServersReason) {
  std::string report;
  EXPECT_FALSE(route().download("not/there.bin", clientFiles() + "/x.bin", kBothChecks, report));
  // The text comes from the server and is passed on in the report as it is, so the user sees why
  // the server said no.
  EXPECT_EQ(hlvJsonParse(report)["abortReason"], "no such file on the server") << report;
  EXPECT_FALSE(exists(clientFiles() + "/x.bin"));
}

TEST_P(AsioFileTest, APlantedPartialLinkIsNotWrittenThrough) {
  ASSERT_TRUE(writeTestFile(serverFiles() + "/x.bin", "server bytes"));
  // A folder of its own, outside the client's, so that a write through the link would land where
  // the download has no business.
  TempDir outside;
  ASSERT_TRUE(writeTestFile(outside.file("victim"), "victim"));
  // The link sits at the very name the download uses for its unfinished data. Opening it in the
  // ordinary way would follow it and overwrite the victim.
  ASSERT_EQ(symlink(outside.file("victim").c_str(), (clientFiles() + "/x.bin.partial").c_str()), 0);
  std::string report;
  // Capturing starts just before the download and ends right after it, so the log holds this
  // call's lines only.
  testing::internal::CaptureStderr();
  EXPECT_FALSE(route().download("x.bin", clientFiles() + "/x.bin", kBothChecks, report));
  std::string log = testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("'x.bin.partial' below '" + clientFiles() + "' refused: 'x.bin.partial' is a link"),
            std::string::npos)
      << log;
  EXPECT_EQ(hlvJsonParse(report)["abortReason"], "can't open client file") << report;
  EXPECT_EQ(readTestFile(outside.file("victim")), "victim");
  EXPECT_FALSE(exists(clientFiles() + "/x.bin"));
  struct stat planted;
  // lstat looks at the link itself. exists() would follow it to the victim file and so say nothing
  // about whether the link is still there.
  EXPECT_EQ(lstat((clientFiles() + "/x.bin.partial").c_str(), &planted), 0) << "what was in the way stays";
}

// false runs the cases over the message connection, true over the TLS file server; SetUp and the
// tests branch on the same value.
INSTANTIATE_TEST_SUITE_P(Routes, AsioFileTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                           // The name becomes part of the test's name, where only letters, digits
                           // and underscores are allowed, and the two have to differ.
                           return info.param ? "TlsFileServer" : "MessageConnection";
                         });

class AsioMessageFileTest : public AsioServerTest {};

TEST_F(AsioMessageFileTest, ReportCarriesApprovalDelaysAndKeysInOrder) {
  // One entry in the list gives one delay, and the report below counts delays: it says 1, not the
  // 2 given here.
  server().setApprovalDelays({2});
  ASSERT_TRUE(writeTestFile(serverFiles() + "/a.txt", "abc"));
  auto client = connect();
  std::string report;
  ASSERT_TRUE(client->client().downloadFile(u"a.txt", wide(clientFiles() + "/a.txt"), kBothChecks, "{}", "t", report,
                                            1024));
  hlvJson facts = hlvJsonParse(report);
  EXPECT_EQ(facts["approvalDelays"], 1);
  EXPECT_EQ(facts["pktCount"], 1);
  // The size asked for in the call, not the 3 bytes that were in the one packet.
  EXPECT_EQ(facts["chunkSize"], 1024);
  EXPECT_EQ(facts["clientHash"], facts["serverHash"]);
  // Indent of 4, members in ascending key order.
  EXPECT_EQ(report.find("{\n    \"approvalDelays\": 1,\n    \"approvalTime(ms)\""), 0u) << report;
  // "bitrate" sorts before "byterate" because 'i' comes before 'y'. With either member missing,
  // find returns npos, the largest value, so a missing "bitrate" fails the check.
  EXPECT_LT(report.find("\"bitrate\""), report.find("\"byterate\""));
}

class AsioFileServerConnectTest : public AsioServerTest {};

// A file server is written as name, address and port with bars between them. One field too few,
// one too many, no such member and no JSON at all are each turned down before any connection is
// tried, so there is nothing to report to the controller.
TEST_F(AsioFileServerConnectTest, MalformedNamesGiveNoConnectionAndNoReport) {
  auto client = connect();
  const char* malformed[] = {
      "{\"fileServer\": \"fs|127.0.0.1\"}",
      "{\"fileServer\": \"fs|127.0.0.1|1|extra\"}",
      "{\"directoryUid\": \"d\"}",
      "not json",
  };
  for (const char* json : malformed) EXPECT_FALSE(hlvAsioFileServerConnect(&client->client(), json)) << json;
  EXPECT_TRUE(server().stats().reports.empty());
}

TEST_F(AsioFileServerConnectTest, UnreachableServerIsReportedToTheController) {
  auto client = connect();
  // Nothing listens on the message port's file side; a port that is no
  // number is treated alike.
  const char* bad[] = {"{\"directoryUid\": \"dir-7\", \"fileServer\": \"fs|127.0.0.1|notaport\"}",
                       "{\"directoryUid\": \"dir-7\", \"fileServer\": \"fs|127.0.0.1|70000\"}"};
  // "notaport" can't be read as a number and 70000 is above 65535, the highest port. Unlike the
  // malformed names above, both have their three fields, so they count as a server that can't be
  // reached.
  for (const char* json : bad) EXPECT_FALSE(hlvAsioFileServerConnect(&client->client(), json));
  // The reports travel on the message connection after the calls have returned, so the test waits
  // until both are there.
  ASSERT_TRUE(server().waitFor([](const AsioTestStats& s) { return s.reports.size() == 2; }));
  auto report = server().stats().reports[0];
  EXPECT_EQ(report.code, 10u);
  // The report goes under the directoryUid of the JSON, which ties it to the transfer that wanted
  // the server.
  EXPECT_EQ(report.transferId, "dir-7");
  hlvJson sent = hlvJsonParse(report.text);
  // The JSON passed in has no fileServerHost. It is filled in with the fallback, the controller
  // itself, while fileServer keeps the text that failed.
  EXPECT_EQ(sent["fileServerHost"], "CONTROLLER");
  EXPECT_EQ(sent["fileServer"], "fs|127.0.0.1|notaport");
}

TEST_F(AsioFileServerConnectTest, FileServerWithTheWrongNameIsRefused) {
  // Replaces the fixture's server with one under another name. The port is read afterwards,
  // because the new server may listen on a different one.
  startServer(options("elsewhere"));
  hlvAsioSSLClient connection("127.0.0.1", server().filePort());
  EXPECT_FALSE(connection.connect());
  std::string report;
  // Without a connection the call fails before the file matters: the report names the connection,
  // not the path.
  EXPECT_FALSE(connection.uploadFile(u"/etc/hostname", u"x", 0, "{}", nullptr, report, 1024));
  EXPECT_EQ(hlvJsonParse(report)["error"], "serverNotConnected");
}

TEST_F(AsioFileServerConnectTest, OversizedChunkEndsTheConnectionAndLeavesNoFile) {
  // Set before the connection is made. The chunks asked for below are 1024 bytes, so the first
  // full one is already over the limit of 1000.
  hlvSettingOverride(HLV_SETTING_ASIO_MAX_BODY_BYTES, "1000");
  ASSERT_TRUE(writeTestFile(serverFiles() + "/big.bin", randomBytes(100000, 1)));
  hlvAsioSSLClient connection("127.0.0.1", server().filePort());
  ASSERT_TRUE(connection.connect());
  std::string report;
  std::vector<int> phases;
  // Captures the list by reference, so the list has to outlive the download call that uses it.
  asioProgressFn progress = [&](int phase, const std::string&, uint64_t, uint64_t) { phases.push_back(phase); };
  EXPECT_FALSE(connection.downloadFile(u"big.bin", wide(clientFiles() + "/big.bin"), kBothChecks, "{}", progress,
                                       report, 1024));
  // The connection is given up and not kept for another file, so a caller has to connect again
  // after this failure.
  EXPECT_FALSE(connection.connected());
  EXPECT_FALSE(exists(clientFiles() + "/big.bin"));
  EXPECT_FALSE(exists(clientFiles() + "/big.bin.partial"));
  // Phase 0 opens the sequence and phase 2 closes it even though the download failed, so a
  // progress display does get its end.
  EXPECT_EQ(phases.front(), 0);
  EXPECT_EQ(phases.back(), 2);
}

TEST_F(AsioFileServerConnectTest, SilentPeerCannotHoldTheClient) {
  // A TCP listener that never speaks TLS: connect gives up at its limit and
  // the close does not wait either.
  hlvSettingOverride(HLV_SETTING_ASIO_CONNECT_TIMEOUT_MS, "200");
  asio::io_context context;
  // Port 0 lets the system pick a free one. Nothing calls accept, but the system completes the TCP
  // connection from the listen queue, so the client gets as far as waiting for a TLS answer.
  asio::ip::tcp::acceptor silent(context, {asio::ip::address_v4::loopback(), 0});
  auto start = std::chrono::steady_clock::now();
  {
    // The inner scope runs the destructor before the clock is read, so a close that waits for the
    // peer would count in the time as well.
    hlvAsioSSLClient connection("127.0.0.1", silent.local_endpoint().port());
    EXPECT_FALSE(connection.connect());
  }
  {
    hlvAsioAbstractClient client("127.0.0.1", silent.local_endpoint().port());
    EXPECT_FALSE(client.isConnected());
  }
  // Far more than two connect limits need, so a slow machine passes, while an endless wait on
  // either kind of client doesn't.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

}  // namespace
