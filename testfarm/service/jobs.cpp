// Job control and job information: state, priority, restarts, render order,
// cancellation, statistics, events and resources, slice logs and previews,
// the queue and slice lists, job event messages, state reports and the
// project status.
#include <cstring>
#include <string>

#include "halvex/container/container.h"
#include "halvex/core/digest.h"
#include "tarvelon/layouts/layouts.h"
#include "tarvelon/protocol/msg_types.h"
#include "testfarm/service/demo_render.h"
#include "testfarm/service/service_support.h"

namespace {

// The message type without a name: clearing a studio's render order.
constexpr uint32_t kClearRenderOrder = 367;

// A bit of QUEUE_LIST_FLAGS: an incremental poll of the watched QIDs.
constexpr uint32_t kQueueWatchFlag = 0x20000;
constexpr uint32_t kServerProjectFlag = 0x20000000;  // job Flags2
constexpr uint32_t kNothingToUploadFlag = 0x100;     // answer's transfer flags

constexpr char kPreviewBytes[] = "\x89PNG preview";

// 250: kept as received; approved with the request itself as the answer
// (for another customer, naming the customer's account) unless a status is
// scripted (the next of submitStatuses, else submitStatus).
TestFarmReply addJob(TestFarmServiceState& state, const TestFarmRequest& request) {
  HLV_CONTAINER* record = request.container();
  if (!record) return testFarmReplyStatus(2);
  hlvContainerUpdateConInPlace(record, tarvelonContainerJobTransferRequest);
  state.submissions.push_back(testFarmRecord(_hlvContainerDup(record)));
  uint32_t status = state.submitStatus;
  if (!state.submitStatuses.empty()) {
    status = state.submitStatuses.front();
    state.submitStatuses.pop_front();
  }
  if (status != 1) {
    hlvContainerFree(record);
    // 0: approved, but without the record an approval carries.
    return testFarmReplyStatus(status ? status : 1);
  }
  if (hlvContainerIsFlagSet2(record, ZQV_JOB_TRANSFER_FLAGS, 32)) {
    const TestFarmServiceState::Customer& c = state.customer;
    hlvContainerSet(record, ZQV_JOB_TRANSFER_CID, c.cid.c_str());
    hlvContainerSet(record, ZQV_JOB_TRANSFER_UID, c.kxd.c_str());
    hlvContainerSet(record, ZQV_JOB_TRANSFER_LID, c.lid.c_str());
    hlvContainerSet(record, ZQV_JOB_TRANSFER_USER_NAME, c.user.c_str());
  }
  // A project synced on the farm is there already: nothing to upload.
  if (HLV_CONTAINER* job = hlvContainerBinaryGetCon(record, ZQV_JOB_TRANSFER_JOB)) {
    hlvContainerUpdateConInPlace(job, tarvelonContainerCloudJob);
    if (hlvContainerIsFlagSet2(job, CLOUD_JOB_FLAGS2, kServerProjectFlag))
      hlvContainerSet(record, ZQV_JOB_TRANSFER_FLAGS,
                      hlvContainerInternalGetUint(record, ZQV_JOB_TRANSFER_FLAGS) | kNothingToUploadFlag);
    hlvContainerFree(job);
  }
  if (state.approve) state.approve(record);
  return testFarmReplyRecord(record);
}

// 523 and 524: kept as received by type; the answer carries the scripted
// status in the record's status object.
TestFarmReply resubmitJob(TestFarmServiceState& state, const TestFarmRequest& request) {
  HLV_CONTAINER* record = request.container();
  if (!record) return testFarmReplyStatus(2);
  hlvContainerUpdateConInPlace(record, tarvelonContainerRequeueRequest);
  state.resubmissions[request.header.type].push_back(testFarmRecord(_hlvContainerDup(record)));
  if (state.resubmitStatus == 0) {
    hlvContainerFree(record);
    return testFarmReplyStatus(1);
  }
  hlvContainerSet(record, REQUEUE_REQUEST_STATUS, state.resubmitStatus);
  return testFarmReplyRecord(record);
}

// A handler that changes the farm's record of the job the request names.
using JobChange = void (*)(TestFarmJob& job, const TestFarmPayload& request);
TestFarmServiceHandler jobUpdate(HLV_CONTAINER_OID jobKey, JobChange change) {
  return [jobKey, change](TestFarmServiceState& state, const TestFarmRequest& request) {
    TestFarmPayload p(request);
    change(state.jobs[p.text(jobKey)], p);
    return testFarmReplyStatus(1);
  };
}

TestFarmReply setRenderOrder(TestFarmServiceState& state, const TestFarmRequest& request) {
  state.renderOrder = TestFarmPayload(request).text(ZQV_REQUEST_TEXT);
  return testFarmReplyStatus(1);
}

TestFarmReply clearRenderOrder(TestFarmServiceState& state, const TestFarmRequest& request) {
  state.renderOrderCleared.insert(TestFarmPayload(request).text(ZQV_REQUEST_TEXT));
  return testFarmReplyStatus(1);
}

TestFarmReply cancelJobs(TestFarmServiceState& state, const TestFarmRequest& request) {
  TestFarmPayload p(request);
  state.cancelRequests.push_back(p.text(ZQV_REQUEST_TEXT) + "|" + p.text(ZQV_REQUEST_TEXT2));
  for (const std::string& qid : testFarmSplit(p.text(ZQV_REQUEST_TEXT))) state.cancelled.insert(qid);
  return testFarmReplyStatus(1);
}

TestFarmReply jobEventMessage(TestFarmServiceState& state, const TestFarmRequest& request) {
  TestFarmPayload p(request);
  state.jobEventMessages.push_back(std::to_string(p.number(ZQV_REQUEST_NUMBER1)) + " " +
                                   std::to_string(p.number(ZQV_REQUEST_NUMBER2)) + " " +
                                   p.text(ZQV_REQUEST_TEXT2) + " " + p.text(ZQV_REQUEST_TEXT3));
  return testFarmReplyStatus(1);
}

// A job's events or resources as a table in 0x60019: the scripted records,
// else one record naming the job.
using JobTables = std::map<std::string, std::vector<TestFarmRecord>>;
TestFarmReply jobTable(const TestFarmServiceState& state, const JobTables& scripted, const TestFarmRequest& request,
                       const char* what) {
  std::string job = TestFarmPayload(request).text(ZQV_REQUEST_JOB_ID);
  if (state.silentJobTables.count(job)) return testFarmReplyStatus(1);
  HLV_CONTAINER* answer = testFarmGeneralRecord();
  hlvContainerSet(answer, ZQV_REQUEST_JOB_ID, job.c_str());
  auto found = scripted.find(job);
  if (found == scripted.end()) {
    std::string text = std::string(what) + " of " + job;
    testFarmSetTable(answer, ZQV_REQUEST_IMAGE, {testFarmRecord(testFarmMake({{0x70000, text.c_str()}}))});
  } else if (!found->second.empty()) {
    testFarmSetTable(answer, ZQV_REQUEST_IMAGE, found->second);
  }
  return testFarmReplyRecord(answer);
}

TestFarmReply eventList(TestFarmServiceState& state, const TestFarmRequest& request) {
  return jobTable(state, state.jobEvents, request, "event");
}

TestFarmReply resourceList(TestFarmServiceState& state, const TestFarmRequest& request) {
  return jobTable(state, state.jobResources, request, "resource");
}

// A simulated job's slice logs follow its render; others get one line.
TestFarmReply sliceLog(TestFarmServiceState& state, const TestFarmRequest& request) {
  TestFarmPayload p(request);
  const std::string job = p.text(ZQV_REQUEST_JOB_ID);
  const uint32_t slice = p.number(ZQV_REQUEST_SLICE);
  auto simulated = state.demoJobs.find(job);
  std::string log = simulated == state.demoJobs.end() ? "log of " + job + " slice " + std::to_string(slice)
                                                      : testFarmDemoSliceLog(simulated->second, slice);
  HLV_CONTAINER* answer = testFarmGeneralRecord();
  hlvContainerSet(answer, ZQV_REQUEST_TEXT, log.c_str());
  return testFarmReplyRecord(answer);
}

// The picture scripted for the job, else the default one.
TestFarmPicture pictureFor(const std::map<std::string, TestFarmPicture>& scripted, const std::string& job,
                           const std::string& defaultName) {
  auto found = scripted.find(job);
  if (found != scripted.end()) return found->second;
  return {defaultName, std::string(kPreviewBytes, sizeof kPreviewBytes - 1), 0};
}

TestFarmReply pictureReply(const TestFarmPicture& picture, HLV_CONTAINER_OID nameOid,
                           HLV_CONTAINER_OID bytesOid) {
  HLV_CONTAINER* answer = testFarmGeneralRecord();
  hlvContainerSet(answer, nameOid, picture.name.c_str());
  hlvContainerBinarySet(answer, bytesOid, picture.bytes.data(), picture.bytes.size());
  TestFarmReply reply = testFarmReplyRecord(answer);
  reply.delayMs = picture.delayMs;
  return reply;
}

TestFarmReply progressiveImage(TestFarmServiceState& state, const TestFarmRequest& request) {
  std::string job = TestFarmPayload(request).text(ZQV_REQUEST_TEXT);
  return pictureReply(pictureFor(state.progressiveImages, job, job + ".png"), ZQV_REQUEST_TEXT2,
                      ZQV_REQUEST_TABLE);
}

TestFarmReply tileImage(TestFarmServiceState& state, const TestFarmRequest& request) {
  std::string job = TestFarmPayload(request).text(ZQV_REQUEST_JOB_ID);
  return pictureReply(pictureFor(state.tilePreviews, job, ".png"), ZQV_REQUEST_TEXT, ZQV_REQUEST_IMAGE);
}

TestFarmReply smallPreview(TestFarmServiceState& state, const TestFarmRequest& request) {
  HLV_CONTAINER* answer = testFarmGeneralRecord();
  auto scripted = state.smallPreviews.find(TestFarmPayload(request).text(ZQV_REQUEST_TEXT));
  if (scripted == state.smallPreviews.end())
    hlvContainerBinarySet(answer, ZQV_REQUEST_TABLE, kPreviewBytes, sizeof kPreviewBytes - 1);
  else if (!scripted->second.empty())
    hlvContainerBinarySet(answer, ZQV_REQUEST_TABLE, scripted->second.data(), scripted->second.size());
  return testFarmReplyRecord(answer);
}

// Two slice records of the named job.
std::vector<TestFarmRecord> slicesOf(const std::string& qid) {
  std::vector<TestFarmRecord> slices;
  for (uint32_t index = 1; index <= 2; ++index)
    slices.push_back(testFarmRecord(testFarmMake({{ZQV_SLICE_NUMBER, index}, {ZQV_SLICE_QID, qid.c_str()}})));
  return slices;
}

TestFarmReply historySlices(TestFarmServiceState&, const TestFarmRequest& request) {
  return testFarmReplyList(slicesOf(TestFarmPayload(request).text(ZQV_REQUEST_TEXT)));
}

// The scripted slices of the job that changed since the marks the request
// sent (one u64 per slice number, host order).
std::vector<TestFarmRecord> changedSlices(const std::vector<TestFarmRecord>& slices, const TestFarmPayload& p) {
  size_t length = 0;
  const void* bytes = hlvContainerBinaryGet(p.get(), SLICE_LIST_MARKS, &length);
  std::vector<uint64_t> marks(length / sizeof(uint64_t));
  if (bytes && !marks.empty()) std::memcpy(marks.data(), bytes, marks.size() * sizeof(uint64_t));
  std::vector<TestFarmRecord> changed;
  for (const TestFarmRecord& slice : slices) {
    uint32_t number = hlvContainerInternalGetUint(slice.get(), ZQV_SLICE_NUMBER);
    uint64_t known = number >= 1 && number <= marks.size() ? marks[number - 1] : 0;
    if (hlvContainerGetUint64(slice.get(), ZQV_SLICE_MARK) > known) changed.push_back(slice);
  }
  return changed;
}

TestFarmReply sliceList(TestFarmServiceState& state, const TestFarmRequest& request) {
  TestFarmPayload p(request);
  std::string qid = p.text(SLICE_LIST_QID);
  HLV_CONTAINER* answer = hlvContainerCreate(hlvContainerOidIndex(SLICE_LIST_SLICES) + 1);
  hlvContainerDeclare(answer, SLICE_LIST_SLICES);
  auto scripted = state.watchSlices.find(qid);
  testFarmSetTable(answer, SLICE_LIST_SLICES,
                   scripted == state.watchSlices.end() ? slicesOf(qid) : changedSlices(scripted->second, p));
  return testFarmReplyRecord(answer);
}

// The watch's view of the studio (see TestFarmServiceState::watchJobs).
TestFarmReply watchQueueList(TestFarmServiceState& state, const TestFarmPayload& p) {
  uint64_t mark = hlvContainerGetUint64(p.get(), QUEUE_LIST_CHANGE_MARK);
  std::vector<TestFarmRecord> jobs;
  for (const auto& [qid, job] : state.watchJobs) {
    bool changed = mark == 0 || hlvContainerGetUint64(job.get(), CLOUD_JOB_SQL_LAST_UPDATE_TIME) > mark;
    if (changed && !state.cancelled.count(qid)) jobs.push_back(job);
  }
  HLV_CONTAINER* answer = tarvelonContainerQueueListRequest();
  if (!state.watchNoTable) testFarmSetTable(answer, QUEUE_LIST_JOBS, jobs);
  std::string gone;
  for (const std::string& qid : state.goneJobs) gone += (gone.empty() ? "" : ",") + qid;
  hlvContainerSet(answer, QUEUE_LIST_QIDS, gone.c_str());
  ++state.watchRequests;
  TestFarmReply reply = testFarmReplyRecord(answer);
  reply.delayMs = state.watchDelayMs;
  return reply;
}

// Counts a poll's log report and checks its CRC (IEEE, initial value 0)
// against its text.
void checkLogReport(TestFarmServiceState& state, const TestFarmPayload& p) {
  HLV_CONTAINER* report = hlvContainerBinaryGetCon(p.get(), QUEUE_LIST_STATUS_REPORT);
  if (!report) return;
  const std::string text = hlvContainerGetText(report, QUEUE_STATUS_LOG);
  ++state.logReports;
  if (hlvCrc32Update(0, text.data(), text.size()) !=
      hlvContainerInternalGetUint(report, QUEUE_STATUS_LOG_CRC))
    ++state.logReportsBadCrc;
  hlvContainerFree(report);
}

// The studio's jobs that were not cancelled, with two queue counters.
TestFarmReply queueList(TestFarmServiceState& state, const TestFarmRequest& request) {
  TestFarmPayload p(request);
  if (hlvContainerInternalGetUint(p.get(), QUEUE_LIST_FLAGS) & kQueueWatchFlag)
    return watchQueueList(state, p);
  state.queuePolls.push_back(testFarmRecord(_hlvContainerDup(p.get())));
  checkLogReport(state, p);
  if (!state.queueReplies.empty()) {
    TestFarmReply scripted = std::move(state.queueReplies.front());
    state.queueReplies.pop_front();
    return scripted;
  }
  std::string cid = p.text(QUEUE_LIST_CID);
  std::vector<TestFarmRecord> jobs;
  for (const auto& [id, job] : state.jobs) {
    if (state.cancelled.count(id)) continue;
    HLV_CONTAINER* record = tarvelonContainerCloudJob();
    hlvContainerSet(record, CLOUD_JOB_QID, id.c_str());
    hlvContainerSet(record, CLOUD_JOB_CID, cid.c_str());
    hlvContainerSet(record, CLOUD_JOB_STATE, job.state);
    hlvContainerSet(record, CLOUD_JOB_PRIORITY, job.priority);
    jobs.push_back(testFarmRecord(record));
  }
  HLV_CONTAINER* answer = tarvelonContainerQueueListRequest();
  testFarmSetTable(answer, QUEUE_LIST_JOBS, jobs);
  hlvContainerSet(answer, QUEUE_LIST_COUNTER1, static_cast<uint32_t>(jobs.size()));
  hlvContainerSet(answer, QUEUE_LIST_COUNTER2, static_cast<uint32_t>(state.cancelled.size()));
  if (state.queueAnswer) state.queueAnswer(answer);
  return testFarmReplyRecord(answer);
}

// The status record the farm holds for the job, in binary 0x60026; an
// answer without it while the farm has none.
TestFarmReply projectStatus(TestFarmServiceState& state, const TestFarmRequest& request) {
  HLV_CONTAINER* answer = testFarmGeneralRecord();
  auto found = state.projectStatus.find(TestFarmPayload(request).text(ZQV_REQUEST_TEXT));
  if (found != state.projectStatus.end())
    hlvContainerBinarySetCon(answer, ZQV_REQUEST_TABLE, found->second.get());
  return testFarmReplyRecord(answer);
}

}  // namespace

