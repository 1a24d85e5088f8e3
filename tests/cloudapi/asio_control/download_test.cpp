#include <algorithm>
#include <set>

#include "cloudapi/asio_control/transfer_engine.h"
#include "halvex/util/sync/machine.h"
#include "tests/cloudapi/asio_control/control_fixture.h"

namespace {

class AsioDownloadTest : public AsioControlTest {
 protected:
  void SetUp() override {
    AsioControlTest::SetUp();
    server_->setConnectReply(R"({"status":1,"downloadSupport":true})");
    startControl();
    ASSERT_TRUE(control_->isStarted());
    downloads_ = work_.file("dl");
    runTestCommand("mkdir -p '" + downloads_ + "'");
    control_->addDownloadRoot(wide(downloads_));
  }
  std::string request(const std::string& clientPath, const std::string& serverPath) {
    return hlvJson({{"clientPath", clientPath},
                    {"serverPath", serverPath},
                    {"downloadComplete", 568},
                    {"successState", 5}})
        .dump();
  }
  std::string downloads_;
};

TEST_F(AsioDownloadTest, ServerRequestedFolderIsCreatedFilledAndReported) {
  std::string big(150000, 'z');
  writeTestFile(serverRoot_ + "/f1.bin", "");
  runTestCommand("mkdir -p '" + serverRoot_ + "/proj/out/deep'");
  ASSERT_TRUE(writeTestFile(serverRoot_ + "/proj/out/big.bin", big));
  ASSERT_TRUE(writeTestFile(serverRoot_ + "/proj/out/deep/small.txt", "small"));
  std::string target = downloads_ + "/new/sub";
  // Sent before the worker runs: handled once it does. Nothing outside the
  // control shows the text's arrival; the pause gives it the time to come
  // first, and the test holds whichever comes first.
  server_->sendServerText(566, request(target, "/proj/out"));
  hlvSleepMs(50000);
  EXPECT_EQ(server_->stats().listings, 0u);
  control_->startWorker();
  ASSERT_TRUE(server_->waitFor([](const ControlTestStats& s) {
    return !s.posts.empty() && !s.reports.empty() && s.reports.back().code == 11;
  }));
  auto stats = server_->stats();
  ASSERT_EQ(stats.posts.size(), 1u);
  EXPECT_EQ(stats.posts[0].code, 568u);
  hlvJson done = hlvJsonParse(stats.posts[0].text);
  EXPECT_EQ(done["state"], 5);
  EXPECT_EQ(done["transferSize"], big.size() + 5);
  EXPECT_TRUE(done["transferTime"].is_number_unsigned());
  EXPECT_EQ(done["clientPath"], target);
  EXPECT_EQ(readTestFile(target + "/big.bin"), big);
  EXPECT_EQ(readTestFile(target + "/deep/small.txt"), "small");
  std::vector<uint32_t> states;
  for (const auto& report : stats.reports) states.push_back(report.code);
  EXPECT_EQ(states, (std::vector<uint32_t>{1, 3, 4, 7, 11}));
  EXPECT_EQ(reportConnections(stats).size(), 1u);
}

TEST_F(AsioDownloadTest, FoldersOutsideTheDownloadRootsAreRefused) {
  runTestCommand("mkdir -p '" + serverRoot_ + "/proj/out' '" + work_.file("outside") + "'");
  writeTestFile(serverRoot_ + "/proj/out/a.txt", "a");
  runTestCommand("ln -s '" + work_.file("outside") + "' '" + downloads_ + "/link'");
  control_->startWorker();
  // "newdir" does not exist: text alone would take "newdir/.." back to the
  // root and follow "link"; "\" separates as "/" does.
  for (const std::string& target :
       {work_.file("elsewhere"), downloads_ + "/../escaped", std::string("relative/dir"), downloads_ + "/link/inner",
        downloads_ + "/newdir/../link/x", downloads_ + "/..\\x", downloads_ + "\\..\\y", downloads_ + "x",
        std::string("")}) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(control_->queueServerDownload(request(target, "/proj/out")), nullptr) << target;
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("server download into '" + target + "' refused"), std::string::npos) << log;
  }
  EXPECT_FALSE(hlvIsDirectoryW(wide(work_.file("elsewhere"))));
  EXPECT_FALSE(hlvIsDirectoryW(wide(work_.file("escaped"))));
  EXPECT_FALSE(hlvIsDirectoryW(wide(work_.file("outside/inner"))));
  EXPECT_FALSE(hlvIsDirectoryW(wide(work_.file("outside/x"))));
  EXPECT_FALSE(hlvIsDirectoryW(wide(work_.file("x"))));
  EXPECT_FALSE(hlvIsDirectoryW(wide(work_.file("y"))));
  EXPECT_FALSE(hlvIsDirectoryW(wide(downloads_ + "/newdir")));
  auto accepted = control_->queueServerDownload(request(downloads_ + "/ok\\inner", "/proj/out"));
  ASSERT_NE(accepted, nullptr);
  awaitResult(accepted);
  EXPECT_TRUE(accepted->success);
  EXPECT_EQ(readTestFile(downloads_ + "/ok/inner/a.txt"), "a");
  EXPECT_EQ(server_->stats().listings, 1u);
}

