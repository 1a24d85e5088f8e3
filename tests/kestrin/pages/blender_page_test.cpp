// The Blender job page: its defaults and enabled states, its command lines,
// tile and blank refusals, its record read back, the family's fields
// (validators, scene picks, the download client's folder), and a job of a
// project synced on the server through the real submission dialog.
#include <gtest/gtest.h>

#include <QLocale>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTest>
#include <filesystem>
#include <functional>
#include <string>

#include "cloudapi/apps/blender.h"
#include "halvex/container/container.h"
#include "kestrin/pages/dialog_job_app_blender.h"
#include "kestrin/shell/session/shell_values.h"
#include "kestrin/submission/dialog_job_submit.h"
#include "kestrin/submission/project_pickers.h"
#include "tarvelon/layouts/cloud_job.h"
#include "tarvelon/layouts/requests.h"
#include "tarvelon/protocol/msg_types.h"
#include "testfarm/service/service_support.h"
#include "tests/kestrin/pages/page_test_helpers.h"
#include "tests/kestrin/pages/server_project_helpers.h"
#include "tests/kestrin/submission/submission_fixture.h"
#include "tests/support/qt/modal_driver.h"
#include "tests/support/qt/qt_wait.h"
#include "tests/support/qt/screenshot.h"

namespace fs = std::filesystem;

namespace {

class BlenderPageTest : public SubmissionTest {
 protected:
  void TearDown() override {
    g_rootProjectsEnabled = false;
    g_gpuRenderingEnabled = false;
    g_downloadClientOutputFolder.clear();
    g_defaultOutputFolder.clear();
    g_userProjectList.clear();
    QLocale::setDefault(QLocale::c());
    SubmissionTest::TearDown();
  }
  hlvContainerPtr blenderJob() {
    hlvContainerPtr job(tarvelonContainerCloudJob());
    hlvContainerSet(job.get(), CLOUD_JOB_TEMPLATE_ID, 2u);
    return job;
  }
  // Fills a new job from the page; its line from the image prefix on.
  std::string tail(DialogJobApp_Blender& page) {
    hlvContainerPtr job = blenderJob();
    if (!page.FillJobContainer(job.get())) return "<refused>";
    return commandFrom(job.get(), "--imagePrefix");
  }
  // The refusal texts seen since the last call.
  std::string refusal() {
    std::string text = seen.empty() ? "<none>" : (seen.back().title + "|" + seen.back().text).toStdString();
    seen.clear();
    return text;
  }
  void script(const std::string& key, std::vector<const char*> paths) { scriptRootProjects(service(), key, paths); }
};

QString masked(QString line) {
  return line.replace(QRegularExpression("--cloudQueueId (\"[^\"]*\"|\\S+)"), "--cloudQueueId <QID>");
}

const char* const kTileWidgets[] = {"checkBoxTileRenderingAuto", "labelRows", "horizontalSliderNumRows",
                                    "labelNumRows", "labelCols", "horizontalSliderNumCols", "labelNumCols",
                                    "labelTrWidth", "lineEditWidth", "labelTrHeight", "lineEditHeight"};

}  // namespace

