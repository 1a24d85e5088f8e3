// The Daz 3D job page: its defaults and refusals in order, its line, the
// frame list that leaves the step free (typed and read back), a negative
// step, a record read back, and a job through the submission dialog.
#include <gtest/gtest.h>

#include <string>

#include "cloudapi/apps/daz3d.h"
#include "halvex/container/container.h"
#include "kestrin/pages/dialog_job_app_daz3d.h"
#include "kestrin/submission/dialog_job_submit.h"
#include "tarvelon/layouts/cloud_job.h"
#include "tests/kestrin/pages/page_test_helpers.h"
#include "tests/kestrin/submission/submission_fixture.h"
#include "tests/support/qt/screenshot.h"

namespace {

// Supplies a Daz job and a page filled far enough to be accepted, for tests that look at the
// result and not at the refusals.
class Daz3dPageTest : public SubmissionTest {
 protected:
  // Sets nothing but template id 35 on a new job, so a test can tell what the page itself has
  // written.
  hlvContainerPtr dazJob() {
    hlvContainerPtr job(tarvelonContainerCloudJob());
    hlvContainerSet(job.get(), CLOUD_JOB_TEMPLATE_ID, 35u);
    return job;
  }
  // The page also insists on an image width and height, so these are added to the shared required
  // fields. The prefix "shot" in the expected lines is not set here but comes from fillRequired.
  void fill(DialogJobApp_Daz3d& page) {
    fillRequired(page);
    edit(&page, "lineEditImageWidth")->setText("1920");
    edit(&page, "lineEditImageHeight")->setText("1080");
  }
};

}  // namespace

TEST_F(Daz3dPageTest, ANewPageAndItsRefusalsInOrder) {
  DialogJobApp_Daz3d page(nullptr, nullptr);
  page.show();
  saveScreenshot(&page, "daz3d_page_new");
  for (const char* name : {"lineEditStartFrame", "lineEditEndFrame", "lineEditStepFrame"}) {
    EXPECT_EQ("1", edit(&page, name)->text()) << name;
    EXPECT_TRUE(edit(&page, name)->isEnabled()) << name;
  }
  // Comparing whole lists checks the order as well as the entries; png stands first and is the one
  // selected.
  EXPECT_EQ(QStringList({"png", "bmp", "exr", "jpg", "tga", "tif"}), items(combo(&page, "comboBoxImageFormat")));
  EXPECT_EQ("png", combo(&page, "comboBoxImageFormat")->currentText());

  // The rows run in order on one page, and each edit stays for the rows after it. Blanking the
  // step while the output directory is also blank shows that the step is checked first; filling
  // the directory then leaves the refusal unchanged. The last row sets the width to "0", which
  // passes as not blank, so the height is named next.
  const struct {
    const char* field;
    const char* text;
    const char* refusal;
  } steps[] = {
      {nullptr, "", "Field: \"Project directory\" is blank."},
      {"lineEditProjectDir", "/p", "Field: \"Scene name\" is blank."},
      {"lineEditSceneName", "/a.dsa", "Field: \"Output directory\" is blank."},
      {"lineEditStepFrame", "", "Field: \"Step frame\" is blank."},
      {"lineEditOutputDir", "/out", "Field: \"Step frame\" is blank."},
      {"lineEditStepFrame", "1", "Field: \"Image Prefix\" is blank."},
      {"lineEditImagePrefix", "shot", "Field: \"Image Width\" is blank."},
      {"lineEditImageWidth", "0", "Field: \"Image Height\" is blank."},
  };
  for (const auto& s : steps) {
    // The first row has no field, so it tries the page as it was built.
    if (s.field) edit(&page, s.field)->setText(s.text);
    seen.clear();
    hlvContainerPtr job = dazJob();
    EXPECT_FALSE(page.FillJobContainer(job.get())) << s.refusal;
    // Stops the test when no message came, since seen[0] below would then read past the end.
    ASSERT_EQ(1u, seen.size()) << s.refusal;
    EXPECT_EQ(s.refusal, seen[0].text.toStdString());
    // From the second row on the project directory is filled in, yet a refused job must not have
    // received it.
    EXPECT_FALSE(hlvContainerIsSet(job.get(), CLOUD_JOB_USER_PROJECT_FOLDER)) << s.refusal;
  }
}

