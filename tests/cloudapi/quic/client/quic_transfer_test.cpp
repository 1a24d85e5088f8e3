// Uploads, downloads with resume, file lists, folder downloads and the
// download driver's progress against the QUIC test server.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <filesystem>
#include <future>

#include "halvex/container/container.h"
#include "tests/cloudapi/quic/client/lossy_relay.h"
#include "tests/cloudapi/quic/client/quic_fixture.h"
#include "tests/support/wait.h"

namespace {

std::string pattern(size_t size, int seed = 1) {
  std::string bytes(size, '\0');
  uint32_t x = 2166136261u ^ static_cast<uint32_t>(seed);
  for (auto& byte : bytes) {
    x = x * 16777619u + 12345u;
    byte = static_cast<char>(x >> 24);
  }
  return bytes;
}

// A sparse file of `size` bytes with `mark` written at its start and end.
bool makeSparse(const std::string& path, uint64_t size, const std::string& mark) {
  int fd = ::open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0600);
  if (fd < 0) return false;
  bool ok = ftruncate(fd, static_cast<off_t>(size)) == 0 &&
            pwrite(fd, mark.data(), mark.size(), 0) == static_cast<ssize_t>(mark.size()) &&
            pwrite(fd, mark.data(), mark.size(), static_cast<off_t>(size - mark.size())) ==
                static_cast<ssize_t>(mark.size());
  ::close(fd);
  return ok;
}

uint32_t fileCrc(const std::string& path, uint64_t from = 0) {
  FILE* file = std::fopen(path.c_str(), "rb");
  uLong crc = crc32(0, nullptr, 0);
  if (!file) return 0;
  fseeko(file, static_cast<off_t>(from), SEEK_SET);
  std::vector<unsigned char> buffer(8 << 20);
  size_t got;
  while ((got = std::fread(buffer.data(), 1, buffer.size(), file)) > 0)
    crc = crc32(crc, buffer.data(), static_cast<uInt>(got));
  std::fclose(file);
  return static_cast<uint32_t>(crc);
}

}  // namespace

class QuicTransferTest : public QuicClientTest {
 protected:
  void SetUp() override {
    QuicClientTest::SetUp();
    server_ = startServer();
    client_ = connected(*server_);
  }
  void TearDown() override {
    client_.reset();
    server_.reset();
    QuicClientTest::TearDown();
  }
  std::string local(const std::string& name) const { return files_.file(name); }
  Client connectedThrough(const LossyRelay& relay) {
    EXPECT_NE(relay.port(), 0) << "the relay did not start";
    bool ok = false;
    Client client = connectToPort(relay.port(), &ok);
    EXPECT_TRUE(ok);
    return client;
  }
  // big.bin, 4 MiB, which the server refuses at "refused/big.bin".
  bool refuseBigUploads(QuicTestServer& server) {
    server.refuseUploadsTo("refused/big.bin");
    return writeTestFile(local("big.bin"), pattern(4 << 20));
  }

  TempDir files_;
  std::unique_ptr<QuicTestServer> server_;
  Client client_;
};

