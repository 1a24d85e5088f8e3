// Operations: the server side of the operation client. Create gives a new
// operation id, a poll is counted and answered with the done flag once the
// farm marks the operation finished, a cancel marks it given up.
#include <string>

#include "halvex/container/container.h"
#include "tarvelon/layouts/layouts.h"
#include "tarvelon/protocol/msg_types.h"
#include "testfarm/service/service_support.h"

namespace {

constexpr HLV_CONTAINER_OID kHost = 0x70000;
constexpr HLV_CONTAINER_OID kPort = 0x10001;
constexpr HLV_CONTAINER_OID kId = 0x70002;
constexpr HLV_CONTAINER_OID kCommand = 0x10003;
constexpr HLV_CONTAINER_OID kFlags = 0x10007;
constexpr HLV_CONTAINER_OID kQid = 0x70008;
constexpr uint32_t kCreate = 1, kPoll = 2, kCancel = 3;
constexpr uint32_t kServerDone = 0x2;

TestFarmReply operation(TestFarmServiceState& state, const TestFarmRequest& request) {
  HLV_CONTAINER* record = request.container();
  if (!record) return TestFarmReply::withStatus(2);
  hlvContainerUpdateConInPlace(record, tarvelonContainerOperationRequest);
  uint32_t command = hlvContainerInternalGetUint(record, kCommand);
  if (command == kCreate) {
    // Ids name the farm's port too, so that farms never hand out the same one.
    uint32_t port = hlvContainerInternalGetUint(record, kPort);
    std::string id = "OP-" + std::to_string(port) + "-" + std::to_string(state.nextOperation++);
    TestFarmOperation& op = state.operations[id];
    const char* host = hlvContainerInternalGetStr(record, kHost);
    op.host = host ? host : "";
    op.port = port;
    hlvContainerSet(record, kId, id.c_str());
    return testFarmReplyRecord(record);
  }
  const char* id = hlvContainerInternalGetStr(record, kId);
  auto found = state.operations.find(id ? id : "");
  if (found == state.operations.end()) {
    hlvContainerFree(record);
    return TestFarmReply::withStatus(69);  // 69: transfer id not found
  }
  TestFarmOperation& op = found->second;
  const char* qid = hlvContainerInternalGetStr(record, kQid);
  if (qid) op.qid = qid;
  if (command == kPoll) ++op.polls;
  if (command == kCancel) op.cancelled = true;
  if (op.finished) hlvContainerFlagSet2(record, kFlags, kServerDone);
  return testFarmReplyRecord(record);
}

}  // namespace

std::vector<TestFarmServiceRow> testFarmOperationRows() {
  return {{TARVELON_MSG_TYPE_CLOUD_OPERATION_REQUEST, operation}};
}
