// Containers: the version-5 stream both ways on 10,000 filled job records
// of 244 objects (the size of the job layout), against a plain memcpy of
// the same stream bytes measured in the same run; then 10 million get/set
// calls on one container from 1 and from 8 threads.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "halvex/container/container.h"

namespace {

constexpr uint32_t kObjects = 244;
constexpr int kRecords = 10000;

// A job-like mix: mostly texts and flag words, some 64-bit counters,
// doubles, signed numbers and small binary objects.
HLV_CONTAINER_OID oidOf(uint32_t i) {
  switch (i % 12) {
    case 0: case 1: case 2: case 3: case 4: case 5: return HLV_OID(HLV_TYPE_STRING, i);
    case 6: case 7: case 8: return HLV_OID(HLV_TYPE_UINT32, i);
    case 9: return HLV_OID(HLV_TYPE_UINT64, i);
    case 10: return i % 24 == 10 ? HLV_OID(HLV_TYPE_DOUBLE, i) : HLV_OID(HLV_TYPE_INT32, i);
    default: return HLV_OID(HLV_TYPE_BINARY, i);
  }
}

HLV_CONTAINER* makeJob(int n) {
  HLV_CONTAINER* c = hlvContainerCreateName("CLOUD_JOB", kObjects);
  char text[64];
  unsigned char bytes[48];
  for (uint32_t i = 0; i < kObjects; ++i) {
    HLV_CONTAINER_OID oid = oidOf(i);
    hlvContainerDeclare(c, oid);
    switch (hlvContainerOidType(oid)) {
      case HLV_TYPE_STRING:
        std::snprintf(text, sizeof text, "job-%d-field-%u-value", n, i);
        hlvContainerSet(c, oid, text);
        break;
      case HLV_TYPE_UINT64: hlvContainerSetUint64(c, oid, 0x100000000ull * n + i); break;
      case HLV_TYPE_DOUBLE: hlvContainerSetDouble(c, oid, n * 0.5 + i); break;
      case HLV_TYPE_BINARY:
        std::memset(bytes, n + i, sizeof bytes);
        hlvContainerBinarySet(c, oid, bytes, sizeof bytes);
        break;
      default: hlvContainerSet(c, oid, n * 31 + i); break;
    }
  }
  return c;
}

void streamsAgainstMemcpy() {
  std::vector<HLV_CONTAINER*> jobs;
  for (int n = 0; n < kRecords; ++n) jobs.push_back(makeJob(n));
  std::vector<std::pair<uint8_t*, size_t>> streams(kRecords);
  size_t totalBytes = 0;

  double encode = benchBestSeconds(5, [&] {
    totalBytes = 0;
    for (int n = 0; n < kRecords; ++n) {
      if (streams[n].first) hlvContainerStreamFree(streams[n].first);
      streams[n].first = hlvContainerStreamCreate(jobs[n], &streams[n].second);
      totalBytes += streams[n].second;
    }
  });
  std::vector<HLV_CONTAINER*> decoded(kRecords, nullptr);
  double decode = benchBestSeconds(5, [&] {
    for (int n = 0; n < kRecords; ++n) {
      if (decoded[n]) hlvContainerFree(decoded[n]);
      decoded[n] = hlvContainerFromStreamBuf(streams[n].first, streams[n].second);
    }
  });
  std::vector<uint8_t> target(totalBytes);
  double copy = benchBestSeconds(5, [&] {
    uint8_t* out = target.data();
    for (int n = 0; n < kRecords; ++n) {
      std::memcpy(out, streams[n].first, streams[n].second);
      out += streams[n].second;
    }
    benchmark::DoNotOptimize(target.data());
    benchmark::ClobberMemory();
  });

  double objects = double(kRecords) * kObjects, mb = totalBytes / 1e6;
  std::printf("%d records x %u objects, %.1f MB of streams\n", kRecords, kObjects, mb);
  std::printf("memcpy  %9.1f MB/s (baseline)\n", mb / copy);
  std::printf("encode  %9.1f MB/s  %6.1f M objects/s  ratio to memcpy %.3f\n", mb / encode,
              objects / encode / 1e6, copy / encode);
  std::printf("decode  %9.1f MB/s  %6.1f M objects/s  ratio to memcpy %.3f  (goal: >= 300 MB/s)\n",
              mb / decode, objects / decode / 1e6, copy / decode);
  benchSummary("encode of the job records, rate", "memcpy", copy / encode);
  benchSummary("decode of the job records, rate", "memcpy", copy / decode);
  benchSummary("decode of the job records, rate", "a fixed 300 MB/s", mb / decode / 300.0, ">= 1");
  for (int n = 0; n < kRecords; ++n) {
    hlvContainerStreamFree(streams[n].first);
    hlvContainerFree(decoded[n]);
    hlvContainerFree(jobs[n]);
  }
}

HLV_CONTAINER* g_shared = nullptr;
constexpr int64_t kCalls = 10'000'000;

// Each thread does its share of the 10 million calls, half sets, half gets.
void BM_GetSet(benchmark::State& state) {
  if (state.thread_index() == 0 && !g_shared) g_shared = makeJob(1);
  HLV_CONTAINER_OID u32 = HLV_OID(HLV_TYPE_UINT32, 6 + 12 * state.thread_index());
  HLV_CONTAINER_OID text = HLV_OID(HLV_TYPE_STRING, 12 * state.thread_index());
  uint32_t i = 0;
  for (auto _ : state) {
    hlvContainerSet(g_shared, u32, i++);
    benchmark::DoNotOptimize(hlvContainerInternalGetUint(g_shared, u32));
    benchmark::DoNotOptimize(hlvContainerInternalGetStr(g_shared, text));
    benchmark::DoNotOptimize(hlvContainerIsSet(g_shared, text));
  }
  state.SetItemsProcessed(state.iterations() * 4);
}
BENCHMARK(BM_GetSet)->Threads(1)->Iterations(kCalls / 4)->UseRealTime();
BENCHMARK(BM_GetSet)->Threads(8)->Iterations(kCalls / 4 / 8)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  streamsAgainstMemcpy();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (g_shared) hlvContainerFree(g_shared);
  return 0;
}