TEST_F(BlenderPageTest, ANewPageAndItsEnabledStates) {
  DialogJobApp_Blender page(nullptr, nullptr);
  page.show();
  saveScreenshot(&page, "blender_page_new");
  QComboBox* format = combo(&page, "comboBoxImageFormat");
  EXPECT_EQ(16, format->count());
  EXPECT_EQ(3, format->currentIndex());
  EXPECT_EQ("PNG", format->itemText(15)) << "PNG twice, the first current";
  EXPECT_EQ(QStringList({"BLENDER_EEVEE", "CYCLES", "PRORENDER", "<default>"}), items(combo(&page, "comboBoxRenderEngine")));
  EXPECT_EQ("<default>", combo(&page, "comboBoxRenderEngine")->currentText());
  EXPECT_EQ("Redshift", combo(&page, "comboBoxGPURenderer")->currentText());
  EXPECT_FALSE(combo(&page, "comboBoxGPURenderer")->isEnabled());
  EXPECT_FALSE(check(&page, "checkBoxUseGPU")->isEnabled()) << "the studio may not render on GPUs";
  EXPECT_FALSE(check(&page, "checkBoxShowRootProjects")->isVisible());
  for (const char* name : kTileWidgets) EXPECT_FALSE(widget(&page, name)->isEnabled()) << name;
  EXPECT_TRUE(edit(&page, "lineEditFrameList")->isEnabled());
  for (const char* name : {"labelNumRows", "labelNumCols"}) EXPECT_EQ("-", label(&page, name)->text()) << name;
  for (const char* name : {"lineEditStartFrame", "lineEditEndFrame", "lineEditStepFrame"})
    EXPECT_EQ("1", edit(&page, name)->text()) << name;
  EXPECT_EQ("", edit(&page, "lineEditOutputDir")->text());

  // Tiles: the frame list is cleared and locked, start, end and step free;
  // Auto locks the grid only.
  edit(&page, "lineEditFrameList")->setText("1-5");
  EXPECT_FALSE(edit(&page, "lineEditStartFrame")->isEnabled());
  check(&page, "checkBoxTileRenderingEnabled")->click();
  EXPECT_EQ("", edit(&page, "lineEditFrameList")->text());
  EXPECT_FALSE(edit(&page, "lineEditFrameList")->isEnabled());
  EXPECT_TRUE(edit(&page, "lineEditStartFrame")->isEnabled());
  for (const char* name : kTileWidgets) EXPECT_TRUE(widget(&page, name)->isEnabled()) << name;
  check(&page, "checkBoxTileRenderingAuto")->click();
  EXPECT_FALSE(slider(&page, "horizontalSliderNumRows")->isEnabled());
  EXPECT_TRUE(edit(&page, "lineEditWidth")->isEnabled());
  slider(&page, "horizontalSliderNumCols")->setValue(7);
  EXPECT_EQ("2", label(&page, "labelNumRows")->text());
  EXPECT_EQ("7", label(&page, "labelNumCols")->text());

  g_gpuRenderingEnabled = true;
  g_rootProjectsEnabled = true;
  DialogJobApp_Blender gpu(nullptr, nullptr);
  gpu.show();
  EXPECT_TRUE(check(&gpu, "checkBoxShowRootProjects")->isVisible());
  check(&gpu, "checkBoxUseGPU")->click();
  EXPECT_EQ("CYCLES", combo(&gpu, "comboBoxRenderEngine")->currentText());
  EXPECT_FALSE(combo(&gpu, "comboBoxRenderEngine")->isEnabled());
  EXPECT_TRUE(combo(&gpu, "comboBoxGPURenderer")->isEnabled());
}

