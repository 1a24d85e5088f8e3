// Connection, sign-in, requests, posts, stream slots and shutdown of the
// QUIC client against the loopback QUIC test server.
#include <atomic>
#include <chrono>
#include <thread>

#include "tests/cloudapi/quic/client/quic_fixture.h"
#include "tests/support/wait.h"

using Fault = QuicTestServer::ReplyFault;

// One server serves every case. Each round sets the reply before it connects, and its client
// closes at the end of the round, so no case inherits a connection.
TEST_F(QuicClientTest, SignInReplyVariantsGiveTheirResult) {
  // Failing variants are retried for the whole sign-in window: keep it short.
  override(HLV_SETTING_QUIC_SIGN_IN_WINDOW_MS, "150");
  // An object signs in with the boolean true under auth and no error text beside it; the string
  // "true" is not enough. An empty reply and an array pass as well, while text that is not JSON
  // fails.
  struct Case {
    std::optional<std::string> reply;
    bool signedIn;
  } cases[] = {
      {R"({"auth":true})", true},
      {R"({"auth":true,"error":"locked"})", false},
      {"", true},
      {R"({"auth":"true"})", false},
      {R"({"auth":false})", false},
      {R"({"error":null})", false},
      {R"([1,2])", true},
      {"not json", false},
  };
  auto server = startServer();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply.value_or("(none)"));
    server->setSignInReply(c.reply);
    bool ok = false;
    Client client = connectTo(*server, &ok);
    EXPECT_EQ(ok, c.signedIn);
    EXPECT_EQ(client->isConnected(), c.signedIn);
  }
}

TEST_F(QuicClientTest, SilentSignInFailsAfterItsWindow) {
  override(HLV_SETTING_QUIC_SIGN_IN_WINDOW_MS, "300");
  // A request gives up after a third of the window. Stopping at the first unanswered one would
  // take about 100 ms and miss the 300 ms lower bound below, so the test shows that sign-in goes
  // on until its window ends.
  override(HLV_SETTING_QUIC_SIGN_IN_REQUEST_MS, "100");
  auto server = startServer();
  server->setSignInReply(std::nullopt);
  auto start = std::chrono::steady_clock::now();
  // Starts as true, so that the false expected below must have been written by connectTo.
  bool ok = true;
  Client client = connectTo(*server, &ok);
  EXPECT_FALSE(ok);
  EXPECT_TRUE(client->isClosed());
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
}

TEST_F(QuicClientTest, MetadataOfTheConnectFunctions) {
  auto server = startServer();
  auto lastMetadata = [&] {
    for (auto& message : server->messages())
      if (message.operation == HLV_MSQUIC_OP_CONNECTION_METADATA) return message;
    return QuicTestMessage{};
  };
  {
    // A null metadata object is sent as an empty object, with code 0.
    Client client = connectTo(*server, nullptr, nlohmann::json());
    QuicTestMessage sent = lastMetadata();
    EXPECT_EQ(sent.payload, "{}");
    EXPECT_EQ(sent.code, 0u);
  }
  // Null, an empty object and an empty array leave userData out of the payload; a string or a
  // number goes in with its JSON type kept.
  struct Case {
    nlohmann::json userData;
    const char* expected;
  } cases[] = {
      {nlohmann::json::object(), R"({"operation":"sessionConnection","sessionToken":"tok"})"},
      {nlohmann::json::array(), R"({"operation":"sessionConnection","sessionToken":"tok"})"},
      {nlohmann::json(), R"({"operation":"sessionConnection","sessionToken":"tok"})"},
      {"text", R"({"operation":"sessionConnection","sessionToken":"tok","userData":"text"})"},
      {7, R"({"operation":"sessionConnection","sessionToken":"tok","userData":7})"},
  };
  for (const Case& c : cases) {
    // The connect functions hand out a raw pointer, not the fixture's Client, so each one is
    // closed by hand.
    hlvMsQuicClient* client = hlvMsQuicConnectSession("127.0.0.1", server->port(), "tok", c.userData);
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(server->messages().back().payload, c.expected);
    EXPECT_TRUE(hlvMsQuicClose(client));
  }
  hlvMsQuicClient* user =
      hlvMsQuicConnectUser("127.0.0.1", server->port(), "Studio \xC3\xA9", "ann", "pw");
  ASSERT_NE(user, nullptr);
  // Keys in byte order, UTF-8 written as it is.
  EXPECT_EQ(server->messages().back().payload,
            "{\"operation\":\"userConnection\",\"password\":\"pw\",\"studioName\":\"Studio "
            "\xC3\xA9\",\"username\":\"ann\"}");
  hlvMsQuicClose(user);

  // A refused sign-in yields null instead of an unconnected client, which leaves the caller
  // nothing to close. The window is cut because refusals are retried until it ends.
  server->setSignInReply(R"({"auth":false})");
  override(HLV_SETTING_QUIC_SIGN_IN_WINDOW_MS, "100");
  EXPECT_EQ(hlvMsQuicConnectUser("127.0.0.1", server->port(), "s", "u", "p"), nullptr);
  EXPECT_TRUE(hlvMsQuicClose(nullptr));
}

