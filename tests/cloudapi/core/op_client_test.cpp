// The operation client against the farm: polls every pass (scaled), drops a
// record the server finished or the client gave up, tells the server of a
// cancel once and of nothing for a record it does not hold.
#include <gtest/gtest.h>

#include <string>

#include "cloudapi/core/op_client.h"
#include "halvex/container/container.h"
#include "halvex/core/settings.h"
#include "tarvelon/layouts/layouts.h"
#include "tarvelon/protocol/msg_types.h"
#include "tests/cloudapi/core/cloud_test_env.h"
#include "tests/support/test_env.h"
#include "tests/support/wait.h"

namespace {

// Polls and cancels share this message type, so telling them apart means reading the command
// inside the container.
constexpr uint32_t kOperation = TARVELON_MSG_TYPE_CLOUD_OPERATION_REQUEST;

// The id is returned as a copy, so tests can still look it up after the record is dropped.
std::string idOf(HLV_CONTAINER* record) {
  const char* id = hlvContainerInternalGetStr(record, CLOUD_OPERATION_ID);
  return id ? id : "";
}

}  // namespace

class OperationClient : public CloudFarmTest {
 protected:
  // This returns a snapshot of the farm's view of the operation. Later changes need a new call,
  // which is why the waiting checks call it inside their condition.
  TestFarmOperation farmSide(const std::string& id) {
    return service().with([&](TestFarmServiceState& s) { return s.operations[id]; });
  }
  // Messages 319 with the command seen by the farm.
  size_t commands(uint32_t command) {
    size_t count = 0;
    for (const TestFarmRequest& request : farm().received()) {
      if (request.header.type != kOperation) continue;
      HLV_CONTAINER* record = request.container();
      // The comparison adds 1 for a match and 0 otherwise. The container is made anew for each
      // request and freed in the same round.
      count += hlvContainerInternalGetUint(record, CLOUD_OPERATION_COMMAND) == command;
      hlvContainerFree(record);
    }
    return count;
  }
};

TEST_F(OperationClient, PollsUntilTheServerFinishesThenDropsTheRecord) {
  HLV_CONTAINER* record = zqvCloudOpClientCreate(host(), port(), nullptr);
  ASSERT_NE(nullptr, record);
  std::string id = idOf(record);
  ASSERT_FALSE(id.empty());
  EXPECT_EQ(record, zqvCloudOpClientFind(id.c_str()));
  zqvCloudOpClientSetJobId(record, "QID-OP-1");
  // Polls may come before the id is set: wait for one that carries it.
  ASSERT_EVENTUALLY(farmSide(id).qid == "QID-OP-1");
  ASSERT_EVENTUALLY(farmSide(id).polls >= 2);
  // At least 1 rather than exactly 1, so a record held from elsewhere does not fail the check.
  EXPECT_GE(zqvCloudOpClientCount(), 1u);

  // Only the farm's side is changed; the client learns of it from the answer to a later poll and
  // then drops the record.
  service().with([&](TestFarmServiceState& s) { return s.operations[id].finished = true; });
  ASSERT_EVENTUALLY(zqvCloudOpClientFind(id.c_str()) == nullptr);
  // The count is taken after the record has gone, so any rise during the next 200 ms would be a
  // poll for a dropped record.
  uint32_t polls = farmSide(id).polls;
  EXPECT_FALSE(waitUntil([&] { return farmSide(id).polls > polls; }, std::chrono::milliseconds(200)))
      << "a dropped record is not polled";
  EXPECT_EQ(0u, commands(ZQV_CLOUD_OPERATION_CANCEL));
}

