#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "halvex/core/alloc.h"
#include "halvex/core/digest.h"
#include "halvex/core/settings.h"
#include "halvex/core/store.h"
#include "tarvelon/protocol/message.h"
#include "tarvelon/protocol/msg_types.h"
#include "tarvelon/protocol/status.h"
#include "tests/tarvelon/transport_fixture.h"

namespace {

// A reader over fixed bytes that counts what it was asked for.
struct ByteReader {
  std::vector<uint8_t> bytes;
  size_t at = 0;
  size_t asked = 0;
  bool operator()(void* buffer, size_t size) {
    asked += size;
    if (bytes.size() - at < size) return false;
    std::memcpy(buffer, bytes.data() + at, size);
    at += size;
    return true;
  }
};

std::vector<uint8_t> withBody(std::vector<uint8_t> header, const std::string& body) {
  header.insert(header.end(), body.begin(), body.end());
  return header;
}

uint32_t crcOf(const std::string& body) { return hlvCrc32Update(0, body.data(), body.size()); }

}  // namespace

TEST(MessageHeader, GoldenVectorPacksAndParses) {
  tarvelonMsgSetSenderName("HOST1");
  TARVELON_WIRE_MESSAGE wire;
  ASSERT_TRUE(tarvelonMsgEncode(TARVELON_MSG_TYPE_CLOUD_ONLINE_CHECK, 1, 0, nullptr, 0, true, &wire));
  tarvelonMsgSetSenderName(nullptr);
  auto golden = goldenOnlineCheckHeader();
  EXPECT_EQ(0, std::memcmp(golden.data(), wire.header, golden.size()));
  EXPECT_EQ(0u, wire.bodyLength);

  TARVELON_MSG_HEADER parsed;
  tarvelonMsgHeaderUnpack(golden.data(), &parsed);
  EXPECT_EQ(246u, parsed.type);
  EXPECT_EQ(1u, parsed.param1);
  EXPECT_EQ(0u, parsed.param2);
  EXPECT_EQ(48u, parsed.length);
  EXPECT_EQ(0xF001u, parsed.magic);
  EXPECT_STREQ("HOST1", parsed.sender);
}

TEST(MessageNames, TypesAndStatuses) {
  EXPECT_STREQ("TARVELON_MSG_TYPE_CLOUD_CONNECT", msgTypeName(236));
  EXPECT_STREQ("TARVELON_MSG_TYPE_CLOUD_ONLINE_CHECK", msgTypeName(246));
  EXPECT_STREQ("TARVELON_MSG_TYPE_QFA_TRACE_ROUTE", msgTypeName(603));
  EXPECT_STREQ("???", msgTypeName(367));
  EXPECT_STREQ("???", msgTypeName(0));
  EXPECT_STREQ("???", msgTypeName(606));

  EXPECT_STREQ("ZQV_CLOUD_STATUS_NO_CONNECTION", zqvCloudStatusName(3));
  EXPECT_STREQ("ZQV_CLOUD_STATUS_INVALID_CHARACTERS", zqvCloudStatusName(151));
  EXPECT_STREQ("ZQV_CLOUD_STATUS_146", zqvCloudStatusName(146));
  EXPECT_STREQ("?", zqvCloudStatusName(157));
  for (uint32_t code = 0; code <= ZQV_CLOUD_STATUS_LAST; ++code)
    EXPECT_EQ(0, std::strncmp(zqvCloudStatusName(code), "ZQV_CLOUD_STATUS_", 17)) << code;

  CStore store;
  EXPECT_STREQ("Error   3: No connection", zqvCloudStatusText(3, &store));
  EXPECT_STREQ("Error  41: One or more jobs have output folders set to the same path.",
               zqvCloudStatusText(41, &store));
  EXPECT_STREQ("Unknown error code:157", zqvCloudStatusText(157, &store));
  EXPECT_EQ(nullptr, zqvCloudStatusText(3, nullptr));
}

