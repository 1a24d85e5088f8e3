// The job submission dialog with the verification page: what it sends to
// the farm, what it does with the farm's answers, and the profiles it hands
// to its opener.
#include <gtest/gtest.h>

#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QSignalSpy>
#include <filesystem>
#include <fstream>

#include "cloudapi/apps/morwe_ver.h"
#include "halvex/container/container.h"
#include "kestrin/jobs/jobs_register.h"
#include "kestrin/pages/dialog_job_app_tarvelon_ver.h"
#include "kestrin/shell/session/shell_values.h"
#include "kestrin/shell/settings/client_settings.h"
#include "kestrin/shell/update/plugin_checks.h"
#include "kestrin/submission/dialog_job_submit.h"
#include "kestrin/submission/submission_register.h"
#include "kestrin/submission/submission_seams.h"
#include "tarvelon/layouts/cloud_job.h"
#include "tests/kestrin/submission/submission_fixture.h"
#include "tests/support/qt/modal_driver.h"
#include "tests/support/qt/qt_wait.h"
#include "tests/support/qt/screenshot.h"

namespace fs = std::filesystem;

namespace {

template <typename Widget = QWidget>
Widget* child(QWidget* dialog, const char* name) {
  auto* widget = dialog->findChild<Widget*>(name);
  // EXPECT, because gtest's ASSERT macros need a function that returns void. A missing widget is
  // reported by name and null goes back to the caller.
  EXPECT_NE(nullptr, widget) << name;
  return widget;
}

QString text(HLV_CONTAINER* job, HLV_CONTAINER_OID oid) {
  return QString::fromStdString(hlvContainerGetText(job, oid));
}

uint32_t number(HLV_CONTAINER* job, HLV_CONTAINER_OID oid) { return hlvContainerInternalGetUint(job, oid); }

// The line with the job's random QID masked.
QString masked(QString line) {
  // The id is either in quotes or runs to the next blank, and both forms are replaced, so two
  // lines compare equal whatever id they carry. Text that holds no id is left as it is.
  return line.replace(QRegularExpression("--cloudQueueId (\"[^\"]*\"|\\S+)"), "--cloudQueueId <QID>");
}

// What the verification page's defaults give, for the page's generated scene.
QString goldenLine(const QString& scene) {
  // The scene begins with "/", so it follows the project folder without a separator of its own:
  // "/a.dat" gives "$ZQV(WIP_PROJECT_DIR)/a.dat". Tests that compare with this line set the job id
  // to VT-JOB1 first.
  return "zqv --submit --template Tarvelon --cloudQueueId <QID> --sceneName shot-a --appPath \"$APP(TARVELON)\" "
         "--jobId VT-JOB1 --sceneFile \"$ZQV(WIP_PROJECT_DIR)" +
         scene +
         "\" --startFrame 1 --endFrame 1 --stepFrame 1 --outputDir \"$ZQV(WIP_OUTPUT_DIR)\" --priority 0 "
         "--videoQuality 16 --username \"Artist One\" --wolMaxNodes 0 --compAction remove --useAllCores "
         "--framePerSlice $ZQV(FRAMES-PER-SLICE) --maxCpuSlices 0 --dynSliceTime 0 --procTime 15 --procMax 60 "
         "--sampleSize 1";
}

class DialogJobSubmitTest : public SubmissionTest {};

}  // namespace

