// The Maxwell job page: its defaults, the per-node sampling level of a
// co-operative render, the delivery method it locks in the submission
// dialog, its refusals and a record read back.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <functional>
#include <string>

#include "cloudapi/apps/maxwell.h"
#include "halvex/container/container.h"
#include "kestrin/pages/dialog_job_app_maxwell.h"
#include "kestrin/shell/session/shell_values.h"
#include "kestrin/submission/dialog_job_submit.h"
#include "tarvelon/layouts/cloud_job.h"
#include "tests/kestrin/pages/page_test_helpers.h"
#include "tests/kestrin/submission/submission_fixture.h"
#include "tests/support/qt/qt_wait.h"
#include "tests/support/qt/screenshot.h"

namespace {

class MaxwellPageTest : public SubmissionTest {
 protected:
  void SetUp() override {
    SubmissionTest::SetUp();
    g_coopNodeLimit = 16;
  }
  void TearDown() override {
    g_coopNodeLimit = 0;
    SubmissionTest::TearDown();
  }
  static hlvContainerPtr maxwellJob() {
    hlvContainerPtr job(tarvelonContainerCloudJob());
    hlvContainerSet(job.get(), CLOUD_JOB_TEMPLATE_ID, 16u);
    return job;
  }
  // A saved Maxwell job whose project holds the scene the dialog looks for.
  hlvContainerPtr savedMaxwell(const std::function<void(HLV_CONTAINER*)>& options = nullptr) {
    hlvContainerPtr saved = savedJob("VT-MAXWELL");
    hlvContainerSet(saved.get(), CLOUD_JOB_TEMPLATE_ID, 16u);
    hlvContainerSet(saved.get(), CLOUD_JOB_APPLICATION_PROFILE, "MAXWELL");
    hlvContainerPtr record(zqvCloudMaxwellJobCreate());
    hlvContainerSet(record.get(), MAXWELL_JOB_IMAGE_FILENAME, "beauty.png");
    if (options) options(record.get());
    hlvContainerBinarySetCon(saved.get(), CLOUD_JOB_TEMPLATE_OPTIONS, record.get());
    return saved;
  }
};

// A drag as the user makes it: pressed, moved, released.
void drag(QSlider* slider, int value) {
  slider->setSliderDown(true);
  slider->setValue(value);
  slider->setSliderDown(false);
}

void fillMaxwell(QWidget* page) {
  edit(page, "lineEditProjectDir")->setText("/p");
  edit(page, "lineEditSceneName")->setText("/scenes/shot.mxs");
  edit(page, "lineEditOutputDir")->setText("/out");
  edit(page, "lineEditImagefilename")->setText("beauty.png");
}

std::string frames(QWidget* page) {
  return (edit(page, "lineEditStartFrame")->text() + "," + edit(page, "lineEditEndFrame")->text() + "," +
          edit(page, "lineEditStepFrame")->text())
      .toStdString();
}

constexpr char kOwnRows[] = "--dynSliceTime 0";

}  // namespace

// The level the farm's nodes render to: 1.5^x - 1 = (1.5^M - 1) / N, the
// slider rounded up, the label cut down; one node renders the merged level
// itself, whatever the rounding of the library.
TEST(MaxwellNodeSampling, PerNodeLevels) {
  const struct {
    int merged, nodes, slider, label;
  } cases[] = {{16, 4, 13, 12}, {20, 8, 15, 14}, {12, 3, 10, 9}, {1, 4, 1, 0}, {30, 16, 24, 23}, {5, 0, 5, 5}};
  for (const auto& c : cases) {
    const MaxwellNodeSampling level = maxwellNodeSampling(c.merged, c.nodes);
    EXPECT_EQ(c.slider, level.slider) << c.merged << "," << c.nodes;
    EXPECT_EQ(c.label, level.label) << c.merged << "," << c.nodes;
  }
  for (int merged = 1; merged <= 30; ++merged) {
    const MaxwellNodeSampling level = maxwellNodeSampling(merged, 1);
    EXPECT_EQ(merged, level.slider) << merged;
    EXPECT_EQ(merged, level.label) << merged;
  }
}

