/*
 * Prints the report text in two parts, one before the benchmark and one after it, and writes
 * nothing when the stream is null. Missing names are replaced by fixed words, and each part ends
 * with a flush.
 */
#include "ppi/program/report.h"

#include "halvex/core/time_text.h"

void ppiWriteReportHeader(FILE* out, const char* banner) {
  if (!out) return;
  std::fprintf(out, "\n%s\n\n", banner ? banner : "");
  std::fputs("Generating PPI index. For optimal performance, please do not use your computer while "
             "test is running ....\n",
             out);
  std::fputs("\n\n", out);
  // Without this, buffered output could hold the notice back until the run is over.
  std::fflush(out);
}

void ppiWriteReport(FILE* out, const PpiReport& report) {
  if (!out) return;
  // When the counts could not be read both are 0 and so is the difference.
  unsigned virtualCores = report.logicalProcessors > report.physicalCores
                              ? report.logicalProcessors - report.physicalCores
                              : 0;
  char testTime[HLV_TIME_TEXT_MIN];
  hlvDurationTextRange(report.startSecond, report.endSecond, testTime, sizeof testTime);

  std::fprintf(out, "Host name     : %s\n", report.hostName ? report.hostName : "UNKNOWN");
  const char* cpuName = report.cpuName && *report.cpuName ? report.cpuName : "(null)";
  std::fprintf(out, "CPU           : %s\n", cpuName);
  std::fprintf(out, "Cores         : %u\n", report.cores);
  std::fprintf(out, "Virtual Cores : %u\n", virtualCores);
  // Kilobytes to whole gigabytes, rounded down: 16000000 >> 20 prints 15.
  std::fprintf(out, "Memory        : %uGB\n", report.memoryKb >> 20);
  std::fprintf(out, "Test time     : %s\n", testTime);
  std::fputs("\n", out);
  // An index of 123456 prints as 12.35.
  std::fprintf(out, "Processor Performance Index (Type:2): %2.2f\n", report.index / 10000.0);
  std::fflush(out);
}
