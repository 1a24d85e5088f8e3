// The Octane job page: its defaults, its command lines, its refusals, a
// record read back, and a job through the submission dialog.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "cloudapi/apps/octane.h"
#include "halvex/container/container.h"
#include "kestrin/pages/dialog_job_app_octane.h"
#include "kestrin/shell/session/shell_values.h"
#include "kestrin/submission/dialog_job_submit.h"
#include "tarvelon/layouts/cloud_job.h"
#include "tests/kestrin/pages/page_test_helpers.h"
#include "tests/kestrin/submission/submission_fixture.h"
#include "tests/support/qt/screenshot.h"

namespace {

class OctanePageTest : public SubmissionTest {
 protected:
  void TearDown() override {
    g_fixedOutputFolder.clear();
    SubmissionTest::TearDown();
  }
  hlvContainerPtr octaneJob() {
    hlvContainerPtr job(tarvelonContainerCloudJob());
    hlvContainerSet(job.get(), CLOUD_JOB_TEMPLATE_ID, 36u);
    return job;
  }
};

// The common rows' end; the page's own rows follow.
constexpr char kOwnRows[] = "--dynSliceTime 0";

}  // namespace

TEST_F(OctanePageTest, ANewPage) {
  DialogJobApp_Octane page(nullptr, nullptr);
  page.show();
  saveScreenshot(&page, "octane_page_new");
  EXPECT_EQ(QStringList({"PNG8", "PNG16", "EXR16", "EXR16TONEMAPPED", "EXR", "EXRTONEMAPPED"}),
            items(combo(&page, "comboBoxImageFormat")));
  EXPECT_EQ("PNG8", combo(&page, "comboBoxImageFormat")->currentText());
  EXPECT_EQ("0", edit(&page, "lineEditGpuPerSlice")->text());
  EXPECT_EQ("1", edit(&page, "lineEditStartFrame")->text());
  EXPECT_EQ(nullptr, edit(&page, "lineEditStepFrame")) << "the dialog gives Octane jobs their step";
  EXPECT_EQ("", edit(&page, "lineEditFrameList")->placeholderText());
  EXPECT_EQ("< Render target --- Dafauls to all >", edit(&page, "lineEditRenderTarget")->placeholderText());
}

TEST_F(OctanePageTest, GoldenLines) {
  struct Case {
    const char* name;
    std::function<void(QWidget*)> set;
    const char* line;
  } cases[] = {
      {"untouched: two blanks after the GPU row", nullptr,
       "--dynSliceTime 0 --imageFormat PNG8 --useGpu --gpuRenderer octane  --gpuPerSlice 0"},
      {"a render target with blanks, another format",
       [](QWidget* p) {
         edit(p, "lineEditRenderTarget")->setText("  Main Target ");
         combo(p, "comboBoxImageFormat")->setCurrentText("EXR16TONEMAPPED");
         edit(p, "lineEditGpuPerSlice")->setText("2");
       },
       "--dynSliceTime 0 --renderTarget \"Main Target\" --imageFormat EXR16TONEMAPPED --useGpu --gpuRenderer "
       "octane  --gpuPerSlice 2"},
      {"an empty GPU field: the line ends in the row's blank",
       [](QWidget* p) { edit(p, "lineEditGpuPerSlice")->clear(); },
       "--dynSliceTime 0 --imageFormat PNG8 --useGpu --gpuRenderer octane "},
      {"a target holding a quote and a backslash stays one value",
       [](QWidget* p) { edit(p, "lineEditRenderTarget")->setText("a\"b\\c d"); },
       "--dynSliceTime 0 --renderTarget \"a\\\"b\\\\c d\" --imageFormat PNG8 --useGpu --gpuRenderer octane  "
       "--gpuPerSlice 0"},
  };
  for (const Case& c : cases) {
    DialogJobApp_Octane page(nullptr, nullptr);
    fillRequired(page);
    if (c.set) c.set(&page);
    hlvContainerPtr job = octaneJob();
    ASSERT_TRUE(page.FillJobContainer(job.get())) << c.name;
    EXPECT_EQ(c.line, commandFrom(job.get(), kOwnRows)) << c.name;
    EXPECT_EQ("true", optionText(job.get(), OCTANE_JOB_USE_GPU)) << c.name;
  }
  // The whole line of a page with project and scene: no step of its own.
  DialogJobApp_Octane page(nullptr, nullptr);
  fillRequired(page);
  hlvContainerPtr job = octaneJob();
  ASSERT_TRUE(page.FillJobContainer(job.get()));
  EXPECT_FALSE(hlvContainerIsSet(job.get(), CLOUD_JOB_STEP_FRAME));
  EXPECT_EQ(
      "zqv --submit --template Octane --sceneFile \"$ZQV(WIP_PROJECT_DIR)/scenes/shot\" --startFrame 1 --endFrame 1 "
      "--stepFrame 0 --outputDir \"$ZQV(WIP_OUTPUT_DIR)\" --priority 0 --wolMaxNodes 0 --compAction remove "
      "--useAllCores --framePerSlice $ZQV(FRAMES-PER-SLICE) --maxCpuSlices 0 --dynSliceTime 0 --imageFormat PNG8 "
      "--useGpu --gpuRenderer octane  --gpuPerSlice 0",
      commandFrom(job.get(), "zqv"));
}

