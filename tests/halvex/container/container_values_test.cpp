// Container values: declaration rules, setting and reading, flag words,
// copies, layouts and thread safety.

#include <thread>

#include "container_fixture.h"
#include "halvex/core/alloc.h"
#include "halvex/core/list.h"
#include "halvex/core/store.h"

namespace {

// Slot numbers start at zero and the count must lie between 1 and 0xFFFE. The largest container
// therefore has 0xFFFD as its last slot, which is the one declared at the end. A missing name is
// refused just like a bad count.
TEST(ContainerValues, CreationLimits) {
  EXPECT_EQ(hlvContainerCreate(0), nullptr);
  EXPECT_EQ(hlvContainerCreate(0xFFFF), nullptr);
  EXPECT_EQ(hlvContainerCreateName(nullptr, 3), nullptr);
  EXPECT_EQ(hlvContainerCreateName("X", 0xFFFF), nullptr);
  ContainerPtr biggest(hlvContainerCreate(0xFFFE));
  EXPECT_TRUE(biggest);
  EXPECT_TRUE(hlvContainerDeclare(biggest.get(), HLV_OID(HLV_TYPE_STRING, 0xFFFD)));
}

// An id carries the type in its upper 16 bits and the slot in its lower 16, so 0x10000 is type 1
// (uint32) in slot 0 and 0x70001 is type 7 (string) in slot 1. Most tests below write ids in this
// raw form.
TEST(ContainerValues, DeclarationDecidesWhatMayBeSet) {
  ContainerPtr c(hlvContainerCreate(4));
  EXPECT_FALSE(hlvContainerDeclare(c.get(), HLV_OID(12, 0))) << "type above 11";
  EXPECT_FALSE(hlvContainerDeclare(c.get(), HLV_OID(HLV_TYPE_UINT32, 4))) << "slot outside";
  EXPECT_TRUE(hlvContainerDeclare(c.get(), 0x10000));
  EXPECT_FALSE(hlvContainerSet(c.get(), 0x10001, 5)) << "undeclared slot";
  // 0x00000 names slot 0 too, but with type 0. An id has to match the declaration in both halves,
  // not just in the slot.
  EXPECT_FALSE(hlvContainerSet(c.get(), 0x00000, 5)) << "same slot, other type";
  EXPECT_FALSE(hlvContainerSet(c.get(), 0x10000, "text")) << "a text for a number";
  EXPECT_TRUE(hlvContainerSet(c.get(), 0x10000, 5));

  // Declaring again with the same id keeps the value; another id starts over.
  EXPECT_TRUE(hlvContainerDeclareName(c.get(), "Count", 2, 0x10000));
  // The 5 set before the repeated declaration is still there; only the name was added.
  EXPECT_EQ(hlvContainerInternalGetUint(c.get(), 0x10000), 5u);
  // Slot 0 turns from uint32 into string here. The new string starts unset, and the old id 0x10000
  // no longer matches the slot, so reading through it gives 0 instead of the former 5.
  EXPECT_TRUE(hlvContainerDeclare(c.get(), 0x70000));
  EXPECT_FALSE(hlvContainerIsSet(c.get(), 0x70000));
  EXPECT_EQ(hlvContainerInternalGetUint(c.get(), 0x10000), 0u);

  EXPECT_FALSE(hlvContainerSet(nullptr, 0x10000, 1));
  EXPECT_FALSE(hlvContainerIsSet(nullptr, 0x10000));
  EXPECT_EQ(hlvContainerInternalGetStr(nullptr, 0x70000), nullptr);
}

// Values come in as 64-bit integers, are cut to the slot's width and are read back as uint32.
// Signed types are sign-extended on the way out: 0x18000 in an int16 slot is cut to 0x8000 and
// reads as 0xFFFF8000, while uint16 gives plain 0x8000.
TEST(ContainerValues, IntegersAreCutToTheirWidth) {
  struct Case {
    uint32_t type;
    int64_t in;
    uint32_t asUint;
  };
  const Case cases[] = {
      {HLV_TYPE_INT32, -1, 0xFFFFFFFF},    {HLV_TYPE_UINT32, 0x1FFFFFFFFll, 0xFFFFFFFF},
      {HLV_TYPE_INT16, 0x18000, 0xFFFF8000}, {HLV_TYPE_UINT16, 0x18000, 0x8000},
      {HLV_TYPE_INT8, 0x180, 0xFFFFFF80},  {HLV_TYPE_UINT8, 0x1FF, 0xFF},
  };
  for (const Case& k : cases) {
    ContainerPtr c(hlvContainerCreate(1));
    HLV_CONTAINER_OID oid = HLV_OID(k.type, 0);
    hlvContainerDeclare(c.get(), oid);
    ASSERT_TRUE(hlvContainerSet(c.get(), oid, k.in));
    EXPECT_EQ(hlvContainerInternalGetUint(c.get(), oid), k.asUint) << "type " << k.type;
  }
}

TEST(ContainerValues, TextsAndTheirAbsence) {
  ContainerPtr c(hlvContainerCreate(2));
  hlvContainerDeclare(c.get(), 0x70000);
  hlvContainerDeclare(c.get(), 0x10001);
  EXPECT_EQ(hlvContainerInternalGetStr(c.get(), 0x70000), nullptr);
  std::string text = "copied";
  hlvContainerSet(c.get(), 0x70000, text.c_str());
  // Changing the source after the set shows that the container holds its own copy and not the
  // caller's pointer.
  text[0] = 'X';
  EXPECT_STREQ(hlvContainerInternalGetStr(c.get(), 0x70000), "copied");
  EXPECT_STREQ(reinterpret_cast<const char*>(hlvContainerGet(c.get(), 0x70000)), "copied");
  // An empty text is a value and leaves the slot set; a null pointer unsets it, with the same
  // effect as hlvContainerClear.
  hlvContainerSet(c.get(), 0x70000, "");
  EXPECT_TRUE(hlvContainerIsSet(c.get(), 0x70000));
  hlvContainerSet(c.get(), 0x70000, nullptr);
  EXPECT_FALSE(hlvContainerIsSet(c.get(), 0x70000));
  hlvContainerSet(c.get(), 0x70000, "again");
  EXPECT_TRUE(hlvContainerClear(c.get(), 0x70000));
  EXPECT_EQ(hlvContainerInternalGetStr(c.get(), 0x70000), nullptr);
  // Slot 5 lies outside this container of two slots, so there is nothing to clear.
  EXPECT_FALSE(hlvContainerClear(c.get(), 0x70005));

  // Reading across types is refused (and logged), never reinterpreted.
  hlvContainerSet(c.get(), 0x10001, 7);
  EXPECT_EQ(hlvContainerInternalGetStr(c.get(), 0x10001), nullptr);
  EXPECT_EQ(hlvContainerInternalGetUint(c.get(), 0x70000), 0u);
  // The slot holds 7 as a uint32. The 64-bit and double readers do not widen it; they answer zero,
  // as for any other type mismatch.
  EXPECT_EQ(hlvContainerGetUint64(c.get(), 0x10001), 0u);
  EXPECT_EQ(hlvContainerGetDouble(c.get(), 0x10001), 0.0);
}

TEST(ContainerValues, IncDecWrapAndStartFromZero) {
  ContainerPtr c(hlvContainerCreate(3));
  hlvContainerDeclare(c.get(), 0x50000);
  hlvContainerDeclare(c.get(), 0xA0001);
  hlvContainerDeclare(c.get(), 0x70002);
  // The slot was declared but not set, and counting treats that as zero, so the first increment
  // gives 1.
  EXPECT_TRUE(hlvContainerInc(c.get(), 0x50000));
  EXPECT_EQ(hlvContainerInternalGetUint(c.get(), 0x50000), 1u);
  hlvContainerDec(c.get(), 0x50000);
  // From 1 the first decrement reaches 0 and the second wraps within the 8-bit width to 0xFF, not
  // to 0xFFFFFFFF.
  hlvContainerDec(c.get(), 0x50000);
  EXPECT_EQ(hlvContainerInternalGetUint(c.get(), 0x50000), 0xFFu);
  hlvContainerSetUint64(c.get(), 0xA0001, 0xFFFFFFFFull);
  // The carry must pass bit 31: 0xFFFFFFFF plus one is 0x100000000 in a uint64 slot, where 32-bit
  // arithmetic would give 0.
  hlvContainerInc(c.get(), 0xA0001);
  EXPECT_EQ(hlvContainerGetUint64(c.get(), 0xA0001), 0x100000000ull);
  EXPECT_FALSE(hlvContainerInc(c.get(), 0x70002));
}

TEST(ContainerValues, FlagWordsSetAndClearBitsAndMarkChanges) {
  ContainerPtr c(hlvContainerCreate(2));
  hlvContainerDeclare(c.get(), 0x10000);
  hlvContainerDeclare(c.get(), 0x00001);
  hlvContainerSet(c.get(), 0x10000, 0x1);  // one bit of the mask already set
  // The set above has marked the slot as modified. Clearing the marks first means that a mark seen
  // later can only come from the flag call under test.
  hlvContainerModifiedClear(c.get());

  EXPECT_TRUE(hlvContainerFlagSet2(c.get(), 0x10000, 0x3));
  EXPECT_EQ(hlvContainerInternalGetUint(c.get(), 0x10000), 0x3u) << "both bits, not none";
  EXPECT_TRUE(hlvContainerIsModified(c.get(), 0x10000));

  hlvContainerModifiedClear(c.get());
  // Bit 0x1 is already part of the stored 0x3, so the word stays the same.
  hlvContainerFlagSet2(c.get(), 0x10000, 0x1);
  EXPECT_FALSE(hlvContainerIsModified(c.get(), 0x10000)) << "no change, no mark";

  // The mask 0x6 covers one set bit (0x2) and one unset bit (0x4). Only the first has an effect,
  // leaving 0x3 & ~0x6 = 0x1.
  hlvContainerFlagClear2(c.get(), 0x10000, 0x6);
  EXPECT_EQ(hlvContainerInternalGetUint(c.get(), 0x10000), 0x1u);
  EXPECT_TRUE(hlvContainerIsModified(c.get(), 0x10000));
  hlvContainerFlagSetBool(c.get(), 0x10000, 0x10, 1);
  // One matching bit is enough: only 0x10 of the mask 0x30 is set, yet the answer is true.
  EXPECT_TRUE(hlvContainerIsFlagSet2(c.get(), 0x10000, 0x30));
  hlvContainerFlagSetBool(c.get(), 0x10000, 0x10, 0);
  EXPECT_FALSE(hlvContainerIsFlagSet2(c.get(), 0x10000, 0x30));

  // Other types and ids outside the container change nothing.
  hlvContainerSet(c.get(), 0x00001, 0);
  // Slot 1 is a signed int32, and flag operations accept only the uint32 type here. The zero
  // stored just before makes any stray bit visible in the next check.
  EXPECT_FALSE(hlvContainerFlagSet2(c.get(), 0x00001, 0x1));
  EXPECT_EQ(hlvContainerInternalGetUint(c.get(), 0x00001), 0u);
  EXPECT_FALSE(hlvContainerIsFlagSet2(c.get(), 0x00001, 0xFFFFFFFF));
  EXPECT_FALSE(hlvContainerFlagSet2(c.get(), 0x10009, 0x1));
  EXPECT_FALSE(hlvContainerIsFlagSet2(nullptr, 0x10000, 1));
}

// Every row gets the same three ids, which is what lets two rows be copied onto each other. The
// binary slot is left unset, so tests that need it fill it themselves. The caller owns the
// returned container.
ContainerPtr makeRow(const char* name, uint32_t count) {
  ContainerPtr c(hlvContainerCreateName("ROW", 3));
  hlvContainerDeclareName(c.get(), "Name", 0, 0x70000);
  hlvContainerDeclareName(c.get(), "Count", 0, 0x10001);
  hlvContainerDeclareName(c.get(), "Blob", 0, 0x60002);
  hlvContainerSet(c.get(), 0x70000, name);
  hlvContainerSet(c.get(), 0x10001, count);
  return c;
}

TEST(ContainerValues, CopyMovesValuesAndReportsEquality) {
  ContainerPtr row = makeRow("Alpha", 1);
  ContainerPtr incoming = makeRow("ALPHA", 2);
  hlvContainerBinarySet(incoming.get(), 0x60002, "xy", 2);
  // makeRow sets values and so leaves marks behind. They are removed here so that the checks below
  // see only what the copy marked.
  hlvContainerModifiedClear(row.get());

  // The target comes first, the source second. "Alpha" and "ALPHA" count as equal, so that slot is
  // neither written nor marked, while the count goes from 1 to 2 and is marked.
  EXPECT_TRUE(hlvContainerCopy(row.get(), incoming.get()));
  EXPECT_STREQ(hlvContainerInternalGetStr(row.get(), 0x70000), "Alpha") << "case-only change kept";
  EXPECT_FALSE(hlvContainerIsModified(row.get(), 0x70000));
  EXPECT_EQ(hlvContainerInternalGetUint(row.get(), 0x10001), 2u);
  EXPECT_TRUE(hlvContainerIsModified(row.get(), 0x10001));
  size_t length = 0;
  EXPECT_NE(hlvContainerBinaryGet(row.get(), 0x60002, &length), nullptr);

  hlvContainerClear(incoming.get(), 0x60002);
  EXPECT_TRUE(hlvContainerCopy(row.get(), incoming.get()));
  EXPECT_FALSE(hlvContainerIsSet(row.get(), 0x60002)) << "unset travels too";

  ContainerPtr other(hlvContainerCreate(3));
  hlvContainerDeclare(other.get(), 0x10000);
  EXPECT_FALSE(hlvContainerCopy(row.get(), other.get())) << "different layouts are not equal";
  // Copying a container onto itself is refused, as is a null target.
  EXPECT_FALSE(hlvContainerCopy(row.get(), row.get()));
  EXPECT_FALSE(hlvContainerCopy(nullptr, row.get()));
}

// A copy involves two containers. If each call locked them in argument order, one thread could
// hold a and wait for b while the other held b and waited for a. Many rounds make the two overlap;
// a deadlock would show as a join that does not return.
TEST(ContainerValues, CopyInBothDirectionsAtOnceDoesNotDeadlock) {
  ContainerPtr a = makeRow("a", 1), b = makeRow("b", 2);
  auto copier = [](HLV_CONTAINER* to, HLV_CONTAINER* from) {
    for (int i = 0; i < 20000; ++i) hlvContainerCopy(to, from);
  };
  std::thread one(copier, a.get(), b.get()), two(copier, b.get(), a.get());
  one.join();
  two.join();
}

TEST(ContainerValues, DuplicateIsIndependent) {
  ContainerPtr row = makeRow("Alpha", 1);
  hlvContainerBinarySet(row.get(), 0x60002, "bytes", 5);
  ContainerPtr dup(_hlvContainerDup(row.get()));
  ASSERT_TRUE(dup);
  EXPECT_STREQ(hlvContainerName(dup.get()), "ROW");
  // The original is changed and cleared only after duplicating, so a duplicate sharing its text or
  // bytes with the row would fail the checks below.
  hlvContainerSet(row.get(), 0x70000, "Changed");
  hlvContainerClear(row.get(), 0x60002);
  EXPECT_STREQ(hlvContainerInternalGetStr(dup.get(), 0x70000), "Alpha");
  size_t length = 0;
  const void* bytes = hlvContainerBinaryGet(dup.get(), 0x60002, &length);
  EXPECT_EQ(std::string(static_cast<const char*>(bytes), length), "bytes");
  HLV_CONTAINER_SLOT_INFO info;
  // Slot names are part of the duplicate, not only the values.
  ASSERT_TRUE(hlvContainerSlotInfo(dup.get(), 1, &info));
  EXPECT_STREQ(info.name, "Count");
  EXPECT_EQ(_hlvContainerDup(nullptr), nullptr);
}

TEST(ContainerValues, SizeCountsEveryTypeAtItsWidth) {
  ContainerPtr c(hlvContainerCreate(12));
  // Each type uses its own number as its slot, which gives ids such as 0x60006 and 0x70007 and
  // fills all twelve slots. The numeric slots stay unset and still count at full width.
  for (uint32_t type = 0; type <= HLV_TYPE_LAST; ++type) hlvContainerDeclare(c.get(), HLV_OID(type, type));
  hlvContainerBinarySet(c.get(), 0x60006, "abc", 3);
  hlvContainerSet(c.get(), 0x70007, "hello");
  // 4+4+2+2+1+1 + 3 + 5 + 8 + 0 + 8 + 0
  EXPECT_EQ(hlvContainerSize(c.get()), 38u);
}

// Each entry holds the id, the name and the number that hlvContainerSlotInfo reports as flags, for
// example 64 for Sha1File.
static const HLV_CONTAINER_FIELD kFileFields[] = {
    {HLV_OID(HLV_TYPE_STRING, 0), "Key", 16},        {HLV_OID(HLV_TYPE_STRING, 1), "Sha1File", 64},
    {HLV_OID(HLV_TYPE_BINARY, 2), "PathUtf8", 0},    {HLV_OID(HLV_TYPE_UINT32, 3), "ModTime", 0},
    {HLV_OID(HLV_TYPE_UINT64, 4), "Size", 0},        {HLV_OID(HLV_TYPE_UINT32, 5), "LastAccessTime", 0},
};
static const HLV_CONTAINER_LAYOUT kFileLayout = {"TEST_FILE", 0, kFileFields, std::size(kFileFields)};
// Builds a fresh container on each call and hands it to the caller. Its address also serves as the
// callback from which the name lookup and the in-place update learn the layout.
HLV_CONTAINER* buildFile() { return hlvContainerCreateLayout(&kFileLayout); }

TEST(ContainerValues, LayoutTablesDeclareNamesAndFlags) {
  ContainerPtr c(buildFile());
  ASSERT_TRUE(c);
  EXPECT_EQ(hlvContainerSlotCount(c.get()), 6u);
  HLV_CONTAINER_SLOT_INFO info;
  ASSERT_TRUE(hlvContainerSlotInfo(c.get(), 1, &info));
  EXPECT_EQ(info.oid, 0x70001u);
  EXPECT_STREQ(info.name, "Sha1File");
  EXPECT_EQ(info.flags, 64u);
  EXPECT_FALSE(info.set);
  // The lookup compares the whole id. Slot 5 is a uint32, so 0x10005 finds its name and 0x70005,
  // the same slot as a string, finds none.
  EXPECT_STREQ(hlvContainerLayoutOidName(0x10005, buildFile), "LastAccessTime");
  EXPECT_EQ(hlvContainerLayoutOidName(0x70005, buildFile), nullptr);

  static const HLV_CONTAINER_FIELD bad[] = {{HLV_OID(HLV_TYPE_STRING, 3), "X", 0}};
  static const HLV_CONTAINER_LAYOUT badLayout = {"BAD", 2, bad, 1};
  // A field at slot 3 does not fit a layout that gives 2 as its second member, and the whole
  // creation fails instead of skipping the field.
  EXPECT_EQ(hlvContainerCreateLayout(&badLayout), nullptr);
}

TEST(ContainerValues, UpdateInPlaceKeepsMatchingValues) {
  ContainerPtr old(hlvContainerCreate(3));
  hlvContainerDeclare(old.get(), 0x70000);
  hlvContainerDeclare(old.get(), 0x10001);  // becomes a string in the new layout
  hlvContainerDeclare(old.get(), 0x10002);  // a binary object in the new layout
  hlvContainerSet(old.get(), 0x70000, "key");
  hlvContainerSet(old.get(), 0x10001, 9);
  hlvContainerSet(old.get(), 0x10002, 4);
  // The pointer stays valid while the container takes over the new layout's name and six slots. A
  // value survives only where the id is the same in both layouts: 0x70000 keeps "key", but the 9
  // in slot 1 and the 4 in slot 2 are dropped because their types change.
  ASSERT_TRUE(hlvContainerUpdateConInPlace(old.get(), buildFile));
  EXPECT_STREQ(hlvContainerName(old.get()), "TEST_FILE");
  EXPECT_EQ(hlvContainerSlotCount(old.get()), 6u);
  EXPECT_STREQ(hlvContainerInternalGetStr(old.get(), 0x70000), "key");
  EXPECT_FALSE(hlvContainerIsSet(old.get(), 0x70001));
  EXPECT_FALSE(hlvContainerIsSet(old.get(), 0x60002));
  // Slot 4 did not exist in the old container of three slots, so this set works only if the update
  // has both enlarged and declared it.
  EXPECT_TRUE(hlvContainerSetUint64(old.get(), 0xA0004, 5)) << "new objects are declared";
}

TEST(ContainerValues, WideTextsTravelAsUtf8WithTerminator) {
  ContainerPtr c(hlvContainerCreate(1));
  hlvContainerDeclare(c.get(), 0x60000);
  const char16_t* wide = u"P\u00e4th/\u65e5";
  ASSERT_TRUE(hlvContainerBinarySetWide(c.get(), 0x60000, wide));
  size_t length = 0;
  const char* bytes = static_cast<const char*>(hlvContainerBinaryGet(c.get(), 0x60000, &length));
  // The text takes 1 + 2 + 3 + 3 = 9 bytes in UTF-8, and the stored object includes the
  // terminating zero, hence 10. The explicit length makes the expected string include that zero as
  // well.
  EXPECT_EQ(std::string(bytes, length), std::string("P\xc3\xa4th/\xe6\x97\xa5", 10));
  CStore store;
  EXPECT_EQ(std::u16string(hlvContainerBinaryGetWide(c.get(), 0x60000, &store)), std::u16string(wide));
  EXPECT_FALSE(hlvContainerBinarySetWide(c.get(), 0x60000, nullptr));
  hlvContainerClear(c.get(), 0x60000);
  EXPECT_EQ(hlvContainerBinaryGetWide(c.get(), 0x60000, &store), nullptr);
}

TEST(ContainerValues, CompressedObjectsRoundTripAndRefuseGarbage) {
  ContainerPtr c(hlvContainerCreate(1));
  hlvContainerDeclare(c.get(), 0x60000);
  std::string data(100000, 'z');
  ASSERT_TRUE(hlvContainerCompressSet(c.get(), 0x60000, data.data(), data.size()));
  size_t stored = 0;
  hlvContainerBinaryGet(c.get(), 0x60000, &stored);
  // The stored object is the compressed form, so 100000 equal characters must shrink to under 1000
  // bytes.
  EXPECT_LT(stored, 1000u);
  size_t length = 0;
  char* back = static_cast<char*>(hlvContainerCompressGet(c.get(), 0x60000, &length));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(std::string(back, length), data);
  // One zero byte follows the data but is not counted in length, so text content can be used as a
  // C string.
  EXPECT_EQ(back[length], 0);
  // The inflated buffer belongs to the caller, unlike the pointer from hlvContainerBinaryGet, and
  // is released with hlvFree.
  hlvFree(back);

  // A stored object starts with its inflated size as four bytes, highest first. This one claims 5
  // and follows with seven bytes that are not compressed data. The length 11 is passed explicitly
  // because the object begins with zero bytes.
  hlvContainerBinarySet(c.get(), 0x60000, "\x00\x00\x00\x05garbage", 11);
  EXPECT_EQ(hlvContainerCompressGet(c.get(), 0x60000, &length), nullptr);
  hlvContainerBinarySet(c.get(), 0x60000, "\xff\xff\xff\xff", 4);  // a bomb's claim
  EXPECT_EQ(hlvContainerCompressGet(c.get(), 0x60000, &length), nullptr);
}

TEST(ContainerValues, CompressedObjectsTakeMemoryAsTheyInflate) {
  ContainerPtr holder(hlvContainerCreate(1));
  hlvContainerDeclare(holder.get(), 0x60000);
  // Above the first step of the growing buffer, so that it has to grow.
  std::string data(3 << 20, '\0');
  // The multiplication scatters the index and the cast keeps bits 13 to 20 of the product, which
  // gives varied but repeatable bytes instead of one long run.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>((i * 2654435761u) >> 13);
  ASSERT_TRUE(hlvContainerCompressSet(holder.get(), 0x60000, data.data(), data.size()));
  size_t stored = 0;
  const char* packed = static_cast<const char*>(hlvContainerBinaryGet(holder.get(), 0x60000, &stored));
  // The compressed part without its four size bytes. It has to be copied out now, since the loop
  // below replaces the object in the same slot.
  const std::string body(packed + 4, stored - 4);
  // Builds the size prefix by hand, highest byte first: 3 MiB is 0x00300000 and becomes 00 30 00
  // 00. The braces make a four-character string that may contain zeros.
  auto claim = [](uint32_t size) {
    return std::string{char(size >> 24), char(size >> 16), char(size >> 8), char(size)};
  };
  // The cases combine a size claim with a body. Only a claim equal to the real inflated size
  // succeeds; one byte either way is already refused.
  struct Case {
    const char* what;
    std::string object;
    bool inflates;
  } cases[] = {
      {"the size it inflates to", claim(data.size()) + body, true},
      {"one byte more than it inflates to", claim(data.size() + 1) + body, false},
      {"one byte less than it inflates to", claim(data.size() - 1) + body, false},
      {"cut short", claim(data.size()) + body.substr(0, body.size() / 2), false},
      // 12 bytes that claim 512 MiB once committed that much before failing.
      {"12 bytes claiming 512 MiB", claim(512u << 20) + std::string("\x78\x9c\x4b\x4c\x4a\x06\x00\x02", 8), false},
  };
  for (const auto& row : cases) {
    ASSERT_TRUE(hlvContainerBinarySet(holder.get(), 0x60000, row.object.data(), row.object.size()));
    size_t length = 0;
    // The capture encloses just the one call and ends before any check, so the log holds only what
    // this case wrote.
    testing::internal::CaptureStderr();
    char* back = static_cast<char*>(hlvContainerCompressGet(holder.get(), 0x60000, &length));
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(back != nullptr, row.inflates) << row.what;
    if (back) {
      // The length is compared first, so memcmp does not run past a shorter buffer. The combined
      // boolean also keeps a failure from printing megabytes of data.
      EXPECT_TRUE(length == data.size() && std::memcmp(back, data.data(), length) == 0) << row.what;
      EXPECT_EQ(back[length], 0) << row.what;
      hlvFree(back);
    } else {
      EXPECT_NE(log.find("holds no compressed data"), std::string::npos) << row.what << ": " << log;
    }
  }
}

TEST(ContainerValues, ManyThreadsOnOneContainer) {
  ContainerPtr c(hlvContainerCreate(2));
  hlvContainerDeclare(c.get(), 0x10000);
  hlvContainerDeclare(c.get(), 0x70001);
  std::vector<std::thread> threads;
  // The lambda takes t by value because the loop goes on changing it while the threads run.
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 5000; ++i) {
        hlvContainerInc(c.get(), 0x10000);
        // Threads keep replacing the text while others replace or test it, so the old string is
        // released under constant contention.
        hlvContainerSet(c.get(), 0x70001, t % 2 ? "odd" : "even");
        hlvContainerIsSet(c.get(), 0x70001);
      }
    });
  for (auto& thread : threads) thread.join();
  // Eight threads with 5000 increments each give 40000. A read-modify-write that is not done as
  // one step would lose some and end lower.
  EXPECT_EQ(hlvContainerInternalGetUint(c.get(), 0x10000), 40000u);
}

// hlvContainerMakeShared takes over the raw container. Copying the shared pointer raises the count
// to 2 without touching the container, and the last owner to go releases it. A null container
// gives an empty pointer.
TEST(ContainerValues, SharedOwnershipReleasesOnce) {
  std::shared_ptr<HLV_CONTAINER> shared = hlvContainerMakeShared(hlvContainerCreate(1));
  ASSERT_TRUE(shared);
  std::shared_ptr<HLV_CONTAINER> second = shared;
  EXPECT_EQ(shared.use_count(), 2);
  EXPECT_FALSE(hlvContainerMakeShared(nullptr));
}

}  // namespace
