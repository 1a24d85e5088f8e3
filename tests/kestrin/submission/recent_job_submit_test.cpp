// Resubmitting an earlier job (523) and resetting a queued job's render
// settings (524): the local checks, what reaches the farm, its answers.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <clocale>
#include <cstdio>
#include <filesystem>
#include <functional>

#include "halvex/container/container.h"
#include "halvex/core/frames.h"
#include "halvex/core/store.h"
#include "kestrin/shell/session/shell_values.h"
#include "kestrin/submission/dialog_recent_job_submit.h"
#include "tarvelon-ui/render/render_queue.h"
#include "tarvelon/layouts/cloud_job.h"
#include "tarvelon/layouts/requests.h"
#include "tarvelon/protocol/msg_types.h"
#include "tests/kestrin/submission/submission_fixture.h"
#include "tests/support/qt/qt_wait.h"
#include "tests/support/qt/screenshot.h"

namespace fs = std::filesystem;

namespace {

// These message types serve three times over: as the dialog's mode, as the kind of request it
// sends, and as the key under which the farm keeps what it received.
constexpr int kRequeue = TARVELON_MSG_TYPE_CLOUD_HISTORY_REQUEUE_REQUEST;
constexpr int kReset = TARVELON_MSG_TYPE_CLOUD_JOB_RESET;

// A wrong name is reported here with the name itself. EXPECT is used because gtest's ASSERT macros
// cannot stand in a function that returns a value.
QLineEdit* field(QWidget* dialog, const char* name) {
  auto* edit = dialog->findChild<QLineEdit*>(name);
  EXPECT_NE(nullptr, edit) << name;
  return edit;
}

std::string text(HLV_CONTAINER* record, HLV_CONTAINER_OID oid) { return hlvContainerGetText(record, oid); }
uint32_t number(HLV_CONTAINER* record, HLV_CONTAINER_OID oid) { return hlvContainerInternalGetUint(record, oid); }

// Fixture whose job passes the local checks unchanged: its project folder, scene file and output
// folder exist on disk and its queue is enabled. A test then changes single values, in the record
// before the dialog is built or in the form afterwards, so a refusal can be traced to that change.
class RecentJobSubmitTest : public SubmissionTest {
 protected:
  void SetUp() override {
    SubmissionTest::SetUp();
    uiRenderQueueNamesLoad(nullptr, 0);  // "PRIORITY 00" ...
    g_renderQueueMask = 0x7;             // PRIORITY 00 to 02
    project = folder("project");
    output = folder("renders");
    fs::create_directories(project);
    fs::create_directories(output);
    writeTestFile(project + "/scene.max", "scene");
  }
  void TearDown() override {
    // The preflight test turns this global on. Resetting it here also covers a test that stops
    // early on a failed ASSERT.
    g_renderCreditsVisible = false;
    SubmissionTest::TearDown();
  }

  // A finished job of the recent-jobs list.
  hlvContainerPtr job() {
    // The caller owns the record and the dialogs get only the bare pointer, so the tests declare
    // it before the dialogs and it outlives them.
    hlvContainerPtr record(tarvelonContainerCloudJob());
    HLV_CONTAINER* j = record.get();
    hlvContainerSet(j, CLOUD_JOB_QID, "Q-1");
    hlvContainerSet(j, CLOUD_JOB_JOB_ID, "J-1");
    hlvContainerSet(j, CLOUD_JOB_USER_PROJECT_FOLDER, project.c_str());
    // Relative to the project folder, where SetUp wrote the file.
    hlvContainerSet(j, CLOUD_JOB_SCENE_FILE, "scene.max");
    hlvContainerSet(j, CLOUD_JOB_USER_OUTPUT_DIR, output.c_str());
    // Frames 1 to 10 by 1 with one frame per slice give 10 slices, far below the limit of 5,000.
    hlvContainerSet(j, CLOUD_JOB_START_FRAME, 1);
    hlvContainerSet(j, CLOUD_JOB_END_FRAME, 10);
    hlvContainerSet(j, CLOUD_JOB_STEP_FRAME, 1u);
    hlvContainerSet(j, CLOUD_JOB_FRAMES_PER_SLICE, 1u);
    hlvContainerSet(j, CLOUD_JOB_PRIORITY, 1u);
    return record;
  }

  // Returns a copy of the list, so a test can go on reading it while the farm's state changes. A
  // mode nothing was sent under gives an empty list.
  std::vector<TestFarmRecord> sent(int mode) {
    return service().with([mode](TestFarmServiceState& state) { return state.resubmissions[mode]; });
  }

  std::string project, output;
};

}  // namespace

