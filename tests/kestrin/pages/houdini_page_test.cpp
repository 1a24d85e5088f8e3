// The Houdini job page: its sorted formats, GPU rendering and the studio's
// right, the scene browse, its refusals, a record read back, and a job
// through the submission dialog.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "cloudapi/apps/houdini.h"
#include "halvex/container/container.h"
#include "kestrin/pages/dialog_job_app_houdini.h"
#include "kestrin/shell/session/shell_values.h"
#include "kestrin/submission/dialog_job_submit.h"
#include "tarvelon/layouts/cloud_job.h"
#include "tests/kestrin/pages/page_test_helpers.h"
#include "tests/kestrin/submission/submission_fixture.h"
#include "tests/support/qt/screenshot.h"
#include "tests/support/test_env.h"

namespace fs = std::filesystem;

namespace {

class HoudiniPageTest : public SubmissionTest {
 protected:
  void TearDown() override {
    g_gpuRenderingEnabled = false;
    g_defaultOutputFolder.clear();
    SubmissionTest::TearDown();
  }
  hlvContainerPtr houdiniJob() {
    hlvContainerPtr job(tarvelonContainerCloudJob());
    hlvContainerSet(job.get(), CLOUD_JOB_TEMPLATE_ID, 33u);
    return job;
  }
  std::string refusal() {
    std::string text = seen.empty() ? "<none>" : seen.back().text.toStdString();
    seen.clear();
    return text;
  }
  // A stored job with a size and a GPU choice.
  hlvContainerPtr gpuJob() {
    hlvContainerPtr job = houdiniJob();
    hlvContainerPtr options(zqvCloudHoudiniJobCreate());
    hlvContainerSet(options.get(), HOUDINI_JOB_IMAGE_PREFIX, "shot");
    hlvContainerSet(options.get(), HOUDINI_JOB_IMAGE_FORMAT, "exr");
    hlvContainerSet(options.get(), HOUDINI_JOB_IMAGE_WIDTH, "1920");
    hlvContainerSet(options.get(), HOUDINI_JOB_IMAGE_HEIGHT, "1080");
    hlvContainerSet(options.get(), HOUDINI_JOB_DRIVER, "/out/mantra1");
    hlvContainerSet(options.get(), HOUDINI_JOB_USE_GPU, "true");
    hlvContainerSet(options.get(), HOUDINI_JOB_GPU_RENDERER, "Octane");
    hlvContainerBinarySetCon(job.get(), CLOUD_JOB_TEMPLATE_OPTIONS, options.get());
    return job;
  }
};

const char* const kSizeWidgets[] = {"lineEditImageWidth", "labelImageWidth", "lineEditImageHeight", "labelImageHeight"};

}  // namespace

TEST_F(HoudiniPageTest, ANewPage) {
  DialogJobApp_Houdini page(nullptr, nullptr);
  page.show();
  saveScreenshot(&page, "houdini_page_new");
  QComboBox* format = combo(&page, "comboBoxImageFormat");
  EXPECT_EQ(
      QStringList({"abc", "bgeo", "bgeo.sc", "bmp", "exr", "flip", "gif", "hdr", "iff",  "jpeg", "jpg",  "png", "psd",
                   "rat", "sc",   "sim",     "tga", "tif", "tiff", "tx",  "usd", "usda", "usdc", "usdz", "vdb"}),
      items(format));
  EXPECT_EQ(3, format->currentIndex());
  EXPECT_EQ("bmp", format->currentText());
  EXPECT_EQ(QStringList({"Redshift", "Octane"}), items(combo(&page, "comboBoxGpuRenderer")));
  EXPECT_EQ("Redshift", combo(&page, "comboBoxGpuRenderer")->currentText());
  EXPECT_EQ("", edit(&page, "lineEditFrameList")->placeholderText());
  EXPECT_EQ("< Root Folder containing project content >", edit(&page, "lineEditProjectDir")->placeholderText());
  EXPECT_TRUE(check(&page, "checkBoxUseGPU")->isEnabled()) << "offered whatever the studio's right";
  for (const char* name : kSizeWidgets) EXPECT_TRUE(widget(&page, name)->isEnabled()) << name;
  EXPECT_TRUE(edit(&page, "lineEditSceneName")->isReadOnly());

  hlvContainerPtr job = houdiniJob();
  EXPECT_FALSE(page.FillJobContainer(job.get()));
  EXPECT_EQ("Field: \"Project directory\" is blank.", refusal());
  fillRequired(page, " ");
  EXPECT_FALSE(page.FillJobContainer(job.get()));
  EXPECT_EQ("Field: \"Image Prefix\" is blank.", refusal());
  EXPECT_FALSE(hlvContainerIsSet(job.get(), CLOUD_JOB_TEMPLATE_OPTIONS));
}

