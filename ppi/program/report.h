// The PPI report that tarvelon-ppi prints around a benchmark run.
#pragma once

#include <cstdint>
#include <cstdio>

struct PpiReport {
  const char* hostName;
  const char* cpuName;           // null when it cannot be read
  unsigned cores;                // logical processors the run was halved from
  unsigned physicalCores;        // 0 when the counts cannot be read
  unsigned logicalProcessors;
  uint32_t memoryKb;             // physical memory in kilobytes
  uint64_t startSecond;
  uint64_t endSecond;
  uint32_t index;                // the PPI times 10000
};

// The banner and the request to leave the computer alone, before the run.
void ppiWriteReportHeader(FILE* out, const char* banner);
// The lines after the run, ending with the index.
void ppiWriteReport(FILE* out, const PpiReport& report);
