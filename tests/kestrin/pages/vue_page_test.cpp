// The Vue job page: its refusals for the image size, the size at the end
// of the line, the frame list, a record read back, and a job through the
// submission dialog.
#include <gtest/gtest.h>

#include <string>

#include "cloudapi/apps/vue.h"
#include "halvex/container/container.h"
#include "kestrin/pages/dialog_job_app_vue.h"
#include "kestrin/submission/dialog_job_submit.h"
#include "tarvelon/layouts/cloud_job.h"
#include "tests/kestrin/pages/page_test_helpers.h"
#include "tests/kestrin/submission/submission_fixture.h"
#include "tests/support/qt/screenshot.h"

namespace {

// The tests type into the line edits of a DialogJobApp_Vue page, found by object name, and call
// FillJobContainer on a cloud job. A refusal returns false and leaves one message in seen; a
// success leaves the job's fields and a command line to compare. A filled job is also handed to a
// new page to check what it restores. The last test takes the longer path, from a saved job
// through the submission dialog to the job that was submitted.
class VuePageTest : public SubmissionTest {
 protected:
  // The caller owns the container. A new one for each attempt keeps fields of an earlier fill from
  // satisfying a later check.
  hlvContainerPtr vueJob() {
    hlvContainerPtr job(tarvelonContainerCloudJob());
    hlvContainerSet(job.get(), CLOUD_JOB_TEMPLATE_ID, 20u);
    return job;
  }
};

}  // namespace

TEST_F(VuePageTest, TheImageSizeIsRequiredAndEndsTheLine) {
  DialogJobApp_Vue page(nullptr, nullptr);
  page.show();
  saveScreenshot(&page, "vue_page_new");
  EXPECT_EQ("", edit(&page, "lineEditProjectDir")->placeholderText());
  EXPECT_EQ("< example: 12-20,40,41,43,80:120 >", edit(&page, "lineEditFrameList")->placeholderText());
  // This fills the shared fields but leaves both size fields blank, which the refusals below
  // depend on.
  fillRequired(page);
  for (const char* refusal : {"Field: \"Image Width\" is blank.", "Field: \"Image Height\" is blank."}) {
    // Without this the second pass would count the first refusal too and fail the check for
    // exactly one message.
    seen.clear();
    hlvContainerPtr job = vueJob();
    EXPECT_FALSE(page.FillJobContainer(job.get())) << refusal;
    ASSERT_EQ(1u, seen.size()) << refusal;
    EXPECT_EQ(refusal, seen[0].text.toStdString());
    // The project folder was filled in, so its absence shows that a refusal for the size comes
    // before that field is written.
    EXPECT_FALSE(hlvContainerIsSet(job.get(), CLOUD_JOB_USER_PROJECT_FOLDER));
    // Filling the width moves the second pass on to the height: pass one reports "Image Width",
    // pass two "Image Height".
    edit(&page, "lineEditImageWidth")->setText("1920");
  }
  // The width reaches the line as typed: "-" gives "--imageWidth -" and "-5" gives "--imageWidth
  // -5". Only a blank is refused.
  const struct {
    const char* width;
    const char* tail;
  } sizes[] = {{"1920", " --imageWidth 1920 --imageHeight 1080"},
               {"-", " --imageWidth - --imageHeight 1080"},
               {"-5", " --imageWidth -5 --imageHeight 1080"}};
  edit(&page, "lineEditImageHeight")->setText("1080");
  for (const auto& s : sizes) {
    edit(&page, "lineEditImageWidth")->setText(s.width);
    hlvContainerPtr job = vueJob();
    ASSERT_TRUE(page.FillJobContainer(job.get())) << s.width;
    const std::string line = commandFrom(job.get(), "zqv");
    EXPECT_TRUE(line.ends_with(s.tail)) << line;
  }
}

