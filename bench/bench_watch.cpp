// Job-queue watch: one merge pass over 10,000 watched jobs with 10 slices
// each (100,000 slices; the answers repeat what the watch holds, so nothing
// changes), against decoding the same 247 answer and 10,000 268 answers
// alone, measured in the same run. The pass finds jobs by QID and slices by
// job through the record's indexes; a nested walk would make it quadratic.
// The merge runs on the watch's workers (one per logical processor), the
// baseline on one thread; both figures are printed, each the best of rounds
// that run both sides, the side that goes first alternating.
//
// Memory: the growth of the process's resident size over a record's first
// pass, for 2,500 and for 10,000 jobs (the watch's lists grow linearly with
// the job count; measured first, on fresh pages).

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "cloudapi/core/cloud_api.h"
#include "cloudapi/watch/job_queue_watch.h"
#include "cloudapi/watch/watch_record.h"
#include "halvex/container/container.h"
#include "halvex/container/container_list.h"
#include "halvex/core/list.h"
#include "halvex/util/sync/machine.h"
#include "tarvelon/layouts/layouts.h"

#include "bench/bench_support.h"

namespace {

constexpr uint32_t kSlicesPerJob = 10;
constexpr int kRounds = 7;

struct Answers {
  std::vector<uint8_t> jobs;  // the 247 job table
  std::unordered_map<std::string, std::vector<uint8_t>> slices;  // QID -> 268 answer stream
};

HLV_CONTAINER* job(int n) {
  HLV_CONTAINER* job = tarvelonContainerCloudJob();
  std::string qid = "QID-" + std::to_string(n);
  hlvContainerSet(job, CLOUD_JOB_QID, qid.c_str());
  hlvContainerSet(job, CLOUD_JOB_JOB_ID, ("shot_" + std::to_string(n)).c_str());
  hlvContainerSet(job, CLOUD_JOB_UID, "bench");
  hlvContainerSet(job, CLOUD_JOB_STATE, 12u);
  hlvContainerSet(job, CLOUD_JOB_DELIVERY_METHOD, 3u);
  hlvContainerSet(job, CLOUD_JOB_NUM_SLICES, kSlicesPerJob);
  hlvContainerSet(job, CLOUD_JOB_USER_OUTPUT_DIR, "/tmp");
  hlvContainerSetUint64(job, CLOUD_JOB_SQL_LAST_UPDATE_TIME, 1000 + n);
  return job;
}

HLV_CONTAINER* slice(const std::string& qid, uint32_t number) {
  HLV_CONTAINER* slice = hlvContainerCreate(0x1F);
  for (HLV_CONTAINER_OID oid : {ZQV_SLICE_NUMBER, ZQV_SLICE_STATE, ZQV_SLICE_FLAGS, ZQV_SLICE_PATH, ZQV_SLICE_QID,
                                ZQV_SLICE_JOB_NAME, ZQV_SLICE_KEY, ZQV_SLICE_MARK})
    hlvContainerDeclare(slice, oid);
  hlvContainerSet(slice, ZQV_SLICE_NUMBER, number);
  hlvContainerSet(slice, ZQV_SLICE_STATE, 4u);
  hlvContainerSet(slice, ZQV_SLICE_PATH, ("frames/" + std::to_string(number)).c_str());
  hlvContainerSet(slice, ZQV_SLICE_QID, qid.c_str());
  hlvContainerSet(slice, ZQV_SLICE_JOB_NAME, qid.c_str());
  hlvContainerSet(slice, ZQV_SLICE_KEY, (qid + "#" + std::to_string(number)).c_str());
  hlvContainerSetUint64(slice, ZQV_SLICE_MARK, number);
  return slice;
}

std::vector<uint8_t> containerBytes(HLV_CONTAINER* container) {
  size_t length = 0;
  uint8_t* stream = hlvContainerStreamCreate(container, &length);
  std::vector<uint8_t> bytes(stream, stream + length);
  hlvContainerStreamFree(stream);
  return bytes;
}

std::vector<uint8_t> listBytes(HLV_LIST* list) {
  size_t length = 0;
  uint8_t* stream = hlvContainerListStreamCreate(list, &length);
  std::vector<uint8_t> bytes(stream, stream + length);
  hlvContainerStreamFree(stream);
  return bytes;
}

Answers makeAnswers(int jobs) {
  Answers answers;
  HLV_LIST* list = hlvContainerListCreate();
  for (int n = 0; n < jobs; ++n) {
    HLV_CONTAINER* j = job(n);
    std::string qid = hlvContainerGetText(j, CLOUD_JOB_QID);
    hlvListAdd(list, j);
    HLV_LIST* slices = hlvContainerListCreate();
    for (uint32_t s = 1; s <= kSlicesPerJob; ++s) hlvListAdd(slices, slice(qid, s));
    std::vector<uint8_t> table = listBytes(slices);
    hlvContainerListDestroy(slices);
    HLV_CONTAINER* answer = hlvContainerCreate(hlvContainerOidIndex(SLICE_LIST_SLICES) + 1);
    hlvContainerDeclare(answer, SLICE_LIST_SLICES);
    hlvContainerBinarySet(answer, SLICE_LIST_SLICES, table.data(), table.size());
    answers.slices[qid] = containerBytes(answer);
    hlvContainerFree(answer);
  }
  answers.jobs = listBytes(list);
  hlvContainerListDestroy(list);
  return answers;
}

const Answers* g_answers = nullptr;

HLV_CONTAINER* storedSliceAnswer(_CLOUD_DOWNLOAD_MANAGER_INFO*, const char* qid, uint64_t, const void*, size_t) {
  const std::vector<uint8_t>& bytes = g_answers->slices.at(qid);
  return hlvContainerFromStreamBuf(bytes.data(), bytes.size());
}

// Decoding alone: the job table and every slice answer with its table.
void decodeOnly(const Answers& answers) {
  HLV_LIST* jobs = hlvContainerListFromStream(answers.jobs.data(), answers.jobs.size());
  hlvContainerListDestroy(jobs);
  for (const auto& [qid, bytes] : answers.slices) {
    HLV_CONTAINER* answer = hlvContainerFromStreamBuf(bytes.data(), bytes.size());
    size_t length = 0;
    const void* table = hlvContainerBinaryGet(answer, SLICE_LIST_SLICES, &length);
    HLV_LIST* slices = hlvContainerListFromStream(table, length);
    hlvContainerListDestroy(slices);
    hlvContainerFree(answer);
  }
}

void pass(_CLOUD_DOWNLOAD_MANAGER_INFO* record, const Answers& answers) {
  HLV_LIST* jobs = hlvContainerListFromStream(answers.jobs.data(), answers.jobs.size());
  _zqvCloudJobQueueMerge(record, jobs, 0);
  hlvContainerListDestroy(jobs);
}

long residentKib() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return 0;
}

