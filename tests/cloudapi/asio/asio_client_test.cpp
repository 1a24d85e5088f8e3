// The message client against the loopback asio test server.
#include <atomic>
#include <chrono>
#include <thread>

#include "tests/cloudapi/asio/asio_fixture.h"
#include "tests/support/wait.h"

namespace {

using Msg = zqv::net::message<unsigned int>;
using Clock = std::chrono::steady_clock;

class AsioClientTest : public AsioServerTest {};

TEST_F(AsioClientTest, HandshakeAndClientIdExchange) {
  auto first = connect();
  auto second = connect();
  EXPECT_TRUE(first->isConnected());
  EXPECT_TRUE(second->isConnected());
  EXPECT_EQ(first->clientId(), 100u);
  EXPECT_EQ(second->clientId(), 101u);
  EXPECT_EQ(server().stats().validated, 2u);
  EXPECT_EQ(server().stats().rejected, 0u);
}

TEST_F(AsioClientTest, WrongValidationAnswerClosesTheConnection) {
  // The server keeps the real constants; this client computes with another A.
  hlvSettingOverride(HLV_SETTING_ASIO_VALIDATION_XOR_A, "0x1");
  auto client = connect();
  ASSERT_TRUE(server().waitFor([](const AsioTestStats& s) { return s.rejected == 1; }));
  EXPECT_FALSE(client->isConnected());
  EXPECT_EQ(client->clientId(), 0u);
  EXPECT_FALSE(client->post(1, "refused"));
  EXPECT_EQ(server().stats().validated, 0u);
}

TEST_F(AsioClientTest, ServerWithTheWrongNameIsRefused) {
  auto o = options("elsewhere");
  startServer(o);
  auto client = connect();
  EXPECT_FALSE(client->isConnected());
  EXPECT_EQ(server().stats().validated, 0u);
}

TEST_F(AsioClientTest, ProbeIsAnsweredBeforeTheClientIdArrives) {
  auto o = options();
  o.probeBeforeClientId = true;
  startServer(o);
  auto client = connect();
  EXPECT_TRUE(client->isConnected());
  EXPECT_TRUE(server().waitFor([](const AsioTestStats& s) { return s.probeAnswers == 1; }));
}

TEST_F(AsioClientTest, MissingClientIdLeavesTheClientNotReady) {
  hlvSettingOverride(HLV_SETTING_ASIO_CLIENT_ID_TIMEOUT_MS, "300");
  auto o = options();
  o.sendClientId = false;
  startServer(o);
  auto client = connect();
  EXPECT_FALSE(client->isConnected());
  EXPECT_EQ(client->request(1, "x"), "");
}

TEST_F(AsioClientTest, EchoComesBackUnchanged) {
  auto client = connect();
  Msg echo(ASIO_MSG_ECHO);
  echo.push(uint64_t{0x1122334455667788});
  echo.push(uint32_t{0xAABBCCDD});
  server().sendToClients(echo);
  ASSERT_TRUE(server().waitFor([](const AsioTestStats& s) { return !s.echoes.empty(); }));
  auto echoes = server().stats().echoes;
  ASSERT_EQ(echoes.size(), 1u);
  EXPECT_EQ(echoes[0].first, 0x1122334455667788u);
  EXPECT_EQ(echoes[0].second, 0xAABBCCDDu);
}

TEST_F(AsioClientTest, ServerTextReachesTheMessageHandler) {
  auto client = connect();
  std::mutex mutex;
  std::vector<std::pair<uint32_t, std::string>> seen;
  client->setMessageHandler([&](uint32_t code, const std::string& text) {
    std::lock_guard<std::mutex> lock(mutex);
    seen.emplace_back(code, text);
  });
  Msg text(ASIO_MSG_SERVER_TEXT);
  text.pushString("maintenance at noon");
  text.push(uint32_t{42});
  server().sendToClients(text);
  ASSERT_EVENTUALLY([&] {
    std::lock_guard<std::mutex> lock(mutex);
    return !seen.empty();
  }());
  std::lock_guard<std::mutex> lock(mutex);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].first, 42u);
  EXPECT_EQ(seen[0].second, "maintenance at noon");
}

