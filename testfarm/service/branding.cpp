// Studio branding: the four images of a studio's client record, fetched
// (500) and replaced (501) by the studio's own sessions.
#include <string>

#include "halvex/container/container.h"
#include "tarvelon/layouts/cloud_records.h"
#include "tarvelon/protocol/msg_types.h"
#include "testfarm/service/service_support.h"

namespace {

// Only the farm's own studio has a client record; another CID is refused.
bool knownStudio(const TestFarmServiceState& state, const std::string& cid) { return cid == state.cid; }

TestFarmReply brandingGet(TestFarmServiceState& state, const TestFarmRequest& request) {
  std::string cid = TestFarmPayload(request).text(CLOUD_CLIENT_CID);
  if (!knownStudio(state, cid)) return testFarmReplyStatus(2);
  auto found = state.branding.find(cid);
  HLV_CONTAINER* answer = found == state.branding.end() ? tarvelonContainerCloudClient()
                                                        : _hlvContainerDup(found->second.get());
  hlvContainerSet(answer, CLOUD_CLIENT_CID, cid.c_str());
  return testFarmReplyRecord(answer);
}

TestFarmReply brandingSet(TestFarmServiceState& state, const TestFarmRequest& request) {
  HLV_CONTAINER* record = request.container();
  const char* cid = hlvContainerInternalGetStr(record, CLOUD_CLIENT_CID);
  if (!cid || !knownStudio(state, cid)) {
    if (record) hlvContainerFree(record);
    return testFarmReplyStatus(2);
  }
  TestFarmRecord kept = testFarmRecord(record);
  state.brandingSets.push_back(kept);
  state.branding[cid] = kept;
  return testFarmReplyStatus(1);
}

}  // namespace

std::vector<TestFarmServiceRow> testFarmBrandingRows() {
  return {
      {TARVELON_MSG_TYPE_CLOUD_BRANDING_IMAGES_GET, brandingGet},
      {TARVELON_MSG_TYPE_CLOUD_BRANDING_IMAGES_SET, brandingSet},
  };
}