TEST_F(BlenderPageTest, GoldenLines) {
  g_gpuRenderingEnabled = true;
  const std::string grid = " --tileRenderer blender --tileRows 2 --tileCols 2 --gpuRenderer";
  auto gpu = [](const char* renderer) {
    return [renderer](QWidget* p) {
      check(p, "checkBoxUseGPU")->click();
      combo(p, "comboBoxGPURenderer")->setCurrentText(renderer);
    };
  };
  const struct {
    const char* name;
    std::function<void(QWidget*)> set;
    std::string line;
  } cases[] = {
      {"untouched: no engine, PNG, the grid and Redshift", nullptr,
       "--imagePrefix \"shot\"   --tileImagePrefix shot --imageFormat PNG" + grid + " Redshift"},
      {"an engine without GPUs",
       [](QWidget* p) {
         combo(p, "comboBoxRenderEngine")->setCurrentText("PRORENDER");
         combo(p, "comboBoxImageFormat")->setCurrentText("OPEN_EXR");
         check(p, "checkBoxBake")->click();
       },
       "--imagePrefix \"shot\"   --tileImagePrefix shot --imageFormat OPEN_EXR --renderEngine PRORENDER "
       "--singleSlice" + grid + " Redshift --cpuRenderer PRORENDER"},
      {"GPU CYCLES", gpu("CYCLES"),
       "--imagePrefix \"shot\"   --tileImagePrefix shot --imageFormat PNG --renderEngine CYCLES --useGpu" + grid +
           " CYCLES --cpuRenderer CYCLES"},
      {"GPU eevee", gpu("eevee"),
       "--imagePrefix \"shot\"   --tileImagePrefix shot --imageFormat PNG --renderEngine BLENDER_EEVEE --useGpu" +
           grid + " eevee --cpuRenderer CYCLES"},
      {"GPU ProRender", gpu("ProRender"),
       "--imagePrefix \"shot\"   --tileImagePrefix shot --imageFormat PNG --renderEngine RPR --useGpu" + grid +
           " ProRender --cpuRenderer CYCLES"},
      {"GPU octane", gpu("octane"),
       "--imagePrefix \"shot\"   --tileImagePrefix shot --imageFormat PNG --renderEngine octane --useGpu" + grid +
           " octane --cpuRenderer CYCLES"},
      // One pair of quotes in the first option (the template's), its own in
      // the second, blanks as the table has them; the mask stays for the farm.
      {"a tile job, prefix with a blank",
       [](QWidget* p) {
         edit(p, "lineEditImagePrefix")->setText("my p");
         check(p, "checkBoxTileRenderingEnabled")->click();
         edit(p, "lineEditWidth")->setText("640");
         edit(p, "lineEditHeight")->setText("480");
         slider(p, "horizontalSliderNumRows")->setValue(40);
         slider(p, "horizontalSliderNumCols")->setValue(25);
       },
       "--imagePrefix \"my p$(REG_MASK)\"   --tileImagePrefix \"my p\" --imageFormat PNG --imageWidth 640 "
       "--imageHeight 480 --tileRequest --tileImageFmtIdx 1  --tileMode grid  --tileRegions all --tileRemove "
       "--tileRenderer blender --tileRows 40 --tileCols 25 --gpuRenderer Redshift"},
      {"sizes without tiles are not written; Auto is",
       [](QWidget* p) {
         check(p, "checkBoxTileRenderingEnabled")->click();
         edit(p, "lineEditWidth")->setText("640");
         edit(p, "lineEditHeight")->setText("480");
         check(p, "checkBoxTileRenderingAuto")->click();
         check(p, "checkBoxTileRenderingEnabled")->click();
       },
       "--imagePrefix \"shot\"   --tileImagePrefix shot --imageFormat PNG --tileRenderer blender --tileRows 2 "
       "--tileCols 2 --tileAuto pool --gpuRenderer Redshift"},
      {"a prefix holding quotes stays one argument",
       [](QWidget* p) { edit(p, "lineEditImagePrefix")->setText("my \"p\""); },
       "--imagePrefix \"my \\\"p\\\"\"   --tileImagePrefix \"my \\\"p\\\"\" --imageFormat PNG" + grid +
           " Redshift"},
  };
  for (const auto& c : cases) {
    DialogJobApp_Blender page(nullptr, nullptr);
    fillRequired(page);
    if (c.set) c.set(&page);
    hlvContainerPtr job = blenderJob();
    ASSERT_TRUE(page.FillJobContainer(job.get())) << c.name << " " << refusal();
    EXPECT_EQ(0u, commandFrom(job.get(), "zqv").find("zqv --submit --template Blender ")) << c.name;
    EXPECT_EQ(c.line, commandFrom(job.get(), "--imagePrefix")) << c.name;
  }
}

