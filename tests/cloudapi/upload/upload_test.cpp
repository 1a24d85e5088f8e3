// The upload manager and its project upload task: every road against the
// loopback farm, each ending in the job state its road must report.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "cloudapi/core/cloud_api.h"
#include "cloudapi/core/op_client.h"
#include "cloudapi/upload/upload_manager.h"
#include "cloudapi/udm/udm_client.h"
#include "halvex/container/container.h"
#include "halvex/core/base64.h"
#include "halvex/core/list.h"
#include "halvex/core/settings.h"
#include "halvex/core/store.h"
#include "halvex/util/text/strings.h"
#include "tarvelon/layouts/cloud_job.h"
#include "tarvelon/layouts/requests.h"
#include "tarvelon/layouts/udm_records.h"
#include "tests/cloudapi/upload/upload_fixture.h"
#include "tests/support/wait.h"

namespace fs = std::filesystem;

namespace {

using States = std::vector<uint32_t>;
constexpr uint32_t kQuic = ZQV_UPLOAD_FLAG_QUIC, kSync = ZQV_UPLOAD_FLAG_SYNC, kCaching = ZQV_UPLOAD_FLAG_CACHING,
                   kSmart = ZQV_UPLOAD_FLAG_SMART_SYNC, kExternal = ZQV_UPLOAD_FLAG_EXTERNAL_SYNC;
constexpr uint32_t kRemoveFolder = 0x10;  // job Flags3

std::string textOf(HLV_CONTAINER* c, HLV_CONTAINER_OID oid) { return hlvContainerGetText(c, oid); }

size_t count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

}  // namespace

TEST(UploadRoad, FlagsChooseTheRoadInTheirOrder) {
  struct Case {
    uint32_t flags;
    bool asio;
    ZQV_UPLOAD_ROAD road;
  };
  const Case cases[] = {
      {kQuic | kSync, true, ZQV_UPLOAD_ROAD_QUIC},       {kQuic | kCaching, false, ZQV_UPLOAD_ROAD_QUIC},
      {kQuic, true, ZQV_UPLOAD_ROAD_UDM},                {kSmart | kSync, true, ZQV_UPLOAD_ROAD_ASIO_SYNC},
      {kExternal | kSmart, false, ZQV_UPLOAD_ROAD_EXTERNAL_SYNC},
      {kSync, false, ZQV_UPLOAD_ROAD_SYNC_PROFILE},      {0, false, ZQV_UPLOAD_ROAD_SYNC_PROFILE},
      {kSmart | kCaching, false, ZQV_UPLOAD_ROAD_SMART_SYNC}, {kSmart, false, ZQV_UPLOAD_ROAD_UDM},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.road, zqvCloudUploadRoad(c.flags, c.asio)) << std::hex << c.flags << " asio " << c.asio;
}

// A: the QUIC content-addressed upload, over the session token or as the user.
TEST_F(UploadTest, QuicRoadUploadsTheListThenReportsTheRenderQueueAndRemovesTheFolder) {
  for (uint32_t user : {0u, uint32_t{ZQV_UPLOAD_FLAG_QUIC_USER}}) {
    SCOPED_TRACE(user ? "user connection" : "session connection");
    size_t uploads = quic_->uploads().size();
    UploadJob wanted;
    wanted.flags = kQuic | kSync | user;
    wanted.flags3 = kRemoveFolder;
    UploadedJob job = accept(wanted);
    ASSERT_EVENTUALLY(quicStates(job.qid).size() == 2u);
    EXPECT_EQ((States{1, 9}), quicStates(job.qid));
    EXPECT_EVENTUALLY(operationEnded(job.operation));
    EXPECT_EVENTUALLY(!fs::exists(job.folder)) << "removed once the farm holds the project";
    EXPECT_EQ(uploads + 2, quic_->uploads().size());
    std::vector<nlohmann::json> announced = cas_->requests(596, "projectUpload");
    ASSERT_FALSE(announced.empty());
    EXPECT_EQ(job.qid, announced.back().value("qid", ""));
    EXPECT_EQ(0u, quic_->uploads().back().meta.serverPath.rfind(std::string(kSmartServerPath) + "/", 0))
        << "below the folder the farm named";
    std::string signIn;
    for (const QuicTestMessage& m : quic_->messages())
      if (m.operation == HLV_MSQUIC_OP_CONNECTION_METADATA) signIn = m.payload;
    EXPECT_EQ(user != 0, signIn.find("\"userConnection\"") != std::string::npos) << signIn;
    EXPECT_EQ(user != 0, signIn.find("pw-secret") != std::string::npos) << "the password goes to the server only";
    EXPECT_EVENTUALLY(idle());
  }
  EXPECT_EQ(std::string::npos, cloudLog().find("pw-secret"));
  EXPECT_EQ(std::string::npos, cloudLog().find("token-secret"));
}

