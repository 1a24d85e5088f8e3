// The image-download decision, slice downloads, statistics, bridge slices
// and completion events against the test farm.
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cloudapi/core/cloud_api.h"
#include "cloudapi/core/events.h"
#include "cloudapi/core/submitted_jobs.h"
#include "cloudapi/udm/udm_client.h"
#include "cloudapi/watch/asio_control_start.h"
#include "cloudapi/watch/job_downloads.h"
#include "cloudapi/watch/job_queue_watch.h"
#include "halvex/core/settings.h"
#include "halvex/files/files.h"
#include "tarvelon/layouts/layouts.h"
#include "tarvelon/protocol/msg_types.h"
#include "tarvelon/ssl/ssl.h"
#include "tarvelon/transfer/transfer.h"
#include "tests/cloudapi/core/watch_fixture.h"
#include "testfarm/asio/control/control_test_server.h"
#include "tests/support/https_server.h"
#include "tests/support/test_env.h"
#include "tests/support/wait.h"

namespace {

// The farm counts the requests it receives by type. Most tests here judge a decision by how many
// requests of these types it caused, not by a return value.
constexpr uint32_t kImages = TARVELON_MSG_TYPE_CLOUD_DOWNLOAD_JOB_IMAGES;
constexpr uint32_t kVideo = TARVELON_MSG_TYPE_CLOUD_VIDEO_FILE_GET;
constexpr uint32_t kStatistics = TARVELON_MSG_TYPE_CLOUD_GET_JOB_STATISTICS;
constexpr uint32_t kSlice = TARVELON_MSG_TYPE_CLOUD_DOWNLOAD_SLICE;
constexpr uint32_t kReset = TARVELON_MSG_TYPE_CLOUD_RESET_DOWNLOAD_READY;

}  // namespace

// Runs the download decision on hand-made job records. job() builds a record that qualifies, a
// test changes the fields it is about, and decide() returns which requests went out. Jobs also
// need an entry in the client's own record of submitted jobs, which submitted() makes.
class DownloadDecision : public WatchTest {
 protected:
  TempDir output_;

  // The record of submitted jobs outlives the fixture. Without clearing it, a later test would
  // find "Q-DL" still known, with an output folder that no longer exists.
  void TearDown() override {
    _zqvCloudSubmittedJobsClear();
    WatchTest::TearDown();
  }
  // The client's own record of a job it submitted with that output folder.
  void submitted(const char* qid, const std::string& output) {
    // Only the qid, the account and the output folder matter for this entry; the state and the
    // other fields of the record are filler.
    HLV_CONTAINER* job = watchJob(qid, 1, 1);
    hlvContainerSet(job, CLOUD_JOB_CID, cid());
    hlvContainerSet(job, CLOUD_JOB_USER_OUTPUT_DIR, output.c_str());
    zqvCloudSubmittedJobRecord(job);
    hlvContainerFree(job);
  }
  // An eligible job of this account, submitted here: automatic downloads
  // on, output folder there.
  HLV_CONTAINER* job(uint32_t method, uint32_t state, uint32_t flags) {
    // The caller frees the record. Each call also records "Q-DL" again with the fixture's output
    // folder, so a test that wants another recorded folder must call submitted() after job(), not
    // before.
    HLV_CONTAINER* job = watchJob("Q-DL", state, 1, flags);
    hlvContainerSet(job, CLOUD_JOB_DELIVERY_METHOD, method);
    hlvContainerSet(job, CLOUD_JOB_USER_OUTPUT_DIR, output_.path().c_str());
    submitted("Q-DL", output_.path());
    return job;
  }
  // The requests of the three kinds that one decision sent.
  std::vector<size_t> decide(HLV_CONTAINER* job) {
    // The farm's counters only grow during a test, so the counts from before are subtracted to get
    // what this one decision sent.
    std::vector<size_t> before = counts();
    zqvCloudJobImagesDownload(record(), job);
    std::vector<size_t> after = counts();
    for (size_t i = 0; i < after.size(); ++i) after[i] -= before[i];
    return after;
  }
  // The order images, video, statistics is the order of all expected vectors, such as {0, 0, 1}
  // for a statistics request alone.
  std::vector<size_t> counts() {
    return {farm().receivedCount(kImages), farm().receivedCount(kVideo), farm().receivedCount(kStatistics)};
  }
};