TEST_F(BlenderPageTest, TileChecksThenBlankFieldsInOrder) {
  DialogJobApp_Blender page(nullptr, nullptr);
  check(&page, "checkBoxTileRenderingEnabled")->click();
  edit(&page, "lineEditEndFrame")->setText("2");
  const struct {
    std::function<void()> step;
    const char* refusal;
  } steps[] = {
      {[] {}, "Max tile render frames allowed is '1'."},
      {[&] { edit(&page, "lineEditEndFrame")->setText("1"), edit(&page, "lineEditWidth")->setText("0"); },
       "Tile resolution not specified."},
      {[&] {
         edit(&page, "lineEditWidth")->setText("64"), edit(&page, "lineEditHeight")->setText("64");
         slider(&page, "horizontalSliderNumRows")->setValue(40), slider(&page, "horizontalSliderNumCols")->setValue(30);
       },
       "Max number of tiles  is '1000'"},
      {[&] { slider(&page, "horizontalSliderNumCols")->setValue(25); }, "Field: \"Project directory\" is blank."},
      {[&] { check(&page, "checkBoxTileRenderingEnabled")->click(), edit(&page, "lineEditProjectDir")->setText("  "); },
       "Field: \"Project directory\" is blank."},
      {[&] { edit(&page, "lineEditProjectDir")->setText("/p"); }, "Field: \"Scene name\" is blank."},
      {[&] {
         edit(&page, "lineEditSceneName")->setText("/a.blend");
         edit(&page, "lineEditFrameList")->setText("3,4");  // start, end and step stay required
         edit(&page, "lineEditStartFrame")->clear();
       },
       "Field: \"Start frame\" is blank."},
      {[&] { edit(&page, "lineEditStartFrame")->setText("3"), edit(&page, "lineEditEndFrame")->clear(); },
       "Field: \"End frame\" is blank."},
      {[&] { edit(&page, "lineEditEndFrame")->setText("4"), edit(&page, "lineEditStepFrame")->clear(); },
       "Field: \"Step frame\" is blank."},
      {[&] { edit(&page, "lineEditStepFrame")->setText("1"); }, "Field: \"Output directory\" is blank."},
      {[&] { edit(&page, "lineEditOutputDir")->setText("/out"), edit(&page, "lineEditImagePrefix")->setText("   "); },
       "Field: \"Image Prefix\" is blank."},
  };
  for (size_t i = 0; i < std::size(steps); ++i) {
    steps[i].step();
    seen.clear();
    hlvContainerPtr job = blenderJob();
    EXPECT_FALSE(page.FillJobContainer(job.get())) << i;
    EXPECT_EQ(std::string("Job submit|") + steps[i].refusal, refusal()) << i;
    EXPECT_FALSE(hlvContainerIsSet(job.get(), CLOUD_JOB_TEMPLATE_OPTIONS)) << i;
  }
  EXPECT_EQ("/out", edit(&page, "lineEditOutputDir")->text().toStdString()) << "a refusal keeps the page";
  edit(&page, "lineEditImagePrefix")->setText("shot");
  hlvContainerPtr job = blenderJob();
  ASSERT_TRUE(page.FillJobContainer(job.get()));
  EXPECT_EQ("3,4", std::string(hlvContainerGetText(job.get(), CLOUD_JOB_FRAME_LIST)));
  EXPECT_FALSE(page.FillJobContainer(nullptr));
}

