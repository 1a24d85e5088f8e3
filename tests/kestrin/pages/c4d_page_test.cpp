// The Cinema 4D job page: its defaults, the grid, its command lines and
// refusals, and its record.
#include <gtest/gtest.h>

#include <QPushButton>
#include <string>

#include "cloudapi/apps/cinema4d.h"
#include "halvex/container/container.h"
#include "kestrin/pages/dialog_job_app_c4d.h"
#include "kestrin/shell/session/shell_values.h"
#include "tarvelon/layouts/cloud_job.h"
#include "tests/kestrin/pages/page_test_helpers.h"
#include "tests/kestrin/submission/submission_fixture.h"
#include "tests/support/qt/screenshot.h"

namespace {

// Adds to SubmissionTest a job factory and the reset of three globals that change how the page
// behaves. The globals outlive a single test, so a test may set them freely and leave the clean-up
// to TearDown.
class C4DPageTest : public SubmissionTest {
 protected:
  // GoogleTest runs this even when an ASSERT has ended the test body early, so "/fixed" or an
  // allowed GPU can't leak into the next test of the same process.
  void TearDown() override {
    g_serverProjectsAllowed = false;
    g_gpuRenderingAllowed = false;
    g_fixedOutputFolder.clear();
    SubmissionTest::TearDown();
  }
  // Each call makes a new job holding template id 17, so a test can fill one job and compare it
  // with a second, or check that a refused fill left it without options.
  hlvContainerPtr c4dJob() {
    hlvContainerPtr job(tarvelonContainerCloudJob());
    hlvContainerSet(job.get(), CLOUD_JOB_TEMPLATE_ID, 17u);
    return job;
  }
};

}  // namespace

TEST_F(C4DPageTest, ANewPageAndItsGrid) {
  DialogJobApp_C4D page(nullptr, nullptr);
  page.show();
  saveScreenshot(&page, "c4d_page_new");
  EXPECT_EQ(18, combo(&page, "comboBoxImageFormat")->count());
  EXPECT_EQ("<default>", combo(&page, "comboBoxImageFormat")->currentText());
  EXPECT_EQ("VRay", combo(&page, "comboBoxCpuRenderer")->currentText());
  EXPECT_EQ(8, combo(&page, "comboBoxCpuRenderer")->count());
  EXPECT_EQ("Redshift", combo(&page, "comboBoxGpuRenderer")->currentText());
  EXPECT_TRUE(check(&page, "checkBoxMultipass")->isChecked());
  // isVisible is true only if the parents are shown too, so this check depends on the page.show()
  // above.
  EXPECT_TRUE(widget(&page, "comboBoxGpuRenderer")->isVisible()) << "the GPU group always shows";
  EXPECT_EQ("-", label(&page, "labelGridSize")->text());
  EXPECT_FALSE(slider(&page, "horizontalSliderGridSize")->isEnabled());
  // click() emits clicked as well as toggled, as a user's press does, while setChecked emits
  // toggled alone. It also flips the state, so it turns tiling on only because the box starts
  // unticked.
  check(&page, "checkBoxTileRenderingEnabled")->click();
  for (const char* name : {"checkBoxTileRenderingAuto", "labelRowsTileRendering", "horizontalSliderGridSize",
                           "labelGridSize"})
    EXPECT_TRUE(widget(&page, name)->isEnabled()) << name;
  // The slider holds the tiles per side and the label shows the total: 5 gives 5 x 5 = 25.
  slider(&page, "horizontalSliderGridSize")->setValue(5);
  EXPECT_EQ("25", label(&page, "labelGridSize")->text());
  // A Qt slider clamps a value beyond its range. 40 ends at the maximum, and 961 = 31 x 31 shows
  // that this is 31.
  slider(&page, "horizontalSliderGridSize")->setValue(40);
  EXPECT_EQ("961", label(&page, "labelGridSize")->text());
}

