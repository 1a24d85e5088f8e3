// The machine's trace-route report: made once with the stand-in traceroute
// and a location stub, then served from its file.
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "cloudapi/core/cloud_api.h"
#include "cloudapi/core/trace_route_report.h"
#include "halvex/core/computer_name.h"
#include "halvex/core/settings.h"
#include "tests/cloudapi/core/cloud_test_env.h"
#include "tests/support/https_server.h"
#include "tests/support/test_env.h"

class TraceRouteReport : public ::testing::Test {
 protected:
  void SetUp() override {
    cloudTestEnv();
    // The name is built from the configuration folder and the computer name, without the traced
    // host. A file left from an earlier run would be served instead of a new trace, so it is
    // removed first.
    path_ = zqvCloudConfigPath() + "/hlvTraceRoute_" + hlvSystemGetComputerName() + ".json";
    std::remove(path_.c_str());
    std::string script = tools_.file("traceroute");
    ASSERT_TRUE(writeTestFile(tools_.file("answer"),
                              "traceroute to farm.example (192.0.2.7), 30 hops max\n"
                              " 1  192.0.2.1  0.4 ms  0.5 ms  0.6 ms\n"
                              " 2  * * *\n"
                              " 3  192.0.2.7  9.0 ms  10.0 ms  11.0 ms\n"));
    // Each run appends its arguments as one line to "calls" and then prints the canned answer.
    // "$*" joins the arguments, so one run adds one line however many arguments it gets.
    ASSERT_TRUE(writeTestFile(script, "#!/bin/sh\nprintf '%s\\n' \"$*\" >> '" + tools_.file("calls") + "'\ncat '" +
                                          tools_.file("answer") + "'\n"));
    chmod(script.c_str(), 0755);
    hlvSettingOverride(HLV_SETTING_PLATFORM_TRACEROUTE_PROGRAM, script.c_str());
    ASSERT_TRUE(TestCertificates::makeAuthority(certs_.path()));
    geo_ = std::make_unique<HttpsTestServer>(certs_.file("server.pem"), certs_.file("server.key"));
    ASSERT_TRUE(geo_->running());
    // The reply carries an "ip" member on purpose: the first test expects it to be left out of the
    // report.
    geo_->serve("/geo", R"({"success":true,"city":"Lyon","country":"France","country_code":"FR","region":"ARA","ip":"x"})");
    hlvSettingOverride(HLV_SETTING_TLS_CA_FILE, certs_.file("ca.pem").c_str());
    hlvSettingOverride(HLV_SETTING_KIT_GEO_URL, geo_->url("/geo").c_str());
  }
  void TearDown() override {
    // These settings name files and a server that belong to this fixture and go away with it.
    for (auto id : {HLV_SETTING_PLATFORM_TRACEROUTE_PROGRAM, HLV_SETTING_TLS_CA_FILE, HLV_SETTING_KIT_GEO_URL})
      hlvSettingOverride(id, nullptr);
    std::remove(path_.c_str());
  }
  size_t traces() {
    std::string calls = readTestFile(tools_.file("calls"));
    return static_cast<size_t>(std::count(calls.begin(), calls.end(), '\n'));
  }

  TempDir tools_, certs_;
  // Created in SetUp because it needs the certificate files. Declared after certs_, it is
  // destroyed before the folder that holds them.
  std::unique_ptr<HttpsTestServer> geo_;
  std::string path_;
};

TEST_F(TraceRouteReport, MadeOnceAndServedToAnyHost) {
  hlvJson report;
  ASSERT_EQ(hlvTraceRoute("farm.example", report), 1);
  EXPECT_EQ(report["trace_host"], "farm.example");
  EXPECT_EQ(report["target"], "farm.example");
  EXPECT_EQ(report["total_hops"], 3);
  // The three stars of hop 2 count one by one, so a single silent hop gives 3 timeouts.
  EXPECT_EQ(report["total_timeouts"], 3);
  ASSERT_EQ(report["hops"].size(), 3u);
  const hlvJson& lost = report["hops"][1];
  EXPECT_EQ(lost["hop_no"], 2);
  EXPECT_TRUE(lost["min_rtt_ms"].is_null() && lost["avg_rtt_ms"].is_null() && lost["jitter_ms"].is_null());
  EXPECT_EQ(lost["rtts_ms"], hlvJson::parse("[null,null,null]"));
  // Hop 3 answered in 9, 10 and 11 ms: 30 / 3 = 10.0.
  EXPECT_EQ(report["hops"][2]["avg_rtt_ms"], 10.0);
  EXPECT_EQ(report["city"], "Lyon");
  EXPECT_EQ(report["country_code"], "FR");
  EXPECT_FALSE(report.contains("ip"));
  EXPECT_EQ(hlvJsonParse(readTestFile(path_)), report);
  EXPECT_EQ(traces(), 1u);

  hlvJson again;
  // The stored report is served whatever host is asked for: it still names farm.example, and the
  // run count stays at 1.
  ASSERT_EQ(hlvTraceRoute("other.example", again), 1);
  EXPECT_EQ(again, report);
  EXPECT_EQ(traces(), 1u);
}

TEST_F(TraceRouteReport, InvalidStoredReportIsReplaced) {
  ASSERT_TRUE(writeTestFile(path_, "{not json"));
  hlvJson report;
  // Text that does not parse as JSON must lead to a new trace, which then overwrites the file.
  ASSERT_EQ(hlvTraceRoute("farm.example", report), 1);
  EXPECT_EQ(traces(), 1u);
  EXPECT_EQ(hlvJsonParse(readTestFile(path_))["trace_host"], "farm.example");
}

TEST_F(TraceRouteReport, NoToolAndNoLocationStillGiveAReport) {
  // Neither source works here: the program does not exist and the stub has nothing at /missing.
  // The call still returns 1, with an empty hop array and zero figures rather than nulls, and
  // without the location members.
  hlvSettingOverride(HLV_SETTING_PLATFORM_TRACEROUTE_PROGRAM, tools_.file("absent").c_str());
  hlvSettingOverride(HLV_SETTING_KIT_GEO_URL, geo_->url("/missing").c_str());
  hlvJson report;
  ASSERT_EQ(hlvTraceRoute("farm.example", report), 1);
  EXPECT_EQ(report["hops"], hlvJson::array());
  EXPECT_EQ(report["final_rtt_ms"], 0.0);
  EXPECT_EQ(report["path_jitter_ms"], 0.0);
  EXPECT_EQ(report["total_hops"], 0);
  EXPECT_FALSE(report.contains("city"));
}

TEST_F(TraceRouteReport, RefusedWithoutHostOrWhenTheReportCannotBeStored) {
  hlvJson report;
  EXPECT_EQ(hlvTraceRoute(nullptr, report), 0);
  EXPECT_EQ(hlvTraceRoute("", report), 0);
  // A folder in the report's place: the new report is handed back unsaved.
  ASSERT_EQ(mkdir(path_.c_str(), 0700), 0);
  // The status is 0 because the report could not be stored, yet the caller's report is filled in.
  // A 0 alone therefore does not mean that the report is empty.
  EXPECT_EQ(hlvTraceRoute("farm.example", report), 0);
  EXPECT_EQ(report["trace_host"], "farm.example");
  rmdir(path_.c_str());
}
