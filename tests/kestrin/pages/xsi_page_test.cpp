// The Softimage XSI job page: its defaults, its command lines, the GPU
// group that only a farm with GPU rendering shows, its refusals, a record
// read back, and a job through the submission dialog.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "cloudapi/apps/xsi.h"
#include "halvex/container/container.h"
#include "kestrin/pages/dialog_job_app_xsi.h"
#include "kestrin/shell/session/shell_values.h"
#include "kestrin/submission/dialog_job_submit.h"
#include "tarvelon/layouts/cloud_job.h"
#include "tests/kestrin/pages/page_test_helpers.h"
#include "tests/kestrin/submission/submission_fixture.h"
#include "tests/support/qt/screenshot.h"

namespace {

// The tests set the controls of a DialogJobApp_XSI page, call FillJobContainer and compare the
// stored options and the command line with exact texts. Two globals, g_gpuRenderingAllowed and
// g_fixedOutputFolder, steer what a page shows and writes, so a test sets them before it builds
// the page concerned. Filled jobs go back into new pages to check the restoring, and the last test
// sends a saved job through the submission dialog.
class XSIPageTest : public SubmissionTest {
 protected:
  // Both globals outlive a test, and a failed ASSERT leaves the test body early. Resetting them
  // here gives the next test no GPU rendering and no fixed folder in either case.
  void TearDown() override {
    g_gpuRenderingAllowed = false;
    g_fixedOutputFolder.clear();
    SubmissionTest::TearDown();
  }
  hlvContainerPtr xsiJob() {
    hlvContainerPtr job(tarvelonContainerCloudJob());
    hlvContainerSet(job.get(), CLOUD_JOB_TEMPLATE_ID, 21u);
    return job;
  }
};

// Passed to commandFrom as the place where the compared text begins, so the golden lines leave out
// the options before it, such as the project and frames.
constexpr char kOwnRows[] = "--dynSliceTime 0";

}  // namespace

TEST_F(XSIPageTest, ANewPage) {
  g_gpuRenderingAllowed = true;
  DialogJobApp_XSI page(nullptr, nullptr);
  page.show();
  saveScreenshot(&page, "xsi_page_new");
  QComboBox* sizes = combo(&page, "comboBoxImageSize");
  // The sizes run from index 0 to 50, with "<default>" as the last entry and also the one selected
  // on a new page.
  ASSERT_EQ(51, sizes->count());
  EXPECT_EQ("CGA (320 x 200)", sizes->itemText(0));
  EXPECT_EQ("<default>", sizes->itemText(50));
  EXPECT_EQ("<default>", sizes->currentText());
  EXPECT_TRUE(widget(&page, "groupBoxGPU")->isVisible());
  for (const char* name : {"checkBoxEnableGPU", "checkBoxSingleGPURendering", "checkBoxProcessing"})
    EXPECT_FALSE(check(&page, name)->isChecked()) << name;
  for (const char* name : {"lineEditStartFrame", "lineEditEndFrame", "lineEditStepFrame"})
    EXPECT_EQ("1", edit(&page, name)->text()) << name;
  EXPECT_EQ("", edit(&page, "lineEditProjectDir")->placeholderText());
  EXPECT_EQ("< example: 12-20,40,41,43,80:120 >", edit(&page, "lineEditFrameList")->placeholderText());
  g_gpuRenderingAllowed = false;
  DialogJobApp_XSI plain(nullptr, nullptr);
  // A child of a window that is not shown is never visible, so without this call the next check
  // would pass whatever the flag said.
  plain.show();
  EXPECT_FALSE(widget(&plain, "groupBoxGPU")->isVisible());
}