TEST_F(BlenderPageTest, ARecordReadBack) {
  g_gpuRenderingEnabled = true;
  hlvContainerPtr job = blenderJob();
  {
    DialogJobApp_Blender page(nullptr, nullptr);
    fillRequired(page, "frame_");
    edit(&page, "lineEditStartFrame")->setText("-5");
    edit(&page, "lineEditEndFrame")->setText("-5");
    edit(&page, "lineEditAdditionalOptions")->setText("-- --cycles-device CUDA");
    combo(&page, "comboBoxImageFormat")->setCurrentText("TIFF");
    check(&page, "checkBoxBake")->click();
    check(&page, "checkBoxTileRenderingEnabled")->click();
    check(&page, "checkBoxUseGPU")->click();
    combo(&page, "comboBoxGPURenderer")->setCurrentText("octane");
    slider(&page, "horizontalSliderNumRows")->setValue(5);
    edit(&page, "lineEditWidth")->setText("800");
    edit(&page, "lineEditHeight")->setText("600");
    ASSERT_TRUE(page.FillJobContainer(job.get())) << refusal();
  }
  EXPECT_EQ("true", optionText(job.get(), BLENDER_JOB_TILE_SUBMIT));
  EXPECT_EQ("octane", optionText(job.get(), BLENDER_JOB_RENDER_ENGINE));
  EXPECT_EQ("CYCLES", optionText(job.get(), BLENDER_JOB_CPU_RENDERER));
  DialogJobApp_Blender page(job.get(), nullptr);
  page.show();
  saveScreenshot(&page, "blender_page_restored");
  EXPECT_EQ("-5", edit(&page, "lineEditStartFrame")->text());
  EXPECT_EQ("TIFF", combo(&page, "comboBoxImageFormat")->currentText());
  EXPECT_EQ("octane", combo(&page, "comboBoxGPURenderer")->currentText());
  EXPECT_TRUE(check(&page, "checkBoxUseGPU")->isChecked());
  EXPECT_EQ("CYCLES", combo(&page, "comboBoxRenderEngine")->currentText()) << "GPU rendering picks CYCLES";
  EXPECT_TRUE(check(&page, "checkBoxBake")->isChecked());
  EXPECT_EQ("5", label(&page, "labelNumRows")->text());
  EXPECT_EQ("2", label(&page, "labelNumCols")->text());
  EXPECT_TRUE(edit(&page, "lineEditWidth")->isEnabled());
  hlvContainerPtr again = blenderJob();
  ASSERT_TRUE(page.FillJobContainer(again.get()));
  EXPECT_EQ(commandFrom(job.get(), "--startFrame"), commandFrom(again.get(), "--startFrame"));
  EXPECT_NE(std::string::npos, commandFrom(again.get(), "--startFrame").find("--startFrame -5 --endFrame -5"));

  // Stored texts the widgets do not hold: the sliders keep 2 to 50, a
  // name no item has leaves the default, a tile flag other than "true" and
  // GPU rendering the studio may not use leave their boxes.
  hlvContainerPtr options(hlvContainerBinaryGetCon(job.get(), CLOUD_JOB_TEMPLATE_OPTIONS));
  hlvContainerSet(options.get(), BLENDER_JOB_TILE_ROWS, "80");
  hlvContainerSet(options.get(), BLENDER_JOB_TILE_COLS, "x");
  hlvContainerSet(options.get(), BLENDER_JOB_RENDER_ENGINE, "RPR");
  hlvContainerSet(options.get(), BLENDER_JOB_IMAGE_FORMAT, "png");
  hlvContainerSet(options.get(), BLENDER_JOB_TILE_SUBMIT, "TRUE");
  hlvContainerBinarySetCon(job.get(), CLOUD_JOB_TEMPLATE_OPTIONS, options.get());
  g_gpuRenderingEnabled = false;
  DialogJobApp_Blender other(job.get(), nullptr);
  EXPECT_EQ(50, slider(&other, "horizontalSliderNumRows")->value());
  EXPECT_EQ("50", label(&other, "labelNumRows")->text());
  EXPECT_EQ(2, slider(&other, "horizontalSliderNumCols")->value());
  EXPECT_EQ("<default>", combo(&other, "comboBoxRenderEngine")->currentText());
  EXPECT_EQ(3, combo(&other, "comboBoxImageFormat")->currentIndex());
  EXPECT_FALSE(check(&other, "checkBoxTileRenderingEnabled")->isChecked());
  EXPECT_FALSE(check(&other, "checkBoxUseGPU")->isChecked());
  EXPECT_TRUE(combo(&other, "comboBoxRenderEngine")->isEnabled());
}

