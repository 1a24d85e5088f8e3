// The demo farm's render simulation: accepted and seeded jobs move through
// the queue states one step at a time, each rendered slice gets a PNG of its
// own, and the stepping thread follows the scaled interval.
#include <zlib.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "halvex/container/container.h"
#include "halvex/core/settings.h"
#include "tarvelon/layouts/layouts.h"
#include "tarvelon/names/names.h"
#include "testfarm/message_server.h"
#include "testfarm/service/demo_render.h"
#include "testfarm/service/service_support.h"
#include "tests/support/wait.h"

namespace {

// A 250 request as the farm keeps it: the QID, the transfer flags and a job
// record with its slice count.
TestFarmRecord submission(const char* qid, uint32_t flags, uint32_t slices) {
  // The job record is nested in the request and freed here right after. The request itself is not
  // freed here: it goes to testFarmRecord, whose result is what the tests queue in submissions.
  HLV_CONTAINER* job = tarvelonContainerCloudJob();
  hlvContainerSet(job, CLOUD_JOB_NUM_SLICES, slices);
  HLV_CONTAINER* request = tarvelonContainerJobTransferRequest();
  hlvContainerSet(request, ZQV_JOB_TRANSFER_QID, qid);
  hlvContainerSet(request, ZQV_JOB_TRANSFER_FLAGS, flags);
  hlvContainerBinarySetCon(request, ZQV_JOB_TRANSFER_JOB, job);
  hlvContainerFree(job);
  return testFarmRecord(request);
}

// Reads the job as the watch gets it, which is a separate map from s.jobs. The QID must already
// have been taken in by a step, since at() throws for an unknown one.
uint32_t watched(const TestFarmServiceState& s, const std::string& qid, HLV_CONTAINER_OID oid) {
  return hlvContainerInternalGetUint(s.watchJobs.at(qid).get(), oid);
}

// The states come in table order, so slice n, counted from 1, stands at index n - 1.
std::vector<uint32_t> sliceStates(const TestFarmServiceState& s, const std::string& qid) {
  std::vector<uint32_t> states;
  for (const TestFarmRecord& slice : s.watchSlices.at(qid))
    states.push_back(hlvContainerInternalGetUint(slice.get(), ZQV_SLICE_STATE));
  return states;
}

TEST(DemoRender, SubmittedJobGoesFromUploadToFinishedOneStepAtATime) {
  TestFarmServiceState s;
  s.submissions.push_back(submission("job-up", 0, 2));
  constexpr uint32_t R = SLICE_STATE_RENDERING, D = SLICE_STATE_READY_FOR_DOWNLOAD, O = SLICE_STATE_OTHER;
  struct Step {
    uint32_t state, renderState, done;
    std::vector<uint32_t> slices;
  };
  // One row per step, holding what must be true after it. With two slices, step 3 finishes frame 1
  // while frame 2 is rendering, and step 4 finishes frame 2. Only step 5 moves the job to ready
  // for download, so the last frame and the job's change of state are two separate steps. The
  // repeated last row checks that a finished job keeps its state and its slices.
  const Step steps[] = {
      {JOB_STATE_UPLOADING_PROJECT, 0, 0, {O, O}},
      {JOB_STATE_RENDER_QUEUE, 0, 0, {O, O}},
      {JOB_STATE_RENDER_QUEUE, 2, 1, {D, R}},
      {JOB_STATE_RENDER_QUEUE, 2, 2, {D, D}},
      {JOB_STATE_READY_FOR_DOWNLOAD, 7, 2, {D, D}},
      {JOB_STATE_FINISHED, 7, 2, {D, D}},
      {JOB_STATE_FINISHED, 7, 2, {D, D}},
  };
  // Starting from 0 makes the first step prove that it sets an update time at all.
  uint64_t lastMark = 0;
  for (size_t i = 0; i < std::size(steps); ++i) {
    SCOPED_TRACE(i);
    testFarmDemoRenderStep(s);
    const Step& want = steps[i];
    EXPECT_EQ(s.jobs.at("job-up").state, want.state);
    EXPECT_EQ(watched(s, "job-up", CLOUD_JOB_STATE), want.state);
    EXPECT_EQ(watched(s, "job-up", CLOUD_JOB_RENDER_STATE), want.renderState);
    EXPECT_EQ(watched(s, "job-up", CLOUD_JOB_NUM_SLICES_DONE), want.done);
    EXPECT_EQ(sliceStates(s, "job-up"), want.slices);
    // Every step is news for the watch.
    uint64_t mark = hlvContainerGetUint64(s.watchJobs.at("job-up").get(), CLOUD_JOB_SQL_LAST_UPDATE_TIME);
    EXPECT_GT(mark, lastMark);
    lastMark = mark;
  }
  EXPECT_EQ(s.files.at(testFarmSlicePicturePath("job-up", 1)), testFarmFramePng(1));
  EXPECT_EQ(s.files.at(testFarmSlicePicturePath("job-up", 2)), testFarmFramePng(2));
  // Picture numbers start at 1, so a job of two slices must leave no third file.
  EXPECT_EQ(s.files.count(testFarmSlicePicturePath("job-up", 3)), 0u);
}

TEST(DemoRender, SubmissionsStartWhereTheirApprovalSaysAndFramesAreCapped) {
  TestFarmServiceState s;
  // The first and third share a QID. 1000 slices are cut to 24 frames, and a count of 0 becomes 3.
  // The repeated "synced" with 1 slice must not replace the first, so its frames stay 24, yet it
  // still counts as taken: three submissions, two jobs.
  s.submissions = {submission("synced", 0x100, 1000), submission("uploaded", 0, 0), submission("synced", 0x100, 1)};
  testFarmDemoRenderStep(s);
  // An ASSERT, because the at() calls below throw if a job was not taken in.
  ASSERT_EQ(s.demoJobs.size(), 2u);
  // Nothing to upload: straight to the queue.
  EXPECT_EQ(s.jobs.at("synced").state, JOB_STATE_RENDER_QUEUE);
  EXPECT_EQ(s.jobs.at("uploaded").state, JOB_STATE_UPLOADING_PROJECT);
  EXPECT_EQ(s.demoJobs.at("synced").frames, 24u);
  EXPECT_EQ(s.demoJobs.at("uploaded").frames, 3u);
  EXPECT_EQ(s.demoSubmissionsTaken, 3u);
}

// What the client's fetches make of a job's rendered slices: each change
// is news for the watch, and the counts the queue shows follow.
TEST(DemoRender, FetchedSlicesGoPendingThenDownloadedAndAreCounted) {
  TestFarmServiceState s;
  s.submissions.push_back(submission("job-dl", 0x100, 3));
  for (int i = 0; i < 3; ++i) testFarmDemoRenderStep(s);  // taken in, then frames 1 and 2 rendered
  constexpr uint32_t R = SLICE_STATE_RENDERING, D = SLICE_STATE_READY_FOR_DOWNLOAD, P = SLICE_STATE_DOWNLOAD_PENDING,
                     C = SLICE_STATE_DOWNLOAD_COMPLETE;
  using Change = void (*)(TestFarmServiceState&);
  struct Case {
    const char* what;
    Change change;
    std::vector<uint32_t> slices;
    uint32_t ready, pending, downloaded;
    bool news;
  };
  // The cases share one state and build on each other, so their order matters. They start from {D,
  // D, R}: asking for slice 1 gives {P, D, R}, with one ready and one pending, and the reset
  // brings it back to {D, D, R}, with two ready.
  const Case cases[] = {
      {"asked for", [](TestFarmServiceState& t) { testFarmDemoSliceAsked(t, "job-dl", 1); }, {P, D, R}, 1, 1, 0, true},
      {"asked again", [](TestFarmServiceState& t) { testFarmDemoSliceAsked(t, "job-dl", 1); }, {P, D, R}, 1, 1, 0,
       false},
      {"not rendered yet", [](TestFarmServiceState& t) { testFarmDemoSliceAsked(t, "job-dl", 3); }, {P, D, R}, 1, 1,
       0, false},
      {"lost by the client", [](TestFarmServiceState& t) { testFarmDemoSlicesReset(t, "job-dl"); }, {D, D, R}, 2, 0, 0,
       true},
      {"asked, then fetched", [](TestFarmServiceState& t) {
         testFarmDemoSliceAsked(t, "job-dl", 2);
         testFarmDemoSliceDownloaded(t, "job-dl", 2);
       }, {D, C, R}, 1, 0, 1, true},
      {"fetched without asking", [](TestFarmServiceState& t) { testFarmDemoSliceDownloaded(t, "job-dl", 1); },
       {C, C, R}, 0, 0, 2, true},
      {"a downloaded slice is not reset", [](TestFarmServiceState& t) { testFarmDemoSlicesReset(t, "job-dl"); },
       {C, C, R}, 0, 0, 2, false},
      {"an unknown slice", [](TestFarmServiceState& t) { testFarmDemoSliceDownloaded(t, "job-dl", 9); }, {C, C, R},
       0, 0, 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Read anew for each case, so the comparison below sees only that case's change.
    const uint64_t before = hlvContainerGetUint64(s.watchJobs.at("job-dl").get(), CLOUD_JOB_SQL_LAST_UPDATE_TIME);
    c.change(s);
    EXPECT_EQ(sliceStates(s, "job-dl"), c.slices);
    EXPECT_EQ(watched(s, "job-dl", CLOUD_JOB_NUM_SLICES_READY), c.ready);
    EXPECT_EQ(watched(s, "job-dl", CLOUD_JOB_NUM_SLICES_DOWNLOAD_PENDING), c.pending);
    EXPECT_EQ(watched(s, "job-dl", CLOUD_JOB_NUM_SLICES_DOWNLOADED), c.downloaded);
    // Checks both ways: a real change must raise the update time strictly, however soon it follows
    // the last one, and a call that changes nothing must leave it alone.
    EXPECT_EQ(hlvContainerGetUint64(s.watchJobs.at("job-dl").get(), CLOUD_JOB_SQL_LAST_UPDATE_TIME) > before, c.news);
  }
  // The render goes on beside them, and the slices fetched stay downloaded.
  while (s.jobs.at("job-dl").state != JOB_STATE_FINISHED) testFarmDemoRenderStep(s);
  EXPECT_EQ(sliceStates(s, "job-dl"), (std::vector<uint32_t>{C, C, D}));
  EXPECT_EQ(watched(s, "job-dl", CLOUD_JOB_NUM_SLICES_READY), 1u);
  // A downloaded slice's log still tells how it was rendered.
  EXPECT_EQ(testFarmDemoSliceLog(s.demoJobs.at("job-dl"), 1),
            "Frame 1: rendering on node-01\nFrame 1: done, frame_0001.png written\n");
}

// The PNG's chunks have their CRCs and the picture differs per frame.
TEST(DemoRender, FramePngIsAValidGreyPictureOfItsNumber) {
  const std::string png = testFarmFramePng(7);
  ASSERT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  std::vector<std::string> types;
  // A chunk is a 4-byte length, a 4-byte type, the data and a 4-byte CRC: 12 bytes besides the
  // data. IHDR carries 13 bytes, so from offset 8 the next chunk starts at 8 + 12 + 13 = 33.
  for (size_t at = 8; at + 12 <= png.size();) {
    // Unsigned bytes, so that values from 0x80 up are not sign-extended when they are shifted
    // together.
    const auto* b = reinterpret_cast<const unsigned char*>(png.data() + at);
    uint32_t length = (b[0] << 24) | (b[1] << 16) | (b[2] << 8) | b[3];
    // Must come before the CRC is read, as a wrong length would carry that read past the end of
    // the string.
    ASSERT_LE(at + 12 + length, png.size());
    uint32_t crc = 0;
    for (int i = 0; i < 4; ++i) crc = (crc << 8) | b[8 + length + i];
    // The CRC covers the type and the data but not the length field. For the empty IEND that is
    // just its four type letters.
    EXPECT_EQ(crc, crc32(0, b + 4, length + 4));
    types.push_back(png.substr(at + 4, 4));
    at += 12 + length;
  }
  EXPECT_EQ(types, (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));
  EXPECT_NE(png, testFarmFramePng(8));
  // The same number must give the same bytes, as other tests compare stored pictures with a fresh
  // call.
  EXPECT_EQ(png, testFarmFramePng(7));
  // An ofstream does not create missing folders.
  std::filesystem::create_directories(VANTREL_SCREENSHOT_DIR);
  std::ofstream(VANTREL_SCREENSHOT_DIR "/DemoRender_FramePng_1234.png", std::ios::binary) << testFarmFramePng(1234);
}

TEST(DemoRender, SeededJobsRenderOnTheScaledInterval) {
  // The time scale is one setting for the whole process, so it is kept here and put back at the
  // end.
  const double scale = hlvSettingsTimeScale();
  hlvSettingsSetTimeScale(0.005);
  TestFarmTlsServer farm;
  TestFarmService service(farm);
  // The jobs are seeded before the render object exists, so its stepping finds them from the
  // start.
  service.with([](TestFarmServiceState& s) { testFarmSeedDemoRun(s); });
  // Declared last and so destroyed first, while the service and farm it works on still exist.
  TestFarmDemoRender render(service);
  auto state = [&](const char* qid) {
    return service.with([qid](TestFarmServiceState& s) { return s.jobs[qid].state; });
  };
  ASSERT_EVENTUALLY(state("shot_020_comp") == JOB_STATE_FINISHED && state("turntable_v2") == JOB_STATE_FINISHED);
  service.with([](TestFarmServiceState& s) {
    for (uint32_t n = 1; n <= 4; ++n) EXPECT_EQ(s.files.count(testFarmSlicePicturePath("turntable_v2", n)), 1u);
    // The jobs the simulation leaves alone keep their states.
    EXPECT_EQ(s.jobs["shot_010_lighting"].state, 2u);
  });
  hlvSettingsSetTimeScale(scale);
}

}  // namespace
