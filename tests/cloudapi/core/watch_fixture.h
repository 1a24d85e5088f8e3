// A job-queue watch record of its own for each test (the CID names the
// test and the run: the manager list keeps its records for the life of the
// process), on the test farm whose scripted queue it fetches. Passes are run
// by the test; the record never joins the manager list's thread.
#pragma once

#include <string>

#include "cloudapi/watch/job_queue_watch.h"
#include "cloudapi/watch/watch_record.h"
#include "halvex/container/container.h"
#include "halvex/core/computer_name.h"
#include "halvex/core/settings.h"
#include "tarvelon/layouts/layouts.h"
#include "testfarm/service/service_support.h"
#include "tests/cloudapi/core/cloud_test_env.h"
#include "tests/support/wait.h"

class WatchTest : public CloudFarmTest {
 protected:
  void SetUp() override {
    CloudFarmTest::SetUp();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    static int run = 0;
    cid_ = std::string("cid-") + info->test_suite_name() + "." + info->name() + "-" + std::to_string(++run);
    record_ = _zqvCloudDownloadManagerAdd(host(), port(), cid_.c_str(), "artist", "lease-1");
    ASSERT_NE(record_, nullptr);
    // The staging check has its own test; elsewhere it would cancel jobs.
    record_->submissions = 1;
    // Scaled, a minute without a listing passes between two passes of a
    // busy machine: tests that want it write old listing times.
    hlvSettingOverride(HLV_SETTING_CLOUDAPI_WATCH_FULL_LIST_SECONDS, "100000000");
  }
  void TearDown() override {
    hlvSettingOverride(HLV_SETTING_CLOUDAPI_WATCH_FULL_LIST_SECONDS, nullptr);
    CloudFarmTest::TearDown();
  }

  const char* cid() const { return cid_.c_str(); }
  _CLOUD_DOWNLOAD_MANAGER_INFO* record() const { return record_; }

  // A job of the demo account submitted on this machine.
  static HLV_CONTAINER* watchJob(const char* qid, uint32_t state, uint64_t mark, uint32_t flags = 0) {
    HLV_CONTAINER* job = tarvelonContainerCloudJob();
    hlvContainerSet(job, CLOUD_JOB_QID, qid);
    hlvContainerSet(job, CLOUD_JOB_JOB_ID, (std::string("job ") + qid).c_str());
    hlvContainerSet(job, CLOUD_JOB_UID, "artist");
    hlvContainerSet(job, CLOUD_JOB_STATE, state);
    hlvContainerSet(job, CLOUD_JOB_FLAGS, flags);
    hlvContainerSet(job, CLOUD_JOB_SUBMIT_NODE, hlvSystemGetComputerName());
    hlvContainerSetUint64(job, CLOUD_JOB_SQL_LAST_UPDATE_TIME, mark);
    return job;
  }
  // The farm answers the job (which it then owns) from now on.
  void scriptJob(HLV_CONTAINER* job) {
    std::string qid = hlvContainerGetText(job, CLOUD_JOB_QID);
    service().with([&](TestFarmServiceState& s) {
      s.watchJobs[qid] = testFarmRecord(job);
      return 0;
    });
  }
  static HLV_CONTAINER* sliceRecord(const char* qid, uint32_t number, uint64_t mark, uint32_t state,
                                    uint32_t flags = 0, const char* path = "") {
    std::string key = std::string(qid) + "#" + std::to_string(number);
    return testFarmMake({{ZQV_SLICE_NUMBER, number},
                         {ZQV_SLICE_STATE, state},
                         {ZQV_SLICE_FLAGS, flags},
                         {ZQV_SLICE_PATH, path},
                         {ZQV_SLICE_QID, qid},
                         {ZQV_SLICE_JOB_NAME, (std::string("job ") + qid).c_str()},
                         {ZQV_SLICE_KEY, key.c_str()},
                         {ZQV_SLICE_MARK, mark}});
  }
  // Replaces the farm's slice of that number.
  void scriptSlice(const char* qid, uint32_t number, uint64_t mark, uint32_t state) {
    service().with([&](TestFarmServiceState& s) {
      auto& slices = s.watchSlices[qid];
      std::erase_if(slices, [&](const TestFarmRecord& r) {
        return hlvContainerInternalGetUint(r.get(), ZQV_SLICE_NUMBER) == number;
      });
      slices.push_back(testFarmRecord(sliceRecord(qid, number, mark, state)));
      return 0;
    });
  }
  // One pass; a pass of another record on the same host may hold the
  // host's lock for a moment.
  void pass(int full) { ASSERT_TRUE(waitUntil([&] { return zqvCloudJobQueueCheck(record_, full) == 1; })); }

 private:
  std::string cid_;
  _CLOUD_DOWNLOAD_MANAGER_INFO* record_ = nullptr;
};
