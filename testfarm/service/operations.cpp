// Operations: the server side of the operation client. Create gives a new
// operation id, a poll is counted and answered with the done flag once the
// farm marks the operation finished, a cancel marks it given up.
#include <string>

#include "halvex/container/container.h"
#include "tarvelon/layouts/layouts.h"
#include "tarvelon/protocol/msg_types.h"
#include "testfarm/service/service_support.h"

namespace {

constexpr uint32_t kCreate = 1, kPoll = 2, kCancel = 3;
constexpr uint32_t kServerDone = 0x2;

TestFarmReply operation(TestFarmServiceState& state, const TestFarmRequest& request) {
  HLV_CONTAINER* record = request.container();
  if (!record) return TestFarmReply::withStatus(2);
  hlvContainerUpdateConInPlace(record, tarvelonContainerOperationRequest);
  uint32_t command = hlvContainerInternalGetUint(record, CLOUD_OPERATION_COMMAND);
  if (command == kCreate) {
    // Ids name the farm's port too, so that farms never hand out the same one.
    uint32_t port = hlvContainerInternalGetUint(record, CLOUD_OPERATION_PORT);
    std::string id = "OP-" + std::to_string(port) + "-" + std::to_string(state.nextOperation++);
    TestFarmOperation& op = state.operations[id];
    const char* host = hlvContainerInternalGetStr(record, CLOUD_OPERATION_HOST);
    op.host = host ? host : "";
    op.port = port;
    hlvContainerSet(record, CLOUD_OPERATION_ID, id.c_str());
    return testFarmReplyRecord(record);
  }
  const char* id = hlvContainerInternalGetStr(record, CLOUD_OPERATION_ID);
  auto found = state.operations.find(id ? id : "");
  if (found == state.operations.end()) {
    hlvContainerFree(record);
    return TestFarmReply::withStatus(69);  // 69: transfer id not found
  }
  TestFarmOperation& op = found->second;
  const char* qid = hlvContainerInternalGetStr(record, CLOUD_OPERATION_QID);
  if (qid) op.qid = qid;
  if (command == kPoll) ++op.polls;
  if (command == kCancel) op.cancelled = true;
  if (op.finished) hlvContainerFlagSet2(record, CLOUD_OPERATION_FLAGS, kServerDone);
  return testFarmReplyRecord(record);
}

}  // namespace

std::vector<TestFarmServiceRow> testFarmOperationRows() {
  return {{TARVELON_MSG_TYPE_CLOUD_OPERATION_REQUEST, operation}};
}