TEST_F(HoudiniPageTest, GpuRenderingLeavesTheSizeToTheScene) {
  g_gpuRenderingEnabled = true;
  DialogJobApp_Houdini page(nullptr, nullptr);
  fillRequired(page);
  edit(&page, "lineEditImageWidth")->setText("640");
  edit(&page, "lineEditImageHeight")->setText("480");
  edit(&page, "lineEditDriver")->setText("/out/mantra1");
  hlvContainerPtr cpu = houdiniJob();
  ASSERT_TRUE(page.FillJobContainer(cpu.get()));
  EXPECT_EQ("--imagePrefix shot --imageFormat bmp --imageWidth 640 --imageHeight 480 --driver /out/mantra1",
            commandFrom(cpu.get(), "--imagePrefix"));
  EXPECT_EQ("<unset>", optionText(cpu.get(), HOUDINI_JOB_GPU_RENDERER));

  check(&page, "checkBoxUseGPU")->click();
  for (const char* name : kSizeWidgets) EXPECT_FALSE(widget(&page, name)->isEnabled()) << name;
  EXPECT_EQ("", edit(&page, "lineEditImageWidth")->text());
  combo(&page, "comboBoxGpuRenderer")->setCurrentText("Octane");
  hlvContainerPtr gpu = houdiniJob();
  ASSERT_TRUE(page.FillJobContainer(gpu.get()));
  EXPECT_EQ("--imagePrefix shot --imageFormat bmp --driver /out/mantra1 --useGpu --gpuRenderer Octane",
            commandFrom(gpu.get(), "--imagePrefix"));
  EXPECT_EQ("true", optionText(gpu.get(), HOUDINI_JOB_USE_GPU));
  EXPECT_EQ("", optionText(gpu.get(), HOUDINI_JOB_IMAGE_WIDTH));
  EXPECT_EQ("<unset>", optionText(gpu.get(), HOUDINI_JOB_GPU_PER_SLICE));

  check(&page, "checkBoxUseGPU")->click();
  for (const char* name : kSizeWidgets) EXPECT_TRUE(widget(&page, name)->isEnabled()) << name;
  EXPECT_EQ("", edit(&page, "lineEditImageHeight")->text()) << "the cleared size does not come back";
}

// The right decides only whether a stored GPU choice comes back.
TEST_F(HoudiniPageTest, ARecordReadBackWithAndWithoutTheRight) {
  hlvContainerPtr job = gpuJob();
  hlvContainerSet(job.get(), CLOUD_JOB_FRAME_LIST, "5,7");
  {
    DialogJobApp_Houdini page(job.get(), nullptr);
    EXPECT_FALSE(check(&page, "checkBoxUseGPU")->isChecked());
    EXPECT_TRUE(check(&page, "checkBoxUseGPU")->isEnabled());
    EXPECT_EQ("1920", edit(&page, "lineEditImageWidth")->text());
    EXPECT_EQ("1080", edit(&page, "lineEditImageHeight")->text());
    EXPECT_EQ("Redshift", combo(&page, "comboBoxGpuRenderer")->currentText());
    EXPECT_EQ("exr", combo(&page, "comboBoxImageFormat")->currentText());
    EXPECT_EQ("/out/mantra1", edit(&page, "lineEditDriver")->text());
    EXPECT_FALSE(edit(&page, "lineEditStepFrame")->isEnabled());
    edit(&page, "lineEditFrameList")->clear();
    EXPECT_TRUE(edit(&page, "lineEditStepFrame")->isEnabled());
  }
  g_gpuRenderingEnabled = true;
  DialogJobApp_Houdini page(job.get(), nullptr);
  page.show();
  saveScreenshot(&page, "houdini_page_restored_gpu");
  EXPECT_TRUE(check(&page, "checkBoxUseGPU")->isChecked());
  EXPECT_EQ("Octane", combo(&page, "comboBoxGpuRenderer")->currentText());
  EXPECT_EQ("", edit(&page, "lineEditImageWidth")->text());
  EXPECT_FALSE(edit(&page, "lineEditImageHeight")->isEnabled());
}

