// The client's self-update against the TLS test farm and an HTTPS server:
// each road of the download dialog, the digest check before any start, the
// update button's question, and the process's end once the installer runs.
#include <gtest/gtest.h>

#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <sys/stat.h>

#include "halvex/core/settings.h"
#include "kestrin/shell/window/main_window.h"
#include "kestrin/shell/window/restart.h"
#include "kestrin/shell/update/self_update.h"
#include "kestrin/shell/session/shell_values.h"
#include "tarvelon/protocol/msg_types.h"
#include "tests/kestrin/update/update_fixture.h"
#include "tests/support/qt/modal_driver.h"
#include "tests/support/qt/qt_wait.h"
#include "tests/support/qt/screenshot.h"

namespace {

// The digests in these tests are taken over exactly these bytes. The script itself does not run,
// since the process starter is replaced by a function that only records the call.
const std::string kInstaller = "#!/bin/sh\necho installing\n";
// Compared letter for letter with the text of the box, so the spelling here has to match the
// dialog's.
const char* const kFailure = "Error updating to latest installer. Plese contact Render Farm Administrator";

std::string fileText(const QString& path) { return readTestFile(path.toStdString()); }

}  // namespace

TEST_F(UpdateTest, AnHttpsInstallerWithTheFarmsDigestStartsAndRecordsItsStamp) {
  // The stored stamp has to differ from the one in the sign-in answer: stamp-1 here against
  // stamp-2 there is what makes the update button show.
  storeStamp("stamp-1");
  signInWithStamp("https-artist", "stamp-2");
  EXPECT_TRUE(window()->updateButton()->isVisibleTo(window()));
  https().serve("/kestrin-5.03.run", kInstaller);
  const std::string source = https().url("/kestrin-5.03.run");
  // The installer comes from the HTTPS server but its digest from the farm's files, under the
  // installer's full address plus ".sha256". The text has the digest first and then a file name;
  // other tests serve the bare digest, and both forms are accepted.
  serveFile(source + ".sha256", sha256(kInstaller) + "  kestrin-5.03.run\n");

  DialogDownloadKSN dialog("Downloading update.", QString::fromStdString(source), window());
  dialog.show();
  ASSERT_EVENTUALLY_QT(!starts.empty());
  EXPECT_EQ(dialog.progressBar()->value(), 100);
  saveScreenshot(&dialog);
  // Each entry in `starts` is the program followed by its arguments, so a list of one element also
  // shows that the installer is started without arguments.
  EXPECT_EQ(starts[0], QStringList{dialog.installerPath()});
  EXPECT_TRUE(dialog.installerPath().startsWith(shellInstallerFolder() + "/"));
  EXPECT_EQ(fileText(dialog.installerPath()), kInstaller);
  struct stat folder {};
  ASSERT_EQ(stat(shellInstallerFolder().toUtf8().constData(), &folder), 0);
  // The mask drops the file type bits and leaves the permissions: the owner has full access to the
  // folder and nobody else has any.
  EXPECT_EQ(folder.st_mode & 0777, 0700u);
  EXPECT_EQ(storedStamp(), "stamp-2");
  // The fixture counts the end of the process instead of carrying it out, so the test can go on
  // and look at the state afterwards.
  EXPECT_EQ(processEnds, 1);
  EXPECT_TRUE(boxes.empty());
}

