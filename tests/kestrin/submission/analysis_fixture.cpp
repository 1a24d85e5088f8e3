/*
 * Builds scene analysis records and puts the session and the test farm into a known state around a
 * test. SetUp lets the submission fixture start first and then fills process-wide session values;
 * TearDown empties them before handing back to it. Profiles and requests pass through the
 * service's with(), which runs a function on the farm's state.
 */
#include "tests/kestrin/submission/analysis_fixture.h"

#include "kestrin/shell/session/shell_values.h"
#include "tarvelon-ui/render/render_queue.h"
#include "tarvelon/layouts/answer_records.h"
#include "testfarm/service/service_support.h"

TestFarmRecord analysisProfile(const std::string& key, uint32_t state, const std::string& userPath,
                                const std::string& scenePath, const std::string& globals, uint32_t transferPct) {
  return testFarmRecord(testFarmMake({
      {ANALYSIS_PROFILE_KEY, key.c_str()},
      {ANALYSIS_PROFILE_APPLICATION, 1u},
      {ANALYSIS_PROFILE_NAME, "render"},
      {ANALYSIS_PROFILE_STATE, state},
      {ANALYSIS_PROFILE_USER_PATH, userPath.c_str()},
      {ANALYSIS_PROFILE_TRANSFER_PCT, transferPct},
      {ANALYSIS_PROFILE_SCENE_SIZE, uint64_t{52428800}},
      {ANALYSIS_PROFILE_SCENE_PATH, scenePath.c_str()},
      {ANALYSIS_PROFILE_RENDER_GLOBALS, globals.c_str()},
      {ANALYSIS_PROFILE_SYNC_LIST, ""},
  }));
}

void AnalysisTest::SetUp() {
  SubmissionTest::SetUp();
  uiRenderQueueNamesLoad(nullptr, 0);
  // Bits 0 to 2 enable three queues; the form tests expect the highest, PRIORITY 02, to be
  // preselected.
  g_renderQueueMask = 0x7;
  g_sessionLeaseTitle = "Lease One";
  g_appProfileList = "render:Autodesk Maya,fast:Blender";
}

void AnalysisTest::TearDown() {
  g_renderQueueMask = 0;
  g_sessionLeaseTitle.clear();
  g_appProfileList.clear();
  SubmissionTest::TearDown();
}

void AnalysisTest::setFarmProfiles(const std::vector<TestFarmRecord>& profiles) {
  service().with([&](TestFarmServiceState& state) {
    state.analysis.profiles.clear();
    // The farm gets duplicates, so the caller's records stay its own.
    for (const TestFarmRecord& profile : profiles)
      state.analysis.profiles.push_back(testFarmRecord(_hlvContainerDup(profile.get())));
    return 0;
  });
}

TestFarmAnalysis AnalysisTest::farmAnalysis() {
  // Returned by value: a snapshot, so a test that waits for new requests must call this again.
  return service().with([](TestFarmServiceState& state) { return state.analysis; });
}