TEST(MessageRead, HandMadeVectors) {
  const std::string body = "payload bytes";
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    TARVELON_MSG_READ_RESULT expected;
  } cases[] = {
      {"plain body, CRC checked", withBody(handHeader(313, 48 + 13, crcOf(body)), body),
       TARVELON_MSG_READ_OK},
      {"CRC 0 is not checked", withBody(handHeader(313, 48 + 13, 0), body), TARVELON_MSG_READ_OK},
      {"wrong CRC", withBody(handHeader(313, 48 + 13, crcOf(body) ^ 1), body),
       TARVELON_MSG_READ_BAD_CRC},
      {"type 606", withBody(handHeader(606, 48 + 13, crcOf(body)), body), TARVELON_MSG_READ_BAD_TYPE},
      {"wrong magic", withBody(handHeader(313, 48 + 13, 0, 0, 0, 0xF002), body),
       TARVELON_MSG_READ_BAD_HEADER},
      {"length below the header", handHeader(313, 47, 0), TARVELON_MSG_READ_BAD_HEADER},
      {"body cut short", withBody(handHeader(313, 48 + 20, 0), body), TARVELON_MSG_READ_FAILED},
      {"header cut short", std::vector<uint8_t>(20, 0), TARVELON_MSG_READ_FAILED},
      {"4 GiB body announced", handHeader(313, 0xFFFFFFFF, 0), TARVELON_MSG_READ_TOO_LONG},
      {"4 GiB after inflating announced",
       withBody(handHeader(313, 48 + 13, 0, 1, 0xFFFFFFFF), body), TARVELON_MSG_READ_TOO_LONG},
  };
  for (auto& c : cases) {
    ByteReader reader{c.bytes};
    TARVELON_MSG_READ_RESULT result;
    size_t total = 0;
    uint8_t* message = tarvelonMsgRead(std::ref(reader), &total, &result);
    EXPECT_EQ(c.expected, result) << c.what;
    EXPECT_EQ(c.expected == TARVELON_MSG_READ_OK, message != nullptr) << c.what;
    if (c.expected == TARVELON_MSG_READ_TOO_LONG) {
      EXPECT_EQ(48u, reader.asked) << c.what << ": nothing past the header may be read";
    }
    if (message) {
      EXPECT_EQ(48u + body.size(), total);
      EXPECT_EQ(body, std::string(reinterpret_cast<const char*>(tarvelonMsgPayloadOf(message)),
                                  total - 48));
      hlvFree(message);
    }
  }
}

// The largest block of tracked memory alive now (the tracker must be on
// while they are made): its census lists every block with its size.
size_t largestTrackedBlock() {
  std::string census;
  hlvMemoryWatchSetSink([](const char* line, void* user) { static_cast<std::string*>(user)->append(line) += '\n'; },
                        &census);
  hlvMemoryWatchReport();
  hlvMemoryWatchSetSink(nullptr, nullptr);
  size_t largest = 0;
  for (size_t at = census.find(" of "); at != std::string::npos; at = census.find(" of ", at + 1))
    largest = std::max<size_t>(largest, std::strtoull(census.c_str() + at + 4, nullptr, 10));
  return largest;
}

TEST(MessageRead, MemoryFollowsTheBytesThatArriveNotTheHeader) {
  // 512 MiB announced (the limit); the peer then sends `sent` bytes and stops.
  const uint32_t announced = 512u << 20;
  for (size_t sent : {size_t{0}, size_t{3} << 20}) {
    std::vector<uint8_t> bytes = handHeader(313, 48 + announced - 48, 0);
    bytes.resize(48 + sent, 'x');
    ByteReader reader{bytes};
    size_t largestSeen = 0;
    auto watching = [&](void* buffer, size_t size) {
      if (reader.at >= 48) largestSeen = std::max(largestSeen, largestTrackedBlock());
      return reader(buffer, size);
    };
    hlvMemoryWatchEnable(1);
    TARVELON_MSG_READ_RESULT result;
    size_t total = 0;
    uint8_t* message = tarvelonMsgRead(watching, &total, &result);
    hlvMemoryWatchEnable(0);
    EXPECT_EQ(message, nullptr);
    EXPECT_EQ(result, TARVELON_MSG_READ_FAILED);
    EXPECT_GT(largestSeen, 0u) << sent;
    EXPECT_LE(largestSeen, std::max<size_t>(1u << 20, 2 * sent + (128u << 10)) + 49) << sent;
  }
}

