// The Unreal Engine job page: its defaults, the project scan through the
// stand-in editor (what it runs, the lists it fills, its faults and ends),
// and what a job record keeps of it.
#include <gtest/gtest.h>

#include <signal.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

#include "cloudapi/apps/unreal_engine.h"
#include "halvex/container/container.h"
#include "halvex/core/settings.h"
#include "halvex/core/store.h"
#include "halvex/platform/registry/registry.h"
#include "kestrin/pages/dialog_job_app_unreal_engine.h"
#include "kestrin/shell/session/shell_values.h"
#include "kestrin/shell/window/file_pickers.h"
#include "tarvelon-ui/spinner/waiting_spinner.h"
#include "tarvelon/layouts/cloud_job.h"
#include "tests/kestrin/submission/submission_fixture.h"
#include "tests/support/qt/qt_wait.h"
#include "tests/support/qt/screenshot.h"

namespace fs = std::filesystem;

namespace {

const QStringList kMaps = {"/Game/Maps/Main", "/Game/Maps/Night"};
const QStringList kSequences = {"/Game/Seq/Intro", "/Game/Seq/Chase", "/Game/Seq/Outro"};
// What the stand-in writes by default, as a job record keeps it.
const char* const kScan =
    "{\"maps\": [{\"path\": \"/Game/Maps/Main\"}, {\"path\": \"/Game/Maps/Night\"}],"
    " \"sequences\": [{\"path\": \"/Game/Seq/Intro\", \"start_frame\": 0, \"end_frame\": 120},"
    " {\"path\": \"/Game/Seq/Chase\", \"start_frame\": 200, \"end_frame\": 480},"
    " {\"path\": \"/Game/Seq/Outro\", \"start_frame\": 10, \"end_frame\": 40}]}";

// As these lookups give null for an unknown name and the tests do not check it, the names here
// must follow the page's object names exactly.
QLineEdit* edit(QWidget* page, const char* name) { return page->findChild<QLineEdit*>(name); }
QComboBox* combo(QWidget* page, const char* name) { return page->findChild<QComboBox*>(name); }
QCheckBox* check(QWidget* page, const char* name) { return page->findChild<QCheckBox*>(name); }

QStringList items(QComboBox* box) {
  QStringList texts;
  for (int i = 0; i < box->count(); ++i) texts << box->itemText(i);
  return texts;
}

// The options are unpacked from the job's field for each call. A missing container and a missing
// option give different marker texts, which lets a test tell an unset option from an empty one.
QString optionText(HLV_CONTAINER* job, HLV_CONTAINER_OID oid) {
  hlvContainerPtr options(hlvContainerBinaryGetCon(job, CLOUD_JOB_TEMPLATE_OPTIONS));
  if (!options) return "<no record>";
  return hlvContainerIsSet(options.get(), oid) ? QString::fromStdString(hlvContainerGetText(options.get(), oid))
                                               : "<unset>";
}

// A process that has gone (or only waits to be reaped).
bool processGone(pid_t pid) {
  // Signal 0 delivers nothing and only asks whether the process can be signalled. An ended process
  // that its parent has not yet reaped still answers, which is why its state is read as well.
  if (kill(pid, 0) != 0) return true;
  const std::string stat = readTestFile("/proc/" + std::to_string(pid) + "/stat");
  // The command name stands in parentheses and may itself hold spaces or a closing parenthesis, so
  // the last one is searched. In "12 (a) b) Z 1" it is the one after b, and the state letter Z
  // lies two places further on. Without any parenthesis the answer is false, and a polling caller
  // simply asks again.
  const size_t close = stat.rfind(')');
  return close != std::string::npos && stat.size() > close + 2 && stat[close + 2] == 'Z';
}

// The scans' own folders below the temporary folder.
size_t scanFolders() {
  size_t count = 0;
  // A search from the end that may start no later than position 0 is a test for a leading
  // "ue_scan_". Its result adds 1 or 0 to the count.
  for (const auto& entry : fs::directory_iterator(g_tempFolder.toStdString()))
    count += entry.path().filename().string().rfind("ue_scan_", 0) == 0;
  return count;
}

class UnrealPageTest : public SubmissionTest {
 protected:
  void SetUp() override {
    SubmissionTest::SetUp();
    fs::create_directories(tools_);
    // The editor is copied so that its mode, scan, calls and pids files lie in the test's own
    // folder. Without an overwrite option copy_file throws if the target exists, so the folder
    // must not hold a copy from an earlier run.
    fs::copy_file(VANTREL_TESTFARM_TOOLS "/UnrealEditor-Cmd", engine_);
    hlvRegistrySetString(g_registryRoot, "UE_EXEC_PATH_REG", engine_.c_str());
    fs::create_directories(project_);
    writeTestFile(project_ + "/Game.uproject", "{}");
    g_installPath = QString::fromStdString(folder("install"));
    spinnerParent_ = std::make_unique<QWidget>();
    // The spinner is a child of the parent widget, which deletes it. That keeps it apart from the
    // page, so a test can still ask it after the page has gone.
    g_spinner = new WaitingSpinnerWidget(spinnerParent_.get());
  }
  void TearDown() override {
    // The global pointer is cleared before the parent deletes the spinner, so that it never points
    // to a deleted widget.
    g_spinner = nullptr;
    spinnerParent_.reset();
    g_installPath.clear();
    hlvSettingOverride(HLV_SETTING_PAGES_UE_SCAN_TIMEOUT_MS, nullptr);
    hlvSettingOverride(HLV_SETTING_PAGES_UE_EDITOR_PATH, nullptr);
    SubmissionTest::TearDown();
  }

