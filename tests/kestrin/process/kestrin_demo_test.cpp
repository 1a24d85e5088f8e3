// The demo run as scripts/run.sh sets it up: the farm in its demo mode, the
// base folder that vantrel_demo_home writes, and the real kestrin binary,
// which signs in by itself and shows the demo account's jobs on its queue
// dashboard.
#include <gtest/gtest.h>
#include <signal.h>

#include <QDir>
#include <QFile>
#include <QStringList>
#include <string>
#include <utility>

#include "tests/kestrin/process/kestrin_process.h"
#include "tests/support/wait.h"

TEST(KestrinDemo, ANewUserSeesASignedInWindowWithTheDemoJobs) {
  DemoRun demo;
  ASSERT_TRUE(demo.ready());
  const KestrinHome& home = demo.home();
  TempDir pictures;
  const std::string picture = pictures.file("kestrin.png");
  // As run.sh starts it, with a quicker view tick.
  KestrinProcess run(home, {},
                     demo.clientEnvironment({"VANTREL_SHELL_SCREENSHOT=" + picture, "VANTREL_SHELL_VIEW_MS=200"}));
  ASSERT_EVENTUALLY(signedInToTheDemoFarm(home) || run.ended());
  ASSERT_FALSE(run.ended()) << "exit " << run.exitCode();
  ASSERT_EVENTUALLY(renderingSlotPixels(picture) > 100);
  QDir(VANTREL_SCREENSHOT_DIR).mkpath(".");
  const QString kept = QString(VANTREL_SCREENSHOT_DIR) + "/KestrinDemo_ANewUserSeesASignedInWindowWithTheDemoJobs.png";
  QFile::remove(kept);
  EXPECT_TRUE(QFile::copy(QString::fromStdString(picture), kept));
  // The record of the view names the controls a user clicks, each where a
  // click reaches it.
  auto shownAt = [&picture](const QString& kind, const QString& text) {
    for (const QString& line : QString::fromStdString(readTestFile(picture + ".txt")).split('\n')) {
      const QStringList cells = line.split('\t');
      if (cells.size() == 4 && cells[1] == kind && cells[3] == text) return cells[0].split(',');
    }
    return QStringList();
  };
  for (const auto& [kind, text] : {std::pair<QString, QString>{"tab", "My Queue"}, {"tab", "My Archives"},
                                   {"button", "Logout"}, {"button", "Clear"}}) {
    EXPECT_TRUE(waitUntil([&] { return shownAt(kind, text).size() == 2; }))
        << kind.toStdString() << " " << text.toStdString() << "\n" << readTestFile(picture + ".txt");
    const QStringList at = shownAt(kind, text);
    EXPECT_TRUE(at.size() == 2 && at[0].toInt() > 0 && at[1].toInt() > 0) << at.join(',').toStdString();
  }
  // A new user has none of the plug-ins the demo farm offers: the only
  // notice is the update check's question whether to open the plug-in
  // manager, asked once.
  const QStringList boxes = QString::fromStdString(home.boxRecord()).split('\n', Qt::SkipEmptyParts);
  EXPECT_LE(boxes.size(), 1) << home.boxRecord();
  for (const QString& box : boxes) EXPECT_TRUE(box.contains("Open plugin manager?")) << box.toStdString();

  run.signal(SIGTERM);
  ASSERT_TRUE(run.waitForEnd());
  EXPECT_EQ(run.exitCode(), 0);
}
