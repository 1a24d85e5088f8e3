/*
 * Exercises the client's message calls against a test farm server, from one raw header up to
 * requests that carry a container and bring back a container or a list. The fixture opens a
 * connection for the test; a test then sets the farm's reply with farm().on before it sends, and
 * afterwards compares what the call returned with what farm().received() recorded. That record
 * piles up over a test, so its counts and indexes depend on the order of the sends.
 */
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <cstring>
#include <string>
#include <vector>

#include "halvex/container/container.h"
#include "halvex/container/container_list.h"
#include "halvex/core/alloc.h"
#include "halvex/core/clock.h"
#include "halvex/core/list.h"
#include "tarvelon/protocol/header.h"
#include "tarvelon/protocol/msg_types.h"
#include "tarvelon/request/request.h"
#include "tarvelon/ssl/ssl.h"
#include "tests/tarvelon/transport_fixture.h"

namespace {

// Both fields are declared before they are set. The caller owns the result and frees it, also
// after passing it to a send call or to a reply.
HLV_CONTAINER* textContainer(const std::string& text) {
  HLV_CONTAINER* c = hlvContainerCreate(2);
  hlvContainerDeclare(c, 0x70000);
  hlvContainerDeclare(c, 0x10001);
  hlvContainerSet(c, 0x70000, text.c_str());
  hlvContainerSet(c, 0x10001, 77u);
  return c;
}

class RequestTest : public FarmTest {
 protected:
  void SetUp() override {
    FarmTest::SetUp();
    ssl_ = zqvCloudNetOpen(farm().host(), farm().port(), 0);
    // A fatal failure in SetUp skips the test body but not TearDown, which then closes a null
    // ssl_.
    ASSERT_NE(nullptr, ssl_);
  }
  void TearDown() override {
    zqvCloudNetClose(ssl_);
    FarmTest::TearDown();
  }
  HLV_SSL* ssl_ = nullptr;
};

}  // namespace

TEST_F(RequestTest, WriteMsgSendsTheGoldenHeader) {
  tarvelonMsgSetSenderName("HOST1");
  ASSERT_EQ(ZQV_CLOUD_STATUS_OK, zqvCloudWriteMsg(ssl_, 246, 1, 0, nullptr, 0));
  uint32_t type = 0, status = 0;
  size_t length = 0;
  uint8_t* answer = zqvCloudReadMsg(ssl_, &type, &status, nullptr, &length);
  ASSERT_NE(nullptr, answer);
  EXPECT_EQ(246u, type);
  EXPECT_EQ(1u, status);
  EXPECT_EQ(48u, length);
  hlvFree(answer);
  auto received = farm().received();
  ASSERT_EQ(1u, received.size());
  auto golden = goldenOnlineCheckHeader();
  EXPECT_EQ(golden, received[0].rawHeader);
}

