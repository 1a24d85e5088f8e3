// The real kestrin binary on X screens of a new user's sizes (Xvfb), with a
// desktop's panel and notification area beside it (vantrel_tray_host), signed
// in to the demo farm as scripts/run.sh sets it up: the window fits the
// screen's work area, its tray icon docks, nothing stray reaches the output or
// the log, and a picture of the whole screen is kept per size.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <memory>
#include <string>
#include <vector>

#include "tests/kestrin/process/kestrin_process.h"
#include "tests/support/wait.h"

namespace {

// The tray host's panel along the bottom of the screen.
constexpr int kPanelHeight = 32;

void keep(const std::string& picture, const std::string& name) {
  QDir(VANTREL_SCREENSHOT_DIR).mkpath(".");
  const QString kept = QString(VANTREL_SCREENSHOT_DIR) + "/KestrinScreen_" + QString::fromStdString(name) + ".png";
  QFile::remove(kept);
  EXPECT_TRUE(QFile::copy(QString::fromStdString(picture), kept)) << name;
}

bool hasLine(const std::string& text, const std::string& line) {
  size_t at = 0;
  while ((at = text.find(line, at)) != std::string::npos) {
    const bool starts = at == 0 || text[at - 1] == '\n';
    const size_t end = at + line.size();
    if (starts && (end == text.size() || text[end] == '\n')) return true;
    at = end;
  }
  return false;
}

}  // namespace

TEST(KestrinScreen, TheDemoWindowFitsANewUsersScreenAndItsTrayIconDocks) {
  if (runTestCommand("command -v Xvfb").empty()) GTEST_SKIP() << "Xvfb is not installed";
  DemoRun demo;
  ASSERT_TRUE(demo.ready());
  const KestrinHome& home = demo.home();
  const std::string logFolder = home.base() + "/log";

  struct Size {
    int width, height;
  };
  for (const Size size : {Size{1366, 768}, Size{1920, 1080}}) {
    const std::string name = std::to_string(size.width) + "x" + std::to_string(size.height);
    SCOPED_TRACE(name);
    XScreen screen(size.width, size.height);
    ASSERT_TRUE(screen.ready()) << screen.trayLines();
    TempDir files;
    const std::string picture = files.file("window.png"), output = files.file("kestrin.txt");
    KestrinProcess run(home, {},
                       demo.clientEnvironment({"VANTREL_SHELL_SCREENSHOT=" + picture, "VANTREL_SHELL_VIEW_MS=200",
                                               "QT_QPA_PLATFORM=xcb", "DISPLAY=" + screen.display()}),
                       output);
    ASSERT_EVENTUALLY(signedInToTheDemoFarm(home) || run.ended());
    ASSERT_FALSE(run.ended()) << "exit " << run.exitCode() << "\n" << readTestFile(output);
    // The default notifications want the icon; the panel docks it.
    ASSERT_EVENTUALLY(screen.trayLines().find("docked 0x") != std::string::npos) << screen.trayLines();
    ASSERT_EVENTUALLY(renderingSlotPixels(picture) > 100);
    const QImage window(QString::fromStdString(picture));
    EXPECT_LE(window.width(), size.width);
    EXPECT_LE(window.height(), size.height - kPanelHeight);
    keep(picture, name + "_window");
    // The window's own picture is drawn at once; the screen shows it after
    // the next paint.
    const std::string shot = files.file("screen.png");
    ASSERT_EVENTUALLY(screen.capture(shot) && renderingSlotPixels(shot) > 100);
    EXPECT_EQ(QImage(QString::fromStdString(shot)).size(), QSize(size.width, size.height));
    keep(shot, name);

    run.signal(SIGTERM);
    ASSERT_TRUE(run.waitForEnd());
    const std::string printed = readTestFile(output);
    EXPECT_EQ(run.exitCode(), 0) << printed;
    EXPECT_EQ(printed.find("QFSFileEngine"), std::string::npos) << printed;
    EXPECT_FALSE(hasLine(printed, "ERROR")) << printed;
    const std::string log = readTestFile(logFolder + "/cloudApi.log");
    EXPECT_NE(log.find("Signed in to Demo Farm (127.0.0.1) as 'artist' of studio 'studio-1'"), std::string::npos)
        << log;
    EXPECT_NE(log.find("Signed out of 127.0.0.1:" + demo.farmPort()), std::string::npos) << log;
    EXPECT_EQ(log.find("MEMORY_WATCH"), std::string::npos) << log;
  }
  // The second start kept the first run's log beside its own.
  const std::string earlier = readTestFile(logFolder + "/cloudApi_001.log");
  EXPECT_NE(earlier.find("Signed in to Demo Farm"), std::string::npos) << earlier;
  EXPECT_NE(earlier.find("Signed out of"), std::string::npos) << earlier;
}
