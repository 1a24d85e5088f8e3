// The link test after the first sign-in of a process, against a farm that
// answers its probes and one that never does. The test runs once per
// process, so each case runs in a child process of its own and tells its
// findings on the standard error.
#include <gtest/gtest.h>

#include <QMutexLocker>
#include <cmath>
#include <cstdio>
#include <unistd.h>

#include "halvex/core/store.h"
#include "halvex/core/strings.h"
#include "kestrin/shell/session/shell_values.h"
#include "tarvelon/protocol/msg_types.h"
#include "tests/kestrin/update/update_fixture.h"
#include "tests/support/qt/qt_wait.h"

namespace {

const char* verdict(bool good) { return good ? "ok" : "WRONG"; }

bool rateTextOf(const QString& text, double bitsPerSecond) {
  CStore store;
  return text == QString::fromUtf8(hlvFormatByteRateBits(bitsPerSecond / 8, &store));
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
