// Job profiles: command 1 names the studio's projects, command 6 gives one
// project's profile table.
#include <string>

#include "halvex/container/container.h"
#include "tarvelon/layouts/layouts.h"
#include "tarvelon/protocol/msg_types.h"
#include "testfarm/service/service_support.h"

namespace {

constexpr HLV_CONTAINER_OID kCommand = 0x10000;
constexpr HLV_CONTAINER_OID kCid = 0x70001;
constexpr HLV_CONTAINER_OID kProject = 0x70003;
constexpr HLV_CONTAINER_OID kProfileTable = 0x60005;
constexpr uint32_t kProjects = 1, kProject1 = 6;

TestFarmReply profiles(TestFarmServiceState& state, const TestFarmRequest& request) {
  HLV_CONTAINER* answer = request.container();
  if (!answer) return TestFarmReply::withStatus(2);
  hlvContainerUpdateConInPlace(answer, tarvelonContainerJobProfileRequest);
  std::string cid = hlvContainerInternalGetStr(answer, kCid) ? hlvContainerInternalGetStr(answer, kCid) : "";
  uint32_t command = hlvContainerInternalGetUint(answer, kCommand);
  if (command == kProjects) {
    std::string names;
    for (const std::string& project : state.projects[cid]) names += (names.empty() ? "" : ",") + project;
    hlvContainerSet(answer, kProject, names.c_str());
    return testFarmReplyRecord(answer);
  }
  if (command == kProject1) {
    const char* project = hlvContainerInternalGetStr(answer, kProject);
    auto found = state.profiles.find(cid + "|" + (project ? project : ""));
    if (found != state.profiles.end()) {
      size_t length = 0;
      const void* table = hlvContainerBinaryGet(found->second.get(), kProfileTable, &length);
      hlvContainerBinarySet(answer, kProfileTable, table, length);
    }
    return testFarmReplyRecord(answer);
  }
  hlvContainerFree(answer);
  return TestFarmReply::withStatus(2);
}

}  // namespace

std::vector<TestFarmServiceRow> testFarmProfileRows() {
  return {{TARVELON_MSG_TYPE_CLOUD_JOB_PROFILE_REQUEST, profiles}};
}
