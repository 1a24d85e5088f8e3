// The plug-in wizard and the add dialog against the loopback farm's plug-in
// list (341), its packages (457) and its record of the user's plug-ins
// (342); and the shell's ways to the wizard and to the installed list.
#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTextEdit>
#include <filesystem>
#include <fstream>

#include "cloudapi/core/cloud_api.h"
#include "halvex/container/container_list.h"
#include "halvex/core/list.h"
#include "halvex/core/settings.h"
#include "kestrin/admin/dialog_plugin_manager_add.h"
#include "kestrin/admin/dialog_plugin_manager_wizard.h"
#include "kestrin/admin/plugin_install.h"
#include "kestrin/admin/plugin_manager.h"
#include "kestrin/shell/session/shell_values.h"
#include "kestrin/shell/settings/dialog_preferences.h"
#include "kestrin/shell/tray/tray_client.h"
#include "kestrin/shell/tray/tray_server.h"
#include "kestrin/shell/window/main_window.h"
#include "kestrin/shell/window/main_window_form.h"
#include "tarvelon-ui/common/message_box.h"
#include "tarvelon-ui/table/table_model.h"
#include "tarvelon/layouts/cloud_records.h"
#include "tarvelon/layouts/requests.h"
#include "tarvelon/names/app_types.h"
#include "tarvelon/protocol/msg_types.h"
#include "tests/kestrin/admin/plugin_fixture.h"
#include "tests/support/qt/list_clicks.h"
#include "tests/support/qt/modal_driver.h"
#include "tests/support/qt/qt_wait.h"
#include "tests/support/qt/screenshot.h"

namespace fs = std::filesystem;

namespace {

// Given to the wizard and to pluginInstallRecord(); a successful installation stores it in the
// record as the application prefix.
const char* const kFarmText = "plug-in installer";
// Compared with the whole text of a box, so a change of wording in the shell makes the count of
// questions drop to zero.
const char* const kUpdateQuestion =
    "One or more job submission plugins are available for an update.\n\nOpen plugin manager?\n";

uint32_t number(HLV_CONTAINER* record, HLV_CONTAINER_OID oid) { return hlvContainerInternalGetUint(record, oid); }
std::string text(HLV_CONTAINER* record, HLV_CONTAINER_OID oid) { return hlvContainerGetText(record, oid); }

// A package with two files, a folder and a manifest that removes a file the
// previous version left.
std::string goodPackage() {
  return tarGz({{TarMember::kFile, "vantrel.py", "print('farm')"},
                {TarMember::kFolder, "vantrel_ui", ""},
                {TarMember::kFile, "vantrel_ui/panel.py", "panel"},
                {TarMember::kFile, "ksn_plugin_install.json", R"({"removeFileList": ["stale.py"]})"}});
}
// The list the farm serves beside the archive, which ends up in the installed record. It names the
// two files but neither the folder member nor the manifest, which is gone after the installation.
const char* const kGoodFileList = "vantrel.py,vantrel_ui/panel.py";

// Path of a file in the package cache. The name joins the application's display name and the
// version, so a test that uses this has to offer application 2 in version 1.1. The suffixes in use
// are .tar.gz, .filelist and .sha256.
std::string cacheEntry(const char* suffix) {
  return (pluginPackageCacheFolder() + "/Blender_1.1" + suffix).toStdString();
}

}  // namespace