TEST_F(AsioDownloadTest, ListedNamesThatLeaveTheFolderAreNotWritten) {
  runTestCommand("mkdir -p '" + serverRoot_ + "/proj/out'");
  writeTestFile(serverRoot_ + "/proj/out/a.txt", "a");
  writeTestFile(serverRoot_ + "/escape.txt", "e");
  auto client = control_->channel(0)->pickClient();
  ASSERT_NE(client, nullptr);
  hlvFileQueue names;
  runTestCommand("mkdir -p '" + serverRoot_ + "/proj/out/dirlink' '" + work_.file("outside") + "'");
  writeTestFile(serverRoot_ + "/proj/out/dirlink/x.txt", "x");
  names.push(u"/proj/out/a.txt", 0);
  names.push(u"/proj/out/../../escape.txt", 0);
  names.push(u"/proj/out/dirlink/x.txt", 0);
  names.close();
  std::string target = downloads_ + "/t";
  runTestCommand("mkdir -p '" + target + "' && ln -s '" + work_.file("outside") + "' '" + target + "/dirlink'");
  std::string reportText;
  hlvAsioDownloadDir(client->client(), "tid", u"/proj/out", names, wide(target), 3, "{}", reportText);
  hlvJson report = hlvJsonParse(reportText);
  EXPECT_EQ(readTestFile(target + "/a.txt"), "a");
  EXPECT_EQ(readTestFile(downloads_ + "/escape.txt"), "");
  EXPECT_EQ(readTestFile(work_.file("escape.txt")), "");
  EXPECT_EQ(readTestFile(target + "/../escape.txt"), "");
  EXPECT_FALSE(hlvPathExistsW(wide(work_.file("outside/x.txt"))));
  EXPECT_FALSE(hlvPathExistsW(wide(work_.file("outside/x.txt.partial"))));
  EXPECT_EQ(report["numFiles"], 2) << reportText;
  EXPECT_EQ(report["direction"], "download");
}

TEST_F(AsioDownloadTest, NoMoreEntriesRunAtOnceThanHardwareThreads) {
  const unsigned limit = hlvHardwareThreads();
  const unsigned entries = limit + 2;
  server_->setDownloadDelay(std::chrono::milliseconds(60));
  for (unsigned i = 0; i < entries; ++i) {
    std::string folder = serverRoot_ + "/jobs/j" + std::to_string(i);
    runTestCommand("mkdir -p '" + folder + "'");
    ASSERT_TRUE(writeTestFile(folder + "/frame.exr", std::string(200000, 'f')));
  }
  control_->startWorker();
  std::vector<std::shared_ptr<cloudAsioControl::XferResult>> results;
  for (unsigned i = 0; i < entries; ++i)
    results.push_back(
        control_->queueServerDownload(request(downloads_ + "/j" + std::to_string(i), "/jobs/j" + std::to_string(i))));
  for (auto& result : results) {
    ASSERT_NE(result, nullptr);
    awaitResult(result);
    EXPECT_TRUE(result->success) << result->json;
  }
  EXPECT_EQ(control_->peakActiveEntries(), limit);
  EXPECT_LE(server_->stats().peakDownloads, limit);
  EXPECT_TRUE(server_->waitFor([&](const ControlTestStats& s) { return s.posts.size() == entries; }));
}

}  // namespace
