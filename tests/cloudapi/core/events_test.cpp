// UI events, event notifications, the log queue and levels, the download
// client, the cancellation list and the packet sort.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "cloudapi/core/cloud_api.h"
#include "cloudapi/core/cloud_api_internal.h"
#include "cloudapi/core/events.h"
#include "halvex/container/container.h"
#include "halvex/core/alloc.h"
#include "halvex/core/list.h"
#include "halvex/core/log.h"
#include "halvex/core/store.h"
#include "tarvelon/transfer/udm_packet.h"
#include "tests/cloudapi/core/cloud_test_env.h"

namespace {

std::string textOf(HLV_CONTAINER* c, HLV_CONTAINER_OID oid) {
  const char* text = hlvContainerInternalGetStr(c, oid);
  return text ? text : "<unset>";
}

// Records taken with drainEvents belong to the test. The vector still holds the freed pointers
// afterwards, so this has to be the last use of it.
void freeAll(const std::vector<HLV_CONTAINER*>& events) {
  for (HLV_CONTAINER* e : events) hlvContainerFree(e);
}

// The lines the log queue received, taken off it.
std::vector<std::string> takeLines(HLV_LIST* queue) {
  std::vector<std::string> lines;
  // A null from the pop ends the loop, so an empty queue gives an empty vector. Each popped line
  // is owned here: it is copied into the vector first and freed after.
  while (auto* line = static_cast<char*>(hlvListPopHead(queue))) {
    lines.push_back(line);
    hlvFree(line);
  }
  return lines;
}

// What onNotify saw at its latest call. The call counter is what tells a callback fired once from
// one fired again with the same values.
struct Fired {
  std::string key;
  uint64_t values[4];
  int calls = 0;
};
// Global because the callback gets no pointer to test data. The test resets it before registering,
// so a repeated run counts from 0 again.
Fired g_fired;

void onNotify(const char* key, uint64_t zero, uint64_t v1, uint64_t v2, uint64_t v3) {
  g_fired.key = key;
  g_fired.values[0] = zero;
  g_fired.values[1] = v1;
  g_fired.values[2] = v2;
  g_fired.values[3] = v3;
  ++g_fired.calls;
}

}  // namespace

TEST(CloudEvents, PostersFillTheirSlots) {
  // The event list is shared by the whole process. Whatever earlier tests left on it is dropped
  // first, or the count and the indexes below would be off.
  freeAll(drainEvents());
  zqvCloudPostActivateEvent();
  zqvCloudPostJobSubmittedEvent("shot-010");
  zqvCloudPostEventMessage(7, "sync", 42, "Project '%s' %u%%", "alpha", 50u);
  zqvCloudPostEventMessage(7, nullptr, 1, "no source");  // ignored
  zqvCloudPostEventMessage(7, "sync", 1, nullptr);       // ignored
  std::vector<HLV_CONTAINER*> events = drainEvents();
  // Five posts were made and two of them lack a source or a format, so three records remain, in
  // the order of posting.
  ASSERT_EQ(3u, events.size());

  EXPECT_EQ(4u, hlvContainerInternalGetUint(events[0], CLOUD_APP_EVENT_TYPE));
  EXPECT_NE(0u, hlvContainerInternalGetUint(events[0], CLOUD_APP_EVENT_TIME));
  EXPECT_EQ("<unset>", textOf(events[0], CLOUD_APP_EVENT_JOB));

  // The one text given to the poster lands in two slots, the job and the name.
  EXPECT_EQ(5u, hlvContainerInternalGetUint(events[1], CLOUD_APP_EVENT_TYPE));
  EXPECT_EQ("shot-010", textOf(events[1], CLOUD_APP_EVENT_JOB));
  EXPECT_EQ("shot-010", textOf(events[1], CLOUD_APP_EVENT_NAME));

  // The first argument of the post becomes the event type. The format is expanded before storing,
  // so "%u%%" with 50 reads "50%".
  EXPECT_EQ(7u, hlvContainerInternalGetUint(events[2], CLOUD_APP_EVENT_TYPE));
  EXPECT_EQ("Project 'alpha' 50%", textOf(events[2], CLOUD_APP_EVENT_TEXT));
  EXPECT_EQ(42u, hlvContainerInternalGetUint(events[2], CLOUD_APP_EVENT_CODE));
  EXPECT_EQ("sync", textOf(events[2], CLOUD_APP_EVENT_SOURCE));
  freeAll(events);
}

