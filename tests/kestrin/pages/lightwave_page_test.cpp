// The LightWave job page: its presets and the content folder on the line,
// quoted presets, the GPU box and the studio's right, its refusals, and a
// job from projects synced on the farm through the submission dialog.
#include <gtest/gtest.h>

#include <QPushButton>
#include <functional>
#include <string>

#include "cloudapi/apps/lightwave.h"
#include "halvex/container/container.h"
#include "kestrin/pages/dialog_job_app_lightwave.h"
#include "kestrin/shell/session/shell_values.h"
#include "kestrin/submission/dialog_job_submit.h"
#include "tarvelon/layouts/cloud_job.h"
#include "tarvelon/protocol/msg_types.h"
#include "tests/kestrin/pages/page_test_helpers.h"
#include "tests/kestrin/pages/server_project_helpers.h"
#include "tests/kestrin/submission/submission_fixture.h"
#include "tests/support/qt/screenshot.h"

namespace {

class LightwavePageTest : public SubmissionTest {
 protected:
  void TearDown() override {
    g_rootProjectsEnabled = false;
    g_gpuRenderingEnabled = false;
    g_userProjectList.clear();
    SubmissionTest::TearDown();
  }
  hlvContainerPtr lightwaveJob() {
    hlvContainerPtr job(tarvelonContainerCloudJob());
    hlvContainerSet(job.get(), CLOUD_JOB_TEMPLATE_ID, 28u);
    return job;
  }
  std::string tail(DialogJobApp_Lightwave& page) {
    hlvContainerPtr job = lightwaveJob();
    if (!page.FillJobContainer(job.get())) return "<refused>";
    return commandFrom(job.get(), "--imagePrefix");
  }
};

constexpr char kContentFolder[] = "--contentFolder \"$ZQV(WIP_PROJECT_DIR)\"";

}  // namespace

TEST_F(LightwavePageTest, ANewPageAndItsLine) {
  DialogJobApp_Lightwave page(nullptr, nullptr);
  page.show();
  saveScreenshot(&page, "lightwave_page_new");
  const std::pair<const char*, int> presets[] = {{"comboBoxImageFormat", 43}, {"comboBoxImageSize", 51}};
  for (const auto& [name, count] : presets) {
    EXPECT_EQ(count, combo(&page, name)->count()) << name;
    EXPECT_EQ("<default>", combo(&page, name)->currentText()) << name;
  }
  EXPECT_EQ("Content Directory:", label(&page, "labelProjectDir")->text());
  EXPECT_FALSE(check(&page, "checkBoxShowRootProjects")->isVisible());
  EXPECT_FALSE(check(&page, "checkBoxUseGPU")->isChecked());
  EXPECT_TRUE(check(&page, "checkBoxUseGPU")->isEnabled()) << "offered whatever the studio's right";
  EXPECT_EQ("", edit(&page, "lineEditOutputDir")->placeholderText());

  fillRequired(page);
  EXPECT_EQ(std::string("--imagePrefix shot ") + kContentFolder, tail(page));
  hlvContainerPtr job = lightwaveJob();
  ASSERT_TRUE(page.FillJobContainer(job.get()));
  const std::string line = commandFrom(job.get(), "zqv");
  for (const char* absent : {"--imageFormat", "--imageSize", "--camera", "--configFolder", "--useGpu"})
    EXPECT_EQ(std::string::npos, line.find(absent)) << absent;
  EXPECT_EQ("<unset>", optionText(job.get(), LIGHTWAVE_JOB_CONFIG_FOLDER));
}

TEST_F(LightwavePageTest, PresetsWithBlanksGoQuoted) {
  struct Case {
    const char* name;
    std::function<void(QWidget*)> set;
    std::string line;
  } cases[] = {
      {"a format with a blank", [](QWidget* p) { combo(p, "comboBoxImageFormat")->setCurrentText("SGI 48-bit(.rgb)"); },
       std::string("--imagePrefix shot --imageFormat \"SGI 48-bit(.rgb)\" ") + kContentFolder},
      {"a format without one, a size preset, a camera",
       [](QWidget* p) {
         combo(p, "comboBoxImageFormat")->setCurrentText("LW_PNG32(.png)");
         combo(p, "comboBoxImageSize")->setCurrentText("HDTV (1920 x 1080)");
         edit(p, "lineEditCamera")->setText("Camera 2");
       },
       std::string("--imagePrefix shot --imageFormat LW_PNG32(.png) --imageSize \"HDTV (1920 x 1080)\" --camera "
                   "\"Camera 2\" ") +
           kContentFolder},
      {"the GPU box, ticked without the studio's right", [](QWidget* p) { check(p, "checkBoxUseGPU")->click(); },
       std::string("--imagePrefix shot ") + kContentFolder + " --useGpu"},
  };
  for (const Case& c : cases) {
    DialogJobApp_Lightwave page(nullptr, nullptr);
    fillRequired(page);
    c.set(&page);
    EXPECT_EQ(c.line, tail(page)) << c.name;
  }
}