TEST_F(XSIPageTest, GoldenLines) {
  g_gpuRenderingAllowed = true;
  struct Case {
    const char* name;
    // An empty function stands for an untouched page; the loop tests it first, because calling an
    // empty std::function throws.
    std::function<void(QWidget*)> set;
    const char* line;
  } cases[] = {
      {"untouched: rows 39 to 44 add nothing", nullptr, "--dynSliceTime 0"},
      {"a listed size is quoted",
       [](QWidget* p) { combo(p, "comboBoxImageSize")->setCurrentText("HDTV (1920 x 1080)"); },
       "--dynSliceTime 0 --imageSize \"HDTV (1920 x 1080)\""},
      {"passes and the processing flag",
       [](QWidget* p) {
         // The blanks around the text are there to be trimmed: " beauty,specular " must arrive as
         // "beauty,specular".
         edit(p, "lineEditRenderPasses")->setText(" beauty,specular ");
         check(p, "checkBoxProcessing")->setChecked(true);
       },
       "--dynSliceTime 0 --passToRender beauty,specular --licProcessing"},
      {"single GPU",
       [](QWidget* p) {
         check(p, "checkBoxEnableGPU")->setChecked(true);
         // This box selects the number after --gpuPerSlice: 1 when checked, 0 when not. Without
         // the enabling box it adds nothing to the line, as the last case shows.
         check(p, "checkBoxSingleGPURendering")->setChecked(true);
       },
       "--dynSliceTime 0 --useGpu --gpuRenderer REDSHIFT --gpuPerSlice 1"},
      {"all GPUs", [](QWidget* p) { check(p, "checkBoxEnableGPU")->setChecked(true); },
       "--dynSliceTime 0 --useGpu --gpuRenderer REDSHIFT --gpuPerSlice 0"},
      {"single GPU without GPU rendering", [](QWidget* p) { check(p, "checkBoxSingleGPURendering")->setChecked(true); },
       "--dynSliceTime 0"},
  };
  for (const Case& c : cases) {
    // A new page for each case, so that no setting carries over into the next line.
    DialogJobApp_XSI page(nullptr, nullptr);
    fillRequired(page);
    if (c.set) c.set(&page);
    hlvContainerPtr job = xsiJob();
    ASSERT_TRUE(page.FillJobContainer(job.get())) << c.name;
    EXPECT_EQ(0u, commandFrom(job.get(), "zqv").find("zqv --submit --template XSI ")) << c.name;
    EXPECT_EQ(c.line, commandFrom(job.get(), kOwnRows)) << c.name;
  }
  DialogJobApp_XSI page(nullptr, nullptr);
  fillRequired(page);
  hlvContainerPtr job = xsiJob();
  ASSERT_TRUE(page.FillJobContainer(job.get()));
  // An untouched page stores its options in three ways: the passes as empty text, the size as the
  // literal "<default>", and the unchecked processing flag not at all. None of them adds to the
  // command line.
  EXPECT_EQ("", optionText(job.get(), XSI_JOB_RENDER_PASSES));
  EXPECT_EQ("<default>", optionText(job.get(), XSI_JOB_IMAGE_SIZE));
  EXPECT_EQ("<unset>", optionText(job.get(), XSI_JOB_LIC_PROCESSING));
}