// Owns the farm's list and the wizard built over it. The wizard gets the list as a plain pointer,
// so the list has to live at least as long as the wizard.
class PluginWizard : public PluginTest {
 public:
  // The wizard over the farm's records, shown (not run modally), on page 1
  // with its scan finished and its rows in the table.
  DialogPluginManagerWizard* openPaths(int rows) {
    farm_.reset(farmList());
    wizard_ = std::make_unique<DialogPluginManagerWizard>(kFarmText, farm_.get(), window());
    wizard_->show();
    // Leaving the selection page starts the scan thread. Page 1 counts as ready when that thread
    // has ended and the Back button is enabled again.
    clickButton(wizard_.get(), "pushButtonNext");
    // EXPECT rather than ASSERT, because an ASSERT cannot be used in a function that returns a
    // value.
    EXPECT_EVENTUALLY_QT(!wizard_->scanThread().isRunning() &&
                         wizard_->findChild<QPushButton*>("pushButtonBack")->isEnabled());
    // Rows are waited for separately, since the end of the thread alone does not prove that the
    // table has been filled.
    EXPECT_EVENTUALLY_QT(wizard_->model()->rowCount() == rows);
    return wizard_.get();
  }
  // The record belongs to the model, so the caller must not free it. The result is null when no
  // row has this path.
  HLV_CONTAINER* row(const std::string& path) {
    return wizard_->model()->FindContainerStr(CLOUD_KSN_LOCAL_PLUGIN_PATH, QString::fromStdString(path));
  }
  // Starts an installation of every row and waits for its end.
  void installAll() {
    // Earlier steps may already have reported plug-ins to the farm, so the wait is for one report
    // more than there were before the click.
    const size_t reports = countOf(TARVELON_MSG_TYPE_CLOUD_SET_USER_PLUGINS);
    clickButton(wizard_.get(), "pushButtonNext");
    // This ASSERT leaves the helper only, and the test itself carries on. A report is awaited even
    // when nothing could be installed, as in the test with a running application.
    ASSERT_EVENTUALLY_QT(countOf(TARVELON_MSG_TYPE_CLOUD_SET_USER_PLUGINS) > reports);
    ASSERT_EVENTUALLY_QT(!wizard_->installThread().isRunning());
  }
  // The wizard goes before the list it points to. The farm's package delay is set back to 0 so
  // that it does not slow down later tests.
  void TearDown() override {
    wizard_.reset();
    farm_.reset();
    service().with([](TestFarmServiceState& state) { state.pluginPackageDelayMs = 0; });
    PluginTest::TearDown();
  }

  hlvContainerListPtr farm_;
  std::unique_ptr<DialogPluginManagerWizard> wizard_;
};

