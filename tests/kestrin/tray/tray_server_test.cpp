// The tray request server against real connections: the codes with and
// without a session, the first-request hold, idle close, other message
// types, unreadable payloads, the peer check and the thread cap.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cloudapi/core/cloud_api.h"
#include "cloudapi/core/events.h"
#include "halvex/container/container_list.h"
#include "halvex/core/alloc.h"
#include "halvex/core/clock.h"
#include "halvex/core/list.h"
#include "halvex/core/settings.h"
#include "kestrin/shell/tray/tray_peer.h"
#include "kestrin/shell/tray/tray_server.h"
#include "tarvelon/layouts/layouts.h"
#include "tarvelon/net/net.h"
#include "tarvelon/transfer/transfer.h"
#include "testfarm/sync/sync_server.h"
#include "tarvelon/protocol/msg_types.h"
#include "tests/kestrin/tray/tray_fixture.h"
#include "tests/support/test_env.h"
#include "tests/support/wait.h"

namespace {

uint32_t statusIn(HLV_CONTAINER* reply) { return hlvContainerInternalGetUint(reply, CLOUD_MESSAGE_STATUS); }

// Empties the event queue as it reads, and frees each event. Tests also call it just to drop older
// events, so that what they find later comes from their own request.
std::vector<uint32_t> eventTypes() {
  std::vector<uint32_t> types;
  for (HLV_CONTAINER* event : drainEvents()) {
    types.push_back(hlvContainerInternalGetUint(event, CLOUD_APP_EVENT_TYPE));
    hlvContainerFree(event);
  }
  return types;
}

TEST_F(TrayServerTest, WithoutASessionEveryCodeAnswersThreeAndDoesNothing) {
  // The first pass has no hook at all, the second a hook that reports a signed-out session. Both
  // must look the same to the client.
  for (bool hookInstalled : {false, true}) {
    if (hookInstalled) {
      session_.signedIn = false;
      signIn();
    }
    for (uint32_t code = 0; code <= 12; ++code)
      EXPECT_EQ(ZQV_CLOUD_STATUS_NO_CONNECTION, statusOf(code)) << "code " << code << " hook " << hookInstalled;
  }
  // Only the second pass reaches the hook: codes 0 to 12 make 13 calls.
  EXPECT_EQ(13, session_.calls.load());
  EXPECT_THAT(eventTypes(), ::testing::Not(::testing::Contains(ZQV_CLOUD_EVENT_ACTIVATE)));
}

// Codes 0, 7 and 12 are answered as unknown. Code 5 needs a folder that exists: unset, empty and
// missing paths all give the same status. Code 8 is known but fails here because no job list hook
// is installed.
TEST_F(TrayServerTest, CodesOfASignedInSession) {
  signIn();
  TempDir folder;
  struct Case {
    uint32_t code;
    const char* projectFolder;  // null: unset
    uint32_t status;
  } cases[] = {
      {1, nullptr, ZQV_CLOUD_STATUS_OK},
      {4, nullptr, ZQV_CLOUD_STATUS_OK},
      {0, nullptr, ZQV_CLOUD_STATUS_UNKNOWN_OPENSSL_MESSAGE},
      {7, nullptr, ZQV_CLOUD_STATUS_UNKNOWN_OPENSSL_MESSAGE},
      {12, nullptr, ZQV_CLOUD_STATUS_UNKNOWN_OPENSSL_MESSAGE},
      {5, nullptr, ZQV_CLOUD_STATUS_USER_PROJECT_NOT_FOUND},
      {5, "", ZQV_CLOUD_STATUS_USER_PROJECT_NOT_FOUND},
      {5, "/nonexistent/project", ZQV_CLOUD_STATUS_USER_PROJECT_NOT_FOUND},
      {5, folder.path().c_str(), ZQV_CLOUD_STATUS_OK},
      {8, nullptr, ZQV_CLOUD_STATUS_ERROR},  // no list hook
  };
  for (const Case& c : cases) {
    Record r = request(c.code);
    // Unset and empty are separate cases, so a null folder must leave the field untouched.
    if (c.projectFolder) hlvContainerSet(r.get(), CLOUD_MESSAGE_PROJECT_FOLDER, c.projectFolder);
    Record reply = send(r.get());
    ASSERT_NE(nullptr, reply) << c.code;
    EXPECT_EQ(c.status, statusIn(reply.get())) << "code " << c.code << " folder " << (c.projectFolder ? c.projectFolder : "unset");
    EXPECT_EQ(host(), hlvContainerGetText(reply.get(), CLOUD_MESSAGE_RENDER_FARM_URL)) << "the hook's values travel back";
  }
}

TEST_F(TrayServerTest, ActivationPostsTheEventThatRaisesTheWindow) {
  signIn();
  // Drops events left from the set-up, so the activation found below was posted by this request.
  eventTypes();
  EXPECT_EQ(ZQV_CLOUD_STATUS_OK, statusOf(CLOUD_TRAY_REQUEST_ACTIVATE));
  EXPECT_THAT(eventTypes(), ::testing::Contains(ZQV_CLOUD_EVENT_ACTIVATE));
}

TEST_F(TrayServerTest, SyncListCheckAnswersTheCheckLinesJoined) {
  signIn();
  TempDir folder;
  // These are only paths; neither file exists yet, so both lines of the first list must be
  // reported missing.
  std::string a = folder.file("a"), b = folder.file("b");
  Record r = request(CLOUD_TRAY_REQUEST_SYNC_LIST_CHECK);
  hlvContainerSet(r.get(), CLOUD_MESSAGE_SYNC_CHECK_DATA, (a + "\n" + b + "\n").c_str());
  Record reply = send(r.get());
  ASSERT_NE(nullptr, reply);
  EXPECT_EQ(ZQV_CLOUD_STATUS_FILE_NOT_FOUND, statusIn(reply.get()));
  // Each missing file gives one entry, joined by a comma without one at the end. The newline after
  // the second path adds no third line, so the size is 2.
  EXPECT_EQ("NOT_FOUND: " + a + ",NOT_FOUND: " + b, hlvContainerGetText(reply.get(), CLOUD_MESSAGE_SYNC_CHECK_DATA));
  EXPECT_EQ(2u, hlvContainerGetUint64(reply.get(), CLOUD_MESSAGE_SIZE));

  // A clean list leaves the text empty.
  ASSERT_TRUE(writeTestFile(a, "x"));
  // The same request is used again with one path and no newline at its end, which still counts as
  // one line.
  hlvContainerSet(r.get(), CLOUD_MESSAGE_SYNC_CHECK_DATA, a.c_str());
  reply = send(r.get());
  ASSERT_NE(nullptr, reply);
  EXPECT_EQ(ZQV_CLOUD_STATUS_OK, statusIn(reply.get()));
  // The request did carry text in this field, so the server has to remove it and not merely leave
  // it alone.
  EXPECT_FALSE(hlvContainerIsSet(reply.get(), CLOUD_MESSAGE_SYNC_CHECK_DATA));
  EXPECT_EQ(1u, hlvContainerGetUint64(reply.get(), CLOUD_MESSAGE_SIZE));
}

// The list the hook copies from. The test owns it and must keep it alive as long as the hook is
// installed.
HLV_LIST* g_pluginList = nullptr;
// Hands out a copy, which the server frees.
HLV_LIST* pluginListHook(void*) {
  HLV_LIST* copy = hlvContainerListCreate();
  hlvContainerListCopy(copy, g_pluginList, HLV_LIST_COPY_DUPLICATE);
  return copy;
}

TEST_F(TrayServerTest, JobListCopiesTheEntriesOfTheTemplateAndOfEveryTemplate) {
  signIn();
  g_pluginList = hlvContainerListCreate();
  // Asked for template 5, the server must keep the entries 5, 0 and 5 in list order and drop 7. An
  // entry with template 0 fits any template, and duplicates are kept.
  for (uint32_t templateId : {5u, 0u, 7u, 5u}) {
    HLV_CONTAINER* entry = hlvContainerCreate(4);
    hlvContainerDeclare(entry, 0x10002);
    hlvContainerDeclare(entry, 0x70001);
    hlvContainerSet(entry, 0x10002, templateId);
    hlvContainerSet(entry, 0x70001, ("plug-in " + std::to_string(templateId)).c_str());
    hlvListAdd(g_pluginList, entry);
  }
  zqvCloudSysTraySetJobListHook(pluginListHook, nullptr);
  Record r = request(CLOUD_TRAY_REQUEST_JOB_LIST);
  hlvContainerSet(r.get(), CLOUD_MESSAGE_TEMPLATE_ID, 5u);
  Record reply = send(r.get());
  ASSERT_NE(nullptr, reply);
  EXPECT_EQ(ZQV_CLOUD_STATUS_OK, statusIn(reply.get()));
  HLV_LIST* sent = hlvContainerBinaryTableGet(reply.get(), CLOUD_MESSAGE_RENDER_PLUGIN_LIST);
  std::vector<std::string> names;
  HLV_LIST_POS at = nullptr;
  // The list is walked under its lock, with the position starting at null. The test destroys this
  // list itself afterwards.
  if (hlvListLock(sent)) {
    while (auto* entry = static_cast<HLV_CONTAINER*>(hlvListNext(sent, &at))) names.push_back(hlvContainerGetText(entry, 0x70001));
    hlvListUnlock(sent);
  }
  hlvContainerListDestroy(sent);
  EXPECT_EQ((std::vector<std::string>{"plug-in 5", "plug-in 0", "plug-in 5"}), names);
  EXPECT_EQ(4u, hlvListCount(g_pluginList)) << "the hook's list stays whole";
  // The hook goes first, since a request arriving after the list is destroyed would copy freed
  // memory.
  zqvCloudSysTraySetJobListHook(nullptr, nullptr);
  hlvContainerListDestroy(g_pluginList);
  g_pluginList = nullptr;
}

TEST_F(TrayServerTest, SyncCheckAnswersTheReportOfTheSessionsSyncServer) {
  signIn();
  TempDir project, serverFolder;
  ASSERT_TRUE(writeTestFile(project.file("a.ma"), "a"));
  // The server's folder starts empty, so the one project file has no counterpart there and must be
  // reported as not synced.
  TestFarmSync sync(farm(), serverFolder.path());
  std::filesystem::create_directories(zqvCloudTempPath());  // where the report is written
  hlvSettingOverride(HLV_SETTING_PORT_UDM_SYNC, std::to_string(port()).c_str());
  Record r = request(CLOUD_TRAY_REQUEST_SYNC_CHECK);
  hlvContainerSet(r.get(), CLOUD_MESSAGE_PROJECT_FOLDER, project.path().c_str());
  hlvContainerSet(r.get(), CLOUD_MESSAGE_FLAGS, 0x2u);  // CSV lines

  // A server the session never registered gets no check: status 1, no report.
  Record reply = send(r.get());
  ASSERT_NE(nullptr, reply);
  EXPECT_EQ(ZQV_CLOUD_STATUS_OK, statusIn(reply.get()));
  EXPECT_FALSE(hlvContainerIsSet(reply.get(), CLOUD_MESSAGE_TEXT_2C));

  // With the server registered, the same request now runs the check. Nothing else differs from the
  // first send.
  ASSERT_EQ(1, zqvCloudUdmServerAdd(host(), port()));
  reply = send(r.get());
  // Undone before the assertions, because a failed ASSERT would skip it and the fixture's TearDown
  // does not clear this port setting.
  zqvCloudUdmServersClose();
  hlvSettingOverride(HLV_SETTING_PORT_UDM_SYNC, nullptr);
  ASSERT_NE(nullptr, reply);
  EXPECT_EQ(ZQV_CLOUD_STATUS_OK, statusIn(reply.get()));
  EXPECT_EQ(project.file("a.ma") + ",notSynced\n", hlvContainerGetText(reply.get(), CLOUD_MESSAGE_TEXT_2C));
}

// --- jobs at the farm --------------------------------------------------------

class TrayJobTest : public TrayServerTest {
 protected:
  // The order matters: the operations are marked finished while the farm still runs, then the
  // upload list is emptied, and only then does the base class take the servers and the farm down.
  void TearDown() override {
    finishOperations();
    while (auto* job = static_cast<HLV_CONTAINER*>(hlvListPopHead(zqvCloudUploadList()))) hlvContainerFree(job);
    TrayServerTest::TearDown();
  }
  size_t submissions() {
    return service().with([](TestFarmServiceState& s) { return s.submissions.size(); });
  }
  // Gives the job inside the newest submission, or null when there is none. The submission is
  // duplicated inside the callback, so the result does not depend on the farm's state once the
  // callback has returned.
  Record lastJob() {
    Record sent(service().with([](TestFarmServiceState& s) {
      return s.submissions.empty() ? nullptr : _hlvContainerDup(s.submissions.back().get());
    }));
    return Record(sent ? hlvContainerBinaryGetCon(sent.get(), ZQV_JOB_TRANSFER_JOB) : nullptr);
  }
  // The farm finishes every operation it gave out, so that no record of the
  // client outlives its farm.
  void finishOperations() {
    service().with([](TestFarmServiceState& s) {
      for (auto& [id, op] : s.operations) op.finished = true;
    });
  }
};

TEST_F(TrayJobTest, SubmitJobAddsTheJobAtTheFarmAndPostsItsEvent) {
  signIn();
  TempDir project;
  ASSERT_TRUE(writeTestFile(project.file("scene.bin"), std::string(100, 's')));
  Record job(tarvelonContainerCloudJob());
  hlvContainerSet(job.get(), CLOUD_JOB_QID, "QID-TRAY-1");
  hlvContainerSet(job.get(), CLOUD_JOB_CID, "studio-1");
  hlvContainerSet(job.get(), CLOUD_JOB_UID, "artist");
  hlvContainerSet(job.get(), CLOUD_JOB_LID, "lease-1");
  // The ## stands for a part still to be filled in. The job that reaches the farm must keep the
  // "tray_" start but no longer equal this text.
  hlvContainerSet(job.get(), CLOUD_JOB_JOB_ID, "tray_##");
  hlvContainerSet(job.get(), CLOUD_JOB_RENDER_COMMAND, "zqv --submit --jobId tray_##");
  hlvContainerSet(job.get(), CLOUD_JOB_USER_PROJECT_FOLDER, project.path().c_str());
  hlvContainerSet(job.get(), CLOUD_JOB_USER_OUTPUT_DIR, project.path().c_str());

  // Without a job nothing goes to the farm.
  EXPECT_EQ(ZQV_CLOUD_STATUS_OK, statusOf(CLOUD_TRAY_REQUEST_SUBMIT_JOB));
  EXPECT_EQ(0u, submissions());
  // Clears the queue, so a submitted event found later belongs to the request that carries a job.
  eventTypes();

  Record r = request(CLOUD_TRAY_REQUEST_SUBMIT_JOB);
  hlvContainerBinarySetCon(r.get(), CLOUD_MESSAGE_JOB_REQUEST, job.get());
  Record reply = send(r.get());
  ASSERT_NE(nullptr, reply);
  EXPECT_EQ(ZQV_CLOUD_STATUS_OK, statusIn(reply.get()));
  ASSERT_EQ(1u, submissions());
  Record sent = lastJob();
  ASSERT_NE(nullptr, sent);
  // The queue id must arrive unchanged, unlike the job id, which is replaced before the farm gets
  // the job.
  EXPECT_EQ("QID-TRAY-1", hlvContainerGetText(sent.get(), CLOUD_JOB_QID));
  std::string jobId = hlvContainerGetText(sent.get(), CLOUD_JOB_JOB_ID);
  EXPECT_TRUE(jobId.starts_with("tray_") && jobId != "tray_##") << jobId;

  bool posted = false;
  // Runs on after a match, because each drained event has to be freed here.
  for (HLV_CONTAINER* event : drainEvents()) {
    if (hlvContainerInternalGetUint(event, CLOUD_APP_EVENT_TYPE) == ZQV_CLOUD_EVENT_JOB_SUBMITTED)
      posted = posted || hlvContainerGetText(event, CLOUD_APP_EVENT_JOB) == jobId;
    hlvContainerFree(event);
  }
  EXPECT_TRUE(posted) << "the job submitted event names " << jobId;
}

// The mask travels from session_ through the hook into each request, so the test can change it
// between sends. Bit n enables queue n, and an empty choice still answers OK, so only the
// submission count shows that nothing was sent.
TEST_F(TrayJobTest, TestJobGoesToAQueueOfTheMaskOnly) {
  signIn();
  session_.queueMask = 0;
  EXPECT_EQ(ZQV_CLOUD_STATUS_OK, statusOf(CLOUD_TRAY_REQUEST_TEST_JOB));
  EXPECT_EQ(0u, submissions()) << "no queue enabled: nothing submitted";
  // Bits above the 25 queues count for nothing.
  session_.queueMask = 1u << 30;
  EXPECT_EQ(ZQV_CLOUD_STATUS_OK, statusOf(CLOUD_TRAY_REQUEST_TEST_JOB));
  EXPECT_EQ(0u, submissions());

  // Only bit 3 is set, so the choice is forced: both rounds must give priority 3, and the count
  // goes from 1 to 2.
  session_.queueMask = 1u << 3;
  for (int round = 0; round < 2; ++round) {
    Record r = request(CLOUD_TRAY_REQUEST_TEST_JOB);
    hlvContainerSet(r.get(), CLOUD_MESSAGE_TEXT_2C, R"({"numFiles": 2, "maxFileSize": 200})");
    Record reply = send(r.get());
    ASSERT_NE(nullptr, reply);
    EXPECT_EQ(ZQV_CLOUD_STATUS_OK, statusIn(reply.get()));
    ASSERT_EQ(round + 1u, submissions());
    Record job = lastJob();
    ASSERT_NE(nullptr, job);
    EXPECT_EQ(3u, hlvContainerInternalGetUint(job.get(), CLOUD_JOB_PRIORITY)) << "round " << round;
    // The request did not name a studio; this value was put in by the session hook.
    EXPECT_EQ("studio-1", hlvContainerGetText(job.get(), CLOUD_JOB_CID));
  }
}

// --- connections ------------------------------------------------------------

// A raw message exchange on one socket.
struct Received {
  // The header fields of one message. length includes the header, so an answer without payload has
  // length TARVELON_MSG_HEADER_SIZE.
  uint32_t type = 0, length = 0, param1 = 0, param2 = 0;
};
// Keeps the header fields and drops the payload. False means that no message came.
bool receive(int socket, Received* out, uint32_t seconds = 20) {
  uint8_t* message = netReceive(socket, &out->type, &out->length, &out->param1, &out->param2, seconds);
  hlvFree(message);
  return message != nullptr;
}

// Sends three messages over one socket: a foreign type, a broken payload and a valid request.
// Neither of the first two may end the connection, or the last would get no answer.
TEST_F(TrayServerTest, RepliesCarryOneAndZeroOtherTypesGetNoneAndAnUnreadablePayloadAHeader) {
  signIn();
  int fd = connectTo(requestPort());
  ASSERT_GE(fd, 0);
  ASSERT_TRUE(netSend(fd, TARVELON_MSG_TYPE_CLOUD_ONLINE_CHECK, 0, 0, nullptr, 0));
  const char garbage[] = "not a container";
  ASSERT_TRUE(netSend(fd, TARVELON_MSG_TYPE_CLOUD_MESSAGE, 0, 0, garbage, sizeof garbage));
  Received reply;
  ASSERT_TRUE(receive(fd, &reply));
  // The first answer on the connection is the one to the 313: 246 had none.
  EXPECT_EQ(TARVELON_MSG_TYPE_CLOUD_MESSAGE, reply.type);
  EXPECT_EQ(uint32_t(TARVELON_MSG_HEADER_SIZE), reply.length) << "header only";
  EXPECT_EQ(1u, reply.param1);
  EXPECT_EQ(0u, reply.param2);

  // The valid request shows that the connection survived the garbage. Its answer carries a
  // container, so it must be longer than a bare header.
  Record nop = request(CLOUD_TRAY_REQUEST_NOP);
  size_t length = 0;
  uint8_t* stream = hlvContainerStreamCreate(nop.get(), &length);
  ASSERT_TRUE(netSend(fd, TARVELON_MSG_TYPE_CLOUD_MESSAGE, 0, 0, stream, length));
  hlvContainerStreamFree(stream);
  ASSERT_TRUE(receive(fd, &reply));
  EXPECT_GT(reply.length, uint32_t(TARVELON_MSG_HEADER_SIZE));
  EXPECT_EQ(1u, reply.param1);
  close(fd);
}

TEST_F(TrayServerTest, APayloadAboveTheLimitClosesWithoutReading) {
  // The servers have been running since SetUp, so the new limit must take effect without a
  // restart.
  hlvSettingOverride(HLV_SETTING_TRAY_PAYLOAD_LIMIT, "1000");
  signIn();
  int fd = connectTo(requestPort());
  ASSERT_GE(fd, 0);
  std::string big(2000, 'x');
  ASSERT_TRUE(netSend(fd, TARVELON_MSG_TYPE_CLOUD_MESSAGE, 0, 0, big.data(), big.size()));
  size_t read = 0;
  // The payload of 2000 bytes is twice the limit. The connection must end with no bytes sent back
  // and without a call to the hook.
  EXPECT_TRUE(closedByPeer(fd, &read));
  EXPECT_EQ(0u, read);
  EXPECT_EQ(0, session_.calls.load());
  close(fd);
}

TEST_F(TrayServerTest, ASilentConnectionIsClosedAfterTheIdleTime) {
  int fd = connectTo(requestPort());
  ASSERT_GE(fd, 0);
  // Waits until the server has counted the connection. Otherwise the final check for 0 could pass
  // before it was ever accepted.
  ASSERT_EVENTUALLY(trayServerConnections() == 1);
  EXPECT_TRUE(closedByPeer(fd));
  EXPECT_EVENTUALLY(trayServerConnections() == 0);
  close(fd);
}

// The first request waits out the hold; one after the hold is served at
// once. Waits at a scale where the hold (5 s) is long enough to measure.
TEST_F(TrayServerTest, TheFirstRequestIsHeldAndALaterOneServedAtOnce) {
  signIn();
  // Must come before hlvScaleMs, which applies the current scale: 5000 ms at 0.4 gives a hold of
  // 2000 ms.
  hlvSettingsSetTimeScale(0.4);
  const uint64_t holdMs = hlvScaleMs(5000);
  uint64_t sent = hlvTickMs64();
  EXPECT_EQ(ZQV_CLOUD_STATUS_OK, statusOf(CLOUD_TRAY_REQUEST_NOP));
  uint64_t firstTook = hlvTickMs64() - sent;
  sent = hlvTickMs64();
  EXPECT_EQ(ZQV_CLOUD_STATUS_OK, statusOf(CLOUD_TRAY_REQUEST_NOP));
  uint64_t laterTook = hlvTickMs64() - sent;
  // The scale is global and outlives the test body, so it is made small again here. holdMs keeps
  // the value worked out at 0.4.
  hlvSettingsSetTimeScale(0.001);
  EXPECT_GE(firstTook, holdMs);
  EXPECT_LT(laterTook, holdMs);
}

uid_t g_lookedUpUid = 0;
// Reports whatever uid the test has stored, so it also plays the test's own user at the end.
// noOwner stands for a failed lookup and leaves uid unwritten.
bool otherUser(TRAY_PEER_END, TRAY_PEER_END, uid_t* uid) {
  *uid = g_lookedUpUid;
  return true;
}
bool noOwner(TRAY_PEER_END, TRAY_PEER_END, uid_t*) { return false; }

TEST_F(TrayServerTest, PeersOfAnotherUserOrOfNoKnownOwnerAreClosedUnanswered) {
  signIn();
  // Any uid other than our own effective one will do, and it needs no real account.
  g_lookedUpUid = geteuid() + 1;
  for (TRAY_PEER_UID_LOOKUP lookup : {otherUser, noOwner}) {
    trayPeerSetUidLookup(lookup);
    for (uint16_t port : {requestPort(), jsonPort()}) {
      int fd = connectTo(port);
      ASSERT_GE(fd, 0);
      Record nop = request(CLOUD_TRAY_REQUEST_NOP);
      size_t length = 0;
      uint8_t* stream = hlvContainerStreamCreate(nop.get(), &length);
      // The result is ignored on purpose: the server may close the socket before the message is
      // out. What counts is that no byte comes back.
      netSend(fd, TARVELON_MSG_TYPE_CLOUD_MESSAGE, 0, 0, stream, length);
      hlvContainerStreamFree(stream);
      size_t read = 0;
      EXPECT_TRUE(closedByPeer(fd, &read)) << port;
      EXPECT_EQ(0u, read) << port;
      close(fd);
    }
  }
  EXPECT_EQ(0, session_.calls.load()) << "the hook never ran for them";
  // Our own uid is served.
  g_lookedUpUid = geteuid();
  // The same lookup with our own uid is the counter-check: the refusals above came from the owner
  // and not from the replaced lookup.
  trayPeerSetUidLookup(otherUser);
  EXPECT_EQ(ZQV_CLOUD_STATUS_OK, statusOf(CLOUD_TRAY_REQUEST_NOP));
}

TEST_F(TrayServerTest, AConnectionBeyondTheCapIsClosedAtOnce) {
  hlvSettingOverride(HLV_SETTING_TRAY_MAX_CONNECTIONS, "2");
  hlvSettingOverride(HLV_SETTING_TRAY_IDLE_MS, "100000000");  // silent ones stay for the test
  signIn();
  int first = connectTo(requestPort()), second = connectTo(requestPort());
  ASSERT_GE(first, 0);
  ASSERT_GE(second, 0);
  // Both silent connections must be counted before the third arrives, or it could take a free
  // place.
  ASSERT_EVENTUALLY(trayServerConnections() == 2);
  // The connect itself succeeds, since the kernel completes it for a listening socket. The refusal
  // shows only as a close afterwards.
  int third = connectTo(requestPort());
  ASSERT_GE(third, 0);
  EXPECT_TRUE(closedByPeer(third));
  close(third);
  EXPECT_EQ(nullptr, send(request(CLOUD_TRAY_REQUEST_NOP).get())) << "still full";
  close(first);
  // The place is free only once the server has noticed the close. A request sent earlier could
  // still be refused.
  ASSERT_EVENTUALLY(trayServerConnections() == 1);
  EXPECT_EQ(ZQV_CLOUD_STATUS_OK, statusOf(CLOUD_TRAY_REQUEST_NOP));
  close(second);
}

TEST_F(TrayServerTest, TheJsonServerReadsAndClosesWithoutAnswer) {
  int fd = connectTo(jsonPort());
  ASSERT_GE(fd, 0);
  const char json[] = R"({"request": "status"})";
  // The terminating null is left out. The global send is named with :: because the fixture's own
  // send() hides it, and MSG_NOSIGNAL turns a closed peer into an error instead of a signal that
  // ends the test run.
  ASSERT_EQ(ssize_t(sizeof json - 1), ::send(fd, json, sizeof json - 1, MSG_NOSIGNAL));
  size_t read = 0;
  EXPECT_TRUE(closedByPeer(fd, &read));
  EXPECT_EQ(0u, read);
  close(fd);
}

}  // namespace
