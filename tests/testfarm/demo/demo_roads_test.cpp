// The demo farm over the client's real roads: what the render simulation
// makes comes home through the cloud API's own calls (slice downloads and
// the archive of all images over the UDM packet streams, unpacked by the kxd
// stand-in), and the job windows' requests answer from the same simulation.
//
// One process-wide start-up, as for the UDM client's tests: a base folder
// whose configuration folder holds kxd, waits scaled down, zqvCloudInit once.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "cloudapi/core/cloud_api.h"
#include "cloudapi/core/op_client.h"
#include "cloudapi/core/requests_downloads.h"
#include "cloudapi/core/requests_jobs.h"
#include "cloudapi/core/submit_job.h"
#include "cloudapi/core/submitted_jobs.h"
#include "cloudapi/udm/udm_client.h"
#include "cloudapi/watch/job_downloads.h"
#include "halvex/container/container.h"
#include "halvex/container/container_list.h"
#include "halvex/core/list.h"
#include "halvex/core/settings.h"
#include "tarvelon/layouts/answer_records.h"
#include "tarvelon/layouts/layouts.h"
#include "tarvelon/names/names.h"
#include "tarvelon/ssl/ssl.h"
#include "testfarm/message_server.h"
#include "testfarm/service/demo_render.h"
#include "testfarm/service/service_support.h"
#include "testfarm/udm/udm_server.h"
#include "tests/support/test_env.h"
#include "tests/support/wait.h"

namespace fs = std::filesystem;

namespace {

// A seeded job of the demo run, with four frames, waiting in the render queue.
const std::string kSeeded = "turntable_v2";
constexpr uint32_t kSeededFrames = 4;

class ClientEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    base_ = std::make_unique<TempDir>();
    const std::string config = base_->file("config"), temp = base_->file("tmp"), log = base_->file("log");
    for (const std::string& folder : {config, temp, log}) fs::create_directories(folder);
    fs::copy_file(testFarmKxdPath(), config + "/kxd");
    hlvSettingsSetHome(base_->path().c_str());
    hlvSettingsSetTimeScale(0.01);
    zqvCloudSetConfigPath(config.c_str());
    zqvCloudSetTempPath(temp.c_str());
    zqvCloudSetLogEnabled(1);
    // Client type 2: no recent-jobs database.
    zqvCloudInit(2, log.c_str());
    zqvCloudSetLogLevels(1, 63);
  }
  void TearDown() override { base_.reset(); }

 private:
  std::unique_ptr<TempDir> base_;
};

const auto* g_client = ::testing::AddGlobalTestEnvironment(new ClientEnvironment);

// The demo run's farm as vantrel_testfarm --demo wires it: the service,
// the UDM server on the same port and the farm's files served to it. The
// test moves the simulation one step at a time.
class DemoRoads : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(farm_.running());
    farm_.trustForClient();
    service_.with([](TestFarmServiceState& s) { testFarmSeedDemoRun(s); });
    udm_.with([](TestFarmUdmState& s) { testFarmUdmSeedDemo(s); });
    testFarmUdmReportDemoDownloads(udm_, service_);
  }
  void TearDown() override {
    // The downloads leave the UDM client's lists before the farm goes.
    HLV_SSL* session = zqvCloudNetOpen(farm_.host(), farm_.port(), 0);
    EXPECT_TRUE(waitUntil([session] {
      for (const char* job : {kSeeded.c_str(), "Q-VERIFY"}) zqvCloudUdmClientCancelJob(session, job);
      return !zqvCloudUdmClientDownloadCount() && !zqvCloudUdmClientDownloadStagingCount() &&
             !zqvCloudUdmClientUploadCount() && !zqvCloudUdmClientUploadStagingCount();
    }));
    if (session) zqvCloudNetClose(session);
    _zqvCloudSubmittedJobsClear();
    hlvSettingOverride(HLV_SETTING_TLS_CA_FILE, nullptr);
  }

  // The farm ends the operations it gave out and the client lets them go.
  void finishOperations() {
    std::vector<std::string> ids = service_.with([](TestFarmServiceState& s) {
      std::vector<std::string> all;
      for (auto& [id, operation] : s.operations) {
        operation.finished = true;
        all.push_back(id);
      }
      return all;
    });
    EXPECT_TRUE(waitUntil([&] {
      return std::all_of(ids.begin(), ids.end(),
                         [](const std::string& id) { return !zqvCloudOpClientFind(id.c_str()); });
    }));
  }
  void step() {
    service_.with([this](TestFarmServiceState& s) {
      testFarmDemoRenderStep(s);
      files_.serve(s.files);
    });
  }
  template <typename Fn>
  auto farmState(Fn&& fn) {
    return service_.with(std::forward<Fn>(fn));
  }
  // The client's record of a job it submitted: its output folder is ours.
  void submittedHere(const std::string& qid) {
    HLV_CONTAINER* job = tarvelonContainerCloudJob();
    hlvContainerSet(job, CLOUD_JOB_QID, qid.c_str());
    hlvContainerSet(job, CLOUD_JOB_CID, "studio-1");
    hlvContainerSet(job, CLOUD_JOB_UID, "artist");
    hlvContainerSet(job, CLOUD_JOB_USER_OUTPUT_DIR, output_.path().c_str());
    zqvCloudSubmittedJobRecord(job);
    hlvContainerFree(job);
  }
  // The farm's bytes of a server path ("" when it has none).
  std::string farmFile(const std::string& serverPath) {
    return farmState([&](TestFarmServiceState& s) {
      auto found = s.files.find(serverPath);
      return found == s.files.end() ? std::string() : found->second;
    });
  }
  // A number of the seeded job's record as the watch gets it, and one of its
  // slices' state.
  uint32_t watched(HLV_CONTAINER_OID oid) {
    return farmState(
        [oid](TestFarmServiceState& s) { return hlvContainerInternalGetUint(s.watchJobs.at(kSeeded).get(), oid); });
  }
  uint32_t sliceState(uint32_t n) {
    return farmState([n](TestFarmServiceState& s) {
      return hlvContainerInternalGetUint(s.watchSlices.at(kSeeded).at(n - 1).get(), ZQV_SLICE_STATE);
    });
  }
  // The PNG files in the output folder, by name, with their bytes.
  std::map<std::string, std::string> framesHome() {
    std::map<std::string, std::string> frames;
    for (const fs::directory_entry& entry : fs::directory_iterator(output_.path()))
      if (entry.path().extension() == ".png") frames[entry.path().filename()] = readTestFile(entry.path());
    return frames;
  }
  std::string frameName(uint32_t n) {
    std::string path = testFarmSlicePicturePath(kSeeded, n);
    return path.substr(path.rfind('\\') + 1);
  }

  TestFarmTlsServer farm_;
  TestFarmService service_{farm_};
  TestFarmUdm udm_{farm_};
  TestFarmUdmFiles files_{udm_};
  TempDir output_;
};