// A new page renders one frame: the frame fields locked at 0, MXI output,
// sampling 16 not sent. The node and merge sliders stay locked until
// co-operative rendering is chosen: a drag would rewrite the range.
TEST_F(MaxwellPageTest, ANewPage) {
  DialogJobApp_Maxwell page(nullptr, nullptr);
  page.show();
  saveScreenshot(&page, "maxwell_page_new");
  EXPECT_TRUE(check(&page, "checkBoxSingleFrame")->isChecked());
  EXPECT_TRUE(check(&page, "checkBoxGenerateMXI")->isChecked());
  EXPECT_FALSE(check(&page, "checkBoxSLEnable")->isChecked());
  EXPECT_FALSE(check(&page, "checkBoxCoop")->isChecked());
  EXPECT_TRUE(check(&page, "checkBoxCoop")->isEnabled());
  EXPECT_EQ("0,0,0", frames(&page));
  for (const char* name : {"lineEditStartFrame", "lineEditEndFrame", "lineEditStepFrame", "lineEditFrameList"})
    EXPECT_FALSE(edit(&page, name)->isEnabled()) << name;
  EXPECT_EQ(16, slider(&page, "horizontalSliderSamplingLevel")->value());
  EXPECT_EQ("16", label(&page, "labelSamplingLevel")->text());
  EXPECT_EQ(16, slider(&page, "horizontalSliderCoop")->maximum());
  for (const char* name : {"horizontalSliderCoop", "horizontalSliderMergeSL", "labelNodeValue", "labelMerge"})
    EXPECT_FALSE(widget(&page, name)->isEnabled()) << name;
  EXPECT_FALSE(edit(&page, "lineEditProxyRes")->isEnabled());

  hlvContainerPtr job = maxwellJob();
  EXPECT_FALSE(page.FillJobContainer(job.get()));
  ASSERT_EQ(1u, seen.size());
  EXPECT_EQ("Job submit|Field: \"Project directory\" is blank.", boxTexts().join("\n").toStdString());
  EXPECT_FALSE(page.FillJobContainer(nullptr));

  // Filled and sent as it stands: one frame 0..0, MXI, no sampling option.
  fillMaxwell(&page);
  ASSERT_TRUE(page.FillJobContainer(job.get()));
  EXPECT_EQ("--dynSliceTime 0 --imageFilename beauty.png --mxiPath \"$ZQV(WIP_OUTPUT_DIR)\"",
            commandFrom(job.get(), kOwnRows));
  EXPECT_EQ("true", optionText(job.get(), MAXWELL_JOB_SINGLE_FRAME));
  EXPECT_EQ("1", optionText(job.get(), MAXWELL_JOB_COOP_NODES));
  EXPECT_EQ(0, static_cast<int32_t>(hlvContainerInternalGetUint(job.get(), CLOUD_JOB_END_FRAME)));
}