// A frame list locks start and end, yet both must still be given.
TEST_F(OctanePageTest, StartAndEndAreRequiredEvenWithAFrameList) {
  DialogJobApp_Octane page(nullptr, nullptr);
  edit(&page, "lineEditFrameList")->setText("1-5,9");
  EXPECT_FALSE(edit(&page, "lineEditStartFrame")->isEnabled());
  EXPECT_FALSE(edit(&page, "lineEditEndFrame")->isEnabled());
  edit(&page, "lineEditStartFrame")->clear();
  edit(&page, "lineEditEndFrame")->clear();
  const std::pair<std::function<void()>, const char*> steps[] = {
      {[] {}, "Field: \"Project directory\" is blank."},
      {[&] { fillRequired(page); }, "Field: \"Start frame\" is blank."},
      {[&] { edit(&page, "lineEditStartFrame")->setText("1"); }, "Field: \"End frame\" is blank."},
  };
  for (const auto& [step, refusal] : steps) {
    step();
    seen.clear();
    hlvContainerPtr job = octaneJob();
    EXPECT_FALSE(page.FillJobContainer(job.get())) << refusal;
    ASSERT_EQ(1u, seen.size()) << refusal;
    EXPECT_EQ("Job submit", seen[0].title);
    EXPECT_EQ(refusal, seen[0].text.toStdString());
    EXPECT_FALSE(hlvContainerIsSet(job.get(), CLOUD_JOB_TEMPLATE_OPTIONS)) << refusal;
  }
  edit(&page, "lineEditEndFrame")->setText("9");
  hlvContainerPtr job = octaneJob();
  ASSERT_TRUE(page.FillJobContainer(job.get()));
  EXPECT_EQ("1-5,9", hlvContainerGetText(job.get(), CLOUD_JOB_FRAME_LIST));
  edit(&page, "lineEditFrameList")->clear();
  EXPECT_TRUE(edit(&page, "lineEditStartFrame")->isEnabled());
  EXPECT_FALSE(page.FillJobContainer(nullptr));
}