TEST_F(DemoRoads, EachRenderedSliceComesHomeOverUdmWithTheFarmsBytes) {
  submittedHere(kSeeded);
  for (uint32_t n = 1; n <= kSeededFrames; ++n) {
    SCOPED_TRACE(n);
    step();
    const std::string farmBytes = farmFile(testFarmSlicePicturePath(kSeeded, n));
    ASSERT_EQ(farmBytes, testFarmFramePng(n));
    const std::string name = zqvCloudSliceTransferName(kSeeded.c_str(), n);
    ASSERT_EQ(ZQV_CLOUD_STATUS_OK, zqvCloudDownloadSlice(farm_.host(), farm_.port(), "studio-1", "artist", "lease-1",
                                                         kSeeded.c_str(), name.c_str(), 5, n, nullptr));
    // The one picture keeps its name, directly in the job's output folder.
    ASSERT_EVENTUALLY(readTestFile(output_.file(frameName(n))) == farmBytes);
    // The client's end of the download is the farm's word that the slice is
    // home: downloaded, counted, and nothing left ready.
    ASSERT_EVENTUALLY(watched(CLOUD_JOB_NUM_SLICES_DOWNLOADED) == n);
    EXPECT_EQ(watched(CLOUD_JOB_NUM_SLICES_READY), 0u);
    EXPECT_EQ(sliceState(n), uint32_t{SLICE_STATE_DOWNLOAD_COMPLETE});
  }
  EXPECT_EQ(framesHome().size(), kSeededFrames);
  // They came as UDM downloads granted by the farm, one per slice.
  EXPECT_EQ(udm_.with([](TestFarmUdmState& s) { return s.granted.size(); }), kSeededFrames);
  // The next step keeps them downloaded.
  step();
  EXPECT_EQ(watched(CLOUD_JOB_NUM_SLICES_DOWNLOADED), kSeededFrames);
}

TEST_F(DemoRoads, ImagesArchiveIsThereOnceReadyAndHoldsExactlyTheRenderedFrames) {
  submittedHere(kSeeded);
  HLV_SSL* session = zqvCloudNetOpen(farm_.host(), farm_.port(), 0);
  ASSERT_NE(session, nullptr);
  auto fetch = [&] {
    HLV_CONTAINER* job =
        farmState([](TestFarmServiceState& s) { return _hlvContainerDup(s.watchJobs.at(kSeeded).get()); });
    ZQV_CLOUD_STATUS status = zqvCloudDownloadJobImagesSSL(session, job);
    hlvContainerFree(job);
    return status;
  };
  // Rendering: nothing to fetch yet.
  step();
  EXPECT_EQ(fetch(), ZQV_CLOUD_STATUS_NO_FILES_FOUND);
  while (farmState([](TestFarmServiceState& s) { return s.jobs[kSeeded].state; }) != JOB_STATE_READY_FOR_DOWNLOAD)
    step();
  ASSERT_EQ(fetch(), ZQV_CLOUD_STATUS_OK);
  std::map<std::string, std::string> rendered;
  for (uint32_t n = 1; n <= kSeededFrames; ++n)
    rendered[frameName(n)] = farmFile(testFarmSlicePicturePath(kSeeded, n));
  ASSERT_EVENTUALLY(framesHome() == rendered);
  zqvCloudNetClose(session);
}

