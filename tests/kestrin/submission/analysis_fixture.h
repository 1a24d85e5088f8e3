// Scene analysis over the submission fixture: three enabled render queues
// ("PRIORITY 00" to "PRIORITY 02"), a lease title and two application
// profiles in the session ("render" of Maya, "fast" of Blender), analysis
// profile records as the farm lists them, and the farm's analysis state.
#pragma once

#include <string>
#include <vector>

#include "halvex/container/container.h"
#include "tarvelon/names/names.h"
#include "testfarm/service/service.h"
#include "tests/kestrin/submission/submission_fixture.h"

// A profile record of the farm's list (application Maya, profile "render").
TestFarmRecord analysisProfile(const std::string& key, uint32_t state, const std::string& userPath,
                                const std::string& scenePath = "/farm/scene.mb", const std::string& globals = "",
                                uint32_t transferPct = 0);

class AnalysisTest : public SubmissionTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The farm lists these from now on.
  void setFarmProfiles(const std::vector<TestFarmRecord>& profiles);
  TestFarmAnalysis farmAnalysis();
};
