// The push channel against a farm connection scripted message by message:
// registration, the answers to 540, 586 and 587, reconnection after the
// farm closes, and one channel per KXD name.
#include <atomic>
#include <chrono>

#include <nlohmann/json.hpp>

#include "cloudapi/push/push_channel.h"
#include "halvex/container/container.h"
#include "halvex/core/alloc.h"
#include "tarvelon/layouts/requests.h"
#include "tarvelon/protocol/message.h"
#include "tarvelon/protocol/msg_types.h"
#include "tests/cloudapi/core/cloud_test_env.h"
#include "tests/support/wait.h"

namespace {

// Plays the farm's side of a push channel over a scripted connection and checks what the client
// sends back. The helpers read and write whole protocol messages. serve() handles a connection: it
// answers the online check and the registration, and on the first connection calls push(), which
// sends five messages and reads one answer to each. The finished Session is then copied into
// sessions_ under mutex_, and the test body gets at it through sessions(). As a session is stored
// only after its pushes, the test has to wait for the session count before it looks at answers.
struct Message {
  uint32_t type = 0;
  uint32_t param1 = 0;
  std::vector<uint8_t> payload;
};

bool readMessage(TestFarmConnection& connection, Message* out) {
  size_t total = 0;
  uint8_t* raw = tarvelonMsgRead([&](void* buffer, size_t size) { return connection.readExact(buffer, size); }, &total);
  if (!raw) return false;
  out->type = tarvelonMsgHeaderOf(raw)->type;
  out->param1 = tarvelonMsgHeaderOf(raw)->param1;
  // total counts the header too, so the payload runs from the header size up to total; a message
  // of a bare header leaves it empty.
  out->payload.assign(raw + TARVELON_MSG_HEADER_SIZE, raw + total);
  // Type, param1 and payload have all been copied out by now, so nothing in out points into the
  // freed buffer.
  hlvFree(raw);
  return true;
}

// Header and body go out as two writes. The second is skipped for a message without a body, which
// is how the answers with a null payload are sent.
bool writeMessage(TestFarmConnection& connection, uint32_t type, uint32_t param1, const void* payload, size_t length) {
  TARVELON_WIRE_MESSAGE wire;
  if (!tarvelonMsgEncode(type, param1, 0, payload, length, false, &wire)) return false;
  return connection.writeAll(wire.header, sizeof wire.header) &&
         (wire.bodyLength == 0 || connection.writeAll(wire.body, wire.bodyLength));
}

std::vector<uint8_t> streamOf(HLV_CONTAINER* container) {
  size_t length = 0;
  uint8_t* stream = hlvContainerStreamCreate(container, &length);
  std::vector<uint8_t> bytes(stream, stream + length);
  hlvContainerStreamFree(stream);
  return bytes;
}

// Returns a fixed text instead of a null pointer, so a payload without JSON shows up as a readable
// mismatch in a string comparison.
std::string jsonOf(const std::vector<uint8_t>& payload) {
  hlvContainerPtr container(hlvContainerFromStreamBuf(payload.data(), payload.size()));
  const char* text = container ? hlvContainerJsonGet(container.get()) : nullptr;
  return text ? text : "<no JSON container>";
}

// Container pushes get a mark from the callback; JSON pushes without an
// answer are counted by the fallback.
std::atomic<int> g_fallbacks{0};
void markContainer(HLV_CONTAINER* container, void*) { hlvContainerSet(container, 0x70000, "seen by the client"); }
// Leaves the container as it is, so the JSON of an unanswered push goes back unchanged.
void countFallback(HLV_CONTAINER*, void*) { ++g_fallbacks; }

}  // namespace

class PushChannel : public CloudFarmTest {
 protected:
  // What one connection of the channel did, in order.
  struct Session {
    std::vector<uint32_t> types;              // messages the client sent
    std::chrono::steady_clock::time_point registered;
    std::string registeredKxd;
    // 99 means that no record was read. The test expects 0, so a default of 0 would hide a missing
    // record.
    uint32_t registeredType = 99;
    std::vector<Message> answers;             // answers to the pushes
  };

  void SetUp() override {
    CloudFarmTest::SetUp();
    farm().onConnection([this](TestFarmConnection& connection) { serve(connection); });
  }

