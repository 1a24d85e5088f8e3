// The shell's pieces without the window: branding files, temporary folders,
// file names from server names, the splash rule and crash report names.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include <QDir>
#include <QFileInfo>

#include "halvex/container/container.h"
#include "halvex/core/settings.h"
#include "kestrin/shell/settings/branding.h"
#include "kestrin/shell/window/crash_report.h"
#include "kestrin/shell/session/shell_values.h"
#include "kestrin/shell/settings/splash.h"
#include "kestrin/shell/settings/temp_folders.h"
#include "tests/support/test_env.h"

namespace {

// An empty initializer leaves all three pointers null, as in the "no file" row of the table below.
struct Objects {
  const char* logo;        // null: object absent
  const char* background;
  const char* splash;
};

void writeBranding(const std::string& path, const Objects& o) {
  HLV_CONTAINER* c = hlvContainerCreate(8);
  hlvContainerDeclare(c, 0x70000);
  hlvContainerSet(c, 0x70000, "studio-brand");
  const std::pair<HLV_CONTAINER_OID, const char*> images[] = {
      {0x60001, o.logo}, {0x60002, o.background}, {0x60003, o.splash}};
  // Each id is declared whether or not it has a picture, but only a non-null string is stored.
  // strlen() leaves out the closing zero, so the bytes read back later equal the string itself.
  for (auto [oid, bytes] : images) {
    hlvContainerDeclare(c, oid);
    if (bytes) hlvContainerBinarySet(c, oid, bytes, strlen(bytes));
  }
  // gtest's ASSERT macros return from the current function and therefore need one returning void.
  // A failure here ends this helper, not the test that called it.
  ASSERT_EQ(hlvContainerFileSave(c, path.c_str()), 1);
  hlvContainerFree(c);
}

class Branding : public HomeTest {
 protected:
  // The base SetUp() runs first because home() is used right after it. The farm name set here
  // selects the file ksn_graphics_farm-7.dat that the tests write.
  void SetUp() override {
    HomeTest::SetUp();
    g_settingsFolder = QString::fromStdString(home());
    g_lastRenderServiceConnect = "farm-7";
  }
  // This is where shellApplyBranding() puts a picture it takes from the farm's file, one fixed
  // name per kind whatever the farm.
  std::string image(const char* kind) const { return home() + "/ksn_graphics_" + kind + ".dat"; }
};

}  // namespace

TEST_F(Branding, ImagesOfTheFarmsFileBecomeThePaths) {
  struct Case {
    const char* name;
    bool writeFile;
    Objects objects;
    bool logo, background, splash;  // the path points at the written file
  } cases[] = {
      {"no file", false, {}, false, false, false},
      {"all three", true, {"LOGO", "BACK", "SPLASH"}, true, true, true},
      {"logo only", true, {"LOGO", nullptr, nullptr}, true, false, false},
      {"no logo", true, {nullptr, "BACK", nullptr}, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // An old logo from an earlier farm: a file without a logo removes it.
    writeTestFile(image("logo"), "OLD");
    // Rows share one home folder, so the previous row's farm file is removed first. A missing file
    // only makes remove() return false.
    QFile::remove(QString::fromStdString(home() + "/ksn_graphics_farm-7.dat"));
    if (c.writeFile) writeBranding(home() + "/ksn_graphics_farm-7.dat", c.objects);
    shellApplyBranding();
    // Without a picture the logo falls back to the built-in one, while the background and the
    // splash paths become empty.
    EXPECT_EQ(g_clientLogoPath, c.logo ? QString::fromStdString(image("logo")) : QString(kBuiltInLogo));
    EXPECT_EQ(g_backgroundImagePath, c.background ? QString::fromStdString(image("background")) : QString());
    EXPECT_EQ(g_splashImagePath, c.splash ? QString::fromStdString(image("splash")) : QString());
    // With no farm file the old logo stays on disk as "OLD", although the path already names the
    // built-in one. With a farm file lacking a logo the old one is deleted, and reading it gives
    // "".
    std::string expectedLogo = c.logo ? c.objects.logo : (c.writeFile ? "" : "OLD");
    EXPECT_EQ(readTestFile(image("logo")), expectedLogo);
    // An empty file would also read as "", so its absence is checked separately.
    if (c.writeFile && !c.objects.logo) {
      EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(image("logo"))));
    }
    // The splash is not reset between rows: the one written by "all three" must be gone again in
    // "logo only".
    EXPECT_EQ(readTestFile(image("splash")), c.splash ? c.objects.splash : "");
  }
  // The last row's farm file is still in place, and the identity is the string stored under
  // 0x70000.
  EXPECT_EQ(brandingIdentity(), "studio-brand");
}

