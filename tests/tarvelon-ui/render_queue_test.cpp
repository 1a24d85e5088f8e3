/*
 * Builds containers by hand, passes them to the loaders and then asks the queue and pool functions
 * what they now hold. Names, mask and pools are state shared by the whole process, so a test loads
 * what it needs first, and the fixture clears the mask afterwards. Queue names arrive as one block
 * of exactly 800 bytes, and another size brings back the default names, whereas a pool load
 * without a table leaves the earlier pools in place. The last test reads the pools on one thread
 * while another replaces them.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "halvex/container/container.h"
#include "halvex/container/container_list.h"
#include "halvex/core/list.h"
#include "tarvelon-ui/render/render_pools.h"
#include "tarvelon-ui/render/render_queue.h"
#include "tarvelon/layouts/answer_records.h"
#include "tarvelon/layouts/requests.h"
#include "tests/support/qt/screenshot.h"
#include "tests/support/wait.h"

namespace {

// A container with one binary object of the given bytes under ZQV_LOGIN_ANSWER_RENDER_QUEUE_NAMES.
HLV_CONTAINER* namesField(const std::string& bytes) {
  HLV_CONTAINER* c = hlvContainerCreate(0x50);
  hlvContainerDeclare(c, ZQV_LOGIN_ANSWER_RENDER_QUEUE_NAMES);
  // An empty string leaves the object declared but without a value, which gives both the size 0
  // case and the blank target for the store.
  if (!bytes.empty())
    hlvContainerBinarySet(c, ZQV_LOGIN_ANSWER_RENDER_QUEUE_NAMES, bytes.data(), bytes.size());
  return c;
}

QStringList allNames() {
  QStringList names;
  for (uint32_t i = 0; i < UI_RENDER_QUEUE_COUNT; ++i) names.append(uiRenderQueueName(i));
  return names;
}

QStringList defaultNames() {
  QStringList names;
  // Two digits padded with zero: queue 2 gives "PRIORITY 02", queue 24 gives "PRIORITY 24".
  for (uint32_t i = 0; i < UI_RENDER_QUEUE_COUNT; ++i) names.append(QString("PRIORITY %1").arg(i, 2, 10, QChar('0')));
  return names;
}

class RenderQueues : public ::testing::Test {
 protected:
  // The mask is a global, so a value left by one test would change the queues the next one sees.
  void TearDown() override { g_renderQueueMask = 0; }
};

}  // namespace

TEST_F(RenderQueues, NamesLoadOnlyFromAnExact800ByteTable) {
  RENDER_QUEUE_NAMES table{};
  for (uint32_t i = 0; i < UI_RENDER_QUEUE_COUNT; ++i) std::snprintf(table.name[i], 32, "Queue %u", i);
  // "Rush" and its terminator cover only five bytes of "Queue 3", so " 3" stays behind the
  // terminator. The 800-byte comparison below therefore also requires bytes past a name's end to
  // survive loading and storing.
  std::snprintf(table.name[3], 32, "Rush");
  std::snprintf(table.name[7], 32, "Rush");
  std::snprintf(table.name[5], 32, "Nuit blanche é");
  std::memset(table.name[9], 'Z', 32);  // no terminator: read as its 32 bytes
  std::string exact(reinterpret_cast<const char*>(&table), sizeof table);

  HLV_CONTAINER* good = namesField(exact);
  uiRenderQueueNamesLoad(good, ZQV_LOGIN_ANSWER_RENDER_QUEUE_NAMES);
  EXPECT_EQ(uiRenderQueueName(0), "Queue 0");
  EXPECT_EQ(uiRenderQueueName(5), "Nuit blanche é");
  EXPECT_EQ(uiRenderQueueName(9), QString(32, 'Z'));
  // Valid indexes run from 0 to 24; the first one past the end answers with an empty string.
  EXPECT_EQ(uiRenderQueueName(25), "");
  EXPECT_EQ(uiRenderQueueIndex("Rush"), 3u) << "the first queue of that name";
  // An unknown name gives 0, which is also the index of the first queue, so the result alone
  // doesn't tell the two apart.
  EXPECT_EQ(uiRenderQueueIndex("rush"), 0u) << "names compare exactly";
  EXPECT_EQ(uiRenderQueueIndex("Queue 24"), 24u);

  HLV_CONTAINER* stored = namesField("");
  uiRenderQueueNamesStore(stored, ZQV_LOGIN_ANSWER_RENDER_QUEUE_NAMES);
  size_t length = 0;
  const void* bytes = hlvContainerBinaryGet(stored, ZQV_LOGIN_ANSWER_RENDER_QUEUE_NAMES, &length);
  // 25 names of 32 bytes make 800. This has to be an assertion that stops the test, since the
  // comparison after it reads 800 bytes.
  ASSERT_EQ(length, 800u);
  EXPECT_EQ(std::memcmp(bytes, &table, 800), 0) << "store gives back what was loaded";

  for (size_t size : {size_t{0}, size_t{799}, size_t{801}}) {
    // Loading the good table again in each round makes sure the defaults seen below come from the
    // wrong size and aren't left over from the round before.
    uiRenderQueueNamesLoad(good, ZQV_LOGIN_ANSWER_RENDER_QUEUE_NAMES);
    HLV_CONTAINER* wrong = namesField(std::string(size, 'Q'));
    uiRenderQueueNamesLoad(wrong, ZQV_LOGIN_ANSWER_RENDER_QUEUE_NAMES);
    EXPECT_EQ(allNames(), defaultNames()) << size;
    hlvContainerFree(wrong);
  }
  // The loop ended on default names, so "Rush" can only come from the stored bytes.
  uiRenderQueueNamesLoad(stored, ZQV_LOGIN_ANSWER_RENDER_QUEUE_NAMES);
  EXPECT_EQ(uiRenderQueueName(3), "Rush") << "a stored table loads again";
  hlvContainerFree(good);
  hlvContainerFree(stored);
}

TEST_F(RenderQueues, MaskChoosesTheQueuesOffered) {
  // A null container brings in the default names, which the expected texts below rely on.
  uiRenderQueueNamesLoad(nullptr, ZQV_LOGIN_ANSWER_RENDER_QUEUE_NAMES);

  g_renderQueueMask = 0;
  QComboBox untouched;
  untouched.addItem("keep");
  EXPECT_EQ(uiRenderQueueHighest(), 0u);
  EXPECT_TRUE(uiRenderQueueEnabledNames().isEmpty());
  EXPECT_EQ(uiRenderQueueFillCombo(&untouched), -1);
  EXPECT_EQ(untouched.count(), 1);

  // Bits 0 to 24 stand for queues, so this mask isn't zero and still offers none; the combo box
  // must keep its item.
  g_renderQueueMask = 1u << 25;  // beyond the 25 queues
  EXPECT_EQ(uiRenderQueueFillCombo(&untouched), -1);
  EXPECT_EQ(untouched.count(), 1);

  g_renderQueueMask = (1u << 0) | (1u << 2) | (1u << 24);
  EXPECT_EQ(uiRenderQueueHighest(), 24u);
  // The list of names runs from the highest queue down, while the combo box below is filled from
  // the lowest up.
  EXPECT_EQ(uiRenderQueueEnabledNames(), QStringList({"PRIORITY 24", "PRIORITY 02", "PRIORITY 00"}));
  QComboBox box;
  // The result is the highest queue's number, not a row: the box has three rows, and queue 24 sits
  // in row 2. The item data carries the queue number for that reason.
  EXPECT_EQ(uiRenderQueueFillCombo(&box), 24);
  ASSERT_EQ(box.count(), 3);
  EXPECT_EQ(box.itemData(0).toUInt(), 0u);
  EXPECT_EQ(box.itemData(1).toUInt(), 2u);
  EXPECT_EQ(box.itemData(2).toUInt(), 24u);
  EXPECT_EQ(box.itemText(1), "PRIORITY 02");
  EXPECT_EQ(box.currentText(), "PRIORITY 24");
  box.show();
  saveScreenshot(&box);
}

namespace {

// A null argument leaves the object declared but unset, which is a different case from setting it
// to an empty string.
HLV_CONTAINER* pool(const char* name, const char* members, const char* applications) {
  HLV_CONTAINER* c = hlvContainerCreate(8);
  hlvContainerDeclare(c, RENDER_POOL_NAME);
  hlvContainerDeclare(c, RENDER_POOL_MEMBERS);
  hlvContainerDeclare(c, RENDER_POOL_APPLICATIONS);
  if (name) hlvContainerSet(c, RENDER_POOL_NAME, name);
  if (members) hlvContainerSet(c, RENDER_POOL_MEMBERS, members);
  if (applications) hlvContainerSet(c, RENDER_POOL_APPLICATIONS, applications);
  return c;
}

// Loads the pools (taken over and freed here) through a container table.
void loadPools(std::vector<HLV_CONTAINER*> pools) {
  HLV_LIST* list = hlvContainerListCreate();
  for (HLV_CONTAINER* p : pools) hlvListAdd(list, p);
  HLV_CONTAINER* answer = hlvContainerCreate(0x40);
  hlvContainerDeclare(answer, ZQV_LOGIN_ANSWER_RENDER_POOLS);
  hlvContainerBinaryTableSet(answer, ZQV_LOGIN_ANSWER_RENDER_POOLS, list);
  uiRenderPoolListLoad(answer, ZQV_LOGIN_ANSWER_RENDER_POOLS);
  // The answer and the list are both gone when this returns, so later lookups can't depend on
  // either of them.
  hlvContainerFree(answer);
  hlvContainerListDestroy(list);
}

}  // namespace

TEST(RenderPools, LookupsByApplicationNameAndMembers) {
  loadPools({pool("P1", " n1, n2 ,N1,", "1, 5"), pool("P2", "n3", nullptr), pool("P3", "", "9")});
  EXPECT_EQ(uiRenderPoolNames(), "P1,P2,P3");
  // P1 lists applications 1 and 5, P3 lists 9, and P2 has no list and so serves any application.
  // Application 2 therefore gets P2 alone, and 9 gets P2 and P3.
  const struct {
    uint32_t application;
    const char* pools;
  } cases[] = {{5, "P1,P2"}, {9, "P2,P3"}, {1, "P1,P2"}, {2, "P2"}};
  for (const auto& c : cases) EXPECT_EQ(uiRenderPoolNamesForApp(c.application), c.pools) << c.application;
  // Loaded from " n1, n2 ,N1,": spaces are trimmed, the empty last entry is dropped, and N1 counts
  // as a repeat of n1 because members compare without letter case.
  EXPECT_EQ(uiRenderPoolMembers("P1"), "n1,n2");
  EXPECT_EQ(uiRenderPoolMembers("p1"), "") << "pool names compare exactly";
  EXPECT_EQ(uiRenderPoolMembers("P3"), "");
  EXPECT_EQ(uiRenderPoolMembers("P9"), "");

  uiRenderPoolListLoad(nullptr, ZQV_LOGIN_ANSWER_RENDER_POOLS);
  HLV_CONTAINER* noTable = hlvContainerCreate(0x40);
  hlvContainerDeclare(noTable, ZQV_LOGIN_ANSWER_RENDER_POOLS);
  uiRenderPoolListLoad(noTable, ZQV_LOGIN_ANSWER_RENDER_POOLS);
  hlvContainerFree(noTable);
  EXPECT_EQ(uiRenderPoolNames(), "P1,P2,P3") << "a load without a table keeps the pools";

  loadPools({pool("P3", "", "9")});
  EXPECT_EQ(uiRenderPoolNamesForApp(5), "P3") << "no pool serves 5: all pools";

  // Names holding commas are split into parts, and B is dropped as a repeat of b. The two nameless
  // pools add nothing to the list; they have no application list either, yet asking for
  // application 4 still yields the full set of names.
  loadPools({pool("a,b", nullptr, "3"), pool("B,c", nullptr, "3"), pool(nullptr, "x", nullptr), pool("", "y", nullptr)});
  EXPECT_EQ(uiRenderPoolNames(), "a,b,c");
  EXPECT_EQ(uiRenderPoolNamesForApp(4), "a,b,c");
}

TEST(RenderPools, CopyIsSafeWhileAReloadFreesTheList) {
  loadPools({pool("P1", "n1", "1"), pool("P2", "n2", nullptr)});
  HLV_LIST* copy = uiRenderPoolListCopy();
  ASSERT_NE(copy, nullptr);
  ASSERT_EQ(hlvListCount(copy), 2u);
  EXPECT_NE(hlvContainerListFindStr(copy, RENDER_POOL_NAME, "P2", 0), nullptr);
  EXPECT_EQ(hlvListFind(uiRenderPoolList(), hlvListPeekHead(copy)), nullptr) << "the copy holds duplicates";
  // The copy belongs to the caller, who has to destroy it.
  hlvContainerListDestroy(copy);

  // A reader on another thread (the tray hook's) while the GUI thread
  // reloads: every copy and lookup must see a whole list.
  std::atomic<bool> stop{false};
  std::atomic<int> rounds{0};
  std::thread reader([&] {
    while (!stop) {
      HLV_LIST* taken = uiRenderPoolListCopy();
      size_t count = hlvListCount(taken);
      // Each load in this test brings two pools, so another count means the copy was taken from a
      // half-replaced list.
      if (count != 2) ADD_FAILURE() << "copy of " << count << " pools";
      hlvContainerListDestroy(taken);
      if (uiRenderPoolNames().isEmpty()) ADD_FAILURE() << "no pool names";
      ++rounds;
    }
  });
  // Without this wait the 300 reloads could be over before the reader starts, and nothing would
  // overlap. The result is checked only after the join, because leaving the test early with a
  // running thread would end the process.
  bool readerRuns = waitUntil([&] { return rounds > 0; });
  for (int i = 0; i < 300; ++i) loadPools({pool("P1", "n1", "1"), pool("P2", "n2", nullptr)});
  stop = true;
  reader.join();
  EXPECT_TRUE(readerRuns);
}