TEST_F(MaxwellPageTest, RefusalsInOrder) {
  const struct {
    const char* name;
    std::function<void(QWidget*)> set;
    const char* box;  // title|text, or "" when the page is filled
  } cases[] = {
      {"no image file name", [](QWidget* p) { edit(p, "lineEditImagefilename")->setText("  "); },
       "Job submit|Field: \"Image filename\" is blank."},
      {"a proxy without its resolution, before the extension",
       [](QWidget* p) {
         edit(p, "lineEditImagefilename")->setText("beauty");
         check(p, "checkBoxCreateProxy")->click();
       },
       "Job submit|Field: \"Proxy Resolution\" is blank."},
      {"no extension", [](QWidget* p) { edit(p, "lineEditImagefilename")->setText("beauty"); },
       "Dialog|'Image filename' does not have a extension format (.png, .tif, etc,...)"},
      {"a proxy with its resolution",
       [](QWidget* p) {
         check(p, "checkBoxCreateProxy")->click();
         edit(p, "lineEditProxyRes")->setText("320x200");
       },
       ""},
  };
  for (const auto& c : cases) {
    DialogJobApp_Maxwell page(nullptr, nullptr);
    fillMaxwell(&page);
    c.set(&page);
    seen.clear();
    hlvContainerPtr job = maxwellJob();
    EXPECT_EQ(*c.box == '\0', page.FillJobContainer(job.get())) << c.name;
    EXPECT_EQ(c.box, boxTexts().join("\n").toStdString()) << c.name;
    if (*c.box) {
      EXPECT_FALSE(hlvContainerIsSet(job.get(), CLOUD_JOB_SCENE_FILE)) << c.name;
    }
  }
  // The proxy's options: its path switch and resolution.
  DialogJobApp_Maxwell page(nullptr, nullptr);
  fillMaxwell(&page);
  check(&page, "checkBoxCreateProxy")->click();
  edit(&page, "lineEditProxyRes")->setText("320x200");
  hlvContainerPtr job = maxwellJob();
  ASSERT_TRUE(page.FillJobContainer(job.get()));
  EXPECT_EQ(
      "--dynSliceTime 0 --imageFilename beauty.png --mxiPath \"$ZQV(WIP_OUTPUT_DIR)\" --proxyPath "
      "\"$ZQV(WIP_OUTPUT_DIR)\" --proxyResolution 320x200",
      commandFrom(job.get(), kOwnRows));
  // Unticking the proxy empties its resolution.
  check(&page, "checkBoxCreateProxy")->click();
  EXPECT_EQ("", edit(&page, "lineEditProxyRes")->text());
}

// A frame list renders its own frames: start, end and step are sent as 1.
TEST_F(MaxwellPageTest, AFrameListSendsOneOneOne) {
  DialogJobApp_Maxwell page(nullptr, nullptr);
  fillMaxwell(&page);
  check(&page, "checkBoxSingleFrame")->click();
  EXPECT_TRUE(edit(&page, "lineEditFrameList")->isEnabled());
  edit(&page, "lineEditFrameList")->setText("1-10");
  edit(&page, "lineEditStartFrame")->setText("7");
  hlvContainerPtr job = maxwellJob();
  ASSERT_TRUE(page.FillJobContainer(job.get()));
  EXPECT_EQ("1,1,1", frames(&page));
  EXPECT_EQ("1-10", hlvContainerGetText(job.get(), CLOUD_JOB_FRAME_LIST));
  for (HLV_CONTAINER_OID oid : {CLOUD_JOB_START_FRAME, CLOUD_JOB_END_FRAME, CLOUD_JOB_STEP_FRAME})
    EXPECT_EQ(1u, hlvContainerInternalGetUint(job.get(), oid)) << oid;
  EXPECT_EQ("<unset>", optionText(job.get(), MAXWELL_JOB_SINGLE_FRAME));
}

