// The Nuke job page: its refusals in their order, frame fields that take
// any text, the Write nodes on the line, and a job of a project synced on
// the server through the real submission dialog.
#include <gtest/gtest.h>

#include <QPushButton>
#include <string>

#include "cloudapi/apps/nuke.h"
#include "halvex/container/container.h"
#include "kestrin/pages/dialog_job_app_nuke.h"
#include "kestrin/shell/session/shell_values.h"
#include "kestrin/submission/dialog_job_submit.h"
#include "kestrin/submission/project_pickers.h"
#include "tarvelon/layouts/cloud_job.h"
#include "tarvelon/layouts/requests.h"
#include "tarvelon/protocol/msg_types.h"
#include "tests/kestrin/pages/page_test_helpers.h"
#include "tests/kestrin/pages/server_project_helpers.h"
#include "tests/kestrin/submission/submission_fixture.h"
#include "tests/support/qt/modal_driver.h"
#include "tests/support/qt/screenshot.h"

namespace {

// Checks the Nuke page by filling its named fields, calling FillJobContainer and reading the job's
// fields or its command line. Two tests build the page directly; the third opens a saved job in
// DialogJobSubmit, picks a scene and an output from scripted server replies, submits, and restores
// a page from the job that was sent. Server projects depend on two globals, which have to be set
// before a page is built and are reset in TearDown.
class NukePageTest : public SubmissionTest {
 protected:
  void TearDown() override {
    // Both globals outlive a test. Left on, they would make the server project box visible in the
    // new page test, which expects it hidden.
    g_rootProjectsEnabled = false;
    g_userProjectList.clear();
    SubmissionTest::TearDown();
  }
  // Returns a fresh job owned by the caller. The id 23 goes with "--template Nuke" on the line and
  // is also what the server project searches carry.
  hlvContainerPtr nukeJob() {
    hlvContainerPtr job(tarvelonContainerCloudJob());
    hlvContainerSet(job.get(), CLOUD_JOB_TEMPLATE_ID, 23u);
    return job;
  }
};

}  // namespace

TEST_F(NukePageTest, ANewPageRefusesProjectSceneOutputThenTheFrames) {
  DialogJobApp_Nuke page(nullptr, nullptr);
  page.show();
  saveScreenshot(&page, "nuke_page_new");
  EXPECT_EQ("1", edit(&page, "lineEditStartFrame")->text());
  EXPECT_EQ("1", edit(&page, "lineEditEndFrame")->text());
  // A null result means the page has no such widget: a Nuke job has neither a step nor a frame
  // list field.
  EXPECT_EQ(nullptr, edit(&page, "lineEditStepFrame"));
  EXPECT_EQ(nullptr, edit(&page, "lineEditFrameList"));
  // This says something only because the page was shown above; on a page never shown, isVisible()
  // is false for any child.
  EXPECT_FALSE(check(&page, "checkBoxShowRootProjects")->isVisible()) << "the farm offers no server projects";
  EXPECT_EQ("< Specific *.nk files (comma separated) >", edit(&page, "lineEditSceneName")->placeholderText());

  // Rows run in order on one page and their texts add up. The blank start frame is entered while
  // the output is still missing, and the output is refused first, which shows that the frames are
  // checked last.
  const struct {
    const char* field;  // filled before the try (null: none)
    const char* text;
    const char* refusal;
  } steps[] = {
      {nullptr, "", "Field: \"Project directory\" is blank."},
      {"lineEditProjectDir", "/p", "Field: \"Scene name\" is blank."},
      {"lineEditSceneName", "/a.nk", "Field: \"Output directory\" is blank."},
      {"lineEditStartFrame", " ", "Field: \"Output directory\" is blank."},
      {"lineEditOutputDir", "/out", "Field: \"Start frame\" is blank."},
      {"lineEditStartFrame", "1", "<none>"},
      {"lineEditEndFrame", "", "Field: \"End frame\" is blank."},
  };
  for (const auto& s : steps) {
    if (s.field) edit(&page, s.field)->setText(s.text);
    if (std::string(s.refusal) == "<none>") continue;
    // Cleared per try, so the count below covers this attempt alone.
    seen.clear();
    hlvContainerPtr job = nukeJob();
    EXPECT_FALSE(page.FillJobContainer(job.get())) << s.refusal;
    ASSERT_EQ(1u, seen.size()) << s.refusal;
    EXPECT_EQ(s.refusal, seen[0].text.toStdString());
    // The project directory is already typed in the later rows, yet a refused fill must not leave
    // it in the job.
    EXPECT_FALSE(hlvContainerIsSet(job.get(), CLOUD_JOB_USER_PROJECT_FOLDER)) << s.refusal;
  }
  EXPECT_FALSE(page.FillJobContainer(nullptr));
}

