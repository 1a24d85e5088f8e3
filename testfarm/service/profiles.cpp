// Job profiles: command 1 names the studio's projects, command 6 gives one
// project's profile table.
#include <string>

#include "halvex/container/container.h"
#include "tarvelon/layouts/layouts.h"
#include "tarvelon/protocol/msg_types.h"
#include "testfarm/service/service_support.h"

namespace {

constexpr uint32_t kProjects = 1, kProject1 = 6;

TestFarmReply profiles(TestFarmServiceState& state, const TestFarmRequest& request) {
  HLV_CONTAINER* answer = request.container();
  if (!answer) return TestFarmReply::withStatus(2);
  hlvContainerUpdateConInPlace(answer, tarvelonContainerJobProfileRequest);
  std::string cid = hlvContainerInternalGetStr(answer, JOB_PROFILE_REQUEST_CID)
                        ? hlvContainerInternalGetStr(answer, JOB_PROFILE_REQUEST_CID)
                        : "";
  uint32_t command = hlvContainerInternalGetUint(answer, JOB_PROFILE_REQUEST_COMMAND);
  if (command == kProjects) {
    std::string names;
    for (const std::string& project : state.projects[cid]) names += (names.empty() ? "" : ",") + project;
    hlvContainerSet(answer, JOB_PROFILE_REQUEST_PROJECT, names.c_str());
    return testFarmReplyRecord(answer);
  }
  if (command == kProject1) {
    const char* project = hlvContainerInternalGetStr(answer, JOB_PROFILE_REQUEST_PROJECT);
    auto found = state.profiles.find(cid + "|" + (project ? project : ""));
    if (found != state.profiles.end()) {
      size_t length = 0;
      const void* table = hlvContainerBinaryGet(found->second.get(), JOB_PROFILE_REQUEST_PROFILES, &length);
      hlvContainerBinarySet(answer, JOB_PROFILE_REQUEST_PROFILES, table, length);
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
