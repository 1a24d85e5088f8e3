// The Maya job page: the renderer's rules, tile jobs, its record and
// command line, and projects synced on the server through the real
// submission dialog.
#include <gtest/gtest.h>

#include <QGroupBox>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <filesystem>
#include <string>

#include "cloudapi/apps/maya.h"
#include "halvex/container/container.h"
#include "kestrin/pages/dialog_job_app_maya.h"
#include "kestrin/shell/session/shell_values.h"
#include "kestrin/submission/dialog_job_submit.h"
#include "kestrin/submission/project_pickers.h"
#include "tarvelon/layouts/cloud_job.h"
#include "tarvelon/layouts/requests.h"
#include "testfarm/service/service_support.h"
#include "tests/kestrin/pages/page_test_helpers.h"
#include "tests/kestrin/pages/server_project_helpers.h"
#include "tests/kestrin/submission/submission_fixture.h"
#include "tests/support/qt/modal_driver.h"
#include "tests/support/qt/qt_wait.h"
#include "tests/support/qt/screenshot.h"

namespace fs = std::filesystem;

namespace {

class MayaPageTest : public SubmissionTest {
 protected:
  void TearDown() override {
    g_serverProjectsAllowed = false;
    g_gpuRenderingAllowed = false;
    g_userProjectList.clear();
    SubmissionTest::TearDown();
  }
  hlvContainerPtr mayaJob() {
    hlvContainerPtr job(tarvelonContainerCloudJob());
    hlvContainerSet(job.get(), CLOUD_JOB_TEMPLATE_ID, 1u);
    return job;
  }
  void script(const std::string& key, std::vector<const char*> paths) { scriptRootProjects(service(), key, paths); }
};

}  // namespace

TEST_F(MayaPageTest, ANewPageAndTheRenderersRules) {
  DialogJobApp_Maya page(nullptr, nullptr);
  page.show();
  saveScreenshot(&page, "maya_page_new");
  QComboBox* renderer = combo(&page, "comboBoxRenderer");
  EXPECT_EQ(QStringList({"3delight", "3delight", "3delightOSL", "<default>", "Arnold", "Hardware", "Iray", "Lightmap",
                         "Maxwell", "MentalRay", "Octane", "Prorender", "Redshift", "Renderman", "Software", "Turtle",
                         "Turtlebake", "V-Ray", "Vector", "interBatch"}),
            items(renderer));
  EXPECT_EQ("<default>", renderer->currentText());
  EXPECT_EQ(QStringList({"<default>", "name", "name#.ext", "name.#", "name.#.ext", "name.ext", "name.ext.#",
                         "name_#.ext"}),
            items(combo(&page, "comboBoxFilenameFormat")));
  EXPECT_EQ(21, combo(&page, "comboBoxImageFormat")->count());
  EXPECT_EQ("<default>", combo(&page, "comboBoxImageFormat")->currentText());
  for (const char* name : {"lineEditStartFrame", "lineEditEndFrame", "lineEditStepFrame"})
    EXPECT_EQ("1", edit(&page, name)->text()) << name;
  EXPECT_EQ("0", edit(&page, "lineEditGpuPerSlice")->text());
  EXPECT_EQ("-", label(&page, "labelNumRows")->text());
  EXPECT_FALSE(check(&page, "checkBoxShowRootProjects")->isVisible()) << "server projects not allowed";

  struct Rule {
    int index;  // in the sorted box
    bool imageFormat, filenameFormat, gpu;
  } rules[] = {
      {4, false, false, true},    // Arnold
      {3, true, true, false},     // <default>
      {17, true, false, false},   // V-Ray
      {12, true, false, true},    // Redshift
      {0, true, false, true},     // 3delight
      {1, true, false, true},     // the second 3delight
      {2, true, true, false},     // 3delightOSL
      {6, true, true, false},     // Iray
  };
  combo(&page, "comboBoxImageFormat")->setCurrentText("exr");
  combo(&page, "comboBoxFilenameFormat")->setCurrentText("name.ext");
  for (const Rule& r : rules) {
    renderer->setCurrentIndex(r.index);
    const std::string name = renderer->currentText().toStdString();
    EXPECT_EQ(r.imageFormat, combo(&page, "comboBoxImageFormat")->isEnabled()) << name;
    EXPECT_EQ(r.filenameFormat, combo(&page, "comboBoxFilenameFormat")->isEnabled()) << name;
    EXPECT_EQ(r.gpu, widget(&page, "groupBoxGPU")->isEnabled()) << name;
    if (!r.imageFormat) {
      EXPECT_EQ("<default>", combo(&page, "comboBoxImageFormat")->currentText()) << name;
    }
    if (!r.filenameFormat) {
      EXPECT_EQ("<default>", combo(&page, "comboBoxFilenameFormat")->currentText()) << name;
    }
  }
}