// Follows one update from start to end: selection page, scan, installation, and then the three
// places that have to agree on version 1.1, which are the table row, the farm's record and the
// list file.
TEST_F(PluginWizard, AnOlderInstallationIsUpdatedFromTheFarmsPackage) {
  signInQuietly("plugin-update");
  const std::string folder = make("blender/startup");
  ASSERT_TRUE(writeTestFile(folder + "/stale.py", "old"));
  // Saved with status 3 and version 1.0 while the farm offers 1.1. The scan therefore has to turn
  // the status into 2, and the installation turns it back into 3.
  saveLocalPlugins({{2, "1.0", folder, 3, "stale.py"}});
  offer({{2, "1.1", "blender-key", ""}, {1, "2024.1", "maya-key", ""}});
  servePackage("blender-key", kGoodFileList, goodPackage());

  farm_.reset(farmList());
  wizard_ = std::make_unique<DialogPluginManagerWizard>(kFarmText, farm_.get(), window());
  wizard_->show();
  // Blender's plug-in is installed: its button is lit and stays so.
  const QList<QPushButton*>& buttons = wizard_->applicationButtons();
  // One button per application offered; Blender's is the first here.
  ASSERT_EQ(buttons.size(), 2);
  EXPECT_FALSE(buttons[0]->isCheckable());
  EXPECT_TRUE(buttons[1]->isCheckable());
  EXPECT_TRUE(wizard_->findChild<QPushButton*>("pushButton")->isVisible());
  saveScreenshot(wizard_.get(), "selection");

  clickButton(wizard_.get(), "pushButtonNext");
  ASSERT_EVENTUALLY_QT(wizard_->model()->rowCount() == 1 && !wizard_->scanThread().isRunning());
  EXPECT_EQ(wizard_->page(), 1);
  EXPECT_EQ(number(row(folder), CLOUD_KSN_LOCAL_PLUGIN_STATUS), 2u);
  auto* next = wizard_->findChild<QPushButton*>("pushButtonNext");
  // The button shows while a row can be installed or updated, and is hidden again once the update
  // has succeeded.
  ASSERT_EVENTUALLY_QT(next->isVisible());
  EXPECT_EQ(next->text(), "Install or update");
  EXPECT_TRUE(boxes.empty());
  saveScreenshot(wizard_.get(), "paths");

  installAll();
  // Looked up by path again after the installation instead of keeping a pointer from before it.
  HLV_CONTAINER* installed = row(folder);
  EXPECT_EQ(number(installed, CLOUD_KSN_LOCAL_PLUGIN_STATUS), 3u);
  EXPECT_EQ(text(installed, CLOUD_KSN_LOCAL_PLUGIN_VERSION), "1.1");
  EXPECT_EQ(text(installed, CLOUD_KSN_LOCAL_PLUGIN_FILE_LIST), kGoodFileList);
  EXPECT_EQ(text(installed, CLOUD_KSN_LOCAL_PLUGIN_APP_PREFIX), kFarmText);
  EXPECT_EQ(number(installed, CLOUD_KSN_LOCAL_PLUGIN_UPDATE_COUNT), 1u);
  EXPECT_EQ(number(installed, CLOUD_KSN_LOCAL_PLUGIN_FAIL_COUNT), 0u);
  EXPECT_GT(number(installed, CLOUD_KSN_LOCAL_PLUGIN_LAST_UPDATE_TIME), 0u);
  EXPECT_EQ(number(installed, CLOUD_KSN_LOCAL_PLUGIN_FLAGS) & PLUGIN_FLAG_COPIED_IN, 0u);
  EXPECT_EQ(readTestFile(folder + "/vantrel.py"), "print('farm')");
  EXPECT_EQ(readTestFile(folder + "/vantrel_ui/panel.py"), "panel");
  // The file is named both by the old record's file list and by the new package's manifest, so
  // this check does not tell which of the two removed it.
  EXPECT_FALSE(fs::exists(folder + "/stale.py"));
  EXPECT_FALSE(fs::exists(folder + "/ksn_plugin_install.json"));
  EXPECT_FALSE(next->isVisible());
  EXPECT_TRUE(boxes.empty());
  // One package fetched for one row.
  EXPECT_EQ(countOf(TARVELON_MSG_TYPE_CLOUD_KSN_PLUGIN_FOLDER), 1u);
  EXPECT_EQ(pluginManagerInstalledList(), "Blender:1.1");

  // The farm now knows the user's plug-in, as the list file does.
  std::vector<hlvContainerPtr> reports = requestsOf(TARVELON_MSG_TYPE_CLOUD_SET_USER_PLUGINS);
  ASSERT_FALSE(reports.empty());
  EXPECT_EQ(requestText(reports.back().get(), ZQV_REQUEST_TEXT), g_sessionUid.toStdString());
  hlvContainerListPtr reported(hlvContainerBinaryTableGet(reports.back().get(), ZQV_REQUEST_TABLE));
  ASSERT_EQ(hlvListCount(reported.get()), 1u);
  // Peeking leaves the record in the list, which frees it together with itself.
  EXPECT_EQ(text(static_cast<HLV_CONTAINER*>(hlvListPeekHead(reported.get())), CLOUD_KSN_LOCAL_PLUGIN_VERSION), "1.1");
  std::vector<hlvContainerPtr> saved = savedRecords();
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(text(saved[0].get(), CLOUD_KSN_LOCAL_PLUGIN_VERSION), "1.1");
}