TEST_F(DialogJobSubmitTest, ANewJobShowsTheVerificationPageAndFitsTheScreen) {
  DialogJobSubmit* dialog = opener.open(nullptr);
  saveScreenshot(dialog, "new");
  EXPECT_EQ("Job Submit", dialog->windowTitle());
  EXPECT_EQ(9u, dialog->applicationId());
  ASSERT_NE(nullptr, qobject_cast<DialogJobApp_TarvelonVer*>(dialog->page()));
  EXPECT_EQ("Tarvelon Verification", child<QLabel>(dialog, "labelAppTitle")->text());
  EXPECT_EQ("-", child<QLabel>(dialog, "labelVideoQuality")->text());
  // A generated id, "VT-" and ten hexadecimal digits; the tests that need a known id overwrite it.
  EXPECT_TRUE(QRegularExpression("^VT-[0-9A-F]{10}$").match(child<QLineEdit>(dialog, "lineEditJobId")->text()).hasMatch());
  EXPECT_EQ("shot-a", child<QComboBox>(dialog, "comboBoxShotname")->currentText());
  EXPECT_EQ("On Frame Completion", child<QComboBox>(dialog, "comboBoxFrameDeliveryMethod")->currentText());
  EXPECT_TRUE(child<QPushButton>(dialog, "pushButtonSubmit")->isEnabled());
  EXPECT_FALSE(child<QPushButton>(dialog, "pushButtonSceneAnalysisLog")->isVisible());
  // The layout's minimum must fit a screen of 1366 x 768; with 40 pixels off for the frame, 728
  // remain for the height.
  const QSize needed = dialog->minimumSizeHint();
  EXPECT_LE(needed.width(), 1366);
  EXPECT_LE(needed.height(), 768 - 40) << "room for the window's frame";
}

TEST_F(DialogJobSubmitTest, TheVerificationJobGoesToTheFarmWithItsGeneratedProject) {
  DialogJobSubmit* dialog = opener.open(nullptr);
  QSignalSpy finished(dialog, &QDialog::finished);
  child<QLineEdit>(dialog, "lineEditJobId")->setText("VT-JOB1");
  auto* page = dialog->page();
  // Read before submitting, while the page is sure to be there; the files are checked after the
  // dialog has finished.
  const QString project = child<QComboBox>(page, "comboBoxProjectDir")->currentText();
  const QString scene = child<QLineEdit>(page, "lineEditSceneName")->text();
  const QString output = child<QLineEdit>(page, "lineEditOutputDir")->text();
  clickAndSettle(dialog, "pushButtonSubmit", 1);
  ASSERT_EVENTUALLY_QT(finished.count() == 1) << boxTexts().join("\n").toStdString();
  // finished carries the dialog's result, and 1 is QDialog::Accepted.
  EXPECT_EQ(1, finished.front().front().toInt());
  EXPECT_TRUE(seen.empty()) << boxTexts().join("\n").toStdString() << " (no profile question for a test job)";

  std::vector<hlvContainerPtr> jobs = submittedJobs();
  ASSERT_EQ(1u, jobs.size());
  HLV_CONTAINER* job = jobs[0].get();
  ASSERT_NE(nullptr, job);
  EXPECT_EQ(9u, number(job, CLOUD_JOB_TEMPLATE_ID));
  EXPECT_TRUE(number(job, CLOUD_JOB_FLAGS) & 128);
  // The mask drops the other bits, so both of these must be set and the rest may be anything.
  EXPECT_EQ(0x10000000u | 0x10, number(job, CLOUD_JOB_FLAGS3) & (0x10000000u | 0x10));
  EXPECT_FALSE(number(job, CLOUD_JOB_FLAGS2) & 4) << "no profile kept";
  EXPECT_EQ(goldenLine(scene), masked(text(job, CLOUD_JOB_RENDER_COMMAND)));
  EXPECT_EQ("1-1 (step=1)", text(job, CLOUD_JOB_FRAMES));
  EXPECT_EQ(g_sessionCid, text(job, CLOUD_JOB_CID));
  EXPECT_EQ("TARVELON", text(job, CLOUD_JOB_APPLICATION_PROFILE));

  // The generated project: the scene and 10 to 19 data files of 2000
  // hexadecimal digits each; the output folder, empty.
  size_t dataFiles = 0;
  // The scene lies in the same folder and must have the same 2000 digits, so the content checks
  // run over each file and just the count leaves it out.
  for (const fs::directory_entry& entry : fs::directory_iterator(project.toStdString())) {
    std::ifstream file(entry.path());
    std::string content((std::istreambuf_iterator<char>(file)), {});
    EXPECT_EQ(2000u, content.size()) << entry.path();
    EXPECT_EQ(std::string::npos, content.find_first_not_of("0123456789ABCDEF")) << entry.path();
    // The "/" is added because the scene's name has one in front; without it a scene ending in
    // .dat would be counted too.
    if (entry.path().extension() == ".dat" && "/" + entry.path().filename().string() != scene.toStdString())
      ++dataFiles;
  }
  EXPECT_TRUE(fs::exists(project.toStdString() + scene.toStdString()));
  EXPECT_GE(dataFiles, 10u);
  EXPECT_LE(dataFiles, 19u);
  // is_empty throws for a path that doesn't exist, so this also proves that the folder was made.
  EXPECT_TRUE(fs::is_empty(output.toStdString()));
  EXPECT_TRUE(opener.savedProfiles.empty());
  EXPECT_EQ(1, opener.reloads);
}

