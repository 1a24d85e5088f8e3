// Supervision: the manage check, the option 0x4 wait, the cloud API's
// download list and job cancellation, and the shutdown.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "cloudapi/core/requests.h"
#include "cloudapi/udm/udm_internal.h"
#include "halvex/container/container.h"
#include "halvex/container/container_list.h"
#include "halvex/core/clock.h"
#include "halvex/core/list.h"
#include "halvex/core/settings.h"
#include "tarvelon/transfer/transfer.h"
#include "tests/cloudapi/udm/udm_test_env.h"
#include "tests/support/wait.h"

namespace {

// A question counts once however often it names the UID, since each search adds only 0 or 1. An
// empty UID would match every question, so callers look the UID up first.
size_t questionsNaming(TestFarmUdm& udm, const std::string& uid) {
  return udm.with([&](TestFarmUdmState& s) {
    size_t count = 0;
    for (const std::string& question : s.listQuestions) count += question.find(uid) != std::string::npos;
    return count;
  });
}

}  // namespace

class UdmSupervision : public UdmTest {};

TEST_F(UdmSupervision, ManageCheckCancelsAfterThreeMissesInARow) {
  // Not admitted (the server allows none), so the record stays idle.
  std::string source = file("idle", "idle");
  std::string uid;
  udm().with([&](TestFarmUdmState& s) { s.maxUserTransfers = 0; });
  ASSERT_EQ(1u, upload(source, ZQV_UDM_OPTION_NO_ENCRYPT));
  uid = uidOf(source);
  // Unknown twice, known once (which clears the count), then unknown for good.
  udm().with([&](TestFarmUdmState& s) {
    // Traced with the five scripted answers and then the standing one, the miss count goes 1, 2,
    // 0, 1, 2, 3. The sixth question is therefore the one that cancels. Without the empty answer
    // in the middle the third would already do it.
    s.unknownScript = {{uid}, {uid}, {}, {uid}, {uid}};
    s.unknown = {uid};
  });
  // The callback has to be waited for before callbacks()[0] is read, which would be out of range
  // on an empty vector.
  ASSERT_EVENTUALLY(callbacksOf(uid) == 1);
  EXPECT_EQ("Transfer Id Not Found", callbacks()[0].deletionReason);
  EXPECT_EQ(6u, questionsNaming(udm(), uid)) << "three misses in a row, after the count was cleared";
  EXPECT_TRUE(udm().with([](TestFarmUdmState& s) { return s.asked.empty(); }))
      << "a server at its limit is not asked";
}

TEST_F(UdmSupervision, WaitingCallerReturnsOnlyOnceTheServerForgotTheUpload) {
  hlvSettingOverride(HLV_SETTING_UDM_IDLE_SECONDS, "100000");  // no manage check in the way
  std::string source = file("waited", "waited");
  // Zero means that the call has not returned yet; it is atomic because the caller thread writes
  // it while the test thread reads it.
  std::atomic<uint32_t> result{0};
  // With the wait option upload() blocks, so it needs its own thread while this one watches the
  // record and changes what the farm answers.
  std::thread caller([&] {
    result = upload(source, ZQV_UDM_OPTION_WAIT | ZQV_UDM_OPTION_NO_ENCRYPT);
  });
  std::string uid;
  // The UID is looked up again on each try until the other thread has queued the record; the state
  // is asked for only once there is a UID.
  ASSERT_EVENTUALLY(!(uid = uidOf(source)).empty() && stateOf(uid) == ZQV_UDM_STATE_COMPLETE);
  // Two questions show that the wait has already heard "known" from the server, so the zero result
  // checked next is not merely an early look.
  ASSERT_EVENTUALLY(questionsNaming(udm(), uid) >= 2);
  EXPECT_EQ(0u, result.load()) << "still waiting while the server knows it";
  EXPECT_TRUE(listed(uid));
  // This is what lets the caller go. It has to come after the checks above and before the join,
  // which lasts as long as the upload call does.
  udm().with([&](TestFarmUdmState& s) { s.unknown = {uid}; });
  caller.join();
  EXPECT_EQ(1u, result.load());
  EXPECT_EQ(1u, callbacksOf(uid));
  EXPECT_EQ(1u, udm().with([](TestFarmUdmState& s) { return s.projectQuestions; }));
  // TearDown puts back only the sync port and the CA file, so a test that overrides the idle time
  // must undo it itself.
  hlvSettingOverride(HLV_SETTING_UDM_IDLE_SECONDS, nullptr);
}

