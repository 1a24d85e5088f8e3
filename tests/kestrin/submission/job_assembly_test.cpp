// Assembling and submitting a job: the farm's answers in turn, the
// profiles kept, the checks that refuse a job and the fields they shape.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QInputDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <filesystem>
#include <functional>

#include "halvex/container/container.h"
#include "halvex/core/alloc.h"
#include "halvex/core/base64.h"
#include "kestrin/shell/session/shell_values.h"
#include "kestrin/shell/settings/client_settings.h"
#include "kestrin/submission/dialog_job_submit.h"
#include "tarvelon/layouts/cloud_job.h"
#include "tarvelon/layouts/requests.h"
#include "tests/kestrin/submission/submission_fixture.h"
#include "tests/support/qt/modal_driver.h"
#include "tests/support/qt/qt_wait.h"
#include "tests/support/qt/screenshot.h"

namespace fs = std::filesystem;

namespace {

// findChild searches the whole tree below the widget and returns null for an unknown name. The
// tests dereference the result at once, so a name must match an object name in the form and the
// widget must have the requested type.
QLineEdit* edit(QWidget* widget, const char* name) { return widget->findChild<QLineEdit*>(name); }
QComboBox* combo(QWidget* widget, const char* name) { return widget->findChild<QComboBox*>(name); }

// Returning std::string makes EXPECT_EQ compare characters instead of pointers, and the text no
// longer depends on the container once it is returned.
std::string text(HLV_CONTAINER* job, HLV_CONTAINER_OID oid) { return hlvContainerGetText(job, oid); }
uint32_t number(HLV_CONTAINER* job, HLV_CONTAINER_OID oid) { return hlvContainerInternalGetUint(job, oid); }

QStringList itemTexts(QComboBox* box) {
  QStringList texts;
  for (int i = 0; i < box->count(); ++i) texts << box->itemText(i);
  return texts;
}

// Selects by the item's data, so the test depends neither on the wording nor on the order of the
// entries. A failed ASSERT_GE leaves only this helper: the calling test goes on with the earlier
// choice still current.
void selectData(QComboBox* box, uint32_t data) {
  int at = box->findData(data);
  ASSERT_GE(at, 0) << data;
  box->setCurrentIndex(at);
}

// The dialog receives a raw pointer while the fixture keeps the container in saved_, so the
// profile outlives the call that opened the dialog. A second openSaved replaces the container, so
// a dialog opened earlier should be finished or deleted by then.
class JobAssemblyTest : public SubmissionTest {
 protected:
  // A dialog over a saved profile of the verification page.
  DialogJobSubmit* openSaved(const std::string& jobId = "VT-SAVED") {
    saved_ = savedJob(jobId);
    return opener.open(saved_.get());
  }
  // Replaces the whole queue of statuses, so nothing unused is left over from an earlier case.
  // Each submission takes the next one: {25, 1} answers the first with 25 and the repeat with 1.
  void scriptStatuses(std::deque<uint32_t> statuses) {
    service().with([&](TestFarmServiceState& state) { return (state.submitStatuses = statuses).size(); });
  }

  hlvContainerPtr saved_;
};

}  // namespace