TEST_F(DownloadDecision, DeliveryMethodsAndFlagsDecideWhatIsFetched) {
  // Rows come in groups that differ by a bit or two. For the whole-job method, 0x10000000 holds
  // the download back and adding 0x20000000 lets it go again. In flags2, 0x2 forbids the download
  // unless flags has 0x200. Method 6 wants 0x4000 where methods 0, 2, 4 and 7 take 0x8000, and
  // 0x1000 marks statistics as already reported.
  struct Row {
    const char* what;
    uint32_t method, state, flags, flags2;
    std::vector<size_t> sent;  // images, video, statistics
  } rows[] = {
      {"whole job ready", 0, 11, 0x1, 0, {1, 0, 0}},
      {"whole job held", 0, 11, 0x1 | 0x10000000, 0, {0, 0, 0}},
      {"whole job released", 0, 11, 0x1 | 0x10000000 | 0x20000000, 0, {1, 0, 0}},
      {"archive already asked", 0, 11, 0x1 | 0x400, 0, {0, 0, 0}},
      {"whole job finished", 0, 19, 0x1 | 0x8000, 0, {0, 0, 1}},
      {"no automatic download", 0, 11, 0, 0, {0, 0, 0}},
      {"ignored", 0, 11, 0x1 | 0x2, 0, {0, 0, 0}},
      {"no download", 0, 11, 0x1, 0x2, {0, 0, 0}},
      {"no download but forced", 0, 11, 0x1 | 0x200, 0x2, {1, 0, 0}},
      {"stopped for this client", 0, 11, 0x1, 0x800, {0, 0, 0}},
      {"video", 3, 11, 0x1 | 0x20 | 0x40, 0, {0, 1, 0}},
      {"video off", 3, 11, 0x1 | 0x20 | 0x40 | 0x800000, 0, {0, 0, 0}},
      {"method 2 all in", 2, 12, 0x1 | 0x8000, 0, {0, 0, 1}},
      {"method 4 finished", 4, 19, 0x1 | 0x8000, 0, {0, 0, 1}},
      {"method 7 finished", 7, 19, 0x1 | 0x8000, 0, {0, 0, 1}},
      {"method 8 running", 8, 12, 0x1 | 0x8000, 0, {0, 0, 0}},
      {"method 6 finished", 6, 19, 0x1 | 0x4000, 0, {0, 0, 1}},
      {"method 6 wrong mask", 6, 19, 0x1 | 0x8000, 0, {0, 0, 0}},
      {"method 3 finished", 3, 19, 0x1 | 0x8000, 0, {0, 0, 0}},
      {"statistics reported", 4, 19, 0x1 | 0x8000 | 0x1000, 0, {0, 0, 0}},
  };
  for (const Row& row : rows) {
    // A fresh record for each row, because a decision can write into the one it is given:
    // reporting statistics sets 0x1000 in its flags.
    HLV_CONTAINER* j = job(row.method, row.state, row.flags);
    hlvContainerSet(j, CLOUD_JOB_FLAGS2, row.flags2);
    // Two of two slices count as downloaded in every row, so a different outcome comes from the
    // method, the state or the flags alone.
    hlvContainerSet(j, CLOUD_JOB_NUM_SLICES, 2u);
    hlvContainerSet(j, CLOUD_JOB_NUM_SLICES_DOWNLOADED, 2u);
    EXPECT_EQ(decide(j), row.sent) << row.what;
    hlvContainerFree(j);
  }
}

TEST_F(DownloadDecision, OnlyTheSubmittingMachineOrTheDesignatedClientFetches) {
  HLV_CONTAINER* elsewhere = job(0, 11, 0x1);
  // job() has entered this job in the client's own record, yet the foreign submitting machine
  // alone is enough to prevent the download.
  hlvContainerSet(elsewhere, CLOUD_JOB_SUBMIT_NODE, "OTHER-NODE");
  EXPECT_EQ(decide(elsewhere), (std::vector<size_t>{0, 0, 0}));
  // Submitted here under impersonation of this account.
  HLV_CONTAINER* impersonated = job(0, 11, 0x1);
  // The job's user is another account, so it qualifies only through the impersonated name.
  hlvContainerSet(impersonated, CLOUD_JOB_UID, "admin");
  hlvContainerSet(impersonated, CLOUD_JOB_IMPERSONATED_KXD, "Artist");
  EXPECT_EQ(decide(impersonated), (std::vector<size_t>{1, 0, 0}));

  TempDir designated;
  // Once a client is designated, it alone fetches. This machine then sends nothing even for a job
  // it submitted itself.
  zqvCloudSetDownloadClient("OTHER-NODE", designated.path().c_str());
  HLV_CONTAINER* here = job(0, 11, 0x1);
  EXPECT_EQ(decide(here), (std::vector<size_t>{0, 0, 0}));
  // Now this machine is the designated one, so the job submitted on OTHER-NODE, refused at the
  // start of the test, is fetched here.
  zqvCloudSetDownloadClient(hlvSystemGetComputerName(), designated.path().c_str());
  EXPECT_EQ(decide(elsewhere), (std::vector<size_t>{1, 0, 0}));
  // The files go to a subfolder of the designated folder that is named after the job id, not to
  // the job's own output folder. That is why the job id must be a plain name.
  EXPECT_TRUE(hlvIsDirectory(designated.file("job Q-DL").c_str()));
  // A job id that would climb out of the designated folder is not fetched.
  hlvContainerSet(elsewhere, CLOUD_JOB_JOB_ID, "../escape");
  EXPECT_EQ(decide(elsewhere), (std::vector<size_t>{0, 0, 0}));
  // The designation holds for the whole process. Cleared, later tests go by the submitting machine
  // again.
  zqvCloudSetDownloadClient(nullptr, nullptr);
  for (HLV_CONTAINER* j : {elsewhere, impersonated, here}) hlvContainerFree(j);
}