TEST_F(UdmSupervision, ServerAskingToQueueAgainGivesItsStatusAfterTheThirdTime) {
  hlvSettingOverride(HLV_SETTING_UDM_IDLE_SECONDS, "100000");
  udm().with([](TestFarmUdmState& s) {
    // The upload call below blocks this thread and its UID is not known beforehand, so the farm is
    // told in advance to forget everything instead of one UID.
    s.forgetAll = true;
    s.projectStatus = {86, 86, 86};
  });
  std::string source = file("requeued", "requeued");
  // The first two answers of 86 each lead to a new registration; the third is handed to the
  // caller, which makes three registrations and three project questions.
  EXPECT_EQ(86u, upload(source, ZQV_UDM_OPTION_WAIT | ZQV_UDM_OPTION_NO_ENCRYPT));
  udm().with([](TestFarmUdmState& s) {
    EXPECT_EQ(3u, s.registrations.size());
    EXPECT_EQ(3u, s.projectQuestions);
  });
  hlvSettingOverride(HLV_SETTING_UDM_IDLE_SECONDS, nullptr);
}

TEST_F(UdmSupervision, DownloadListQueuesEachPathOnceAndCancelJobsEndsThem) {
  udm().with([](TestFarmUdmState& s) { s.maxUserTransfers = 0; });
  std::string target = folder("images");
  // The list holds three entries: a, b with a space before it, and a again. Two records must come
  // of it, and b is looked up below without the space.
  EXPECT_EQ(1u, zqvCloudUdmDownloadList(host(), port(), "studio-1", "artist", "lease-1", "job-9",
                                        "\\\\f\\a, \\\\f\\b,\\\\f\\a", target.c_str()));
  std::string a = uidOf("\\\\f\\a"), b = uidOf("\\\\f\\b");
  ASSERT_FALSE(a.empty());
  ASSERT_FALSE(b.empty());
  ASSERT_EVENTUALLY(listed(a) && listed(b));
  EXPECT_EQ(2u, zqvCloudUdmClientDownloadCount() + zqvCloudUdmClientDownloadStagingCount());
  for (const std::string& uid : {a, b}) {
    // recordOf gives a copy that belongs to the caller, so each round frees its own.
    HLV_CONTAINER* r = recordOf(uid);
    EXPECT_EQ(2194u, udmOptions(r));
    EXPECT_EQ("job-9", udmText(r, UDM_TRANSFER_USER_ID2));
    EXPECT_EQ("NONE", udmText(r, UDM_TRANSFER_USER_ID1));
    EXPECT_EQ(12u, hlvContainerInternalGetUint(r, UDM_TRANSFER_PRIORITY));
    EXPECT_EQ(0u, hlvContainerInternalGetUint(r, UDM_TRANSFER_TYPE_OID));
    hlvContainerFree(r);
  }
  // While the job still uploads, its downloads wait.
  std::string project = file("job-9 project", "p");
  // The upload carries job-9 as its first user ID, while the downloads above hold NONE there and
  // job-9 in the second. The cancel below has to find the job's records by either one.
  ASSERT_EQ(1u, upload(project, ZQV_UDM_OPTION_NO_ENCRYPT, "job-9"));
  std::string up = uidOf(project);
  ASSERT_EVENTUALLY(listed(up));
  EXPECT_EQ(3u, zqvCloudUdmDownloadList(host(), port(), "studio-1", "artist", "lease-1", "job-9",
                                        "\\\\f\\c", target.c_str()));
  EXPECT_TRUE(uidOf("\\\\f\\c").empty());

  // Cancelling the job ends its upload and its downloads and tells the server.
  EXPECT_EQ(1u, zqvCloudCancelJobs(host(), port(), "job-9", "studio-1"));
  // A record calls back before it leaves its main list, so once the upload is no longer listed its
  // callback has been recorded and can be counted without another wait.
  ASSERT_EVENTUALLY(!listed(a) && !listed(b) && !listed(up));
  ASSERT_EQ(1u, callbacksOf(up));
  // Only upload() and download() install the recording callback. The downloads queued from the
  // list do not show up here, so index 0 is the upload.
  EXPECT_EQ("User request cancel", callbacks()[0].deletionReason);
  udm().with([&](TestFarmUdmState& s) {
    for (const std::string& uid : {a, b, up})
      EXPECT_NE(s.cancels.end(), std::find(s.cancels.begin(), s.cancels.end(), uid)) << uid;
  });
}