// The resident growth of a record after its first pass over `jobs` jobs.
long recordKib(int jobs, const char* cid) {
  Answers answers = makeAnswers(jobs);
  g_answers = &answers;
  long before = residentKib();
  _CLOUD_DOWNLOAD_MANAGER_INFO* record = _zqvCloudDownloadManagerAdd("127.0.0.1", 1, cid, "bench", "lease");
  pass(record, answers);
  return residentKib() - before;
}

}  // namespace

int main() {
  constexpr int kJobs = 10000;
  _zqvCloudWatchSetSliceSource(storedSliceAnswer);
  // Before anything else, so that each record grows on fresh pages.
  long small = recordKib(2500, "bench-memory-2500");
  long large = recordKib(10000, "bench-memory-10000");
  Answers answers = makeAnswers(kJobs);
  g_answers = &answers;
  _CLOUD_DOWNLOAD_MANAGER_INFO* record = _zqvCloudDownloadManagerAdd("127.0.0.1", 1, "bench-cid", "bench", "lease");
  pass(record, answers);
  std::printf("watch: %zu jobs, %zu slices held\n", record->jobs.count(), record->slices.count());

  // The best time of each side over rounds that run both, each side first in turn.
  BenchRounds rounds = benchAlternate(
      kRounds, [&] { pass(record, answers); }, [&] { decodeOnly(answers); }, "watch pass / decoding alone");
  rounds.print();
  double decode = rounds.peerBest(), merge = rounds.oursBest();
  double ratio = merge / decode;
  std::printf("%-52s %10.1f ms\n", "decoding the 247 and 268 answers alone (1 thread)", decode * 1e3);
  std::printf("%-52s %10.1f ms\n", "pass: decode and merge (workers)", merge * 1e3);
  std::printf("figure: watch pass over %d jobs / %u slices each, peer: decoding alone, ratio %.2f, goal <= 3.00 %s\n",
              kJobs, kSlicesPerJob, ratio, ratio <= 3.0 ? "(met)" : "(NOT met)");
  benchSummary("watch pass over 10,000 jobs, time", "decoding the answers alone", ratio, "<= 3");
  std::printf("workers: %u\n", hlvHardwareThreads());

  std::printf("memory: %ld KiB for 2,500 jobs, %ld KiB for 10,000 jobs (x%.2f for x4 jobs)\n", small, large,
              small > 0 ? static_cast<double>(large) / small : 0.0);
  return 0;
}