// Without GPU rendering the group is hidden: stored GPU settings are not
// shown, and the page writes no GPU fields whatever its boxes hold.
TEST_F(XSIPageTest, AHiddenGpuGroupRestoresAndWritesNothing) {
  g_gpuRenderingAllowed = true;
  // Declared outside the blocks, so the stored GPU settings outlast the page that wrote them and
  // can be read by the next two.
  hlvContainerPtr job = xsiJob();
  {
    DialogJobApp_XSI page(nullptr, nullptr);
    fillRequired(page);
    check(&page, "checkBoxEnableGPU")->setChecked(true);
    check(&page, "checkBoxSingleGPURendering")->setChecked(true);
    ASSERT_TRUE(page.FillJobContainer(job.get()));
  }
  {
    // This page proves that the job does hold both settings; the unchecked boxes further down are
    // then due to the flag and not to an empty record.
    DialogJobApp_XSI shown(job.get(), nullptr);
    EXPECT_TRUE(check(&shown, "checkBoxEnableGPU")->isChecked());
    EXPECT_TRUE(check(&shown, "checkBoxSingleGPURendering")->isChecked());
  }
  g_gpuRenderingAllowed = false;
  DialogJobApp_XSI hidden(job.get(), nullptr);
  EXPECT_FALSE(check(&hidden, "checkBoxEnableGPU")->isChecked());
  EXPECT_FALSE(check(&hidden, "checkBoxSingleGPURendering")->isChecked());
  // Code can still check a box that the user cannot see. It makes the page hold a GPU setting that
  // the fill must ignore.
  check(&hidden, "checkBoxEnableGPU")->setChecked(true);
  // A fresh job is needed here, since the first one already holds the GPU fields and could not
  // show that none were written.
  hlvContainerPtr rewritten = xsiJob();
  ASSERT_TRUE(hidden.FillJobContainer(rewritten.get()));
  for (HLV_CONTAINER_OID oid : {XSI_JOB_USE_GPU, XSI_JOB_GPU_RENDERER, XSI_JOB_GPU_PER_SLICE})
    EXPECT_EQ("<unset>", optionText(rewritten.get(), oid)) << std::hex << oid;
  EXPECT_EQ("--dynSliceTime 0", commandFrom(rewritten.get(), kOwnRows));
}

TEST_F(XSIPageTest, RequiredFieldsInTheirOrder) {
  DialogJobApp_XSI page(nullptr, nullptr);
  // A new page starts these three at "1", so they must be cleared or their refusals would never
  // come.
  for (const char* name : {"lineEditStartFrame", "lineEditEndFrame", "lineEditStepFrame"}) edit(&page, name)->clear();
  // The rows stand in the order in which the page checks its fields. All six are blank at first,
  // and each pass fills the one just refused: pass one names "Project directory", pass two "Scene
  // name", and so on to "Output directory".
  const std::pair<const char*, const char*> steps[] = {
      {"lineEditProjectDir", "Project directory"}, {"lineEditSceneName", "Scene name"},
      {"lineEditStartFrame", "Start frame"},       {"lineEditEndFrame", "End frame"},
      {"lineEditStepFrame", "Step frame"},         {"lineEditOutputDir", "Output directory"}};
  for (const auto& [field, named] : steps) {
    seen.clear();
    hlvContainerPtr job = xsiJob();
    EXPECT_FALSE(page.FillJobContainer(job.get())) << named;
    ASSERT_EQ(1u, seen.size()) << named;
    EXPECT_EQ("Job submit", seen[0].title);
    EXPECT_EQ(QString("Field: \"%1\" is blank.").arg(named), seen[0].text);
    // The options must not be written on a refusal, even when only the last field is missing.
    EXPECT_FALSE(hlvContainerIsSet(job.get(), CLOUD_JOB_TEMPLATE_OPTIONS)) << named;
    edit(&page, field)->setText("1");
  }
  hlvContainerPtr job = xsiJob();
  EXPECT_TRUE(page.FillJobContainer(job.get()));
  // The page is complete by now, so the missing container alone causes this refusal.
  EXPECT_FALSE(page.FillJobContainer(nullptr));
}