TEST_F(NukePageTest, AnyFrameTextAndTheWriteNodesOnTheLine) {
  DialogJobApp_Nuke page(nullptr, nullptr);
  fillRequired(page);
  // The page only asks that the frame fields are not blank; it does not demand numbers.
  edit(&page, "lineEditStartFrame")->setText("abc");
  edit(&page, "lineEditEndFrame")->setText("-4");
  hlvContainerPtr bare = nukeJob();
  ASSERT_TRUE(page.FillJobContainer(bare.get()));
  EXPECT_EQ(0u, hlvContainerInternalGetUint(bare.get(), CLOUD_JOB_START_FRAME)) << "abc is no number";
  // The field is read as unsigned, so -4 comes back as 4294967292 and the cast restores the sign.
  EXPECT_EQ(-4, static_cast<int32_t>(hlvContainerInternalGetUint(bare.get(), CLOUD_JOB_END_FRAME)));
  EXPECT_FALSE(hlvContainerIsSet(bare.get(), CLOUD_JOB_STEP_FRAME));
  EXPECT_FALSE(hlvContainerIsSet(bare.get(), CLOUD_JOB_FRAME_LIST));
  // An empty field is still stored as an option but leaves no --writeNodes on the line.
  EXPECT_EQ("", optionText(bare.get(), NUKE_JOB_WRITE_NODES)) << "stored empty";
  EXPECT_EQ(std::string::npos, commandFrom(bare.get(), "zqv").find("--writeNodes"));

  const struct {
    const char* typed;
    // Expected end of the line. Outer spaces are trimmed, the inner space of "Write1 Write2" calls
    // for quotes, and "Write1,Write2" has none and stays bare.
    const char* tail;
  } nodes[] = {{" Write1 Write2 ", "--writeNodes \"Write1 Write2\""}, {"Write1,Write2", "--writeNodes Write1,Write2"}};
  for (const auto& n : nodes) {
    edit(&page, "lineEditWriteNodes")->setText(n.typed);
    hlvContainerPtr job = nukeJob();
    ASSERT_TRUE(page.FillJobContainer(job.get()));
    const std::string line = commandFrom(job.get(), "zqv");
    EXPECT_TRUE(line.ends_with(std::string(" ") + n.tail)) << line;
    // A page built from the job shows the trimmed text, not the text as typed.
    DialogJobApp_Nuke back(job.get(), nullptr);
    EXPECT_EQ(QString(n.typed).trimmed(), edit(&back, "lineEditWriteNodes")->text());
  }
}

