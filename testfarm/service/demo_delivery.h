// What the demo farm's job records say about their frames' way home, so
// that the client's job-queue watch fetches them as it fetches a job it
// submitted: the account, job id and machine that submitted the job, its
// output folder and delivery method, and the automatic-download flag.
//
// A job the farm accepted carries what its submission said. A seeded job
// stands for one the demo account submitted earlier from this machine into
// "<demoOutputFolder>/<its name>" (the client's demo base folder records the
// same folder, vantrel_demo_home); without a demoOutputFolder it names no
// folder and nothing comes home. A demo job's slice answers (269) name no
// folder of their own, so the frames go straight into the output folder.
//
// Test code only: never linked into the programs.
#pragma once

#include <string>

#include "testfarm/service/service.h"

struct HLV_CONTAINER;

// Fills the delivery fields of the demo job's record; runs under the
// service's mutex.
void testFarmDemoDelivery(TestFarmServiceState& state, const std::string& qid, const TestFarmDemoJob& job,
                          HLV_CONTAINER* record);
