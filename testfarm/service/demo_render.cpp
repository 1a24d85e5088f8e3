// The demo farm's render simulation (see demo_render.h).
#include "testfarm/service/demo_render.h"

#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstring>

#include "halvex/container/container.h"
#include "halvex/core/settings.h"
#include "tarvelon/layouts/layouts.h"
#include "tarvelon/names/names.h"
#include "testfarm/service/demo_delivery.h"
#include "testfarm/service/service_support.h"

namespace {

// A bit of an approval's transfer flags: the project is on the farm already.
constexpr uint32_t kNothingToUploadFlag = 0x100;
constexpr uint32_t kRenderStateRendering = 2, kRenderStateDone = 7;
// Frames of a job whose record names none, and the most a job may have.
constexpr uint32_t kDefaultFrames = 3, kMaxFrames = 24;

// Digits 0-9 in a 3x5 font, one row of three bits per entry.
constexpr uint8_t kDigits[10][5] = {
    {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 7, 1, 7}, {5, 5, 7, 1, 1},
    {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 1, 1, 1}, {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7}};
constexpr uint32_t kScale = 3, kDigitCount = 4, kWidth = 64, kHeight = 24;

void putU32(std::string& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((v >> shift) & 0xFF);
}

void chunk(std::string& png, const char* type, const std::string& data) {
  putU32(png, static_cast<uint32_t>(data.size()));
  std::string body = std::string(type, 4) + data;
  png += body;
  putU32(png, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), body.size())));
}

// Grey rows (a filter byte each) with the frame number's four digits in white.
std::string frameRows(uint32_t frame) {
  std::string rows;
  for (uint32_t y = 0; y < kHeight; ++y) {
    rows += '\0';
    for (uint32_t x = 0; x < kWidth; ++x) {
      uint32_t left = 4, top = 4, cell = 4 * kScale;
      bool lit = false;
      if (x >= left && y >= top && y < top + 5 * kScale && x < left + kDigitCount * cell) {
        uint32_t position = (x - left) / cell, column = (x - left) % cell / kScale;
        uint32_t divisor = 1;
        for (uint32_t i = position + 1; i < kDigitCount; ++i) divisor *= 10;
        uint32_t digit = frame / divisor % 10;
        lit = column < 3 && (kDigits[digit][(y - top) / kScale] >> (2 - column) & 1);
      }
      rows += static_cast<char>(lit ? 0xFF : 0x50);
    }
  }
  return rows;
}

std::string text(HLV_CONTAINER* c, HLV_CONTAINER_OID oid) {
  const char* t = hlvContainerInternalGetStr(c, oid);
  return t ? t : "";
}

// A submission as a simulated job: named by its QID (else its job id), its
// frames from the job record (capped), starting with the upload when the
// approval left one.
// Its QID, or "" when it names none or is simulated already.
std::string takeSubmission(TestFarmServiceState& state, HLV_CONTAINER* request) {
  std::string qid = text(request, ZQV_JOB_TRANSFER_QID);
  if (qid.empty()) qid = text(request, ZQV_JOB_TRANSFER_JOB_ID);
  if (qid.empty() || state.demoJobs.count(qid)) return "";
  TestFarmDemoJob job;
  job.name = qid;
  job.frames = kDefaultFrames;
  if (HLV_CONTAINER* record = hlvContainerBinaryGetCon(request, ZQV_JOB_TRANSFER_JOB)) {
    hlvContainerUpdateConInPlace(record, tarvelonContainerCloudJob);
    if (uint32_t slices = hlvContainerInternalGetUint(record, CLOUD_JOB_NUM_SLICES))
      job.frames = std::min(slices, kMaxFrames);
    hlvContainerFree(record);
  }
  bool upload = !(hlvContainerInternalGetUint(request, ZQV_JOB_TRANSFER_FLAGS) & kNothingToUploadFlag);
  job.state = upload ? JOB_STATE_UPLOADING_PROJECT : JOB_STATE_RENDER_QUEUE;
  state.demoJobs[qid] = job;
  return qid;
}

// One step: upload -> render queue -> a slice rendered per step -> ready
// for download -> finished.
void advance(TestFarmServiceState& state, const std::string& qid, TestFarmDemoJob& job) {
  if (job.state == JOB_STATE_UPLOADING_PROJECT || job.state == JOB_STATE_UPLOAD_READY) {
    job.state = JOB_STATE_RENDER_QUEUE;
  } else if (job.state == JOB_STATE_RENDER_QUEUE && job.done < job.frames) {
    job.renderState = kRenderStateRendering;
    ++job.done;
    state.files[testFarmSlicePicturePath(qid, job.done)] = testFarmFramePng(job.done);
  } else if (job.state == JOB_STATE_RENDER_QUEUE) {
    job.renderState = kRenderStateDone;
    job.state = JOB_STATE_READY_FOR_DOWNLOAD;
  } else if (job.state == JOB_STATE_READY_FOR_DOWNLOAD) {
    job.state = JOB_STATE_FINISHED;
  }
}