TEST_F(NukePageTest, AServerProjectJobGoesThroughTheDialog) {
  // Set before the dialog opens, because the page is created there and shows the box only if
  // server projects are on offer.
  g_rootProjectsEnabled = true;
  g_userProjectList = QStringList{"shots"};
  // Replies are keyed by project and a number: "shots|0" serves the scene picker and "shots|1" the
  // output picker.
  scriptRootProjects(service(), "shots|0", {"comp/a.nk"});
  scriptRootProjects(service(), "shots|1", {"renders\\comp"});
  hlvContainerPtr saved = savedJob("VT-NUKE-SERVER");
  hlvContainerSet(saved.get(), CLOUD_JOB_TEMPLATE_ID, 23u);
  hlvContainerSet(saved.get(), CLOUD_JOB_APPLICATION_PROFILE, "NUKE");
  // Drops the options savedJob may have put there, so the Nuke page starts without a stored
  // record.
  hlvContainerClear(saved.get(), CLOUD_JOB_TEMPLATE_OPTIONS);
  DialogJobSubmit* dialog = opener.open(saved.get(), {"NUKE:Nuke"});
  auto* page = qobject_cast<DialogJobApp_Nuke*>(dialog->page());
  ASSERT_NE(nullptr, page);
  QCheckBox* box = check(page, "checkBoxShowRootProjects");
  EXPECT_TRUE(box->isVisible());
  // Switches to server mode at once: the label changes and the browse button now reads "Select".
  box->click();
  EXPECT_EQ("Server Project:", label(page, "labelProjectDir")->text());
  EXPECT_EQ("Select", page->findChild<QPushButton*>("pushButtonBrowseProject")->text());
  // Comes before the two picks, since the scripted replies answer for the project "shots".
  edit(page, "lineEditProjectDir")->setText("shots");
  ASSERT_TRUE(pickRow(page, "pushButtonBrowseSceneFile", "comp/a.nk"));
  // The picked scene gains a leading slash, while the output folder below is kept just as listed,
  // backslash included.
  EXPECT_EQ("/comp/a.nk", edit(page, "lineEditSceneName")->text());
  ASSERT_TRUE(pickRow(page, "pushButtonBrowseOutput", "renders\\comp"));
  EXPECT_EQ("renders\\comp", edit(page, "lineEditOutputDir")->text());
  std::vector<HLV_CONTAINER*> searches = received(TARVELON_MSG_TYPE_ROOT_PROJECT_REQUEST);
  // One search for each of the two picks.
  ASSERT_EQ(2u, searches.size());
  for (HLV_CONTAINER* search : searches) {
    EXPECT_EQ(23u, hlvContainerInternalGetUint(search, ROOT_PROJECT_FLAGS)) << "Nuke's id";
    // The containers from received() are raw pointers that this loop has to free.
    hlvContainerFree(search);
  }
  edit(page, "lineEditWriteNodes")->setText("Write1");
  saveScreenshot(dialog, "nuke_page_server_mode");

  clickAndSettle(dialog, "pushButtonSubmit", 1);
  std::vector<hlvContainerPtr> jobs = submittedJobs();
  ASSERT_EQ(1u, jobs.size()) << boxTexts().join("\n").toStdString();
  HLV_CONTAINER* job = jobs[0].get();
  // This flag marks a job of a server project; the restored page below reads its mode back from
  // it.
  EXPECT_TRUE(hlvContainerIsFlagSet2(job, CLOUD_JOB_FLAGS2, 0x20000000));
  const std::string line = hlvContainerGetText(job, CLOUD_JOB_RENDER_COMMAND);
  EXPECT_EQ(0u, line.find("zqv --submit --template Nuke ")) << line;
  EXPECT_TRUE(line.ends_with(" --writeNodes Write1")) << line;

  // Restored, the box is ticked and the mode shows at once; submitting keeps
  // the mark.
  DialogJobApp_Nuke restored(job, nullptr);
  EXPECT_TRUE(check(&restored, "checkBoxShowRootProjects")->isChecked());
  EXPECT_EQ("Server Project:", label(&restored, "labelProjectDir")->text());
  // The restored server mode locks the project name against typing.
  EXPECT_FALSE(edit(&restored, "lineEditProjectDir")->isEnabled());
  EXPECT_EQ("Write1", edit(&restored, "lineEditWriteNodes")->text());
  // A new job does not carry the mark, so finding it after the fill shows that the restored page
  // wrote it.
  hlvContainerPtr again = nukeJob();
  ASSERT_TRUE(restored.FillJobContainer(again.get()));
  EXPECT_TRUE(hlvContainerIsFlagSet2(again.get(), CLOUD_JOB_FLAGS2, 0x20000000));
}