// An empty camera leaves the option out. " Main Cam " loses its outer blanks and is written in
// quotes on the line, while the record keeps the trimmed name without quotes.
TEST_F(Daz3dPageTest, TheLineAndTheCamera) {
  DialogJobApp_Daz3d page(nullptr, nullptr);
  fill(page);
  const struct {
    const char* camera;
    const char* tail;
  } cameras[] = {
      {"", "--imageWidth 1920 --imageHeight 1080 --imagePrefix shot --imageFormat png"},
      {" Main Cam ", "--imageWidth 1920 --imageHeight 1080 --imagePrefix shot --imageFormat png --camera \"Main Cam\""},
  };
  for (const auto& c : cameras) {
    edit(&page, "lineEditCamera")->setText(c.camera);
    hlvContainerPtr job = dazJob();
    ASSERT_TRUE(page.FillJobContainer(job.get()));
    // The comparison runs to the end of the command, so a stray --camera in the first case would
    // fail it.
    EXPECT_EQ(c.tail, commandFrom(job.get(), "--imageWidth"));
    EXPECT_EQ(QString(c.camera).trimmed().toStdString(), optionText(job.get(), DAZ3D_JOB_CAMERA));
  }
}

// A negative step is stored as 0, never as its 32-bit pattern
// (--stepFrame 4294967293); a bare minus reads 0 too.
TEST_F(Daz3dPageTest, AFrameListLeavesTheStepFreeAndANegativeStepIsNone) {
  DialogJobApp_Daz3d page(nullptr, nullptr);
  fill(page);
  edit(&page, "lineEditFrameList")->setText("1-10");
  EXPECT_FALSE(edit(&page, "lineEditStartFrame")->isEnabled());
  EXPECT_FALSE(edit(&page, "lineEditEndFrame")->isEnabled());
  EXPECT_TRUE(edit(&page, "lineEditStepFrame")->isEnabled());
  // setText works on a disabled field too. The page started with 1 here, so the 0 read back below
  // can't be the untouched default.
  edit(&page, "lineEditStartFrame")->setText("-");
  edit(&page, "lineEditStepFrame")->setText("-3");
  hlvContainerPtr job = dazJob();
  ASSERT_TRUE(page.FillJobContainer(job.get()));
  EXPECT_EQ(0u, hlvContainerInternalGetUint(job.get(), CLOUD_JOB_STEP_FRAME));
  EXPECT_EQ(0u, hlvContainerInternalGetUint(job.get(), CLOUD_JOB_START_FRAME));
  const std::string line = commandFrom(job.get(), "zqv");
  // The blank after the 0 keeps a longer number that begins with 0 from matching.
  EXPECT_NE(std::string::npos, line.find(" --stepFrame 0 ")) << line;
  // 4294967293 is 2^32 - 3, which is how -3 reads as an unsigned 32-bit number.
  EXPECT_EQ(std::string::npos, line.find("4294967293")) << line;

  // Building a page from the record must lock the same two fields as typing the list did, and
  // clearing the list must free them again.
  DialogJobApp_Daz3d back(job.get(), nullptr);
  EXPECT_FALSE(edit(&back, "lineEditStartFrame")->isEnabled());
  EXPECT_FALSE(edit(&back, "lineEditEndFrame")->isEnabled());
  EXPECT_TRUE(edit(&back, "lineEditStepFrame")->isEnabled());
  edit(&back, "lineEditFrameList")->clear();
  EXPECT_TRUE(edit(&back, "lineEditStartFrame")->isEnabled());
  EXPECT_TRUE(edit(&back, "lineEditEndFrame")->isEnabled());
}

