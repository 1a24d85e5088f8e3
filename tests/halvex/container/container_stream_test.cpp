// The version-5 stream: round trips of every type, golden bytes, and the
// decoder against hostile input.

#include <cmath>
#include <functional>

#include "container_fixture.h"
#include "halvex/container/stream_view.h"
#include "halvex/core/list.h"
#include "halvex/core/settings.h"

namespace {

// Checks the container stream from both ends: containers are encoded, decoded and compared, and
// hand-built bytes are fed to the decoder. A stream is a 12-byte header in host order (version,
// slot count, total length), then big-endian records of id, length and value, then four 0xFF
// bytes. makeEveryType() fills one container with the slots below for the round trips and
// truncations, while hostileStreams() supplies broken input that the decoder, the table view and
// the leaving decoder all have to refuse. An id holds the type in its upper 16 bits and the slot
// in its lower ones, so slot 7 as text is 0x70007.
enum Slot : uint32_t {
  kInt32 = HLV_OID(HLV_TYPE_INT32, 0),
  kUint32 = HLV_OID(HLV_TYPE_UINT32, 1),
  kInt16 = HLV_OID(HLV_TYPE_INT16, 2),
  kUint16 = HLV_OID(HLV_TYPE_UINT16, 3),
  kInt8 = HLV_OID(HLV_TYPE_INT8, 4),
  kUint8 = HLV_OID(HLV_TYPE_UINT8, 5),
  kBinary = HLV_OID(HLV_TYPE_BINARY, 6),
  kText = HLV_OID(HLV_TYPE_STRING, 7),
  kNan = HLV_OID(HLV_TYPE_DOUBLE, 8),
  kPointer = HLV_OID(HLV_TYPE_POINTER, 9),
  kU64 = HLV_OID(HLV_TYPE_UINT64, 10),
  kArray = HLV_OID(HLV_TYPE_ARRAY, 11),
  kMinusZero = HLV_OID(HLV_TYPE_DOUBLE, 12),
  kEmptyText = HLV_OID(HLV_TYPE_STRING, 13),
  kUnsetText = HLV_OID(HLV_TYPE_STRING, 14),
  kNested = HLV_OID(HLV_TYPE_BINARY, 15),
  kTable = HLV_OID(HLV_TYPE_BINARY, 16),
  kUnsetU32 = HLV_OID(HLV_TYPE_UINT32, 17),
};
constexpr uint32_t kSlots = 20;  // 18 and 19 stay undeclared
// Slot 0 of the small holder containers that the table view tests build; it is unrelated to
// kTable.
constexpr HLV_CONTAINER_OID kTableOid = HLV_OID(HLV_TYPE_BINARY, 0);

// A two-slot container whose number and text both follow from n, so a test can recognise an item
// by either one.
ContainerPtr makeItem(uint32_t n) {
  ContainerPtr item(hlvContainerCreate(2));
  hlvContainerDeclare(item.get(), 0x10000);
  hlvContainerDeclare(item.get(), 0x70001);
  hlvContainerSet(item.get(), 0x10000, n);
  hlvContainerSet(item.get(), 0x70001, ("item " + std::to_string(n)).c_str());
  return item;
}

// Builds the same content on each call, which the tests that compare the streams of two separate
// calls depend on. kUnsetText and kUnsetU32 are declared but deliberately get no value.
ContainerPtr makeEveryType() {
  ContainerPtr c(hlvContainerCreateName("EVERY_TYPE", kSlots));
  for (uint32_t oid : {kInt32, kUint32, kInt16, kUint16, kInt8, kUint8, kBinary, kText, kNan, kPointer,
                       kU64, kArray, kMinusZero, kEmptyText, kUnsetText, kNested, kTable, kUnsetU32})
    EXPECT_TRUE(hlvContainerDeclareName(c.get(), "field", 0x10, oid)) << std::hex << oid;
  // Static, so the address stored in kPointer stays valid after the function returns.
  static int local = 0;
  hlvContainerSet(c.get(), kInt32, -5);
  hlvContainerSet(c.get(), kUint32, 0xFFFFFFFFu);
  hlvContainerSet(c.get(), kInt16, -2);
  hlvContainerSet(c.get(), kUint16, 0xBEEF);
  hlvContainerSet(c.get(), kInt8, -1);
  hlvContainerSet(c.get(), kUint8, 200);
  // Holds a zero byte and a 0xFF, so code that treats it as text or stops at zero would lose part
  // of it. sizeof gives 4, with no terminator added.
  const char binary[] = {'a', 0, 'b', '\xff'};
  hlvContainerBinarySet(c.get(), kBinary, binary, sizeof binary);
  hlvContainerSet(c.get(), kText, "h\xc3\xa9llo");
  hlvContainerSetDouble(c.get(), kNan, std::nan(""));
  hlvContainerSet(c.get(), kPointer, static_cast<const void*>(&local));
  hlvContainerSetUint64(c.get(), kU64, 0x8000000000000001ull);
  // This list is destroyed when the function returns, yet both items are found after the round
  // trip, so the array object does not depend on the caller's list.
  ListPtr items(hlvContainerListCreate());
  hlvListAdd(items.get(), makeItem(1).release());
  hlvListAdd(items.get(), makeItem(2).release());
  EXPECT_TRUE(hlvContainerSet(c.get(), kArray, static_cast<const void*>(items.get())));
  hlvContainerSetDouble(c.get(), kMinusZero, -0.0);
  // An empty text counts as set, unlike kUnsetText, and the stream has to keep the two apart.
  hlvContainerSet(c.get(), kEmptyText, "");
  ContainerPtr nested = makeItem(7);
  // Stores the nested container in a binary object, from which hlvContainerBinaryGetCon builds a
  // container again.
  EXPECT_TRUE(hlvContainerBinarySetCon(c.get(), kNested, nested.get()));
  ListPtr table(hlvContainerListCreate());
  for (uint32_t n = 10; n < 13; ++n) hlvListAdd(table.get(), makeItem(n).release());
  EXPECT_TRUE(hlvContainerBinaryTableSet(c.get(), kTable, table.get()));
  return c;
}

uint32_t itemNumber(HLV_CONTAINER* item) { return hlvContainerInternalGetUint(item, 0x10000); }

TEST(ContainerStream, EveryTypeSurvivesARoundTrip) {
  ContainerPtr original = makeEveryType();
  std::vector<uint8_t> bytes = streamOf(original.get());
  ASSERT_FALSE(bytes.empty());
  ContainerPtr back(hlvContainerFromStreamBuf(bytes.data(), bytes.size()));
  ASSERT_TRUE(back);

  HLV_CONTAINER* c = back.get();
  EXPECT_EQ(hlvContainerName(c), nullptr) << "layout names stay in memory";
  EXPECT_EQ(hlvContainerSlotCount(c), kSlots);
  HLV_CONTAINER_SLOT_INFO info;
  // Slot 7 is kText. It was declared with the name "field" and the flags 0x10, and neither comes
  // back from the stream.
  ASSERT_TRUE(hlvContainerSlotInfo(c, 7, &info));
  EXPECT_EQ(info.name, nullptr);
  EXPECT_EQ(info.flags, 0u);
  ASSERT_TRUE(hlvContainerSlotInfo(c, 18, &info));
  EXPECT_FALSE(info.declared);

  EXPECT_EQ(static_cast<int32_t>(hlvContainerInternalGetUint(c, kInt32)), -5);
  EXPECT_EQ(hlvContainerInternalGetUint(c, kUint32), 0xFFFFFFFFu);
  // -2 is 0xFFFE in 16 bits; read as 32 bits the sign fills the upper half and gives 0xFFFFFFFE.
  EXPECT_EQ(hlvContainerInternalGetUint(c, kInt16), 0xFFFFFFFEu) << "sign-extended two's complement";
  EXPECT_EQ(hlvContainerInternalGetUint(c, kUint16), 0xBEEFu);
  EXPECT_EQ(hlvContainerInternalGetUint(c, kInt8), 0xFFFFFFFFu);
  EXPECT_EQ(hlvContainerInternalGetUint(c, kUint8), 200u);
  size_t length = 0;
  const void* binary = hlvContainerBinaryGet(c, kBinary, &length);
  ASSERT_EQ(length, 4u);
  EXPECT_EQ(std::memcmp(binary, "a\0b\xff", 4), 0);
  EXPECT_STREQ(hlvContainerInternalGetStr(c, kText), "h\xc3\xa9llo");
  EXPECT_TRUE(std::isnan(hlvContainerGetDouble(c, kNan)));
  double minusZero = hlvContainerGetDouble(c, kMinusZero);
  EXPECT_EQ(minusZero, 0.0);
  // -0.0 compares equal to 0.0, so the check above would pass even if the sign were lost.
  EXPECT_TRUE(std::signbit(minusZero));
  EXPECT_EQ(hlvContainerGetUint64(c, kU64), 0x8000000000000001ull);
  EXPECT_EQ(hlvContainerGet(c, kPointer), 0u) << "a local pointer means nothing elsewhere";

  // The list still belongs to the container, so it is not put into a ListPtr, which would free it
  // twice.
  auto* array = reinterpret_cast<HLV_LIST*>(hlvContainerGet(c, kArray));
  ASSERT_NE(array, nullptr);
  ASSERT_EQ(hlvListCount(array), 2u);
  EXPECT_TRUE(hlvContainerListFindStr(array, 0x70001, "ITEM 2", 0));

  EXPECT_TRUE(hlvContainerIsSet(c, kEmptyText));
  EXPECT_STREQ(hlvContainerInternalGetStr(c, kEmptyText), "");
  EXPECT_FALSE(hlvContainerIsSet(c, kUnsetText));
  EXPECT_EQ(hlvContainerInternalGetStr(c, kUnsetText), nullptr);
  EXPECT_FALSE(hlvContainerIsSet(c, kUnsetU32));
  EXPECT_TRUE(hlvContainerSet(c, kUnsetU32, 3)) << "an unset object comes back declared";

  // Unlike the array, this is a new container that the caller owns, and the same goes for the
  // table list below.
  ContainerPtr nested(hlvContainerBinaryGetCon(c, kNested));
  ASSERT_TRUE(nested);
  EXPECT_EQ(itemNumber(nested.get()), 7u);
  ListPtr table(hlvContainerBinaryTableGet(c, kTable));
  ASSERT_TRUE(table);
  ASSERT_EQ(hlvListCount(table.get()), 3u);
  EXPECT_EQ(itemNumber(static_cast<HLV_CONTAINER*>(hlvListPeekHead(table.get()))), 10u);
}

TEST(ContainerStream, ReencodingADecodedStreamGivesTheSameBytes) {
  ContainerPtr original = makeEveryType();
  std::vector<uint8_t> first = streamOf(original.get());
  ContainerPtr back(hlvContainerFromStreamBuf(first.data(), first.size()));
  ASSERT_TRUE(back);
  // The decoded container has lost its names, its flags and its pointer value, so equal bytes also
  // show that none of these is written to the stream.
  EXPECT_EQ(streamOf(back.get()), first);
}

TEST(ContainerStream, GoldenBytesOfAThreeObjectContainer) {
  Bytes records;
  // Each record is a 4-byte id, a 4-byte length and the value. A length of 0xFFFFFFFF stands for
  // an unset object and has no value after it.
  records.raw({0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0x01, 0x02, 0x03, 0x04});  // u32
  records.raw({0x00, 0x07, 0x00, 0x01, 0x00, 0x00, 0x00, 0x02, 'a', 'b'});              // string
  records.raw({0x00, 0x06, 0x00, 0x02, 0xFF, 0xFF, 0xFF, 0xFF});                        // unset binary
  Bytes golden;
  // 12 bytes of header, records of 12, 10 and 8 bytes, and 4 for the end marker make 46.
  golden.host32(5).host32(3).host32(46).append(records.data()).raw({0xFF, 0xFF, 0xFF, 0xFF});
  ASSERT_EQ(golden.size(), 46u);

  ContainerPtr c(hlvContainerCreate(3));
  hlvContainerDeclare(c.get(), 0x10000);
  hlvContainerDeclare(c.get(), 0x70001);
  hlvContainerDeclare(c.get(), 0x60002);
  hlvContainerSet(c.get(), 0x10000, 0x01020304);
  hlvContainerSet(c.get(), 0x70001, "ab");
  EXPECT_EQ(streamOf(c.get()), golden.data());

  ContainerPtr back(hlvContainerFromStreamBuf(golden.data().data(), golden.size()));
  ASSERT_TRUE(back);
  EXPECT_EQ(hlvContainerInternalGetUint(back.get(), 0x10000), 0x01020304u);
  EXPECT_STREQ(hlvContainerInternalGetStr(back.get(), 0x70001), "ab");
  EXPECT_FALSE(hlvContainerIsSet(back.get(), 0x60002));
  // The record of an unset object still declares its slot, so it can be set after decoding.
  EXPECT_TRUE(hlvContainerBinarySet(back.get(), 0x60002, "x", 1));
}

// One u32 record 0x10000 = 1 in a 2-slot container, for mutation.
std::vector<uint8_t> smallRecords() {
  // The record takes 12 bytes, so makeStream() around it gives 28. The totals of 29, 26 and 12 in
  // the hostile cases are chosen against that size.
  Bytes r;
  r.big32(0x10000).big32(4).big32(1);
  return r.data();
}

// Overwrites a header word in place: version at 0, slot count at 4, total length at 8. The buffer
// must already reach at + 4 bytes.
void setHost32(std::vector<uint8_t>& b, size_t at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); }