// A job submitted here: its project comes in over UDM as for any job (the
// plain upload the demo farm's approval leaves), it renders, and its frame
// lands in the output folder the client gave it.
TEST_F(DemoRoads, SubmittedJobsProjectArrivesAndItsFramesComeHome) {
  TempDir project;
  fs::create_directories(project.file("data"));
  writeTestFile(project.file("data/random_1.bin"), std::string(5000, 'r'));
  HLV_CONTAINER* job = tarvelonContainerCloudJob();
  const std::pair<HLV_CONTAINER_OID, std::string> fields[] = {
      {CLOUD_JOB_QID, "Q-VERIFY"},
      {CLOUD_JOB_CID, "studio-1"},
      {CLOUD_JOB_UID, "artist"},
      {CLOUD_JOB_LID, "lease-1"},
      {CLOUD_JOB_USER_NAME, "Demo Artist"},
      {CLOUD_JOB_JOB_ID, "verify_01"},
      {CLOUD_JOB_USER_PROJECT_FOLDER, project.path()},
      {CLOUD_JOB_USER_OUTPUT_DIR, output_.path()},
  };
  for (const auto& [oid, value] : fields) hlvContainerSet(job, oid, value.c_str());
  hlvContainerSet(job, CLOUD_JOB_NUM_SLICES, uint32_t{1});
  ASSERT_EQ(ZQV_CLOUD_STATUS_OK, zqvCloudAddJob(farm_.host(), farm_.port(), job));
  hlvContainerFree(job);

  // The UDM upload of the project: registered with the job's QID, every
  // byte the client announced on the farm.
  auto upload = [&] {
    return udm_.with([](TestFarmUdmState& s) {
      for (const auto& [uid, copy] : s.registered)
        if (hlvContainerGetText(copy.get(), UDM_TRANSFER_USER_ID1) == "Q-VERIFY") return uid;
      return std::string();
    });
  };
  ASSERT_EVENTUALLY(!upload().empty());
  const std::string uid = upload();
  auto arrived = [&] {
    return udm_.with([&](TestFarmUdmState& s) {
      uint64_t announced = 0;
      for (const TestFarmUdmReport& r : s.reports)
        if (r.uid == uid && r.state == ZQV_UDM_STATE_UPLOAD_READY) announced = r.size;
      auto file = s.uploads.find(uid);
      std::error_code error;
      return file != s.uploads.end() && announced && fs::file_size(file->second, error) == announced;
    });
  };
  ASSERT_EVENTUALLY(arrived());
  // The farm forgets it then, and the client's upload ends.
  EXPECT_EVENTUALLY(!zqvCloudUdmClientUploadCount());
  // What came is the project, packed (a job upload is not encrypted).
  TempDir received;
  const std::string farmCopy = udm_.with([&](TestFarmUdmState& s) { return s.uploads.at(uid); });
  int code = -1;
  runTestCommand("tar -xzf '" + farmCopy + "' -C '" + received.path() + "'", &code);
  ASSERT_EQ(code, 0);
  EXPECT_EQ(readTestFile(received.file("data/random_1.bin")), std::string(5000, 'r'));

  // Taken in, uploaded, rendered: its one frame comes home.
  step();
  EXPECT_EQ(farmState([](TestFarmServiceState& s) { return s.jobs["Q-VERIFY"].state; }),
            uint32_t{JOB_STATE_UPLOADING_PROJECT});
  step();
  step();
  const std::string name = zqvCloudSliceTransferName("verify_01", 1);
  ASSERT_EQ(ZQV_CLOUD_STATUS_OK, zqvCloudDownloadSlice(farm_.host(), farm_.port(), "studio-1", "artist", "lease-1",
                                                       "Q-VERIFY", name.c_str(), 5, 1, nullptr));
  ASSERT_EVENTUALLY(readTestFile(output_.file("frame_0001.png")) == testFarmFramePng(1));
  finishOperations();
}

