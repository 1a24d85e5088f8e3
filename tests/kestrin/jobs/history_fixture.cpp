/*
 * Builds the job history records that a test farm service hands out: short search rows, and one
 * full report record with its slices, an event and an optional image. Values are fixed or computed
 * from the row number or slice index, so a test can work out the expected text by itself.
 * scriptHistory places rows in the service's state, while reportRecord returns a container that
 * the caller owns.
 */
#include "tests/kestrin/jobs/history_fixture.h"

#include "halvex/container/container.h"
#include "halvex/container/container_list.h"
#include "halvex/core/list.h"
#include "tarvelon/layouts/answer_records.h"
#include "tarvelon/layouts/cloud_job.h"
#include "tarvelon/layouts/job_history.h"

namespace {

// Row n is submitted at this time plus n days, so row 1 gets 1700086400 and higher rows are later.
// The sum fits 32 bits up to row 30034.
constexpr uint32_t kFirstDay = 1700000000;  // 2023-11-14
constexpr uint32_t kDay = 86400;

// Starts from a bare container, so each object is declared before it is set.
HLV_CONTAINER* sliceRecordOf(const ReportSlice& slice) {
  HLV_CONTAINER* record = hlvContainerCreate(0x30);
  for (HLV_CONTAINER_OID oid : {HISTORY_SLICE_INDEX, HISTORY_SLICE_FIRST_FRAME, HISTORY_SLICE_LAST_FRAME,
                                HISTORY_SLICE_FRAME_STEP, HISTORY_SLICE_LOG_COMPRESSED})
    hlvContainerDeclare(record, oid);
  hlvContainerSet(record, HISTORY_SLICE_INDEX, slice.index);
  // Slices cover ten frames each without overlap: index 3 gives frames 30 to 39.
  hlvContainerSet(record, HISTORY_SLICE_FIRST_FRAME, slice.index * 10);
  hlvContainerSet(record, HISTORY_SLICE_LAST_FRAME, slice.index * 10 + 9);
  hlvContainerSet(record, HISTORY_SLICE_FRAME_STEP, 1u);
  // Applied after the fixed objects, so that a test can add to them.
  for (const TestFarmObject& object : slice.more) {
    hlvContainerDeclare(record, object.first);
    testFarmSet(record, object.first, object.second);
  }
  // Without a log the object stays declared but gets no value.
  if (!slice.compressedLog.empty())
    hlvContainerCompressSet(record, HISTORY_SLICE_LOG_COMPRESSED, slice.compressedLog.data(),
                            slice.compressedLog.size());
  return record;
}

}  // namespace

TestFarmRecord historyRow(uint32_t n, uint32_t status) {
  // Named variables, because the pointers from c_str() must stay valid until testFarmMake has read
  // them.
  const std::string key = "hist-" + std::to_string(n), job = "job-" + std::to_string(n);
  return testFarmRecord(testFarmMake({{JOB_HISTORY_KEY, key.c_str()},
                                      {JOB_HISTORY_ROW_ID, n},
                                      {JOB_HISTORY_STATUS, status},
                                      {JOB_HISTORY_JOB_ID, job.c_str()},
                                      {JOB_HISTORY_FRAMES, "1-100"},
                                      {JOB_HISTORY_APPLICATION, uint32_t{1}},
                                      {JOB_HISTORY_SUBMIT_TIME, kFirstDay + n * kDay},
                                      {JOB_HISTORY_FRAME_COUNT, uint32_t{100}},
                                      {JOB_HISTORY_SLICE_COUNT, uint32_t{10}},
                                      {JOB_HISTORY_CREDITS, 2.5}}));
}

void scriptHistory(TestFarmService& service, uint32_t count) {
  service.with([&](TestFarmServiceState& state) {
    // Replaces earlier rows, so the history can be scripted again within a test; a count of 0
    // leaves it empty.
    state.history.rows.clear();
    for (uint32_t n = 1; n <= count; ++n) state.history.rows.push_back(historyRow(n));
    return 0;
  });
}

HLV_CONTAINER* reportRecord(const std::vector<ReportSlice>& slices, const std::string& image) {
  HLV_CONTAINER* job = tarvelonContainerCloudJob();
  const struct {
    HLV_CONTAINER_OID oid;
    const char* text;
  } texts[] = {{CLOUD_JOB_QID, "Q-REPORT"},          {CLOUD_JOB_JOB_ID, "job-report"},
               {CLOUD_JOB_STUDIO_NAME, "Studio One"}, {CLOUD_JOB_LEASE_TITLE, "North nights"},
               {CLOUD_JOB_SHOT_NAME, "shot-a"},       {CLOUD_JOB_SCENE_FILE, "scenes/a.mb"},
               {CLOUD_JOB_USER_NAME, "ann"},          {CLOUD_JOB_POOL, "pool-1"},
               {CLOUD_JOB_KXD_COMMAND, ""},           {CLOUD_JOB_RENDER_COMMAND, "render -s 3 -e 40"}};
  for (const auto& t : texts) hlvContainerSet(job, t.oid, t.text);
  hlvContainerSet(job, CLOUD_JOB_START_FRAME, 3u);
  hlvContainerSet(job, CLOUD_JOB_END_FRAME, 40u);
  hlvContainerSet(job, CLOUD_JOB_STEP_FRAME, 2u);
  hlvContainerSetDouble(job, CLOUD_JOB_RENDER_CREDITS, 12.5);
  hlvContainerSet(job, CLOUD_JOB_SUBMIT_TIME, 1700000000u);
  // 3725 seconds after the submit time, which is 1 hour, 2 minutes and 5 seconds, so each part of
  // a duration is different.
  hlvContainerSet(job, CLOUD_JOB_COMPLETION_TIME, 1700003725u);
  hlvContainerSetUint64(job, CLOUD_JOB_UPLOAD_SIZE, 1048576);
  hlvContainerSet(job, CLOUD_JOB_COMPLETION_STATUS, 1u);
  hlvContainerSet(job, CLOUD_JOB_PROCESSING_TIME, 90u);
  HLV_LIST* list = hlvContainerListCreate();
  // The list only gathers the slice records until they are written into the job as one table; it
  // is destroyed after that, not before.
  for (const ReportSlice& slice : slices) hlvListAdd(list, sliceRecordOf(slice));
  hlvContainerBinaryTableSet(job, CLOUD_JOB_SLICE_LIST, list);
  hlvContainerListDestroy(list);
  std::vector<TestFarmRecord> events = {
      testFarmRecord(testFarmMake({{JOB_EVENT_ID, uint32_t{1}},
                                   {JOB_EVENT_TIME, uint32_t{0}},
                                   {JOB_EVENT_KIND, uint32_t{1}},
                                   {JOB_EVENT_TEXT, "queued"}}))};
  testFarmSetTable(job, CLOUD_JOB_EVENT_LIST, events);
  // An empty string leaves the image object unset instead of storing an image of zero bytes.
  if (!image.empty()) hlvContainerBinarySet(job, CLOUD_JOB_HISTORY_IMAGE, image.data(), image.size());
  return job;
}