TEST(MessageRead, CompressedBodyObeysTheFlag) {
  std::string payload(5000, 'z');
  payload += "end";
  std::vector<uint8_t> packed(compressBound(payload.size()));
  uLongf packedSize = packed.size();
  ASSERT_EQ(Z_OK, compress(packed.data(), &packedSize,
                           reinterpret_cast<const Bytef*>(payload.data()), payload.size()));
  std::string body(reinterpret_cast<const char*>(packed.data()), packedSize);
  ByteReader reader{withBody(handHeader(582, 48 + packedSize, crcOf(body), 1, payload.size()), body)};
  size_t total = 0;
  uint8_t* message = tarvelonMsgRead(std::ref(reader), &total);
  ASSERT_NE(nullptr, message);
  EXPECT_EQ(48 + payload.size(), total);
  EXPECT_EQ(0u, tarvelonMsgHeaderOf(message)->flags);
  EXPECT_EQ(payload, std::string(reinterpret_cast<const char*>(message + 48), total - 48));
  hlvFree(message);

  // A body that inflates to another length than announced is refused.
  ByteReader wrong{withBody(handHeader(582, 48 + packedSize, 0, 1, payload.size() + 1), body)};
  TARVELON_MSG_READ_RESULT result;
  EXPECT_EQ(nullptr, tarvelonMsgRead(std::ref(wrong), &total, &result));
  EXPECT_EQ(TARVELON_MSG_READ_BAD_BODY, result);
}

TEST(MessageRead, IntoAKeptBufferReusesItsMemory) {
  const std::string large(3u << 20, 'L'), small = "small";
  std::string packedLarge(compressBound(large.size()), '\0');
  uLongf packedSize = packedLarge.size();
  ASSERT_EQ(Z_OK, compress(reinterpret_cast<Bytef*>(packedLarge.data()), &packedSize,
                           reinterpret_cast<const Bytef*>(large.data()), large.size()));
  packedLarge.resize(packedSize);
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    std::string payload;  // empty: the read fails
    bool sameMemory;      // read into the block the last message left
  } cases[] = {
      {"large plain", withBody(handHeader(313, 48 + large.size(), crcOf(large)), large), large, false},
      {"small plain", withBody(handHeader(313, 48 + small.size(), crcOf(small)), small), small, true},
      {"wrong CRC", withBody(handHeader(313, 48 + small.size(), crcOf(small) ^ 1), small), "", true},
      {"large again", withBody(handHeader(313, 48 + large.size(), 0), large), large, true},
      {"compressed", withBody(handHeader(582, 48 + packedSize, 0, 1, large.size()), packedLarge), large, false},
  };
  TARVELON_MSG_BUFFER buffer;
  for (auto& c : cases) {
    const uint8_t* before = buffer.bytes;
    ByteReader reader{c.bytes};
    size_t total = 0;
    bool read = tarvelonMsgReadInto(std::ref(reader), &buffer, &total);
    ASSERT_EQ(read, !c.payload.empty()) << c.what;
    if (read) {
      EXPECT_EQ(c.payload, std::string(reinterpret_cast<const char*>(tarvelonMsgPayloadOf(buffer.bytes)), total - 48))
          << c.what;
      EXPECT_EQ(0, buffer.bytes[total]) << c.what;
      EXPECT_GE(buffer.capacity, total + 1) << c.what;
    }
    if (c.sameMemory) {
      EXPECT_EQ(before, buffer.bytes) << c.what;
    }
  }
}