TEST_F(QuicClientTest, ServerCertificateMustNameTheHost) {
  ASSERT_TRUE(
      TestCertificates::makeServer(certificateFolder(), "elsewhere", "DNS:elsewhere.invalid"));
  auto server = startServer(256, "elsewhere");
  bool ok = true;
  Client client = connectTo(*server, &ok);
  EXPECT_FALSE(ok);
  // Metadata can carry a token or a password: none of it may reach a server whose name did not
  // match.
  EXPECT_TRUE(server->messages().empty());
}

TEST_F(QuicClientTest, RequestsAndPostsRoundTrip) {
  auto server = startServer();
  Client client = connected(*server);

  nlohmann::json reply;
  // Written with b before a on purpose: nlohmann::json sorts object keys, so the payload checked
  // below has a first.
  nlohmann::json request = {{"b", "\xC3\xA9"}, {"a", 1}};
  ASSERT_TRUE(client->requestJson(596, request, reply, kAnswerLimitMs));
  EXPECT_EQ(reply["code"], 596);
  EXPECT_EQ(reply["echo"], request);
  EXPECT_EQ(server->messages().back().payload, "{\"a\":1,\"b\":\"\xC3\xA9\"}");

  // 1 MiB that runs through all 256 byte values, zero included (index 1 gives 7, index 37 gives
  // 259, stored as 3). Text handling or a cut at a zero byte would show in the echo.
  std::string bytes(1 << 20, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
  std::vector<uint8_t> binary;
  ASSERT_TRUE(client->requestBinary(459, bytes.data(), bytes.size(), binary, kAnswerLimitMs));
  EXPECT_EQ(std::string(binary.begin(), binary.end()), bytes);

  EXPECT_TRUE(client->postJson(603, {{"hop", 1}}));
  EXPECT_TRUE(client->post(HLV_MSQUIC_OP_BINARY, 255, "xyz", 3));
  // Posts return once queued: wait for the server to have both.
  ASSERT_EVENTUALLY(server->messages().size() >= 5);
  auto messages = server->messages();
  // One message from the sign-in, two requests and two posts make five, so the posts are at
  // indexes 3 and 4.
  ASSERT_EQ(messages.size(), 5u);
  EXPECT_EQ(messages[3].operation, HLV_MSQUIC_OP_POST_JSON);
  EXPECT_EQ(messages[3].payload, R"({"hop":1})");
  EXPECT_EQ(messages[4].code, 255u);
  EXPECT_EQ(messages[4].payload, "xyz");

  // Invalid UTF-8 is refused before anything is sent.
  EXPECT_THROW(client->postJson(1, {{"bad", "\xFF"}}), nlohmann::json::type_error);
}

TEST_F(QuicClientTest, ReplyHeaderChecks) {
  auto server = startServer();
  Client client = connected(*server);
  // The texts looked for below are printed in verbose mode; the fixture's TearDown switches it off
  // again.
  hlvMsQuicVerbose = true;
  struct Case {
    Fault fault;
    bool ok;
    const char* printed;
  } cases[] = {
      {Fault::WrongLength, false, "Bad response header"},
      {Fault::WrongOperation, false, "Bad response header"},
      {Fault::OtherCode, true, ""},
      {Fault::HeaderOnly, true, ""},
      {Fault::NoReply, false, "getMessage timeout"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.fault));
    server->setReplyFault(c.fault);
    testing::internal::CaptureStdout();
    // Filled beforehand, so that a failed request has to clear it and a reply of a bare header has
    // to empty it.
    std::vector<uint8_t> reply{1, 2, 3};
    // NoReply uses up the whole limit, hence 300 ms here and not the long limit of the other
    // requests.
    bool ok = client->requestBinary(1, "abc", 3, reply, 300);
    std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(ok, c.ok);
    if (c.ok) {
      EXPECT_EQ(reply.size(), c.fault == Fault::HeaderOnly ? 0u : 3u);
    } else {
      EXPECT_TRUE(reply.empty());
    }
    // An empty text is found in any output, so the two successful cases put no condition on what
    // was printed.
    EXPECT_NE(printed.find(c.printed), std::string::npos) << printed;
  }
  // A 16-byte reply is an empty JSON object; a reply that is not JSON raises.
  server->setReplyFault(Fault::HeaderOnly);
  // Starts as an array, so that the empty object expected below must come from the request.
  nlohmann::json reply = nlohmann::json::array();
  EXPECT_TRUE(client->requestJson(3, {{"q", 1}}, reply, kAnswerLimitMs));
  EXPECT_EQ(reply, nlohmann::json::object());
  server->setReplyFault(Fault::None);
  server->setJsonReply("not json");
  EXPECT_THROW(client->requestJson(3, {{"q", 1}}, reply, kAnswerLimitMs), nlohmann::json::parse_error);
  // A hostile farm's 400 KB of nested arrays fails the request; the stack
  // of the parser is never asked to hold it.
  server->setJsonReply(std::string(200000, '[') + std::string(200000, ']'));
  reply = nlohmann::json::array();
  EXPECT_FALSE(client->requestJson(3, {{"q", 1}}, reply, kAnswerLimitMs));
  EXPECT_EQ(reply, nlohmann::json::array()) << "the reply is left as it was";
  // The timed-out stream gave its slot back.
  EXPECT_EVENTUALLY(client->openStreamCount() == 0u);
}