// Events, resources and slice logs of a submitted job as the job windows ask
// for them, after each step.
TEST_F(DemoRoads, JobWindowsFollowTheSimulation) {
  farmState([](TestFarmServiceState& s) {
    HLV_CONTAINER* job = tarvelonContainerCloudJob();
    hlvContainerSet(job, CLOUD_JOB_NUM_SLICES, uint32_t{2});
    HLV_CONTAINER* request = tarvelonContainerJobTransferRequest();
    hlvContainerSet(request, ZQV_JOB_TRANSFER_QID, "Q-NEW");
    hlvContainerSet(request, ZQV_JOB_TRANSFER_JOB_ID, "shot_040");
    hlvContainerBinarySetCon(request, ZQV_JOB_TRANSFER_JOB, job);
    hlvContainerFree(job);
    s.submissions.push_back(testFarmRecord(request));
  });
  auto rows = [&](HLV_CONTAINER* answer, HLV_CONTAINER_OID oid) {
    std::vector<std::string> texts;
    if (!answer) return texts;
    HLV_LIST* list = hlvContainerBinaryTableGet(answer, ZQV_REQUEST_IMAGE);
    hlvContainerFree(answer);
    HLV_LIST_POS pos = nullptr;
    if (list && hlvListLock(list)) {
      while (auto* row = static_cast<HLV_CONTAINER*>(hlvListNext(list, &pos)))
        texts.push_back(hlvContainerGetText(row, oid));
      hlvListUnlock(list);
    }
    if (list) hlvContainerListDestroy(list);
    return texts;
  };
  auto events = [&] { return rows(zqvCloudEventList(farm_.host(), farm_.port(), "Q-NEW"), JOB_EVENT_TEXT); };
  auto resources = [&] {
    return rows(zqvCloudResourceList(farm_.host(), farm_.port(), "Q-NEW"), JOB_RESOURCE_PROFILE);
  };
  auto log = [&](uint32_t slice) {
    HLV_CONTAINER* answer = zqvCloudJobSliceLog(farm_.host(), farm_.port(), "Q-NEW", slice);
    std::string text = answer ? hlvContainerGetText(answer, ZQV_REQUEST_TEXT) : "";
    if (answer) hlvContainerFree(answer);
    return text;
  };
  struct Step {
    std::string event;  // the newest event
    size_t resources;
    std::string log1, log2;
  };
  const Step steps[] = {
      {"Job accepted: waiting for its project", 0, "Frame 1: waiting in the render queue\n",
       "Frame 2: waiting in the render queue\n"},
      {"Project received: waiting in the render queue", 0, "Frame 1: waiting in the render queue\n",
       "Frame 2: waiting in the render queue\n"},
      {"Frame 1 rendered on node-01", 1, "Frame 1: rendering on node-01\nFrame 1: done, frame_0001.png written\n",
       "Frame 2: rendering on node-02\n"},
      {"Frame 2 rendered on node-02", 2, "Frame 1: rendering on node-01\nFrame 1: done, frame_0001.png written\n",
       "Frame 2: rendering on node-02\nFrame 2: done, frame_0002.png written\n"},
      {"All 2 frames rendered: ready for download", 2,
       "Frame 1: rendering on node-01\nFrame 1: done, frame_0001.png written\n",
       "Frame 2: rendering on node-02\nFrame 2: done, frame_0002.png written\n"},
      {"Finished", 2, "Frame 1: rendering on node-01\nFrame 1: done, frame_0001.png written\n",
       "Frame 2: rendering on node-02\nFrame 2: done, frame_0002.png written\n"},
  };
  for (size_t i = 0; i < std::size(steps); ++i) {
    SCOPED_TRACE(i);
    step();
    std::vector<std::string> seen = events();
    ASSERT_EQ(seen.size(), i + 1) << "one event per step";
    EXPECT_EQ(seen.back(), steps[i].event);
    EXPECT_EQ(resources(), std::vector<std::string>(steps[i].resources, "default"));
    EXPECT_EQ(log(1), steps[i].log1);
    EXPECT_EQ(log(2), steps[i].log2);
  }
  // A finished job has nothing more to tell.
  step();
  EXPECT_EQ(events().size(), std::size(steps));
  EXPECT_EQ(log(3), "Frame 3: not a frame of this job\n");
  // The acceptance is a submission; the steps are no submission.
  farmState([](TestFarmServiceState& s) {
    const std::vector<TestFarmRecord>& table = s.jobEvents.at("Q-NEW");
    EXPECT_EQ(hlvContainerInternalGetUint(table.front().get(), JOB_EVENT_KIND), uint32_t{JOB_EVENT_TYPE_SUBMIT});
    for (size_t i = 1; i < table.size(); ++i)
      EXPECT_STREQ(jobEventTypeName(static_cast<JOB_EVENT_TYPE>(
                       hlvContainerInternalGetUint(table[i].get(), JOB_EVENT_KIND))),
                   "?");
  });
}

}  // namespace