TEST_F(MayaPageTest, GoldenLines) {
  struct Case {
    const char* name;
    const char* renderer;
    const char* prefix;
    std::function<void(QWidget*)> set;
    const char* line;
  } cases[] = {
      {"Arnold plain", "Arnold", "shot", nullptr,
       "--projectFolder \"$ZQV(WIP_PROJECT_DIR)\" --useRenderer Arnold --imagePrefix \"shot\"  --tileImagePrefix shot "
       "--workDir \"$ZQV(WIP_PROJECT_DIR)\" --tileRenderer Arnold --tileRows 2 --tileCols 2 --gpuRenderer ARNOLD "
       "--useRenderer arnold"},
      {"Redshift with GPU", "Redshift", "shot",
       [](QWidget* p) {
         check(p, "checkBoxUseGPU")->setChecked(true);
         edit(p, "lineEditGpuPerSlice")->setText(" 2 ");
         edit(p, "lineEditCamera")->setText("cam1");
       },
       "--projectFolder \"$ZQV(WIP_PROJECT_DIR)\" --useRenderer Redshift --imagePrefix \"shot\"  --tileImagePrefix "
       "shot --cameraName cam1 --workDir \"$ZQV(WIP_PROJECT_DIR)\" --tileRenderer Maya --tileRows 2 --tileCols 2 "
       "--useGpu --gpuRenderer REDSHIFT --useRenderer redshift --gpuPerSlice 2"},
      {"Iray", "Iray", "shot", [](QWidget* p) { edit(p, "lineEditGpuPerSlice")->setText("3"); },
       "--projectFolder \"$ZQV(WIP_PROJECT_DIR)\" --useRenderer Iray --imagePrefix \"shot\"  --tileImagePrefix shot "
       "--workDir \"$ZQV(WIP_PROJECT_DIR)\" --tileRenderer Maya --tileRows 2 --tileCols 2 --gpuRenderer IRAY "
       "--useRenderer iray"},
      {"formats and a prefix with a blank", "<default>", "my p",
       [](QWidget* p) {
         combo(p, "comboBoxImageFormat")->setCurrentText("exr");
         combo(p, "comboBoxFilenameFormat")->setCurrentText("name.#.ext");
       },
       "--projectFolder \"$ZQV(WIP_PROJECT_DIR)\" --imagePrefix \"my p\"  --tileImagePrefix \"my p\" --imageFormat exr "
       "--workDir \"$ZQV(WIP_PROJECT_DIR)\" --imageFilenameFormat name.#.ext --tileRenderer Maya --tileRows 2 "
       "--tileCols 2"},
      {"50x20 tiles", "<default>", "my p",
       [](QWidget* p) {
         check(p, "checkBoxTileRenderingEnabled")->click();
         slider(p, "horizontalSliderNumRows")->setValue(50);
         slider(p, "horizontalSliderNumCols")->setValue(20);
         edit(p, "lineEditWidth")->setText("1920");
         edit(p, "lineEditHeight")->setText("1080");
       },
       "--projectFolder \"$ZQV(WIP_PROJECT_DIR)\" --imagePrefix \"my p$(REG_MASK)\"  --tileImagePrefix \"my p\" "
       "--imageWidth 1920 --imageHeight 1080 --workDir \"$ZQV(WIP_PROJECT_DIR)\" --tileRequest  --tileImageFmtIdx 1  "
       "--tileMode grid  --tileRegions all --tileRemove  --pixelBound \"$(REG_LEFT) $(REG_RIGHT) $(REG_BOTTOM) "
       "$(REG_TOP)\" --tileRenderer Maya --tileRows 50 --tileCols 20"},
  };
  for (const Case& c : cases) {
    DialogJobApp_Maya page(nullptr, nullptr);
    fillRequired(page, c.prefix);
    combo(&page, "comboBoxRenderer")->setCurrentText(c.renderer);
    if (c.set) c.set(&page);
    hlvContainerPtr job = mayaJob();
    ASSERT_TRUE(page.FillJobContainer(job.get())) << c.name;
    EXPECT_EQ(0u, commandFrom(job.get(), "zqv").find("zqv --submit --template Maya ")) << c.name;
    EXPECT_EQ(c.line, commandFrom(job.get(), "--projectFolder")) << c.name;
  }
}