TEST_F(QuicClientTest, DelayedReplyWithinTheTimeOutSucceeds) {
  auto server = startServer();
  Client client = connected(*server);
  server->setReplyDelayMs(200);
  std::vector<uint8_t> reply;
  EXPECT_TRUE(client->requestBinary(1, "late", 4, reply, 0));
  EXPECT_EQ(std::string(reply.begin(), reply.end()), "late");
  // The same delay of 200 ms now exceeds the limit of 50 ms. The request above passed 0, which
  // sets no limit.
  EXPECT_FALSE(client->requestBinary(1, "late", 4, reply, 50));
}

TEST_F(QuicClientTest, AnnouncedSizeAboveTheLimitAbortsTheStream) {
  override(HLV_SETTING_QUIC_MESSAGE_LIMIT_BYTES, "1024");
  auto server = startServer();
  Client client = connected(*server);
  std::string big(4096, 'x');
  std::vector<uint8_t> reply;
  testing::internal::CaptureStderr();
  // The server echoes the payload, so the reply announces 16 + 4096 = 4112 bytes, above the limit
  // of 1024.
  EXPECT_FALSE(client->requestBinary(1, big.data(), big.size(), reply, 5000));
  EXPECT_NE(testing::internal::GetCapturedStderr().find("larger than 1024 bytes"), std::string::npos);
  // The oversized reply costs its own stream; the connection goes on serving requests.
  EXPECT_TRUE(client->requestBinary(1, "small", 5, reply, kAnswerLimitMs));
}

