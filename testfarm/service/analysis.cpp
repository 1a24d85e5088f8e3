// Scene analysis: 583 lists the studio's analysis profiles, 582 carries the
// analysis operations as JSON texts ("create", "transferPct",
// "transferComplete", "remove").
#include <algorithm>
#include <string>

#include "halvex/container/container.h"
#include "halvex/util/json/json.h"
#include "tarvelon/layouts/answer_records.h"
#include "tarvelon/layouts/requests.h"
#include "tarvelon/protocol/msg_types.h"
#include "testfarm/service/service_support.h"

namespace {

// Wraps the answer, written out with an indent of 4, as the JSON text of a container.
TestFarmReply jsonReply(const hlvJson& answer) {
  return testFarmReplyRecord(hlvContainerJsonCreate(hlvJsonDump(answer, 4).c_str()));
}

// Cuts at the last separator of either kind, since user paths may come from Windows:
// "C:\jobs\a.max" gives "a.max". A path without one is returned whole.
std::string fileNameOf(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

TestFarmReply listProfiles(TestFarmServiceState& state, const TestFarmRequest& request) {
  TestFarmAnalysis& analysis = state.analysis;
  HLV_CONTAINER* received = request.container();
  // Brings the record to the request layout before it is kept, so that it can be read by that
  // layout's fields.
  if (received) hlvContainerUpdateConInPlace(received, tarvelonContainerRequest);
  // A request without a record is pushed as well, which keeps one entry per request.
  analysis.listRequests.push_back(testFarmRecord(received));
  TestFarmReply reply = testFarmReplyList(analysis.profiles);
  reply.delayMs = analysis.listDelayMs;
  return reply;
}

hlvJson createAnswer(TestFarmAnalysis& analysis, const hlvJson& request) {
  // Scripted answers go first, each used once and in order. They leave nextKey alone, so generated
  // keys run on without gaps.
  if (!analysis.createAnswers.empty()) {
    hlvJson scripted = hlvJsonParse(analysis.createAnswers.front());
    analysis.createAnswers.pop_front();
    return scripted;
  }
  const std::string key = "analysis-" + std::to_string(analysis.nextKey++);
  const std::string userPath = hlvJsonGetStr(request, "userPath");
  // With nextKey at 3 and userPath "/in/a.max", the key is "analysis-3" and serverPath
  // "analysis/analysis-3/a.max".
  return {{"status", 1},
          {"key", key},
          {"serverPath", "analysis/" + key + "/" + fileNameOf(userPath)},
          {"userPath", userPath}};
}

TestFarmReply operation(TestFarmServiceState& state, const TestFarmRequest& request) {
  TestFarmPayload payload(request);
  const char* text = hlvContainerJsonGet(payload.get());
  if (!text) return TestFarmReply::withStatus(2);
  TestFarmAnalysis& analysis = state.analysis;
  // Kept before the name is looked at, so operations without a branch below are recorded too. A
  // request without JSON text has already left with 2 and is not.
  analysis.operations.emplace_back(text);
  const hlvJson object = hlvJsonParse(text);
  const std::string name = hlvJsonGetStr(object, "operation");
  if (name == "create") return jsonReply(createAnswer(analysis, object));
  if (name == "remove") {
    const std::string key = hlvJsonGetStr(object, "analysisProfileKey");
    // A profile that holds no key text stays. An unknown key removes nothing and still gets status
    // 1.
    std::erase_if(analysis.profiles, [&](const TestFarmRecord& profile) {
      const char* held = hlvContainerInternalGetStr(profile.get(), ANALYSIS_PROFILE_KEY);
      return held && key == held;
    });
  }
  // Transfer reports end here too: they are recorded and acknowledged, and change nothing else.
  return jsonReply({{"status", 1}});
}

}  // namespace

// The only way to the two handlers above; the create and remove branches share one message type
// and are told apart by the JSON text.
std::vector<TestFarmServiceRow> testFarmAnalysisRows() {
  return {{TARVELON_MSG_TYPE_CLOUD_ANALYSIS_QUEUE, listProfiles},
          {TARVELON_MSG_TYPE_CLOUD_ANALYSIS_OPERATION, operation}};
}