TEST_F(AsioClientTest, PostReportAndLeavingCarryTheirFields) {
  auto client = connect();
  EXPECT_TRUE(client->post(17, "{\"a\": 1}"));
  client->report("transfer-9", 8, "moved", 1, 12345);
  ASSERT_TRUE(server().waitFor([](const AsioTestStats& s) { return !s.posts.empty() && !s.reports.empty(); }));
  auto stats = server().stats();
  EXPECT_EQ(stats.posts[0].first, 17u);
  EXPECT_EQ(stats.posts[0].second, "{\"a\": 1}");
  EXPECT_EQ(stats.reports[0].transferId, "transfer-9");
  EXPECT_EQ(stats.reports[0].code, 8u);
  EXPECT_EQ(stats.reports[0].text, "moved");
  EXPECT_EQ(stats.reports[0].value2, 1u);
  EXPECT_EQ(stats.reports[0].value3, 12345u);
  client->disconnect();
  EXPECT_TRUE(server().waitFor([](const AsioTestStats& s) { return s.leaving == 1; }));
  EXPECT_FALSE(client->isConnected());
}

TEST_F(AsioClientTest, TwentyConcurrentCallersEachGetTheirOwnAnswer) {
  auto client = connect();
  constexpr int kCallers = 20;
  std::vector<std::string> answers(kCallers);
  std::vector<std::thread> callers;
  for (int i = 0; i < kCallers; ++i)
    callers.emplace_back([&, i] {
      for (int round = 0; round < 5; ++round)
        answers[i] += client->request(static_cast<uint32_t>(i), "caller " + std::to_string(i)) + ";";
    });
  for (auto& caller : callers) caller.join();
  for (int i = 0; i < kCallers; ++i) {
    std::string one = "answer " + std::to_string(i) + ":caller " + std::to_string(i) + ";";
    EXPECT_EQ(answers[i], one + one + one + one + one) << "caller " << i;
  }
  EXPECT_LE(client->client().contextCount(), static_cast<size_t>(kCallers));
  EXPECT_EQ(client->client().unroutedReplies(), 0u);
}

TEST_F(AsioClientTest, ReplyForAnUnknownNotifyIdIsDroppedAndCounted) {
  auto client = connect();
  testing::internal::CaptureStderr();
  EXPECT_EQ(client->request(kAsioTestUnknownNotify, "y"), "answer 900:y");
  std::string errors = testing::internal::GetCapturedStderr();
  EXPECT_EQ(client->client().unroutedReplies(), 1u);
  EXPECT_NE(errors.find("notifyId lookup failed (nobody waiting for message). ClientID: 100  NotifyId: 1000000"),
            std::string::npos)
      << errors;
  EXPECT_EQ(client->request(3, "still fine"), "answer 3:still fine");
}

TEST_F(AsioClientTest, ApprovalFollowsTheServersDelays) {
  struct Case {
    std::vector<int64_t> delays;
    uint64_t expectedDelays;
    unsigned asks;
    int minimumMs;  // 30 s at the time scale of 0.001
  };
  const Case cases[] = {
      {{}, 0, 1, 0},         // empty body approves at once
      {{0}, 0, 1, 0},        // so does a u64 0
      {{30}, 1, 2, 30},      // a 30 s wait, then asked again
      {{-1, 30}, 2, 3, 30},  // a negative delay asks again at once
  };
  auto client = connect();
  unsigned asksBefore = 0;
  for (const auto& c : cases) {
    server().setApprovalDelays(c.delays);
    uint64_t delays = 0;
    auto start = Clock::now();
    EXPECT_TRUE(client->client().requestApproval(ASIO_MSG_DOWNLOAD_APPROVAL, hlvUniqueId(), delays));
    auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    EXPECT_EQ(delays, c.expectedDelays);
    EXPECT_GE(elapsed, c.minimumMs);
    unsigned asks = server().stats().approvalAsks;
    EXPECT_EQ(asks - asksBefore, c.asks);
    asksBefore = asks;
  }
}