// A stream holding arrays of containers nested depth levels deep.
std::vector<uint8_t> nestedArrays(uint32_t depth) {
  // Starts from a plain container, so a depth of 0 holds no array. Each level puts the previous
  // stream into a one-item list (count, item length, item), that list into an array record, and
  // the record into a new stream, which adds 32 bytes. A depth of 16 thus gives 28 + 16 * 32 = 540
  // bytes.
  std::vector<uint8_t> inner = makeStream(1, smallRecords());
  for (uint32_t level = 0; level < depth; ++level) {
    Bytes list;
    list.big32(1).big32(static_cast<uint32_t>(inner.size())).append(inner);
    Bytes record;
    record.big32(HLV_OID(HLV_TYPE_ARRAY, 0)).big32(static_cast<uint32_t>(list.size())).append(list.data());
    inner = makeStream(1, record.data());
  }
  return inner;
}

// The bytes come from a function, so each test that runs a case gets a fresh stream and can report
// it by its label.
struct HostileCase {
  const char* what;
  std::function<std::vector<uint8_t>()> bytes;
};

// Apart from the fault it names, a case is kept consistent, since makeStream() or setHost32()
// corrects the total length. Otherwise the length check could refuse it first and the intended
// check would go untested. With the early end marker, for instance, the total is raised to include
// the four added bytes, so the refusal has to come from what follows the first marker.
std::vector<HostileCase> hostileStreams() {
  // Some cases sit right at a bound. A text length of 5 with one byte of text reaches exactly to
  // the end of the buffer, but only by swallowing the 4-byte end marker. Slot 2 is the first one
  // outside a count of 2. The 28-byte arrays hold a count, an item length and 20 bytes: a length
  // of 64 runs past them, and a length of 20 fits but leads to a version word of 0.
  return {
      {"wrong version", [] { auto b = makeStream(2, smallRecords()); setHost32(b, 0, 4); return b; }},
      {"zero slots", [] { auto b = makeStream(2, smallRecords()); setHost32(b, 4, 0); return b; }},
      {"slot count above 0xFFFE", [] { auto b = makeStream(2, smallRecords()); setHost32(b, 4, 0xFFFF); return b; }},
      {"total longer than the buffer", [] { auto b = makeStream(2, smallRecords()); setHost32(b, 8, 29); return b; }},
      {"total shorter than a header", [] { auto b = makeStream(2, smallRecords()); setHost32(b, 8, 12); return b; }},
      {"total cuts the end marker", [] { auto b = makeStream(2, smallRecords()); setHost32(b, 8, 26); return b; }},
      {"type above 11", [] { Bytes r; r.big32(0xC0000).big32(4).big32(1); return makeStream(2, r.data()); }},
      {"slot outside the count", [] { Bytes r; r.big32(0x10002).big32(4).big32(1); return makeStream(2, r.data()); }},
      {"value past the end", [] { Bytes r; r.big32(0x70000).big32(100).raw({'a'}); return makeStream(2, r.data()); }},
      {"value length just past the end", [] { Bytes r; r.big32(0x70000).big32(5).raw({'a'}); return makeStream(2, r.data()); }},
      {"u32 of width 2", [] { Bytes r; r.big32(0x10000).big32(2).raw({0, 1}); return makeStream(2, r.data()); }},
      {"double of width 4", [] { Bytes r; r.big32(0x80000).big32(4).big32(1); return makeStream(2, r.data()); }},
      {"record header cut short", [] { Bytes r; r.big32(0x10000).raw({0, 0}); return makeStream(2, r.data()); }},
      {"end marker too early", [] { auto b = makeStream(2, smallRecords()); b.insert(b.end() - 4, {0xFF, 0xFF, 0xFF, 0xFF}); setHost32(b, 8, static_cast<uint32_t>(b.size())); return b; }},
      {"array count that cannot fit", [] { Bytes r; r.big32(0xB0000).big32(8).big32(0x10000000).big32(0); return makeStream(1, r.data()); }},
      {"array item longer than the array", [] { Bytes r; r.big32(0xB0000).big32(28).big32(1).big32(64).big32(0).big32(0).big32(0).big32(0).big32(0); return makeStream(1, r.data()); }},
      {"array item that is no stream", [] { Bytes r; r.big32(0xB0000).big32(28).big32(1).big32(20).big32(0).big32(0).big32(0).big32(0).big32(0); return makeStream(1, r.data()); }},
      {"arrays nested too deep", [] { return nestedArrays(17); }},
  };
}

