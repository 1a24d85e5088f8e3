// Container lists: lookups, copies, sorting, list files and the holder.

#include <sys/stat.h>

#include "container_fixture.h"
#include "halvex/core/list.h"
#include "tests/support/test_env.h"

namespace {

// Checks lists of containers in memory and on disk: finding, taking out, sorting, copying, the
// CHlvContainerList holder, and files that hold one container or many. Most tests start from
// sample(), a list of three rows in a known order, and read the order back through names(). The
// file tests save such a list, then load it unchanged, damaged, or against kRowLayout, which has
// one field more than the rows that row() builds.
constexpr HLV_CONTAINER_OID kName = 0x70000;
constexpr HLV_CONTAINER_OID kKind = 0x70001;
constexpr HLV_CONTAINER_OID kCount = 0x00002;  // signed, to sort negatives
constexpr HLV_CONTAINER_OID kAdded = 0x70003;  // not in the stored records

static const HLV_CONTAINER_FIELD kRowFields[] = {
    {kName, "Name", 16}, {kKind, "Kind", 0}, {kCount, "Count", 0}, {kAdded, "Added", 0}};
// Four slots where row() makes three, so a saved row has to gain kAdded when it is loaded with
// this layout.
static const HLV_CONTAINER_LAYOUT kRowLayout = {"ROW", 4, kRowFields, 4};
HLV_CONTAINER* buildRow() { return hlvContainerCreateLayout(&kRowLayout); }

// Built without a layout, so the container has no fourth slot. The caller owns the result until a
// list takes it.
HLV_CONTAINER* row(const char* name, const char* kind, int32_t count) {
  HLV_CONTAINER* c = hlvContainerCreate(3);
  hlvContainerDeclare(c, kName);
  hlvContainerDeclare(c, kKind);
  hlvContainerDeclare(c, kCount);
  hlvContainerSet(c, kName, name);
  hlvContainerSet(c, kKind, kind);
  hlvContainerSet(c, kCount, count);
  return c;
}

// Neither the names nor the counts are in sorted order, so a sort that does nothing cannot pass.
ListPtr sample() {
  ListPtr list(hlvContainerListCreate());
  hlvListAdd(list.get(), row("beta", "scene", 3));
  hlvListAdd(list.get(), row("Alpha", "image", -7));
  hlvListAdd(list.get(), row("gamma", "scene", 12));
  return list;
}

// Walks the list under its lock, since the position is only meaningful while the list stays
// unchanged. An unset name shows up as "<unset>", because a std::string cannot be made from a null
// pointer.
std::vector<std::string> names(HLV_LIST* list) {
  std::vector<std::string> out;
  HLV_LIST_POS pos = nullptr;
  if (hlvListLock(list)) {
    while (void* item = hlvListNext(list, &pos)) {
      const char* name = hlvContainerInternalGetStr(static_cast<HLV_CONTAINER*>(item), kName);
      out.push_back(name ? name : "<unset>");
    }
    hlvListUnlock(list);
  }
  return out;
}

TEST(ContainerList, FindByTextAndNumber) {
  ListPtr list = sample();
  // Text is matched without regard to case. The final 0 leaves the item in the list, as the count
  // of 3 below confirms, while a 1 takes it out.
  HLV_CONTAINER* alpha = hlvContainerListFindStr(list.get(), kName, "ALPHA", 0);
  ASSERT_NE(alpha, nullptr);
  EXPECT_EQ(hlvListCount(list.get()), 3u);
  EXPECT_TRUE(hlvContainerListHasStr(list.get(), kName, "gamma"));
  EXPECT_FALSE(hlvContainerListHasStr(list.get(), kName, "delta"));
  EXPECT_EQ(hlvContainerListFindStr(list.get(), kName, nullptr, 0), nullptr);
  EXPECT_EQ(hlvContainerListFindStr(nullptr, kName, "x", 0), nullptr);
  // Name and kind both match gamma here, so the third condition alone decides.
  EXPECT_EQ(hlvContainerListFindStr3(list.get(), kName, "GAMMA", kKind, "Scene", kCount, "x"), nullptr)
      << "a number object never matches a text";
  // The number is compared as its 32-bit pattern: -7 is passed as 4294967289 and still finds the
  // signed object.
  EXPECT_EQ(hlvContainerListFindUint(list.get(), kCount, static_cast<uint32_t>(-7), 0), alpha);

  HLV_CONTAINER* taken = hlvContainerListFindStr(list.get(), kName, "beta", 1);
  ASSERT_NE(taken, nullptr);
  EXPECT_EQ(hlvListCount(list.get()), 2u);
  hlvContainerFree(taken);  // the caller owns what it takes out
}

TEST(ContainerList, FindStr3NeedsAllThree) {
  ListPtr list(hlvContainerListCreate());
  auto three = [](const char* a, const char* b, const char* c) {
    HLV_CONTAINER* r = hlvContainerCreate(3);
    for (uint32_t i = 0; i < 3; ++i) hlvContainerDeclare(r, HLV_OID(HLV_TYPE_STRING, i));
    hlvContainerSet(r, 0x70000, a);
    hlvContainerSet(r, 0x70001, b);
    hlvContainerSet(r, 0x70002, c);
    return r;
  };
  // This item agrees on the first two texts and fails on the third, so the search has to go on
  // past a partial match to reach the wanted one.
  hlvListAdd(list.get(), three("a", "b", "x"));
  HLV_CONTAINER* wanted = three("a", "b", "c");
  hlvListAdd(list.get(), wanted);
  EXPECT_EQ(hlvContainerListFindStr3(list.get(), 0x70000, "A", 0x70001, "B", 0x70002, "C"), wanted);
}

TEST(ContainerList, SortingOrders) {
  ListPtr list = sample();
  // Adds a row whose name is declared but cleared, with a count of 0, to show where an unset text
  // lands.
  hlvListAdd(list.get(), [] {
    HLV_CONTAINER* c = row("x", "x", 0);
    hlvContainerClear(c, kName);
    return c;
  }());
  // An unset text sorts before any set one.
  hlvContainerListSortStr(list.get(), kName);
  EXPECT_EQ(names(list.get()), (std::vector<std::string>{"<unset>", "Alpha", "beta", "gamma"}));
  // The final 1 asks for descending order: 12, 3, 0, -7. Compared as unsigned, -7 would be
  // 4294967289 and Alpha would come first.
  hlvContainerListSortUint(list.get(), kCount, 1);
  EXPECT_EQ(names(list.get()), (std::vector<std::string>{"gamma", "beta", "<unset>", "Alpha"}))
      << "signed objects sort as signed";
  // A negative result puts a before b, which gives ascending order: -7, 0, 3, 12. The casts bring
  // back the sign, and the subtraction cannot overflow with counts this small.
  hlvContainerListSort(list.get(), [](HLV_CONTAINER* a, HLV_CONTAINER* b) {
    return static_cast<int>(hlvContainerInternalGetUint(a, kCount)) -
           static_cast<int>(hlvContainerInternalGetUint(b, kCount));
  });
  EXPECT_EQ(names(list.get()), (std::vector<std::string>{"Alpha", "<unset>", "beta", "gamma"}));
}

TEST(ContainerList, CopyModesAndShallowCopies) {
  ListPtr source = sample();
  ListPtr target(hlvContainerListCreate());
  EXPECT_EQ(hlvContainerListCopy(target.get(), source.get(), HLV_LIST_COPY_DUPLICATE), 3u);
  // Different addresses at the head show that the target got containers of its own, so both lists
  // can be destroyed independently.
  EXPECT_NE(hlvListPeekHead(target.get()), hlvListPeekHead(source.get()));

  ListPtr moved(hlvContainerListCreate());
  // Moving hands over the containers themselves and leaves the source empty, so from here on moved
  // is their owner.
  EXPECT_EQ(hlvContainerListCopy(moved.get(), source.get(), HLV_LIST_COPY_MOVE), 3u);
  EXPECT_EQ(hlvListCount(source.get()), 0u);

  // Created without a release function, because the containers it shares still belong to moved. A
  // list that released its items would free them a second time.
  HLV_LIST* shared = hlvListCreate(nullptr);
  EXPECT_EQ(hlvContainerListCopy(shared, moved.get(), HLV_LIST_COPY_SHARE), 3u);
  EXPECT_EQ(hlvListPeekHead(shared), hlvListPeekHead(moved.get()));
  hlvListDestroy(shared);

  // Destroying a shallow copy frees no container: the original still reads.
  HLV_LIST* shallow = hlvContainerListShallowCopy(moved.get());
  EXPECT_EQ(names(shallow), names(moved.get()));
  hlvContainerListDestroy(shallow);
  EXPECT_EQ(names(moved.get()), (std::vector<std::string>{"beta", "Alpha", "gamma"}));
  // A null source gives an empty list and not null, so the caller has a list to destroy either
  // way.
  HLV_LIST* empty = hlvContainerListShallowCopy(nullptr);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(hlvListCount(empty), 0u);
  hlvContainerListDestroy(empty);
  hlvContainerListDestroy(nullptr);
}

TEST(ContainerList, HolderDuplicatesOrTakes) {
  ListPtr list = sample();
  {
    // Without the second argument the holder duplicates, so the list keeps its three rows after
    // the holder has gone out of scope.
    CHlvContainerList copies(list.get());
    ASSERT_EQ(copies.size(), 3u);
    EXPECT_NE(copies[0], hlvListPeekHead(list.get()));
    EXPECT_EQ(hlvListCount(list.get()), 3u);
  }
  // With true the holder takes the rows out of the list and becomes their owner.
  CHlvContainerList taken(list.get(), true);
  EXPECT_EQ(taken.size(), 3u);
  EXPECT_EQ(hlvListCount(list.get()), 0u);
  // release() removes the entry from the holder and hands its ownership to the caller, who must
  // free it.
  HLV_CONTAINER* out = taken.release(0);
  EXPECT_EQ(taken.size(), 2u);
  hlvContainerFree(out);
  CHlvContainerList none(nullptr);
  EXPECT_TRUE(none.empty());
}

class ContainerListFile : public HomeTest {};

TEST_F(ContainerListFile, RoundTripInOrderWithOwnerOnlyMode) {
  std::string path = home() + "/rows.dat";
  ListPtr list = sample();
  ASSERT_TRUE(hlvContainerListFileSave(list.get(), path.c_str()));
  struct stat info;
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  // Only the nine permission bits are compared: read and write for the owner, nothing for group
  // and others.
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  ListPtr back(hlvContainerListCreateFromFile(path.c_str()));
  ASSERT_TRUE(back);
  EXPECT_EQ(names(back.get()), (std::vector<std::string>{"beta", "Alpha", "gamma"}));

  // The record format: u32 host-order length, then the stream of that length.
  std::string bytes = readTestFile(path);
  uint32_t first;
  std::memcpy(&first, bytes.data(), 4);
  auto* head = static_cast<HLV_CONTAINER*>(hlvListPeekHead(list.get()));
  // The temporary vector lives until the end of this expression, long enough for the string to
  // copy its bytes.
  EXPECT_EQ(bytes.substr(4, first), std::string(reinterpret_cast<const char*>(streamOf(head).data()), first));
}

TEST_F(ContainerListFile, EmptyMissingAndBadFiles) {
  std::string empty = home() + "/empty.dat";
  ASSERT_TRUE(writeTestFile(empty, ""));
  ListPtr none(hlvContainerListCreateFromFile(empty.c_str()));
  ASSERT_TRUE(none);
  // An empty file is a valid list of no records, unlike a missing one, which gives null.
  EXPECT_EQ(hlvListCount(none.get()), 0u);
  EXPECT_EQ(hlvContainerListCreateFromFile((home() + "/missing.dat").c_str()), nullptr);
  EXPECT_EQ(hlvContainerListCreateFromFile(nullptr), nullptr);

  std::string path = home() + "/rows.dat";
  ListPtr list = sample();
  ASSERT_TRUE(hlvContainerListFileSave(list.get(), path.c_str()));
  std::string good = readTestFile(path);
  uint32_t first;
  std::memcpy(&first, good.data(), 4);
  struct Case {
    const char* what;
    std::string bytes;
  };
  std::string corrupt = good;
  // The offset skips the first length word (4), the first stream (first) and the second length
  // word (4). The byte there belongs to a version word of 5, which no longer reads as 5.
  corrupt[4 + first + 4] = 9;  // the second record's version word
  std::string longer = good;
  // One byte more than the stream states as its own total, so the record would also swallow the
  // first byte of the next length word.
  uint32_t tooLong = first + 1;
  std::memcpy(longer.data(), &tooLong, 4);
  // Many tiny records that each claim a container's worth of slots: one
  // slot budget for the whole file refuses them after a few.
  Bytes greedy;
  // An empty stream takes 16 bytes and its length word 4, so the file is just 1,200,000 bytes long
  // yet claims 60,000 * 65,534 = 3,932,040,000 slots.
  for (int i = 0; i < 60000; ++i) greedy.host32(16).append(makeStream(0xFFFE, {}));
  const Case cases[] = {
      {"60,000 records of 20 bytes claiming 65534 slots each",
       std::string(greedy.data().begin(), greedy.data().end())},
      {"cut inside the last record", good.substr(0, good.size() - 3)},
      {"cut inside a length word", good + std::string("\x10\x00", 2)},
      {"a record that is no stream", corrupt},
      {"a length that disagrees with its stream", longer},
  };
  // One bad record refuses the whole file, even when the records before it are good.
  for (const Case& c : cases) {
    ASSERT_TRUE(writeTestFile(path, c.bytes));
    EXPECT_EQ(hlvContainerListCreateFromFile(path.c_str()), nullptr) << c.what;
  }
}

TEST_F(ContainerListFile, LoadingWithUpdateBringsRecordsToTheLayout) {
  std::string path = home() + "/rows.dat";
  ListPtr list = sample();
  ASSERT_TRUE(hlvContainerListFileSave(list.get(), path.c_str()));
  int updated = 0;
  ListPtr back(hlvContainerListCreateFromFileUpdate(path.c_str(), buildRow, &updated));
  ASSERT_TRUE(back);
  // Three rows were changed but the value is 1, so this is a flag and not a count.
  EXPECT_EQ(updated, 1);
  auto* first = static_cast<HLV_CONTAINER*>(hlvListPeekHead(back.get()));
  // The rows were saved without a name, so this one comes from the layout.
  EXPECT_STREQ(hlvContainerName(first), "ROW");
  EXPECT_STREQ(hlvContainerInternalGetStr(first, kName), "beta");
  EXPECT_FALSE(hlvContainerIsSet(first, kAdded));
  EXPECT_TRUE(hlvContainerSet(first, kAdded, "now declared"));

  // Saved in the new layout, a second load finds nothing to update.
  ASSERT_TRUE(hlvContainerListFileSave(back.get(), path.c_str()));
  // updated still holds 1 from the first load, so the 0 below shows that the call writes it even
  // when nothing changes.
  ListPtr again(hlvContainerListCreateFromFileUpdate(path.c_str(), buildRow, &updated));
  ASSERT_TRUE(again);
  EXPECT_EQ(updated, 0);
}

TEST_F(ContainerListFile, ContainerFilesAndBinaryFiles) {
  std::string path = home() + "/one.dat";
  HLV_CONTAINER* c = row("solo", "scene", 1);
  ASSERT_TRUE(hlvContainerFileSave(c, path.c_str()));
  ContainerPtr back(hlvContainerFileLoad(path.c_str()));
  ASSERT_TRUE(back);
  EXPECT_STREQ(hlvContainerInternalGetStr(back.get(), kName), "solo");
  EXPECT_FALSE(hlvContainerFileSave(c, (home() + "/no/such/folder/x.dat").c_str()));
  hlvContainerFree(c);
  ASSERT_TRUE(writeTestFile(path, ""));
  // Unlike a list file, an empty file is refused here, because a single container needs at least a
  // stream header.
  EXPECT_EQ(hlvContainerFileLoad(path.c_str()), nullptr);
  // Long enough for a header and an end marker, but the version word reads 0x07070707 in place of
  // 5.
  ASSERT_TRUE(writeTestFile(path, std::string(20, '\x07')));
  EXPECT_EQ(hlvContainerFileLoad(path.c_str()), nullptr);

  ContainerPtr holder(hlvContainerCreate(1));
  hlvContainerDeclare(holder.get(), 0x60000);
  std::string blob = home() + "/blob.bin";
  // An unset object is reported as a failure and leaves no file behind, which is why reading that
  // path back in below fails as well.
  EXPECT_FALSE(hlvContainerBinaryGetToFile(holder.get(), 0x60000, blob.c_str()));
  EXPECT_EQ(readTestFile(blob), "") << "no file for an empty object";
  EXPECT_FALSE(hlvContainerBinarySetFromFile(holder.get(), 0x60000, blob.c_str()));
  // The explicit length keeps the zero byte; without it the string would end after "a".
  ASSERT_TRUE(writeTestFile(blob, std::string("a\0b", 3)));
  ASSERT_TRUE(hlvContainerBinarySetFromFile(holder.get(), 0x60000, blob.c_str()));
  std::string copy = home() + "/copy.bin";
  ASSERT_TRUE(hlvContainerBinaryGetToFile(holder.get(), 0x60000, copy.c_str()));
  EXPECT_EQ(readTestFile(copy), std::string("a\0b", 3));
}

TEST(ContainerTable, EmptyTablesAndUndecodableOnes) {
  ContainerPtr c(hlvContainerCreate(2));
  hlvContainerDeclare(c.get(), 0x60000);
  hlvContainerDeclare(c.get(), 0x70001);
  ListPtr empty(hlvContainerListCreate());
  // The object is given a value first, so that the clearing by the empty list can be seen.
  hlvContainerBinarySet(c.get(), 0x60000, "x", 1);
  EXPECT_TRUE(hlvContainerBinaryTableSet(c.get(), 0x60000, empty.get()));
  EXPECT_FALSE(hlvContainerIsSet(c.get(), 0x60000)) << "an empty list clears";
  EXPECT_EQ(hlvContainerBinaryTableGet(c.get(), 0x60000), nullptr);
  EXPECT_EQ(hlvContainerBinaryTableGet(c.get(), 0x70001), nullptr) << "not a binary object";

  // Set but undecodable bytes give an empty list, whereas the unset object above gave null. A
  // caller can tell the two apart.
  hlvContainerBinarySet(c.get(), 0x60000, "garbage!", 8);
  ListPtr bad(hlvContainerBinaryTableGet(c.get(), 0x60000));
  ASSERT_TRUE(bad) << "a stream that yields no container gives an empty list";
  EXPECT_EQ(hlvListCount(bad.get()), 0u);
}

}  // namespace