// The mark removes only what the client generated: a project of the user's
// stays after a whole upload, also one reached through a link or "..".
TEST_F(UploadTest, TheRemovalMarkSparesProjectsOutsideTheTemporaryFolder) {
  const std::string temp = syncTestEnv().tempFolder;
  struct Case {
    const char* name;
    std::function<std::string(const UploadedJob& made)> folder;  // the project the job names
  };
  const Case cases[] = {
      {"outside", [](const UploadedJob& made) { return made.folder; }},
      {"back out by ..", [&](const UploadedJob& made) { return temp + "/.." + made.folder; }},
      {"a link in the temporary folder", [&](const UploadedJob& made) {
         std::string link = temp + "/link-" + fs::path(made.folder).filename().string();
         fs::create_symlink(made.folder, link);
         tempProjects_.push_back(link);
         return link;
       }},
      {"the temporary folder itself", [&](const UploadedJob&) { return temp; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UploadJob wanted;
    wanted.flags = kQuic | kSync;
    wanted.flags3 = kRemoveFolder;
    wanted.inTempFolder = false;
    HLV_CONTAINER* approval = nullptr;
    UploadedJob job = accept(wanted, &approval);
    HLV_CONTAINER* record = hlvContainerBinaryGetCon(approval, ZQV_JOB_TRANSFER_JOB);
    ASSERT_NE(nullptr, record);
    std::string named = c.folder(job);
    hlvContainerSet(record, CLOUD_JOB_USER_PROJECT_FOLDER, named.c_str());
    hlvContainerBinarySetCon(approval, ZQV_JOB_TRANSFER_JOB, record);
    hlvContainerFree(record);
    ASSERT_EQ(1, hlvListAdd(zqvCloudUploadList(), approval));
    ASSERT_EVENTUALLY(quicStates(job.qid).size() == 2u);
    EXPECT_EQ((States{1, 9}), quicStates(job.qid)) << "a whole upload";
    EXPECT_EVENTUALLY(idle());
    EXPECT_TRUE(fs::exists(job.folder + "/scene.ma"));
    EXPECT_TRUE(fs::is_directory(temp));
  }
}

TEST_F(UploadTest, QuicRoadWithoutAWholeUploadReportsTheRenderQueueErrorAndKeepsTheFolder) {
  struct Case {
    const char* name;
    uint32_t status;
    bool silent;
    bool refuseOne;
  };
  const Case cases[] = {
      {"upload disabled (150)", 150, false, false},
      {"no answer to the head", 1, true, false},
      {"one file never arrives", 1, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    quicSmartStatus_ = c.status;
    quicSmartSilent_ = c.silent;
    UploadJob wanted;
    wanted.flags = kQuic | kSync;
    wanted.flags3 = kRemoveFolder;
    wanted.files = {{"scene.ma", "scene"}, {"big.bin", std::string(4 << 20, 'b')}};
    if (c.refuseOne) quic_->refuseUploadsTo(std::string(kSmartServerPath) + "/proj/big.bin");
    UploadedJob job = accept(wanted);
    ASSERT_EVENTUALLY(quicStates(job.qid).size() == 2u);
    EXPECT_EQ((States{1, 10}), quicStates(job.qid));
    EXPECT_EVENTUALLY(operationEnded(job.operation));
    EXPECT_EVENTUALLY(idle());
    EXPECT_TRUE(fs::exists(job.folder + "/scene.ma")) << "the only copy stays";
  }
}

// B: the asio project sync through the account's transfer control.
TEST_F(UploadTest, AsioRoadSyncsThroughTheControlAndTellsItTheJobsFate) {
  startAsioControl("artist-asio");
  struct Case {
    uint32_t status;
    bool synced;
    const char* action;
  };
  const Case cases[] = {{1, true, "changeJobState"}, {150, false, "changeJobState"}, {2, false, "cancelJob"}};
  size_t posts = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    service().with([&](TestFarmServiceState& s) { s.syncProfiles.smartStatus = c.status; });
    UploadJob wanted;
    wanted.flags = kSync;
    wanted.kxd = "artist-asio";
    wanted.flags3 = kRemoveFolder;
    UploadedJob job = accept(wanted);
    ASSERT_TRUE(control_->waitFor([&](const ControlTestStats& s) { return s.posts.size() >= posts + (c.synced ? 2 : 1); }));
    EXPECT_EVENTUALLY(idle());
    std::vector<ControlTestPost> sent = control_->stats().posts;
    ASSERT_EQ(posts + (c.synced ? 2 : 1), sent.size());
    if (c.synced) {
      EXPECT_EQ(563u, sent[posts].code);
      EXPECT_EQ(0, hlvJsonParse(sent[posts].text).value("syncState", -1));
      EXPECT_EQ(2u, control_->stats().uploads.size()) << "both files went through the control";
    }
    hlvJson action = hlvJsonParse(sent.back().text);
    EXPECT_EQ(564u, sent.back().code);
    EXPECT_EQ(c.action, action.value("action", ""));
    EXPECT_EQ(job.qid, action.value("qid", ""));
    if (std::string(c.action) == "cancelJob") EXPECT_EQ("Upload error", action.value("cancelReason", ""));
    else EXPECT_EQ(9, action.value("jobState", 0));
    EXPECT_EQ((States{1}), states(job.qid)) << "the control tells the farm the rest";
    EXPECT_TRUE(operationEnded(job.operation));
    EXPECT_EQ(std::string(c.action) == "cancelJob", fs::exists(job.folder));
    posts = sent.size();
  }
}

// C: an external folder sync brings the project; the task waits for it.
TEST_F(UploadTest, ExternalSyncWaitsForTheWholeFolderThenReportsTheRenderQueue) {
  UploadJob wanted;
  wanted.flags = kExternal;
  HLV_CONTAINER* approval = nullptr;
  UploadedJob job = accept(wanted, &approval);
  uint64_t size = 5 + 4;  // scene + wood
  auto setStatus = [&](uint32_t percent, uint64_t bytes) {
    HLV_CONTAINER* status = hlvContainerCreate(0x20);
    hlvContainerDeclare(status, 0x1000D);
    hlvContainerDeclare(status, 0xA0006);
    hlvContainerSet(status, 0x1000D, percent);
    hlvContainerSet(status, 0xA0006, bytes);
    service().with([&](TestFarmServiceState& s) { s.projectStatus[job.jobId] = testFarmRecord(status); });
  };
  setStatus(50, size);
  ASSERT_EQ(1, hlvListAdd(zqvCloudUploadList(), approval));
  ASSERT_EVENTUALLY(farm().receivedCount(215) >= 2);
  setStatus(100, size + 1);
  size_t asked = farm().receivedCount(215);
  ASSERT_EVENTUALLY(farm().receivedCount(215) >= asked + 2);
  EXPECT_TRUE(states(job.qid).empty()) << "100 % of another size is not the project";
  setStatus(100, size);
  ASSERT_EVENTUALLY(!states(job.qid).empty());
  EXPECT_EQ((States{9}), states(job.qid));

  // A farm that never knows the project gives up after its twelve questions.
  UploadedJob unknown = accept(wanted);
  ASSERT_EVENTUALLY(!states(unknown.qid).empty());
  EXPECT_EQ((States{10}), states(unknown.qid));
  EXPECT_EVENTUALLY(operationEnded(unknown.operation));
}

// D: a sync profile is made for the folder (277), then synced (285 and on).
TEST_F(UploadTest, SyncProfileRoadCreatesTheProfileSyncsItAndReportsEachState) {
  UploadJob wanted;
  wanted.flags = kCaching | kSync;
  UploadedJob job = accept(wanted);
  ASSERT_EVENTUALLY(states(job.qid).size() == 3u);
  EXPECT_EQ((States{1, 2, 9}), states(job.qid));
  EXPECT_EVENTUALLY(operationEnded(job.operation));
  std::vector<uint32_t> sync = syncMessages();
  ASSERT_FALSE(sync.empty());
  EXPECT_EQ(277u, sync.front());
  EXPECT_NE(sync.end(), std::find(sync.begin() + 1, sync.end(), 285u)) << "the profile is synced after it was made";

  // A profile the farm does not know: state 10 and the failure shown.
  takeEvents();
  UploadJob unknown;
  unknown.flags = kSync;
  UploadedJob lost = accept(unknown);
  ASSERT_EVENTUALLY(states(lost.qid).size() >= 2u);
  EXPECT_EVENTUALLY(states(lost.qid).back() == 10u);
  std::vector<std::string> events = takeEvents();
  ASSERT_EQ(1u, events.size());
  EXPECT_EQ(0u, events[0].rfind("Sync Update Failure|SyncProfile:: ZQV_CLOUD_STATUS_SYNC_PROFILE_NOT_FOUND", 0))
      << events[0];
}

// E: the smart sync over the message connection.
TEST_F(UploadTest, SmartSyncUploadsWhereTheFarmSaysAfterBusyAnswersAndCounts150AsDone) {
  service().with([](TestFarmServiceState& s) { s.syncProfiles.smartStatuses = {59, 83}; });
  UploadJob wanted;
  wanted.flags = kSmart | kSync;
  UploadedJob job = accept(wanted);
  ASSERT_EVENTUALLY(states(job.qid).size() == 2u);
  EXPECT_EQ((States{1, 9}), states(job.qid));
  EXPECT_EQ(3u, service().with([](TestFarmServiceState& s) { return s.syncProfiles.smartRequests.size(); }));
  EXPECT_EQ(2u, count(cloudLog(), "Sync Delay: zqvCloudUdmClientTransfer() error"));
  std::vector<std::shared_ptr<HLV_CONTAINER>> uploads = registered();
  ASSERT_EQ(1u, uploads.size());
  HLV_CONTAINER* upload = uploads[0].get();
  EXPECT_EQ(0x2016u, hlvContainerInternalGetUint(upload, UDM_TRANSFER_OPTIONS_OID));
  EXPECT_EQ(job.folder, textOf(upload, UDM_TRANSFER_SOURCE_PATH));
  EXPECT_EQ("\\\\farm\\smart", textOf(upload, UDM_TRANSFER_TARGET_PATH));
  EXPECT_EQ("proj-1", textOf(upload, UDM_TRANSFER_USER_ID1));
  EXPECT_EQ(job.folder, textOf(upload, UDM_TRANSFER_USER_ID2));
  std::string list = job.folder + "/scene.ma,proj\n" + job.folder + "/tex/wood.png,proj\n";
  CStore store;
  EXPECT_STREQ(hlvBase64EncodeWide(hlvUtf8ToWide(list).c_str(), &store),
               textOf(upload, UDM_TRANSFER_USER_TEXT).c_str());
  EXPECT_EVENTUALLY(operationEnded(job.operation));

  service().with([](TestFarmServiceState& s) { s.syncProfiles.smartStatus = 150; });
  UploadedJob disabled = accept(wanted);
  ASSERT_EVENTUALLY(states(disabled.qid).size() == 2u);
  EXPECT_EQ((States{1, 9}), states(disabled.qid));
  EXPECT_EVENTUALLY(idle());
  EXPECT_EQ(1u, registered().size()) << "nothing to send";
}

TEST_F(UploadTest, SmartSyncWithoutAnswersRequeuesTwiceThenReportsTheRenderQueueError) {
  service().with([](TestFarmServiceState& s) { s.syncProfiles.smartSilent = 15; });
  takeEvents();
  UploadJob wanted;
  wanted.flags = kSmart | kCaching;
  UploadedJob job = accept(wanted);
  ASSERT_EVENTUALLY(states(job.qid).size() == 4u);
  EXPECT_EQ((States{1, 1, 1, 10}), states(job.qid));
  EXPECT_EVENTUALLY(idle());
  EXPECT_EQ(15u, service().with([](TestFarmServiceState& s) { return s.syncProfiles.smartRequests.size(); }));
  std::vector<std::string> events = takeEvents();
  EXPECT_EQ(15u, events.size()) << "four misses and the last try's status, per attempt";
  std::string wire = job.folder;
  std::replace(wire.begin(), wire.end(), '/', '\\');
  for (const std::string& e : events)
    EXPECT_EQ("Sync Failure |Project '" + wire + "' Error: ZQV_CLOUD_STATUS_CONNECTION_RETRY", e);
  std::string log = cloudLog();
  for (const char* line : {"Requeueing upload project: %s AttemptNo: 1", "Requeueing upload project: %s AttemptNo: 2"}) {
    char expected[128];
    snprintf(expected, sizeof expected, line, job.jobId.c_str());
    EXPECT_EQ(1u, count(log, expected)) << expected;
  }
  EXPECT_EQ(0u, count(log, "Requeueing upload project: " + job.jobId + " AttemptNo: 3"));
  EXPECT_TRUE(operationEnded(job.operation)) << "the last attempt ends it";
  EXPECT_TRUE(registered().empty());
}

// F: the plain UDM upload, waiting for completion.
TEST_F(UploadTest, PlainUdmUploadWaitsForTheTransferAndLeavesTheStateToIt) {
  for (uint32_t flags : {kQuic, kSmart}) {
    SCOPED_TRACE(flags);
    size_t before = registered().size();
    UploadJob wanted;
    wanted.flags = flags;
    UploadedJob job = accept(wanted);
    EXPECT_EVENTUALLY(operationEnded(job.operation));
    EXPECT_EVENTUALLY(idle());
    std::vector<std::shared_ptr<HLV_CONTAINER>> uploads = registered();
    ASSERT_EQ(before + 1, uploads.size());
    HLV_CONTAINER* upload = uploads.back().get();
    EXPECT_EQ(0x16u, hlvContainerInternalGetUint(upload, UDM_TRANSFER_OPTIONS_OID));
    EXPECT_EQ(1u, hlvContainerInternalGetUint(upload, UDM_TRANSFER_TYPE_OID));
    EXPECT_EQ(job.qid, textOf(upload, UDM_TRANSFER_USER_ID1));
    EXPECT_EQ(job.jobId, textOf(upload, UDM_TRANSFER_USER_ID2));
    EXPECT_EQ("/farm/jobs/" + job.jobId, textOf(upload, UDM_TRANSFER_TARGET_PATH));
    EXPECT_TRUE(states(job.qid).empty());
    EXPECT_EQ(std::string::npos, cloudLog().find("pw-secret"));
    // The approval rides with the transfer to the farm; its QUIC secrets do not.
    HLV_CONTAINER* carried = hlvContainerBinaryGetCon(upload, UDM_TRANSFER_JOB_RECORD);
    ASSERT_NE(nullptr, carried);
    EXPECT_EQ(job.jobId, textOf(carried, ZQV_JOB_TRANSFER_JOB_ID));
    EXPECT_FALSE(hlvContainerIsSet(carried, ZQV_JOB_TRANSFER_PASSWORD));
    EXPECT_FALSE(hlvContainerIsSet(carried, ZQV_JOB_TRANSFER_SESSION_TOKEN));
    hlvContainerFree(carried);
  }
}

TEST_F(UploadTest, EntriesThatMayNotRunEndWithoutAnUpload) {
  // A third attempt made already: freed without a request.
  UploadJob spent;
  spent.flags = kSync;
  spent.attempts = 3;
  UploadedJob a = accept(spent);
  // Nothing to upload: the render queue at once.
  UploadJob nothing;
  nothing.flags = kSync;
  nothing.flags3 = 0x200;
  UploadedJob b = accept(nothing);
  // No job record, no operation.
  UploadJob noJob;
  noJob.withJob = false;
  UploadedJob c = accept(noJob);
  UploadJob noOperation;
  noOperation.withOperation = false;
  noOperation.flags = kSync;
  UploadedJob d = accept(noOperation);
  ASSERT_EVENTUALLY(idle());
  ASSERT_EVENTUALLY(!states(b.qid).empty());
  EXPECT_EQ((States{9}), states(b.qid));
  EXPECT_EVENTUALLY(operationEnded(b.operation));
  for (const UploadedJob* j : {&a, &c, &d}) EXPECT_TRUE(states(j->qid).empty()) << j->qid;
  EXPECT_FALSE(operationEnded(a.operation));
  EXPECT_TRUE(syncMessages().empty());
  EXPECT_TRUE(registered().empty());
  EXPECT_EQ(1u, count(cloudLog(), "Container missing job container for job id '" + c.jobId + "'"));
  EXPECT_EQ(1u, count(cloudLog(), "Error creating operation id for project: " + d.jobId));
}

// A project synced on the farm: with the farm's "nothing to upload" the job
// goes to the render queue; its name is never taken for a folder below the
// working folder, whatever the farm's flags say.
TEST_F(UploadTest, AServerProjectIsNeverReadAsALocalFolder) {
  UploadJob onFarm;
  onFarm.flags = 0x100;
  onFarm.flags2 = 0x20000000;
  onFarm.projectName = "shots";
  UploadedJob a = accept(onFarm);
  UploadJob named = onFarm;
  named.flags = kSync;
  UploadedJob b = accept(named);
  UploadJob relative;
  relative.flags = kSync;
  relative.projectName = "proj/shots";
  UploadedJob c = accept(relative);
  ASSERT_EVENTUALLY(idle());
  ASSERT_EVENTUALLY(!states(a.qid).empty());
  EXPECT_EQ((States{9}), states(a.qid));
  for (const UploadedJob* j : {&a, &b, &c}) EXPECT_EVENTUALLY(operationEnded(j->operation)) << j->qid;
  for (const UploadedJob* j : {&b, &c}) EXPECT_TRUE(states(j->qid).empty()) << j->qid;
  EXPECT_TRUE(syncMessages().empty());
  EXPECT_TRUE(registered().empty());
  EXPECT_EQ(1u, count(cloudLog(), "Project 'shots' of job " + b.jobId + " is no local folder"));
  EXPECT_EQ(1u, count(cloudLog(), "Project 'proj/shots' of job " + c.jobId + " is no local folder"));
}

TEST_F(UploadTest, ManagerRunsFiveTasksAtOnceAndTakesTheRestAsTheyEnd) {
  // Each job waits for an external sync the farm reports only later.
  hlvSettingOverride(HLV_SETTING_CLOUDAPI_PROJECT_STATUS_ATTEMPTS, "1000000");
  UploadJob wanted;
  wanted.flags = kExternal;
  std::vector<UploadedJob> jobs;
  for (int i = 0; i < 7; ++i) jobs.push_back(accept(wanted));
  ASSERT_EVENTUALLY(zqvCloudUploadTasksRunning() == 5u);
  EXPECT_EQ(7u, zqvCloudUploadsPending());
  for (int i = 0; i < 20; ++i) ASSERT_LE(zqvCloudUploadTasksRunning(), 5u);
  for (const UploadedJob& job : jobs) {
    HLV_CONTAINER* status = hlvContainerCreate(0x20);
    hlvContainerDeclare(status, 0x1000D);
    hlvContainerDeclare(status, 0xA0006);
    hlvContainerSet(status, 0x1000D, 100u);
    hlvContainerSet(status, 0xA0006, uint64_t{9});
    service().with([&](TestFarmServiceState& s) { s.projectStatus[job.jobId] = testFarmRecord(status); });
  }
  ASSERT_EVENTUALLY(idle());
  for (const UploadedJob& job : jobs) EXPECT_EQ((States{9}), states(job.qid)) << job.qid;
}

TEST_F(UploadTest, FailedUdmUploadsEndTheirTasksAndLeaveRoomForASixth) {
  // The farm names a delivery method the client has none of: every run
  // ends in State 19.
  udm().with([](TestFarmUdmState& s) { s.protocol = 999; });
  UploadJob wanted;
  wanted.flags = kQuic;  // road F, waiting for the transfer
  std::vector<UploadedJob> jobs;
  for (int i = 0; i < 6; ++i) jobs.push_back(accept(wanted));
  ASSERT_EVENTUALLY(idle());
  EXPECT_EQ(0u, zqvCloudUploadTasksRunning());
  EXPECT_EQ(6u, registered().size()) << "the sixth ran after the five that failed";
  ASSERT_EVENTUALLY(zqvCloudUdmClientUploadCount() == 0u);
  for (const UploadedJob& job : jobs) EXPECT_EVENTUALLY(operationEnded(job.operation)) << job.qid;
  EXPECT_EQ(6u, count(cloudLog(), "zqvCloudUdmClientTransfer(1): 2 "));
}
