// The real kestrin binary: a fresh start's registry values and folders, the
// clean and unclean ends, the single-instance lock and crash reports.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <QDateTime>
#include <QDir>

#include "tests/kestrin/process/kestrin_process.h"
#include "tests/support/wait.h"

namespace {

bool startedUp(const KestrinHome& home, const KestrinProcess& run) {
  return home.word("PreviousPid") == run.pid();
}

// Starts the client, waits until it has counted its start, then quits it as
// a desktop session does (SIGTERM) or kills it.
void runOnce(KestrinHome& home, int64_t countedStart, int endSignal, int* exitCode) {
  KestrinProcess run(home);
  ASSERT_GT(run.pid(), 0);
  ASSERT_EVENTUALLY((startedUp(home, run) && home.word("GracefulShutdownCount") == countedStart) ||
                    run.ended());
  ASSERT_FALSE(run.ended()) << "exit " << run.exitCode();
  run.signal(endSignal);
  ASSERT_TRUE(run.waitForEnd());
  *exitCode = run.exitCode();
}

}  // namespace

TEST(KestrinStart, FreshStoreGetsItsValuesAndACleanQuitEndsAtZero) {
  KestrinHome home;
  int code = -1;
  {
    KestrinProcess run(home);
    // The start is counted after the other values are written.
    ASSERT_EVENTUALLY((startedUp(home, run) && home.word("GracefulShutdownCount") == 1) || run.ended());
    ASSERT_FALSE(run.ended()) << "exit " << run.exitCode();
    EXPECT_EQ(home.text("FirstStartupInstance"), "Done");
    EXPECT_EQ(home.text("ConfigPath2"), home.base() + "/config");
    EXPECT_EQ(home.text("KsnTempFolder2"), home.base() + "/tmp");
    EXPECT_EQ(home.text("CalcRegVersion"), "5.02");
    EXPECT_EQ(home.word("GracefulShutdownCount"), 1);
    for (const char* folder : {"tmp", "settings", "config", "sync", "projects", "log", "locale"})
      EXPECT_TRUE(QDir(QString::fromStdString(home.base() + "/" + folder)).exists()) << folder;
    run.signal(SIGTERM);
    ASSERT_TRUE(run.waitForEnd());
    code = run.exitCode();
  }
  EXPECT_EQ(code, 0);
  EXPECT_EQ(home.word("GracefulShutdownCount"), 0);
}

TEST(KestrinStart, ShutdownCountFollowsVersionAndUncleanEnds) {
  struct Case {
    const char* storedVersion;
    int endSignal;
    int64_t counted;   // GracefulShutdownCount while it runs
    int64_t expected;  // and after the run
  } cases[] = {
      {"5.02", SIGKILL, 5, 5},  // one more start without a clean end
      {"5.02", SIGTERM, 5, 4},  // a clean end gives the start back
      {"5.01", SIGKILL, 1, 1},  // another version starts counting anew
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.storedVersion) + " signal " + std::to_string(c.endSignal));
    KestrinHome home;
    home.setText("CalcRegVersion", c.storedVersion);
    home.setWord("GracefulShutdownCount", 4);
    int code = -1;
    runOnce(home, c.counted, c.endSignal, &code);
    EXPECT_EQ(code, c.endSignal == SIGTERM ? 0 : 128 + SIGKILL);
    EXPECT_EQ(home.word("GracefulShutdownCount"), c.expected);
    EXPECT_EQ(home.text("CalcRegVersion"), "5.02");
  }
}