// Co-operative rendering in the real dialog: four nodes, merged level 16.
// The page locks the delivery chooser on "On Job Completion" and frees it
// on "On Frame Completion"; the job carries the per-node level.
TEST_F(MaxwellPageTest, CooperativeRenderingSteersTheDialog) {
  DialogJobSubmit* dialog = opener.open(savedMaxwell().get(), {"MAXWELL:Maxwell Render"});
  auto* page = qobject_cast<DialogJobApp_Maxwell*>(dialog->page());
  ASSERT_NE(nullptr, page);
  QComboBox* delivery = combo(dialog, "comboBoxFrameDeliveryMethod");
  QCheckBox* coop = check(page, "checkBoxCoop");
  coop->click();
  drag(slider(page, "horizontalSliderCoop"), 4);
  drag(slider(page, "horizontalSliderMergeSL"), 16);
  saveScreenshot(dialog, "maxwell_dialog_cooperative");
  saveScreenshot(page, "maxwell_page_cooperative");
  EXPECT_EQ("1,4,1", frames(page));
  EXPECT_EQ("", edit(page, "lineEditFrameList")->text());
  EXPECT_EQ(13, slider(page, "horizontalSliderSamplingLevel")->value());
  EXPECT_EQ("12", label(page, "labelSamplingLevel")->text());
  EXPECT_EQ("4", label(page, "labelNodeValue")->text());
  EXPECT_EQ("16", label(page, "labelMerge")->text());
  EXPECT_FALSE(slider(page, "horizontalSliderSamplingLevel")->isEnabled());
  for (const char* name : {"checkBoxSingleFrame", "checkBoxGenerateMXI", "checkBoxSLEnable"})
    EXPECT_TRUE(check(page, name)->isChecked()) << name;
  EXPECT_FALSE(check(page, "checkBoxSingleFrame")->isEnabled());
  EXPECT_FALSE(check(page, "checkBoxGenerateMXI")->isEnabled());
  EXPECT_EQ("On Job Completion", delivery->currentText());
  EXPECT_FALSE(delivery->isEnabled());

  // Unticked: the chooser is free on its second entry, the range stays.
  coop->click();
  EXPECT_EQ("On Frame Completion", delivery->currentText());
  EXPECT_TRUE(delivery->isEnabled());
  EXPECT_EQ("1,4,1", frames(page));
  for (const char* name : {"checkBoxSingleFrame", "checkBoxGenerateMXI", "checkBoxSLEnable"})
    EXPECT_FALSE(check(page, name)->isChecked()) << name;
  EXPECT_FALSE(slider(page, "horizontalSliderCoop")->isEnabled());

  coop->click();
  clickAndSettle(dialog, "pushButtonSubmit", 1);
  std::vector<hlvContainerPtr> jobs = submittedJobs();
  ASSERT_EQ(1u, jobs.size()) << boxTexts().join("\n").toStdString();
  HLV_CONTAINER* job = jobs[0].get();
  EXPECT_EQ(0u, hlvContainerInternalGetUint(job, CLOUD_JOB_DELIVERY_METHOD));
  const std::string line = hlvContainerGetText(job, CLOUD_JOB_RENDER_COMMAND);
  EXPECT_NE(std::string::npos, line.find(" --startFrame 1 --endFrame 4 --stepFrame 1 ")) << line;
  EXPECT_TRUE(line.ends_with(" --sampling 13 --imageFilename beauty.png --mxiPath \"$ZQV(WIP_OUTPUT_DIR)\" "
                             "--cooperativeRender"))
      << line;
  EXPECT_EQ("4", optionText(job, MAXWELL_JOB_COOP_NODES));
  EXPECT_EQ("16", optionText(job, MAXWELL_JOB_MERGED_LEVEL));
}

// The dialog selects a delivery method by its number: where the farm
// allows only "0,8", unticking asks for one that is not offered and "On
// Job Completion" stays. Another application's page frees the chooser.
TEST_F(MaxwellPageTest, TheChooserFollowsTheOfferedMethodsAndThePageSwitch) {
  g_allowedDeliveryMethods = "0,8";
  DialogJobSubmit* dialog = opener.open(nullptr, {"MAXWELL:Maxwell Render", kVerificationProfile});
  QComboBox* templates = combo(dialog, "comboBoxTemplates");
  templates->setCurrentIndex(templates->findText("MAXWELL"));
  auto* page = qobject_cast<DialogJobApp_Maxwell*>(dialog->page());
  ASSERT_NE(nullptr, page);
  QComboBox* delivery = combo(dialog, "comboBoxFrameDeliveryMethod");
  ASSERT_EQ(QStringList({"On Job Completion", "No Download"}), items(delivery));
  check(page, "checkBoxCoop")->click();
  EXPECT_FALSE(delivery->isEnabled());
  check(page, "checkBoxCoop")->click();
  EXPECT_EQ("On Job Completion", delivery->currentText());
  EXPECT_TRUE(delivery->isEnabled());

  check(page, "checkBoxCoop")->click();
  EXPECT_FALSE(delivery->isEnabled());
  templates->setCurrentIndex(templates->findText("TARVELON"));
  EXPECT_EQ(nullptr, qobject_cast<DialogJobApp_Maxwell*>(dialog->page()));
  EXPECT_TRUE(delivery->isEnabled());
}