TEST_F(QuicClientTest, ParallelRequestsComplete) {
  // Each thread has one request open at a time, so at most 32 run together. That never fills 256
  // slots, but with 8 most threads must wait for one.
  for (uint32_t limit : {256u, 8u}) {
    SCOPED_TRACE(limit);
    auto server = startServer(limit);
    Client client = connected(*server);
    std::atomic<int> succeeded{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 32; ++t) {
      threads.emplace_back([&, t] {
        for (int i = 0; i < 8; ++i) {
          // Unique for each request, such as "3:5", so that a reply handed to the wrong caller is
          // not counted.
          std::string payload = std::to_string(t) + ":" + std::to_string(i);
          std::vector<uint8_t> reply;
          if (client->requestBinary(1, payload.data(), payload.size(), reply, 20000) &&
              std::string(reply.begin(), reply.end()) == payload)
            ++succeeded;
        }
      });
    }
    // Joined before the count is read and before the client and the locals captured by reference
    // go away. 32 threads with 8 requests each give 256.
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(succeeded.load(), 256);
    EXPECT_LE(server->peakStreams(), limit);
  }
}

TEST_F(QuicClientTest, ShutdownEndsWaitsWithinItsLimitAndLeavesNoThread) {
  override(HLV_SETTING_QUIC_SHUTDOWN_DRAIN_MS, "300");
  auto server = startServer();
  // Leaves the sign-in alone: the connect below still has to succeed.
  server->setReplyFault(Fault::NoReply);
  // Taken with the server already running, so that the difference at the end comes from the
  // client's threads.
  const size_t threadsBefore = threadCount();
  hlvMsQuicClient* client = hlvMsQuicConnectSession("127.0.0.1", server->port(), "t", nullptr);
  ASSERT_NE(client, nullptr);
  std::atomic<bool> result{true};
  std::thread requester([&] {
    std::vector<uint8_t> reply;
    result = client->requestBinary(1, "never", 5, reply, 0);  // no time limit
  });
  // The close must find the request in flight.
  EXPECT_EVENTUALLY(!server->messages().empty() && server->messages().back().payload == "never");
  hlvMsQuicVerbose = true;
  testing::internal::CaptureStdout();
  auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(hlvMsQuicClose(client));
  auto took = std::chrono::steady_clock::now() - start;
  // The time was taken before this join. Joining before the capture ends keeps what the requester
  // prints on its way out, and makes its result final.
  requester.join();
  std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_FALSE(result.load());
  EXPECT_NE(printed.find("Aborted: connection lost"), std::string::npos) << printed;
  EXPECT_LT(took, std::chrono::seconds(5));
  // A joined thread may linger in /proc for a moment.
  EXPECT_EVENTUALLY(threadCount() == threadsBefore);
}

TEST_F(QuicClientTest, NothingWorksBeforeConnectOrAfterShutdown) {
  hlvMsQuicClient idle;
  std::vector<uint8_t> reply;
  EXPECT_FALSE(idle.request(1, 0, "x", 1, reply, 100));
  EXPECT_FALSE(idle.post(2, 0, "{}", 2));
  EXPECT_FALSE(idle.connect("127.0.0.1", nullptr));  // not configured
  // Shutting down a client that was never opened must simply return.
  idle.shutdown();

  auto server = startServer();
  Client client = connected(*server);
  // The object outlives its shutdown: it still answers calls, each with a failure, until the
  // Client's deleter closes it.
  client->shutdown();
  EXPECT_TRUE(client->isClosed());
  EXPECT_FALSE(client->requestBinary(1, "x", 1, reply, 100));
  EXPECT_FALSE(client->postJson(2, {}));
  EXPECT_FALSE(client->uploadFile(0, u"/none", "x", nullptr));
}
