// The 3ds Max job page: its defaults and boxes, its command lines, its
// refusals, the working-folder search and its record.
#include <gtest/gtest.h>

#include <QPushButton>
#include <filesystem>
#include <string>

#include "cloudapi/apps/max3ds.h"
#include "halvex/container/container.h"
#include "kestrin/pages/dialog_job_app_3dsmax.h"
#include "kestrin/pages/working_path.h"
#include "kestrin/shell/session/shell_values.h"
#include "tarvelon/layouts/cloud_job.h"
#include "tests/kestrin/pages/page_test_helpers.h"
#include "tests/kestrin/submission/submission_fixture.h"
#include "tests/support/qt/screenshot.h"

namespace fs = std::filesystem;

namespace {

class Max3dsPageTest : public SubmissionTest {
 protected:
  void TearDown() override {
    g_serverProjectsAllowed = false;
    g_gpuRenderingAllowed = false;
    SubmissionTest::TearDown();
  }
  hlvContainerPtr maxJob() {
    hlvContainerPtr job(tarvelonContainerCloudJob());
    hlvContainerSet(job.get(), CLOUD_JOB_TEMPLATE_ID, 3u);
    return job;
  }
};

}  // namespace

TEST_F(Max3dsPageTest, ANewPageAndItsBoxes) {
  g_gpuRenderingAllowed = true;
  DialogJobApp_3DSMAX page(nullptr, nullptr);
  page.show();
  saveScreenshot(&page, "3dsmax_page_new");
  EXPECT_EQ("PNG Image File", combo(&page, "comboBoxImageFormat")->currentText());
  EXPECT_EQ("BMP Image File", combo(&page, "comboBoxImageFormat")->itemText(0)) << "sorted";
  EXPECT_EQ(51, combo(&page, "comboBoxImageSize")->count());
  EXPECT_EQ("<default>", combo(&page, "comboBoxImageSize")->currentText());
  EXPECT_EQ("CGA (320 x 200)", combo(&page, "comboBoxImageSize")->itemText(0)) << "list order";
  EXPECT_EQ("4", combo(&page, "comboBoxVerboseLogging")->currentText());
  EXPECT_TRUE(check(&page, "checkBoxGamma")->isChecked());
  EXPECT_TRUE(check(&page, "checkBoxContinueOnError")->isChecked());
  EXPECT_EQ("-", label(&page, "labelNumRows")->text());
  QComboBox* gpu = combo(&page, "comboBoxGPURenderer");
  EXPECT_EQ(13, gpu->count());
  EXPECT_EQ("ARNOLD", gpu->itemText(0));
  EXPECT_EQ("REDSHIFT", gpu->currentText());
  EXPECT_FALSE(gpu->isEnabled());
  EXPECT_TRUE(edit(&page, "lineEditGpuPerSlice")->isVisible());
  check(&page, "checkBoxUseGPU")->click();
  EXPECT_TRUE(gpu->isEnabled());
  gpu->setCurrentText("OCTANE");
  EXPECT_FALSE(edit(&page, "lineEditGpuPerSlice")->isVisible());
  EXPECT_FALSE(label(&page, "labelGpuPerSlice")->isVisible());

  edit(&page, "lineEditFrameList")->setText("3,4");
  check(&page, "checkBoxTileRenderingEnabled")->click();
  EXPECT_EQ("", edit(&page, "lineEditFrameList")->text());
  EXPECT_FALSE(edit(&page, "lineEditFrameList")->isEnabled());
  EXPECT_TRUE(slider(&page, "horizontalSliderNumRows")->isEnabled());
  slider(&page, "horizontalSliderNumRows")->setValue(9);
  EXPECT_EQ("9", label(&page, "labelNumRows")->text());
  check(&page, "checkBoxTileRenderingAuto")->click();
  EXPECT_FALSE(slider(&page, "horizontalSliderNumRows")->isEnabled());
  EXPECT_FALSE(label(&page, "labelRows")->isEnabled());
}