TEST(ContainerStream, DecoderRefusesHostileBytes) {
  for (const HostileCase& c : hostileStreams()) {
    // The vector has exactly the size of the stream, so a read beyond it can be caught by the
    // address sanitizer.
    std::vector<uint8_t> bytes = c.bytes();
    ContainerPtr decoded(hlvContainerFromStreamBuf(bytes.data(), bytes.size()));
    EXPECT_FALSE(decoded) << c.what;
  }
}

TEST(ContainerStream, NestingAtTheLimitIsAcceptedBothWays) {
  // Sixteen levels are the most that is accepted; the hostile case with seventeen is refused.
  std::vector<uint8_t> deepest = nestedArrays(16);
  ContainerPtr decoded(hlvContainerFromStreamBuf(deepest.data(), deepest.size()));
  ASSERT_TRUE(decoded);
  EXPECT_EQ(streamOf(decoded.get()), deepest);

  // One level more cannot be written either, so the encoder never makes
  // what the decoder refuses.
  ContainerPtr outer(hlvContainerCreate(1));
  hlvContainerDeclare(outer.get(), HLV_OID(HLV_TYPE_ARRAY, 0));
  ListPtr list(hlvContainerListCreate());
  // release() passes the container to the list, which frees it from now on. Keeping it in decoded
  // as well would free it twice.
  hlvListAdd(list.get(), decoded.release());
  hlvContainerSet(outer.get(), HLV_OID(HLV_TYPE_ARRAY, 0), static_cast<const void*>(list.get()));
  size_t length = 0;
  // The outer array adds a seventeenth level, so the encoder gives null and there is no stream to
  // free.
  EXPECT_EQ(hlvContainerStreamCreate(outer.get(), &length), nullptr);
}