// Only the folder this client recorded for the job is made; the farm's
// record naming another one (for the same job or a foreign one) makes none.
TEST_F(DownloadDecision, MissingOutputFolderIsMadeOnlyForThisClientsOwnJobs) {
  // Neither "made" nor "below" exists, so the whole path has to be created, not just its last
  // folder.
  std::string missing = output_.file("made/below");
  HLV_CONTAINER* own = job(3, 11, 0x1);
  // Replaces the folder that job() has just recorded. The farm's record is then set to the same
  // path, so both agree and the folder may be made.
  submitted("Q-DL", missing);
  hlvContainerSet(own, CLOUD_JOB_USER_OUTPUT_DIR, missing.c_str());
  decide(own);
  EXPECT_TRUE(hlvIsDirectory(missing.c_str()));
  std::string renamed = output_.file("farm/renamed");
  // The farm's record now names a folder other than the recorded one. Nothing is requested and the
  // folder is not created.
  hlvContainerSet(own, CLOUD_JOB_USER_OUTPUT_DIR, renamed.c_str());
  EXPECT_EQ(decide(own), (std::vector<size_t>{0, 0, 0}));
  EXPECT_FALSE(hlvIsDirectory(renamed.c_str()));
  std::string other = output_.file("not/made");
  // Built with watchJob directly and never passed to submitted(), so the client has no record of
  // its own for this job.
  HLV_CONTAINER* foreign = watchJob("Q-FOREIGN", 11, 1, 0x1);
  hlvContainerSet(foreign, CLOUD_JOB_USER_OUTPUT_DIR, other.c_str());
  EXPECT_EQ(decide(foreign), (std::vector<size_t>{0, 0, 0}));
  EXPECT_FALSE(hlvIsDirectory(other.c_str()));
  hlvContainerFree(own);
  hlvContainerFree(foreign);
}

// A finished job with a tag path gets a marker file, but only at a place below the output folder,
// and never over other content. The statistics request goes out whether or not the marker could be
// written.
TEST_F(DownloadDecision, StatisticsAreReportedOnceAndTagTheOutputFolder) {
  struct Case {
    const char* what;
    std::string tag;     // relative to the output folder unless absolute
    std::string before;  // "" no file there
    std::string after;
  };
  TempDir outside;
  ASSERT_TRUE(writeTestFile(outside.file("victim"), "precious"));
  // The link itself lies inside the output folder while its target lies outside. A check of the
  // path text alone would accept it, and writing would overwrite the target.
  std::filesystem::create_symlink(outside.file("victim"), output_.file("link"));
  Case cases[] = {
      {"absent", "tags/done.txt", "", "allImagesDownloaded"},
      {"already the marker", "marker", "allImagesDownloaded", "allImagesDownloaded"},
      {"other content", "notes.txt", "keep me", "keep me"},
      {"through a link", "link", "", "precious"},
      {"outside", outside.file("victim"), "", "precious"},
  };
  for (const Case& c : cases) {
    std::string path = c.tag[0] == '/' ? c.tag : output_.file(c.tag);
    // The link and outside rows leave this text empty although a file is there already: victim,
    // written above with "precious".
    if (!c.before.empty()) {
      ASSERT_TRUE(writeTestFile(path, c.before));
    }
    HLV_CONTAINER* j = job(4, 19, 0x1 | 0x8000);
    hlvContainerSet(j, CLOUD_JOB_TAG_MASK, 1u);
    hlvContainerSet(j, CLOUD_JOB_TAG_FOLDER_PATH, path.c_str());
    EXPECT_EQ(decide(j), (std::vector<size_t>{0, 0, 1})) << c.what;
    // The decision marks the record it was given. The second decide() below sees 0x1000 and sends
    // nothing, which is how the report stays a single one.
    EXPECT_TRUE(hlvContainerInternalGetUint(j, CLOUD_JOB_FLAGS) & 0x1000) << c.what;
    // Reading follows the link, so "precious" shows that the target outside was not overwritten.
    EXPECT_EQ(readTestFile(path), c.after) << c.what;
    EXPECT_EQ(decide(j), (std::vector<size_t>{0, 0, 0})) << c.what;
    hlvContainerFree(j);
  }
}