TEST_F(RecentJobSubmitTest, FillsTheFormFromTheJob) {
  // Bit n of the mask enables queue n: 0x5 is binary 101, so queues 0 and 2 remain.
  g_renderQueueMask = 0x5;  // the job's queue 1 is no longer enabled
  hlvContainerPtr record = job();
  hlvContainerSet(record.get(), CLOUD_JOB_FRAME_LIST, "1-3");
  DialogRecentJobSubmit dialog(kRequeue, record.get(), &opener);
  dialog.show();
  saveScreenshot(&dialog, "requeue");
  EXPECT_EQ("Job resubmit", dialog.windowTitle());
  EXPECT_EQ("J-1", field(&dialog, "lineEditJobId")->text());
  // The record has no description; the dialog makes this one up from the job id.
  EXPECT_EQ("Job requeue for J-1", field(&dialog, "lineEditJobDesc")->text());
  EXPECT_FALSE(field(&dialog, "lineEditProjectFolder")->isEnabled());
  EXPECT_FALSE(field(&dialog, "lineEditSceneFile")->isEnabled());
  EXPECT_TRUE(field(&dialog, "lineEditJobId")->isEnabled());
  EXPECT_FALSE(field(&dialog, "lineEditEstRenderCredits")->isVisible());
  // A frame list locks start, end and step, not the frames per slice.
  EXPECT_FALSE(field(&dialog, "lineEditStartFrame")->isEnabled());
  EXPECT_FALSE(field(&dialog, "lineEditStepFrame")->isEnabled());
  EXPECT_TRUE(field(&dialog, "lineEditFramesPerSlice")->isEnabled());
  // Two spaces count as no list. The lock follows the text as it changes, without a new dialog.
  field(&dialog, "lineEditFrameList")->setText("  ");
  EXPECT_TRUE(field(&dialog, "lineEditStartFrame")->isEnabled());
  auto* queues = dialog.findChild<QComboBox*>("comboBoxRenderQueue");
  // With queue 1 gone the box holds queues 0 and 2 and stands on 2, not on its first entry.
  EXPECT_EQ(2, queues->count());
  EXPECT_EQ("PRIORITY 02", queues->currentText());

  // The same record in a new dialog now finds its queue 1 again.
  g_renderQueueMask = 0x7;
  DialogRecentJobSubmit again(kRequeue, record.get(), &opener);
  EXPECT_EQ("PRIORITY 01", again.findChild<QComboBox*>("comboBoxRenderQueue")->currentText());
}

TEST_F(RecentJobSubmitTest, ResetLocksTheJobAndChecksNoProject) {
  hlvContainerPtr record = job();
  // A folder that was never created. In requeue mode a missing project is refused, as the table of
  // local checks shows; a reset must go out all the same.
  hlvContainerSet(record.get(), CLOUD_JOB_USER_PROJECT_FOLDER, folder("gone").c_str());
  DialogRecentJobSubmit dialog(kReset, record.get(), &opener);
  dialog.show();
  saveScreenshot(&dialog, "reset");
  EXPECT_EQ("Reset Render Settings", dialog.windowTitle());
  for (const char* locked : {"lineEditJobId", "lineEditJobDesc", "lineEditProjectFolder", "lineEditSceneFile"})
    EXPECT_FALSE(field(&dialog, locked)->isEnabled()) << locked;
  for (const char* open : {"lineEditOutputDir", "lineEditFrameList", "lineEditStartFrame"})
    EXPECT_TRUE(field(&dialog, open)->isEnabled()) << open;
  QSignalSpy finished(&dialog, &QDialog::finished);
  clickNamed(&dialog, "pushButtonSubmit");
  EXPECT_TRUE(seen.empty()) << boxTexts().join("\n").toStdString();
  ASSERT_EQ(1u, sent(kReset).size());
  // Read straight after the click with no wait: the farm has been asked and the dialog closed by
  // the time the click returns.
  ASSERT_EQ(1, finished.count());
  EXPECT_EQ(1, finished.front().front().toInt());
}

