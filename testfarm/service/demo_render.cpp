// The demo farm's render simulation (see demo_render.h).
#include "testfarm/service/demo_render.h"

#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstring>

#include "halvex/container/container.h"
#include "halvex/core/clock.h"
#include "halvex/core/settings.h"
#include "tarvelon/layouts/answer_records.h"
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
// The kind of a job's progress events: past the last kind the client names
// (it shows "?"), so that no step passes for a submission or a failure.
constexpr uint32_t kProgressEvent = 31;
// What a rendered frame costs, and the profile of the nodes that render.
constexpr double kCreditsPerFrame = 0.25;
const char* const kNodeProfile = "default";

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

std::string pictureName(uint32_t slice) {
  char name[32];
  std::snprintf(name, sizeof name, "frame_%04u.png", slice);
  return name;
}

std::string nodeOf(uint32_t slice) { return slice % 2 ? "node-01" : "node-02"; }

void event(TestFarmServiceState& state, const std::string& qid, uint32_t kind, const std::string& what) {
  std::vector<TestFarmRecord>& events = state.jobEvents[qid];
  events.push_back(testFarmRecord(testFarmMake({{JOB_EVENT_ID, static_cast<uint32_t>(events.size() + 1)},
                                                {JOB_EVENT_TIME, hlvTimeSeconds()},
                                                {JOB_EVENT_KIND, kind},
                                                {JOB_EVENT_TEXT, what.c_str()}})));
}

void progress(TestFarmServiceState& state, const std::string& qid, const std::string& what) {
  event(state, qid, kProgressEvent, what);
}

// A rendered slice's row of the job's resources.
void resource(TestFarmServiceState& state, const std::string& qid, uint32_t slice) {
  const uint32_t seconds = static_cast<uint32_t>(hlvSettingInt(HLV_SETTING_TESTFARM_DEMO_STEP_MS) / 1000);
  state.jobResources[qid].push_back(testFarmRecord(testFarmMake({{JOB_RESOURCE_INDEX, slice},
                                                                 {JOB_RESOURCE_TIME, hlvTimeSeconds()},
                                                                 {JOB_RESOURCE_KIND, uint32_t{RESOURCE_TYPE_RESOURCE}},
                                                                 {JOB_RESOURCE_PROFILE, kNodeProfile},
                                                                 {JOB_RESOURCE_CREDITS, kCreditsPerFrame},
                                                                 {JOB_RESOURCE_RENDER_TIME, seconds}})));
}

// The archive of the frames rendered so far.
std::string framesArchive(const TestFarmDemoJob& job) {
  std::vector<std::pair<std::string, std::string>> frames;
  for (uint32_t n = 1; n <= job.done; ++n) frames.emplace_back(pictureName(n), testFarmFramePng(n));
  return testFarmTar(frames);
}

// A submission as a simulated job: named by its QID (else its job id), its
// frames from the job record (capped), starting with the upload when the
// approval left one.
// Its QID, or "" when it names none or is simulated already.
std::string takeSubmission(TestFarmServiceState& state, HLV_CONTAINER* request) {
  const std::string jobId = text(request, ZQV_JOB_TRANSFER_JOB_ID);
  std::string qid = text(request, ZQV_JOB_TRANSFER_QID);
  if (qid.empty()) qid = jobId;
  if (qid.empty() || state.demoJobs.count(qid)) return "";
  TestFarmDemoJob job;
  job.name = jobId.empty() ? qid : jobId;
  job.frames = kDefaultFrames;
  if (HLV_CONTAINER* record = hlvContainerBinaryGetCon(request, ZQV_JOB_TRANSFER_JOB)) {
    hlvContainerUpdateConInPlace(record, tarvelonContainerCloudJob);
    if (uint32_t slices = hlvContainerInternalGetUint(record, CLOUD_JOB_NUM_SLICES))
      job.frames = std::min(slices, kMaxFrames);
    job.record = testFarmRecord(record);
  }
  bool upload = !(hlvContainerInternalGetUint(request, ZQV_JOB_TRANSFER_FLAGS) & kNothingToUploadFlag);
  job.state = upload ? JOB_STATE_UPLOADING_PROJECT : JOB_STATE_RENDER_QUEUE;
  state.demoJobs[qid] = job;
  event(state, qid, JOB_EVENT_TYPE_SUBMIT, upload ? "Job accepted: waiting for its project" : "Job accepted");
  return qid;
}