TEST_F(DownloadDecision, SlicesFollowTheServersAnswers) {
  HLV_CONTAINER* j = job(1, 12, 0x1);
  // Without a count of ready slices the pass would not ask for any, whatever the slice records
  // say.
  hlvContainerSet(j, CLOUD_JOB_NUM_SLICES_READY, 3u);
  // Slices 1 to 3 are ready and get asked for; the answers 137, 136 and 140 lead to pending,
  // downloading and unchanged. Slice 4 is held back by its flag 0x80 and slice 5 is not in the
  // ready state. So three requests go out for five slices.
  struct Slice {
    uint32_t number, state, flags, status, expected;
  } slices[] = {
      {1, ZQV_SLICE_READY_FOR_DOWNLOAD, 0, 137, ZQV_SLICE_DOWNLOAD_PENDING},
      {2, ZQV_SLICE_READY_FOR_DOWNLOAD, 0, 136, ZQV_SLICE_DOWNLOADING},
      {3, ZQV_SLICE_READY_FOR_DOWNLOAD, 0, 140, ZQV_SLICE_READY_FOR_DOWNLOAD},
      {4, ZQV_SLICE_READY_FOR_DOWNLOAD, 0x80, 1, ZQV_SLICE_READY_FOR_DOWNLOAD},
      {5, ZQV_SLICE_DOWNLOAD_PENDING, 0, 1, ZQV_SLICE_DOWNLOAD_PENDING},
  };
  for (const Slice& s : slices) {
    record()->slices.merge(sliceRecord("Q-DL", s.number, 1, s.state, s.flags));
    service().with([&](TestFarmServiceState& st) {
      // The farm looks its scripted answer up by qid and slice number, for example "Q-DL|2".
      st.sliceStatus["Q-DL|" + std::to_string(s.number)] = s.status;
      return 0;
    });
  }
  decide(j);
  EXPECT_EQ(farm().receivedCount(kSlice), 3u);
  std::map<uint32_t, uint32_t> states;
  // The states are copied out during the visit and kept by slice number, so the checks do not
  // depend on the order in which the records are visited.
  record()->slices.visitJob("Q-DL", [&](HLV_CONTAINER* s) {
    states[hlvContainerInternalGetUint(s, ZQV_SLICE_NUMBER)] = hlvContainerInternalGetUint(s, ZQV_SLICE_STATE);
  });
  for (const Slice& s : slices) EXPECT_EQ(states[s.number], s.expected) << "slice " << s.number;
  // Slice 1 was answered as pending but no UDM download of its name exists:
  // it goes back to the server, once per pass, with slice 5.
  auto resets = [&] { return service().with([](TestFarmServiceState& st) { return st.slicesReset; }); };
  // Slice 5 is the only one pending when the first pass begins, and there is one reset. The second
  // pass begins with slices 1 and 5 pending and adds two, which makes three entries.
  EXPECT_EQ(resets(), (std::vector<std::string>{"Q-DL"}));
  decide(j);
  EXPECT_EQ(resets(), (std::vector<std::string>{"Q-DL", "Q-DL", "Q-DL"}));
  hlvContainerFree(j);
}

TEST_F(DownloadDecision, SlicesAreSkippedWithoutReadyOrPendingOnes) {
  HLV_CONTAINER* j = job(1, 12, 0x1);
  record()->slices.merge(sliceRecord("Q-DL", 1, 1, ZQV_SLICE_READY_FOR_DOWNLOAD));
  // The slice record is ready, but the job's count of ready slices is not set, so this pass sends
  // no request.
  decide(j);
  hlvContainerSet(j, CLOUD_JOB_NUM_SLICES_READY, 1u);
  // The count is now 1, which would allow the request, but 0x200 in flags2 stops it. The check
  // below covers both passes, as neither may have asked.
  hlvContainerSet(j, CLOUD_JOB_FLAGS2, 0x200u);
  decide(j);
  EXPECT_EQ(farm().receivedCount(kSlice), 0u);
  hlvContainerFree(j);
}

TEST_F(DownloadDecision, FarmSliceIsQueuedOnTheSession) {
  // The download needs the output folder this client recorded, even when it is requested directly
  // on a session and not through the decision.
  submitted("Q-FARM", output_.path());
  HLV_SSL* session = zqvCloudNetOpen(host(), port(), 0);
  ASSERT_NE(session, nullptr);
  EXPECT_EQ(zqvCloudDownloadSliceSSL(session, cid(), "artist", "lease-1", "Q-FARM", "job Q-FARM (slice:2)", 5, 2,
                                     "shot/0002.exr"),
            ZQV_CLOUD_STATUS_OK);
  HLV_CONTAINER* request = lastRequest(kSlice);
  ASSERT_NE(request, nullptr);
  // The request carries the qid in slot 0x70000 and the slice number in slot 0x10010.
  EXPECT_EQ(hlvContainerGetText(request, 0x70000), "Q-FARM");
  EXPECT_EQ(hlvContainerInternalGetUint(request, 0x10010), 2u);
  hlvContainerFree(request);
  service().with([](TestFarmServiceState& s) {
    // A status other than success is handed back to the caller as the farm sent it, here 138 for
    // slice 3.
    s.sliceStatus["Q-FARM|3"] = 138;
    return 0;
  });
  EXPECT_EQ(zqvCloudDownloadSliceSSL(session, cid(), "artist", "lease-1", "Q-FARM", "job Q-FARM (slice:3)", 5, 3, ""),
            138u);
  zqvCloudNetClose(session);
  // The same form as the names written out in the calls above: the job's name, then the slice
  // number in brackets.
  EXPECT_EQ(zqvCloudSliceTransferName("shot", 7), "shot (slice:7)");
}

