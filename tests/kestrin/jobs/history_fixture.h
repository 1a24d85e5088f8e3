// The job history as the farm answers it to the reports tab: search rows
// and report records with the objects the tab and the render report read.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "testfarm/service/service_support.h"

struct HLV_CONTAINER;

// A search row: key "hist-<n>", row id n, job id "job-<n>", 100 frames,
// 10 slices, 2.5 credits, submitted n days after 2023-11-14.
TestFarmRecord historyRow(uint32_t n, uint32_t status = 1);
// The farm's history of the studio from now on: rows 1 to count.
void scriptHistory(TestFarmService& service, uint32_t count);

// A slice of a report: index, frames first-last step 1, and more objects
// (binary ones included: the log, compressed).
struct ReportSlice {
  uint32_t index;
  std::vector<TestFarmObject> more{};
  std::string compressedLog{};
};
// The report record of "job-report" (QID "Q-REPORT") with its fields filled
// and these slices and events; no image unless image bytes are given.
HLV_CONTAINER* reportRecord(const std::vector<ReportSlice>& slices, const std::string& image = {});