TEST_F(MayaPageTest, TileChecksComeFirstThenTheRequiredFields) {
  DialogJobApp_Maya page(nullptr, nullptr);
  check(&page, "checkBoxTileRenderingEnabled")->click();
  const std::function<void()> steps[] = {
      [&] { edit(&page, "lineEditEndFrame")->setText("2"); },
      [&] {
        edit(&page, "lineEditEndFrame")->setText("10"), edit(&page, "lineEditStepFrame")->setText("10");
        slider(&page, "horizontalSliderNumRows")->setValue(50), slider(&page, "horizontalSliderNumCols")->setValue(21);
      },
      [&] { edit(&page, "lineEditWidth")->setText("640"), edit(&page, "lineEditHeight")->setText("480"); },
      [&] { slider(&page, "horizontalSliderNumCols")->setValue(20); },
      [&] { edit(&page, "lineEditProjectDir")->setText("/p"); },
      [&] { edit(&page, "lineEditSceneName")->setText("/s.mb"); },
      [&] { edit(&page, "lineEditOutputDir")->setText("/out"); },
  };
  const char* const refusals[] = {"Max tile render frames allowed is '1'.",
                                  "Tile resolution not specified.",
                                  "Max number of tiles  is '1000'",
                                  "Field: \"Project directory\" is blank.",
                                  "Field: \"Scene name\" is blank.",
                                  "Field: \"Output directory\" is blank.",
                                  "Field: \"Image Prefix\" is blank."};
  for (size_t i = 0; i < std::size(steps); ++i) {
    steps[i]();
    seen.clear();
    hlvContainerPtr job = mayaJob();
    EXPECT_FALSE(page.FillJobContainer(job.get())) << i;
    ASSERT_EQ(1u, seen.size()) << i;
    EXPECT_EQ("Job submit", seen[0].title);
    EXPECT_EQ(refusals[i], seen[0].text.toStdString()) << i;
    EXPECT_FALSE(hlvContainerIsSet(job.get(), CLOUD_JOB_TEMPLATE_OPTIONS)) << i;
    EXPECT_FALSE(hlvContainerIsSet(job.get(), CLOUD_JOB_USER_PROJECT_FOLDER)) << i;
  }
  edit(&page, "lineEditImagePrefix")->setText("shot");
  EXPECT_TRUE(page.FillJobContainer(mayaJob().get()));
  EXPECT_FALSE(page.FillJobContainer(nullptr));
}