TEST(KestrinStart, StartEmptiesOnlyTheTemporaryFolderItMarked) {
  struct Case {
    const char* name;
    bool storeHome;  // KsnTempFolder2 names the user's home folder
  } cases[] = {{"own tmp folder", false}, {"home folder as temp folder", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KestrinHome home;
    const std::string folder = c.storeHome ? home.userHome() : home.base() + "/tmp";
    if (c.storeHome) home.setText("KsnTempFolder2", folder);
    // A first run makes and marks its own folder; the file comes after it.
    int code = -1;
    runOnce(home, 1, SIGTERM, &code);
    ASSERT_TRUE(writeTestFile(folder + "/left-over.txt", "from the last run"));
    runOnce(home, 1, SIGTERM, &code);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(readTestFile(folder + "/left-over.txt"), c.storeHome ? "from the last run" : "");
    EXPECT_EQ(home.text("KsnTempFolder2"), folder);
  }
}

TEST(KestrinStart, SecondInstanceEndsAtZeroAndAKilledOwnerDoesNotBlock) {
  KestrinHome home;
  KestrinProcess first(home);
  ASSERT_EVENTUALLY(startedUp(home, first) || first.ended());
  {
    KestrinProcess second(home);
    ASSERT_TRUE(second.waitForEnd());
    EXPECT_EQ(second.exitCode(), 0);
  }
  // The second start ended before application start-up.
  EXPECT_EQ(home.word("PreviousPid"), first.pid());
  EXPECT_FALSE(first.ended());
  // The first serves the activation request once its tray server is up;
  // signed out it answers "no connection" and stays as it is.
  EXPECT_EVENTUALLY(home.trayStatus(3) == 3u);
  EXPECT_FALSE(first.ended());

  first.signal(SIGKILL);
  ASSERT_TRUE(first.waitForEnd());
  KestrinProcess third(home);
  ASSERT_EVENTUALLY(startedUp(home, third) || third.ended());
  EXPECT_FALSE(third.ended()) << "exit " << third.exitCode();
  third.signal(SIGTERM);
  ASSERT_TRUE(third.waitForEnd());
  EXPECT_EQ(third.exitCode(), 0);
}

namespace {

const char* const kCrashBox =
    "Application Crash\tThe application has crashed. A dump file has been created in the application "
    "folder.\\nPlease restart this application.\n";

QStringList crashReports(const KestrinHome& home) {
  return QDir(QString::fromStdString(home.base() + "/log")).entryList({"CrashDump_*.dmp"}, QDir::Files);
}

}  // namespace

TEST(KestrinCrash, FatalSignalWritesAPrivateReportAndShowsTheBox) {
  KestrinHome home;
  KestrinProcess run(home);
  ASSERT_EVENTUALLY(startedUp(home, run) || run.ended());
  ASSERT_FALSE(run.ended());
  // Whole seconds around the crash: the report is named by local time.
  QDateTime before = QDateTime::currentDateTime().addSecs(-1);
  run.signal(SIGSEGV);
  ASSERT_TRUE(run.waitForEnd());
  QDateTime after = QDateTime::currentDateTime().addSecs(1);
  EXPECT_NE(run.exitCode(), 0);
  ASSERT_EVENTUALLY(home.boxRecord() == kCrashBox);

  QStringList reports = crashReports(home);
  ASSERT_EQ(reports.size(), 1);
  QDateTime named = QDateTime::fromString(reports[0].mid(10, 15), "yyyyMMdd_HHmmss");
  EXPECT_TRUE(named >= before.addMSecs(-before.time().msec()) && named <= after) << reports[0].toStdString();
  struct stat info;
  std::string path = home.base() + "/log/" + reports[0].toStdString();
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  std::string report = readTestFile(path);
  EXPECT_NE(report.find("signal 11"), std::string::npos) << report;
  EXPECT_NE(report.find("Backtrace:"), std::string::npos);
  EXPECT_TRUE(waitForLeftChildren());
}

TEST(KestrinCrash, UnwritableLogFolderStillShowsTheBox) {
  KestrinHome home;
  // A file where the log folder belongs: no report can be created there,
  // even for a process that may write everywhere.
  ASSERT_TRUE(writeTestFile(home.base() + "/log", "not a folder"));
  KestrinProcess run(home);
  ASSERT_EVENTUALLY(startedUp(home, run) || run.ended());
  ASSERT_FALSE(run.ended());
  run.signal(SIGABRT);
  ASSERT_TRUE(run.waitForEnd());
  ASSERT_EVENTUALLY(home.boxRecord() == kCrashBox);
  EXPECT_EQ(readTestFile(home.base() + "/log"), "not a folder");
  EXPECT_TRUE(waitForLeftChildren());
}
