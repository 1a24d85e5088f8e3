// The Synchro job page: its percentage range and refusals, the line with
// the animation's render form, a "<default>" animation, a record read
// back, and a job through the submission dialog.
#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "cloudapi/apps/synchro.h"
#include "halvex/container/container.h"
#include "kestrin/pages/dialog_job_app_synchro.h"
#include "kestrin/submission/dialog_job_submit.h"
#include "tarvelon/layouts/cloud_job.h"
#include "tests/kestrin/pages/page_test_helpers.h"
#include "tests/kestrin/submission/submission_fixture.h"
#include "tests/support/qt/screenshot.h"

namespace {

class SynchroPageTest : public SubmissionTest {
 protected:
  hlvContainerPtr synchroJob() {
    hlvContainerPtr job(tarvelonContainerCloudJob());
    hlvContainerSet(job.get(), CLOUD_JOB_TEMPLATE_ID, 31u);
    return job;
  }
};

}  // namespace

TEST_F(SynchroPageTest, APercentageRangeAndTheRefusals) {
  DialogJobApp_Synchro page(nullptr, nullptr);
  page.show();
  saveScreenshot(&page, "synchro_page_new");
  EXPECT_EQ("1", edit(&page, "lineEditStartFrame")->text());
  EXPECT_EQ("1", edit(&page, "lineEditEndFrame")->text());
  EXPECT_EQ(nullptr, edit(&page, "lineEditStepFrame"));
  EXPECT_EQ(nullptr, edit(&page, "lineEditFrameList"));
  EXPECT_EQ(QStringList({"png", "jpg"}), items(combo(&page, "comboBoxImageFormat")));

  const struct {
    const char* field;
    const char* text;
    const char* refusal;
  } steps[] = {
      {nullptr, "", "Field: \"Project directory\" is blank."},
      {"lineEditProjectDir", "/p", "Field: \"Scene name\" is blank."},
      {"lineEditSceneName", "/a.sp", "Field: \"Output directory\" is blank."},
      {"lineEditOutputDir", "/out", "Field: \"Image Prefix\" is blank."},
      {"lineEditImagePrefix", "shot", "Field: \"Animation Name\" is blank."},
  };
  for (const auto& s : steps) {
    if (s.field) edit(&page, s.field)->setText(s.text);
    seen.clear();
    hlvContainerPtr job = synchroJob();
    EXPECT_FALSE(page.FillJobContainer(job.get())) << s.refusal;
    ASSERT_EQ(1u, seen.size()) << s.refusal;
    EXPECT_EQ(s.refusal, seen[0].text.toStdString());
    EXPECT_FALSE(hlvContainerIsSet(job.get(), CLOUD_JOB_USER_PROJECT_FOLDER)) << s.refusal;
  }

  // The labels' 0 and 100 are not enforced; a bare minus reads 0.
  edit(&page, "lineEditAnimationName")->setText("Anim01");
  for (const auto& [start, end, stored] : {std::tuple{"-5", "150", -5}, std::tuple{"-", "100", 0}}) {
    edit(&page, "lineEditStartFrame")->setText(start);
    edit(&page, "lineEditEndFrame")->setText(end);
    hlvContainerPtr job = synchroJob();
    ASSERT_TRUE(page.FillJobContainer(job.get())) << start;
    EXPECT_EQ(stored, static_cast<int32_t>(hlvContainerInternalGetUint(job.get(), CLOUD_JOB_START_FRAME)));
    EXPECT_EQ(QString(end).toUInt(), hlvContainerInternalGetUint(job.get(), CLOUD_JOB_END_FRAME));
    EXPECT_FALSE(hlvContainerIsSet(job.get(), CLOUD_JOB_STEP_FRAME));
  }
}