TEST_F(UdmSupervision, StateReportsWaitForTheRunCommandsGoAnyway) {
  udm().with([](TestFarmUdmState& s) { s.maxUserTransfers = 0; });
  std::string source = file("running", "r");
  ASSERT_EQ(1u, upload(source, ZQV_UDM_OPTION_NO_ENCRYPT));
  std::string uid = uidOf(source);
  // Waiting for this state first lets the reports of the normal start arrive, so that the count
  // taken next is a steady baseline.
  ASSERT_EVENTUALLY(stateOf(uid) == ZQV_UDM_STATE_UPLOAD_READY);
  size_t reports = udm().with([&](TestFarmUdmState& s) { return s.statesOf(uid).size(); });
  udmWithListed(_zqvCloudUdmList(ZQV_UDM_UPLOAD), UDM_TRANSFER_UID, uid.c_str(), [](HLV_CONTAINER* r) {
    udmSet(r, ZQV_UDM_FLAG_STARTED);  // as while a delivery run is in progress
    // The call returns 1 although nothing reaches the farm, so the return value does not tell
    // whether a report was sent. The sizes 0 and 77 tell the two reports apart on the farm's side.
    EXPECT_EQ(1u, zqvCloudUdmReportState(r, ZQV_UDM_STATE_ERROR, 1, 0));
    EXPECT_EQ(1u, zqvCloudUdmSendCommand(r, ZQV_UDM_COMMAND_COMPLETE));
    udmClear(r, ZQV_UDM_FLAG_STARTED);
    EXPECT_EQ(1u, zqvCloudUdmReportState(r, ZQV_UDM_STATE_ERROR, 1, 77));
  });
  udm().with([&](TestFarmUdmState& s) {
    ASSERT_EQ(reports + 1, s.statesOf(uid).size()) << "only the report made after the run";
    const TestFarmUdmReport& last = s.reports.back();
    EXPECT_EQ(19u, last.state);
    EXPECT_EQ(77u, last.size);
    EXPECT_TRUE(last.cancelled);
    ASSERT_EQ(1u, s.commands.size());
    EXPECT_EQ(std::make_pair(uid, uint32_t{13}), s.commands[0]);
  });
}

namespace {

// Set once and never cleared, which works because the only run that uses it has a process to
// itself.
std::atomic<bool> g_releaseDelivery{false};

// A delivery run that lasts until the test lets it end.
void stuckUpload(HLV_CONTAINER* record) {
  // shutdownRun polls for this flag to learn that the delivery has really begun.
  udmSet(record, ZQV_UDM_FLAG_STARTED);
  while (!g_releaseDelivery) hlvSleepMs(1);
  // The final state is set before the flags are cleared, so whoever sees the run as over also
  // finds its result.
  udmSetState(record, ZQV_UDM_STATE_COMPLETE);
  udmClear(record, ZQV_UDM_FLAG_STARTED | ZQV_UDM_FLAG_GRANTED);
}

// The exit code of the shutdown run: 0 when everything held.
int shutdownRun(const char* host, uint32_t port, TestFarmUdm& udm) {
  // The parent sees only the exit code of this process, so every step that can fail has its own,
  // from 2 to 9.
  if (!zqvCloudUdmServerAdd(host, port)) return 2;
  zqvCloudUdmDeliverySet(0, stuckUpload, nullptr);
  std::string source = udmTestEnv().base + "/shutdown-source";
  if (!writeTestFile(source, "bytes")) return 3;
  if (zqvCloudUdmClientTransfer(host, port, ZQV_UDM_UPLOAD, 1, 5, "QID-S", "j", nullptr, "c", "k", "l",
                                source.c_str(), "t", nullptr, nullptr, 0, nullptr, ZQV_UDM_OPTION_NO_ENCRYPT) != 1)
    return 4;
  std::string uid = UdmTest::uidOf(source);
  // Shutting down before the delivery runs would prove nothing about waiting for it. The record
  // may not be found yet, hence the null check, and each poll frees its copy.
  if (!waitUntil([&] {
        HLV_CONTAINER* r = UdmTest::recordOf(uid);
        bool started = r && udmHas(r, ZQV_UDM_FLAG_STARTED);
        if (r) hlvContainerFree(r);
        return started;
      }))
    return 5;
  std::atomic<bool> stopped{false};
  std::thread stopper([&] {
    zqvCloudUdmClientShutdown();
    stopped = true;
  });
  // This wait is expected to run out: true means that the shutdown returned within 300 ms although
  // the delivery was still held.
  bool early = waitUntil([&] { return stopped.load(); }, std::chrono::milliseconds(300));
  // The new transfer may be tried only once the stop is visible; before that it could still be
  // queued instead of being turned away with 3.
  if (!waitUntil([] { return zqvCloudUdmClientStopping() == 1; })) return 6;
  int queuedAfter = zqvCloudUdmClientTransfer(host, port, ZQV_UDM_UPLOAD, 1, 5, "QID-S2", "j", nullptr, "c", "k",
                                              "l", source.c_str(), "t2", nullptr, nullptr, 0, nullptr, 0);
  // The release has to precede the join, because the shutdown waits for the held delivery.
  g_releaseDelivery = true;
  stopper.join();
  if (early) return 7;
  if (queuedAfter != 3) return 8;
  if (udm.with([](TestFarmUdmState& s) { return s.shutdowns; }) != 1) return 9;
  return 0;
}

}  // namespace

// The stop is for good: it runs in a child process of its own.
TEST_F(UdmSupervision, ShutdownWaitsForRunningDeliveriesAndTellsTheServers) {
  // The threadsafe style starts the test program anew for the child, which runs SetUp itself and
  // so has its own farm and client threads. A plain fork would carry over only the calling thread.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // _Exit skips static destructors and exit handlers, so the code reaches the parent just as
  // shutdownRun returned it.
  EXPECT_EXIT(std::_Exit(shutdownRun(host(), port(), udm())), testing::ExitedWithCode(0), "");
}