TEST_F(DownloadDecision, BridgeSliceReportsItsStateToTheFarm) {
  // The values set here come back in the report: the qid first, and the 4096 bytes and the
  // transfer time of 3 at its end.
  HLV_CONTAINER* transfer = tarvelonContainerUdmTransfer();
  hlvContainerSet(transfer, UDM_TRANSFER_USER_ID1, "Q-BRIDGE");
  hlvContainerSet(transfer, UDM_TRANSFER_USER_ID2, "job Q-BRIDGE (slice:4)");
  hlvContainerSet(transfer, UDM_TRANSFER_TARGET_PATH, "output/slices");
  hlvContainerSetUint64(transfer, UDM_TRANSFER_BYTES_TRANSFERRED, 4096);
  hlvContainerSet(transfer, UDM_TRANSFER_TRANSFER_TIME, 3u);
  // Transfer status 1 is reported to the farm as slice state 9 and raises event type 1; status 2
  // becomes state 8 and event type 6. A report reads qid, slice, state, bytes, time.
  struct Case {
    uint32_t status;
    // Host, port and path, separated by "|". The host and port say where the report is sent.
    std::string text;
    std::string report;
    uint32_t event;
  } cases[] = {
      {1, std::string(host()) + "|" + std::to_string(port()) + "|out/4", "Q-BRIDGE 4 9 4096 3", 1},
      {2, std::string(host()) + "|" + std::to_string(port()) + "|out/4", "Q-BRIDGE 4 8 4096 3", 6},
      // Without a port the report goes to the bridge report port.
      {1, std::string(host()), "Q-BRIDGE 4 9 4096 3", 1},
  };
  // The fall-back port is pointed at this farm, so the case that gives only a host is received and
  // checked like the others.
  hlvSettingOverride(HLV_SETTING_CLOUDAPI_BRIDGE_REPORT_PORT, std::to_string(port()).c_str());
  drainEvents();
  for (const Case& c : cases) {
    hlvContainerSet(transfer, UDM_TRANSFER_LAST_STATUS, c.status);
    zqvCloudBridgeSliceDownloadDone(transfer, nullptr, 4, c.text.c_str());
    auto reports = service().with([](TestFarmServiceState& s) { return s.bridgeReports; });
    ASSERT_FALSE(reports.empty());
    // Reports pile up over the cases, so the newest one is compared. The first and third cases
    // expect the same text.
    EXPECT_EQ(reports.back(), c.report) << c.text;
    std::vector<HLV_CONTAINER*> events = drainEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(hlvContainerInternalGetUint(events[0], CLOUD_APP_EVENT_TYPE), c.event);
    EXPECT_EQ(hlvContainerGetText(events[0], CLOUD_APP_EVENT_NAME), "job Q-BRIDGE (slice:4)");
    // The slice number passed as the third argument comes back as the event's value.
    EXPECT_EQ(hlvContainerInternalGetUint(events[0], CLOUD_APP_EVENT_VALUE), 4u);
    for (HLV_CONTAINER* e : events) hlvContainerFree(e);
  }
  hlvSettingOverride(HLV_SETTING_CLOUDAPI_BRIDGE_REPORT_PORT, nullptr);
  hlvContainerFree(transfer);
}

TEST_F(DownloadDecision, BridgeSliceIsFetchedFromTheServerTheAnswerNames) {
  TestFarmTlsServer bridge;
  ASSERT_TRUE(bridge.running());
  // Both farms' authorities trusted at once.
  TempDir trust;
  // The setting takes one file, so both certificates go into it. With only the farm's authority,
  // the connection to the bridge would fail its certificate check.
  ASSERT_TRUE(writeTestFile(trust.file("ca.pem"), readTestFile(farm().caFile()) + readTestFile(bridge.caFile())));
  hlvSettingOverride(HLV_SETTING_TLS_CA_FILE, trust.file("ca.pem").c_str());
  service().with([&](TestFarmServiceState& s) {
    // The farm's answer for slice 1 sends the client to the second server, which is a separate
    // farm on a port of its own.
    s.bridgeSlices["Q-BR|1"] = {bridge.host(), bridge.port()};
    return 0;
  });
  submitted("Q-BR", output_.path());
  HLV_SSL* session = zqvCloudNetOpen(host(), port(), 0);
  ASSERT_NE(session, nullptr);
  zqvCloudDownloadSliceSSL(session, cid(), "artist", "lease-1", "Q-BR", "job Q-BR (slice:1)", 5, 1, "");
  // The session can be closed before the transfer has begun, since the wait below is for a request
  // that the UDM client makes to the bridge by itself.
  zqvCloudNetClose(session);
  // The UDM client registers the transfer with the bridge server.
  ASSERT_EVENTUALLY(bridge.receivedCount(TARVELON_MSG_TYPE_CLOUD_UDM_REQUEST) > 0);
}

