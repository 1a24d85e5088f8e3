// What the demo farm's job records say about their frames' way home, so
// that the client's job-queue watch fetches them as it fetches a job it
// submitted: besides what the job was submitted with (the account, job id,
// machine, output folder and delivery method), the flag of a job with
// render data, whose frames the client fetches by itself.
//
// A seeded job stands for one the demo account submitted earlier from this
// machine into "<demoOutputFolder>/<its name>", frame by frame (the client's
// demo base folder records the same folder, vantrel_demo_home); without a
// demoOutputFolder it names no folder and nothing comes home.
//
// Test code only: never linked into the programs.
#pragma once

#include "testfarm/service/service.h"

struct HLV_CONTAINER;

// Fills the delivery fields of the demo job's record; runs under the
// service's mutex.
void testFarmDemoDelivery(const TestFarmServiceState& state, const TestFarmDemoJob& job, HLV_CONTAINER* record);