TEST_F(QuicTransferTest, UploadsSendMetadataAndEveryByte) {
  override(HLV_SETTING_QUIC_UPLOAD_CHUNK_BYTES, "65536");
  override(HLV_SETTING_QUIC_UPLOAD_CHUNKS_IN_FLIGHT, "2");
  struct Case {
    size_t size;
    uint64_t chunks;
  } cases[] = {{0, 0}, {1, 1}, {65536, 1}, {200000, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    std::string bytes = pattern(c.size, static_cast<int>(c.size));
    ASSERT_TRUE(writeTestFile(local("up.bin"), bytes));
    hlvMsQuicTransferStats stats;
    stats.totalFiles = 9;  // left as it was
    ASSERT_TRUE(client_->uploadFile(0, wide(local("up.bin")), "jobs/\xC3\xA9/up.bin", &stats));
    QuicTestUpload upload = server_->uploads().back();
    EXPECT_TRUE(upload.finished);
    EXPECT_EQ(upload.meta.fileSize, c.size);
    EXPECT_EQ(upload.meta.offset, 0u);
    EXPECT_EQ(upload.meta.chunkSize, 65536u);
    EXPECT_EQ(upload.meta.serverPath, "jobs/\xC3\xA9/up.bin");
    EXPECT_TRUE(upload.data == bytes);
    EXPECT_EQ(stats.totalBytes, c.size);
    EXPECT_EQ(stats.chunks, c.chunks);
    EXPECT_EQ(stats.chunkBytes, 65536u);
    EXPECT_EQ(stats.totalFiles, 9u);
    EXPECT_GE(stats.endMs, stats.startMs);
  }
}

TEST_F(QuicTransferTest, UploadOnceFromAnOffset) {
  std::string bytes = pattern(300);
  ASSERT_TRUE(writeTestFile(local("part.bin"), bytes));
  uint64_t next = 0, sent = 0, chunks = 0;
  ASSERT_TRUE(client_->uploadFileOnce(0, wide(local("part.bin")), "p", 100, &next, &sent, &chunks));
  QuicTestUpload upload = server_->uploads().back();
  EXPECT_EQ(upload.meta.offset, 100u);
  EXPECT_EQ(upload.data, bytes.substr(100));
  EXPECT_EQ(next, 300u);
  EXPECT_EQ(sent, 200u);
  EXPECT_EQ(chunks, 1u);
  // An offset past the end, a missing file or an empty path fail at once.
  EXPECT_FALSE(client_->uploadFileOnce(0, wide(local("part.bin")), "p", 301, &next, &sent, &chunks));
  EXPECT_EQ(next, 301u);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(client_->uploadFile(0, wide(local("missing.bin")), "p", nullptr));
  EXPECT_NE(testing::internal::GetCapturedStderr().find("[client] _wfopen failed: "), std::string::npos);
  EXPECT_FALSE(client_->uploadFile(0, wide(local("part.bin")), "", nullptr));
  EXPECT_EQ(server_->uploads().size(), 1u);
  // A stream gives its slot back when its shutdown completes on the I/O thread.
  EXPECT_EVENTUALLY(client_->openStreamCount() == 0u);
}

TEST_F(QuicTransferTest, RefusedUploadsFailWhateverTheirSize) {
  // A refusal comes as a reset stream or as a reply that is no upload's;
  // a file of one byte is all sent and acknowledged before either arrives.
  struct Case {
    const char* name;
    size_t size;
    bool reset;
  } cases[] = {{"reset, one byte", 1, true},
               {"reset, empty", 0, true},
               {"other reply, one byte", 1, false},
               {"other reply, 200 kB", 200000, false}};
  server_->refuseUploadsTo("refused/up.bin");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(writeTestFile(local("up.bin"), pattern(c.size)));
    server_->setReplyFault(c.reset ? QuicTestServer::ReplyFault::None
                                   : QuicTestServer::ReplyFault::WrongOperation);
    size_t before = server_->uploads().size();
    testing::internal::CaptureStderr();
    EXPECT_FALSE(client_->uploadFile(0, wide(local("up.bin")), c.reset ? "refused/up.bin" : "taken/up.bin",
                                     nullptr));
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(before + 3, server_->uploads().size()) << "three attempts";
    if (!c.reset) {
      EXPECT_NE(said.find("[client] upload refused by the server: taken/up.bin"), std::string::npos);
    }
  }
  server_->setReplyFault(QuicTestServer::ReplyFault::None);
  EXPECT_TRUE(client_->uploadFile(0, wide(local("up.bin")), "taken/up.bin", nullptr));
}