// A stored co-operative job opens locked on "On Job Completion" even when
// its record names another method, with its node count kept within the
// current limit; its sampling level and the stored proxy state come back.
TEST_F(MaxwellPageTest, AStoredCooperativeJob) {
  hlvContainerPtr saved = savedMaxwell([](HLV_CONTAINER* record) {
    hlvContainerSet(record, MAXWELL_JOB_COOPERATIVE, "true");
    hlvContainerSet(record, MAXWELL_JOB_COOP_NODES, "40");
    hlvContainerSet(record, MAXWELL_JOB_MERGED_LEVEL, "20");
    hlvContainerSet(record, MAXWELL_JOB_PROXY_RESOLUTION, "64x64");
  });
  hlvContainerSet(saved.get(), CLOUD_JOB_DELIVERY_METHOD, 1u);
  g_coopNodeLimit = 8;
  DialogJobSubmit* dialog = opener.open(saved.get(), {"MAXWELL:Maxwell Render"});
  auto* page = qobject_cast<DialogJobApp_Maxwell*>(dialog->page());
  ASSERT_NE(nullptr, page);
  QComboBox* delivery = combo(dialog, "comboBoxFrameDeliveryMethod");
  EXPECT_TRUE(waitUntilQt([&] { return delivery->currentText() == "On Job Completion"; }));
  EXPECT_FALSE(delivery->isEnabled());
  EXPECT_EQ(8, slider(page, "horizontalSliderCoop")->value());
  EXPECT_EQ("1,8,1", frames(page));
  EXPECT_EQ(15, slider(page, "horizontalSliderSamplingLevel")->value()) << "(20, 8)";
  EXPECT_EQ("15", label(page, "labelSamplingLevel")->text()) << "a page opened shows the slider's level";
  EXPECT_EQ("", edit(page, "lineEditProxyRes")->text()) << "no proxy switch";
  EXPECT_FALSE(edit(page, "lineEditProxyRes")->isEnabled());

  // Sampling levels read back: 0 or none leaves the box off at 16.
  const std::pair<const char*, int> levels[] = {{"0", 16}, {"", 16}, {"22", 22}};
  for (const auto& [stored, value] : levels) {
    hlvContainerPtr job = savedMaxwell([&](HLV_CONTAINER* record) {
      if (*stored) hlvContainerSet(record, MAXWELL_JOB_SAMPLING_LEVEL, stored);
    });
    DialogJobApp_Maxwell other(job.get(), nullptr);
    EXPECT_EQ(value != 16, check(&other, "checkBoxSLEnable")->isChecked()) << stored;
    EXPECT_EQ(value, slider(&other, "horizontalSliderSamplingLevel")->value()) << stored;
  }
}

// Without co-operative nodes granted the box is off and locked, also for a
// stored co-operative job; nothing divides by no nodes.
TEST_F(MaxwellPageTest, NoNodesGranted) {
  g_coopNodeLimit = 0;
  hlvContainerPtr saved = savedMaxwell([](HLV_CONTAINER* record) {
    hlvContainerSet(record, MAXWELL_JOB_COOPERATIVE, "true");
    hlvContainerSet(record, MAXWELL_JOB_COOP_NODES, "4");
  });
  DialogJobApp_Maxwell page(saved.get(), nullptr);
  EXPECT_FALSE(check(&page, "checkBoxCoop")->isChecked());
  EXPECT_FALSE(check(&page, "checkBoxCoop")->isEnabled());
  EXPECT_EQ(1, slider(&page, "horizontalSliderCoop")->value());
  EXPECT_EQ(1, slider(&page, "horizontalSliderCoop")->maximum());
  EXPECT_EQ("1,10,1", frames(&page)) << "the record's range";
  hlvContainerPtr job = maxwellJob();
  ASSERT_TRUE(page.FillJobContainer(job.get()));
  EXPECT_EQ("<unset>", optionText(job.get(), MAXWELL_JOB_COOPERATIVE));
}