TEST_F(Branding, FarmIdsNeverLeaveTheSettingsFolder) {
  struct Case {
    const char* farm;
    const char* component;
  } cases[] = {
      {"farm-7", "farm-7"},      {"../../etc/x", "____etc_x"}, {"a\\b", "a_b"},
      {"..", "_"},               {"", "_"},                  {"line\nfeed", "line_feed"},
      {"/abs", "_abs"},          {"v1.2", "v1.2"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(shellSafeFileComponent(QString::fromUtf8(c.farm)), c.component) << c.farm;
    g_lastRenderServiceConnect = QString::fromUtf8(c.farm);
    QString path = brandingFilePath();
    // A separator surviving in the name would move the file into another folder, which comparing
    // the parent folder reveals.
    EXPECT_EQ(QFileInfo(path).absolutePath(), g_settingsFolder) << c.farm;
  }
}

class TempFolders : public HomeTest {};

TEST_F(TempFolders, OnlyAMarkedFolderOfTheClientIsEmptied) {
  TempDir outside;
  writeTestFile(outside.file("keep.txt"), "user data");
  const QString ours = QString::fromStdString(home() + "/tmp");
  ASSERT_TRUE(shellTempFolderPrepare(ours, true));
  const std::string o = ours.toStdString();
  mkdir((o + "/nested").c_str(), 0700);
  mkdir((o + "/nested/deeper").c_str(), 0700);
  writeTestFile(o + "/a.txt", "a");
  writeTestFile(o + "/nested/deeper/b.txt", "b");
  // A link inside is removed, never followed.
  ASSERT_EQ(symlink(outside.path().c_str(), (o + "/link").c_str()), 0);
  // The count covers files, folders and the link: a.txt, nested, deeper, b.txt and link make 5.
  // The marker is neither removed nor counted.
  EXPECT_EQ(shellTempFolderEmpty(ours), 5);
  // The marker has to survive, since a folder without it would be refused the next time.
  EXPECT_EQ(QDir(ours).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
            QStringList{kShellTempMarker});
  EXPECT_EQ(readTestFile(outside.file("keep.txt")), "user data");

  // A folder that existed unmarked (a user's setting) is never emptied.
  EXPECT_FALSE(shellTempFolderPrepare(QString::fromStdString(outside.path()), false));
  // -1 means refused, as distinct from 0 for a folder with nothing to remove.
  EXPECT_EQ(shellTempFolderEmpty(QString::fromStdString(outside.path())), -1);
  EXPECT_EQ(readTestFile(outside.file("keep.txt")), "user data");
  // Nor the base folder, HOME or "/", even when marked or claimed as ours.
  for (const QString& refused : {QString::fromStdString(home()), QDir::homePath(), QString("/")}) {
    EXPECT_FALSE(shellTempFolderPrepare(refused, true)) << refused.toStdString();
    EXPECT_EQ(shellTempFolderEmpty(refused), -1) << refused.toStdString();
  }
  // With the marker now present, only the rule about the location can still refuse the base
  // folder.
  writeTestFile(home() + "/" + kShellTempMarker, "");
  EXPECT_EQ(shellTempFolderEmpty(QString::fromStdString(home())), -1);
  // A missing folder the client names is made and marked.
  EXPECT_TRUE(shellTempFolderPrepare(QString::fromStdString(outside.file("new/tmp")), false));
}

TEST(ShellRules, SplashOnlyWithAPictureAndWithoutTheNoSplashBit) {
  // The three checks vary one thing at a time: 0x20 with a picture shows the splash, adding 0x40
  // turns it off, and so does an empty path.
  EXPECT_TRUE(shellSplashWanted(0x20, "/s.dat"));
  EXPECT_FALSE(shellSplashWanted(0x20 | 0x40, "/s.dat"));
  EXPECT_FALSE(shellSplashWanted(0x20, ""));
}

TEST(ShellRules, CrashReportNamedByLocalTime) {
  // Month and day count from 1, and all fields but the year are padded to two digits, so 4:05:06
  // becomes "040506" and names sort by time.
  EXPECT_EQ(shellCrashReportName(2024, 1, 31, 23, 59, 59), "CrashDump_20240131_235959.dmp");
  EXPECT_EQ(shellCrashReportName(2026, 12, 3, 4, 5, 6), "CrashDump_20261203_040506.dmp");
}