TEST_F(DialogJobSubmitTest, ShowRenderCommandShowsTheLineTheFarmRuns) {
  DialogJobSubmit* dialog = opener.open(nullptr);
  child<QLineEdit>(dialog, "lineEditJobId")->setText("VT-JOB1");
  const QString scene = child<QLineEdit>(dialog->page(), "lineEditSceneName")->text();
  clickNamed(dialog, "pushButtonShowRenderCommand");
  ASSERT_EQ(1u, seen.size());
  EXPECT_EQ("Render command", seen[0].title);
  EXPECT_EQ(goldenLine(scene), masked(seen[0].text));
  // Showing the command sends nothing: the dialog stays open and the job can still be changed.
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_EQ(0u, submissionCount());
}

TEST_F(DialogJobSubmitTest, DeliveryMethodsFollowWhatTheFarmAllows) {
  struct Case {
    const char* allowed;  // g_allowedDeliveryMethods
    bool video;           // the preference "Show video creation options"
    QStringList items;
    const char* current;
    bool shown;
  };
  // 0 is On Job Completion, 1 On Frame Completion and 6 the video method. An empty list allows the
  // five shown. "6" without the video preference leaves nothing, so method 1 is offered after all.
  // " 6, 0,0 " loses its blanks and the repeated 0 and comes out in the order 0, 6. With a single
  // method there is nothing to choose and the list is hidden.
  const Case cases[] = {
      {"", false,
       {"On Job Completion", "On Frame Completion", "Manual Download", "Download from FTP server", "No Download"},
       "On Frame Completion", true},
      {"1", false, {"On Frame Completion"}, "On Frame Completion", false},
      {"6", false, {"On Frame Completion"}, "On Frame Completion", false},
      {" 6, 0,0 ", true, {"On Job Completion", "Video From Image Sequence Only"}, "On Job Completion", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.allowed);
    g_allowedDeliveryMethods = c.allowed;
    g_uiSettingsFlags = c.video ? uint32_t{SHELL_SETTING_VIDEO_OPTIONS} : 0u;
    // Opened after the two globals are set, since the list is already filled when open returns.
    DialogJobSubmit* dialog = opener.open(nullptr);
    auto* delivery = child<QComboBox>(dialog, "comboBoxFrameDeliveryMethod");
    QStringList items;
    for (int i = 0; i < delivery->count(); ++i) items << delivery->itemText(i);
    EXPECT_EQ(c.items, items);
    EXPECT_EQ(c.current, delivery->currentText());
    EXPECT_EQ(c.shown, delivery->isVisible());
    EXPECT_EQ(c.shown, child(dialog, "labelDeliveryMethod")->isVisible());
    delete dialog;
  }
}