// One status name per refusal; the last failing check is the one shown, and
// nothing is sent.
TEST_F(RecentJobSubmitTest, LocalChecksShowTheLastFailingStatus) {
  using Edit = std::function<void(QWidget*)>;
  // The array behind an initializer_list is gone once the full expression ends, while the edit
  // runs much later. The values are therefore copied into a vector that the lambda keeps.
  auto set = [](std::initializer_list<std::pair<const char*, QString>> values) -> Edit {
    std::vector<std::pair<const char*, QString>> copy(values);
    return [copy](QWidget* dialog) {
      for (const auto& [name, value] : copy) field(dialog, name)->setText(value);
    };
  };
  const QString gone = QString::fromStdString(folder("gone"));
  struct Row {
    const char* what;
    int mode;
    Edit edit;
    const char* status;  // null: the request goes out
  };
  // The first row fails nearly everything, and only the job id is reported. A missing project also
  // makes its relative scene missing, so the scene's status wins; an absolute scene path with an
  // empty project leaves the project's status alone. Slices are frames divided by frames per
  // slice: 5001 / 1 is one too many, 0 per slice counts as 1 and gives 5001 again, while 10000 / 2
  // = 5000 just passes.
  const std::vector<Row> rows = {
      {"empty job id over everything", kRequeue,
       set({{"lineEditJobId", ""}, {"lineEditEndFrame", "9000"}, {"lineEditStepFrame", "0"},
            {"lineEditOutputDir", gone}, {"lineEditSceneFile", "none.max"}, {"lineEditProjectFolder", gone}}),
       "ZQV_CLOUD_STATUS_ERROR"},
      {"start above end, with a frame list", kRequeue,
       set({{"lineEditStartFrame", "10"}, {"lineEditEndFrame", "5"}, {"lineEditFrameList", "1-3"}}),
       "ZQV_CLOUD_STATUS_INVALID_FRAME_RANGE"},
      {"step 0", kRequeue, set({{"lineEditStepFrame", "0"}}), "ZQV_CLOUD_STATUS_INVALID_FRAME_RANGE"},
      {"missing output folder", kReset, set({{"lineEditOutputDir", gone}}),
       "ZQV_CLOUD_STATUS_OUTPUT_PATH_NOT_FOUND"},
      {"scene before project", kRequeue, set({{"lineEditProjectFolder", gone}}),
       "ZQV_CLOUD_STATUS_SCENE_PATH_NOT_FOUND"},
      {"project without the scene's folder", kRequeue,
       set({{"lineEditProjectFolder", ""}, {"lineEditSceneFile", QString::fromStdString(project + "/scene.max")}}),
       "ZQV_CLOUD_STATUS_USER_PROJECT_NOT_FOUND"},
      {"5,001 slices", kRequeue, set({{"lineEditEndFrame", "5001"}}), "ZQV_CLOUD_STATUS_MAX_SLICES_LIMIT_REACHED"},
      {"0 frames per slice count 1", kRequeue, set({{"lineEditEndFrame", "5001"}, {"lineEditFramesPerSlice", "0"}}),
       "ZQV_CLOUD_STATUS_MAX_SLICES_LIMIT_REACHED"},
      {"5,000 slices pass", kRequeue, set({{"lineEditEndFrame", "5000"}}), nullptr},
      {"2 frames per slice halve them", kRequeue,
       set({{"lineEditEndFrame", "10000"}, {"lineEditFramesPerSlice", "2"}}), nullptr},
  };
  // One record serves all rows, as the edits touch only the form and each new dialog fills itself
  // from the job again.
  hlvContainerPtr record = job();
  // The farm's lists grow through the whole loop, so the total is tracked: a refused row must
  // leave it as it was.
  size_t expectedSent = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    seen.clear();
    DialogRecentJobSubmit dialog(row.mode, record.get(), &opener);
    dialog.show();
    row.edit(&dialog);
    QSignalSpy finished(&dialog, &QDialog::finished);
    clickNamed(&dialog, "pushButtonSubmit");
    if (row.status) {
      // Exactly one box, even where several checks fail together.
      ASSERT_EQ(1u, seen.size());
      EXPECT_EQ(dialog.windowTitle(), seen[0].title);
      EXPECT_EQ(row.status, seen[0].text);
      EXPECT_TRUE(dialog.isVisible());
    } else {
      ++expectedSent;
      EXPECT_TRUE(seen.empty()) << boxTexts().join("\n").toStdString();
      EXPECT_EQ(1, finished.count());
    }
    // Both modes are added up, so a request sent under the wrong one would not go unnoticed after
    // a refusal.
    EXPECT_EQ(expectedSent, sent(kRequeue).size() + sent(kReset).size());
  }
}