  // Online check, registration, then (first connection only) the pushes;
  // the connection ends after them, a later one stays open.
  void serve(TestFarmConnection& connection) {
    // Filled without the lock, as it is local to this call until it is copied into sessions_.
    Session session;
    Message message;
    while (readMessage(connection, &message)) {
      session.types.push_back(message.type);
      if (message.type == TARVELON_MSG_TYPE_CLOUD_ONLINE_CHECK) {
        writeMessage(connection, message.type, 1, nullptr, 0);
      } else if (message.type == TARVELON_MSG_TYPE_SSE_INIT) {
        session.registered = std::chrono::steady_clock::now();
        // Counted before the answer goes out: a count of 1 says that the client registered, not
        // that a push was sent.
        ++registrations_;
        hlvContainerPtr record(hlvContainerFromStreamBuf(message.payload.data(), message.payload.size()));
        session.registeredKxd = record ? hlvContainerGetText(record.get(), 0x70000) : "";
        session.registeredType = record ? hlvContainerInternalGetUint(record.get(), 0x10001) : 99;
        hlvContainerPtr answer(tarvelonContainerSseInit());
        std::vector<uint8_t> bytes = streamOf(answer.get());
        writeMessage(connection, message.type, 1, bytes.data(), bytes.size());
        break;
      }
    }
    // An empty sessions_ marks the first connection. This works because the first session is
    // stored before serve() returns, so a client that comes back after the close finds one entry.
    bool first;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      first = sessions_.empty();
    }
    // Runs without mutex_, so sessions() stays usable while the pushes wait for their answers.
    if (first) push(connection, session);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      sessions_.push_back(session);
    }
    if (!first)
      while (readMessage(connection, &message)) {
      }
  }

  // Sends one push at a time and waits for its answer, so answers[i] belongs to pushes[i]. A
  // failed write or read stops early and leaves fewer than five answers.
  void push(TestFarmConnection& connection, Session& session) {
    hlvContainerPtr echo(hlvContainerJsonCreate(R"({"request":"echo","k":1})"));
    hlvContainerPtr unknown(hlvContainerJsonCreate(R"({"request":"nothing"})"));
    hlvContainerPtr plain(tarvelonContainerSseInit());
    // These vectors must outlive the loop below, as pushes holds bare pointers into them.
    std::vector<uint8_t> echoBytes = streamOf(echo.get()), unknownBytes = streamOf(unknown.get()),
                         plainBytes = streamOf(plain.get());
    const std::string garbage = "not a container stream";
    struct Push {
      uint32_t type;
      const void* bytes;
      size_t length;
    } pushes[] = {{TARVELON_MSG_TYPE_SSE_INIT_ACK, nullptr, 0},
                  {TARVELON_MSG_TYPE_SSE_JSON_MESSAGE, echoBytes.data(), echoBytes.size()},
                  {TARVELON_MSG_TYPE_SSE_JSON_MESSAGE, unknownBytes.data(), unknownBytes.size()},
                  {TARVELON_MSG_TYPE_SSE_CONTAINER_MESSAGE, garbage.data(), garbage.size()},
                  {TARVELON_MSG_TYPE_SSE_CONTAINER_MESSAGE, plainBytes.data(), plainBytes.size()}};
    for (const Push& one : pushes) {
      Message answer;
      if (!writeMessage(connection, one.type, 0, one.bytes, one.length) || !readMessage(connection, &answer)) return;
      session.answers.push_back(answer);
    }
  }

  std::vector<Session> sessions() {
    std::lock_guard<std::mutex> lock(mutex_);
    return sessions_;
  }

  std::atomic<int> registrations_{0};
  std::mutex mutex_;
  std::vector<Session> sessions_;
};

TEST_F(PushChannel, PushesAreAnsweredInKindAndTheChannelComesBack) {
  TestFarmTrayServer other;
  // A channel holds its name for the life of the process: a name per run.
  static int runs = 0;
  const std::string kxd = "push-artist-" + std::to_string(++runs);
  g_fallbacks = 0;
  zqvCloudStartSseThread(0, kxd.c_str(), host(), port(), markContainer, countFallback, nullptr);
  // The first channel must have registered before the second start, so that the name is surely
  // taken by then.
  ASSERT_EVENTUALLY(registrations_.load() >= 1);
  // The same name again, towards another server: no second channel.
  zqvCloudStartSseThread(0, kxd.c_str(), "127.0.0.1", other.port(), markContainer, countFallback, nullptr);
  ASSERT_EVENTUALLY(sessions().size() >= 2);
  std::vector<Session> seen = sessions();
  const Session& first = seen[0];
  EXPECT_EQ(first.registeredKxd, kxd);
  EXPECT_EQ(first.registeredType, 0u);
  ASSERT_EQ(first.answers.size(), 5u);
  EXPECT_EQ(first.answers[0].type, TARVELON_MSG_TYPE_SSE_INIT_ACK);
  EXPECT_EQ(first.answers[0].param1, 1u);
  EXPECT_TRUE(first.answers[0].payload.empty());
  EXPECT_EQ(first.answers[1].type, TARVELON_MSG_TYPE_SSE_JSON_MESSAGE);
  // Compared as parsed JSON, so key order and spacing do not matter.
  EXPECT_EQ(nlohmann::json::parse(jsonOf(first.answers[1].payload)), nlohmann::json({{"request", "echo"}, {"k", 1}}));
  EXPECT_EQ(jsonOf(first.answers[2].payload), R"({"request":"nothing"})") << "no answer: unchanged";
  EXPECT_EQ(g_fallbacks.load(), 1);
  EXPECT_EQ(first.answers[3].type, TARVELON_MSG_TYPE_SSE_CONTAINER_MESSAGE);
  // Bytes that are no container still get an answer of the same type, only without a payload.
  EXPECT_TRUE(first.answers[3].payload.empty());
  hlvContainerPtr marked(hlvContainerFromStreamBuf(first.answers[4].payload.data(), first.answers[4].payload.size()));
  ASSERT_TRUE(marked);
  EXPECT_EQ(hlvContainerGetText(marked.get(), 0x70000), "seen by the client");
  for (const Message& answer : first.answers) EXPECT_EQ(answer.param1, 1u);

  // The farm closed the first connection: the client came back after its
  // pause (5 s, scaled here) and registered again.
  EXPECT_EQ(seen[1].registeredKxd, kxd);
  // Only a lower bound is checked: a slow machine can lengthen the pause but not fail the test.
  EXPECT_GE(seen[1].registered - first.registered, std::chrono::milliseconds(5));
  EXPECT_EQ(other.connectionCount(), 0u);
}