uint32_t sliceState(const TestFarmDemoJob& job, uint32_t slice) {
  if (slice <= job.done) return SLICE_STATE_READY_FOR_DOWNLOAD;
  if (slice == job.done + 1 && job.renderState == kRenderStateRendering) return SLICE_STATE_RENDERING;
  return SLICE_STATE_OTHER;
}

// What the queue poll, the watch and the slice list answer for the job.
void publish(TestFarmServiceState& state, const std::string& qid, const TestFarmDemoJob& job) {
  state.jobs[qid].state = job.state;
  const uint64_t mark = ++state.demoMark;
  HLV_CONTAINER* record = tarvelonContainerCloudJob();
  hlvContainerSet(record, CLOUD_JOB_QID, qid.c_str());
  hlvContainerSet(record, CLOUD_JOB_CID, state.cid.c_str());
  hlvContainerSet(record, CLOUD_JOB_STATE, job.state);
  hlvContainerSet(record, CLOUD_JOB_RENDER_STATE, job.renderState);
  hlvContainerSet(record, CLOUD_JOB_NUM_SLICES, job.frames);
  hlvContainerSet(record, CLOUD_JOB_NUM_SLICES_DONE, job.done);
  hlvContainerSetUint64(record, CLOUD_JOB_SQL_LAST_UPDATE_TIME, mark);
  testFarmDemoDelivery(state, qid, job, record);
  state.watchJobs[qid] = testFarmRecord(record);
  std::vector<TestFarmRecord> slices;
  for (uint32_t n = 1; n <= job.frames; ++n)
    slices.push_back(testFarmRecord(testFarmMake({{ZQV_SLICE_NUMBER, n},
                                                  {ZQV_SLICE_QID, qid.c_str()},
                                                  {ZQV_SLICE_STATE, sliceState(job, n)},
                                                  {ZQV_SLICE_MARK, mark}})));
  state.watchSlices[qid] = slices;
}

}  // namespace

std::string testFarmSliceFolder(const std::string& qid, uint32_t slice) {
  return "\\\\farm\\slices\\" + qid + "\\" + std::to_string(slice);
}

std::string testFarmSlicePicturePath(const std::string& qid, uint32_t slice) {
  char name[32];
  std::snprintf(name, sizeof name, "\\frame_%04u.png", slice);
  return testFarmSliceFolder(qid, slice) + name;
}

std::string testFarmFramePng(uint32_t frame) {
  std::string header;
  putU32(header, kWidth);
  putU32(header, kHeight);
  header += std::string("\x08\x00\x00\x00\x00", 5);  // 8-bit grey, no interlace
  const std::string rows = frameRows(frame);
  uLongf size = compressBound(rows.size());
  std::string packed(size, '\0');
  compress(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(rows.data()),
           rows.size());
  packed.resize(size);
  std::string png("\x89PNG\r\n\x1a\n", 8);
  chunk(png, "IHDR", header);
  chunk(png, "IDAT", packed);
  chunk(png, "IEND", "");
  return png;
}

void testFarmDemoRenderStep(TestFarmServiceState& state) {
  for (auto& [qid, job] : state.demoJobs) {
    advance(state, qid, job);
    publish(state, qid, job);
  }
  // A job taken in shows its first state until the next step.
  for (; state.demoSubmissionsTaken < state.submissions.size(); ++state.demoSubmissionsTaken) {
    const std::string qid = takeSubmission(state, state.submissions[state.demoSubmissionsTaken].get());
    if (!qid.empty()) publish(state, qid, state.demoJobs.at(qid));
  }
}

TestFarmDemoRender::TestFarmDemoRender(TestFarmService& service, uint64_t stepMs)
    : service_(service),
      stepMs_(stepMs ? stepMs : static_cast<uint64_t>(hlvSettingInt(HLV_SETTING_TESTFARM_DEMO_STEP_MS))),
      thread_([this] { run(); }) {}

TestFarmDemoRender::~TestFarmDemoRender() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void TestFarmDemoRender::run() {
  const auto interval = std::chrono::milliseconds(hlvScaleMs(stepMs_));
  std::unique_lock<std::mutex> lock(mutex_);
  while (!wake_.wait_for(lock, interval, [this] { return stopping_; }))
    service_.with([](TestFarmServiceState& state) { testFarmDemoRenderStep(state); });
}