// The family's fields on this page: digits only whatever the user's
// locale, the download client's folder, and scene picks below the project.
TEST_F(BlenderPageTest, FamilyFields) {
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  g_downloadClientOutputFolder = "/farm/downloads";
  hlvContainerPtr given = blenderJob();
  hlvContainerSet(given.get(), CLOUD_JOB_USER_OUTPUT_DIR, "/mine");
  DialogJobApp_Blender page(given.get(), nullptr);
  EXPECT_EQ("/farm/downloads", edit(&page, "lineEditOutputDir")->text());
  EXPECT_FALSE(edit(&page, "lineEditOutputDir")->isEnabled());
  edit(&page, "lineEditProjectDir")->setText("/p");
  edit(&page, "lineEditSceneName")->setText("/a.blend");
  edit(&page, "lineEditImagePrefix")->setText("shot");
  edit(&page, "lineEditStepFrame")->setText("1");
  check(&page, "checkBoxTileRenderingEnabled")->click();
  const std::pair<const char*, const char*> typed[] = {
      {"lineEditStartFrame", "1,000"}, {"lineEditEndFrame", "1.000"}, {"lineEditWidth", "1.920"},
      {"lineEditHeight", "1,080"}};
  for (const auto& [name, text] : typed) {
    edit(&page, name)->clear();
    QTest::keyClicks(edit(&page, name), text);
  }
  EXPECT_EQ("1000", edit(&page, "lineEditStartFrame")->text());
  EXPECT_EQ("1920", edit(&page, "lineEditWidth")->text());
  hlvContainerPtr job = blenderJob();
  ASSERT_TRUE(page.FillJobContainer(job.get())) << refusal();
  EXPECT_EQ(1000u, hlvContainerInternalGetUint(job.get(), CLOUD_JOB_START_FRAME));
  EXPECT_EQ(1000u, hlvContainerInternalGetUint(job.get(), CLOUD_JOB_END_FRAME));
  EXPECT_EQ("1920", optionText(job.get(), BLENDER_JOB_IMAGE_WIDTH));
  EXPECT_EQ("1080", optionText(job.get(), BLENDER_JOB_IMAGE_HEIGHT));
  EXPECT_EQ("/farm/downloads", std::string(hlvContainerGetText(job.get(), CLOUD_JOB_USER_OUTPUT_DIR)));
  g_downloadClientOutputFolder.clear();

  // A scene below the project; a sibling folder whose name begins with the
  // project's and a file elsewhere are not below it; a folder inside that
  // repeats the project's path keeps its place.
  const std::string project = folder("project");
  for (const std::string& file : {project + "/sub/x.blend", folder("project2") + "/y.blend",
                                  folder("elsewhere") + "/z.blend", project + project + "/w.blend"}) {
    fs::create_directories(fs::path(file).parent_path());
    writeTestFile(file, "blend");
  }
  g_defaultOutputFolder = QString::fromStdString(folder("renders"));
  DialogJobApp_Blender picker(nullptr, nullptr);
  edit(&picker, "lineEditProjectDir")->setText(QString::fromStdString(project));
  const struct {
    std::string chosen;
    QString scene, output;
  } picks[] = {
      {folder("project2") + "/y.blend", "", ""},
      {folder("elsewhere") + "/z.blend", "", ""},
      {"", "", ""},  // cancelled
      {project + "/sub/x.blend", "/sub/x.blend", g_defaultOutputFolder + "/x"},
      {project + project + "/w.blend", QString::fromStdString(project) + "/w.blend", g_defaultOutputFolder + "/x"},
  };
  for (const auto& p : picks) {
    pickerAnswers.push_back(QString::fromStdString(p.chosen));
    clickNamed(&picker, "pushButtonBrowseSceneFile");
    EXPECT_EQ(p.scene, edit(&picker, "lineEditSceneName")->text()) << p.chosen;
    EXPECT_EQ(p.output, edit(&picker, "lineEditOutputDir")->text()) << p.chosen;
  }
  EXPECT_EQ(QString::fromStdString(project), pickerStarts.value(0));
}