// The servers the sync check trusts are the session's: a bridge a farm's
// answer names does not join them.
TEST_F(DownloadDecision, ABridgeHostTheAnswerNamesIsNotTrusted) {
  submitted("Q-BRX", output_.path());
  service().with([&](TestFarmServiceState& s) {
    // Names below .invalid are reserved and never resolve, so no real server can be reached by
    // this one.
    s.bridgeSlices["Q-BRX|1"] = {"bridge.invalid", 1};
    return 0;
  });
  HLV_SSL* session = zqvCloudNetOpen(host(), port(), 0);
  ASSERT_NE(session, nullptr);
  zqvCloudDownloadSliceSSL(session, cid(), "artist", "lease-1", "Q-BRX", "job Q-BRX (slice:1)", 5, 1, "");
  zqvCloudNetClose(session);
  // Shows that the request was made and answered, so the check below does not pass merely because
  // nothing happened.
  EXPECT_EQ(farm().receivedCount(kSlice), 1u);
  EXPECT_FALSE(zqvCloudUdmServerKnown("bridge.invalid"));
  // The bridge cannot be reached, so the job's download is cancelled rather than left to the UDM
  // client during later tests.
  zqvCloudUdmClientCancelJob(nullptr, "Q-BRX");
}

// A hostile farm names the local targets of slice, image and video
// downloads: only a folder below the account's own folders is fetched into,
// a relative one below the job's output folder as this client recorded it.
TEST_F(DownloadDecision, DownloadTargetsTheFarmNamesStayBelowTheAccountsFolders) {
  // Plays the account's home folder. It lies outside the recorded output folder, so nothing may
  // appear in it during the whole test.
  TempDir home;
  submitted("Q-OWN", output_.path());
  // Only "Q-OWN" is in the client's record. A relative target is resolved against that recorded
  // folder, so "shots/2" is accepted for it, while "shots/3" for "Q-ELSEWHERE" has no base and is
  // refused.
  struct Case {
    const char* what;
    const char* qid;
    std::string target;
    uint32_t answerFlags;
    std::string madeHere;  // the folder fetched into, "" refused
  } cases[] = {
      {"the home folder", "Q-OWN", home.file("documents"), 0, ""},
      {"the home folder, the file keeping its name", "Q-OWN", home.file("documents"), 0x200, ""},
      {"relative, below the recorded output", "Q-OWN", "shots/2", 0x200, output_.file("shots/2")},
      {"relative, climbing out", "Q-OWN", "../../escape", 0, ""},
      {"absolute below the output", "Q-OWN", output_.file("abs"), 0, output_.file("abs")},
      {"relative, a job not submitted here", "Q-ELSEWHERE", "shots/3", 0, ""},
  };
  HLV_SSL* session = zqvCloudNetOpen(host(), port(), 0);
  ASSERT_NE(session, nullptr);
  // Counts up over the cases, so each transfer has a name of its own although most of them share
  // one qid.
  uint32_t slice = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    service().with([&](TestFarmServiceState& s) {
      s.downloadTargets[c.qid] = c.target;
      s.sliceAnswerFlags[c.qid] = c.answerFlags;
      return 0;
    });
    // The number is raised while the name is built, so the call below passes the same slice number
    // that the name contains.
    std::string name = std::string("job ") + c.qid + " (slice:" + std::to_string(++slice) + ")";
    ZQV_CLOUD_STATUS status =
        zqvCloudDownloadSliceSSL(session, cid(), "artist", "lease-1", c.qid, name.c_str(), 5, slice, "");
    // A refused target is reported as a write error of the target file, and the same status stands
    // for all the refused cases.
    EXPECT_EQ(status, c.madeHere.empty() ? ZQV_CLOUD_STATUS_TARGET_FILE_WRITE_ERROR : ZQV_CLOUD_STATUS_OK);
    if (!c.madeHere.empty()) {
      EXPECT_TRUE(hlvIsDirectory(c.madeHere.c_str()));
    }
    // Refused absolute targets can be looked up as they stand. Relative ones have no fixed place,
    // so they are searched for at likely places after the loop.
    if (c.target[0] == '/' && c.madeHere.empty()) {
      EXPECT_FALSE(std::filesystem::exists(c.target));
    }
  }
  EXPECT_FALSE(std::filesystem::exists(output_.file("../escape")));
  // A job without a record must not fall back to the output folder of another job either.
  EXPECT_FALSE(std::filesystem::exists(output_.file("shots/3")));
  EXPECT_TRUE(std::filesystem::is_empty(home.path()));
  EXPECT_FALSE(std::filesystem::exists("output")) << "nothing below the working folder";

  // Images and video of a job: the same check on the answer's target.
  for (uint32_t message : {kImages, kVideo}) {
    HLV_CONTAINER* j = watchJob("Q-OWN", 11, 1);
    hlvContainerSet(j, CLOUD_JOB_CID, cid());
    service().with([&](TestFarmServiceState& s) {
      s.downloadTargets["Q-OWN"] = home.file("pictures");
      return 0;
    });
    // Both message types run through the same two steps: a target in the home folder is refused,
    // then a relative one is accepted for the very same job.
    auto fetch = [&] {
      return message == kImages ? zqvCloudDownloadJobImagesSSL(session, j) : zqvCloudDownloadJobVideoSSL(session, j);
    };
    EXPECT_EQ(fetch(), ZQV_CLOUD_STATUS_TARGET_FILE_WRITE_ERROR);
    service().with([&](TestFarmServiceState& s) {
      s.downloadTargets["Q-OWN"] = "images";
      return 0;
    });
    EXPECT_EQ(fetch(), ZQV_CLOUD_STATUS_OK);
    EXPECT_TRUE(hlvIsDirectory(output_.file("images").c_str()));
    hlvContainerFree(j);
    // Ends the downloads of this round, so that the next message type starts without transfers
    // left under the same qid.
    zqvCloudUdmClientCancelJob(nullptr, "Q-OWN");
  }
  EXPECT_TRUE(std::filesystem::is_empty(home.path()));
  zqvCloudNetClose(session);
}