// Only a choice switches the application: running the mouse over the open
// list (highlighted) leaves the page alone.
TEST_F(DialogJobSubmitTest, OnlyAChosenApplicationSwitchesThePage) {
  DialogJobSubmit* dialog = opener.open(nullptr, {kVerificationProfile, "KATANA:Katana"});
  auto* templates = child<QComboBox>(dialog, "comboBoxTemplates");
  QWidget* page = dialog->page();
  ASSERT_NE(nullptr, page);
  // Item 1 is Katana; the signal is sent by hand, as the mouse would cause it over the open list.
  emit templates->highlighted(1);
  EXPECT_EQ(9u, dialog->applicationId());
  EXPECT_EQ(page, dialog->page());
  templates->setCurrentIndex(1);
  EXPECT_EQ(40u, dialog->applicationId());
  // A null page is a normal state, and code that uses page() has to expect it.
  EXPECT_EQ(nullptr, dialog->page()) << "Katana has no page";
  EXPECT_EQ("Katana", child<QLabel>(dialog, "labelAppTitle")->text());
  templates->setCurrentIndex(0);
  // Checked by type, not against the first page: page() was null in between, so the old pointer
  // says nothing about this one.
  EXPECT_NE(nullptr, qobject_cast<DialogJobApp_TarvelonVer*>(dialog->page()));
}

// A page may lock the delivery method on one of its methods, chosen by
// number whatever its place in the list; the next page finds it free.
TEST_F(DialogJobSubmitTest, APageSetsTheDeliveryMethodByNumber) {
  g_allowedDeliveryMethods = "1,7";
  DialogJobSubmit* dialog = opener.open(nullptr, {kVerificationProfile, "KATANA:Katana"});
  auto* delivery = child<QComboBox>(dialog, "comboBoxFrameDeliveryMethod");
  // Method 1 is at position 0 and method 7 at position 1. Position 1 is chosen first, so a number
  // mistaken for a position would leave the choice where it is and fail the check.
  delivery->setCurrentIndex(1);
  dialog->setDeliveryMethod(1, false);
  EXPECT_EQ("On Frame Completion", delivery->currentText()) << "method 1, at position 0";
  EXPECT_FALSE(delivery->isEnabled());
  dialog->setDeliveryMethod(0, false);  // not offered: the choice stays
  EXPECT_EQ("On Frame Completion", delivery->currentText());
  // Katana has no page that could unlock the list, so the switch itself must lift the lock.
  child<QComboBox>(dialog, "comboBoxTemplates")->setCurrentIndex(1);
  EXPECT_TRUE(delivery->isEnabled());
}

TEST_F(DialogJobSubmitTest, TheJobColourIsChosenInTheColourDialog) {
  DialogJobSubmit* dialog = opener.open(nullptr);
  // clickNamed returns once the colour dialog is closed, so the colour is set and accepted from
  // the driver.
  EXPECT_TRUE(driveModal([&] { clickNamed(dialog, "pushButtonColor"); },
                         [] { return qobject_cast<QColorDialog*>(activeModal()); },
                         [](QWidget* window) {
                           auto* colours = static_cast<QColorDialog*>(window);
                           EXPECT_EQ("Job Identifier Color", colours->windowTitle());
                           colours->setCurrentColor(QColor(10, 20, 30));
                           saveScreenshot(colours, "chooser");
                           colours->accept();
                         }));
  EXPECT_EQ("QLabel {background-color: rgb(10, 20, 30);}", child<QLabel>(dialog, "labelColor")->styleSheet());
  QSignalSpy finished(dialog, &QDialog::finished);
  clickAndSettle(dialog, "pushButtonSubmit", 1);
  ASSERT_EVENTUALLY_QT(finished.count() == 1);
  // Red, green, blue and then a full byte: 10, 20 and 30 are 0x0A, 0x14 and 0x1E, followed by
  // 0xFF.
  EXPECT_EQ(0x0A141EFFu, number(submittedJobs().at(0).get(), CLOUD_JOB_COLOR_ID));
}