// The frame fields a frame list disables keep their texts, must still be
// filled, and are still written.
TEST_F(VuePageTest, AFrameListDisablesTheFrameFieldsButNotTheirChecks) {
  DialogJobApp_Vue page(nullptr, nullptr);
  fillRequired(page);
  edit(&page, "lineEditImageWidth")->setText("640");
  edit(&page, "lineEditImageHeight")->setText("480");
  edit(&page, "lineEditEndFrame")->setText("9");
  // The step is the one blank field, so the refusal below can name nothing else.
  edit(&page, "lineEditStepFrame")->clear();
  edit(&page, "lineEditFrameList")->setText("1-5");
  for (const char* name : {"lineEditStartFrame", "lineEditEndFrame", "lineEditStepFrame"})
    EXPECT_FALSE(edit(&page, name)->isEnabled()) << name;
  hlvContainerPtr job = vueJob();
  EXPECT_FALSE(page.FillJobContainer(job.get()));
  ASSERT_EQ(1u, seen.size());
  EXPECT_EQ("Field: \"Step frame\" is blank.", seen[0].text.toStdString());
  edit(&page, "lineEditStepFrame")->setText("2");
  ASSERT_TRUE(page.FillJobContainer(job.get()));
  // The 9 comes from the disabled field; the list "1-5" would have ended at 5.
  EXPECT_EQ(9u, hlvContainerInternalGetUint(job.get(), CLOUD_JOB_END_FRAME));
  EXPECT_EQ(2u, hlvContainerInternalGetUint(job.get(), CLOUD_JOB_STEP_FRAME));
  EXPECT_EQ("1-5", std::string(hlvContainerGetText(job.get(), CLOUD_JOB_FRAME_LIST)));

  DialogJobApp_Vue back(job.get(), nullptr);
  EXPECT_EQ("640", edit(&back, "lineEditImageWidth")->text());
  EXPECT_EQ("480", edit(&back, "lineEditImageHeight")->text());
  // The list restored from the job disables the fields just as typing it does, and clearing it
  // enables them again.
  EXPECT_FALSE(edit(&back, "lineEditStartFrame")->isEnabled());
  edit(&back, "lineEditFrameList")->clear();
  EXPECT_TRUE(edit(&back, "lineEditStepFrame")->isEnabled());

  // Only the options record goes; the rest of the job stays.
  hlvContainerClear(job.get(), CLOUD_JOB_TEMPLATE_OPTIONS);
  DialogJobApp_Vue bare(job.get(), nullptr);
  EXPECT_EQ("", edit(&bare, "lineEditImageWidth")->text()) << "no record: asked again";
}

TEST_F(VuePageTest, TheSubmissionDialogSendsAVueJob) {
  hlvContainerPtr saved = savedJob("VT-VUE");
  hlvContainerSet(saved.get(), CLOUD_JOB_TEMPLATE_ID, 20u);
  hlvContainerSet(saved.get(), CLOUD_JOB_APPLICATION_PROFILE, "VUE");
  hlvContainerPtr options(zqvCloudVueJobCreate());
  hlvContainerSet(options.get(), VUE_JOB_IMAGE_WIDTH, "1920");
  hlvContainerSet(options.get(), VUE_JOB_IMAGE_HEIGHT, "1080");
  hlvContainerBinarySetCon(saved.get(), CLOUD_JOB_TEMPLATE_OPTIONS, options.get());
  DialogJobSubmit* dialog = opener.open(saved.get(), {"VUE:Vue"});
  // The cast gives null for a page of another class, so this proves that the saved job brought up
  // the Vue page.
  ASSERT_NE(nullptr, qobject_cast<DialogJobApp_Vue*>(dialog->page()));
  saveScreenshot(dialog, "vue_page_in_dialog");
  clickAndSettle(dialog, "pushButtonSubmit", 1);
  std::vector<hlvContainerPtr> jobs = submittedJobs();
  ASSERT_EQ(1u, jobs.size()) << boxTexts().join("\n").toStdString();
  const std::string line = hlvContainerGetText(jobs[0].get(), CLOUD_JOB_RENDER_COMMAND);
  // Position 0 means that the line starts with this text, not merely that it contains it.
  EXPECT_EQ(0u, line.find("zqv --submit --template Vue ")) << line;
  EXPECT_TRUE(line.ends_with(" --imageWidth 1920 --imageHeight 1080")) << line;
}