// The blanks of the animation's row are kept exactly, and the switches
// travel with the name; "<default>" in any case drops the row whole.
TEST_F(SynchroPageTest, TheAnimationRowAndTheFixedSliceSize) {
  DialogJobApp_Synchro page(nullptr, nullptr);
  fillRequired(page);
  const struct {
    const char* animation;
    const char* tail;
  } cases[] = {
      {"Anim01",
       "--imagePrefix shot --imageFormat png --animationName  Anim01  --useGpu  --gpuPerSlice 0 --framePerSlice 5"},
      {"<DEFAULT>", "--imagePrefix shot --imageFormat png --framePerSlice 5"},
  };
  for (const auto& c : cases) {
    edit(&page, "lineEditAnimationName")->setText(c.animation);
    hlvContainerPtr job = synchroJob();
    ASSERT_TRUE(page.FillJobContainer(job.get()));
    EXPECT_EQ(c.tail, commandFrom(job.get(), "--imagePrefix")) << c.animation;
    const std::string line = commandFrom(job.get(), "zqv");
    EXPECT_NE(std::string::npos, line.find(" --framePerSlice $ZQV(FRAMES-PER-SLICE) ")) << line;
  }
}

TEST_F(SynchroPageTest, AnUnknownFormatReadsBackAsPng) {
  hlvContainerPtr job = synchroJob();
  hlvContainerSet(job.get(), CLOUD_JOB_START_FRAME, 20);
  hlvContainerSet(job.get(), CLOUD_JOB_END_FRAME, 80);
  hlvContainerPtr options(zqvCloudSynchroJobCreate());
  hlvContainerSet(options.get(), SYNCHRO_JOB_IMAGE_FORMAT, "tif");
  hlvContainerSet(options.get(), SYNCHRO_JOB_IMAGE_PREFIX, "shot");
  hlvContainerSet(options.get(), SYNCHRO_JOB_ANIMATION_NAME, "Anim02");
  hlvContainerBinarySetCon(job.get(), CLOUD_JOB_TEMPLATE_OPTIONS, options.get());
  DialogJobApp_Synchro page(job.get(), nullptr);
  EXPECT_EQ("png", combo(&page, "comboBoxImageFormat")->currentText());
  EXPECT_EQ("20", edit(&page, "lineEditStartFrame")->text());
  EXPECT_EQ("80", edit(&page, "lineEditEndFrame")->text());
  EXPECT_EQ("Anim02", edit(&page, "lineEditAnimationName")->text());
  fillRequired(page);
  hlvContainerPtr again = synchroJob();
  ASSERT_TRUE(page.FillJobContainer(again.get()));
  EXPECT_EQ("png", optionText(again.get(), SYNCHRO_JOB_IMAGE_FORMAT));
}

TEST_F(SynchroPageTest, TheSubmissionDialogSendsASynchroJob) {
  hlvContainerPtr saved = savedJob("VT-SYNCHRO");
  hlvContainerSet(saved.get(), CLOUD_JOB_TEMPLATE_ID, 31u);
  hlvContainerSet(saved.get(), CLOUD_JOB_APPLICATION_PROFILE, "SYNCHRO");
  hlvContainerSet(saved.get(), CLOUD_JOB_START_FRAME, 0);
  hlvContainerSet(saved.get(), CLOUD_JOB_END_FRAME, 100);
  hlvContainerPtr options(zqvCloudSynchroJobCreate());
  hlvContainerSet(options.get(), SYNCHRO_JOB_IMAGE_PREFIX, "shot");
  hlvContainerSet(options.get(), SYNCHRO_JOB_ANIMATION_NAME, "Anim01");
  hlvContainerBinarySetCon(saved.get(), CLOUD_JOB_TEMPLATE_OPTIONS, options.get());
  DialogJobSubmit* dialog = opener.open(saved.get(), {"SYNCHRO:Synchro"});
  ASSERT_NE(nullptr, qobject_cast<DialogJobApp_Synchro*>(dialog->page()));
  saveScreenshot(dialog, "synchro_page_in_dialog");
  clickAndSettle(dialog, "pushButtonSubmit", 1);
  std::vector<hlvContainerPtr> jobs = submittedJobs();
  ASSERT_EQ(1u, jobs.size()) << boxTexts().join("\n").toStdString();
  const std::string line = hlvContainerGetText(jobs[0].get(), CLOUD_JOB_RENDER_COMMAND);
  EXPECT_EQ(0u, line.find("zqv --submit --template Synchro ")) << line;
  EXPECT_NE(std::string::npos, line.find(" --startFrame 0 --endFrame 100 ")) << line;
  EXPECT_TRUE(line.ends_with(" --animationName  Anim01  --useGpu  --gpuPerSlice 0 --framePerSlice 5")) << line;
}