std::vector<TestFarmServiceRow> testFarmJobRows() {
  return {
      {TARVELON_MSG_TYPE_CLOUD_CHANGE_STATE,
       jobUpdate(ZQV_REQUEST_JOB_ID, [](TestFarmJob& j, const TestFarmPayload& p) {
         j.state = p.number(ZQV_REQUEST_NEW_STATE);
         j.stateFlags = p.number(ZQV_REQUEST_FLAGS);
       })},
      {TARVELON_MSG_TYPE_CLOUD_CHANGE_PRIORITY,
       jobUpdate(ZQV_REQUEST_JOB_ID, [](TestFarmJob& j, const TestFarmPayload& p) {
         j.priority = p.number(ZQV_REQUEST_PRIORITY);
       })},
      {TARVELON_MSG_TYPE_JOB_RESTART,
       jobUpdate(ZQV_REQUEST_JOB_ID, [](TestFarmJob& j, const TestFarmPayload&) { ++j.restarts; })},
      {TARVELON_MSG_TYPE_JOBSLICE_RESTART_BY_INDEX,
       jobUpdate(ZQV_REQUEST_JOB_ID, [](TestFarmJob& j, const TestFarmPayload& p) {
         j.restartedSlices = p.text(ZQV_REQUEST_TEXT);
       })},
      {TARVELON_MSG_TYPE_CLOUD_RENDER_ORDER, setRenderOrder},
      {kClearRenderOrder, clearRenderOrder},
      {TARVELON_MSG_TYPE_CLOUD_CANCEL_JOBS, cancelJobs},
      {TARVELON_MSG_TYPE_CLOUD_ADD_JOB, addJob},
      {TARVELON_MSG_TYPE_CLOUD_HISTORY_REQUEUE_REQUEST, resubmitJob},
      {TARVELON_MSG_TYPE_CLOUD_JOB_RESET, resubmitJob},
      {TARVELON_MSG_TYPE_CLOUD_GET_JOB_STATISTICS,
       jobUpdate(ZQV_JOB_TRANSFER_QID,
                 [](TestFarmJob& j, const TestFarmPayload&) { j.statisticsReported = true; })},
      {TARVELON_MSG_TYPE_CLOUD_CHANGE_JOB_STATE,
       jobUpdate(ZQV_REQUEST_TEXT, [](TestFarmJob& j, const TestFarmPayload& p) {
         j.state = p.number(ZQV_REQUEST_FLAGS);
         j.states.push_back(j.state);
       })},
      {TARVELON_MSG_TYPE_CLOUD_JOB_EVENT_MESSAGE, jobEventMessage},
      {TARVELON_MSG_TYPE_EVENT_LIST_GET, eventList},
      {TARVELON_MSG_TYPE_RESOURCE_LIST_GET, resourceList},
      {TARVELON_MSG_TYPE_CLOUD_JOBSLICE_LOG, sliceLog},
      {TARVELON_MSG_TYPE_CLOUD_PROGRESSIVE_GET, progressiveImage},
      {TARVELON_MSG_TYPE_TILE_RENDER_PREVIEW_GET, tileImage},
      {TARVELON_MSG_TYPE_CLOUD_PREVIEW_IMAGE_SMALL_GET, smallPreview},
      {TARVELON_MSG_TYPE_CLOUD_HISTORY_SLICE_LIST, historySlices},
      {TARVELON_MSG_TYPE_CLOUD_SLICE_LIST_GET, sliceList},
      {TARVELON_MSG_TYPE_CLOUD_QUEUE_LIST_FOR_USER, queueList},
      {TARVELON_MSG_TYPE_SYNCTHING_PROJECT_STATUS, projectStatus},
  };
}
