#include "testfarm/service/service.h"

#include <algorithm>
#include <type_traits>

#include "halvex/container/container.h"
#include "halvex/container/container_list.h"
#include "halvex/core/list.h"
#include "halvex/core/strings.h"
#include "tarvelon/layouts/layouts.h"
#include "testfarm/service/service_support.h"

namespace {

using RowsFunction = std::vector<TestFarmServiceRow> (*)();

// Every unit of the service, one line each.
constexpr RowsFunction kUnits[] = {
    testFarmJobRows,     testFarmAccountRows,   testFarmFarmRows,    testFarmArchiveRows,
    testFarmDownloadRows, testFarmOperationRows, testFarmProfileRows, testFarmSignInRows,
    testFarmSyncProfileRows, testFarmBrandingRows, testFarmSpeedTestRows,
    testFarmAnalysisRows,
};

}  // namespace

TestFarmRecord testFarmRecord(HLV_CONTAINER* container) {
  return TestFarmRecord(container, [](HLV_CONTAINER* c) {
    if (c) hlvContainerFree(c);
  });
}

TestFarmService::TestFarmService(TestFarmServer& server) : shared_(std::make_shared<Shared>()) {
  testFarmSeedDemo(shared_->state);
  for (RowsFunction unit : kUnits) {
    for (TestFarmServiceRow& row : unit()) {
      types_.push_back(row.type);
      std::weak_ptr<Shared> shared = shared_;
      server.on(row.type, [shared, handler = std::move(row.handler)](const TestFarmRequest& request) {
        auto alive = shared.lock();
        if (!alive) return TestFarmReply::withStatus(2);
        std::lock_guard<std::mutex> lock(alive->mutex);
        return handler(alive->state, request);
      });
    }
  }
}

std::vector<uint32_t> TestFarmService::types() const { return types_; }

// ---------------------------------------------------------------------------
// Shared pieces

TestFarmPayload::~TestFarmPayload() {
  if (container_) hlvContainerFree(container_);
}

std::string TestFarmPayload::text(HLV_CONTAINER_OID oid) const {
  const char* value = hlvContainerInternalGetStr(container_, oid);
  return value ? value : "";
}

uint32_t TestFarmPayload::number(HLV_CONTAINER_OID oid) const {
  return hlvContainerInternalGetUint(container_, oid);
}

double TestFarmPayload::real(HLV_CONTAINER_OID oid) const {
  return hlvContainerGetDouble(container_, oid);
}

TestFarmReply testFarmReplyRecord(HLV_CONTAINER* answer, uint32_t status) {
  TestFarmReply reply = TestFarmReply::withContainer(answer, status);
  if (answer) hlvContainerFree(answer);
  return reply;
}

HLV_LIST* testFarmList(const std::vector<TestFarmRecord>& records) {
  HLV_LIST* list = hlvContainerListCreate();
  for (const TestFarmRecord& record : records) hlvListAdd(list, _hlvContainerDup(record.get()));
  return list;
}

TestFarmReply testFarmReplyList(const std::vector<TestFarmRecord>& records) {
  HLV_LIST* list = testFarmList(records);
  TestFarmReply reply = records.empty() ? TestFarmReply::withStatus(1) : TestFarmReply::withList(list);
  hlvContainerListDestroy(list);
  return reply;
}

TestFarmReply testFarmReplyStatus(uint32_t status) { return TestFarmReply::withStatus(status); }

void testFarmSet(HLV_CONTAINER* container, HLV_CONTAINER_OID oid, const TestFarmValue& value) {
  std::visit(
      [&](auto v) {
        if constexpr (std::is_same_v<decltype(v), double>)
          hlvContainerSetDouble(container, oid, v);
        else if constexpr (std::is_same_v<decltype(v), uint64_t>)
          hlvContainerSetUint64(container, oid, v);
        else
          hlvContainerSet(container, oid, v);
      },
      value);
}

HLV_CONTAINER* testFarmMake(std::initializer_list<TestFarmObject> objects) {
  return testFarmMake(std::vector<TestFarmObject>(objects));
}

HLV_CONTAINER* testFarmMake(const std::vector<TestFarmObject>& objects) {
  uint32_t slots = 1;
  for (const auto& [oid, value] : objects) slots = std::max(slots, hlvContainerOidIndex(oid) + 1);
  HLV_CONTAINER* container = hlvContainerCreate(slots);
  for (const auto& [oid, value] : objects) {
    hlvContainerDeclare(container, oid);
    testFarmSet(container, oid, value);
  }
  return container;
}

HLV_CONTAINER* testFarmGeneralRecord() { return tarvelonContainerRequest(); }

void testFarmSetTable(HLV_CONTAINER* container, HLV_CONTAINER_OID oid,
                      const std::vector<TestFarmRecord>& records) {
  HLV_LIST* list = testFarmList(records);
  hlvContainerBinaryTableSet(container, oid, list);
  hlvContainerListDestroy(list);
}

std::vector<std::string> testFarmSplit(const std::string& text) {
  std::vector<std::string> parts;
  for (std::string part : hlvSplit(text.c_str(), ",")) {
    std::vector<char> buffer(part.begin(), part.end());
    buffer.push_back('\0');
    std::string trimmed = hlvStrTrim(buffer.data());
    if (!trimmed.empty()) parts.push_back(trimmed);
  }
  return parts;
}