TEST(MessageEncode, CompressesOnlyWhenAskedAndShorter) {
  std::string payload(4096, 'a');
  TARVELON_WIRE_MESSAGE packed, plain, tiny;
  ASSERT_TRUE(tarvelonMsgEncode(313, 0, 0, payload.data(), payload.size(), true, &packed));
  ASSERT_TRUE(tarvelonMsgEncode(313, 0, 0, payload.data(), payload.size(), false, &plain));
  ASSERT_TRUE(tarvelonMsgEncode(313, 0, 0, "x", 1, true, &tiny));
  TARVELON_MSG_HEADER h;
  tarvelonMsgHeaderUnpack(packed.header, &h);
  EXPECT_EQ(TARVELON_MSG_FLAG_COMPRESSED, h.flags);
  EXPECT_LT(packed.bodyLength, payload.size());
  EXPECT_EQ(payload.size(), h.rawLength);
  EXPECT_EQ(hlvCrc32Update(0, packed.body, packed.bodyLength), h.crc);
  tarvelonMsgHeaderUnpack(plain.header, &h);
  EXPECT_EQ(0u, h.flags);
  EXPECT_EQ(48 + payload.size(), h.length);
  tarvelonMsgHeaderUnpack(tiny.header, &h);
  EXPECT_EQ(0u, h.flags) << "a payload zlib cannot shorten travels as it is";

  EXPECT_TRUE(tarvelonMsgTypeIsBulk(TARVELON_MSG_TYPE_CLOUD_UDM_SYNC_UPLOAD_FILE));
  EXPECT_FALSE(tarvelonMsgTypeIsBulk(TARVELON_MSG_TYPE_CLOUD_ADD_JOB));
}

// A header over parts is the header of their joined payload: the header and
// the parts sent in turn read back as that payload.
TEST(MessageEncode, PartsGiveTheHeaderOfTheirJoinedPayload) {
  const std::string head = "head", data(70000, 'd'), tail = "tail";
  struct Case {
    const char* what;
    std::vector<TARVELON_MSG_PART> parts;
    std::string joined;
  } cases[] = {
      {"three parts", {{head.data(), head.size()}, {data.data(), data.size()}, {tail.data(), tail.size()}},
       head + data + tail},
      {"an empty part", {{head.data(), head.size()}, {nullptr, 0}, {tail.data(), tail.size()}}, head + tail},
      {"no payload", {}, ""},
  };
  for (const Case& c : cases) {
    uint8_t header[TARVELON_MSG_HEADER_SIZE];
    ASSERT_TRUE(tarvelonMsgEncodeParts(313, 1, 7, c.parts.data(), c.parts.size(), header)) << c.what;
    TARVELON_WIRE_MESSAGE whole;
    ASSERT_TRUE(tarvelonMsgEncode(313, 1, 7, c.joined.data(), c.joined.size(), false, &whole)) << c.what;
    EXPECT_EQ(0, std::memcmp(header, whole.header, sizeof header)) << c.what;
    ByteReader reader{withBody(std::vector<uint8_t>(header, header + sizeof header), c.joined)};
    size_t total = 0;
    uint8_t* message = tarvelonMsgRead(std::ref(reader), &total);
    ASSERT_NE(nullptr, message) << c.what;
    EXPECT_EQ(c.joined, std::string(reinterpret_cast<const char*>(tarvelonMsgPayloadOf(message)), total - 48));
    hlvFree(message);
  }
  uint8_t header[TARVELON_MSG_HEADER_SIZE];
  TARVELON_MSG_PART missing{nullptr, 4};
  EXPECT_FALSE(tarvelonMsgEncodeParts(313, 1, 0, &missing, 1, header)) << "bytes that are not there";
}

TEST(MessageEncode, PayloadAboveTheLimitIsRefused) {
  hlvSettingOverride(HLV_SETTING_TARVELON_MESSAGE_LIMIT, "100");
  std::vector<uint8_t> payload(101, 1);
  TARVELON_WIRE_MESSAGE wire;
  EXPECT_FALSE(tarvelonMsgEncode(313, 0, 0, payload.data(), payload.size(), false, &wire));
  EXPECT_TRUE(tarvelonMsgEncode(313, 0, 0, payload.data(), 100, false, &wire));
  TARVELON_MSG_PART parts[] = {{payload.data(), 100}, {payload.data(), 1}};
  EXPECT_FALSE(tarvelonMsgEncodeParts(313, 0, 0, parts, 2, wire.header));
  EXPECT_TRUE(tarvelonMsgEncodeParts(313, 0, 0, parts, 1, wire.header));
  ByteReader reader{handHeader(313, 48 + 101, 0)};
  TARVELON_MSG_READ_RESULT result;
  size_t total;
  EXPECT_EQ(nullptr, tarvelonMsgRead(std::ref(reader), &total, &result));
  EXPECT_EQ(TARVELON_MSG_READ_TOO_LONG, result);
  hlvSettingOverride(HLV_SETTING_TARVELON_MESSAGE_LIMIT, nullptr);
}