// Edit mode hands the edited job to the opener instead of sending it; an
// opener without a receiver for it gets none, and the job is freed.
TEST_F(DialogJobSubmitTest, EditModeUpdatesWithoutSending) {
  hlvContainerPtr saved = savedJob("VT-EDIT");
  // With this flag and a comment in the job, the log button is enabled and opens the comment as
  // its text. Both must be set before the dialog opens.
  hlvContainerSet(saved.get(), CLOUD_JOB_FLAGS2, 0x20000u);
  hlvContainerSet(saved.get(), CLOUD_JOB_COMMENT, "analysis said yes");
  // The log button opens the job windows' log viewer, as main registers it.
  jobsRegisterDialogs();
  submissionRegisterDialogs();
  DialogJobSubmit* dialog = opener.open(saved.get());
  EXPECT_EQ("Update", child<QPushButton>(dialog, "pushButtonSubmit")->text());
  EXPECT_FALSE(child(dialog, "pushButtonSaveProject")->isVisible());
  EXPECT_TRUE(child(dialog, "comboBoxProjectFolder")->isVisible());
  ASSERT_TRUE(child(dialog, "pushButtonSceneAnalysisLog")->isEnabled());
  clickNamed(dialog, "pushButtonSceneAnalysisLog");
  // The viewer is a child of the dialog but a window of its own, so window() leads from the text
  // field to its title.
  auto* text = dialog->findChild<QPlainTextEdit*>("plainTextEdit");
  ASSERT_NE(nullptr, text);
  EXPECT_EQ("Scene Analysis Log", text->window()->windowTitle());
  EXPECT_EQ("analysis said yes", text->toPlainText());
  saveScreenshot(text->window(), "analysis-log");
  text->window()->close();
  // Takes the log viewer's registration back, so it doesn't last into the tests that follow.
  submissionSetLogWindow(nullptr);

  QSignalSpy finished(dialog, &QDialog::finished);
  clickNamed(dialog, "pushButtonSubmit");
  // No wait here: nothing is sent, so finished is emitted within the click.
  ASSERT_EQ(1, finished.count());
  EXPECT_EQ(1, finished.front().front().toInt());
  EXPECT_EQ(0u, submissionCount());
  EXPECT_TRUE(opener.savedProfiles.empty());
}

// With the application's plug-in installed, jobs go through the plug-in
// unless the preferences allow submissions from here.
TEST_F(DialogJobSubmitTest, AnInstalledPluginTakesTheSubmission) {
  // Three functions replace the plug-in manager: no list, a call that does nothing, and an answer
  // that says installed for application 9, the verification page's. They last beyond the dialog,
  // hence the reset at the end of the test.
  shellSetPluginManager({[] { return static_cast<HLV_LIST*>(nullptr); }, [](const QString&, HLV_LIST**, QWidget*) {},
                         [](uint32_t id) { return id == 9; }});
  DialogJobSubmit* dialog = opener.open(nullptr);
  clickNamed(dialog, "pushButtonSubmit");
  ASSERT_EQ(1u, seen.size());
  EXPECT_EQ("Job Submit", seen[0].title);
  EXPECT_TRUE(seen[0].text.startsWith("\nRender jobs for this application must be submitted from the installed "
                                      "Tarvelon application plugin."))
      << seen[0].text.toStdString();
  // The dialog is already open, so the preference has to be read at the click. With it set, the
  // refusal becomes a Yes/No question.
  g_uiSettingsFlags = SHELL_SETTING_TEMPLATE_SUBMISSIONS;
  clickNamed(dialog, "pushButtonSubmit");  // answered No
  ASSERT_EQ(2u, seen.size());
  EXPECT_EQ("Tarvelon Application Plugin", seen[1].title);
  EXPECT_EQ(QMessageBox::Yes | QMessageBox::No, seen[1].buttons);
  EXPECT_EQ(0u, submissionCount());
  // After a No the button has to be usable again, or the user couldn't submit without reopening
  // the dialog.
  EXPECT_TRUE(child<QPushButton>(dialog, "pushButtonSubmit")->isEnabled());
  shellSetPluginManager({});
}