TEST_F(MayaPageTest, TileBoxesEnableTheGridAndClearTheFrameList) {
  DialogJobApp_Maya page(nullptr, nullptr);
  edit(&page, "lineEditFrameList")->setText("1-5");
  EXPECT_FALSE(edit(&page, "lineEditStartFrame")->isEnabled());
  EXPECT_FALSE(check(&page, "checkBoxTileRenderingAuto")->isEnabled());
  EXPECT_FALSE(slider(&page, "horizontalSliderNumRows")->isEnabled());
  check(&page, "checkBoxTileRenderingEnabled")->click();
  EXPECT_EQ("", edit(&page, "lineEditFrameList")->text());
  EXPECT_FALSE(edit(&page, "lineEditFrameList")->isEnabled());
  EXPECT_FALSE(label(&page, "labelFrameList")->isEnabled());
  EXPECT_TRUE(edit(&page, "lineEditStartFrame")->isEnabled());
  EXPECT_TRUE(check(&page, "checkBoxTileRenderingAuto")->isEnabled());
  for (const char* name : {"horizontalSliderNumRows", "labelNumRows", "labelRows", "horizontalSliderNumCols",
                           "labelNumCols", "labelCols"})
    EXPECT_TRUE(widget(&page, name)->isEnabled()) << name;
  slider(&page, "horizontalSliderNumCols")->setValue(7);
  EXPECT_EQ("2", label(&page, "labelNumRows")->text());
  EXPECT_EQ("7", label(&page, "labelNumCols")->text());
  check(&page, "checkBoxTileRenderingAuto")->click();
  EXPECT_FALSE(slider(&page, "horizontalSliderNumRows")->isEnabled());
  EXPECT_FALSE(label(&page, "labelCols")->isEnabled());
  // Auto stays ticked while tiles go off, and is still written.
  check(&page, "checkBoxTileRenderingEnabled")->click();
  EXPECT_FALSE(check(&page, "checkBoxTileRenderingAuto")->isEnabled());
  fillRequired(page);
  hlvContainerPtr job = mayaJob();
  ASSERT_TRUE(page.FillJobContainer(job.get()));
  EXPECT_EQ("pool", optionText(job.get(), MAYA_JOB_TILE_AUTO));
  EXPECT_EQ("<unset>", optionText(job.get(), MAYA_JOB_TILE_REQUEST));
  EXPECT_EQ("7", optionText(job.get(), MAYA_JOB_TILE_COLS));
}

