// Requests the server opens towards the client, answered by the owner's
// handlers (or as if there were none).
#include <atomic>

#include "tests/cloudapi/quic/client/quic_fixture.h"
#include "tests/support/wait.h"

namespace {

// What the handlers record. The test polls the counters while handlers may still run, so they are
// atomic; lastPost and lastCode are read and written under the mutex.
struct Seen {
  std::atomic<int> raw{0}, binary{0}, posts{0}, gets{0};
  std::mutex mutex;
  nlohmann::json lastPost;
  uint32_t lastCode = 0;
};

// No length is passed on, so the reply must hold at least the 16 bytes of a header.
hlvMsQuicMsgHeader headerOf(const std::string& reply) {
  return hlvMsQuicHeaderRead(reinterpret_cast<const uint8_t*>(reply.data()));
}

}  // namespace

TEST_F(QuicClientTest, ServerRequestsWithoutHandlers) {
  auto server = startServer();
  Client client = connected(*server);
  std::string reply;
  // GET_JSON is answered with an empty object, whatever it held.
  for (const char* payload : {"not json", R"({"q":1})"}) {
    ASSERT_TRUE(server->clientExchange(QuicTestServer::frame(3, 590, payload), &reply, kAnswerLimitMs));
    // 16 bytes of header and the two of "{}". The header's length field counts itself in, so it
    // says 18 too.
    ASSERT_EQ(reply.size(), 18u);
    EXPECT_EQ(reply.substr(16), "{}");
    EXPECT_EQ(headerOf(reply).code, 590u);
    EXPECT_EQ(headerOf(reply).operation, 3u);
    EXPECT_EQ(headerOf(reply).length, 18u);
  }
  // Binary gets an empty reply; POST_JSON and server messages none.
  ASSERT_TRUE(server->clientExchange(QuicTestServer::frame(1, 7, "abc"), &reply, kAnswerLimitMs));
  EXPECT_EQ(reply.size(), 16u);
  // The exchange succeeds with nothing in the reply: the client ends its side without sending even
  // a header.
  ASSERT_TRUE(server->clientExchange(QuicTestServer::frame(2, 7, "{}"), &reply, kAnswerLimitMs));
  EXPECT_TRUE(reply.empty());
  ASSERT_TRUE(server->clientExchange(QuicTestServer::frame(0, 7, "hello"), &reply, kAnswerLimitMs));
  EXPECT_TRUE(reply.empty());
}

TEST_F(QuicClientTest, ServerRequestsReachTheHandlers) {
  auto server = startServer();
  Client client = connected(*server);
  Seen seen;
  // The handlers are lambdas without captures, so their state reaches them through the user
  // pointer given at registration.
  client->setRawMessageHandler(
      [](const std::vector<uint8_t>& message, void* user) {
        auto* s = static_cast<Seen*>(user);
        // 16 bytes of header and the 5 of "hello" make 21.
        if (message.size() == 21) ++s->raw;  // header included
      },
      &seen);
  client->setBinaryRequestHandler(
      [](const std::vector<uint8_t>& message, std::vector<uint8_t>& reply, void* user) {
        ++static_cast<Seen*>(user)->binary;
        // Reverses the payload. The header's 16 bytes come last in reverse order, so stopping 16
        // short of the end drops them: "abc" becomes "cba".
        reply.assign(message.rbegin(), message.rend() - 16);
      },
      &seen);
  client->setPostJsonHandler(
      [](uint32_t code, const nlohmann::json& payload, void* user) {
        auto* s = static_cast<Seen*>(user);
        std::lock_guard<std::mutex> lock(s->mutex);
        s->lastPost = payload;
        s->lastCode = code;
        // Counted after both fields are stored, so a post that the test sees counted has its
        // payload and code in place.
        ++s->posts;
      },
      &seen);
  client->setGetJsonHandler(
      [](uint32_t code, const nlohmann::json& request, nlohmann::json& reply, void* user) {
        ++static_cast<Seen*>(user)->gets;
        // Thrown after the call was counted and before the reply is touched. The client must catch
        // it and still answer, with "{}".
        if (request.value("op", "") == "throw") throw std::runtime_error("handler failed");
        reply["code"] = code;
        reply["got"] = request["op"];
      },
      &seen);

  std::string reply;
  // Comments in a server's JSON are skipped.
  ASSERT_TRUE(server->clientExchange(
      QuicTestServer::frame(3, 596, "/* c */ {\"op\": \"list\" // end\n}"), &reply, kAnswerLimitMs));
  EXPECT_EQ(reply.substr(16), R"({"code":596,"got":"list"})");
  ASSERT_TRUE(server->clientExchange(QuicTestServer::frame(3, 596, R"({"op":"throw"})"), &reply, kAnswerLimitMs));
  EXPECT_EQ(reply.substr(16), "{}");
  ASSERT_TRUE(server->clientExchange(QuicTestServer::frame(1, 582, "abc"), &reply, kAnswerLimitMs));
  EXPECT_EQ(reply.substr(16), "cba");
  EXPECT_EQ(headerOf(reply).code, 582u);
  ASSERT_TRUE(server->clientExchange(QuicTestServer::frame(2, 582, R"({"k":[1]})"), &reply, kAnswerLimitMs));
  // Broken JSON ends the exchange like any other post but must not reach the handler, so the count
  // of posts stays at 1.
  ASSERT_TRUE(server->clientExchange(QuicTestServer::frame(2, 582, "{broken"), &reply, kAnswerLimitMs));
  ASSERT_TRUE(server->clientExchange(QuicTestServer::frame(0, 1, "hello"), &reply, kAnswerLimitMs));

  // Ignored: an operation outside 0 to 3, a wrong length, a short message.
  std::string wrongLength = QuicTestServer::frame(1, 1, "abc");
  // The length starts at byte 8; 99 replaces the true 16 + 3 = 19.
  wrongLength[8] = 99;
  // An ignored message may keep the exchange waiting for its whole limit, so these three get 200
  // ms each.
  EXPECT_FALSE(server->clientExchange(QuicTestServer::frame(5, 1, "x"), &reply, 200));
  EXPECT_FALSE(server->clientExchange(wrongLength, &reply, 200));
  EXPECT_FALSE(server->clientExchange("short", &reply, 200));

  // "list" and "throw". Both were answered before this line, so their count needs no waiting,
  // unlike the posts below.
  EXPECT_EQ(seen.gets.load(), 2);
  EXPECT_EQ(seen.binary.load(), 1);
  // Posts and server messages get no answer: nothing orders their handlers
  // before the exchange ends.
  EXPECT_EVENTUALLY(seen.posts.load() == 1);
  EXPECT_EVENTUALLY(seen.raw.load() == 1);
  std::lock_guard<std::mutex> lock(seen.mutex);
  EXPECT_EQ(seen.lastPost, nlohmann::json::parse(R"({"k":[1]})"));
  EXPECT_EQ(seen.lastCode, 582u);
}