TEST(ContainerStream, EveryTruncationOfAValidStreamIsRefused) {
  ContainerPtr original = makeEveryType();
  std::vector<uint8_t> bytes = streamOf(original.get());
  // Stops one byte short of the full size, so the complete stream, which is valid, is never among
  // the cuts.
  for (size_t cut = 0; cut < bytes.size(); ++cut) {
    std::vector<uint8_t> prefix(bytes.begin(), bytes.begin() + cut);  // exact size: ASan sees any over-read
    ContainerPtr decoded(hlvContainerFromStreamBuf(prefix.data(), prefix.size()));
    ASSERT_FALSE(decoded) << "cut at " << cut;
    // A header and an end marker need 16 bytes. A shorter prefix could not be a stream whatever
    // its total said, and below 12 bytes the total word itself would be incomplete.
    if (cut >= 16) {
      // With the total length agreeing, the records themselves are cut:
      // only the sanitizers judge this one (no read past the buffer).
      setHost32(prefix, 8, static_cast<uint32_t>(cut));
      ContainerPtr parsed(hlvContainerFromStreamBuf(prefix.data(), prefix.size()));
    }
  }
}

// A second record for the same slot is not an error: it replaces the value the first one gave.
TEST(ContainerStream, DuplicateIdKeepsTheLastValue) {
  Bytes r;
  r.big32(0x70000).big32(3).raw({'o', 'n', 'e'});
  r.big32(0x70000).big32(3).raw({'t', 'w', 'o'});
  std::vector<uint8_t> bytes = makeStream(1, r.data());
  ContainerPtr c(hlvContainerFromStreamBuf(bytes.data(), bytes.size()));
  ASSERT_TRUE(c);
  EXPECT_STREQ(hlvContainerInternalGetStr(c.get(), 0x70000), "two");
}

