/*
 * Runs the program from its arguments to the printed report. ppiMain fills the shared banner and
 * output stream, sets up and parses the options and, when generation was asked for, starts one
 * thread and polls the running flag once a second until it falls. That thread reads the stream and
 * the banner, so both must be set before it starts.
 */
#include "ppi/program/generator.h"

#include <sys/time.h>

#include <atomic>
#include <cstdint>
#include <cstring>

#include "halvex/core/clock.h"
#include "halvex/core/computer_name.h"
#include "halvex/core/store.h"
#include "halvex/core/thread.h"
#include "halvex/platform/system/system.h"
#include "ppi/benchmark/ppi_benchmark.h"
#include "ppi/program/options.h"
#include "ppi/program/ppi_options.h"
#include "ppi/program/report.h"

namespace {

// Half of the logical processors, as the farm measures its nodes.
constexpr int kHalfOfTheProcessors = 1;

char g_banner[256];
FILE* g_out = stdout;
// 1 from just before the generator thread starts until it has printed the report.
std::atomic<int> g_running{0};

uint64_t secondsNow() {
  timeval now{};
  hlvTimeOfDay(&now);
  return static_cast<uint64_t>(now.tv_sec);
}

void* generatorEntry(void*) {
  ppiGeneratorThread();
  return nullptr;
}

}  // namespace

void ppiGeneratorThread() {
  PpiReport report{};
  uint64_t memoryBytes = 0;
  hlvSystemGetMemoryStatus(&memoryBytes, nullptr);
  report.memoryKb = static_cast<uint32_t>(memoryBytes >> 10);
  hlvSystemGetCoreCounts(&report.physicalCores, &report.logicalProcessors);

  ppiWriteReportHeader(g_out, g_banner);
  report.startSecond = secondsNow();
  report.index = ppiGenerate(kHalfOfTheProcessors);
  report.hostName = hlvSystemGetComputerName();
  report.cpuName = hlvSystemGetCpuName();
  report.cores = hlvSystemGetCpuCount();
  report.endSecond = secondsNow();
  ppiWriteReport(g_out, report);
  // Last step, because ppiMain may return, and the process end, as soon as it reads 0.
  g_running.store(0);
}

int ppiMain(int argc, const char* const* argv, FILE* out) {
  g_out = out ? out : stdout;
  CStore store;
  const char* banner = store.format("%s version: %s", kPpiProgramTitle, kPpiProgramVersion);
  // Has to come before registerPpiOptions, since hlvOptionRegister adds nothing while there is no
  // registry.
  hlvOptionRegistryCreate();
  std::snprintf(g_banner, sizeof g_banner, "%s", banner ? banner : "");
  registerPpiOptions();

  unsigned code = hlvOptionsParseArgs(argc, argv);
  if (code != 1) {
    std::fprintf(g_out, "Error code: %u\n", code);
    std::fflush(g_out);
    return 0;
  }
  if (hlvOptionIsSet(PPI_OPTION_GENERATE)) {
    // Raised before the start: set afterwards, it could overwrite the 0 of a thread that had
    // already finished, and the loop would wait forever.
    g_running.store(1);
    if (hlvThreadStart("PPI_GENERATOR", generatorEntry, nullptr) != 0) g_running.store(0);
    while (g_running.load() != 0) hlvSleepMs(1000);
  }
  return 0;
}