TEST_F(RequestTest, SendConResultTable) {
  constexpr uint32_t kType = TARVELON_MSG_TYPE_CLOUD_ADD_JOB;
  struct Case {
    const char* what;
    TestFarmReply reply;
    bool withContainer;
    // Decides what zqvCloudSendCon returns for a good answer: with a status pointer the farm's 25
    // comes back, without one just 1.
    bool wantStatus;
    // 2 means no usable answer (wrong type, or cut off after 20 bytes), 3 a request that could not
    // be serialised, here a null container.
    uint32_t expected;
  } cases[] = {
      {"status asked for", [] { auto r = TestFarmReply::withStatus(25); r.param2 = 6; return r; }(),
       true, true, 25},
      {"status not asked for", TestFarmReply::withStatus(25), true, false, 1},
      {"answer of another type", [] { auto r = TestFarmReply::withStatus(1); r.type = 247; return r; }(),
       true, true, 2},
      {"serialisation failure", TestFarmReply::withStatus(1), false, true, 3},
      {"answer cut short", [] { auto r = TestFarmReply::withStatus(1); r.closeAfter = 20; return r; }(),
       true, true, 2},
  };
  for (auto& c : cases) {
    // A connection for each row, because a reply that closes after 20 bytes leaves its connection
    // unusable for the next one.
    HLV_SSL* ssl = zqvCloudNetOpen(farm().host(), farm().port(), 0);
    ASSERT_NE(nullptr, ssl);
    // Replaces the previous row's handler. It keeps a reference to c, which stays valid as cases
    // lives until the test ends.
    farm().on(kType, [&c](const TestFarmRequest&) { return c.reply; });
    HLV_CONTAINER* request = c.withContainer ? textContainer("job") : nullptr;
    ZQV_CLOUD_STATUS status = static_cast<ZQV_CLOUD_STATUS>(99);
    uint32_t second = 0;
    EXPECT_EQ(c.expected, zqvCloudSendCon(ssl, kType, c.wantStatus ? &status : nullptr, &second, request))
        << c.what;
    if (c.wantStatus && c.expected == 25) {
      EXPECT_EQ(6u, second);
    }
    hlvContainerFree(request);
    zqvCloudNetClose(ssl);
  }
  HLV_CONTAINER* request = textContainer("job");
  EXPECT_EQ(2u, zqvCloudSendCon(nullptr, kType, nullptr, nullptr, request)) << "no connection";
  // After an abort the write itself fails, which is told apart from the 2 of a missing connection;
  // the connection stays aborted and counts the failed send.
  hlvSslAbort(ssl_);
  EXPECT_EQ(ZQV_CLOUD_STATUS_WRITE_FAILED, zqvCloudSendCon(ssl_, kType, nullptr, nullptr, request))
      << "a write that sends nothing";
  EXPECT_EQ(1, hlvSslIsAborted(ssl_));
  EXPECT_GE(hlvSslSendFailures(ssl_), 1u);
  hlvContainerFree(request);
}

TEST_F(RequestTest, CompressedAndPlainPayloadsBothRead) {
  const std::string text(20000, 'r');
  for (auto compression : {TestFarmReply::kAlways, TestFarmReply::kNever}) {
    farm().on(TARVELON_MSG_TYPE_CLOUD_QUEUE_LIST_FOR_USER, [&](const TestFarmRequest&) {
      HLV_CONTAINER* answer = textContainer(text);
      TestFarmReply reply = TestFarmReply::withContainer(answer, 1);
      hlvContainerFree(answer);
      reply.compression = compression;
      return reply;
    });
    ZQV_CLOUD_STATUS status = ZQV_CLOUD_STATUS_ERROR;
    HLV_CONTAINER* request = textContainer(text);
    HLV_CONTAINER* answer =
        zqvCloudSendConGetCon(ssl_, TARVELON_MSG_TYPE_CLOUD_QUEUE_LIST_FOR_USER, &status, nullptr, request);
    hlvContainerFree(request);
    ASSERT_NE(nullptr, answer);
    EXPECT_EQ(ZQV_CLOUD_STATUS_OK, status);
    EXPECT_EQ(text, hlvContainerInternalGetStr(answer, 0x70000));
    hlvContainerFree(answer);
  }

  // The client compresses requests except the bulk file-data types.
  HLV_CONTAINER* bulk = textContainer(text);
  farm().on(TARVELON_MSG_TYPE_CLOUD_UDM_SYNC_UPLOAD_FILE,
            [](const TestFarmRequest&) { return TestFarmReply::withStatus(1); });
  EXPECT_EQ(1u, zqvCloudSendCon(ssl_, TARVELON_MSG_TYPE_CLOUD_UDM_SYNC_UPLOAD_FILE, nullptr, nullptr, bulk));
  hlvContainerFree(bulk);
  auto received = farm().received();
  // Two from the loop and the bulk one, in sending order: index 0 is an ordinary request and index
  // 2 the bulk type, which goes out uncompressed.
  ASSERT_EQ(3u, received.size());
  EXPECT_EQ(TARVELON_MSG_FLAG_COMPRESSED, received[0].header.flags);
  EXPECT_EQ(0u, received[2].header.flags);
  for (const auto& r : received) {
    HLV_CONTAINER* decoded = r.container();
    ASSERT_NE(nullptr, decoded);
    EXPECT_EQ(text, hlvContainerInternalGetStr(decoded, 0x70000));
    hlvContainerFree(decoded);
  }
}