// One step: upload -> render queue -> a slice rendered per step -> ready
// for download -> finished.
void advance(TestFarmServiceState& state, const std::string& qid, TestFarmDemoJob& job) {
  if (job.state == JOB_STATE_UPLOADING_PROJECT || job.state == JOB_STATE_UPLOAD_READY) {
    job.state = JOB_STATE_RENDER_QUEUE;
    progress(state, qid, "Project received: waiting in the render queue");
  } else if (job.state == JOB_STATE_RENDER_QUEUE && job.done < job.frames) {
    job.renderState = kRenderStateRendering;
    ++job.done;
    state.files[testFarmSlicePicturePath(qid, job.done)] = testFarmFramePng(job.done);
    resource(state, qid, job.done);
    progress(state, qid, "Frame " + std::to_string(job.done) + " rendered on " + nodeOf(job.done));
  } else if (job.state == JOB_STATE_RENDER_QUEUE) {
    job.renderState = kRenderStateDone;
    job.state = JOB_STATE_READY_FOR_DOWNLOAD;
    state.files[testFarmJobImagesArchive(qid)] = framesArchive(job);
    progress(state, qid, "All " + std::to_string(job.done) + " frames rendered: ready for download");
  } else if (job.state == JOB_STATE_READY_FOR_DOWNLOAD) {
    job.state = JOB_STATE_FINISHED;
    progress(state, qid, "Finished");
  }
}

// Where the render has got with the slice.
uint32_t renderedState(const TestFarmDemoJob& job, uint32_t slice) {
  if (slice <= job.done) return SLICE_STATE_READY_FOR_DOWNLOAD;
  if (slice == job.done + 1 && job.renderState == kRenderStateRendering) return SLICE_STATE_RENDERING;
  return SLICE_STATE_OTHER;
}

// The slice as the watch lists it: a rendered slice the client fetches
// goes on to download pending and downloaded.
uint32_t sliceState(const TestFarmDemoJob& job, uint32_t slice) {
  if (job.downloaded.count(slice)) return SLICE_STATE_DOWNLOAD_COMPLETE;
  if (job.pending.count(slice)) return SLICE_STATE_DOWNLOAD_PENDING;
  return renderedState(job, slice);
}

void setUnlessNamed(HLV_CONTAINER* record, HLV_CONTAINER_OID oid, const std::string& value) {
  if (text(record, oid).empty()) hlvContainerSet(record, oid, value.c_str());
}

// The job's record as the farm answers it: what it was submitted with (a
// seeded job: the demo account's), with the simulation's state.
HLV_CONTAINER* jobRecord(const TestFarmServiceState& state, const std::string& qid, const TestFarmDemoJob& job) {
  HLV_CONTAINER* record = job.record ? _hlvContainerDup(job.record.get()) : tarvelonContainerCloudJob();
  hlvContainerSet(record, CLOUD_JOB_QID, qid.c_str());
  hlvContainerSet(record, CLOUD_JOB_CID, state.cid.c_str());
  hlvContainerSet(record, CLOUD_JOB_JOB_ID, job.name.c_str());
  setUnlessNamed(record, CLOUD_JOB_UID, state.kxd);
  setUnlessNamed(record, CLOUD_JOB_LID, state.lid);
  hlvContainerSet(record, CLOUD_JOB_STATE, job.state);
  hlvContainerSet(record, CLOUD_JOB_RENDER_STATE, job.renderState);
  hlvContainerSet(record, CLOUD_JOB_NUM_SLICES, job.frames);
  hlvContainerSet(record, CLOUD_JOB_NUM_SLICES_DONE, job.done);
  const auto fetched = static_cast<uint32_t>(job.pending.size() + job.downloaded.size());
  hlvContainerSet(record, CLOUD_JOB_NUM_SLICES_READY, job.done - fetched);
  hlvContainerSet(record, CLOUD_JOB_NUM_SLICES_DOWNLOAD_PENDING, static_cast<uint32_t>(job.pending.size()));
  hlvContainerSet(record, CLOUD_JOB_NUM_SLICES_DOWNLOADED, static_cast<uint32_t>(job.downloaded.size()));
  return record;
}

// What the queue poll, the watch, the slice list and the downloads answer
// for the job.
void publish(TestFarmServiceState& state, const std::string& qid, const TestFarmDemoJob& job) {
  state.jobs[qid].state = job.state;
  // Its frames land in the job's own output folder; it has used no
  // resources before its first frame.
  state.downloadTargets.emplace(qid, "");
  state.jobResources.emplace(qid, std::vector<TestFarmRecord>{});
  const uint64_t mark = ++state.demoMark;
  HLV_CONTAINER* record = jobRecord(state, qid, job);
  hlvContainerSetUint64(record, CLOUD_JOB_SQL_LAST_UPDATE_TIME, mark);
  testFarmDemoDelivery(state, job, record);
  state.watchJobs[qid] = testFarmRecord(record);
  std::vector<TestFarmRecord> slices;
  for (uint32_t n = 1; n <= job.frames; ++n)
    slices.push_back(testFarmRecord(testFarmMake({{ZQV_SLICE_NUMBER, n},
                                                  {ZQV_SLICE_QID, qid.c_str()},
                                                  {ZQV_SLICE_STATE, sliceState(job, n)},
                                                  {ZQV_SLICE_MARK, mark}})));
  state.watchSlices[qid] = slices;
}