// Calls the installation directly, without a wizard, once for each bad archive. All of them must
// end alike: one failure counted, the record still uninstalled, an empty folder, nothing outside
// it and nothing in the cache.
TEST_F(PluginWizard, AHostileOrBrokenPackageFailsAndLeavesNothingBehind) {
  signInQuietly("plugin-hostile");
  struct Case {
    const char* name;
    std::string archive;
    std::string outside;  // what must not appear
  };
  // The link case needs both members: the first would make "out" point to the outside folder, the
  // second would then write through it. The last field is empty where no particular outside path
  // is at stake.
  const std::vector<Case> cases = {
      {"not an archive", "these bytes are no tar.gz", ""},
      {"a member above the folder", tarGz({{TarMember::kFile, "../escaped.txt", "x"}}), rooted("escaped.txt")},
      {"an absolute member", tarGz({{TarMember::kFile, outside_.file("absolute.txt"), "x"}}),
       outside_.file("absolute.txt")},
      {"a link leading out", tarGz({{TarMember::kLink, "out", outside_.path()}, {TarMember::kFile, "out/planted.txt", "x"}}),
       outside_.file("planted.txt")},
      {"a device", tarGz({{TarMember::kDevice, "null", ""}}), ""},
  };
  offer({{2, "1.1", "blender-key", ""}});
  // The offer is the same for all cases, so one list serves them; the archive alone changes.
  hlvContainerListPtr farm(farmList());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    servePackage("blender-key", "null", c.archive);
    fs::remove_all(rooted("plug"));
    const std::string folder = make("plug");
    hlvContainerPtr record(localPluginRecord({2, nullptr, folder}));
    PluginInstallReport report;

    pluginInstallRecord(record.get(), farm.get(), kFarmText, report);

    EXPECT_EQ(number(record.get(), CLOUD_KSN_LOCAL_PLUGIN_FAIL_COUNT), 1u);
    EXPECT_EQ(number(record.get(), CLOUD_KSN_LOCAL_PLUGIN_STATUS), 1u);
    EXPECT_FALSE(hlvContainerIsSet(record.get(), CLOUD_KSN_LOCAL_PLUGIN_VERSION));
    // The report names application, folder and offered version, for example "Blender: <folder>
    // (version:1.1)".
    EXPECT_EQ(report.failures, QStringList{QString("Blender: %1 (version:1.1)").arg(QString::fromStdString(folder))});
    // A partly unpacked member, or the link itself, would make the folder non-empty.
    EXPECT_TRUE(fs::is_empty(folder));
    if (!c.outside.empty()) {
      // symlink_status does not follow links, so even a link with a missing target would be
      // noticed.
      EXPECT_FALSE(fs::exists(fs::symlink_status(c.outside)));
    }
    // All cases share key and version and therefore the same cache names. A broken package left
    // there could be taken for the next case's package.
    for (const char* suffix : {".tar.gz", ".filelist", ".sha256"}) EXPECT_FALSE(fs::exists(cacheEntry(suffix))) << suffix;
  }
}

// Installs the same package three times into a fresh folder and tells by the number of fetches
// whether the cache was used.
TEST_F(PluginWizard, OnlyAPackageTheCacheRecordedIsUsedAgain) {
  signInQuietly("plugin-cache");
  offer({{2, "1.1", "blender-key", ""}});
  servePackage("blender-key", kGoodFileList, goodPackage());
  hlvContainerListPtr farm(farmList());
  // Something else put an archive where the package would be cached.
  fs::create_directories(pluginPackageCacheFolder().toStdString());
  // An archive alone, without the .filelist and .sha256 files that accompany a package the cache
  // has recorded.
  ASSERT_TRUE(writeTestFile(cacheEntry(".tar.gz"), tarGz({{TarMember::kFile, "planted.py", "x"}})));
  struct Step {
    const char* name;
    std::function<void()> before;
    size_t fetches;
  };
  // The fetch counts are running totals: the first step fetches, the second adds nothing and the
  // third fetches again. The steps build on each other, so their order matters.
  const std::vector<Step> steps = {
      {"a planted archive is fetched again", [] {}, 1},
      {"the recorded package is used again", [] {}, 1},
      {"a changed package is fetched again",
       [] { ASSERT_TRUE(writeTestFile(cacheEntry(".tar.gz"), tarGz({{TarMember::kFile, "planted.py", "x"}}))); }, 2},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    step.before();
    fs::remove_all(rooted("plug"));
    const std::string folder = make("plug");
    hlvContainerPtr record(localPluginRecord({2, nullptr, folder}));
    PluginInstallReport report;
    pluginInstallRecord(record.get(), farm.get(), kFarmText, report);
    EXPECT_EQ(number(record.get(), CLOUD_KSN_LOCAL_PLUGIN_STATUS), 3u);
    // The count covers the whole test, not this step.
    EXPECT_EQ(countOf(TARVELON_MSG_TYPE_CLOUD_KSN_PLUGIN_FOLDER), step.fetches);
    EXPECT_TRUE(fs::exists(folder + "/vantrel.py"));
    // Had the planted archive been unpacked, this file would be here in place of vantrel.py.
    EXPECT_FALSE(fs::exists(folder + "/planted.py"));
  }
  // owner_all is mode 0700. The test made the folder itself with the default mode, so the cache
  // code has to narrow an existing folder too and not just one it creates.
  const auto mode = fs::status(pluginPackageCacheFolder().toStdString()).permissions();
  EXPECT_EQ(mode & fs::perms::all, fs::perms::owner_all);
}