TEST_F(HoudiniPageTest, TheSceneBrowseAndParse) {
  const std::string project = folder("proj");
  fs::create_directories(project + "/scenes");
  writeTestFile(project + "/scenes/shot.hip", "hip");
  g_defaultOutputFolder = QString::fromStdString(folder("renders"));
  DialogJobApp_Houdini page(nullptr, nullptr);
  edit(&page, "lineEditProjectDir")->setText(QString::fromStdString(project));
  pickerAnswers.push_back(QString::fromStdString(project + "/scenes/shot.hip"));
  clickNamed(&page, "pushButtonBrowseSceneFile");
  EXPECT_EQ("/scenes/shot.hip", edit(&page, "lineEditSceneName")->text());
  EXPECT_EQ(g_defaultOutputFolder + "/shot", edit(&page, "lineEditOutputDir")->text());

  // "Parse" and a selection in the scene field change nothing.
  clickNamed(&page, "pushButtonParse");
  edit(&page, "lineEditSceneName")->selectAll();
  EXPECT_EQ("/scenes/shot.hip", edit(&page, "lineEditSceneName")->text());

  DialogJobApp_Houdini noProject(nullptr, nullptr);
  pickerAnswers.push_back(QString::fromStdString(project + "/scenes/shot.hip"));
  clickNamed(&noProject, "pushButtonBrowseSceneFile");
  EXPECT_EQ(QString::fromStdString(project + "/scenes/shot.hip"), edit(&noProject, "lineEditSceneName")->text());
}

TEST_F(HoudiniPageTest, TheSubmissionDialogSendsAHoudiniJobWithItsLine) {
  g_gpuRenderingEnabled = true;
  hlvContainerPtr saved = savedJob("VT-HOUDINI");
  hlvContainerSet(saved.get(), CLOUD_JOB_TEMPLATE_ID, 33u);
  hlvContainerSet(saved.get(), CLOUD_JOB_APPLICATION_PROFILE, "HOUDINI");
  hlvContainerPtr options(hlvContainerBinaryGetCon(gpuJob().get(), CLOUD_JOB_TEMPLATE_OPTIONS));
  hlvContainerBinarySetCon(saved.get(), CLOUD_JOB_TEMPLATE_OPTIONS, options.get());

  DialogJobSubmit* dialog = opener.open(saved.get(), {"HOUDINI:Houdini"});
  ASSERT_NE(nullptr, qobject_cast<DialogJobApp_Houdini*>(dialog->page()));
  saveScreenshot(dialog, "houdini_page_in_dialog");
  clickAndSettle(dialog, "pushButtonSubmit", 1);
  std::vector<hlvContainerPtr> jobs = submittedJobs();
  ASSERT_EQ(1u, jobs.size()) << boxTexts().join("\n").toStdString();
  const std::string line = hlvContainerGetText(jobs[0].get(), CLOUD_JOB_RENDER_COMMAND);
  EXPECT_EQ(0u, line.find("zqv --submit --template Houdini ")) << line;
  EXPECT_TRUE(
      line.ends_with(" --imagePrefix shot --imageFormat exr --driver /out/mantra1 --useGpu --gpuRenderer Octane"))
      << line;
}