// Every object of the record as the farm reads it: texts as typed, a long
// range split, a negative frame as 0, queue 0 with no queue enabled.
TEST_F(RecentJobSubmitTest, TheRequestCarriesTheFormAsTyped) {
  // No queue is enabled, so the box is empty and the job's own queue 1 must not be sent in its
  // place.
  g_renderQueueMask = 0;
  hlvContainerPtr record = job();
  DialogRecentJobSubmit dialog(kRequeue, record.get(), &opener);
  dialog.show();
  EXPECT_EQ(0, dialog.findChild<QComboBox*>("comboBoxRenderQueue")->count());
  field(&dialog, "lineEditJobId")->setText(" J-2 ");
  field(&dialog, "lineEditJobDesc")->setText("again ✓");
  // -3 to 10 is a valid range for the local checks; the farm's field then reads 0.
  field(&dialog, "lineEditStartFrame")->setText("-3");
  // The list alone names more than 5,000 frames and is still accepted here, because it is sent
  // with its long range cut up.
  field(&dialog, "lineEditFrameList")->setText("1-12000,20");
  clickNamed(&dialog, "pushButtonSubmit");
  ASSERT_TRUE(seen.empty()) << boxTexts().join("\n").toStdString();
  const std::vector<TestFarmRecord> requests = sent(kRequeue);
  ASSERT_EQ(1u, requests.size());
  HLV_CONTAINER* r = requests[0].get();
  CStore store;
  // The expected text comes from the splitting function itself, with 5000 as the longest piece.
  const std::string split = hlvFrameRangeSplit("1-12000,20", 5000, &store);
  // Without this check, a split that changed nothing would let the comparison below pass with the
  // list merely sent as typed.
  EXPECT_NE("1-12000,20", split);
  EXPECT_EQ(2u, number(r, REQUEUE_REQUEST_COMMAND));
  EXPECT_EQ("Q-1", text(r, REQUEUE_REQUEST_QID));
  EXPECT_EQ(" J-2 ", text(r, REQUEUE_REQUEST_JOB_ID));
  EXPECT_EQ("again ✓", text(r, REQUEUE_REQUEST_DESCRIPTION));
  EXPECT_EQ(0u, number(r, REQUEUE_REQUEST_START_FRAME));
  EXPECT_EQ(10u, number(r, REQUEUE_REQUEST_END_FRAME));
  EXPECT_EQ(1u, number(r, REQUEUE_REQUEST_STEP_FRAME));
  EXPECT_EQ(1u, number(r, REQUEUE_REQUEST_FRAMES_PER_SLICE));
  EXPECT_EQ(split, text(r, REQUEUE_REQUEST_FRAME_LIST));
  EXPECT_EQ(0u, number(r, REQUEUE_REQUEST_RESERVED));
  EXPECT_EQ(0u, number(r, REQUEUE_REQUEST_STATUS));
  EXPECT_EQ(output, text(r, REQUEUE_REQUEST_OUTPUT_DIR));
  EXPECT_EQ(0u, number(r, REQUEUE_REQUEST_QUEUE));
  // This object must be absent, not just 0, so the test asks whether it is set.
  EXPECT_FALSE(hlvContainerIsSet(r, REQUEUE_REQUEST_UNUSED));
  EXPECT_EQ(QDialog::Accepted, dialog.result());
}

// The farm's refusals, and no answer at all, are shown; the dialog stays
// open with its fields as they were.
TEST_F(RecentJobSubmitTest, FailuresAreShownAndKeepTheDialogOpen) {
  struct Row {
    const char* what;
    std::function<void()> arrange;
    const char* shown;
  };
  // Signing out comes last because no row signs in again. An answer without a record is shown as
  // no connection, code 3, the same as being signed out, while a refusal shows the farm's own
  // code.
  const std::vector<Row> rows = {
      {"refused", [this] { service().with([](TestFarmServiceState& s) { return s.resubmitStatus = 2; }); },
       "Job submission error: ZQV_CLOUD_STATUS_ERROR (code: 2)\n"},
      {"answer without a record",
       [this] { service().with([](TestFarmServiceState& s) { return s.resubmitStatus = 0; }); },
       "Job submission error: ZQV_CLOUD_STATUS_NO_CONNECTION (code: 3)\n"},
      {"signed out", [this] { signOut(); }, "Job submission error: ZQV_CLOUD_STATUS_NO_CONNECTION (code: 3)\n"},
  };
  hlvContainerPtr record = job();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    seen.clear();
    row.arrange();
    DialogRecentJobSubmit dialog(kRequeue, record.get(), &opener);
    dialog.show();
    // Differs from the record's J-1, so the last check can tell a kept field from one filled again
    // from the job.
    field(&dialog, "lineEditJobId")->setText("J-3");
    QSignalSpy finished(&dialog, &QDialog::finished);
    clickNamed(&dialog, "pushButtonSubmit");
    ASSERT_EQ(1u, seen.size());
    EXPECT_EQ("Job resubmit", seen[0].title);
    EXPECT_EQ(row.shown, seen[0].text);
    EXPECT_EQ(0, finished.count());
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ("J-3", field(&dialog, "lineEditJobId")->text());
  }
}