// Each line is compared in full from --imagePrefix on, so the double blanks and the order of the
// options count. Take names are written in quotes with the inner quote and backslash escaped: a"b
// c becomes "a\"b c", and a\b is quoted although it has no blank.
TEST_F(C4DPageTest, GoldenLines) {
  struct Case {
    const char* name;
    // Changes the page after the required fields are filled; it is empty for the untouched case.
    std::function<void(QWidget*)> set;
    const char* line;
  } cases[] = {
      {"untouched", nullptr,
       "--imagePrefix shot  --tileImagePrefix shot --multiPass $ZQV(WIP_MULTIPASS_DIR) --cpuRenderer VRay --tileRows 2 "
       "--tileCols 2"},
      {"slider 5 tiled",
       [](QWidget* p) {
         // With tiling on, the line gains --tileRequest and its companions, and rows and columns
         // both take the slider's 5. With tiling off, the other cases still carry --tileRows 2
         // --tileCols 2.
         check(p, "checkBoxTileRenderingEnabled")->click();
         slider(p, "horizontalSliderGridSize")->setValue(5);
         // A tiled job without a resolution is refused, so this case has to give both sizes.
         edit(p, "lineEditWidth")->setText("1920");
         edit(p, "lineEditHeight")->setText("1080");
         check(p, "checkBoxMultipass")->setChecked(false);
       },
       "--imagePrefix shot  --tileImagePrefix shot --cpuRenderer VRay --imageWidth 1920 --imageHeight 1080 "
       "--tileRequest --tileImageFmtIdx 1  --tileMode grid  --tileRegions all --tileRemove --tileRenderer cinema4d "
       "--tileRows 5 --tileCols 5"},
      {"take with a blank, format, Auto",
       [](QWidget* p) {
         // Leaving the format at <default> writes no --outputFormat; picking EXR adds it. Auto is
         // ticked while tiling stays off, so --tileAuto pool appears without --tileRequest.
         edit(p, "lineEditTake")->setText("my take");
         combo(p, "comboBoxImageFormat")->setCurrentText("EXR");
         combo(p, "comboBoxCpuRenderer")->setCurrentText("C4D_Physical");
         check(p, "checkBoxTileRenderingAuto")->setChecked(true);
       },
       "--imagePrefix shot  --tileImagePrefix shot --outputFormat EXR --multiPass $ZQV(WIP_MULTIPASS_DIR) "
       "--cpuRenderer C4D_Physical --take \"my take\" --tileRows 2 --tileCols 2 --tileAuto pool"},
      {"a take with a double quote", [](QWidget* p) { edit(p, "lineEditTake")->setText("a\"b c"); },
       "--imagePrefix shot  --tileImagePrefix shot --multiPass $ZQV(WIP_MULTIPASS_DIR) --cpuRenderer VRay "
       "--take \"a\\\"b c\" --tileRows 2 --tileCols 2"},
      {"a take with a backslash", [](QWidget* p) { edit(p, "lineEditTake")->setText("a\\b"); },
       "--imagePrefix shot  --tileImagePrefix shot --multiPass $ZQV(WIP_MULTIPASS_DIR) --cpuRenderer VRay "
       "--take \"a\\\\b\" --tileRows 2 --tileCols 2"},
      {"GPU rows 43, 44, 47",
       [](QWidget* p) {
         // The line carries --gpuRenderer and --gpuPerSlice twice: first redshift and 0, then the
         // values chosen here, Octane and 2. The comparison pins both and their places around
         // --cpuRenderer.
         check(p, "checkBoxUseGPU")->setChecked(true);
         combo(p, "comboBoxGpuRenderer")->setCurrentText("Octane");
         edit(p, "lineEditGpusPerSlice")->setText("2");
       },
       "--imagePrefix shot  --tileImagePrefix shot --multiPass $ZQV(WIP_MULTIPASS_DIR) --useGpu --gpuRenderer "
       "redshift --gpuPerSlice 0 --gpuRenderer Octane --cpuRenderer VRay --gpuPerSlice 2 --tileRows 2 --tileCols 2"},
  };
  for (const Case& c : cases) {
    // A new page for each case keeps one case's settings out of the next.
    DialogJobApp_C4D page(nullptr, nullptr);
    fillRequired(page);
    // Calling an empty std::function throws, so the untouched case must be skipped here.
    if (c.set) c.set(&page);
    hlvContainerPtr job = c4dJob();
    ASSERT_TRUE(page.FillJobContainer(job.get())) << c.name;
    // find gives 0 only when the command begins with this text. The part between this start and
    // --imagePrefix is not compared.
    EXPECT_EQ(0u, commandFrom(job.get(), "zqv").find("zqv --submit --template Cinema4D ")) << c.name;
    EXPECT_EQ(c.line, commandFrom(job.get(), "--imagePrefix")) << c.name;
  }
}

// The end frame of 10 makes the range longer than one frame, and the single frame in the frame
// list doesn't lift the first refusal.
TEST_F(C4DPageTest, TileChecksComeFirstThenTheRequiredFields) {
  DialogJobApp_C4D page(nullptr, nullptr);
  check(&page, "checkBoxTileRenderingEnabled")->click();
  edit(&page, "lineEditEndFrame")->setText("10");
  edit(&page, "lineEditFrameList")->setText("1");
  // The steps add up on one page: each mends what the last refusal named and leaves the next fault
  // in place. Step 1 narrows the range to 10-10 but sets the width to 0, which counts as no
  // resolution. Step 3 fills the project and the scene together, so a blank scene name is not
  // tried here.
  const std::function<void()> steps[] = {
      [] {},
      [&] { edit(&page, "lineEditStartFrame")->setText("10"), edit(&page, "lineEditWidth")->setText("0"); },
      [&] { edit(&page, "lineEditWidth")->setText("64"), edit(&page, "lineEditHeight")->setText("64"); },
      [&] { edit(&page, "lineEditProjectDir")->setText("/p"), edit(&page, "lineEditSceneName")->setText("/a.c4d"); },
      [&] { edit(&page, "lineEditOutputDir")->setText("/out"); },
  };
  // Entry i is the refusal expected after steps[i]. The loop runs over the size of steps, so the
  // two arrays must grow together.
  const char* const refusals[] = {"Max tile render frames allowed is '1'.", "Tile resolution not specified.",
                                  "Field: \"Project directory\" is blank.", "Field: \"Output directory\" is blank.",
                                  "Field: \"Image Prefix\" is blank."};
  for (size_t i = 0; i < std::size(steps); ++i) {
    steps[i]();
    // Emptied before each attempt, so the count below covers this refusal alone and proves that
    // only the first fault is reported.
    seen.clear();
    hlvContainerPtr job = c4dJob();
    EXPECT_FALSE(page.FillJobContainer(job.get())) << i;
    ASSERT_EQ(1u, seen.size()) << i;
    EXPECT_EQ(refusals[i], seen[0].text.toStdString()) << i;
    EXPECT_FALSE(hlvContainerIsSet(job.get(), CLOUD_JOB_TEMPLATE_OPTIONS)) << i;
  }
}

