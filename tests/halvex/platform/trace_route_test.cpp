#include "halvex/platform/network/trace_route.h"

#include <sys/stat.h>

#include <cmath>
#include <string>
#include <vector>

#include "halvex/core/settings.h"
#include "tests/support/test_env.h"

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// NaN-aware comparison of probe times.
::testing::AssertionResult sameTimes(const std::vector<double>& got, const std::vector<double>& want) {
  bool same = got.size() == want.size();
  for (size_t i = 0; same && i < got.size(); ++i)
    same = std::isnan(want[i]) ? std::isnan(got[i]) : std::fabs(got[i] - want[i]) < 1e-9;
  if (same) return ::testing::AssertionSuccess();
  std::string text;
  for (double v : got) text += std::to_string(v) + " ";
  return ::testing::AssertionFailure() << "got " << text;
}

void expectFigure(double got, double want, const char* what) {
  if (std::isnan(want)) EXPECT_TRUE(std::isnan(got)) << what << " = " << got;
  else EXPECT_NEAR(got, want, 1e-9) << what;
}

TEST(TraceRouteParse, HopLines) {
  struct Case {
    const char* line;
    int hop;
    const char* address;
    std::vector<double> rtts;
    double min, avg, jitter;
    unsigned lost;
  } cases[] = {
      {" 1  192.168.1.1  0.500 ms  0.700 ms  0.600 ms", 1, "192.168.1.1", {0.5, 0.7, 0.6}, 0.5, 0.6, 0.15, 0},
      {" 2  * * *", 2, "*", {NaN, NaN, NaN}, NaN, NaN, NaN, 3},
      {" 3  10.0.0.1  5.000 ms *  7.000 ms", 3, "10.0.0.1", {5, NaN, 7}, 5, 6, 2, 1},
      {" 4  10.0.0.2  abc ms  nan ms  3.500 ms", 4, "10.0.0.2", {NaN, NaN, 3.5}, 3.5, 3.5, NaN, 2},
      {" 5  10.0.0.3  1.000 ms 10.0.0.4  2.000 ms !H  3.000 ms !N", 5, "10.0.0.3", {1, 2, 3}, 1, 2, 1, 0},
      {" 6  * 10.0.0.5  4.000 ms *", 6, "10.0.0.5", {NaN, 4, NaN}, 4, 4, NaN, 2},
      {"17  2001:db8::1  -1 ms  inf ms  1e400 ms", 17, "2001:db8::1", {NaN, NaN, NaN}, NaN, NaN, NaN, 3},
  };
  for (const Case& c : cases) {
    HLV_TRACE_ROUTE route = hlvTraceRouteParse("example.net", std::string("traceroute to x\n") + c.line + "\n");
    ASSERT_EQ(route.hops.size(), 1u) << c.line;
    const HLV_TRACE_HOP& hop = route.hops[0];
    EXPECT_EQ(hop.hopNumber, c.hop) << c.line;
    EXPECT_EQ(hop.address, c.address) << c.line;
    EXPECT_TRUE(sameTimes(hop.rttsMs, c.rtts)) << c.line;
    expectFigure(hop.minMs, c.min, c.line);
    expectFigure(hop.avgMs, c.avg, c.line);
    expectFigure(hop.jitterMs, c.jitter, c.line);
    EXPECT_EQ(hop.lost, c.lost) << c.line;
  }
}

TEST(TraceRouteParse, PathTotalsAndDiagnosis) {
  const char* output =
      "traceroute to 203.0.113.9 (203.0.113.9), 30 hops max, 60 byte packets\n"
      " 1  192.168.1.1  1.000 ms  1.000 ms  1.000 ms\n"
      "connect: a warning line the tool may print\n"
      " 2  * * *\n"
      " 3  203.0.113.9  10.000 ms  12.000 ms  14.000 ms\n";
  HLV_TRACE_ROUTE route = hlvTraceRouteParse("203.0.113.9", output);
  EXPECT_EQ(route.target, "203.0.113.9");
  EXPECT_EQ(route.totalHops, 3);
  EXPECT_EQ(route.totalLost, 3u);
  EXPECT_NEAR(route.finalRttMs, 12.0, 1e-9);
  EXPECT_NEAR(route.pathJitterMs, 1.0, 1e-9);  // hops 1 (0 ms) and 3 (2 ms); hop 2 undetermined
  EXPECT_GT(route.efficiencyScore, 0.0);
  EXPECT_LT(route.efficiencyScore, 100.0);
  EXPECT_NE(route.diagnosis.find("33% of the probes lost"), std::string::npos) << route.diagnosis;

  HLV_TRACE_ROUTE clean = hlvTraceRouteParse("h", " 1  10.0.0.1  1.0 ms  1.0 ms  1.0 ms\n");
  EXPECT_DOUBLE_EQ(clean.efficiencyScore, 100.0);
  EXPECT_EQ(clean.diagnosis, "Excellent path (score 100)");
  EXPECT_GT(clean.efficiencyScore, route.efficiencyScore);
}