TEST_F(PluginWizard, ARunningApplicationIsNamedOnceAndItsRecordsWait) {
  signInQuietly("plugin-running");
  // The test program serves as the running application, since its own process is certain to exist.
  // The last part of its path is the name to look for.
  const std::string program = QCoreApplication::applicationFilePath().section('/', -1).toStdString();
  const std::string first = make("one"), second = make("two");
  // Two rows of one application, which must still lead to a single box with the program named
  // once.
  saveLocalPlugins({{2, nullptr, first}, {2, nullptr, second}});
  // The executables are separated by commas. The first is not running and must not appear in the
  // box.
  offer({{2, "1.1", "blender-key", "no-such-program.exe," + program}});
  servePackage("blender-key", kGoodFileList, goodPackage());
  openPaths(2);

  installAll();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, QString("\nOne or more application plugins could not be installed.\n\n Please close the "
                                   "following application(s):\n\n%1\n\n")
                               .arg(QString::fromStdString(program)));
  EXPECT_EQ(number(row(first), CLOUD_KSN_LOCAL_PLUGIN_STATUS), 1u);
  // The check for running programs comes before the download, so no package is requested.
  EXPECT_EQ(countOf(TARVELON_MSG_TYPE_CLOUD_KSN_PLUGIN_FOLDER), 0u);
}