TEST_F(AsioClientTest, ApprovalDelayIsCutToTheCap) {
  // A server asking for 10^12 s (30,000 years) would park the transfer for
  // good even at the test's time scale; the cap of 40 s waits 40 ms here.
  hlvSettingOverride(HLV_SETTING_ASIO_APPROVAL_DELAY_MAX_SECONDS, "40");
  auto client = connect();
  server().setApprovalDelays({1000000000000});
  uint64_t delays = 0;
  auto start = Clock::now();
  testing::internal::CaptureStderr();
  EXPECT_TRUE(client->client().requestApproval(ASIO_MSG_UPLOAD_APPROVAL, hlvUniqueId(), delays));
  std::string errors = testing::internal::GetCapturedStderr();
  auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
  EXPECT_EQ(delays, 1u);
  EXPECT_GE(elapsed, 40);
  EXPECT_NE(errors.find("approval delay of 1000000000000 s; waiting 40 s"), std::string::npos) << errors;
}

TEST_F(AsioClientTest, BodiesLargerThanAReadStepArriveWhole) {
  auto client = connect();
  std::string text(5 << 20, 'q');
  text += "end";
  EXPECT_EQ(client->request(1, text), "answer 1:" + text);
}

TEST_F(AsioClientTest, ListingOf5024NamesArrivesOverItsPages) {
  std::vector<std::string> names;
  for (int i = 0; i < 5024; ++i) names.push_back("shot/frame_" + std::to_string(i) + ".exr");
  server().setListing("projects/p1/out", names, 1000);
  auto client = connect();
  hlvFileQueue queue;
  ASSERT_TRUE(client->serverFileList("transfer-1", u"projects/p1/out", queue));
  EXPECT_TRUE(queue.isClosed());
  ASSERT_EQ(queue.size(), 5024u);
  EXPECT_EQ(queue.pushedCount(), 5024u);
  for (int i = 0; i < 5024; ++i) {
    std::u16string name = queue.pop();
    if (name != hlvUtf8ToWide(names[i])) {
      ADD_FAILURE() << "name " << i << " out of order";
      break;
    }
  }

  hlvFileQueue missing;
  EXPECT_FALSE(client->serverFileList("transfer-1", u"no/such/folder", missing));
  EXPECT_TRUE(missing.isClosed());
  EXPECT_EQ(missing.size(), 0u);

  // A single page with "last" set is one round trip.
  server().setListing("one", {"only.txt"}, 1000);
  hlvFileQueue single;
  EXPECT_TRUE(client->serverFileList("transfer-1", u"one", single));
  EXPECT_EQ(single.pop(), u"only.txt");
}

TEST_F(AsioClientTest, HeartbeatWakesWaitersWhenTheConnectionIsDown) {
  auto client = connect();
  ASSERT_TRUE(server().waitFor([](const AsioTestStats& s) { return s.heartbeats >= 2; }));
  // One caller waits on an ordinary request, another asks for the drop.
  std::string waiting = "not yet";
  std::thread waiter([&] { waiting = client->request(kAsioTestDropConnection, "first"); });
  std::string dropped = client->request(kAsioTestDropConnection, "second");
  waiter.join();
  EXPECT_EQ(dropped, "");
  EXPECT_EQ(waiting, "");
  EXPECT_FALSE(client->isConnected());
  EXPECT_FALSE(client->post(1, "after the drop"));
}

TEST_F(AsioClientTest, OversizedBodyClosesTheConnection) {
  hlvSettingOverride(HLV_SETTING_ASIO_MAX_BODY_BYTES, "4096");
  auto client = connect();
  EXPECT_EQ(client->request(1, "short"), "answer 1:short");
  testing::internal::CaptureStderr();
  EXPECT_EQ(client->request(1, std::string(8000, 'x')), "");
  std::string errors = testing::internal::GetCapturedStderr();
  EXPECT_NE(errors.find("more than the limit of 4096"), std::string::npos) << errors;
  EXPECT_FALSE(client->isConnected());
}

}  // namespace