TEST_F(Max3dsPageTest, GoldenLines) {
  const std::string tail = " --verboseLevel 4 --tileRenderer 3dsmax --tileRows 2";
  struct Case {
    const char* name;
    const char* prefix;
    std::function<void(QWidget*)> set;
    std::string line;
  } cases[] = {
      {"untouched", "shot", nullptr,
       "--imagePrefix shot --tileImagePrefix shot --imageFormat \"PNG Image File\" --gammaCorrection 1 "
       "--continueOnError" + tail + " --gpuRenderer REDSHIFT"},
      {"GPU", "shot",
       [](QWidget* p) {
         check(p, "checkBoxUseGPU")->setChecked(true);
         edit(p, "lineEditGpuPerSlice")->setText("2");
         check(p, "checkBoxGamma")->setChecked(false);
       },
       "--imagePrefix shot --tileImagePrefix shot --imageFormat \"PNG Image File\" --continueOnError" + tail +
           " --useGpu --gpuRenderer REDSHIFT --gpuPerSlice 2"},
      {"Maxwell, size and camera", "shot",
       [](QWidget* p) {
         check(p, "checkBoxIsMaxwellJob")->setChecked(true);
         combo(p, "comboBoxImageSize")->setCurrentText("HDTV (1920 x 1080)");
         edit(p, "lineEditCamera")->setText("cam");
         check(p, "checkBoxContinueOnError")->setChecked(false);
       },
       "--imagePrefix shot --tileImagePrefix shot --imageFormat \"PNG Image File\" --imageSize \"HDTV (1920 x 1080)\" "
       "--cameraToUse cam --gammaCorrection 1" + tail + " --preRenderScript maxwell --gpuRenderer REDSHIFT"},
      {"Auto", "shot", [](QWidget* p) { check(p, "checkBoxTileRenderingAuto")->setChecked(true); },
       "--imagePrefix shot --tileImagePrefix shot --imageFormat \"PNG Image File\" --gammaCorrection 1 "
       "--continueOnError" + tail + " --tileAuto pool --gpuRenderer REDSHIFT"},
      {"a working path with a blank", "my p", [](QWidget* p) { edit(p, "lineEditWorkingPath")->setText("/a b"); },
       "--imagePrefix \"my p\" --tileImagePrefix \"my p\" --imageFormat \"PNG Image File\" --gammaCorrection 1 "
       "--continueOnError --workPath \"$ZQV(WIP_PROJECT_DIR)/a b\"" + tail + " --gpuRenderer REDSHIFT"},
      {"tiled", "my p",
       [](QWidget* p) {
         combo(p, "comboBoxImageSize")->setCurrentText("HDTV (1920 x 1080)");
         check(p, "checkBoxTileRenderingEnabled")->click();
         slider(p, "horizontalSliderNumRows")->setValue(4);
         edit(p, "lineEditImageWidth")->setText("1920");
         edit(p, "lineEditImageHeight")->setText("1080");
       },
       "--imagePrefix \"my p\" --tileImagePrefix \"my p\" --imageFormat \"PNG Image File\" --gammaCorrection 1 "
       "--continueOnError --verboseLevel 4 --imageWidth 1920 --imageHeight 1080 --tileRequest --tileCols 1  "
       "--tileImageFmtIdx 1  --tileMode grid  --tileRegions all --tileRemove --tileRenderer 3dsmax --tileRows 4 "
       "--gpuRenderer REDSHIFT"},
  };
  for (const Case& c : cases) {
    DialogJobApp_3DSMAX page(nullptr, nullptr);
    fillRequired(page, c.prefix);
    if (c.set) c.set(&page);
    hlvContainerPtr job = maxJob();
    ASSERT_TRUE(page.FillJobContainer(job.get())) << c.name;
    EXPECT_EQ(0u, commandFrom(job.get(), "zqv").find("zqv --submit --template 3dsmax ")) << c.name;
    EXPECT_EQ(c.line, commandFrom(job.get(), "--imagePrefix")) << c.name;
  }
}