TEST(CloudEvents, MessageTextStopsAtTheLimit) {
  freeAll(drainEvents());
  // 100 characters more than the limit, so the text has to be cut. What remains is one character
  // short of the limit, which leaves room for a terminating zero.
  std::string longText(ZQV_CLOUD_EVENT_TEXT_LIMIT + 100, 'x');
  zqvCloudPostEventMessage(1, "src", 0, "%s", longText.c_str());
  std::vector<HLV_CONTAINER*> events = drainEvents();
  ASSERT_EQ(1u, events.size());
  EXPECT_EQ(ZQV_CLOUD_EVENT_TEXT_LIMIT - 1, textOf(events[0], CLOUD_APP_EVENT_TEXT).size());
  freeAll(events);
}

TEST(CloudEvents, FiringANotificationCallsItOnceAndForgetsIt) {
  g_fired = {};
  ASSERT_EQ(1, _zqvCloudEventNotifyAdd("Job-Done", onNotify, 11, 22, 33));
  zqvCloudEventNotifyFire("nobody");
  EXPECT_EQ(0, g_fired.calls);
  // The lookup ignores letter case, but the callback is handed the key as it was registered,
  // "Job-Done", not as it was fired.
  zqvCloudEventNotifyFire("JOB-DONE");  // letter case ignored
  EXPECT_EQ(1, g_fired.calls);
  EXPECT_EQ("Job-Done", g_fired.key);
  EXPECT_EQ(0u, g_fired.values[0]);
  EXPECT_EQ(11u, g_fired.values[1]);
  EXPECT_EQ(22u, g_fired.values[2]);
  EXPECT_EQ(33u, g_fired.values[3]);
  // The first firing removed the entry, so this one finds nothing to call and the counter stays at
  // 1.
  zqvCloudEventNotifyFire("Job-Done");
  EXPECT_EQ(1, g_fired.calls);
}

TEST(CloudLog, QueueGetsOneLinePerEntryAndLevelsSpareUdmServer) {
  HLV_LIST* queue = hlvListCreate(nullptr);
  zqvCloudSetLogLevels(1, 63);
  // Attaching a queue logs a line into it at once. That line is taken off and checked separately,
  // so the later comparison holds only the entries printed below.
  zqvCloudSetLogQueue(queue);
  std::vector<std::string> lines = takeLines(queue);
  ASSERT_EQ(1u, lines.size());
  // The channel name is aligned left and the level right, so that each level ends at column 17:
  // compare "KSN", "KXD_API" and "UDM_SERVER" in the expected lines.
  EXPECT_EQ("KXD_API      INFO Initializing transfer interface....", lines[0]);

  // Line breaks inside and at the end of an entry are dropped, so this arrives as the single line
  // "twolines".
  zqvCloudLogPrint(ZQV_CLOUD_CHANNEL_KSN, HLV_LOG_INFO, "two\r\nlines\n");
  zqvCloudLogPrint(ZQV_CLOUD_CHANNEL_UDM_SERVER, HLV_LOG_INFO, "not enabled\n");
  zqvCloudLogPrint(ZQV_CLOUD_CHANNEL_UDM_SERVER, HLV_LOG_ERROR, "errors pass\n");
  // 60 is 63 without its two lowest bits. The DETAIL entry that follows is then dropped while the
  // WARN entry still passes.
  zqvCloudSetLogLevels(1, 60);
  zqvCloudLogPrint(ZQV_CLOUD_CHANNEL_KSN, HLV_LOG_DETAIL, "masked\n");
  zqvCloudLogPrint(ZQV_CLOUD_CHANNEL_KSN, HLV_LOG_WARN, "warned\n");
  zqvCloudSetLogLevels(0, 63);
  zqvCloudLogPrint(ZQV_CLOUD_CHANNEL_KSN, HLV_LOG_INFO, "disabled\n");
  // The queue is detached before it is emptied and destroyed, so no thread of the process can log
  // into it meanwhile.
  zqvCloudSetLogQueue(nullptr);
  lines = takeLines(queue);
  EXPECT_EQ((std::vector<std::string>{"KSN          INFO twolines",
                                      "UDM_SERVER  ERROR errors pass",
                                      "KSN          WARN warned"}),
            lines);
  hlvListDestroy(queue);
}