TEST(ContainerStream, StreamLimitBoundsBothSides) {
  ContainerPtr c(hlvContainerCreate(1));
  hlvContainerDeclare(c.get(), 0x70000);
  hlvContainerSet(c.get(), 0x70000, std::string(100, 'x').c_str());
  std::vector<uint8_t> bytes = streamOf(c.get());
  // 16 bytes for header and end marker, 8 for the record's id and length, and 100 of text make
  // 124, well above the limit of 64 set next. The stream is made before that, because under the
  // limit the encoder would refuse.
  ASSERT_EQ(bytes.size(), 124u);

  hlvSettingOverride(HLV_SETTING_CONTAINER_STREAM_LIMIT, "64");
  ContainerPtr decoded(hlvContainerFromStreamBuf(bytes.data(), bytes.size()));
  size_t length = 0;
  uint8_t* encoded = hlvContainerStreamCreate(c.get(), &length);
  // The override is lifted before the results are checked, so the tests that follow run with the
  // usual limit again.
  hlvSettingOverride(HLV_SETTING_CONTAINER_STREAM_LIMIT, nullptr);
  EXPECT_FALSE(decoded);
  EXPECT_EQ(encoded, nullptr);
}

TEST(ContainerStream, ExtractStreamNamesTheRecordAndToleratesTrailingBytes) {
  ContainerPtr item = makeItem(4);
  std::vector<uint8_t> bytes = streamOf(item.get());
  bytes.push_back(0xAA);  // a network buffer may be larger than its stream
  // The total in the header decides where the stream ends, so the extra byte is ignored. The
  // stream carries no name, so the caller supplies one.
  ContainerPtr c(hlvContainerExtractStream(bytes.data(), bytes.size(), "ITEM"));
  ASSERT_TRUE(c);
  EXPECT_STREQ(hlvContainerName(c.get()), "ITEM");
  EXPECT_EQ(itemNumber(c.get()), 4u);
  EXPECT_EQ(hlvContainerFromStreamBuf(nullptr, 10), nullptr);
  EXPECT_EQ(hlvContainerFromStreamBuf(bytes.data(), 0), nullptr);
}