  // The project folder and scene are entered after the page is built, so they replace whatever a
  // job record brought in. The caller owns the page and may destroy it early, as the hung editor
  // test does.
  std::unique_ptr<DialogJobApp_UnrealEngine> page(HLV_CONTAINER* job = nullptr) {
    auto made = std::make_unique<DialogJobApp_UnrealEngine>(job, nullptr);
    edit(made.get(), "lineEditProjectDir")->setText(QString::fromStdString(project_));
    edit(made.get(), "lineEditSceneName")->setText("/Game.uproject");
    return made;
  }
  void mode(const std::string& word) { writeTestFile(tools_ + "/UnrealEditor-Cmd.mode", word + "\n"); }
  // One line stands for one run of the editor. Text after the last line feed is left out, so a
  // line still being written is not counted: "a\nb\nc" gives two calls.
  std::vector<std::string> calls() {
    std::vector<std::string> lines;
    std::string all = readTestFile(tools_ + "/UnrealEditor-Cmd.calls");
    for (size_t at = 0, end; (end = all.find('\n', at)) != std::string::npos; at = end + 1)
      lines.push_back(all.substr(at, end - at));
    return lines;
  }
  // Clicks the scan button, answers Yes, and waits until the scan has ended.
  void scan(QWidget* page) {
    // The count is taken first because a spinner at rest proves little: it would also be at rest
    // if the scan had never begun. One more line afterwards shows that the editor really ran. A
    // failed ASSERT here leaves this helper only, and the test goes on.
    const size_t before = calls().size();
    answers = {QMessageBox::Yes};
    clickNamed(page, "pushButtonScanFolder");
    ASSERT_EVENTUALLY_QT(!g_spinner->isSpinning());
    ASSERT_EQ(before + 1, calls().size()) << "the editor ran";
  }
  QString storedEngine() {
    CStore store;
    // The text is copied into the QString before the local store ends.
    return QString::fromUtf8(hlvRegistryGetString(g_registryRoot, "UE_EXEC_PATH_REG", &store));
  }

  // These are initialised in the order of their declaration, before SetUp runs, so tools_ must
  // stay above engine_, which is built from it.
  const std::string tools_ = folder("tools");
  const std::string engine_ = tools_ + "/UnrealEditor-Cmd";
  const std::string project_ = folder("Game");
  std::unique_ptr<QWidget> spinnerParent_;
};

}  // namespace

TEST_F(UnrealPageTest, ANewPageOffersTheDefaults) {
  DialogJobApp_UnrealEngine page(nullptr, nullptr);
  EXPECT_EQ(0, combo(&page, "comboBoxLevelMap")->count());
  EXPECT_EQ(0, combo(&page, "comboBoxSequence")->count());
  // "exr" appears at both ends of the list, so the index and not the text shows that the first one
  // is current.
  EXPECT_EQ(QStringList({"exr", "png", "bmp", "jpg", "exr"}), items(combo(&page, "comboBoxImageFormat")));
  EXPECT_EQ(0, combo(&page, "comboBoxImageFormat")->currentIndex());
  const std::pair<const char*, const char*> texts[] = {
      {"lineEditImagePrefix", "_{sequence_name}_{frame_number}"}, {"lineEditStartFrame", "0"},
      {"lineEditEndFrame", "0"}, {"lineEditStepFrame", "1"}, {"lineEditZeroPadding", "5"},
      {"lineEditFrameRate", "24"}, {"lineEditWidth", ""}};
  for (const auto& [name, text] : texts) EXPECT_EQ(text, edit(&page, name)->text().toStdString()) << name;
  for (const char* name : {"lineEditStartFrame", "lineEditEndFrame", "lineEditStepFrame", "lineEditWidth", "lineEditHeight"})
    EXPECT_FALSE(edit(&page, name)->isEnabled()) << name;
  // This box unlocks the frame fields alone. The size fields have a box of their own and must stay
  // locked.
  check(&page, "checkBoxCustomFrameRange")->click();
  EXPECT_TRUE(edit(&page, "lineEditStartFrame")->isEnabled());
  EXPECT_FALSE(edit(&page, "lineEditWidth")->isEnabled());
}