TEST(CloudLog, AReplacedQueueIsLeftAloneWhileThreadsLog) {
  zqvCloudSetLogLevels(1, 63);
  // Counts the writers that have not finished. The queue swapping below goes on until it reaches
  // 0, so it overlaps with the logging.
  std::atomic<int> running{3};
  std::vector<std::thread> writers;
  for (int w = 0; w < 3; ++w)
    writers.emplace_back([&] {
      for (int i = 0; i < 2000; ++i) zqvCloudLogPrint(ZQV_CLOUD_CHANNEL_KSN, HLV_LOG_INFO, "busy %d\n", i);
      --running;
    });
  // Each queue is destroyed as soon as it is replaced: a writer still adding
  // to it would touch freed memory (the sanitizer says so) or leave a line.
  while (running > 0) {
    HLV_LIST* queue = hlvListCreate(nullptr);
    zqvCloudSetLogQueue(queue);
    // This call may return only when no writer is still adding to the old queue, because the lines
    // are taken and the queue destroyed right after it.
    zqvCloudSetLogQueue(nullptr);
    takeLines(queue);
    EXPECT_EQ(0u, hlvListCount(queue));
    hlvListDestroy(queue);
  }
  // The counter drops to 0 slightly before the threads end, and destroying a std::thread that was
  // not joined terminates the process.
  for (std::thread& writer : writers) writer.join();
  zqvCloudSetLogLevels(0, 63);
}

TEST(CloudState, DownloadClientNeedsBothTexts) {
  std::string host, folder;
  zqvCloudSetDownloadClient("render-pc", "/srv/out");
  ASSERT_TRUE(zqvCloudDownloadClient(&host, &folder));
  EXPECT_EQ("render-pc", host);
  EXPECT_EQ("/srv/out", folder);
  // One empty text clears the whole setting: the getter answers false and also empties both
  // strings, which still held the earlier values.
  zqvCloudSetDownloadClient("render-pc", "");
  EXPECT_FALSE(zqvCloudDownloadClient(&host, &folder));
  EXPECT_EQ("", host);
  EXPECT_EQ("", folder);
}

TEST(CloudState, FoldersAndVersions) {
  EXPECT_EQ(cloudTestEnv().configFolder, zqvCloudConfigPath());
  // A null path is accepted with 1 but leaves the configured folder as it was.
  EXPECT_EQ(1, zqvCloudSetConfigPath(nullptr));
  EXPECT_EQ(cloudTestEnv().configFolder, zqvCloudConfigPath());
  CStore store;
  EXPECT_EQ("\"" + cloudTestEnv().configFolder + "/Java/bin//java\"", zqvCloudJavaPath(&store));
  EXPECT_STREQ("5.02", zqvCloudClientVersion());
  EXPECT_STREQ("2.14", zqvCloudApiVersion());
  // rfind with position 0 can match only at the very start, so this checks the prefix "QID:"
  // without searching the rest.
  EXPECT_EQ(0, std::string(zqvCloudUniqueId("QID", &store, 1)).rfind("QID:", 0));
}

TEST(CloudState, CancellationListIgnoresCaseBlanksAndRepeats) {
  {
    // The list lives as long as the process: a repeated run starts it empty.
    std::lock_guard<std::mutex> lock(zqvCloudApiMutex());
    zqvCloudCancelListClearLocked();
  }
  // Four pieces: blanks around names are trimmed, the empty piece is skipped, and "QID-x1" repeats
  // the first name in other letter case. That leaves 2 added, and the return value counts only new
  // names.
  EXPECT_EQ(2u, zqvCloudCancelListAdd(" QID-X1 ,, qid-x2, QID-x1"));
  EXPECT_TRUE(zqvCloudCancelListContains("qid-X1"));
  EXPECT_TRUE(zqvCloudCancelListContains("QID-X2"));
  EXPECT_FALSE(zqvCloudCancelListContains("QID-X3"));
  EXPECT_EQ(0u, zqvCloudCancelListAdd("QID-X2"));
}

TEST(CloudState, SortListOrdersPacketsByNumber) {
  HLV_LIST* packets = hlvListCreate(nullptr);
  for (uint32_t n : {5u, 1u, 4u, 2u, 3u}) {
    UDM_PACKET* packet = zqvCloudUdmPacketCreate(337, "t", 16);
    zqvCloudUdmPacketSetNumber(packet, n);
    hlvListAdd(packets, packet);
  }
  zqvCloudSortList(packets);
  std::vector<uint32_t> order;
  // A popped packet belongs to the test, so its number is read before the packet is freed.
  while (auto* packet = static_cast<UDM_PACKET*>(hlvListPopHead(packets))) {
    order.push_back(zqvCloudUdmPacketNumber(packet));
    zqvCloudUdmPacketFree(packet);
  }
  EXPECT_EQ((std::vector<uint32_t>{1, 2, 3, 4, 5}), order);
  zqvCloudSortList(packets);  // empty: nothing happens
  hlvListDestroy(packets);
}
