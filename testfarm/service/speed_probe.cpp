// The link test (310): every probe is counted by its flags and answered; a
// download probe gets back the payload size it asks for.
#include <algorithm>
#include <vector>

#include "halvex/container/container.h"
#include "tarvelon/layouts/layouts.h"
#include "tarvelon/protocol/msg_types.h"
#include "testfarm/service/service_support.h"

namespace {

constexpr uint32_t kDownloadProbe = 0x8;
constexpr uint64_t kLargestPayload = 16 << 20;

TestFarmReply speedTest(TestFarmServiceState& state, const TestFarmRequest& request) {
  TestFarmPayload p(request);
  const uint32_t flags = p.number(BENCHMARK_OID_FLAGS);
  state.speedTests.push_back(flags);
  if (state.speedTestSilent) return testFarmReplyStatus(1);
  HLV_CONTAINER* answer = tarvelonContainerBenchmarkOid();
  hlvContainerSet(answer, BENCHMARK_OID_FLAGS, flags);
  if (flags & kDownloadProbe) {
    std::vector<unsigned char> payload(
        std::min(hlvContainerGetUint64(p.get(), BENCHMARK_OID_PAYLOAD_SIZE), kLargestPayload), 0x5a);
    hlvContainerBinarySet(answer, BENCHMARK_OID_PAYLOAD, payload.data(), payload.size());
  }
  return testFarmReplyRecord(answer);
}

}  // namespace

std::vector<TestFarmServiceRow> testFarmSpeedTestRows() {
  return {{TARVELON_MSG_TYPE_CLOUD_SPEED_TEST, speedTest}};
}