TEST_F(RecentJobSubmitTest, APreflightJobLocksItsFinalListAndWaitsForItsCheck) {
  // A locale that writes "2,50", where the machine has one.
  const std::string before = std::setlocale(LC_NUMERIC, nullptr);
  // setlocale returns null and changes nothing where the locale is not installed; the test then
  // runs on in the locale it had. The inner check proves that C formatting really writes a comma
  // before the dialog is tried.
  if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) {
    char written[16];
    std::snprintf(written, sizeof written, "%.2f", 2.5);
    EXPECT_STREQ("2,50", written);
  }
  g_renderCreditsVisible = true;
  hlvContainerPtr record = job();
  hlvContainerSet(record.get(), CLOUD_JOB_FLAGS, 0x4u);
  // The job carries two lists. The form must show the final one, "1,5,10", and not "1-10".
  hlvContainerSet(record.get(), CLOUD_JOB_FRAME_LIST, "1-10");
  hlvContainerSet(record.get(), CLOUD_JOB_PRE_FLIGHT_FINAL_FRAME_LIST, "1,5,10");
  hlvContainerSetDouble(record.get(), CLOUD_JOB_PRE_FLIGHT_EST_COST_CREDITS, 2.5);
  DialogRecentJobSubmit dialog(kRequeue, record.get(), &opener);
  dialog.show();
  // Restored only after the dialog has been built and shown, so its credits text was made under
  // the comma locale and must still read "2.50". The old name was copied into a string because
  // later setlocale calls may overwrite the buffer it came from.
  std::setlocale(LC_NUMERIC, before.c_str());
  saveScreenshot(&dialog, "preflight");
  EXPECT_EQ("1,5,10", field(&dialog, "lineEditFrameList")->text());
  EXPECT_FALSE(field(&dialog, "lineEditFrameList")->isEnabled());
  for (const char* hidden : {"lineEditStartFrame", "lineEditEndFrame", "lineEditStepFrame", "lineEditFramesPerSlice"})
    EXPECT_FALSE(field(&dialog, hidden)->isVisible()) << hidden;
  EXPECT_FALSE(dialog.findChild<QLabel*>("labelFramesPerSlice")->isVisible());
  EXPECT_TRUE(field(&dialog, "lineEditEstRenderCredits")->isVisible());
  EXPECT_EQ("2.50", field(&dialog, "lineEditEstRenderCredits")->text());
  // The job's check is not done yet, so it cannot be submitted.
  EXPECT_FALSE(dialog.findChild<QPushButton*>("pushButtonSubmit")->isEnabled());

  // The check is now marked as done in the same record. The next dialog enables Submit, and with
  // the credits switched off it hides the estimate.
  hlvContainerSet(record.get(), CLOUD_JOB_FLAGS4, 0x1u);
  g_renderCreditsVisible = false;
  DialogRecentJobSubmit checked(kRequeue, record.get(), &opener);
  checked.show();
  EXPECT_TRUE(checked.findChild<QPushButton*>("pushButtonSubmit")->isEnabled());
  EXPECT_FALSE(field(&checked, "lineEditEstRenderCredits")->isVisible());
  clickNamed(&checked, "pushButtonSubmit");
  const std::vector<TestFarmRecord> requests = sent(kRequeue);
  ASSERT_EQ(1u, requests.size());
  // The list field is locked, yet its text is what reaches the farm.
  EXPECT_EQ("1,5,10", text(requests[0].get(), REQUEUE_REQUEST_FRAME_LIST));
}

TEST_F(RecentJobSubmitTest, BrowsePicksTheOutputFolder) {
  hlvContainerPtr record = job();
  DialogRecentJobSubmit dialog(kRequeue, record.get(), &opener);
  // The first answer stands for a cancelled picker and must leave the field alone; the second is
  // simply another existing folder.
  pickerAnswers = {"", QString::fromStdString(project)};
  clickNamed(&dialog, "pushButtonBrowse");
  EXPECT_EQ(QString::fromStdString(output), field(&dialog, "lineEditOutputDir")->text());
  clickNamed(&dialog, "pushButtonBrowse");
  EXPECT_EQ(QString::fromStdString(project), field(&dialog, "lineEditOutputDir")->text());
  // Both pickers started in the output folder: the first by the job, the second because the
  // cancelled one had changed nothing.
  EXPECT_EQ(QStringList({QString::fromStdString(output), QString::fromStdString(output)}), pickerStarts);
}
