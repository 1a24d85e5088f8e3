// The demo run as scripts/run.sh sets it up: the farm in its demo mode, the
// base folder that vantrel_demo_home writes, and the real kestrin binary,
// which signs in by itself and shows the demo account's jobs on its queue
// dashboard.
#include <gtest/gtest.h>
#include <signal.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <string>

#include "halvex/container/container.h"
#include "tarvelon/layouts/cloud_records.h"
#include "testfarm/message_server.h"
#include "testfarm/service/service.h"
#include "testfarm/service/service_support.h"
#include "tests/kestrin/process/kestrin_process.h"
#include "tests/support/wait.h"

namespace {

constexpr uint32_t kNop = 1, kSignedIn = 1;

// The dashboard draws a rendering job's slot in solid blue.
int renderingSlotPixels(const std::string& path) {
  QImage image(QString::fromStdString(path));
  int count = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) count += image.pixel(x, y) == qRgb(79, 197, 226) ? 1 : 0;
  return count;
}

bool signedInWithCredits(const KestrinHome& home) {
  HLV_CONTAINER* reply = home.trayReply(kNop);
  const bool ready = reply && hlvContainerInternalGetUint(reply, CLOUD_MESSAGE_STATUS) == kSignedIn &&
                     hlvContainerGetDouble(reply, CLOUD_MESSAGE_TOTAL_CREDITS) > 0;
  if (ready) {
    EXPECT_EQ(hlvContainerGetText(reply, CLOUD_MESSAGE_USERNAME), "artist");
    EXPECT_EQ(hlvContainerGetText(reply, CLOUD_MESSAGE_RENDER_FARM_NAME), "Demo Farm");
    EXPECT_DOUBLE_EQ(hlvContainerGetDouble(reply, CLOUD_MESSAGE_TOTAL_CREDITS), 500);
  }
  hlvContainerFree(reply);
  return ready;
}

}  // namespace

TEST(KestrinDemo, ANewUserSeesASignedInWindowWithTheDemoJobs) {
  TestFarmTlsServer farm;
  ASSERT_TRUE(farm.running());
  TestFarmService service(farm);
  service.with([](TestFarmServiceState& state) { testFarmSeedDemoRun(state); });
  KestrinHome home;
  int code = -1;
  const std::string port = std::to_string(farm.port());
  runTestCommand("VANTREL_SHELL_LOGIN_PORT=" + port + " '" VANTREL_DEMO_HOME_PROGRAM "' '" + home.base() + "' " +
                     farm.host() + " >/dev/null",
                 &code);
  ASSERT_EQ(code, 0);

  TempDir pictures;
  const std::string picture = pictures.file("kestrin.png");
  // As run.sh starts it, with a quicker view tick.
  KestrinProcess run(home, {},
                     {"VANTREL_TLS_CA_FILE=" + farm.caFile(), "VANTREL_SHELL_SERVICE_ADDRESS=127.0.0.1",
                      "VANTREL_SHELL_LOGIN_PORT=" + port, "VANTREL_SHELL_SCREENSHOT=" + picture,
                      "VANTREL_SHELL_VIEW_MS=200"});
  ASSERT_EVENTUALLY(signedInWithCredits(home) || run.ended());
  ASSERT_FALSE(run.ended()) << "exit " << run.exitCode();
  ASSERT_EVENTUALLY(renderingSlotPixels(picture) > 100);
  QDir(VANTREL_SCREENSHOT_DIR).mkpath(".");
  const QString kept = QString(VANTREL_SCREENSHOT_DIR) + "/KestrinDemo_ANewUserSeesASignedInWindowWithTheDemoJobs.png";
  QFile::remove(kept);
  EXPECT_TRUE(QFile::copy(QString::fromStdString(picture), kept));
  EXPECT_EQ(home.boxRecord(), "") << "the demo shows no notice";

  run.signal(SIGTERM);
  ASSERT_TRUE(run.waitForEnd());
  EXPECT_EQ(run.exitCode(), 0);
}