// The header shares the first TLS record with the start of the body; the
// stream itself must stay the same on either side of that record's end.
TEST_F(RequestTest, BulkBodiesAroundTheFirstRecordArriveWhole) {
  farm().on(TARVELON_MSG_TYPE_CLOUD_UDM_SYNC_UPLOAD_FILE,
            [](const TestFarmRequest&) { return TestFarmReply::withStatus(1); });
  // A TLS record holds at most 16384 bytes of plaintext, so this is the largest body that still
  // fits beside the header.
  const size_t firstRecordBody = 16384 - TARVELON_MSG_HEADER_SIZE;
  // One byte, an exact fit, one byte too many for the first record, and a body spread over many
  // records.
  const size_t sizes[] = {1, firstRecordBody, firstRecordBody + 1, (size_t(1) << 20) + 7};
  for (size_t size : sizes) {
    std::vector<uint8_t> body(size);
    // The pattern repeats only after 256 bytes, so a byte lost or doubled at a record's end shifts
    // the rest and shows in the comparison.
    for (size_t i = 0; i < size; ++i) body[i] = static_cast<uint8_t>(i * 7 + size);
    ASSERT_EQ(ZQV_CLOUD_STATUS_OK,
              zqvCloudWriteMsg(ssl_, TARVELON_MSG_TYPE_CLOUD_UDM_SYNC_UPLOAD_FILE, 0, 0, body.data(), size));
    size_t length = 0;
    // Reading the answer makes sure the farm has recorded the request before received() is looked
    // at, and leaves the connection free for the next size.
    uint8_t* answer = zqvCloudReadMsg(ssl_, nullptr, nullptr, nullptr, &length);
    ASSERT_NE(nullptr, answer) << size;
    hlvFree(answer);
    auto received = farm().received();
    ASSERT_FALSE(received.empty());
    EXPECT_EQ(received.back().header.length, TARVELON_MSG_HEADER_SIZE + size);
    EXPECT_NE(received.back().header.crc, 0u);
    EXPECT_TRUE(received.back().payload == body) << size;
  }
}

namespace {

// This process's socket connected to that port on loopback; -1 when none.
int socketConnectedTo(uint16_t port) {
  // getpeername fails on descriptors that are closed or not connected sockets. The farm's end of
  // the connection has the client's port as its peer and so does not match. The first match wins,
  // so the caller should have just one connection to the port.
  for (int fd = 0; fd < 1024; ++fd) {
    sockaddr_in peer{};
    socklen_t length = sizeof peer;
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) == 0 && peer.sin_family == AF_INET &&
        ntohs(peer.sin_port) == port)
      return fd;
  }
  return -1;
}

int corked(int fd) {
  // Stays -1 when getsockopt fails, so a failed query is not taken for an uncorked socket.
  int value = -1;
  socklen_t length = sizeof value;
  getsockopt(fd, IPPROTO_TCP, TCP_CORK, &value, &length);
  return value;
}

}  // namespace

// A bulk body is written corked, so that its records leave in full segments;
// the connection must be uncorked again after the message, or its tail and
// every small request after it would wait for the kernel's cork timeout.
TEST_F(RequestTest, ABulkWriteLeavesTheConnectionUncorked) {
  farm().on(TARVELON_MSG_TYPE_CLOUD_UDM_SYNC_UPLOAD_FILE,
            [](const TestFarmRequest&) { return TestFarmReply::withStatus(1); });
  int fd = socketConnectedTo(farm().port());
  ASSERT_GE(fd, 0);
  std::vector<uint8_t> body((size_t(1) << 20) + 7, 0x5A);
  ASSERT_EQ(ZQV_CLOUD_STATUS_OK,
            zqvCloudWriteMsg(ssl_, TARVELON_MSG_TYPE_CLOUD_UDM_SYNC_UPLOAD_FILE, 0, 0, body.data(), body.size()));
  // Looked at before the answer is read, so that it is the write that must have removed the cork.
  EXPECT_EQ(0, corked(fd));
  size_t length = 0;
  uint8_t* answer = zqvCloudReadMsg(ssl_, nullptr, nullptr, nullptr, &length);
  EXPECT_NE(nullptr, answer);
  hlvFree(answer);
}