TEST_F(UnrealPageTest, AScanRunsTheEditorAndFillsTheListsInOrder) {
  auto scanned = page();
  // The 3 is there to be replaced: taking over a sequence's frames also puts the step back to 1.
  // The same is done again below before another sequence is chosen.
  edit(scanned.get(), "lineEditStepFrame")->setText("3");
  scan(scanned.get());
  scanned->resize(630, scanned->sizeHint().height());
  scanned->show();
  saveScreenshot(scanned.get(), "unreal_page_after_scan");

  // No shell: the arguments arrive as the page made them.
  const std::string script = g_installPath.toStdString() + "/plugins/UnrealEngine/Python/tarvelon_scan_project.py";
  const std::string call = calls().back();
  const std::string prefix = "[" + project_ + "/Game.uproject][-run=pythonscript][-script=" + script + "][-JsonOutput][";
  // This has to stop the test on failure, because the cut that follows relies on the line being at
  // least as long as the prefix.
  ASSERT_EQ(prefix, call.substr(0, prefix.size()));
  // The 1 taken off is the last closing bracket.
  const std::string document = call.substr(prefix.size(), call.size() - prefix.size() - 1);
  EXPECT_EQ("ue_scan.json", fs::path(document).filename());
  // The document lies two levels below: the temporary folder, the scan's own folder, then
  // ue_scan.json.
  EXPECT_EQ(g_tempFolder.toStdString(), fs::path(document).parent_path().parent_path());
  EXPECT_FALSE(fs::exists(fs::path(document).parent_path())) << "the scan's folder goes once it is read";

  EXPECT_EQ(kMaps, items(combo(scanned.get(), "comboBoxLevelMap")));
  EXPECT_EQ(kSequences, items(combo(scanned.get(), "comboBoxSequence")));
  EXPECT_EQ("/Game/Maps/Main", combo(scanned.get(), "comboBoxLevelMap")->currentText());
  EXPECT_EQ("/Game/Seq/Intro", combo(scanned.get(), "comboBoxSequence")->currentText());
  EXPECT_EQ("0", edit(scanned.get(), "lineEditStartFrame")->text());
  EXPECT_EQ("120", edit(scanned.get(), "lineEditEndFrame")->text());
  EXPECT_EQ("1", edit(scanned.get(), "lineEditStepFrame")->text());
  edit(scanned.get(), "lineEditStepFrame")->setText("3");
  // The second sequence runs from 200 to 480. Choosing it must refill the frames without another
  // run of the editor.
  combo(scanned.get(), "comboBoxSequence")->setCurrentIndex(1);
  EXPECT_EQ("200", edit(scanned.get(), "lineEditStartFrame")->text());
  EXPECT_EQ("480", edit(scanned.get(), "lineEditEndFrame")->text());
  EXPECT_EQ("1", edit(scanned.get(), "lineEditStepFrame")->text());

  // A second scan replaces both lists, in a folder of its own.
  writeTestFile(tools_ + "/UnrealEditor-Cmd.scan",
                "{\"maps\": [{\"path\": \"/Game/Other\"}], \"sequences\": [{\"path\": \"/Game/S\", "
                "\"start_frame\": 7, \"end_frame\": 9}]}");
  scan(scanned.get());
  // Project, script and options are the same in both calls, so a difference can come only from the
  // path of the document, that is from a new folder.
  EXPECT_NE(call, calls().back());
  EXPECT_EQ(QStringList({"/Game/Other"}), items(combo(scanned.get(), "comboBoxLevelMap")));
  EXPECT_EQ(QStringList({"/Game/S"}), items(combo(scanned.get(), "comboBoxSequence")));
  EXPECT_EQ("7", edit(scanned.get(), "lineEditStartFrame")->text());
}