TEST(TraceRouteParse, UnansweredDestinationAndNoHops) {
  HLV_TRACE_ROUTE unreached =
      hlvTraceRouteParse("h", " 1  10.0.0.1  1.0 ms  1.0 ms  1.0 ms\n 2  * * *\n 3  * * *\n");
  EXPECT_EQ(unreached.totalHops, 3);
  EXPECT_TRUE(std::isnan(unreached.finalRttMs));
  EXPECT_NE(unreached.diagnosis.find("the destination did not answer"), std::string::npos);
  EXPECT_LT(unreached.efficiencyScore, 50.0);

  for (const char* output : {"", "traceroute: unknown host\n", "x 1 2 3\n"}) {
    HLV_TRACE_ROUTE none = hlvTraceRouteParse("h", output);
    EXPECT_TRUE(none.hops.empty()) << output;
    EXPECT_EQ(none.totalHops, 0);
    EXPECT_EQ(none.efficiencyScore, 0.0);
    EXPECT_TRUE(std::isnan(none.finalRttMs));
    EXPECT_FALSE(none.diagnosis.empty());
  }
  // A repeated hop number is not a second hop.
  EXPECT_EQ(hlvTraceRouteParse("h", " 1  10.0.0.1  1.0 ms\n 1  10.0.0.9  2.0 ms\n").hops.size(), 1u);
}

class TraceRouteAnalyze : public HomeTest {
 protected:
  TempDir tools;
  std::string argsFile = tools.file("args");

  void useStandIn(const std::string& output) {
    std::string script = tools.file("traceroute");
    writeTestFile(tools.file("answer"), output);
    writeTestFile(script, "#!/bin/sh\nprintf '%s\\n' \"$*\" > '" + argsFile + "'\ncat '" + tools.file("answer") + "'\n");
    chmod(script.c_str(), 0755);
    hlvSettingOverride(HLV_SETTING_PLATFORM_TRACEROUTE_PROGRAM, script.c_str());
  }
  void TearDown() override {
    hlvSettingOverride(HLV_SETTING_PLATFORM_TRACEROUTE_PROGRAM, nullptr);
    HomeTest::TearDown();
  }
};

TEST_F(TraceRouteAnalyze, RunsTheToolWithHopsProbesAndWait) {
  useStandIn("traceroute to farm.example (192.0.2.7), 30 hops max\n 1  192.0.2.1  0.4 ms  0.5 ms  0.6 ms\n"
             " 2  192.0.2.7  8.0 ms  * 9.0 ms\n");
  HLV_TRACE_ROUTE route = hlvTraceRouteAnalyze("farm.example");
  EXPECT_EQ(readTestFile(argsFile), "-n -m 30 -q 3 -w 0.8 farm.example\n");
  ASSERT_EQ(route.hops.size(), 2u);
  EXPECT_EQ(route.hops[1].address, "192.0.2.7");
  EXPECT_EQ(route.totalLost, 1u);
  EXPECT_NEAR(route.finalRttMs, 8.5, 1e-9);
}

TEST_F(TraceRouteAnalyze, RefusesHostsThatAreNoHostNames) {
  useStandIn(" 1  192.0.2.1  0.4 ms\n");
  for (const char* host : {"-q9", "a b", "x;reboot", "", static_cast<const char*>(nullptr)}) {
    HLV_TRACE_ROUTE route = hlvTraceRouteAnalyze(host);
    EXPECT_TRUE(route.hops.empty()) << (host ? host : "(null)");
  }
  EXPECT_EQ(readTestFile(argsFile), "");  // the tool never ran
}

TEST_F(TraceRouteAnalyze, MissingToolGivesNoHops) {
  hlvSettingOverride(HLV_SETTING_PLATFORM_TRACEROUTE_PROGRAM, tools.file("absent").c_str());
  HLV_TRACE_ROUTE route = hlvTraceRouteAnalyze("farm.example");
  EXPECT_TRUE(route.hops.empty());
  EXPECT_EQ(route.efficiencyScore, 0.0);
}

}  // namespace