TEST_F(QuicTransferTest, RefusedUploadsOverALossyPathKeepTheirBytesUntilTheStreamEnds) {
  // The server resets the stream while chunks of it are still unacknowledged
  // and some of them lost: the transport may send those bytes again until
  // the stream ends, so the sender's buffers must outlive the refusal.
  LossyRelay relay(server_->port(), 7);
  Client lossy = connectedThrough(relay);
  ASSERT_TRUE(lossy->isConnected());
  ASSERT_TRUE(refuseBigUploads(*server_));
  for (int attempt = 0; attempt < 12; ++attempt) {
    uint64_t next = 0, sent = 0, chunks = 0;
    EXPECT_FALSE(lossy->uploadFileOnce(0, wide(local("big.bin")), "refused/big.bin", 0, &next, &sent, &chunks))
        << attempt;
  }
  EXPECT_TRUE(lossy->uploadFile(0, wide(local("big.bin")), "taken/big.bin", nullptr));
  EXPECT_EQ(server_->uploads().back().bytes, 4u << 20);
  EXPECT_GT(relay.dropped(), 0u);
  EXPECT_EVENTUALLY(lossy->openStreamCount() == 0u);
}

TEST_F(QuicTransferTest, RefusedUploadsEndOnceTheirResetIsAcknowledgedWithoutAKeepAlive) {
  // The server refuses at the upload record, while the client's first full
  // datagrams fill its congestion window: the client's answering reset waits
  // for room, and the room comes in one lone acknowledgement of the burst the
  // relay passes on later. No keep-alive and no idle end may be what sends
  // the reset at last.
  override(HLV_SETTING_QUIC_KEEP_ALIVE_MS, "0");
  override(HLV_SETTING_QUIC_IDLE_TIMEOUT_MS, "3600000");
  std::unique_ptr<QuicTestServer> server = startServer();
  LossyRelay::Faults faults;
  faults.holdFromClientAt = 60000;
  faults.pause = std::chrono::milliseconds(25);
  faults.serverDelay = std::chrono::milliseconds(10);
  LossyRelay relay(server->port(), faults);
  Client client = connectedThrough(relay);
  ASSERT_TRUE(client->isConnected());
  ASSERT_TRUE(refuseBigUploads(*server));
  for (int attempt = 0; attempt < 8; ++attempt) {
    auto refused = std::async(std::launch::async, [&] {
      uint64_t next = 0, sent = 0, chunks = 0;
      return client->uploadFileOnce(0, wide(local("big.bin")), "refused/big.bin", 0, &next, &sent, &chunks);
    });
    bool ended = waitUntil([&] { return refused.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
    if (!ended) client->shutdown();  // lets the stuck attempt go
    EXPECT_FALSE(refused.get()) << attempt;
    ASSERT_TRUE(ended) << "attempt " << attempt << " still waited for its stream to end";
  }
  EXPECT_GT(relay.bursts(), 0u);
  EXPECT_EVENTUALLY(client->openStreamCount() == 0u);
}

TEST_F(QuicTransferTest, DownloadsWholeResumedShortAndUnsized) {
  const std::string bytes = pattern(3 << 20);
  ASSERT_TRUE(writeTestFile(local("source.bin"), bytes));
  server_->serveFile("whole", {local("source.bin")});
  server_->serveFile("short", {local("source.bin"), 16 + 1000});
  server_->serveFile("unsized", {local("source.bin"), 16});

  hlvMsQuicTransferStats stats;
  ASSERT_TRUE(client_->downloadFile(269, "whole", wide(local("out/sub/whole.bin")), &stats));
  EXPECT_TRUE(readTestFile(local("out/sub/whole.bin")) == bytes);
  EXPECT_EQ(stats.totalBytes, bytes.size());
  EXPECT_EQ(stats.chunkBytes, 0u);
  EXPECT_GE(stats.chunks, 1u);
  EXPECT_EQ(server_->downloads().back().code, 269u);

  // An older file of the same name (whoever wrote it) is replaced whole,
  // never appended to: the farm could have had a file there made anyhow.
  for (const std::string& older : {bytes.substr(0, 12345), std::string("an older file of that name")}) {
    ASSERT_TRUE(writeTestFile(local("resumed.bin"), older));
    ASSERT_TRUE(client_->downloadFile(269, "whole", wide(local("resumed.bin")), &stats));
    EXPECT_EQ(server_->downloads().back().offset, 0u);
    EXPECT_EQ(stats.totalBytes, bytes.size());
    EXPECT_TRUE(readTestFile(local("resumed.bin")) == bytes);
  }

  // Fewer bytes announced than sent: only the announced ones are written.
  ASSERT_TRUE(client_->downloadFile(0, "short", wide(local("short.bin")), nullptr));
  EXPECT_TRUE(readTestFile(local("short.bin")) == bytes.substr(0, 1000));
  // A length of 16 announces no size: everything that follows is kept.
  ASSERT_TRUE(client_->downloadFile(0, "unsized", wide(local("unsized.bin")), nullptr));
  EXPECT_TRUE(readTestFile(local("unsized.bin")) == bytes);

  // A file the server does not have: the stream is reset, nothing is left.
  EXPECT_FALSE(client_->downloadFile(0, "absent", wide(local("absent.bin")), nullptr));
  EXPECT_FALSE(std::filesystem::exists(local("absent.bin")));
  // A stream gives its slot back when its shutdown completes on the I/O thread.
  EXPECT_EVENTUALLY(client_->openStreamCount() == 0u);
}

TEST_F(QuicTransferTest, DownloadAnswerWithALengthBelowItsHeaderIsRefused) {
  // Taken for 16 once, such a length switched the size check off.
  ASSERT_TRUE(writeTestFile(local("source.bin"), pattern(1000)));
  for (int64_t length : {0, 15}) {
    server_->serveFile("odd", {local("source.bin"), length});
    testing::internal::CaptureStderr();
    EXPECT_FALSE(client_->downloadFile(0, "odd", wide(local("odd.bin")), nullptr)) << length;
    std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find("Download answer of length " + std::to_string(length) + ", below its header; refused"),
              std::string::npos)
        << errors;
    EXPECT_FALSE(std::filesystem::exists(local("odd.bin"))) << length;
  }
}

TEST_F(QuicTransferTest, StallingServerFailsAfterSilentWindows) {
  // The windows are 60 s scaled by the fixture's time scale (0.001).
  ASSERT_TRUE(writeTestFile(local("source.bin"), pattern(1 << 20)));
  QuicServedFile stalling{local("source.bin")};
  stalling.stallAfter = 4096;
  server_->serveFile("stall", stalling);

  uint64_t next = 0, written = 0, writes = 0;
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(client_->downloadFileOnce(0, "stall", wide(local("fresh.bin")), 0, &next, &written,
                                         &writes));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(180));
  EXPECT_EQ(written, 4096u);
  // A fresh attempt removes its partial file; a resumed one keeps it.
  EXPECT_FALSE(std::filesystem::exists(local("fresh.bin")));
  EXPECT_EQ(next, 0u);
  ASSERT_TRUE(writeTestFile(local("kept.bin"), std::string(10, 'k')));
  EXPECT_FALSE(client_->downloadFileOnce(0, "stall", wide(local("kept.bin")), 0, &next, &written,
                                         &writes));
  EXPECT_EQ(std::filesystem::file_size(local("kept.bin")), 10u + 4096u);
  EXPECT_EQ(next, 10u + 4096u);

  EXPECT_FALSE(client_->downloadFile(0, "stall", wide(local("gone.bin")), nullptr));
  EXPECT_FALSE(std::filesystem::exists(local("gone.bin")));
  // A failed download leaves neither its partial file nor a change to an
  // older file of the name.
  ASSERT_TRUE(writeTestFile(local("older.bin"), "older"));
  EXPECT_FALSE(client_->downloadFile(0, "stall", wide(local("older.bin")), nullptr));
  EXPECT_EQ(readTestFile(local("older.bin")), "older");
  for (const auto& entry : std::filesystem::directory_iterator(files_.path()))
    EXPECT_EQ(entry.path().string().find("partial"), std::string::npos) << entry.path();
}