// One page fills a job, a second is built from that job, and the second's own command line must
// equal the first's.
TEST_F(C4DPageTest, ARecordRebuildsTheSameWidgets) {
  // Both permissions are set before any page is built, since the end of this test shows that a
  // page built without the GPU permission ignores the record's GPU settings.
  g_gpuRenderingAllowed = true;
  g_serverProjectsAllowed = true;
  hlvContainerPtr job = c4dJob();
  {
    // This page is gone at the end of the block, so the widgets checked later can have their
    // values only from the job.
    DialogJobApp_C4D page(nullptr, nullptr);
    fillRequired(page);
    check(&page, "checkBoxShowRootProjects")->click();
    edit(&page, "lineEditTake")->setText("my take");
    combo(&page, "comboBoxImageFormat")->setCurrentText("PNG");
    combo(&page, "comboBoxCpuRenderer")->setCurrentText("Corona");
    check(&page, "checkBoxUseGPU")->setChecked(true);
    combo(&page, "comboBoxGpuRenderer")->setCurrentText("Cycles4d");
    edit(&page, "lineEditGpusPerSlice")->setText("1");
    check(&page, "checkBoxTileRenderingEnabled")->click();
    slider(&page, "horizontalSliderGridSize")->setValue(5);
    edit(&page, "lineEditWidth")->setText("800");
    edit(&page, "lineEditHeight")->setText("600");
    ASSERT_TRUE(page.FillJobContainer(job.get()));
  }
  EXPECT_TRUE(hlvContainerIsFlagSet2(job.get(), CLOUD_JOB_FLAGS2, 0x20000000));
  // The record holds an actual folder, while the command lines in GoldenLines carry
  // $ZQV(WIP_MULTIPASS_DIR) for the same option.
  EXPECT_EQ("/out", optionText(job.get(), C4D_JOB_MULTI_PASS));
  EXPECT_EQ("5", optionText(job.get(), C4D_JOB_TILE_COLS));
  DialogJobApp_C4D page(job.get(), nullptr);
  page.show();
  saveScreenshot(&page, "c4d_page_restored");
  EXPECT_EQ("Server Project:", label(&page, "labelProjectDir")->text());
  EXPECT_EQ(5, slider(&page, "horizontalSliderGridSize")->value());
  EXPECT_EQ("25", label(&page, "labelGridSize")->text());
  EXPECT_EQ("Cycles4d", combo(&page, "comboBoxGpuRenderer")->currentText());
  EXPECT_EQ("Corona", combo(&page, "comboBoxCpuRenderer")->currentText());
  EXPECT_EQ("my take", edit(&page, "lineEditTake")->text());
  // Compared before the record is altered below, so a setting lost on the way in or out would show
  // as a differing line.
  hlvContainerPtr again = c4dJob();
  ASSERT_TRUE(page.FillJobContainer(again.get()));
  EXPECT_EQ(commandFrom(job.get(), "--imagePrefix"), commandFrom(again.get(), "--imagePrefix"));

  // A format no list holds, no multipass; GPU settings only while allowed;
  // a fixed output folder wins over the record's.
  hlvContainerPtr options(hlvContainerBinaryGetCon(job.get(), CLOUD_JOB_TEMPLATE_OPTIONS));
  hlvContainerSet(options.get(), C4D_JOB_IMAGE_FORMAT, "WEBP");
  hlvContainerSet(options.get(), C4D_JOB_MULTI_PASS, "");
  // The edited options must be back in the job before the next page is built from it.
  hlvContainerBinarySetCon(job.get(), CLOUD_JOB_TEMPLATE_OPTIONS, options.get());
  g_gpuRenderingAllowed = false;
  g_fixedOutputFolder = "/fixed";
  DialogJobApp_C4D other(job.get(), nullptr);
  EXPECT_EQ("<default>", combo(&other, "comboBoxImageFormat")->currentText());
  EXPECT_FALSE(check(&other, "checkBoxMultipass")->isChecked());
  EXPECT_FALSE(check(&other, "checkBoxUseGPU")->isChecked());
  // The record still says Cycles4d, so Redshift shows that the page kept its default.
  EXPECT_EQ("Redshift", combo(&other, "comboBoxGpuRenderer")->currentText());
  EXPECT_EQ("/fixed", edit(&other, "lineEditOutputDir")->text());
  EXPECT_FALSE(edit(&other, "lineEditOutputDir")->isEnabled());
}