// Changes the simulated job of the QID and publishes it when the change
// says it changed anything.
template <typename Change>
void changeJob(TestFarmServiceState& state, const std::string& qid, Change change) {
  auto found = state.demoJobs.find(qid);
  if (found != state.demoJobs.end() && change(found->second)) publish(state, qid, found->second);
}

}  // namespace

void testFarmDemoSliceAsked(TestFarmServiceState& state, const std::string& qid, uint32_t slice) {
  changeJob(state, qid, [slice](TestFarmDemoJob& job) {
    return sliceState(job, slice) == SLICE_STATE_READY_FOR_DOWNLOAD && job.pending.insert(slice).second;
  });
}

void testFarmDemoSliceDownloaded(TestFarmServiceState& state, const std::string& qid, uint32_t slice) {
  changeJob(state, qid, [slice](TestFarmDemoJob& job) {
    if (slice == 0 || slice > job.done) return false;
    job.pending.erase(slice);
    return job.downloaded.insert(slice).second;
  });
}

void testFarmDemoSlicesReset(TestFarmServiceState& state, const std::string& qid) {
  changeJob(state, qid, [](TestFarmDemoJob& job) {
    const bool any = !job.pending.empty();
    job.pending.clear();
    return any;
  });
}

std::string testFarmSliceFolder(const std::string& qid, uint32_t slice) {
  return "\\\\farm\\slices\\" + qid + "\\" + std::to_string(slice);
}

std::string testFarmSlicePicturePath(const std::string& qid, uint32_t slice) {
  return testFarmSliceFolder(qid, slice) + "\\" + pictureName(slice);
}

std::string testFarmJobImagesArchive(const std::string& qid) { return "\\\\farm\\output\\" + qid + "\\images.tar"; }

std::string testFarmTar(const std::vector<std::pair<std::string, std::string>>& files) {
  std::string tar;
  const auto mtime = static_cast<unsigned long long>(hlvTimeSeconds());
  for (const auto& [name, bytes] : files) {
    char header[512] = {};
    std::snprintf(header, 100, "%s", name.c_str());
    std::snprintf(header + 100, 8, "%07o", 0644u);
    std::snprintf(header + 108, 8, "%07o", 0u);
    std::snprintf(header + 116, 8, "%07o", 0u);
    std::snprintf(header + 124, 12, "%011llo", static_cast<unsigned long long>(bytes.size()));
    std::snprintf(header + 136, 12, "%011llo", mtime);
    std::memset(header + 148, ' ', 8);  // the checksum counts its own field as spaces
    header[156] = '0';                  // a regular file
    std::memcpy(header + 257, "ustar", 6);
    std::memcpy(header + 263, "00", 2);
    unsigned sum = 0;
    for (char c : header) sum += static_cast<unsigned char>(c);
    std::snprintf(header + 148, 7, "%06o", sum);
    tar.append(header, sizeof header);
    tar += bytes;
    tar.append((512 - bytes.size() % 512) % 512, '\0');
  }
  tar.append(1024, '\0');  // two empty blocks end the archive
  return tar;
}

std::string testFarmDemoSliceLog(const TestFarmDemoJob& job, uint32_t slice) {
  const std::string frame = "Frame " + std::to_string(slice);
  if (slice == 0 || slice > job.frames) return frame + ": not a frame of this job\n";
  switch (renderedState(job, slice)) {
    case SLICE_STATE_READY_FOR_DOWNLOAD:
      return frame + ": rendering on " + nodeOf(slice) + "\n" + frame + ": done, " + pictureName(slice) + " written\n";
    case SLICE_STATE_RENDERING:
      return frame + ": rendering on " + nodeOf(slice) + "\n";
    default:
      return frame + ": waiting in the render queue\n";
  }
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

TestFarmDemoRender::TestFarmDemoRender(TestFarmService& service, uint64_t stepMs, TestFarmDemoAfterStep afterStep)
    : service_(service),
      stepMs_(stepMs ? stepMs : static_cast<uint64_t>(hlvSettingInt(HLV_SETTING_TESTFARM_DEMO_STEP_MS))),
      afterStep_(std::move(afterStep)),
      thread_([this] { run(); }) {
  // The seeded jobs show their first state from the start, as a job taken
  // in does until the next step.
  service_.with([](TestFarmServiceState& state) {
    for (auto& [qid, job] : state.demoJobs) publish(state, qid, job);
  });
}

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
    service_.with([this](TestFarmServiceState& state) {
      testFarmDemoRenderStep(state);
      if (afterStep_) afterStep_(state);
    });
}