// Transfer type 2 gives event type 2, 3 gives 1 and 4 gives 8. Other values, here 0 and 7, still
// post one event, with type 0.
TEST(TransferDoneEvent, TypeFollowsTheTransfer) {
  struct Case {
    uint32_t transferType, eventType;
  } cases[] = {{2, 2}, {3, 1}, {4, 8}, {0, 0}, {7, 0}};
  drainEvents();
  for (const Case& c : cases) {
    HLV_CONTAINER* transfer = tarvelonContainerUdmTransfer();
    hlvContainerSet(transfer, UDM_TRANSFER_TYPE_OID, c.transferType);
    hlvContainerSet(transfer, UDM_TRANSFER_USER_ID2, "job X");
    hlvContainerSet(transfer, UDM_TRANSFER_TARGET_PATH, "/out/x");
    // The last two arguments become the event's value and text. The transfer's second user id
    // fills the job slot here.
    zqvCloudTransferDoneEvent(transfer, nullptr, 9, "text");
    std::vector<HLV_CONTAINER*> events = drainEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(hlvContainerInternalGetUint(events[0], CLOUD_APP_EVENT_TYPE), c.eventType);
    EXPECT_EQ(hlvContainerGetText(events[0], CLOUD_APP_EVENT_JOB), "job X");
    EXPECT_EQ(hlvContainerGetText(events[0], CLOUD_APP_EVENT_PATH), "/out/x");
    EXPECT_EQ(hlvContainerGetText(events[0], CLOUD_APP_EVENT_TEXT), "text");
    EXPECT_EQ(hlvContainerInternalGetUint(events[0], CLOUD_APP_EVENT_VALUE), 9u);
    for (HLV_CONTAINER* e : events) hlvContainerFree(e);
    hlvContainerFree(transfer);
  }
}

