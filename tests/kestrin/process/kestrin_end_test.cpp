// The real binary's end in the middle of a transfer: SIGTERM while the link
// test after the sign-in moves its 1 MiB probes. Every thread of ours stops
// before exit() destroys the statics, so the process ends at 0 and the
// sanitizers have nothing to report.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>

#include "tests/kestrin/process/kestrin_process.h"
#include "tests/support/wait.h"

TEST(KestrinEnd, SigtermDuringATransferEndsAtZeroWithoutASanitizerReport) {
  DemoRun demo;
  ASSERT_TRUE(demo.ready());
  TempDir folder;
  const std::string output = folder.file("kestrin.out");
  // A link test of ten minutes: still moving data when the signal comes.
  KestrinProcess run(demo.home(), {}, demo.clientEnvironment({"VANTREL_SHELL_BANDWIDTH_PROBE_SECONDS=600"}), output);
  ASSERT_EVENTUALLY(signedInToTheDemoFarm(demo.home()) || run.ended());
  auto probes = [&] { return demo.service().with([](TestFarmServiceState& state) { return state.speedTests.size(); }); };
  ASSERT_EVENTUALLY(probes() >= 3 || run.ended());
  ASSERT_FALSE(run.ended()) << "exit " << run.exitCode() << "\n" << readTestFile(output);

  run.signal(SIGTERM);
  ASSERT_TRUE(run.waitForEnd());
  EXPECT_EQ(run.exitCode(), 0);
  const std::string said = readTestFile(output);
  for (const char* report : {"AddressSanitizer", "LeakSanitizer", "runtime error:"})
    EXPECT_EQ(said.find(report), std::string::npos) << report << " in:\n" << said;
  // Every thread we wait for at the end ended in time.
  const std::string log = readTestFile(demo.home().base() + "/log/cloudApi.log");
  EXPECT_NE(log.find("Signed out of"), std::string::npos) << log;
  EXPECT_EQ(log.find("still running"), std::string::npos) << log;
}
