// The link test after the first sign-in of a process, against a farm that
// answers its probes, one that never does and one that goes away mid-probe. The test runs once per
// process, so each case runs in a child process of its own and tells its
// findings on the standard error.
#include <gtest/gtest.h>

#include <QMutexLocker>
#include <cmath>
#include <cstdio>
#include <dirent.h>
#include <string>
#include <unistd.h>

#include "halvex/core/log.h"
#include "halvex/core/settings.h"
#include "halvex/core/store.h"
#include "halvex/core/strings.h"
#include "kestrin/shell/session/shell_values.h"
#include "kestrin/shell/window/main_window.h"
#include "tarvelon/protocol/msg_types.h"
#include "tests/kestrin/update/update_fixture.h"
#include "tests/support/qt/qt_wait.h"

namespace {

const char* verdict(bool good) { return good ? "ok" : "WRONG"; }

bool rateTextOf(const QString& text, double bitsPerSecond) {
  CStore store;
  return text == QString::fromUtf8(hlvFormatByteRateBits(bitsPerSecond / 8, &store));
}

// Whether any generation of the log (the live file and its numbered
// predecessors beside it) holds the text.
bool logHolds(HLV_LOG* log, const std::string& text) {
  const std::string path = log ? hlvLogGetPath(log) : "";
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return false;
  const std::string folder = path.substr(0, slash);
  const std::string stem = path.substr(slash + 1, path.size() - slash - 1 - 4);  // without ".log"
  DIR* dir = opendir(folder.c_str());
  if (!dir) return false;
  bool found = false;
  while (dirent* entry = readdir(dir)) {
    if (std::string(entry->d_name).rfind(stem, 0) != 0) continue;
    found = found || readTestFile(folder + "/" + entry->d_name).find(text) != std::string::npos;
  }
  closedir(dir);
  return found;
}

}  // namespace

class BandwidthDeathTest : public UpdateTest {
 protected:
  // Signs in twice and tells what the farm and the session texts show.
  void measure(bool answering) {
    service().with([&](TestFarmServiceState& state) { return state.speedTestSilent = !answering; });
    addAccount("link-artist");
    if (!signInAs("link-artist")) exit(3);
    std::pair<double, double> rates;
    const bool reported = waitUntilQt([&] {
      return service().with([&](TestFarmServiceState& state) {
        auto found = state.bandwidth.find(upperCase(state.cid));
        if (found != state.bandwidth.end()) rates = found->second;
        return found != state.bandwidth.end();
      });
    });
    const auto [up, down] = rates;
    const bool finite = std::isfinite(up) && std::isfinite(down);
    const bool expected = answering ? up > 0 && down > 0 : up == 0 && down == 0;
    bool texts = false;
    {
      QMutexLocker locked(&g_sessionValuesLock);
      texts = rateTextOf(g_sessionUploadRate, up) && rateTextOf(g_sessionDownloadRate, down);
    }
    const auto flags = service().with([](TestFarmServiceState& state) { return state.speedTests; });
    bool bothWays = !flags.empty() && flags.front() == 0x3 && flags.back() == 0x9;
    for (size_t i = 1; i < flags.size(); ++i) bothWays = bothWays && flags[i] >= flags[i - 1];
    // A later sign-in keeps the first measurement.
    signOut();
    if (!signInAs("link-artist")) exit(4);
    const uint32_t beats = heartbeatsOf("link-artist");
    waitUntilQt([&] { return heartbeatsOf("link-artist") > beats; });
    const bool once = service().with([&](TestFarmServiceState& state) { return state.speedTests.size(); }) ==
                          flags.size() &&
                      farm().receivedCount(TARVELON_MSG_TYPE_CLOUD_BANDWIDTH_SET) == 1;
    fprintf(stderr, "reported %s finite %s rates %s texts %s directions %s once %s\n", verdict(reported),
            verdict(finite), verdict(expected), verdict(texts), verdict(bothWays), verdict(once));
    fflush(stderr);
    _exit(0);
  }

  // Kills the farm while the upload probe runs: the test ends at once and
  // the log keeps what came before.
  void loseTheFarmMidProbe() {
    hlvSettingOverride(HLV_SETTING_SHELL_BANDWIDTH_PROBE_SECONDS, "6000");  // a minute at the tests' scale
    HLV_LOG* log = hlvLogGetDefault();
    const std::string marker = "before the farm went " + std::to_string(getpid());
    hlvLogPrint(nullptr, 0, HLV_LOG_INFO, "%s\n", marker.c_str());
    addAccount("vanishing-link");
    if (!signInAs("vanishing-link")) exit(3);
    const bool probing = waitUntilQt(
        [&] { return service().with([](TestFarmServiceState& state) { return state.speedTests.size() >= 2; }); });
    farm().stop();
    const bool ended = waitUntilQt([&] { return window()->bandwidthTestThread().isFinished(); });
    fprintf(stderr, "probing %s ended %s earlier lines %s\n", verdict(probing), verdict(ended),
            verdict(logHolds(log, marker)));
    fflush(stderr);
    _exit(0);
  }
};

TEST_F(BandwidthDeathTest, AnAnsweringFarmGivesFiniteRatesFromTheSizesMoved) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(measure(true), ::testing::ExitedWithCode(0),
              "reported ok finite ok rates ok texts ok directions ok once ok");
}

TEST_F(BandwidthDeathTest, AFarmThatNeverAnswersStillHearsZeroAndZero) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(measure(false), ::testing::ExitedWithCode(0),
              "reported ok finite ok rates ok texts ok directions ok once ok");
}

TEST_F(BandwidthDeathTest, AFarmGoneMidProbeEndsTheTestAndTheLogKeepsItsEarlierLines) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(loseTheFarmMidProbe(), ::testing::ExitedWithCode(0), "probing ok ended ok earlier lines ok");
}