// The farm's answers, each to a fresh submission: a duplicate id or a busy
// farm answered Yes submits again with the flags that say so; another
// status is shown and the dialog stays.
TEST_F(JobAssemblyTest, EachAnswerOfTheFarmHasItsOwnFollowUp) {
  struct Case {
    const char* name;
    std::deque<uint32_t> statuses;
    size_t requests;
    uint32_t flags, flags2;  // of the last request (bits 16 / 8)
    bool closes;
    const char* box;         // the box shown, "title|text" (null: none)
  };
  // In the busy row the second request carries both bits, 16 and 8; the duplicate row sets 16
  // alone. A null box means that no title or text is compared. Where the dialog stays open, the
  // number of boxes is still checked, so status 0 has to show exactly one.
  const Case cases[] = {
      {"approved", {1}, 1, 0, 0, true, nullptr},
      {"duplicate id, replaced", {25, 1}, 2, 16, 0, true, "Duplicate job id|Job id already exists. Replace existing?\n"},
      {"busy farm, submitted anyway", {95, 1}, 2, 16, 8, true, nullptr},
      {"refused", {2}, 1, 0, 0, false, "Job submit|Error   2: Error"},
      {"approved without its record", {0}, 1, 0, 0, false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    seen.clear();
    // Loaded again for each row, because the two rows with a follow-up reach their second request
    // only through a Yes.
    answers = {QMessageBox::Yes};
    // The service outlives the row. Without clearing, the duplicate row would count the approved
    // job as well and find 3 submissions instead of 2.
    service().with([](TestFarmServiceState& state) { state.submissions.clear(); return 0; });
    scriptStatuses(c.statuses);
    DialogJobSubmit* dialog = opener.open(nullptr);
    QSignalSpy finished(dialog, &QDialog::finished);
    clickAndSettle(dialog, "pushButtonSubmit", c.requests);
    // Only the closing rows wait for the signal. The comparison after it covers both directions,
    // so a dialog that closes against expectation fails too.
    if (c.closes) {
      ASSERT_EVENTUALLY_QT(finished.count() == 1);
    }
    EXPECT_EQ(c.closes, finished.count() == 1);
    // The vector owns the containers and must stay in scope while the raw pointer taken from its
    // last element is read.
    std::vector<hlvContainerPtr> jobs = submittedJobs();
    ASSERT_EQ(c.requests, jobs.size());
    HLV_CONTAINER* last = jobs.back().get();
    // The job may carry other flags, so just the one bit is compared. The expected value is
    // therefore either 0 or the mask itself.
    EXPECT_EQ(c.flags, number(last, CLOUD_JOB_FLAGS) & 16);
    EXPECT_EQ(c.flags2, number(last, CLOUD_JOB_FLAGS2) & 8);
    EXPECT_FALSE(number(jobs.front().get(), CLOUD_JOB_FLAGS) & 16) << "the first asks for no replacement";
    if (c.box) {
      ASSERT_FALSE(seen.empty());
      EXPECT_EQ(c.box, (seen[0].title + "|" + seen[0].text).toStdString());
    }
    // A dialog that stays open has to be deleted here, or it would still be on screen when the
    // next row opens its own. The enabled button shows that the user can try again after the
    // refusal.
    if (!c.closes) {
      EXPECT_EQ(1u, seen.size()) << "the status is shown";
      EXPECT_TRUE(dialog->findChild<QPushButton*>("pushButtonSubmit")->isEnabled());
      delete dialog;
    }
  }
}

// A saved profile submitted again under its own job id is kept again
// without a question; under a new id the user is asked.
TEST_F(JobAssemblyTest, ASavedProfileIsKeptAgainForItsOwnJobId) {
  g_jobCompletionOptions = true;
  saved_ = savedJob("VT-SAVED");
  // These values are put into the profile before the dialog reads it. The method and the hours are
  // looked for again in the submitted job, so they must survive the way from profile to form to
  // job; the quality is checked on its label.
  hlvContainerSet(saved_.get(), CLOUD_JOB_REMOVAL_METHOD, 2u);
  hlvContainerSet(saved_.get(), CLOUD_JOB_QUEUE_REMOVAL_HRS, 12u);
  hlvContainerSet(saved_.get(), CLOUD_JOB_VIDEO_QUALITY, "20");
  DialogJobSubmit* dialog = opener.open(saved_.get(), {kVerificationProfile}, {"shot-a", "shot-b"});
  saveScreenshot(dialog, "loaded");
  EXPECT_EQ("VT-SAVED", edit(dialog, "lineEditJobId")->text());
  // The profile's shot is not among the two names passed to open, so the dialog has to add it to
  // the list and also make it current.
  EXPECT_EQ(QStringList({"shot-a", "shot-b", "shot-saved"}), itemTexts(combo(dialog, "comboBoxShotname")));
  EXPECT_EQ("shot-saved", combo(dialog, "comboBoxShotname")->currentText());
  EXPECT_EQ("12", combo(dialog, "comboBoxHrs")->currentText()) << "the stored hours, not the first";
  EXPECT_TRUE(combo(dialog, "comboBoxHrs")->isEnabled());
  EXPECT_EQ("20", dialog->findChild<QLabel*>("labelVideoQuality")->text());

  QSignalSpy finished(dialog, &QDialog::finished);
  clickAndSettle(dialog, "pushButtonSubmit", 1);
  ASSERT_EVENTUALLY_QT(finished.count() == 1);
  // The first argument of the first finished signal is the dialog's result; 1 is
  // QDialog::Accepted.
  EXPECT_EQ(1, finished.front().front().toInt());
  EXPECT_TRUE(seen.empty()) << "no question for the profile's own id";
  std::vector<hlvContainerPtr> jobs = submittedJobs();
  ASSERT_EQ(1u, jobs.size());
  EXPECT_EQ(2u, number(jobs[0].get(), CLOUD_JOB_REMOVAL_METHOD));
  EXPECT_EQ(12u, number(jobs[0].get(), CLOUD_JOB_QUEUE_REMOVAL_HRS));
  ASSERT_EQ(1u, opener.savedProfiles.size());
  HLV_CONTAINER* copy = opener.savedProfiles[0];
  EXPECT_EQ("VT-SAVED", text(copy, CLOUD_JOB_JOB_ID));
  // Bit 4 of FLAGS2 goes with a kept profile: it is set in this copy and must be absent from the
  // job sent after the question is answered No.
  EXPECT_TRUE(number(copy, CLOUD_JOB_FLAGS2) & 4);
  // The time comes from the clock, so the test can ask only that it was filled in.
  EXPECT_NE(0u, number(copy, CLOUD_JOB_SUBMIT_TIME));

  // A new id: the question, answered No, keeps nothing.
  seen.clear();
  // Reopened under the same stored id, so the id typed next is what differs from the profile and
  // brings up the question. No answer is scripted in this test, and the question then counts as
  // No.
  dialog = openSaved("VT-SAVED");
  edit(dialog, "lineEditJobId")->setText("VT-OTHER");
  QSignalSpy second(dialog, &QDialog::finished);
  // The number is the total the farm has received: the submission from the first half is still
  // recorded, so this one makes it two.
  clickAndSettle(dialog, "pushButtonSubmit", 2);
  ASSERT_EVENTUALLY_QT(second.count() == 1);
  ASSERT_EQ(1u, seen.size());
  EXPECT_EQ("Save job profile on server so it can be resubmitted later ?\n", seen[0].text);
  // The single entry is the copy kept in the first half; the second submission added none.
  EXPECT_EQ(1u, opener.savedProfiles.size());
  EXPECT_FALSE(number(submittedJobs().back().get(), CLOUD_JOB_FLAGS2) & 4);
}

TEST_F(JobAssemblyTest, SaveOnlyKeepsTheProfileAndSendsNothing) {
  DialogJobSubmit* dialog = openSaved();
  QSignalSpy finished(dialog, &QDialog::finished);
  clickNamed(dialog, "pushButtonSaveProject");
  // Nothing waits between the click and this check, so saving has to finish the dialog before the
  // click returns.
  ASSERT_EQ(1, finished.count());
  EXPECT_EQ(1, finished.front().front().toInt());
  ASSERT_EQ(1u, opener.savedProfiles.size());
  EXPECT_TRUE(number(opener.savedProfiles[0], CLOUD_JOB_FLAGS2) & 4);
  EXPECT_EQ(0u, submissionCount());
}

// Every check of the assembly, each refusing with its own words before
// anything goes to the farm.
TEST_F(JobAssemblyTest, ChecksRefuseWithTheirOwnWords) {
  // The project folder of the saved job. Two rows place the output against it, and the message
  // about the missing scene quotes it.
  const std::string project = folder("saved-project");
  struct Case {
    const char* name;
    std::function<void(DialogJobSubmit* dialog, QWidget* page)> setUp;
    // Null marks the row whose text contains the project folder, known only at run time; the loop
    // builds that text.
    const char* box;  // "title|text"
  };
  // Each row starts from a saved job that is otherwise complete and spoils one thing, so the
  // message names the check that was reached. The output is refused both in a subfolder of the
  // project and as the project itself, where the trailing slash makes no difference.
  const Case cases[] = {
      {"blank shot", [](DialogJobSubmit* d, QWidget*) { combo(d, "comboBoxShotname")->setEditText(" "); },
       "Job submit|Field: \"Shot name\" is blank."},
      {"blank job id", [](DialogJobSubmit* d, QWidget*) { edit(d, "lineEditJobId")->setText(" "); },
       "Job submit|Field: \"Job id\" is blank."},
      {"the page's blank output", [](DialogJobSubmit*, QWidget* p) { edit(p, "lineEditOutputDir")->clear(); },
       "Job submit|Field: \"Output directoru\" is blank."},
      {"node confirmation in other words", [](DialogJobSubmit* d, QWidget*) { edit(d, "lineEditVmQty")->setText("3"); },
       "Job Submit|Confirmation mismatch !!"},
      {"6000 slices",
       [](DialogJobSubmit* d, QWidget* p) {
         // With one frame per node, 6000 frames make 6000 slices, which is above the limit of
         // 5000.
         edit(p, "lineEditEndFrame")->setText("6000");
         edit(d, "lineEditFramesPerNode")->setText("1");
       },
       "Scene file|Maximum number of render slices is 5000. Please break up job into multiple submissions or increase "
       "'frames-per-slice' setting."},
      {"output below the project",
       [&](DialogJobSubmit*, QWidget* p) { edit(p, "lineEditOutputDir")->setText(QString::fromStdString(project + "/renders")); },
       "Job Submit|Make sure output folder is outside of project folder."},
      {"output is the project",
       [&](DialogJobSubmit*, QWidget* p) { edit(p, "lineEditOutputDir")->setText(QString::fromStdString(project + "/")); },
       "Job Submit|Make sure output folder is outside of project folder."},
      {"missing scene", [](DialogJobSubmit*, QWidget* p) { edit(p, "lineEditSceneName")->setText("/missing.dat"); },
       nullptr},
      {"29 frames of video at 29.97 fps",
       [&](DialogJobSubmit* d, QWidget* p) {
         fs::create_directories(folder("video"));
         edit(d, "lineEditVideoPath")->setText(QString::fromStdString(folder("video")));
         combo(d, "comboBoxVideoFrameRate")->setCurrentText("29.97 fps");
         edit(p, "lineEditEndFrame")->setText("29");
       },
       "Job Submit|Video rendering requires are least 30 frames."},
      {"more frames than the farm allows", [](DialogJobSubmit*, QWidget*) { g_maxJobFrames = 5; },
       "Job Submit|Maximum frames allowed is '5'. Please contact RenderFarm administrator."},
      {"preflight without an address",
       [](DialogJobSubmit* d, QWidget*) {
         g_leaseNeedsPreflight = true;
         d->findChild<QCheckBox*>("checkBoxPreflight")->setChecked(true);
         // The text looks like a host name and has no @, so it does not pass as an email address
         // although the field is filled.
         edit(d, "lineEditPreflightEmail")->setText("artist.example.com");
       },
       "Job Submit|For preflight check, please specify email address."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    seen.clear();
    // Two rows change these globals after their dialog is open. Without the reset, the limit of 5
    // frames would still apply in the preflight row and could refuse that job for the wrong
    // reason.
    g_maxJobFrames = 0;
    g_leaseNeedsPreflight = false;
    DialogJobSubmit* dialog = openSaved();
    c.setUp(dialog, dialog->page());
    // The node confirmation is typed into its own box.
    driveModal([&] { clickNamed(dialog, "pushButtonSubmit"); },
               [] { return qobject_cast<QInputDialog*>(activeModal()); },
               [](QWidget* input) {
                 // Only the row whose name starts with "node" expects this box and is given 20
                 // seconds for it; the others get 200 ms. Renaming that row so that it starts
                 // differently would cut its time to 200 ms as well.
                 auto* box = static_cast<QInputDialog*>(input);
                 EXPECT_EQ("Enter \"Allocate 3 nodes\" text to create render pool.\n", box->labelText());
                 // Differs from the requested text only in the small "a", so the comparison has to
                 // respect letter case.
                 box->setTextValue("allocate 3 nodes");
                 box->accept();
               },
               std::chrono::milliseconds(std::string(c.name).starts_with("node") ? 20000 : 200));
    const std::string expected = c.box ? c.box
                                       : "Scene file|Scene file '/missing.dat' not found in '" + project + "' folder.";
    // Exactly one box: the first failed check must end the submission, without a second message
    // from a later check.
    ASSERT_EQ(1u, seen.size()) << boxTexts().join("\n").toStdString();
    EXPECT_EQ(expected, (seen[0].title + "|" + seen[0].text).toStdString());
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(dialog->findChild<QPushButton*>("pushButtonSubmit")->isEnabled());
    delete dialog;
  }
  // Counted after the loop, so a job sent by any of the rows would show up here.
  EXPECT_EQ(0u, submissionCount());
}

TEST_F(JobAssemblyTest, TheExactConfirmationAllocatesTheNodes) {
  DialogJobSubmit* dialog = openSaved();
  edit(dialog, "lineEditVmQty")->setText("3");
  QSignalSpy finished(dialog, &QDialog::finished);
  // A true result means that the input box did appear; without this check a job that skipped the
  // confirmation could go unnoticed.
  EXPECT_TRUE(driveModal([&] { clickNamed(dialog, "pushButtonSubmit"); },
                         [] { return qobject_cast<QInputDialog*>(activeModal()); },
                         [](QWidget* input) {
                           static_cast<QInputDialog*>(input)->setTextValue("Allocate 3 nodes");
                           static_cast<QInputDialog*>(input)->accept();
                         }));
  ASSERT_EVENTUALLY_QT(finished.count() == 1);
  ASSERT_EQ(1u, submittedJobs().size());
  // The temporary vector lives until the end of the statement, long enough for the field to be
  // read through the raw pointer.
  EXPECT_EQ(3u, number(submittedJobs()[0].get(), CLOUD_JOB_VM_CREATION_COUNT));
}

TEST_F(JobAssemblyTest, AJobWithoutABuiltPageIsRefused) {
  // The entry has a key before the colon and a shown name after it; the refusal quotes the shown
  // name, "Katana".
  DialogJobSubmit* dialog = opener.open(nullptr, {"KATANA:Katana"});
  EXPECT_EQ(40u, dialog->applicationId());
  EXPECT_EQ(nullptr, dialog->page());
  // Both buttons need the page, so each has to refuse with the same message instead of using the
  // null pointer. That gives the two boxes counted below.
  clickNamed(dialog, "pushButtonShowRenderCommand");
  clickNamed(dialog, "pushButtonSubmit");
  ASSERT_EQ(2u, seen.size());
  for (const SubmissionBox& box : seen)
    EXPECT_EQ("Job submit|No job settings page for \"Katana\": the job cannot be submitted.",
              (box.title + "|" + box.text).toStdString());
  EXPECT_EQ(0u, submissionCount());
}

// What the assembly makes of the form: a long frame list in pieces, the
// FTP profile with the password the farm reads, the output folder beside
// the project.
TEST_F(JobAssemblyTest, FrameListsAndTheFtpProfileAreShapedForTheFarm) {
  ftpProfiles = {{"Studio FTP", "abcde"}};
  DialogJobSubmit* dialog = openSaved();
  // The pieces end at 5001, 10001 and 12000. They hold 5001, 5000 and 1999 frames, together 12000,
  // with no gap and no overlap, and each piece is followed by a comma, the last one too.
  edit(dialog->page(), "lineEditFrameList")->setText("1-12000");
  QComboBox* delivery = combo(dialog, "comboBoxFrameDeliveryMethod");
  // The value 2 is the entry's data, not its position. Choosing it brings up the group of FTP
  // profiles.
  selectData(delivery, 2);
  EXPECT_TRUE(dialog->findChild<QWidget*>("groupBoxFtpProfiles")->isVisible());
  QSignalSpy finished(dialog, &QDialog::finished);
  clickAndSettle(dialog, "pushButtonSubmit", 1);
  ASSERT_EVENTUALLY_QT(finished.count() == 1);
  std::vector<hlvContainerPtr> jobs = submittedJobs();
  ASSERT_EQ(1u, jobs.size());
  HLV_CONTAINER* job = jobs[0].get();
  EXPECT_EQ("1-5001,5002-10001,10002-12000,", text(job, CLOUD_JOB_FRAME_LIST));
  EXPECT_EQ("1-5001,5002-10001,10002-12000,", text(job, CLOUD_JOB_FRAMES));
  // This folder begins with the same letters as "saved-project" but is not inside it. The check
  // for an output within the project must therefore compare whole folder names, not just the start
  // of the text.
  EXPECT_EQ(folder("saved-project-renders"), text(job, CLOUD_JOB_USER_OUTPUT_DIR)) << "beside the project";

  // The nested profile comes back as a container of its own, which the smart pointer releases at
  // the end of the test.
  hlvContainerPtr profile(hlvContainerBinaryGetCon(job, CLOUD_JOB_FTP_PROFILE));
  ASSERT_NE(nullptr, profile);
  // The encoded text is a buffer that the test must release with hlvFree, after the last
  // comparison that reads it.
  char* sized = hlvBase64EncodeSized("abcde", 6);  // the five bytes and a zero byte
  EXPECT_EQ(sized, text(profile.get(), ZQV_FTP_PROFILE_PASSWORD));
  // A search with rfind from position 0 can match only at the very start, so the result 0 means
  // "begins with". The seven digits give the byte count passed above, 6.
  EXPECT_EQ(0u, text(profile.get(), ZQV_FTP_PROFILE_PASSWORD).rfind("0000006", 0));
  hlvFree(sized);
  EXPECT_EQ("Studio FTP", text(profile.get(), ZQV_FTP_PROFILE_NAME));

  // The kept profile names the FTP profile, without its password.
  ASSERT_EQ(1u, opener.savedProfiles.size());
  hlvContainerPtr kept(hlvContainerBinaryGetCon(opener.savedProfiles[0], CLOUD_JOB_FTP_PROFILE));
  ASSERT_NE(nullptr, kept);
  EXPECT_EQ("Studio FTP", text(kept.get(), ZQV_FTP_PROFILE_NAME));
  // Asks whether the field is present at all, so a password stored as blank text would fail too.
  EXPECT_FALSE(hlvContainerIsSet(kept.get(), ZQV_FTP_PROFILE_PASSWORD));
}

// A dialog closed while its job is on the way: the worker finishes, and the
// job whose answer no dialog receives is freed with the worker.
TEST_F(JobAssemblyTest, ClosingDuringASubmissionLosesNothing) {
  DialogJobSubmit* dialog = openSaved();
  clickNamed(dialog, "pushButtonSubmit");
  // Checked straight after the click, while the submission is under way. Cancel is disabled then,
  // so the test closes the dialog by deleting it.
  EXPECT_FALSE(dialog->findChild<QPushButton*>("pushButtonCancel")->isEnabled());
  delete dialog;
  // Read directly after the delete, so the worker must have delivered the job by then. The
  // deletion must not abandon it halfway.
  EXPECT_EQ(1u, submissionCount());
  EXPECT_TRUE(seen.empty());
}