TEST_F(UpdateTest, AnInstallerWithoutItsMatchingDigestNeverStarts) {
  storeStamp("stamp-1");
  signInWithStamp("failing-artist", "stamp-2");
  https().serve("/good.run", kInstaller);
  struct Case {
    const char* name;
    std::string source;
    std::string digest;  // served at source + ".sha256"; empty: none
  };
  const std::string good = https().url("/good.run");
  std::string plain = good;
  // Replaces the five letters of "https" with "http", so host, port and path stay the same and the
  // scheme is the only difference.
  plain.replace(0, 5, "http");
  // Each case breaks one thing. The plain http and missing file cases have the right digest on the
  // farm, so a good digest alone is not enough. The text of 64 letters z has the length of a
  // SHA-256 digest in hex but is not hex.
  const std::vector<Case> cases = {
      {"wrong digest", good, sha256("something else")},
      {"no digest", good, ""},
      {"digest not hex", good, std::string(64, 'z')},
      {"plain http", plain, sha256(kInstaller)},
      {"not found", https().url("/missing.run"), sha256(kInstaller)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The wait below ends on the first box, so a box left from the previous case would end it at
    // once.
    boxes.clear();
    service().with([&](TestFarmServiceState& state) {
      state.files.clear();
      // An empty digest leaves the file off the farm altogether, which differs from serving an
      // empty file.
      if (!c.digest.empty()) state.files[c.source + ".sha256"] = c.digest;
      return 0;
    });
    DialogDownloadKSN dialog("Downloading update.", QString::fromStdString(c.source), window());
    dialog.show();
    ASSERT_EVENTUALLY_QT(!boxes.empty());
    saveScreenshot(&dialog, c.name);
    EXPECT_EQ(boxes[0].text, kFailure);
    EXPECT_EQ(boxes[0].title, dialog.windowTitle());
    // A failure leaves the dialog open under its message, so each case closes it with reject().
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(starts.empty());
    EXPECT_EQ(processEnds, 0);
    EXPECT_EQ(storedStamp(), "stamp-1");
    dialog.reject();
  }
}

TEST_F(UpdateTest, TheFarmsFileDownloadRoadStartsOrQuietlyStays) {
  storeStamp("stamp-1");
  signInWithStamp("farm-road-artist", "stamp-2");
  // With the escapes resolved this is a network path starting with two backslashes. It is not an
  // HTTPS address, so the dialog asks the farm for the file by message.
  const std::string source = "\\\\farm\\installers\\kestrin-5.03.run";

  // Not on the farm: nothing is shown, the dialog stays with its bar hidden.
  {
    DialogDownloadKSN dialog("Downloading update.", QString::fromStdString(source), window());
    dialog.show();
    // Exactly one download request is expected, as the run ends after the first file the farm does
    // not have.
    ASSERT_EVENTUALLY_QT(farm().receivedCount(TARVELON_MSG_TYPE_CLOUD_DOWNLOAD_FILE) == 1 &&
                         !dialog.downloadRunning());
    QTest::qWait(0);
    saveScreenshot(&dialog, "missing");
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_FALSE(dialog.progressBar()->isVisible());
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(starts.empty());
    dialog.reject();
  }
  // Now the farm holds both the installer and its digest, and the same source that failed above
  // starts.
  serveFile(source, kInstaller);
  serveFile(source + ".sha256", sha256(kInstaller));
  DialogDownloadKSN dialog("Downloading update.", QString::fromStdString(source), window());
  dialog.show();
  ASSERT_EVENTUALLY_QT(!starts.empty());
  saveScreenshot(&dialog, "started");
  EXPECT_EQ(starts[0], QStringList{dialog.installerPath()});
  EXPECT_EQ(fileText(dialog.installerPath()), kInstaller);
  EXPECT_EQ(storedStamp(), "stamp-2");
  EXPECT_TRUE(boxes.empty());
}

// The installer and its matching digest are the same in both places, so the folder alone decides
// whether the file starts directly.
TEST_F(UpdateTest, OnlyAnInstallerInThePrivateFolderStartsWithoutADownload) {
  signInWithStamp("local-artist", "stamp-2");
  const QString inside = shellInstallerFolder() + "/kestrin-local.run";
  ASSERT_TRUE(writeTestFile(inside.toStdString(), kInstaller));
  // Even for a local installer the digest is served by the farm, under the local path plus
  // ".sha256".
  serveFile(inside.toStdString() + ".sha256", sha256(kInstaller));
  TempDir elsewhere;
  const std::string outside = elsewhere.file("kestrin-local.run");
  ASSERT_TRUE(writeTestFile(outside, kInstaller));
  serveFile(outside + ".sha256", sha256(kInstaller));

  {
    // Any other local file is a path for the farm's download, which has none.
    DialogDownloadKSN dialog("Installing.", QString::fromStdString(outside), window());
    ASSERT_EVENTUALLY_QT(!dialog.downloadRunning() &&
                         farm().receivedCount(TARVELON_MSG_TYPE_CLOUD_DOWNLOAD_FILE) == 1);
    EXPECT_TRUE(starts.empty());
  }
  DialogDownloadKSN dialog("Installing.", inside, window());
  // Checked without a wait or a show(): the constructor itself has started the installer by the
  // time it returns.
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_EQ(starts[0], QStringList{inside});
  EXPECT_EQ(dialog.progressBar()->value(), 100);
  EXPECT_EQ(storedStamp(), "stamp-2");
}

TEST_F(UpdateTest, TheUpdateButtonAsksFirstAndNoChangesNothing) {
  storeStamp("stamp-1");
  signInWithStamp("button-artist", "stamp-2");
  // The server has no such file, so answering Yes opens the download dialog and then ends in the
  // failure box, with nothing started.
  g_updateUrl = QString::fromStdString(https().url("/absent.run"));
  QPushButton* button = window()->updateButton();
  ASSERT_TRUE(button->isVisibleTo(window()));

  boxAnswer = QMessageBox::No;
  button->click();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].title, "Software update");
  EXPECT_EQ(boxes[0].text, "Proceed to update to a new version ?");
  EXPECT_TRUE(button->isVisibleTo(window()));
  EXPECT_EQ(storedStamp(), "stamp-1");
  EXPECT_EQ(farm().receivedCount(TARVELON_MSG_TYPE_CLOUD_DOWNLOAD_FILE), 0u);

  boxAnswer = QMessageBox::Yes;
  QString shownText;
  // The click does not return while the modal dialog is open, so the checks on the dialog run from
  // within driveModal.
  const bool shown = driveModal([&] { button->click(); },
                                [] { return activeModal(); },
                                [&](QWidget* dialog) {
                                  if (auto* label = dialog->findChild<QLabel*>("label")) shownText = label->text();
                                  saveScreenshot(dialog);
                                  // The three boxes are the question answered No, the question
                                  // answered Yes and the failure message. Rejecting the dialog
                                  // afterwards lets the click return.
                                  ASSERT_TRUE(waitUntilQt([&] { return boxes.size() == 3; }));
                                  static_cast<QDialog*>(dialog)->reject();
                                });
  ASSERT_TRUE(shown);
  EXPECT_EQ(shownText, "Downloading update. Installer will auto-start when download has completed...");
  EXPECT_EQ(boxes.back().text, kFailure);
  EXPECT_TRUE(starts.empty());
  EXPECT_EQ(storedStamp(), "stamp-1");
}

// The process ends here: a child process of its own.
using UpdateDeathTest = UpdateTest;

TEST_F(UpdateDeathTest, TheStartedInstallerEndsTheProcessWithCodeZero) {
  // This style runs the test binary again for the child instead of only forking, which matters
  // because the test process has other threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        storeStamp("stamp-1");
        signInWithStamp("ending-artist", "stamp-9");
        https().serve("/end.run", kInstaller);
        const std::string source = https().url("/end.run");
        serveFile(source + ".sha256", sha256(kInstaller));
        shellSetProcessEnd(nullptr);
        shellSetProcessStarter([](const QString& program, const QStringList&) {
          fprintf(stderr, "started %s stamp %s\n", QFile::exists(program) ? "installer" : "nothing",
                  storedStamp().c_str());
          return true;
        });
        DialogDownloadKSN dialog("Downloading update.", QString::fromStdString(source), window());
        dialog.exec();
        exit(5);
      },
      ::testing::ExitedWithCode(0), "started installer stamp stamp-9");
}