TEST_F(QuicTransferTest, DownloadThatCannotBeWrittenFails) {
  // Writes past 1 MiB fail (EFBIG) while the limit holds: the attempt must
  // see it although the bytes reach the file in large buffered writes.
  ASSERT_TRUE(writeTestFile(local("source.bin"), pattern(3 << 20)));
  server_->serveFile("big", {local("source.bin")});
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit small = saved;
  small.rlim_cur = 1 << 20;
  auto oldHandler = signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  testing::internal::CaptureStderr();
  uint64_t next = 0, written = 0, writes = 0;
  bool ok = client_->downloadFileOnce(0, "big", wide(local("cut.bin")), 0, &next, &written, &writes);
  std::string printed = testing::internal::GetCapturedStderr();
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, oldHandler);
  EXPECT_FALSE(ok);
  EXPECT_NE(printed.find("Short write to the download target"), std::string::npos) << printed;
  EXPECT_LE(written, 1u << 20);
  EXPECT_FALSE(std::filesystem::exists(local("cut.bin")));
  // The stream was given up, not the connection.
  EXPECT_EVENTUALLY(client_->openStreamCount() == 0);
  EXPECT_TRUE(client_->downloadFile(0, "big", wide(local("whole.bin")), nullptr));
  EXPECT_TRUE(readTestFile(local("whole.bin")) == pattern(3 << 20));
}

