// The wire layout of message bodies, without a peer.
#include <gtest/gtest.h>

#include "cloudapi/asio/asio_client.h"
#include "cloudapi/asio/file_transfer_support.h"
#include "cloudapi/asio/message.h"
#include "cloudapi/asio/validation.h"

namespace {

using Msg = zqv::net::message<unsigned int>;

// Takes ints so that the cases can mix characters and numbers without a cast for each. The cast
// here keeps the low eight bits.
std::vector<uint8_t> bytes(std::initializer_list<int> values) {
  std::vector<uint8_t> out;
  for (int v : values) out.push_back(static_cast<uint8_t>(v));
  return out;
}

// Data comes first and its length after it, because a reader takes the body apart from the end.
// The text "ab" is therefore 2 + 8 + 8 = 18 bytes: the byte vector layout with a second length
// behind it. The empty text is the exception, with a single length of 0.
TEST(AsioMessage, PushLayoutsMatchTheWire) {
  struct Case {
    const char* what;
    std::function<void(Msg&)> push;
    std::vector<uint8_t> body;
  };
  const Case cases[] = {
      {"empty string is one u64 0", [](Msg& m) { m.pushString(""); }, bytes({0, 0, 0, 0, 0, 0, 0, 0})},
      {"\"ab\" is its bytes and its length twice", [](Msg& m) { m.pushString("ab"); },
       bytes({'a', 'b', 2, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0})},
      {"byte vector: bytes then count once", [](Msg& m) { m.pushBytes(bytes({9, 8, 7})); },
       bytes({9, 8, 7, 3, 0, 0, 0, 0, 0, 0, 0})},
      {"u8", [](Msg& m) { m.push(uint8_t{0xAB}); }, bytes({0xAB})},
      {"u32 little-endian", [](Msg& m) { m.push(uint32_t{0x11223344}); }, bytes({0x44, 0x33, 0x22, 0x11})},
      {"u64 little-endian", [](Msg& m) { m.push(uint64_t{0x0102030405060708}); },
       bytes({8, 7, 6, 5, 4, 3, 2, 1})},
  };
  for (const auto& c : cases) {
    Msg m(5006);
    c.push(m);
    EXPECT_EQ(m.body, c.body) << c.what;
    // Each push has to keep the header's size in step with the body, as the peer learns from it
    // how much to read.
    EXPECT_EQ(m.header.size, c.body.size()) << c.what;
  }
}

TEST(AsioMessage, HeaderIsIdThenSizeLittleEndian) {
  Msg m(5030);
  m.push(uint64_t{1});
  uint8_t header[8];
  m.encodeHeader(header);
  // 5030 is 0x13A6, so its low byte A6 goes first. The size is 8 for the one u64 in the body; the
  // header's own eight bytes don't count.
  EXPECT_EQ(std::vector<uint8_t>(header, header + 8), bytes({0xA6, 0x13, 0, 0, 8, 0, 0, 0}));
}

// Values go on and come off at the end of the body, like a stack. The reader has to know the order
// and types of the pushes, since the layout carries no type marks: a pop of the wrong type would
// read other values' bytes.
TEST(AsioMessage, PopsComeBackInReverseOrder) {
  Msg m(3);
  m.pushString("server text");
  m.push(uint32_t{42});
  m.pushBytes(bytes({1, 2}));
  m.pushString("");
  m.push(uint64_t{7});

  uint64_t u64 = 0;
  // Starts as "x" so that the check for an empty result fails if the pop succeeds without
  // assigning.
  std::string empty = "x", text;
  std::vector<uint8_t> vec;
  uint32_t code = 0;
  ASSERT_TRUE(m.pop(u64));
  ASSERT_TRUE(m.popString(empty));
  ASSERT_TRUE(m.popBytes(vec));
  ASSERT_TRUE(m.pop(code));
  ASSERT_TRUE(m.popString(text));
  EXPECT_EQ(u64, 7u);
  EXPECT_EQ(empty, "");
  EXPECT_EQ(vec, bytes({1, 2}));
  EXPECT_EQ(code, 42u);
  EXPECT_EQ(text, "server text");
  EXPECT_TRUE(m.body.empty());
  EXPECT_EQ(m.header.size, 0u);
}

// The body is 4 + 8 = 12 bytes. A pop that looked for two lengths here, as for other texts, would
// need 16 and eat into the u32 in front. A length of 0 has to end the pop at once, which leaves 4.
TEST(AsioMessage, EmptyStringPopTakesOnlyItsEightBytes) {
  Msg m(3);
  m.push(uint32_t{5});
  m.pushString("");
  std::string text = "unchanged";
  ASSERT_TRUE(m.popString(text));
  EXPECT_EQ(text, "");
  EXPECT_EQ(m.size(), 4u);
}

// One byte and two bytes make a body of 3, too short for a u32, a u64 or the length of anything.
// Each target holds a value of its own beforehand, which shows that a failed pop writes nothing.
TEST(AsioMessage, ShortBodiesLeaveTargetsAndBodyAlone) {
  Msg m(1);
  m.push(uint8_t{1});
  m.push(uint16_t{2});
  uint64_t u64 = 99;
  uint32_t u32 = 99;
  std::string text = "keep";
  std::vector<uint8_t> vec = bytes({5});
  std::vector<std::u16string> list = {u"keep"};
  EXPECT_FALSE(m.pop(u64));
  EXPECT_FALSE(m.pop(u32));
  EXPECT_FALSE(m.popString(text));
  EXPECT_FALSE(m.popBytes(vec));
  EXPECT_FALSE(m.popWideStrings(list));
  EXPECT_EQ(u64, 99u);
  EXPECT_EQ(u32, 99u);
  EXPECT_EQ(text, "keep");
  EXPECT_EQ(vec, bytes({5}));
  EXPECT_EQ(list.size(), 1u);
  EXPECT_EQ(m.size(), 3u);

  // A length larger than the body (as a hostile peer might announce) is
  // refused without touching anything.
  Msg lying(5024);
  // This count claims 2^40 bytes with nothing in front of it. A refused pop puts nothing out of
  // place, so the three calls below all meet the same count, once as bytes, once as text and once
  // as a list.
  lying.push(uint64_t{1} << 40);
  EXPECT_FALSE(lying.popBytes(vec));
  EXPECT_FALSE(lying.popString(text));
  EXPECT_FALSE(lying.popWideStrings(list));
  EXPECT_EQ(lying.size(), 8u);
}

TEST(AsioMessage, TextWhoseTwoLengthsDifferIsRefused) {
  struct Case {
    const char* what;
    uint64_t outer;
  } cases[] = {{"outer length shorter", 2}, {"outer length longer", 4}};
  for (const auto& c : cases) {
    Msg m(3);
    // Writes "abc" and its inner length 3. The outer length pushed next, 2 or 4, takes the place
    // of the second 3 that pushString would have written.
    m.pushBytes("abc", 3);
    m.push(c.outer);
    std::string text = "keep";
    testing::internal::CaptureStderr();
    EXPECT_FALSE(m.popString(text)) << c.what;
    EXPECT_NE(testing::internal::GetCapturedStderr().find("a text of 3 bytes says it has"), std::string::npos)
        << c.what;
    EXPECT_EQ(text, "keep") << c.what;
    // All 19 bytes are still there: a pop that has already looked at both lengths must give them
    // back when it refuses the text.
    EXPECT_EQ(m.size(), 3u + 8 + 8) << c.what;
  }
}

TEST(AsioMessage, StringListComesBackLastPushedFirst) {
  Msg m(5024);
  m.pushString("first");
  m.pushString("zwei \xC3\xA4 \xF0\x9F\x8E\xA5");  // beyond U+FFFF: a surrogate pair
  // The count goes on last, because the list pop reads it first to know how many texts to take
  // off.
  m.push(uint64_t{2});
  std::vector<std::u16string> list;
  ASSERT_TRUE(m.popWideStrings(list));
  ASSERT_EQ(list.size(), 2u);
  // Index 0 is the text pushed last. Its UTF-8 bytes have become UTF-16, where the final character
  // takes two units.
  EXPECT_EQ(list[0], u"zwei \u00E4 \U0001F3A5");
  EXPECT_EQ(list[1], u"first");
  EXPECT_TRUE(m.body.empty());
}

// The high byte 0x12 becomes 0xED with the first key, and swapping its halves gives 0xDE. The low
// byte 0x34 is untouched by the first key, swaps to 0x43, and the second key turns it into 0xBC.
// The two masks pick which halves take part in the swap, here all of them.
TEST(AsioValidation, TransformXorsSwapsNibblesAndXorsAgain) {
  asioValidationKeys keys{0xFF00000000000000ull, 0x00000000000000FFull, 0xF0F0F0F0F0F0F0F0ull,
                          0x0F0F0F0F0F0F0F0Full};
  // 0x12... ^ A = 0xED..., nibble swap per byte, then ^ B on the low byte.
  EXPECT_EQ(asioValidationAnswer(0x1200000000000034ull, keys), 0xDE000000000000BCull);
  // A mask that selects no byte clears it.
  keys = {0, 0, 0x00000000000000F0ull, 0x000000000000000Full};
  // Both keys are 0 and the masks cover the lowest byte only: 0xA5 swaps to 0x5A, and the seven
  // bytes of 0xFF above it come out as 0.
  EXPECT_EQ(asioValidationAnswer(0xFFFFFFFFFFFFFFA5ull, keys), 0x5Aull);
  // The defaults live in the settings and give a different answer per challenge.
  asioValidationKeys fromSettings = asioValidationKeysFromSettings();
  EXPECT_NE(fromSettings.xorA, 0u);
  EXPECT_NE(asioValidationAnswer(1, fromSettings), asioValidationAnswer(2, fromSettings));
}

// The id of a context is what matches a reply to its waiter, so two contexts in use at once may
// not share one. A released context keeps its id and is handed out again before a new one is made.
TEST(AsioWaitContexts, FirstIsZeroAndReleasedOnesAreReusedFirst) {
  hlvAsioClient client;  // never connected: the contexts need no peer
  asioWaitContext* a = client.acquireWaitContext();
  asioWaitContext* b = client.acquireWaitContext();
  EXPECT_EQ(a->notifyId(), 0u);
  EXPECT_EQ(b->notifyId(), 1u);
  client.releaseWaitContext(a);
  asioWaitContext* again = client.acquireWaitContext();
  EXPECT_EQ(again, a);
  EXPECT_EQ(again->notifyId(), 0u);
  // Ids 0 and 1 are both in use again at this point, so a third context has to be made.
  EXPECT_EQ(client.acquireWaitContext()->notifyId(), 2u);
  EXPECT_EQ(client.contextCount(), 3u);
  // Nobody is waiting under id 7, so a reply for it is not taken.
  EXPECT_FALSE(client.deliverReply(7, std::make_shared<Msg>(5006)));
  // Id 1 belongs to b, which was not released, so the reply has a taker even though no thread is
  // blocked on it yet.
  EXPECT_TRUE(client.deliverReply(1, std::make_shared<Msg>(5006)));
}

// None of these calls may wait for a connection that isn't there. Each shows failure in its own
// way: false, an empty reply text, or, for a transfer, false with the cause in the report.
TEST(AsioWaitContexts, OperationsFailAtOnceWhenNotReady) {
  hlvAsioClient client;
  uint64_t delays = 0;
  hlvFileQueue names;
  std::string report;
  EXPECT_FALSE(client.post(1, "x"));
  EXPECT_EQ(client.request(1, "x"), "");
  EXPECT_FALSE(client.requestApproval(ASIO_MSG_UPLOAD_APPROVAL, "uid", delays));
  EXPECT_FALSE(client.serverFileList("t", u"folder", names));
  EXPECT_FALSE(client.downloadFile(u"a", u"/tmp/never-written", 3, "{}", "t", report, 1024));
  EXPECT_NE(report.find("\"error\": \"serverNotConnected\""), std::string::npos) << report;
}

TEST(AsioLocalPath, ServerNamesStayBelowTheTargetFolder) {
  struct Case {
    std::u16string name;
    const char16_t* expected;  // null: refused
  };
  // Both slashes separate folders, and doubled ones collapse. Any ".." or "." part is refused,
  // even in "frames\..\x", which would still end up below the folder; nothing is resolved and then
  // judged. The last name gives its length because the zero inside it would otherwise end the text
  // after "a".
  const Case cases[] = {
      {u"frames/f_0001.exr", u"/dl/frames/f_0001.exr"},
      {u"frames\\sub\\a.exr", u"/dl/frames/sub/a.exr"},
      {u"a//b", u"/dl/a/b"},
      {u"../escape", nullptr},
      {u"frames/../../escape", nullptr},
      {u"frames\\..\\x", nullptr},
      {u"./x", nullptr},
      {u"/etc/passwd", nullptr},
      {u"\\\\server\\share", nullptr},
      {u"C:\\Windows", nullptr},
      {u"", nullptr},
      {u"/", nullptr},
      {std::u16string(u"a\0b", 3), nullptr},
  };
  for (const auto& c : cases) {
    std::u16string out = u"untouched";
    // The target folder ends in a slash here, yet the expected paths have just one at the joint.
    bool ok = asioLocalPathBelow(u"/dl/", c.name, out);
    EXPECT_EQ(ok, c.expected != nullptr);
    EXPECT_EQ(out, c.expected ? std::u16string(c.expected) : u"untouched");
  }
}

}  // namespace