TEST(ContainerStream, SharedStreamHoldsTheSameBytes) {
  ContainerPtr item = makeItem(9);
  size_t length = 0;
  std::shared_ptr<uint8_t[]> shared = hlvContainerStreamShared(item.get(), &length);
  ASSERT_TRUE(shared);
  // The array pointer does not know its own size, so length is the only way to find the end. It
  // frees itself, whereas streamOf() has to hand its buffer back.
  EXPECT_EQ(std::vector<uint8_t>(shared.get(), shared.get() + length), streamOf(item.get()));
}

// A list stream of the given item streams, as a container table holds it.
std::vector<uint8_t> tableOf(const std::vector<std::vector<uint8_t>>& items) {
  // A big-endian count, then each item as a big-endian length and its stream. This is the same
  // form that nestedArrays() writes as an array value.
  Bytes b;
  b.big32(static_cast<uint32_t>(items.size()));
  for (const std::vector<uint8_t>& item : items) b.big32(static_cast<uint32_t>(item.size())).append(item);
  return b.data();
}

// An empty table leaves the object declared but unset. The number in slot 1 is there for the check
// on an object that is not binary.
ContainerPtr holderOf(const std::vector<uint8_t>& table) {
  ContainerPtr holder(hlvContainerCreate(2));
  hlvContainerDeclare(holder.get(), kTableOid);
  hlvContainerDeclare(holder.get(), 0x10001);
  if (!table.empty()) {
    EXPECT_TRUE(hlvContainerBinarySet(holder.get(), kTableOid, table.data(), table.size()));
  }
  return holder;
}

std::vector<HLV_TABLE_ITEM> viewOf(HLV_CONTAINER* holder, bool* viewed) {
  // The order here sets the order of the results: text[0] belongs to 0x70001 and text[1] to
  // 0x70003.
  const HLV_CONTAINER_OID texts[] = {0x70001, 0x70003};
  std::vector<HLV_TABLE_ITEM> items;
  *viewed = hlvContainerBinaryTableView(holder, kTableOid, texts, 2, &items);
  return items;
}

TEST(ContainerStream, TableViewReadsTheItemsInPlace) {
  // Item 2 holds its text twice (the last wins) and a number where the
  // second text would stand; item 3 is nested as deep as allowed.
  Bytes twice;
  // The second text is five bytes long with a zero in the middle, so only "two" may be seen. The
  // number lies in slot 3, where text 0x70003 is looked for, so the type has to be compared along
  // with the slot.
  twice.big32(0x10000).big32(4).big32(2);
  twice.big32(0x70001).big32(3).raw({'o', 'n', 'e'}).big32(0x70001).big32(5).raw({'t', 'w', 'o', 0, 'x'});
  twice.big32(0x10003).big32(4).big32(9);
  std::vector<uint8_t> table = tableOf({streamOf(makeItem(1).get()), makeStream(4, twice.data()), nestedArrays(16)});
  ContainerPtr holder = holderOf(table);

  bool viewed = false;
  std::vector<HLV_TABLE_ITEM> items = viewOf(holder.get(), &viewed);
  ASSERT_TRUE(viewed);
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].text[0], "item 1");
  EXPECT_EQ(items[1].text[0], "two") << "the last value, cut at its zero byte";
  EXPECT_EQ(items[1].text[1], "") << "a number is no text";
  // The outermost container of item 3 has a single slot with an array in it, so it holds neither
  // text.
  EXPECT_EQ(items[2].text[0], "");
  // The stream pointer and length of an item are enough to decode it on its own, and the decoder
  // agrees with the view on the text.
  ContainerPtr second(hlvContainerFromStreamBuf(items[1].stream, items[1].length));
  ASSERT_TRUE(second);
  EXPECT_EQ(itemNumber(second.get()), 2u);
  EXPECT_STREQ(hlvContainerInternalGetStr(second.get(), 0x70001), "two");
  ListPtr decoded(hlvContainerBinaryTableGet(holder.get(), kTableOid));
  EXPECT_EQ(hlvListCount(decoded.get()), items.size());

  ContainerPtr unset = holderOf({});
  EXPECT_TRUE(viewOf(unset.get(), &viewed).empty());
  // The view reports success with no items here, while hlvContainerBinaryTableGet gives null for
  // an unset object.
  EXPECT_TRUE(viewed) << "an unset table is an empty one";
  std::vector<HLV_TABLE_ITEM> none;
  EXPECT_FALSE(hlvContainerBinaryTableView(holder.get(), 0x10001, nullptr, 0, &none)) << "not a binary object";
}