TEST_F(XSIPageTest, ARecordRebuildsThePage) {
  hlvContainerPtr job = xsiJob();
  {
    DialogJobApp_XSI page(nullptr, nullptr);
    fillRequired(page);
    edit(&page, "lineEditRenderPasses")->setText("beauty");
    combo(&page, "comboBoxImageSize")->setCurrentText("HDTV (1920 x 1080)");
    check(&page, "checkBoxProcessing")->setChecked(true);
    edit(&page, "lineEditStepFrame")->setText("3");
    edit(&page, "lineEditAdditionalOptions")->setText("-verbose on");
    ASSERT_TRUE(page.FillJobContainer(job.get()));
  }
  DialogJobApp_XSI page(job.get(), nullptr);
  page.show();
  saveScreenshot(&page, "xsi_page_restored");
  EXPECT_EQ("beauty", edit(&page, "lineEditRenderPasses")->text());
  EXPECT_EQ("HDTV (1920 x 1080)", combo(&page, "comboBoxImageSize")->currentText());
  EXPECT_TRUE(check(&page, "checkBoxProcessing")->isChecked());
  EXPECT_EQ("3", edit(&page, "lineEditStepFrame")->text());
  // Filling a second job from the restored page and comparing the whole lines also covers what is
  // not checked singly above, such as the additional options.
  hlvContainerPtr again = xsiJob();
  ASSERT_TRUE(page.FillJobContainer(again.get()));
  EXPECT_EQ(commandFrom(job.get(), "zqv"), commandFrom(again.get(), "zqv"));

  // A size of no list shows "<default>"; a fixed output folder wins.
  hlvContainerPtr options(hlvContainerBinaryGetCon(job.get(), CLOUD_JOB_TEMPLATE_OPTIONS));
  // One pixel more than the listed height of 1080, so the text matches no entry of the combo box.
  hlvContainerSet(options.get(), XSI_JOB_IMAGE_SIZE, "HDTV (1920 x 1081)");
  hlvContainerBinarySetCon(job.get(), CLOUD_JOB_TEMPLATE_OPTIONS, options.get());
  // Set before the page is built. The job still holds the output folder of the first fill, which
  // the fixed one must replace, and the disabled field keeps the user from changing it.
  g_fixedOutputFolder = "/fixed";
  DialogJobApp_XSI other(job.get(), nullptr);
  EXPECT_EQ("<default>", combo(&other, "comboBoxImageSize")->currentText());
  EXPECT_EQ("/fixed", edit(&other, "lineEditOutputDir")->text());
  EXPECT_FALSE(edit(&other, "lineEditOutputDir")->isEnabled());
}

TEST_F(XSIPageTest, TheSubmissionDialogSendsAnXsiJobWithItsLine) {
  // Needed for the GPU options to reach the line: with the flag off, the page would drop the
  // stored ones.
  g_gpuRenderingAllowed = true;
  hlvContainerPtr saved = savedJob("VT-XSI");
  hlvContainerSet(saved.get(), CLOUD_JOB_TEMPLATE_ID, 21u);
  hlvContainerSet(saved.get(), CLOUD_JOB_APPLICATION_PROFILE, "XSI");
  hlvContainerPtr options(zqvCloudXSIJobCreate());
  hlvContainerSet(options.get(), XSI_JOB_IMAGE_SIZE, "HDTV (1920 x 1080)");
  // The flag is stored as text. No renderer is stored beside it, yet the line must name REDSHIFT,
  // so that value comes from the page and not from the saved job.
  hlvContainerSet(options.get(), XSI_JOB_USE_GPU, "true");
  hlvContainerSet(options.get(), XSI_JOB_GPU_PER_SLICE, "1");
  hlvContainerBinarySetCon(saved.get(), CLOUD_JOB_TEMPLATE_OPTIONS, options.get());

  DialogJobSubmit* dialog = opener.open(saved.get(), {"XSI:Autodesk Softimage"});
  ASSERT_NE(nullptr, qobject_cast<DialogJobApp_XSI*>(dialog->page()));
  clickAndSettle(dialog, "pushButtonSubmit", 1);
  std::vector<hlvContainerPtr> jobs = submittedJobs();
  ASSERT_EQ(1u, jobs.size()) << boxTexts().join("\n").toStdString();
  const std::string line = hlvContainerGetText(jobs[0].get(), CLOUD_JOB_RENDER_COMMAND);
  EXPECT_EQ(0u, line.find("zqv --submit --template XSI ")) << line;
  EXPECT_TRUE(line.ends_with(
      " --imageSize \"HDTV (1920 x 1080)\" --useGpu --gpuRenderer REDSHIFT --gpuPerSlice 1"))
      << line;
}