TEST_F(Max3dsPageTest, TileChecksComeFirstAndClearTheImageSize) {
  DialogJobApp_3DSMAX page(nullptr, nullptr);
  combo(&page, "comboBoxImageSize")->setCurrentText("VGA (640 x 480)");
  check(&page, "checkBoxTileRenderingEnabled")->click();
  edit(&page, "lineEditEndFrame")->setText("2");
  const std::function<void()> steps[] = {
      [] {},
      [&] { edit(&page, "lineEditStepFrame")->setText("0"), edit(&page, "lineEditEndFrame")->setText("1"); },
      [&] { edit(&page, "lineEditImageWidth")->setText("640"), edit(&page, "lineEditImageHeight")->setText("480"); },
      [&] { edit(&page, "lineEditProjectDir")->setText("/p"), edit(&page, "lineEditSceneName")->setText("/s.max"); },
      [&] { edit(&page, "lineEditOutputDir")->setText("/out"); },
  };
  const char* const refusals[] = {"Max tile render frames allowed is '1'.", "Tile resolution not specified.",
                                  "Field: \"Project directory\" is blank.", "Field: \"Output directory\" is blank.",
                                  "Field: \"Image Prefix\" is blank."};
  for (size_t i = 0; i < std::size(steps); ++i) {
    steps[i]();
    seen.clear();
    hlvContainerPtr job = maxJob();
    EXPECT_FALSE(page.FillJobContainer(job.get())) << i;
    ASSERT_EQ(1u, seen.size()) << i;
    EXPECT_EQ(refusals[i], seen[0].text.toStdString()) << i;
    EXPECT_FALSE(hlvContainerIsSet(job.get(), CLOUD_JOB_TEMPLATE_OPTIONS)) << i;
    EXPECT_EQ("<default>", combo(&page, "comboBoxImageSize")->currentText()) << i;
  }
}

// The working folder is the first folder of the chosen name below the
// project; only the project's own leading part of its path goes, and a link
// is never taken.
TEST_F(Max3dsPageTest, TheWorkingPathIsFoundBelowTheProject) {
  const std::string project = folder("proj");
  const std::string elsewhere = folder("library/maps");
  fs::create_directories(elsewhere);
  fs::create_directories(project + "/assets");
  fs::create_directory_symlink(elsewhere, project + "/assets/maps");
  // The project's path again, inside the project.
  fs::create_directories(project + "/nest" + project + "/maps");
  fs::create_directories(project + "/empty");

  EXPECT_EQ("/nest" + project + "/maps", pageFindWorkingPath(project, "maps"));
  EXPECT_EQ("/nest" + project + "/maps", pageFindWorkingPath(project + "/", "maps"));
  EXPECT_EQ("/empty", pageFindWorkingPath(project, "empty"));
  EXPECT_EQ("", pageFindWorkingPath(project, "Empty")) << "letter case counts";
  EXPECT_EQ("", pageFindWorkingPath(project, "none"));
  EXPECT_EQ("", pageFindWorkingPath(folder("missing"), "maps"));

  DialogJobApp_3DSMAX page(nullptr, nullptr);
  edit(&page, "lineEditProjectDir")->setText(QString::fromStdString(project));
  pickerAnswers = {QString::fromStdString(elsewhere), QString::fromStdString(folder("library/none")), ""};
  for (int click = 0; click < 3; ++click) {
    clickNamed(&page, "pushButtonBrowseWorkingPath");
    EXPECT_EQ("/nest" + project + "/maps", edit(&page, "lineEditWorkingPath")->text().toStdString()) << click;
  }
}