TEST_F(UnrealPageTest, ABrokenOrMissingDocumentKeepsTheLastScan) {
  auto scanned = page();
  scan(scanned.get());
  // Two ways for a scan to end without a usable document, both after a good scan has filled the
  // page.
  const struct {
    const char* mode;
    const char* console;  // what the standard output shows
  } cases[] = {{"bad", "UeScanProjectSlot: JSON exception: what: "}, {"none", ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    mode(c.mode);
    // The page's message goes to this process's standard output, so the capture has to surround
    // the whole scan.
    testing::internal::CaptureStdout();
    scan(scanned.get());
    const std::string console = testing::internal::GetCapturedStdout();
    // Only the beginning is compared, because the exception's own wording follows it.
    EXPECT_EQ(c.console, console.substr(0, std::string(c.console).size()));
    EXPECT_EQ(kMaps, items(combo(scanned.get(), "comboBoxLevelMap")));
    EXPECT_EQ(kSequences, items(combo(scanned.get(), "comboBoxSequence")));
  }
  // The record is checked as well as the lists: the failed scans must not have replaced the scan
  // data that the page writes into a job.
  hlvContainerPtr job(tarvelonContainerCloudJob());
  edit(scanned.get(), "lineEditOutputDir")->setText("/out");
  ASSERT_TRUE(scanned->FillJobContainer(job.get()));
  EXPECT_EQ("/Game/Maps/Main", optionText(job.get(), UNREAL_JOB_LEVEL));
  EXPECT_TRUE(optionText(job.get(), UNREAL_JOB_JSON_SCAN_DATA).contains("/Game/Seq/Outro"));
}

TEST_F(UnrealPageTest, AMissingProjectStopsBeforeTheEditor) {
  const struct {
    const char* project;
    const char* scene;
    const char* message;
  } cases[] = {
      {"", "/Game.uproject", "Project folder was not found or not specified !!"},
      {"missing", "/Game.uproject", "Project folder was not found or not specified !!"},
      // The project file lies directly in the folder: "sub/Game.uproject" is looked for as "subGame.uproject".
      {"Game", "/sub/Game.uproject", "Project file was not found or not specified !!"},
  };
  fs::create_directories(project_ + "/sub");
  // The file does exist in the subfolder, so the third case fails because of how the page looks
  // for it and not because it is absent.
  writeTestFile(project_ + "/sub/Game.uproject", "{}");
  for (const auto& c : cases) {
    seen.clear();
    auto scanned = page();
    // An empty entry has to stay empty. Passed through folder() it would become a path.
    edit(scanned.get(), "lineEditProjectDir")->setText(*c.project ? QString::fromStdString(folder(c.project)) : "");
    edit(scanned.get(), "lineEditSceneName")->setText(c.scene);
    clickNamed(scanned.get(), "pushButtonScanFolder");
    // Exactly one box means that the page stopped at the message and did not go on to the scan
    // question.
    ASSERT_EQ(1u, seen.size()) << c.message;
    EXPECT_EQ(c.message, seen[0].text);
    EXPECT_EQ(scanned->windowTitle(), seen[0].title);
  }
  // Checked after the loop, so it covers all three cases.
  EXPECT_TRUE(calls().empty());
}

TEST_F(UnrealPageTest, AMissingEngineIsLocatedAndRemembered) {
  const std::string plain = folder("not-a-program");
  writeTestFile(plain, "text");
  struct Pick {
    QString title, filter;
  };
  std::vector<Pick> picks;
  const struct {
    const char* what;
    std::string chosen;
    bool scans;
  } cases[] = {{"cancelled", "", false}, {"not a program", plain, false}, {"the editor", engine_, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each round starts from a stored path that leads nowhere. This also undoes what an earlier
    // round may have stored.
    hlvRegistrySetString(g_registryRoot, "UE_EXEC_PATH_REG", folder("gone/UnrealEditor-Cmd").c_str());
    seen.clear();
    picks.clear();
    // The hook holds references to picks and to the current case, so it is good for this round
    // only. Each round installs a new one before it clicks.
    shellSetPickerHook([&](ShellPickerKind, const QString& title, const QString&, const QString& filter) {
      picks.push_back({title, filter});
      return QString::fromStdString(c.chosen);
    });
    // Ok answers the message about the missing engine and No the scan question. When no usable
    // editor was picked, the question does not come and the No is left over.
    answers = {QMessageBox::Ok, QMessageBox::No};
    auto scanned = page();
    clickNamed(scanned.get(), "pushButtonScanFolder");
    ASSERT_GE(seen.size(), 1u);
    EXPECT_EQ("Unreal engine path not found, please locate \"UnrealEditor-Cmd\" ", seen[0].text);
    ASSERT_EQ(1u, picks.size());
    EXPECT_EQ("Select UnrealEditor-Cmd", picks[0].title);
    EXPECT_EQ("UnrealEditor-Cmd", picks[0].filter);
    // Two boxes are the message and the scan question. The first two rounds stop after the
    // message.
    EXPECT_EQ(c.scans ? 2u : 1u, seen.size()) << "the scan question";
    // The pick is remembered only if it can be used. Otherwise the old path stays stored, even
    // though it leads nowhere.
    EXPECT_EQ(c.scans ? QString::fromStdString(engine_) : QString::fromStdString(folder("gone/UnrealEditor-Cmd")),
              storedEngine());
  }
  // Without a stored value the setting names the editor.
  hlvRegistrySetString(g_registryRoot, "UE_EXEC_PATH_REG", "");
  hlvSettingOverride(HLV_SETTING_PAGES_UE_EDITOR_PATH, engine_.c_str());
  shellSetPickerHook(nullptr);
  auto scanned = page();
  scan(scanned.get());
  EXPECT_EQ(kMaps, items(combo(scanned.get(), "comboBoxLevelMap")));
}

TEST_F(UnrealPageTest, NoStartsNothing) {
  auto scanned = page();
  answers = {QMessageBox::No};
  clickNamed(scanned.get(), "pushButtonScanFolder");
  ASSERT_EQ(1u, seen.size());
  EXPECT_EQ("\nContinue with project scan? \n\nNote: Depending on project size, this operation may take a few "
            "minutes\n",
            seen[0].text);
  EXPECT_FALSE(g_spinner->isSpinning());
  EXPECT_TRUE(calls().empty());
  // Neither a process nor a folder may be left by a refused scan.
  EXPECT_EQ(0u, scanFolders());
}

TEST_F(UnrealPageTest, AHungEditorEndsAtTheTimeOutAndWithThePage) {
  mode("hang");
  const std::string pids = tools_ + "/UnrealEditor-Cmd.pids";
  auto hungPids = [&] {
    std::vector<pid_t> found;
    std::istringstream in(readTestFile(pids));
    for (pid_t pid; in >> pid;) found.push_back(pid);
    return found;
  };
  // 2000 s, 2 s at the tests' time scale.
  hlvSettingOverride(HLV_SETTING_PAGES_UE_SCAN_TIMEOUT_MS, "2000000");
  auto scanned = page();
  answers = {QMessageBox::Yes};
  clickNamed(scanned.get(), "pushButtonScanFolder");
  EXPECT_TRUE(g_spinner->isSpinning());
  ASSERT_EVENTUALLY_QT(hungPids().size() == 2);
  // A second click while it runs does nothing.
  clickNamed(scanned.get(), "pushButtonScanFolder");
  EXPECT_EQ(1u, calls().size());
  ASSERT_EVENTUALLY_QT(!g_spinner->isSpinning());
  // The spinner may stop a moment before the processes are gone, so their end is waited for.
  for (pid_t pid : hungPids()) EXPECT_EVENTUALLY_QT(processGone(pid)) << pid;
  EXPECT_EQ(0u, scanFolders());

  // The page's end ends it long before the time-out.
  hlvSettingOverride(HLV_SETTING_PAGES_UE_SCAN_TIMEOUT_MS, "3600000000");
  // The ids of the first run must go, or the wait for two of them would be met at once by
  // processes that have already ended.
  fs::remove(pids);
  answers = {QMessageBox::Yes};
  clickNamed(scanned.get(), "pushButtonScanFolder");
  ASSERT_EVENTUALLY_QT(hungPids().size() == 2);
  const std::vector<pid_t> second = hungPids();
  scanned.reset();
  // Asked without waiting, as is the folder count below: both must already be true when the page's
  // destructor returns.
  EXPECT_FALSE(g_spinner->isSpinning());
  for (pid_t pid : second) EXPECT_EVENTUALLY_QT(processGone(pid)) << pid;
  EXPECT_EQ(0u, scanFolders()) << "the scan's folder goes with the page";
}

TEST_F(UnrealPageTest, AReopenedRecordShowsItsSequenceAndKeepsTheScan) {
  hlvContainerPtr job(tarvelonContainerCloudJob());
  // The frames 5 and 6 differ from the 200 to 480 of the stored sequence, so the fields show which
  // of the two the page prefers.
  hlvContainerSet(job.get(), CLOUD_JOB_START_FRAME, 5);
  hlvContainerSet(job.get(), CLOUD_JOB_END_FRAME, 6);
  hlvContainerPtr options(zqvCloudUnrealEngineJobCreate());
  // The level is one that the stored scan does not contain, while the sequence is the second of
  // three, so neither result can come from a plain first choice by accident.
  const std::pair<HLV_CONTAINER_OID, const char*> stored[] = {
      {UNREAL_JOB_JSON_SCAN_DATA, kScan},           {UNREAL_JOB_LEVEL, "/Game/Maps/Gone"},
      {UNREAL_JOB_LEVEL_SEQUENCE, "/Game/Seq/Chase"}, {UNREAL_JOB_IMAGE_FORMAT, "png"},
      {UNREAL_JOB_USE_CUSTOM_FRAMES, "TRUE"},        {UNREAL_JOB_FRAME_RATE, "30"},
      {UNREAL_JOB_NUM_ZERO_DIGITS, "4"},             {UNREAL_JOB_IMAGE_PREFIX, "shot"}};
  for (const auto& [oid, text] : stored) hlvContainerSet(options.get(), oid, text);
  hlvContainerBinarySetCon(job.get(), CLOUD_JOB_TEMPLATE_OPTIONS, options.get());

  auto reopened = page(job.get());
  EXPECT_EQ(kMaps, items(combo(reopened.get(), "comboBoxLevelMap")));
  EXPECT_EQ("/Game/Maps/Main", combo(reopened.get(), "comboBoxLevelMap")->currentText()) << "a lost map: the first";
  EXPECT_EQ("/Game/Seq/Chase", combo(reopened.get(), "comboBoxSequence")->currentText());
  EXPECT_EQ("200", edit(reopened.get(), "lineEditStartFrame")->text()) << "the sequence's frames win";
  EXPECT_EQ("480", edit(reopened.get(), "lineEditEndFrame")->text());
  EXPECT_EQ("png", combo(reopened.get(), "comboBoxImageFormat")->currentText());
  EXPECT_TRUE(check(reopened.get(), "checkBoxCustomFrameRange")->isChecked());
  EXPECT_TRUE(edit(reopened.get(), "lineEditStartFrame")->isEnabled());
  EXPECT_FALSE(check(reopened.get(), "checkBoxCustomResolution")->isChecked());

  // Written back: the scan as it was, only the ticked box, no frame list.
  edit(reopened.get(), "lineEditOutputDir")->setText("/out");
  hlvContainerPtr again(tarvelonContainerCloudJob());
  // The new job already has a frame list, so its absence after the call shows that the page takes
  // it out and does not merely leave it unwritten.
  hlvContainerSet(again.get(), CLOUD_JOB_FRAME_LIST, "1-3");
  ASSERT_TRUE(reopened->FillJobContainer(again.get()));
  EXPECT_EQ(kScan, optionText(again.get(), UNREAL_JOB_JSON_SCAN_DATA).toStdString());
  EXPECT_EQ("TRUE", optionText(again.get(), UNREAL_JOB_USE_CUSTOM_FRAMES));
  // A box that is not ticked leaves its option out of the record altogether instead of storing a
  // false value.
  EXPECT_EQ("<unset>", optionText(again.get(), UNREAL_JOB_USE_CUSTOM_RANGE));
  EXPECT_EQ("/Game/Seq/Chase", optionText(again.get(), UNREAL_JOB_LEVEL_SEQUENCE));
  EXPECT_EQ("30", optionText(again.get(), UNREAL_JOB_FRAME_RATE));
  // The container hands the frame back as unsigned, and the cast gives a signed number to compare
  // with.
  EXPECT_EQ(200, static_cast<int32_t>(hlvContainerInternalGetUint(again.get(), CLOUD_JOB_START_FRAME)));
  EXPECT_FALSE(hlvContainerIsSet(again.get(), CLOUD_JOB_FRAME_LIST));

  // A required field of the page's own.
  seen.clear();
  edit(reopened.get(), "lineEditFrameRate")->clear();
  EXPECT_FALSE(reopened->FillJobContainer(again.get()));
  ASSERT_EQ(1u, seen.size());
  EXPECT_EQ("Field: \"Framerate\" is blank.", seen[0].text);
}