// A project synced on the server, through the real dialog: the pickers ask
// the farm, the shown line is the one the farm gets, and nothing is made on
// this computer.
TEST_F(BlenderPageTest, AServerProjectJobGoesThroughTheDialog) {
  g_rootProjectsEnabled = true;
  g_userProjectList = QStringList{"shots", "assets"};
  script("shots|0", {"scenes\\other.blend", "scenes/x.blend"});
  script("shots|1", {"renders\\final"});
  hlvContainerPtr saved = savedJob("VT-BLENDER-SERVER");
  hlvContainerSet(saved.get(), CLOUD_JOB_TEMPLATE_ID, 2u);
  hlvContainerSet(saved.get(), CLOUD_JOB_APPLICATION_PROFILE, "BLENDER");
  hlvContainerClear(saved.get(), CLOUD_JOB_TEMPLATE_OPTIONS);
  hlvContainerSet(saved.get(), CLOUD_JOB_END_FRAME, 1);
  DialogJobSubmit* dialog = opener.open(saved.get(), {"BLENDER:Blender"});
  auto* page = qobject_cast<DialogJobApp_Blender*>(dialog->page());
  ASSERT_NE(nullptr, page);
  QCheckBox* box = check(page, "checkBoxShowRootProjects");
  EXPECT_TRUE(box->isVisible());
  EXPECT_FALSE(box->isChecked());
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
  ASSERT_TRUE(pickRow(page, "pushButtonBrowseSceneFile", "scenes/x.blend"));
  EXPECT_EQ("/scenes/x.blend", edit(page, "lineEditSceneName")->text());
  ASSERT_TRUE(pickRow(page, "pushButtonBrowseOutput", "renders\\final"));
  EXPECT_EQ("renders\\final", edit(page, "lineEditOutputDir")->text());
  // Both searches named the project and Blender's id.
  std::vector<HLV_CONTAINER*> searches = received(TARVELON_MSG_TYPE_ROOT_PROJECT_REQUEST);
  ASSERT_EQ(2u, searches.size());
  for (HLV_CONTAINER* search : searches) {
    EXPECT_EQ(2u, hlvContainerInternalGetUint(search, ROOT_PROJECT_FLAGS));
    EXPECT_EQ("shots", hlvContainerGetText(search, ROOT_PROJECT_TEXT));
    hlvContainerFree(search);
  }
  edit(page, "lineEditImagePrefix")->setText("shot");
  page->show();
  saveScreenshot(page, "blender_page_server_mode");

  seen.clear();
  clickNamed(dialog, "pushButtonShowRenderCommand");
  ASSERT_EQ(1u, seen.size()) << boxTexts().join("\n").toStdString();
  EXPECT_EQ("Render command", seen[0].title);
  const QString shown = masked(seen[0].text);
  EXPECT_TRUE(shown.startsWith("zqv --submit --template Blender --cloudQueueId <QID> ")) << shown.toStdString();
  EXPECT_TRUE(shown.contains("--sceneFile \"$ZQV(WIP_PROJECT_DIR)/scenes/x.blend\"")) << shown.toStdString();
  EXPECT_EQ(0u, submissionCount());

  const fs::path here = fs::current_path();
  clickAndSettle(dialog, "pushButtonSubmit", 1);
  std::vector<hlvContainerPtr> jobs = submittedJobs();
  ASSERT_EQ(1u, jobs.size()) << boxTexts().join("\n").toStdString();
  HLV_CONTAINER* job = jobs[0].get();
  EXPECT_TRUE(hlvContainerIsFlagSet2(job, CLOUD_JOB_FLAGS2, 0x20000000));
  EXPECT_EQ("shots", std::string(hlvContainerGetText(job, CLOUD_JOB_USER_PROJECT_FOLDER)));
  EXPECT_EQ("/scenes/x.blend", std::string(hlvContainerGetText(job, CLOUD_JOB_SCENE_FILE)));
  EXPECT_EQ(shown, masked(QString::fromStdString(hlvContainerGetText(job, CLOUD_JOB_RENDER_COMMAND))));
  for (const fs::path& base : {here, fs::path(home())}) {
    EXPECT_FALSE(fs::exists(base / "renders\\final")) << base;
    EXPECT_FALSE(fs::exists(base / "renders")) << base;
    EXPECT_FALSE(fs::exists(base / "shots")) << base;
  }

  // Restored, the mode shows at once and Browse asks the farm; a hidden box
  // counts as unticked: local pickers, no mark written.
  DialogJobApp_Blender restored(job, nullptr);
  restored.show();
  EXPECT_TRUE(check(&restored, "checkBoxShowRootProjects")->isChecked());
  EXPECT_EQ("Server Project:", label(&restored, "labelProjectDir")->text());
  EXPECT_EQ("Select", restored.findChild<QPushButton*>("pushButtonBrowseProject")->text());
  EXPECT_FALSE(edit(&restored, "lineEditProjectDir")->isEnabled());
  ASSERT_TRUE(pickRow(&restored, "pushButtonBrowseSceneFile", "scenes\\other.blend"));
  EXPECT_EQ("/scenes\\other.blend", edit(&restored, "lineEditSceneName")->text());
  g_rootProjectsEnabled = false;
  DialogJobApp_Blender hidden(job, nullptr);
  EXPECT_FALSE(check(&hidden, "checkBoxShowRootProjects")->isChecked());
  EXPECT_EQ("Project Directory:", label(&hidden, "labelProjectDir")->text());
  EXPECT_TRUE(edit(&hidden, "lineEditProjectDir")->isEnabled());
  pickerAnswers.push_back("");
  clickNamed(&hidden, "pushButtonBrowseSceneFile");
  EXPECT_TRUE(pickerAnswers.empty()) << "the local picker answered";
  hlvContainerPtr rewritten = blenderJob();
  ASSERT_TRUE(hidden.FillJobContainer(rewritten.get()));
  EXPECT_FALSE(hlvContainerIsFlagSet2(rewritten.get(), CLOUD_JOB_FLAGS2, 0x20000000));
}