TEST_F(PluginWizard, ClosingIsRefusedWhileAnInstallationRuns) {
  signInQuietly("plugin-closing");
  const std::string folder = make("plug");
  saveLocalPlugins({{2, nullptr, folder}});
  offer({{2, "1.1", "blender-key", ""}});
  servePackage("blender-key", kGoodFileList, goodPackage());
  // The farm holds the package back for three seconds, which keeps the installation thread busy
  // during both attempts to close.
  service().with([](TestFarmServiceState& state) { state.pluginPackageDelayMs = 3000; });
  openPaths(1);

  // installAll() would wait for the end, whereas this test has to act while the thread is still
  // running.
  clickButton(wizard_.get(), "pushButtonNext");
  ASSERT_TRUE(wizard_->installThread().isRunning());
  // The close request and the Escape key reach a dialog by different ways (closeEvent and reject),
  // so both are tried.
  wizard_->close();
  QTest::keyClick(wizard_.get(), Qt::Key_Escape);
  EXPECT_TRUE(wizard_->isVisible());
  // At least one box, since both attempts may have raised one.
  ASSERT_GE(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Plugin install is still running. Please wait for it to complete before closing.");
  saveScreenshot(wizard_.get(), "installing");

  // The status is awaited along with the thread, so the row must have been brought up to date
  // before the wizard is closed.
  ASSERT_EVENTUALLY_QT(!wizard_->installThread().isRunning() &&
                       number(row(folder), CLOUD_KSN_LOCAL_PLUGIN_STATUS) == 3u);
  wizard_->close();
  EXPECT_FALSE(wizard_->isVisible());
  // With nothing left to install the next button is gone; the menu's
  // install finds nothing either.
  wizard_->tableView()->selectAll();
  wizard_->MenuEvent(kPluginMenuInstall);
  // The boxes from the refused closing are still in the vector, hence the last one is compared.
  EXPECT_EQ(boxes.back().text, "\nNothing to install or update!!!\n");
}

// Adds four paths by hand, one after another, to a wizard that starts with one row. Apply may
// close the dialog without adding a row: the duplicate is accepted by the dialog and then turned
// down with a box.
TEST_F(PluginWizard, AManualAddTakesANewExistingFolderOnce) {
  signInQuietly("plugin-manual");
  const std::string folder = make("plug/Startup");
  saveLocalPlugins({{2, nullptr, folder}});
  offer({{2, "1.1", "blender-key", ""}});
  openPaths(1);
  const std::string added = make("mine/houdini20.5/packages");
  // The same folder in another case: one folder on the user's systems.
  const std::string otherCase = make("plug/startup");
  const std::string aFile = rooted("plug/readme.txt");
  // The stream is a temporary, so the file is written and closed by the end of this statement.
  std::ofstream(aFile) << "not a folder";
  struct Case {
    const char* name;
    std::string typed;
    bool accepted;
    int rows;
    QString box;
  };
  // The row counts carry over from case to case: 1, 1, 1 and then 2. A missing folder keeps the
  // dialog open without a box, while a file keeps it open with one.
  const std::vector<Case> cases = {
      {"a row's path in another case", otherCase, true, 1,
       "Application path already exists!"},
      {"a folder that does not exist", rooted("missing"), false, 1, ""},
      {"an existing file, which holds no plug-ins", aFile, false, 1, QString("Not a folder: ") + QString::fromStdString(aFile)},
      {"a new folder, with blanks around it", "  " + added + " ", true, 2, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    boxes.clear();
    bool stayedOpen = false;
    // Three parts: the click that opens the modal dialog, the test that recognises it, and the
    // actions carried out on it while the click is still waiting.
    ASSERT_TRUE(driveModal([&] { clickButton(wizard_.get(), "pushButtonAddManual"); },
                           [] { return qobject_cast<DialogPluginManagerAdd*>(activeModal()); },
                           [&](QWidget* dialog) {
                             dialog->findChild<QLineEdit*>("lineEditPath")->setText(QString::fromStdString(c.typed));
                             clickButton(dialog, "pushButtonApply");
                             // Read before Cancel is pressed, because afterwards the dialog is
                             // closed either way. Without Cancel a refused path would leave the
                             // click above waiting.
                             stayedOpen = dialog->isVisible();
                             if (stayedOpen) clickButton(dialog, "pushButtonCancel");
                           }));
    EXPECT_EQ(stayedOpen, !c.accepted);
    EXPECT_EQ(wizard_->model()->rowCount(), c.rows);
    EXPECT_EQ(boxes.empty() ? QString() : boxes[0].text, c.box);
  }
  // Found under the path without the blanks, which shows that they were trimmed before the record
  // was made.
  HLV_CONTAINER* record = row(added);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(number(record, CLOUD_KSN_LOCAL_PLUGIN_TEMPLATE), 2u);
  EXPECT_EQ(number(record, CLOUD_KSN_LOCAL_PLUGIN_STATUS), 1u);
}

// Two applications are installed and one is removed through the menu. Afterwards disk, table, list
// file and farm must all reflect it, while the other record stays.
TEST_F(PluginWizard, RemovalDeletesTheFilesAndTheRowAndTellsTheFarm) {
  signInQuietly("plugin-remove");
  const std::string kept = make("kept"), removed = make("removed");
  ASSERT_TRUE(writeTestFile(removed + "/vantrel.py", "x"));
  saveLocalPlugins({{2, "1.1", kept, 3}, {17, "1.1", removed, 3, "vantrel.py"}});
  offer({{2, "1.1", "blender-key", ""}, {17, "1.1", "cinema-key", ""}});
  openPaths(2);
  // Only the uninstall question is answered with Yes.
  uiSetMessageBoxHook([this](QMessageBox::Icon icon, QWidget*, const QString& title, const QString& text,
                             QMessageBox::StandardButtons) {
    // This hook takes over the recording of boxes as well as the answers.
    boxes.push_back({icon, title, text});
    return text == "Uninstall selected plugins ?\n" ? QMessageBox::Yes : QMessageBox::No;
  });
  const size_t reports = countOf(TARVELON_MSG_TYPE_CLOUD_SET_USER_PLUGINS);
  // The last row is expected to be the one to remove; the two ASSERTs below confirm it before
  // anything is deleted.
  wizard_->tableView()->selectRow(wizard_->model()->rowCount() - 1);
  ASSERT_EQ(wizard_->model()->GetSelectedContainers().size(), 1);
  ASSERT_EQ(wizard_->model()->GetSelectedContainers()[0], row(removed));

  wizard_->MenuEvent(kPluginMenuRemove);

  EXPECT_EQ(wizard_->model()->rowCount(), 1);
  EXPECT_EQ(row(removed), nullptr);
  EXPECT_FALSE(fs::exists(removed + "/vantrel.py"));
  // The plug-in folder itself stays, even though its one file is gone.
  EXPECT_TRUE(fs::exists(removed));
  EXPECT_GT(countOf(TARVELON_MSG_TYPE_CLOUD_SET_USER_PLUGINS), reports);
  std::vector<hlvContainerPtr> saved = savedRecords();
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(text(saved[0].get(), CLOUD_KSN_LOCAL_PLUGIN_PATH), kept);
  // The flag of the removed application stays until the client restarts.
  EXPECT_TRUE(pluginManagerInstalledFlag(17));
}

// Needs no farm and no sign-in, as the dialog works from the ids it is given.
TEST(PluginAddDialog, OffersTheGivenApplicationsWithTheirHints) {
  DialogPluginManagerAdd dialog({1, 33}, nullptr);
  dialog.show();
  auto* templates = dialog.findChild<QComboBox*>("comboBoxTemplates");
  auto* hint = dialog.findChild<QGroupBox*>("groupBoxHint");
  ASSERT_EQ(templates->count(), 2);
  EXPECT_EQ(templates->itemText(0), "Autodesk Maya");
  EXPECT_EQ(templates->itemText(1), "Houdini");
  EXPECT_EQ(dialog.chosenApplicationId(), 1u);
  // Maya has no hint, so the box is hidden until Houdini is chosen.
  EXPECT_FALSE(hint->isVisible());
  templates->setCurrentIndex(1);
  EXPECT_EQ(dialog.chosenApplicationId(), 33u);
  EXPECT_TRUE(hint->isVisible());
  EXPECT_TRUE(dialog.findChild<QTextEdit*>("textEditHint")->toPlainText().contains("houdini20.5\\packages"));
  EXPECT_EQ(dialog.width(), 600);
  saveScreenshot(&dialog);

  // An empty list of ids means all the applications the dialog knows, 39 here, instead of none.
  DialogPluginManagerAdd every({}, nullptr);
  every.show();
  templates = every.findChild<QComboBox*>("comboBoxTemplates");
  ASSERT_EQ(templates->count(), 39);
  EXPECT_EQ(templates->itemText(0), "Blender");
  // The item data carries the application id, which differs from the row: row 38 holds id 40.
  EXPECT_EQ(templates->itemData(38).toUInt(), 40u);
  EXPECT_TRUE(every.findChild<QGroupBox*>("groupBoxHint")->isVisible());
  saveScreenshot(&every, "every");
}

class PluginShell : public PluginTest {};

TEST_F(PluginShell, ThePluginsEntryAndThePreferencesButtonOpenTheWizard) {
  signInQuietly("plugin-shell");
  offer({{2, "1.1", "blender-key", ""}});
  std::vector<QString> titles;
  // Any other modal dialog gives null here, so closeIt acts on the wizard alone.
  const auto wizardShown = [] { return qobject_cast<DialogPluginManagerWizard*>(activeModal()); };
  // Closing the wizard ends its modal loop. The growing number of titles is what the openers below
  // wait for, and it also numbers the screenshots.
  const auto closeIt = [&](QWidget* wizard) {
    titles.push_back(wizard->windowTitle());
    saveScreenshot(wizard, QString("opened_%1").arg(titles.size()));
    wizard->close();
  };
  QAction* plugins = window()->form()->actionPlugins;
  EXPECT_TRUE(plugins->isEnabled());
  ASSERT_TRUE(driveModal(
      [&] {
        plugins->trigger();
        // Keeps events running until the wizard has been seen and closed, even if the trigger
        // returns before it opens.
        waitUntilQt([&] { return titles.size() == 1; });
      },
      wizardShown, closeIt));

  DialogPreferences preferences(window());
  auto* button = preferences.findChild<QPushButton*>("pushButtonPlugins");
  ASSERT_TRUE(button->isEnabled());
  ASSERT_TRUE(driveModal(
      [&] {
        QTest::mouseClick(button, Qt::LeftButton);
        // The count is 2 because the title from the menu entry is already in the vector.
        waitUntilQt([&] { return titles.size() == 2; });
      },
      wizardShown, closeIt));
  EXPECT_EQ(titles, (std::vector<QString>{"3D Application Plugin Wizard", "3D Application Plugin Wizard"}));
}

TEST_F(PluginShell, TheSignInCheckAsksOnceAndTheTrayReadsTheInstalledList) {
  saveLocalPlugins({{2, "1.0", make("plug")}});
  // Offered before the sign-in, unlike in signInQuietly(), so that the sign-in's own check finds
  // 1.1 against the installed 1.0 and asks.
  offer({{2, "1.1", "blender-key", ""}});
  AdminAccount account;
  account.flags = kPluginsAllowedFlag;
  signInAs("plugin-question", account);
  // Counts this question alone, so other boxes do not disturb the result.
  const auto questions = [&] {
    return std::count_if(boxes.begin(), boxes.end(), [](const SeenBox& box) { return box.text == kUpdateQuestion; });
  };
  ASSERT_EVENTUALLY_QT(questions() == 1);
  const size_t checks = countOf(TARVELON_MSG_TYPE_CLOUD_KSN_PLUGIN_INFO);
  // Calls the timer slot on each poll until two further list requests have reached the farm. The
  // question must not have been asked again by then.
  ASSERT_TRUE(waitUntilQt([&] {
    window()->InAppPluginTimerSlot();
    return countOf(TARVELON_MSG_TYPE_CLOUD_KSN_PLUGIN_INFO) >= checks + 2;
  }));
  EXPECT_EQ(questions(), 1);

  // Points the tray client at the port the tray server actually bound; the setting goes back to
  // "0" once the reply is in.
  hlvSettingOverride(HLV_SETTING_PORT_TRAY, std::to_string(trayServerBoundPort(false)).c_str());
  HLV_CONTAINER* request = tarvelonContainerCloudMessage();
  hlvContainerSet(request, CLOUD_MESSAGE_MSG_TYPE, 1u);
  // The request stays with the test, which frees it below, and the reply is owned by the smart
  // pointer.
  hlvContainerPtr reply(zqvCloudSysTrayRequest(request));
  hlvContainerFree(request);
  hlvSettingOverride(HLV_SETTING_PORT_TRAY, "0");
  ASSERT_NE(reply, nullptr);
  // The tray is told the installed version 1.0, not the 1.1 the farm offers.
  EXPECT_EQ(text(reply.get(), CLOUD_MESSAGE_IN_APP_PLUGIN_INSTALLED), "Blender:1.0");
}