// The asio transfer control of an account, started as after a sign-in that
// grants asio transfers. Controls live for the process; each test ends the
// ones it started.
class AsioControlStart : public DownloadDecision {
 protected:
  // The base fixture goes first because its farm's certificate is needed for the joint file. The
  // control server must be running before its ports can be read and put into the settings.
  void SetUp() override {
    DownloadDecision::SetUp();
    ASSERT_TRUE(TestCertificates::makeAuthority(certs_.path()));
    ControlTestServer::Options options;
    options.certificatePath = certs_.file("server.pem");
    options.keyPath = certs_.file("server.key");
    options.root = certs_.path();
    server_ = std::make_unique<ControlTestServer>(options);
    ASSERT_TRUE(server_->running());
    // Decisions talk to the farm and controls to the second server in the same test, so both
    // authorities have to be trusted through the one setting.
    ASSERT_TRUE(writeTestFile(certs_.file("both.pem"), readTestFile(farm().caFile()) + readTestFile(certs_.file("ca.pem"))));
    hlvSettingOverride(HLV_SETTING_TLS_CA_FILE, certs_.file("both.pem").c_str());
    hlvSettingOverride(HLV_SETTING_PORT_ASIO_CONTROL, std::to_string(server_->controlPort()).c_str());
    hlvSettingOverride(HLV_SETTING_PORT_ASIO_CHANNEL_BASE, std::to_string(server_->channelBase()).c_str());
    // Scaled, the start limit would be a fraction of a TLS connect.
    hlvSettingOverride(HLV_SETTING_ASIO_CONTROL_START_TIMEOUT_MS, "60000000");
  }
  // Controls are ended while their server still runs, and the settings are reset only after that.
  // The base fixture comes last, in reverse of SetUp.
  void TearDown() override {
    for (const std::string& name : started_) zqvCloudEndAsioControl(name.c_str());
    server_.reset();
    for (auto id : {HLV_SETTING_PORT_ASIO_CONTROL, HLV_SETTING_PORT_ASIO_CHANNEL_BASE,
                    HLV_SETTING_ASIO_CONTROL_START_TIMEOUT_MS})
      hlvSettingOverride(id, nullptr);
    DownloadDecision::TearDown();
  }
  void start(const std::string& kxd, const char* host = "127.0.0.1") {
    // Noted before the start, so TearDown ends the control even when a check fails halfway through
    // the test.
    started_.push_back(kxd);
    zqvCloudStartAsioControl(host, cid(), "lease-1", kxd.c_str());
  }
  // Controls are built on another thread, so the shared maps may be read only under their mutex. A
  // name sits in the starting set while its control is being built.
  static bool startingNow(const std::string& kxd) {
    ZQV_CLOUD_ASIO_CONTROLS& controls = zqvCloudAsioControls();
    std::lock_guard<std::mutex> lock(controls.mutex);
    return controls.starting.count(kxd) != 0;
  }
  static bool stored(const std::string& kxd) {
    ZQV_CLOUD_ASIO_CONTROLS& controls = zqvCloudAsioControls();
    std::lock_guard<std::mutex> lock(controls.mutex);
    return controls.controls.count(kxd) != 0;
  }

  TempDir certs_;
  std::unique_ptr<ControlTestServer> server_;
  std::vector<std::string> started_;
};

TEST_F(AsioControlStart, NameNeverStartedIsNotReady) {
  EXPECT_FALSE(zqvCloudAsioControlReady("never-started"));
  EXPECT_FALSE(stored("never-started"));
}

TEST_F(AsioControlStart, StalledStartIsWaitedForAndThenNotReady) {
  server_->setStallConnect(true);
  // Waits are scaled down 1000 times in these tests, so this limit lasts 300 ms. The 60000000 from
  // SetUp would mean a wait of 60 seconds.
  hlvSettingOverride(HLV_SETTING_ASIO_CONTROL_START_TIMEOUT_MS, "300000");
  start("stalled");
  // The start returned although the server holds its answer back, so the building goes on in the
  // background.
  EXPECT_TRUE(startingNow("stalled"));
  // This call blocks until the building has ended at its time limit, and only then answers that
  // the control is not ready.
  EXPECT_FALSE(zqvCloudAsioControlReady("stalled"));
  // The answer came only once construction had ended: the control is kept.
  EXPECT_FALSE(startingNow("stalled"));
  EXPECT_TRUE(stored("stalled"));
}

TEST_F(AsioControlStart, ControlWithDownloadSupportKeepsTheDecisionIdle) {
  server_->setConnectReply("{\"status\":1,\"downloadSupport\":true}");
  start("artist");
  // The name already has a control, so the second start is ignored along with its other host. The
  // single connect request counted below confirms it.
  start("artist", "elsewhere.invalid");
  EXPECT_TRUE(zqvCloudAsioControlReady("artist"));
  EXPECT_TRUE(zqvCloudAsioControlDownloads("artist"));
  EXPECT_EQ(server_->stats().connectRequests.size(), 1u);
  HLV_CONTAINER* ready = job(0, 11, 0x1);
  // The same job as in "whole job ready", which sends {1, 0, 0} without a control. A control that
  // downloads by itself takes the work over, so fetching here too would get the files twice.
  EXPECT_EQ(decide(ready), (std::vector<size_t>{0, 0, 0}));
  hlvContainerFree(ready);
}

TEST_F(AsioControlStart, ControlWithoutDownloadSupportLeavesTheDecisionToTheWatch) {
  start("artist");
  EXPECT_TRUE(zqvCloudAsioControlReady("artist"));
  // The server's default reply does not offer downloads. The control is ready all the same, but
  // the decision has to request the images itself.
  EXPECT_FALSE(zqvCloudAsioControlDownloads("artist"));
  HLV_CONTAINER* ready = job(0, 11, 0x1);
  EXPECT_EQ(decide(ready), (std::vector<size_t>{1, 0, 0}));
  hlvContainerFree(ready);
}