TEST(ContainerStream, TableViewRefusesWhatTheDecoderRefuses) {
  std::vector<uint8_t> good = streamOf(makeItem(1).get());
  for (const HostileCase& c : hostileStreams()) {
    // The good item comes first, so this also shows that one bad item refuses the whole table and
    // the items before it are not handed out.
    ContainerPtr holder = holderOf(tableOf({good, c.bytes()}));
    // Starts as true, so the false expected below must have been written by the call.
    bool viewed = true;
    EXPECT_TRUE(viewOf(holder.get(), &viewed).empty()) << c.what;
    EXPECT_FALSE(viewed) << c.what;
    ListPtr decoded(hlvContainerBinaryTableGet(holder.get(), kTableOid));
    EXPECT_EQ(hlvListCount(decoded.get()), 0u) << c.what;
  }
  std::vector<uint8_t> table = tableOf({good, good});
  for (size_t cut = 0; cut < table.size(); ++cut) {
    ContainerPtr holder = holderOf(std::vector<uint8_t>(table.begin(), table.begin() + cut));
    bool viewed = true;
    viewOf(holder.get(), &viewed);
    // A cut at 0 leaves the object unset, which counts as an empty table. At any later cut the
    // count is incomplete or promises two items that are no longer both whole, even when the cut
    // falls exactly between them.
    EXPECT_EQ(viewed, cut == 0) << "cut at " << cut;
  }
}

TEST(ContainerStream, LeavingOneBinaryObjectInItsStream) {
  ContainerPtr original = makeEveryType();
  std::vector<uint8_t> bytes = streamOf(original.get());
  // Receives a pointer into the caller's stream and not a copy, so bytes has to outlive every use
  // of it.
  HLV_STREAM_LEFT left;
  ContainerPtr decoded(hlvContainerFromStreamLeaving(bytes.data(), bytes.size(), kBinary, &left));
  ASSERT_TRUE(decoded);
  size_t length = 0;
  const void* kept = hlvContainerBinaryGet(original.get(), kBinary, &length);
  ASSERT_EQ(left.length, length);
  EXPECT_EQ(std::memcmp(left.bytes, kept, length), 0);
  EXPECT_GE(static_cast<const uint8_t*>(left.bytes), bytes.data()) << "the bytes stay in the stream";
  EXPECT_LT(static_cast<const uint8_t*>(left.bytes), bytes.data() + bytes.size());
  // The object left in the stream is unset in the container, while its neighbours are decoded as
  // usual.
  EXPECT_FALSE(hlvContainerIsSet(decoded.get(), kBinary));
  EXPECT_STREQ(hlvContainerInternalGetStr(decoded.get(), kText), "h\xc3\xa9llo");
  ContainerPtr nested(hlvContainerBinaryGetCon(decoded.get(), kNested));
  ASSERT_TRUE(nested);
  EXPECT_EQ(itemNumber(nested.get()), 7u);

  // The last record of the slot decides; an unset or absent object leaves nothing.
  Bytes twice;
  twice.big32(0x60000).big32(3).raw({'o', 'n', 'e'}).big32(0x60000).big32(3).raw({'t', 'w', 'o'});
  std::vector<uint8_t> repeated = makeStream(1, twice.data());
  decoded.reset(hlvContainerFromStreamLeaving(repeated.data(), repeated.size(), 0x60000, &left));
  ASSERT_TRUE(decoded);
  EXPECT_EQ(std::string(static_cast<const char*>(left.bytes), left.length), "two");
  // Slot 18 has no record in this stream. left still points at "two" from the call before, so the
  // null and 0 below show that it is reset.
  decoded.reset(hlvContainerFromStreamLeaving(bytes.data(), bytes.size(), HLV_OID(HLV_TYPE_BINARY, 18), &left));
  ASSERT_TRUE(decoded);
  EXPECT_EQ(left.bytes, nullptr);
  EXPECT_EQ(left.length, 0u);
  // Asking for an object of another type refuses the whole call, although the stream itself is
  // valid.
  EXPECT_EQ(hlvContainerFromStreamLeaving(bytes.data(), bytes.size(), kText, &left), nullptr) << "not binary";
}