TEST_F(OctanePageTest, ARecordRebuildsThePage) {
  hlvContainerPtr job = octaneJob();
  {
    DialogJobApp_Octane page(nullptr, nullptr);
    fillRequired(page);
    edit(&page, "lineEditRenderTarget")->setText("beauty pass");
    combo(&page, "comboBoxImageFormat")->setCurrentText("EXR");
    edit(&page, "lineEditGpuPerSlice")->setText("4");
    edit(&page, "lineEditStartFrame")->setText("-5");
    edit(&page, "lineEditFrameList")->setText("3");
    ASSERT_TRUE(page.FillJobContainer(job.get()));
  }
  DialogJobApp_Octane page(job.get(), nullptr);
  page.show();
  saveScreenshot(&page, "octane_page_restored");
  EXPECT_EQ("beauty pass", edit(&page, "lineEditRenderTarget")->text());
  EXPECT_EQ("EXR", combo(&page, "comboBoxImageFormat")->currentText());
  EXPECT_EQ("4", edit(&page, "lineEditGpuPerSlice")->text());
  EXPECT_EQ("-5", edit(&page, "lineEditStartFrame")->text());
  EXPECT_FALSE(edit(&page, "lineEditStartFrame")->isEnabled());
  hlvContainerPtr again = octaneJob();
  ASSERT_TRUE(page.FillJobContainer(again.get()));
  EXPECT_EQ(commandFrom(job.get(), "zqv"), commandFrom(again.get(), "zqv"));

  // A stored format in other letter case is no item: PNG8 stays. A fixed
  // output folder wins over the record's.
  hlvContainerPtr options(hlvContainerBinaryGetCon(job.get(), CLOUD_JOB_TEMPLATE_OPTIONS));
  hlvContainerSet(options.get(), OCTANE_JOB_IMAGE_FORMAT, "exr");
  hlvContainerBinarySetCon(job.get(), CLOUD_JOB_TEMPLATE_OPTIONS, options.get());
  g_fixedOutputFolder = "/fixed";
  DialogJobApp_Octane other(job.get(), nullptr);
  EXPECT_EQ("PNG8", combo(&other, "comboBoxImageFormat")->currentText());
  EXPECT_EQ("/fixed", edit(&other, "lineEditOutputDir")->text());
  EXPECT_FALSE(edit(&other, "lineEditOutputDir")->isEnabled());
}

TEST_F(OctanePageTest, TheSubmissionDialogSendsAnOctaneJobWithItsLine) {
  hlvContainerPtr saved = savedJob("VT-OCTANE");
  hlvContainerSet(saved.get(), CLOUD_JOB_TEMPLATE_ID, 36u);
  hlvContainerSet(saved.get(), CLOUD_JOB_APPLICATION_PROFILE, "OCTANE");
  hlvContainerPtr options(zqvCloudOctaneJobCreate());
  hlvContainerSet(options.get(), OCTANE_JOB_RENDER_TARGET, "Main Target");
  hlvContainerSet(options.get(), OCTANE_JOB_IMAGE_FORMAT, "EXR");
  hlvContainerSet(options.get(), OCTANE_JOB_GPU_PER_SLICE, "1");
  hlvContainerBinarySetCon(saved.get(), CLOUD_JOB_TEMPLATE_OPTIONS, options.get());

  DialogJobSubmit* dialog = opener.open(saved.get(), {"OCTANE:Octane"});
  ASSERT_NE(nullptr, qobject_cast<DialogJobApp_Octane*>(dialog->page()));
  clickAndSettle(dialog, "pushButtonSubmit", 1);
  std::vector<hlvContainerPtr> jobs = submittedJobs();
  ASSERT_EQ(1u, jobs.size()) << boxTexts().join("\n").toStdString();
  const std::string line = hlvContainerGetText(jobs[0].get(), CLOUD_JOB_RENDER_COMMAND);
  EXPECT_EQ(0u, line.find("zqv --submit --template Octane ")) << line;
  EXPECT_NE(std::string::npos, line.find(" --stepFrame 1 ")) << "the dialog's step: " << line;
  EXPECT_TRUE(line.ends_with(
      " --renderTarget \"Main Target\" --imageFormat EXR --useGpu --gpuRenderer octane  --gpuPerSlice 1"))
      << line;
}