TEST_F(Max3dsPageTest, ARecordRebuildsTheSameWidgets) {
  g_gpuRenderingAllowed = true;
  g_serverProjectsAllowed = true;
  hlvContainerPtr job = maxJob();
  {
    DialogJobApp_3DSMAX page(nullptr, nullptr);
    fillRequired(page);
    check(&page, "checkBoxShowRootProjects")->click();
    edit(&page, "lineEditWorkingPath")->setText("/assets/maps");
    edit(&page, "lineEditCamera")->setText("cam");
    combo(&page, "comboBoxImageFormat")->setCurrentText("OpenEXR Image File");
    combo(&page, "comboBoxImageSize")->setCurrentText("XGA (1024 x 768)");
    combo(&page, "comboBoxVerboseLogging")->setCurrentText("2");
    check(&page, "checkBoxGamma")->setChecked(false);
    check(&page, "checkBoxIsMaxwellJob")->setChecked(true);
    check(&page, "checkBoxUseGPU")->setChecked(true);
    combo(&page, "comboBoxGPURenderer")->setCurrentText("OCTANE");
    edit(&page, "lineEditGpuPerSlice")->setText("3");
    check(&page, "checkBoxTileRenderingAuto")->setChecked(true);
    slider(&page, "horizontalSliderNumRows")->setValue(12);
    ASSERT_TRUE(page.FillJobContainer(job.get()));
  }
  EXPECT_TRUE(hlvContainerIsFlagSet2(job.get(), CLOUD_JOB_FLAGS2, 0x20000000));
  EXPECT_EQ("pool", optionText(job.get(), MAX3DS_JOB_TILE_AUTO));
  EXPECT_EQ("maxwell", optionText(job.get(), MAX3DS_JOB_MAXWELL));
  EXPECT_EQ("<unset>", optionText(job.get(), MAX3DS_JOB_GAMMA_CORRECTION));
  EXPECT_EQ("3", optionText(job.get(), MAX3DS_JOB_GPU_PER_SLICE)) << "written while hidden";

  DialogJobApp_3DSMAX page(job.get(), nullptr);
  page.show();
  saveScreenshot(&page, "3dsmax_page_restored");
  EXPECT_EQ("Server Project:", label(&page, "labelProjectDir")->text());
  EXPECT_EQ("Select", page.findChild<QPushButton*>("pushButtonBrowseProject")->text());
  EXPECT_EQ("12", label(&page, "labelNumRows")->text());
  EXPECT_TRUE(check(&page, "checkBoxIsMaxwellJob")->isChecked());
  EXPECT_FALSE(check(&page, "checkBoxGamma")->isChecked());
  EXPECT_EQ("OCTANE", combo(&page, "comboBoxGPURenderer")->currentText());
  hlvContainerPtr again = maxJob();
  ASSERT_TRUE(page.FillJobContainer(again.get()));
  EXPECT_EQ(commandFrom(job.get(), "--imagePrefix"), commandFrom(again.get(), "--imagePrefix"));
  EXPECT_NE(std::string::npos, commandFrom(again.get(), "--workPath").find("--workPath \"$ZQV(WIP_PROJECT_DIR)/assets/maps\""));

  struct Stored {
    const char* rows;
    int slider;
  } stored[] = {{"1500", 999}, {"x", 2}, {"80", 80}};
  for (const Stored& s : stored) {
    hlvContainerPtr options(hlvContainerBinaryGetCon(job.get(), CLOUD_JOB_TEMPLATE_OPTIONS));
    hlvContainerSet(options.get(), MAX3DS_JOB_TILE_ROWS, s.rows);
    hlvContainerBinarySetCon(job.get(), CLOUD_JOB_TEMPLATE_OPTIONS, options.get());
    DialogJobApp_3DSMAX restored(job.get(), nullptr);
    EXPECT_EQ(s.slider, slider(&restored, "horizontalSliderNumRows")->value()) << s.rows;
  }
  // Server projects not allowed: the box is hidden, the record's mark is
  // not shown and not written again.
  g_serverProjectsAllowed = false;
  DialogJobApp_3DSMAX hidden(job.get(), nullptr);
  EXPECT_EQ("Project Directory:", label(&hidden, "labelProjectDir")->text());
  hlvContainerPtr rewritten = maxJob();
  ASSERT_TRUE(hidden.FillJobContainer(rewritten.get()));
  EXPECT_FALSE(hlvContainerIsFlagSet2(rewritten.get(), CLOUD_JOB_FLAGS2, 0x20000000));
}