TEST_F(OperationClient, CancelTellsTheServerOnceAndDropsTheRecord) {
  HLV_CONTAINER* record = zqvCloudOpClientCreate(host(), port(), nullptr);
  ASSERT_NE(nullptr, record);
  std::string id = idOf(record);
  zqvCloudOpClientCancel(record);
  // No waiting here: the server has been told by the time the cancel returns. The removal from the
  // list may come later and is waited for.
  EXPECT_TRUE(farmSide(id).cancelled);
  EXPECT_EQ(1u, commands(ZQV_CLOUD_OPERATION_CANCEL));
  ASSERT_EVENTUALLY(zqvCloudOpClientFind(id.c_str()) == nullptr);

  // A record the list does not hold (this one is gone, and a stranger).
  HLV_CONTAINER* stranger = tarvelonContainerOperationRequest();
  // Host and port are filled in, so a missing address cannot be the reason why nothing is sent.
  // The record is simply not in the client's list.
  hlvContainerSet(stranger, CLOUD_OPERATION_HOST, host());
  hlvContainerSet(stranger, CLOUD_OPERATION_PORT, port());
  size_t before = farm().receivedCount(kOperation);
  zqvCloudOpClientCancel(stranger);
  EXPECT_EQ(before, farm().receivedCount(kOperation));
  // The stranger is not marked finished either, and it stays with the caller, who frees it.
  EXPECT_FALSE(hlvContainerIsFlagSet2(stranger, CLOUD_OPERATION_FLAGS, ZQV_CLOUD_OPERATION_FINISHED));
  hlvContainerFree(stranger);
}

TEST_F(OperationClient, CancelByJobCancelsOnlyTheFirstMatch) {
  HLV_CONTAINER* first = zqvCloudOpClientCreate(host(), port(), nullptr);
  HLV_CONTAINER* second = zqvCloudOpClientCreate(host(), port(), nullptr);
  ASSERT_NE(nullptr, first);
  ASSERT_NE(nullptr, second);
  std::string firstId = idOf(first), secondId = idOf(second);
  zqvCloudOpClientSetJobId(first, "QID-TWICE");
  // The second id differs only in case, so "Qid-Twice" matches both records and the one created
  // first is cancelled.
  zqvCloudOpClientSetJobId(second, "qid-twice");
  zqvCloudOpClientCancelByJob("Qid-Twice");
  EXPECT_TRUE(farmSide(firstId).cancelled);
  EXPECT_FALSE(farmSide(secondId).cancelled);
  zqvCloudOpClientCancelByJob("QID-NOBODY");
  EXPECT_FALSE(farmSide(secondId).cancelled);
  // The second record is still active, so it is cancelled here rather than left polling after the
  // test.
  zqvCloudOpClientCancel(second);
}

TEST_F(OperationClient, UnreachableServerGivesNoRecordAndCancelStillMarksFinished) {
  std::string gone = host();
  uint32_t port = this->port();
  // This record has to be created while the farm still answers, because creating one after the
  // stop gives null.
  HLV_CONTAINER* record = zqvCloudOpClientCreate(gone.c_str(), port, nullptr);
  ASSERT_NE(nullptr, record);
  std::string id = idOf(record);
  farm().stop();
  EXPECT_EQ(nullptr, zqvCloudOpClientCreate(gone.c_str(), port, nullptr));
  zqvCloudOpClientCancel(record);  // the server is not told; the record goes anyway
  ASSERT_EVENTUALLY(zqvCloudOpClientFind(id.c_str()) == nullptr);
}

TEST_F(OperationClient, ServerGoneForGoodEndsTheRecordWithALogLine) {
  // The limit is set before the record exists, so it applies from the first poll: three unanswered
  // polls in a row end the operation.
  hlvSettingOverride(HLV_SETTING_CLOUDAPI_OPERATION_POLL_MISSES, "3");
  HLV_CONTAINER* record = zqvCloudOpClientCreate(host(), port(), nullptr);
  ASSERT_NE(nullptr, record);
  std::string id = idOf(record);
  // One answered poll comes first, so the misses that follow are those of a server that was there
  // and went away.
  ASSERT_EVENTUALLY(farmSide(id).polls >= 1);
  farm().stop();
  ASSERT_EVENTUALLY(zqvCloudOpClientFind(id.c_str()) == nullptr);
  // The log is read only after the record has gone, since giving up is what writes the line.
  std::string log = readTestFile(cloudTestEnv().logFolder + "/cloudApi.log");
  EXPECT_NE(std::string::npos, log.find("Operation " + id + ": no answer from "));
  EXPECT_NE(std::string::npos, log.find("to 3 polls in a row, given up"));
  // Passing null takes the override away again, so later tests do not run with the limit of 3.
  hlvSettingOverride(HLV_SETTING_CLOUDAPI_OPERATION_POLL_MISSES, nullptr);
}