TEST_F(LightwavePageTest, RefusalsAndARecordReadBack) {
  DialogJobApp_Lightwave page(nullptr, nullptr);
  fillRequired(page, "");
  EXPECT_EQ("<refused>", tail(page));
  ASSERT_EQ(1u, seen.size());
  EXPECT_EQ("Field: \"Image Prefix\" is blank.", seen[0].text.toStdString());

  hlvContainerPtr job = lightwaveJob();
  edit(&page, "lineEditImagePrefix")->setText("shot");
  edit(&page, "lineEditStartFrame")->setText("-5");
  edit(&page, "lineEditStepFrame")->setText("-3");
  edit(&page, "lineEditFrameList")->setText("1-9");
  combo(&page, "comboBoxImageSize")->setCurrentText("VGA (640 x 480)");
  check(&page, "checkBoxUseGPU")->click();
  ASSERT_TRUE(page.FillJobContainer(job.get()));
  EXPECT_EQ(0u, hlvContainerInternalGetUint(job.get(), CLOUD_JOB_STEP_FRAME)) << "a negative step is no step";
  EXPECT_EQ("1-9", std::string(hlvContainerGetText(job.get(), CLOUD_JOB_FRAME_LIST)));
  EXPECT_EQ("true", optionText(job.get(), LIGHTWAVE_JOB_USE_GPU));

  // The stored tick comes back only with the right; a format outside the
  // list leaves "<default>".
  hlvContainerPtr options(hlvContainerBinaryGetCon(job.get(), CLOUD_JOB_TEMPLATE_OPTIONS));
  hlvContainerSet(options.get(), LIGHTWAVE_JOB_IMAGE_FORMAT, "lw_png32(.png)");
  hlvContainerBinarySetCon(job.get(), CLOUD_JOB_TEMPLATE_OPTIONS, options.get());
  for (bool right : {false, true}) {
    g_gpuRenderingEnabled = right;
    DialogJobApp_Lightwave back(job.get(), nullptr);
    EXPECT_EQ(right, check(&back, "checkBoxUseGPU")->isChecked()) << right;
    EXPECT_EQ("<default>", combo(&back, "comboBoxImageFormat")->currentText());
    EXPECT_EQ("VGA (640 x 480)", combo(&back, "comboBoxImageSize")->currentText());
    EXPECT_EQ("-5", edit(&back, "lineEditStartFrame")->text());
    EXPECT_FALSE(edit(&back, "lineEditEndFrame")->isEnabled());
  }
}

// Projects synced on the farm, through the real dialog: the pickers ask for
// LightWave's id, and a restored job shows the mode at once.
TEST_F(LightwavePageTest, AServerProjectJobThroughTheDialog) {
  g_rootProjectsEnabled = true;
  g_userProjectList = QStringList{"shots"};
  scriptRootProjects(service(), "shots|0", {"scenes/a.lws"});
  scriptRootProjects(service(), "shots|1", {"renders/final"});
  hlvContainerPtr saved = savedJob("VT-LIGHTWAVE");
  hlvContainerSet(saved.get(), CLOUD_JOB_TEMPLATE_ID, 28u);
  hlvContainerSet(saved.get(), CLOUD_JOB_APPLICATION_PROFILE, "LIGHTWAVE");
  hlvContainerClear(saved.get(), CLOUD_JOB_TEMPLATE_OPTIONS);
  DialogJobSubmit* dialog = opener.open(saved.get(), {"LIGHTWAVE:LightWave"});
  auto* page = qobject_cast<DialogJobApp_Lightwave*>(dialog->page());
  ASSERT_NE(nullptr, page);
  QCheckBox* box = check(page, "checkBoxShowRootProjects");
  ASSERT_TRUE(box->isVisible());
  EXPECT_EQ("Content Directory:", label(page, "labelProjectDir")->text());
  box->click();
  EXPECT_EQ("Server Project:", label(page, "labelProjectDir")->text());
  EXPECT_EQ("Select", page->findChild<QPushButton*>("pushButtonBrowseProject")->text());
  edit(page, "lineEditProjectDir")->setText("shots");
  ASSERT_TRUE(pickRow(page, "pushButtonBrowseSceneFile", "scenes/a.lws"));
  EXPECT_EQ("/scenes/a.lws", edit(page, "lineEditSceneName")->text());
  ASSERT_TRUE(pickRow(page, "pushButtonBrowseOutput", "renders/final"));
  std::vector<HLV_CONTAINER*> searches = received(TARVELON_MSG_TYPE_ROOT_PROJECT_REQUEST);
  ASSERT_EQ(2u, searches.size());
  for (HLV_CONTAINER* search : searches) {
    EXPECT_EQ(28u, hlvContainerInternalGetUint(search, ROOT_PROJECT_FLAGS));
    hlvContainerFree(search);
  }
  edit(page, "lineEditImagePrefix")->setText("shot");
  saveScreenshot(dialog, "lightwave_page_server_mode");
  box->click();
  EXPECT_EQ("Content Directory:", label(page, "labelProjectDir")->text());
  EXPECT_EQ("Browse", page->findChild<QPushButton*>("pushButtonBrowseProject")->text());
  box->click();

  hlvContainerPtr job = lightwaveJob();
  ASSERT_TRUE(page->FillJobContainer(job.get()));
  EXPECT_TRUE(hlvContainerIsFlagSet2(job.get(), CLOUD_JOB_FLAGS2, 0x20000000));
  EXPECT_EQ(std::string("--imagePrefix shot ") + kContentFolder, commandFrom(job.get(), "--imagePrefix"));
  DialogJobApp_Lightwave restored(job.get(), nullptr);
  restored.show();
  EXPECT_TRUE(check(&restored, "checkBoxShowRootProjects")->isChecked());
  EXPECT_EQ("Server Project:", label(&restored, "labelProjectDir")->text()) << "at once, not at the first click";
  EXPECT_FALSE(edit(&restored, "lineEditProjectDir")->isEnabled());
}