TEST_F(MayaPageTest, ARecordRebuildsTheSameWidgets) {
  g_gpuRenderingAllowed = true;
  hlvContainerPtr job = mayaJob();
  {
    DialogJobApp_Maya page(nullptr, nullptr);
    fillRequired(page, "beauty");
    combo(&page, "comboBoxRenderer")->setCurrentText("Redshift");
    check(&page, "checkBoxUseGPU")->setChecked(true);
    edit(&page, "lineEditGpuPerSlice")->setText("4");
    edit(&page, "lineEditLayers")->setText("fg bg");
    edit(&page, "lineEditPasses")->setText("diffuse");
    edit(&page, "lineEditWidth")->setText("800");
    edit(&page, "lineEditHeight")->setText("600");
    check(&page, "checkBoxTileRenderingEnabled")->click();
    slider(&page, "horizontalSliderNumRows")->setValue(5);
    slider(&page, "horizontalSliderNumCols")->setValue(9);
    combo(&page, "comboBoxImageFormat")->setCurrentText("png");
    ASSERT_TRUE(page.FillJobContainer(job.get()));
  }
  EXPECT_EQ("/p", optionText(job.get(), MAYA_JOB_WORKING_DIR));
  EXPECT_EQ("REDSHIFT", optionText(job.get(), MAYA_JOB_GPU_RENDERER));
  DialogJobApp_Maya page(job.get(), nullptr);
  page.show();
  saveScreenshot(&page, "maya_page_restored");
  const std::pair<const char*, const char*> shown[] = {
      {"comboBoxRenderer", "Redshift"}, {"comboBoxImageFormat", "png"},   {"comboBoxFilenameFormat", "<default>"},
      {"lineEditImagePrefix", "beauty"}, {"lineEditGpuPerSlice", "4"},     {"lineEditLayers", "fg bg"},
      {"lineEditPasses", "diffuse"},     {"lineEditWidth", "800"},         {"lineEditHeight", "600"},
      {"lineEditProjectDir", "/p"},      {"lineEditSceneName", "/scenes/shot"}, {"lineEditOutputDir", "/out"},
      {"labelNumRows", "5"},             {"labelNumCols", "9"}};
  for (const auto& [name, text] : shown) {
    QString value = combo(&page, name) ? combo(&page, name)->currentText()
                    : edit(&page, name) ? edit(&page, name)->text()
                                        : label(&page, name)->text();
    EXPECT_EQ(text, value.toStdString()) << name;
  }
  EXPECT_TRUE(check(&page, "checkBoxUseGPU")->isChecked());
  EXPECT_TRUE(check(&page, "checkBoxTileRenderingEnabled")->isChecked());
  EXPECT_TRUE(widget(&page, "groupBoxGPU")->isEnabled());
  hlvContainerPtr again = mayaJob();
  ASSERT_TRUE(page.FillJobContainer(again.get()));
  EXPECT_EQ(commandFrom(job.get(), "--projectFolder"), commandFrom(again.get(), "--projectFolder"));

  // Arnold's stored format is not shown; rows past the range or no number.
  struct Stored {
    const char* rows;
    int slider;
  } stored[] = {{"80", 50}, {"x", 2}, {"", 2}, {"12", 12}};
  for (const Stored& s : stored) {
    hlvContainerPtr options(hlvContainerBinaryGetCon(job.get(), CLOUD_JOB_TEMPLATE_OPTIONS));
    hlvContainerSet(options.get(), MAYA_JOB_RENDER_ENGINE, "Arnold");
    hlvContainerSet(options.get(), MAYA_JOB_IMAGE_FORMAT, "exr");
    hlvContainerSet(options.get(), MAYA_JOB_TILE_ROWS, s.rows);
    hlvContainerBinarySetCon(job.get(), CLOUD_JOB_TEMPLATE_OPTIONS, options.get());
    DialogJobApp_Maya arnold(job.get(), nullptr);
    EXPECT_EQ(s.slider, slider(&arnold, "horizontalSliderNumRows")->value()) << s.rows;
    EXPECT_EQ("<default>", combo(&arnold, "comboBoxImageFormat")->currentText());
    hlvContainerPtr resent = mayaJob();
    ASSERT_TRUE(arnold.FillJobContainer(resent.get()));
    EXPECT_EQ(std::string::npos, commandFrom(resent.get(), "zqv").find("--imageFormat"));
  }

  // Without GPU rendering allowed the cards per slice are not restored.
  g_gpuRenderingAllowed = false;
  DialogJobApp_Maya noGpu(job.get(), nullptr);
  EXPECT_EQ("0", edit(&noGpu, "lineEditGpuPerSlice")->text());
}