// The process's peak resident size so far.
static long peakResidentKiB() {
  struct rusage usage {};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

TEST_F(QuicTransferTest, FilesAbove4GiBKeepTheir64BitSizes) {
  // Uploads announce the whole size and send every byte (the file is sparse,
  // the server only counts and checks it). Downloads resume past 4 GiB.
  hlvSettingsSetTimeScale(1.0);
  const uint64_t size = (4ull << 30) + (3u << 20) + 7;
  const std::string mark = pattern(1 << 20, 5);
  ASSERT_TRUE(makeSparse(local("big.bin"), size, mark));
  hlvMsQuicTransferStats stats;
  const long peakBefore = peakResidentKiB();
  ASSERT_TRUE(client_->uploadFile(0, wide(local("big.bin")), "big.bin", &stats));
  EXPECT_LT(peakResidentKiB() - peakBefore, 1L << 20) << "a file over 4 GiB never sits in memory";
  QuicTestUpload upload = server_->uploads().back();
  EXPECT_EQ(upload.meta.fileSize, size);
  EXPECT_EQ(upload.bytes, size);
  EXPECT_EQ(upload.crc, fileCrc(local("big.bin")));
  EXPECT_EQ(stats.totalBytes, size);

  server_->serveFile("big.bin", {local("big.bin")});
  const uint64_t have = (4ull << 30) + 5;
  // The download's own partial file, resumed by one attempt.
  ASSERT_TRUE(makeSparse(local("got.bin"), have, mark));
  uint64_t next = 0, written = 0, writes = 0;
  ASSERT_TRUE(client_->downloadFileOnce(0, "big.bin", wide(local("got.bin")), have, &next, &written, &writes));
  EXPECT_EQ(server_->downloads().back().offset, have);
  EXPECT_EQ(next, size);
  EXPECT_EQ(std::filesystem::file_size(local("got.bin")), size);
  EXPECT_EQ(fileCrc(local("got.bin"), have), fileCrc(local("big.bin"), have));
  std::filesystem::remove(local("big.bin"));
  std::filesystem::remove(local("got.bin"));
}

TEST_F(QuicTransferTest, ServerFileListForms) {
  struct Case {
    const char* reply;
    std::vector<std::u16string> paths;
  } cases[] = {
      {R"(["a.exr",{"path":"b.exr"},{"relativePath":"c/d.exr"},{"name":"x"},5])",
       {u"a.exr", u"b.exr", u"c/d.exr"}},
      {R"({"files":["a",{"path":"\u00e9"}]})", {u"a", u"\u00e9"}},
      {R"({"path":"single"})", {u"single"}},
      {R"({"other":1})", {}},
      {R"([])", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    server_->setFileList("folder", c.reply);
    EXPECT_EQ(client_->serverFileList(269, u"folder", kAnswerLimitMs), c.paths);
  }
  EXPECT_TRUE(client_->serverFileList(269, u"", kAnswerLimitMs).empty());
  server_->setFileList("folder", "no json");
  EXPECT_THROW(client_->serverFileList(269, u"folder", kAnswerLimitMs), nlohmann::json::parse_error);
}

TEST_F(QuicTransferTest, FolderDownloadStaysBelowItsFolder) {
  const std::string a = pattern(1000, 1), b = pattern(70000, 2);
  ASSERT_TRUE(writeTestFile(local("a.bin"), a));
  ASSERT_TRUE(writeTestFile(local("b.bin"), b));
  server_->serveFile("slices/a.exr", {local("a.bin")});
  server_->serveFile("slices/sub\\b.exr", {local("b.bin")});
  server_->serveFile("/abs/evil", {local("a.bin")});
  server_->serveFile("slices/linked/evil", {local("a.bin")});
  server_->serveFile("slices/planted.exr", {local("a.bin")});
  server_->setFileList("slices", R"(["a.exr","sub\\b.exr","../evil","/abs/evil",
                                    "sub/../../evil","C:\\evil","linked/evil","planted.exr"])");
  // Links already in the folder: to a folder outside, and in a file's place.
  std::filesystem::create_directories(local("target"));
  std::filesystem::create_directories(local("outside"));
  ASSERT_TRUE(writeTestFile(local("outside/victim"), "victim"));
  std::filesystem::create_directory_symlink(local("outside"), local("target/linked"));
  std::filesystem::create_symlink(local("outside/victim"), local("target/planted.exr"));
  // Two files land; the four names that would leave the folder are refused,
  // and so are the two that a link would lead out.
  hlvMsQuicTransferStats stats;
  testing::internal::CaptureStderr();
  EXPECT_EQ(hlvMsQuicDownloadDir(client_.get(), 269, u"slices", wide(local("target")), &stats), 2u);
  std::string log = testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("refused server file name"), std::string::npos) << log;
  EXPECT_NE(log.find("'linked/evil' below '" + local("target") + "' refused: 'linked' is a link"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("'planted.exr' below '" + local("target") + "' refused: 'planted.exr' is a link"),
            std::string::npos)
      << log;
  EXPECT_TRUE(readTestFile(local("target/a.exr")) == a);
  EXPECT_TRUE(readTestFile(local("target/sub/b.exr")) == b);
  EXPECT_FALSE(std::filesystem::exists(local("evil")));
  EXPECT_FALSE(std::filesystem::exists(local("outside/evil")));
  EXPECT_EQ(readTestFile(local("outside/victim")), "victim");
  EXPECT_EQ(stats.totalFiles, 2u);
  EXPECT_EQ(stats.errors, 6u);
  EXPECT_EQ(stats.totalBytes, a.size() + b.size());
  EXPECT_EQ(server_->downloads().size(), 2u);

  server_->setFileList("empty", "[]");
  hlvMsQuicTransferStats untouched;
  untouched.errors = 42;
  EXPECT_EQ(hlvMsQuicDownloadDir(client_.get(), 269, u"empty", wide(local("t2")), &untouched), 0u);
  EXPECT_EQ(untouched.errors, 42u);
}

TEST_F(QuicTransferTest, DownloadDriverReportsProgressAndRetries) {
  for (int i = 0; i < 4; ++i) {
    ASSERT_TRUE(writeTestFile(local("f" + std::to_string(i)), pattern(5000 + i, i)));
    server_->serveFile("job/f" + std::to_string(i), {local("f" + std::to_string(i))});
  }
  server_->setFileList("job", R"(["f0","f1","f2","f3","missing"])");
  nlohmann::json context = {{"id", "J1"}, {"kxd", "acct"}, {"transferId", "T9"}, {"byteCount", "x"}};
  hlvMsQuicTransferStats stats;
  EXPECT_EQ(hlvMsQuicDownloadList(client_.get(), 269, 596, u"job", wide(local("out")), context, &stats),
            4u);
  EXPECT_EQ(stats.totalFiles, 4u);
  EXPECT_EQ(stats.errors, 1u);
  // The missing file was asked for in round 1 (3 downloads of 3 attempts)
  // and in each of the 3 retry rounds.
  size_t missingAsked = 0;
  for (auto& request : server_->downloads()) missingAsked += request.serverPath == "job/missing";
  EXPECT_EQ(missingAsked, 4u * 3u * 3u);

  std::vector<nlohmann::json> reports;
  for (auto& message : server_->messages()) {
    if (message.operation != HLV_MSQUIC_OP_GET_JSON || message.code != 596) continue;
    reports.push_back(nlohmann::json::parse(message.payload));
  }
  ASSERT_EQ(reports.size(), 4u);
  const nlohmann::json& last = reports.back();
  EXPECT_EQ(last["operation"], "transferProgress");
  EXPECT_EQ(last["direction"], 2);
  EXPECT_EQ(last["id"], "J1");
  EXPECT_EQ(last["kxd"], "acct");
  EXPECT_EQ(last["transferId"], "T9");
  EXPECT_EQ(last["pctComplete"], 80);  // 4 of 5 listed
  EXPECT_TRUE(last["bitRate"].is_number());
  EXPECT_TRUE(last["ETA"].is_string());

  // All listed files arriving: the last report says 100. The farm's total
  // is the largest there is.
  context["byteCount"] = UINT64_MAX;
  server_->setFileList("job", R"(["f0","f1"])");
  EXPECT_EQ(hlvMsQuicDownloadList(client_.get(), 269, 596, u"job", wide(local("out2")), context,
                                  nullptr),
            2u);
  nlohmann::json final = nlohmann::json::parse(server_->messages().back().payload);
  EXPECT_EQ(final["pctComplete"], 100);
  EXPECT_TRUE(final["ETA"].is_string());
  EXPECT_EQ(final["fileSize"], 5001);
}

TEST_F(QuicTransferTest, StatsJsonAndContainerRequest) {
  hlvMsQuicTransferStats stats;
  stats.chunkBytes = 0x1400000;
  stats.totalBytes = 10;
  stats.seconds = 2;
  nlohmann::json json = hlvMsQuicStatsJson(stats);
  EXPECT_EQ(json.size(), 9u);
  EXPECT_TRUE(json["seconds"].is_number_float());
  EXPECT_TRUE(json["mbps"].is_number_float());
  EXPECT_TRUE(json["errors"].is_number_unsigned());
  EXPECT_EQ(json["chunkBytes"], 0x1400000);

  // The server echoes binary requests: the container comes back.
  HLV_CONTAINER* container = hlvContainerCreate(4);
  ASSERT_TRUE(hlvContainerDeclare(container, HLV_OID(HLV_TYPE_STRING, 1)));
  hlvContainerSet(container, HLV_OID(HLV_TYPE_STRING, 1), "slice-7");
  auto back = hlvMsQuicSendContainer(client_.get(), 459, container);
  ASSERT_TRUE(back);
  EXPECT_STREQ(hlvContainerInternalGetStr(back.get(), HLV_OID(HLV_TYPE_STRING, 1)), "slice-7");
  server_->setReplyFault(QuicTestServer::ReplyFault::HeaderOnly);
  EXPECT_FALSE(hlvMsQuicSendContainer(client_.get(), 459, container));
  hlvContainerFree(container);
}
