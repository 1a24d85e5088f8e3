// Small pieces the service's units share: reading a request, building
// answers. Test code only.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "halvex/container/container.h"
#include "testfarm/service/service.h"

// A request's payload decoded once, freed with the view.
class TestFarmPayload {
 public:
  explicit TestFarmPayload(const TestFarmRequest& request) : container_(request.container()) {}
  ~TestFarmPayload();
  TestFarmPayload(const TestFarmPayload&) = delete;
  TestFarmPayload& operator=(const TestFarmPayload&) = delete;
  HLV_CONTAINER* get() const { return container_; }
  // A string object's text ("" when unset or absent).
  std::string text(HLV_CONTAINER_OID oid) const;
  uint32_t number(HLV_CONTAINER_OID oid) const;
  double real(HLV_CONTAINER_OID oid) const;

 private:
  HLV_CONTAINER* container_;
};

// Answers: a record (freed here), a list of the farm's records, a status.
TestFarmReply testFarmReplyRecord(HLV_CONTAINER* answer, uint32_t status = 1);
TestFarmReply testFarmReplyList(const std::vector<TestFarmRecord>& records);
TestFarmReply testFarmReplyStatus(uint32_t status);
// A new anonymous record declaring exactly the given objects with their values.
using TestFarmValue = std::variant<const char*, uint32_t, uint64_t, double>;
using TestFarmObject = std::pair<HLV_CONTAINER_OID, TestFarmValue>;
HLV_CONTAINER* testFarmMake(std::initializer_list<TestFarmObject> objects);
HLV_CONTAINER* testFarmMake(const std::vector<TestFarmObject>& objects);
// Sets one value in a declared object.
void testFarmSet(HLV_CONTAINER* container, HLV_CONTAINER_OID oid, const TestFarmValue& value);
// A new general request record (the layout most answers use).
HLV_CONTAINER* testFarmGeneralRecord();
// Stores the records as a binary table in the container.
void testFarmSetTable(HLV_CONTAINER* container, HLV_CONTAINER_OID oid,
                      const std::vector<TestFarmRecord>& records);
// The records as a new container list (the caller destroys it).
HLV_LIST* testFarmList(const std::vector<TestFarmRecord>& records);
// The texts of a comma-separated list, trimmed, without empty ones.
std::vector<std::string> testFarmSplit(const std::string& text);

// The demo studio every service starts with.
void testFarmSeedDemo(TestFarmServiceState& state);
// The demo run's farm (vantrel_testfarm --demo): a named farm with two
// render queues, a few jobs of the demo account, and credits, volumes, a
// submit window and the queue dashboard in every queue-status answer.
void testFarmSeedDemoRun(TestFarmServiceState& state);