// The options are written straight into the record, so loading is tested apart from the page's own
// saving.
TEST_F(Daz3dPageTest, ARecordReadBack) {
  // The stored format is matched by exact case: "exr" is found, while "EXR" is not and leaves the
  // page at png.
  for (const auto& [stored, shown] : {std::pair{"exr", "exr"}, std::pair{"EXR", "png"}}) {
    hlvContainerPtr job = dazJob();
    hlvContainerPtr options(zqvCloudDaz3dJobCreate());
    hlvContainerSet(options.get(), DAZ3D_JOB_IMAGE_FORMAT, stored);
    hlvContainerSet(options.get(), DAZ3D_JOB_IMAGE_PREFIX, "shot");
    hlvContainerSet(options.get(), DAZ3D_JOB_IMAGE_WIDTH, "640");
    hlvContainerSet(options.get(), DAZ3D_JOB_CAMERA, "Cam 2");
    hlvContainerBinarySetCon(job.get(), CLOUD_JOB_TEMPLATE_OPTIONS, options.get());
    DialogJobApp_Daz3d page(job.get(), nullptr);
    EXPECT_EQ(shown, combo(&page, "comboBoxImageFormat")->currentText()) << stored;
    EXPECT_EQ("shot", edit(&page, "lineEditImagePrefix")->text());
    EXPECT_EQ("640", edit(&page, "lineEditImageWidth")->text());
    EXPECT_EQ("Cam 2", edit(&page, "lineEditCamera")->text());
    EXPECT_TRUE(edit(&page, "lineEditStartFrame")->isEnabled()) << "no frame list";
  }
}

// Takes a saved job through the dialog to a submitted command, with no field of the page typed in
// by the test.
TEST_F(Daz3dPageTest, TheSubmissionDialogSendsADaz3dJob) {
  hlvContainerPtr saved = savedJob("VT-DAZ3D");
  hlvContainerSet(saved.get(), CLOUD_JOB_TEMPLATE_ID, 35u);
  hlvContainerSet(saved.get(), CLOUD_JOB_APPLICATION_PROFILE, "DAZ");
  hlvContainerPtr options(zqvCloudDaz3dJobCreate());
  // tga differs from the page's default png, so finding it in the final line proves that the
  // record's options reached the page and came out again.
  for (const auto& [oid, text] : {std::pair{DAZ3D_JOB_IMAGE_PREFIX, "shot"}, std::pair{DAZ3D_JOB_IMAGE_FORMAT, "tga"},
                                  std::pair{DAZ3D_JOB_IMAGE_WIDTH, "1920"}, std::pair{DAZ3D_JOB_IMAGE_HEIGHT, "1080"}})
    hlvContainerSet(options.get(), oid, text);
  hlvContainerBinarySetCon(saved.get(), CLOUD_JOB_TEMPLATE_OPTIONS, options.get());
  DialogJobSubmit* dialog = opener.open(saved.get(), {"DAZ:Daz3D"});
  // The cast gives null for another page type, so this shows that the dialog chose the Daz page
  // for the saved job.
  ASSERT_NE(nullptr, qobject_cast<DialogJobApp_Daz3d*>(dialog->page()));
  saveScreenshot(dialog, "daz3d_page_in_dialog");
  clickAndSettle(dialog, "pushButtonSubmit", 1);
  std::vector<hlvContainerPtr> jobs = submittedJobs();
  // A refusal would leave no job, so the message box texts are printed to tell why, and the test
  // stops before jobs[0] is read.
  ASSERT_EQ(1u, jobs.size()) << boxTexts().join("\n").toStdString();
  const std::string line = hlvContainerGetText(jobs[0].get(), CLOUD_JOB_RENDER_COMMAND);
  EXPECT_EQ(0u, line.find("zqv --submit --template Daz3D ")) << line;
  // No camera was saved, so the command has to end right after the image format.
  EXPECT_TRUE(line.ends_with(" --imageWidth 1920 --imageHeight 1080 --imagePrefix shot --imageFormat tga")) << line;
}