// A project synced on the server, through the real dialog: the pickers ask
// the farm, the job says so, and nothing is made on this computer.
TEST_F(MayaPageTest, AServerProjectJobGoesThroughTheDialog) {
  g_serverProjectsAllowed = true;
  g_userProjectList = QStringList{"shots", "assets"};
  script("shots|0", {"scenes\\other.mb", "scenes/shot.mb"});
  script("shots|1", {"renders\\final"});
  hlvContainerPtr saved = savedJob("VT-MAYA-SERVER");
  hlvContainerSet(saved.get(), CLOUD_JOB_TEMPLATE_ID, 1u);
  hlvContainerSet(saved.get(), CLOUD_JOB_APPLICATION_PROFILE, "MAYA");
  hlvContainerClear(saved.get(), CLOUD_JOB_TEMPLATE_OPTIONS);
  hlvContainerSet(saved.get(), CLOUD_JOB_END_FRAME, 1);
  DialogJobSubmit* dialog = opener.open(saved.get(), {"MAYA:Autodesk Maya"});
  auto* page = qobject_cast<DialogJobApp_Maya*>(dialog->page());
  ASSERT_NE(nullptr, page);
  QCheckBox* box = check(page, "checkBoxShowRootProjects");
  EXPECT_TRUE(box->isVisible());
  box->click();
  EXPECT_EQ("Server Project:", label(page, "labelProjectDir")->text());
  EXPECT_EQ("Select", page->findChild<QPushButton*>("pushButtonBrowseProject")->text());
  EXPECT_FALSE(edit(page, "lineEditProjectDir")->isEnabled());

  ASSERT_TRUE(driveModal([&] { clickNamed(page, "pushButtonBrowseProject"); },
                         [] { return qobject_cast<DialogUserProjectSelect*>(activeModal()); },
                         [](QWidget* picker) {
                           picker->findChild<QComboBox*>("comboBox")->setCurrentText("shots");
                           clickNamed(picker, "pushButtonApply");
                         }));
  EXPECT_EQ("shots", edit(page, "lineEditProjectDir")->text());
  ASSERT_TRUE(pickRow(page, "pushButtonBrowseSceneFile", "scenes/shot.mb"));
  EXPECT_EQ("/scenes/shot.mb", edit(page, "lineEditSceneName")->text());
  ASSERT_TRUE(pickRow(page, "pushButtonBrowseOutput", "renders\\final"));
  EXPECT_EQ("renders\\final", edit(page, "lineEditOutputDir")->text());
  edit(page, "lineEditImagePrefix")->setText("shot");
  page->show();
  saveScreenshot(page, "maya_page_server_mode");

  const fs::path here = fs::current_path();
  clickAndSettle(dialog, "pushButtonSubmit", 1);
  std::vector<hlvContainerPtr> jobs = submittedJobs();
  ASSERT_EQ(1u, jobs.size()) << boxTexts().join("\n").toStdString();
  HLV_CONTAINER* job = jobs[0].get();
  EXPECT_TRUE(hlvContainerIsFlagSet2(job, CLOUD_JOB_FLAGS2, 0x20000000));
  EXPECT_EQ("shots", hlvContainerGetText(job, CLOUD_JOB_USER_PROJECT_FOLDER));
  EXPECT_EQ("/scenes/shot.mb", hlvContainerGetText(job, CLOUD_JOB_SCENE_FILE));
  EXPECT_EQ("renders\\final", hlvContainerGetText(job, CLOUD_JOB_USER_OUTPUT_DIR));
  EXPECT_FALSE(fs::exists(here / "renders\\final"));
  EXPECT_FALSE(fs::exists(here / "renders"));

  // Restored, the mode shows at once; a hidden box writes no mark.
  DialogJobApp_Maya restored(job, nullptr);
  EXPECT_TRUE(check(&restored, "checkBoxShowRootProjects")->isChecked());
  EXPECT_EQ("Server Project:", label(&restored, "labelProjectDir")->text());
  EXPECT_EQ("Select", restored.findChild<QPushButton*>("pushButtonBrowseProject")->text());
  g_serverProjectsAllowed = false;
  DialogJobApp_Maya hidden(job, nullptr);
  EXPECT_FALSE(check(&hidden, "checkBoxShowRootProjects")->isChecked());
  EXPECT_EQ("Project Directory:", label(&hidden, "labelProjectDir")->text());
  EXPECT_TRUE(edit(&hidden, "lineEditProjectDir")->isEnabled());
  hlvContainerPtr rewritten = mayaJob();
  ASSERT_TRUE(hidden.FillJobContainer(rewritten.get()));
  EXPECT_FALSE(hlvContainerIsFlagSet2(rewritten.get(), CLOUD_JOB_FLAGS2, 0x20000000));
}