TEST_F(RequestTest, HugeAnnouncementIsRefusedAtOnce) {
  farm().on(TARVELON_MSG_TYPE_CLOUD_PPI_LIST, [](const TestFarmRequest&) {
    TestFarmReply reply;
    // Only a header is sent, and it announces 0xFFFFFFFF bytes that never follow.
    reply.raw = handHeader(TARVELON_MSG_TYPE_CLOUD_PPI_LIST, 0xFFFFFFFF, 0);
    return reply;
  });
  uint64_t start = hlvTickMs64();
  EXPECT_EQ(nullptr, zqvCloudSendTypeGetCon(ssl_, TARVELON_MSG_TYPE_CLOUD_PPI_LIST));
  EXPECT_LT(hlvTickMs64() - start, 5000u) << "the reader must not wait for 4 GiB";
}

TEST_F(RequestTest, ListsAndEmptyAnswers) {
  farm().on(TARVELON_MSG_TYPE_CLOUD_LEASE_LIST, [](const TestFarmRequest&) {
    HLV_LIST* list = hlvContainerListCreate();
    for (const char* name : {"a", "b", "c"}) hlvListAdd(list, textContainer(name));
    TestFarmReply reply = TestFarmReply::withList(list, 1);
    hlvContainerListDestroy(list);
    return reply;
  });
  HLV_LIST* list = zqvCloudSendTypeGetList(ssl_, TARVELON_MSG_TYPE_CLOUD_LEASE_LIST);
  ASSERT_NE(nullptr, list);
  EXPECT_EQ(3u, hlvListCount(list));
  hlvContainerListDestroy(list);

  HLV_CONTAINER* request = textContainer("x");
  HLV_LIST* again = zqvCloudSendConGetList(ssl_, TARVELON_MSG_TYPE_CLOUD_LEASE_LIST, request);
  ASSERT_NE(nullptr, again);
  EXPECT_EQ(3u, hlvListCount(again));
  hlvContainerListDestroy(again);

  // From here the answer has a good status but no payload, which both calls report as null.
  farm().on(TARVELON_MSG_TYPE_CLOUD_LEASE_LIST, [](const TestFarmRequest&) { return TestFarmReply::withStatus(1); });
  EXPECT_EQ(nullptr, zqvCloudSendConGetList(ssl_, TARVELON_MSG_TYPE_CLOUD_LEASE_LIST, request));
  EXPECT_EQ(nullptr, zqvCloudSendConGetCon(ssl_, TARVELON_MSG_TYPE_CLOUD_LEASE_LIST, nullptr, nullptr, request));
  hlvContainerFree(request);
}

TEST_F(RequestTest, ReadConTakesAPushedMessage) {
  farm().on(TARVELON_MSG_TYPE_SSE_INIT, [](const TestFarmRequest&) {
    HLV_CONTAINER* push = textContainer("pushed");
    TestFarmReply reply = TestFarmReply::withContainer(push, 1);
    hlvContainerFree(push);
    reply.type = TARVELON_MSG_TYPE_SSE_CONTAINER_MESSAGE;
    return reply;
  });
  // Write and read are separate calls here, since the push has another type than the request and
  // zqvCloudSendCon treats that as a failed answer.
  ASSERT_EQ(ZQV_CLOUD_STATUS_OK, zqvCloudWriteMsg(ssl_, TARVELON_MSG_TYPE_SSE_INIT, 0, 0, nullptr, 0));
  HLV_CONTAINER* pushed = zqvCloudReadCon(ssl_);
  ASSERT_NE(nullptr, pushed);
  EXPECT_STREQ("pushed", hlvContainerInternalGetStr(pushed, 0x70000));
  hlvContainerFree(pushed);
}