TEST(ContainerStream, LeavingRefusesWhatTheDecoderRefuses) {
  HLV_STREAM_LEFT left;
  for (const HostileCase& c : hostileStreams()) {
    std::vector<uint8_t> bytes = c.bytes();
    // 0x60000 is a proper binary id that none of these streams contains, so the refusal has to
    // come from the bytes and not from the id.
    EXPECT_EQ(hlvContainerFromStreamLeaving(bytes.data(), bytes.size(), 0x60000, &left), nullptr) << c.what;
  }
  std::vector<uint8_t> bytes = streamOf(makeEveryType().get());
  // The prefixes keep the original total length, which no longer agrees with their size, and
  // leaving an object out must not relax that check.
  for (size_t cut = 0; cut < bytes.size(); ++cut) {
    std::vector<uint8_t> prefix(bytes.begin(), bytes.begin() + cut);
    EXPECT_EQ(hlvContainerFromStreamLeaving(prefix.data(), prefix.size(), kBinary, &left), nullptr) << cut;
  }
}

// Before, the bytes and after, in turn, are the stream the encoder writes
// with those bytes in the object, wherever the object lies and whatever it
// held before.
TEST(ContainerStream, AroundAnObjectIsItsStreamWithTheBytesLeftOut) {
  struct Case {
    const char* what;
    HLV_CONTAINER_OID oid;
    std::string bytes;
    // Set for the case where the object holds nothing when the stream around it is made, so its
    // record has no value to replace.
    bool clearFirst;
  };
  const Case cases[] = {
      {"an object in the middle, its own bytes unused", kBinary, "other bytes", false},
      {"an object that was unset", kBinary, "set now", true},
      {"no bytes", kBinary, "", false},
      {"an object near the end", kNested, std::string(70000, 'x'), false},
  };
  for (const Case& c : cases) {
    ContainerPtr source = makeEveryType();
    if (c.clearFirst) hlvContainerClear(source.get(), c.oid);
    HLV_STREAM_AROUND around;
    // Only the number of bytes is passed, not the bytes. The total length and the object's own
    // length both lie in the part before, so they have to be worked out from that number in
    // advance.
    ASSERT_TRUE(hlvContainerStreamAround(source.get(), c.oid, c.bytes.size(), &around)) << c.what;
    std::vector<uint8_t> joined = around.before;
    joined.insert(joined.end(), c.bytes.begin(), c.bytes.end());
    joined.insert(joined.end(), around.after.begin(), around.after.end());
    // A second, equal container has the bytes set directly, and its ordinary encoding is the
    // reference. It needs no clearing, because setting replaces whatever the object held.
    ContainerPtr expected = makeEveryType();
    hlvContainerBinarySet(expected.get(), c.oid, c.bytes.data(), c.bytes.size());
    EXPECT_EQ(joined, streamOf(expected.get())) << c.what;
  }
}

TEST(ContainerStream, AroundRefusesWhatIsNoDeclaredBinaryObject) {
  ContainerPtr source = makeEveryType();
  HLV_STREAM_AROUND around;
  // Filled beforehand, so the check below shows that a refusal empties it and leaves no stale
  // bytes to be sent.
  around.before = {1};
  EXPECT_FALSE(hlvContainerStreamAround(source.get(), kText, 4, &around)) << "not binary";
  EXPECT_TRUE(around.before.empty());
  EXPECT_FALSE(hlvContainerStreamAround(source.get(), HLV_OID(HLV_TYPE_BINARY, 18), 4, &around)) << "undeclared";
  // The object is declared and binary, so the size alone is the reason for the refusal. With the
  // header added, the total would not fit its 32-bit word either.
  EXPECT_FALSE(hlvContainerStreamAround(source.get(), kBinary, 0xFFFFFFFFu, &around)) << "beyond the stream limit";
  EXPECT_FALSE(hlvContainerStreamAround(nullptr, kBinary, 4, &around));
}

}  // namespace
