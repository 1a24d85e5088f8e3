// The KeyShot job page: its render modes kept as numbers, its settings on
// the line (real numbers in any locale), its refusals, the frame list that
// leaves the step free, a record read back, and a job through the
// submission dialog.
#include <gtest/gtest.h>

#include <QLocale>
#include <QTest>
#include <string>

#include "cloudapi/apps/keyshot.h"
#include "halvex/container/container.h"
#include "kestrin/pages/dialog_job_app_keyshot.h"
#include "kestrin/submission/dialog_job_submit.h"
#include "tarvelon/layouts/cloud_job.h"
#include "tests/kestrin/pages/page_test_helpers.h"
#include "tests/kestrin/submission/submission_fixture.h"
#include "tests/support/qt/screenshot.h"

namespace {

class KeyShotPageTest : public SubmissionTest {
 protected:
  void TearDown() override {
    QLocale::setDefault(QLocale::c());
    SubmissionTest::TearDown();
  }
  hlvContainerPtr keyshotJob() {
    hlvContainerPtr job(tarvelonContainerCloudJob());
    hlvContainerSet(job.get(), CLOUD_JOB_TEMPLATE_ID, 34u);
    return job;
  }
  // A page with every required field filled.
  void fill(DialogJobApp_KeyShot& page) {
    fillRequired(page);
    edit(&page, "lineEditImageWidth")->setText("1920");
    edit(&page, "lineEditImageHeight")->setText("1080");
  }
  // A job whose record holds these texts.
  hlvContainerPtr jobWith(std::initializer_list<std::pair<HLV_CONTAINER_OID, const char*>> texts) {
    hlvContainerPtr job = keyshotJob();
    hlvContainerPtr options(zqvCloudKeyShotJobCreate());
    for (const auto& [oid, text] : texts) hlvContainerSet(options.get(), oid, text);
    hlvContainerBinarySetCon(job.get(), CLOUD_JOB_TEMPLATE_OPTIONS, options.get());
    return job;
  }
};

const char* const kBoxes[] = {"CheckSharpShadows", "checkBoxSharpTextures", "checkBoxGLobalIllumCache"};

}  // namespace

TEST_F(KeyShotPageTest, ANewPageAndItsRefusals) {
  DialogJobApp_KeyShot page(nullptr, nullptr);
  page.show();
  saveScreenshot(&page, "keyshot_page_new");
  EXPECT_EQ(QStringList({"png", "bmp", "exr", "jpg", "tga", "tif"}), items(combo(&page, "comboBoxImageFormat")));
  EXPECT_EQ("png", combo(&page, "comboBoxImageFormat")->currentText());
  EXPECT_EQ(QStringList({"Samples", "Time", "Custom"}), items(combo(&page, "comboBoxRenderMode")));
  EXPECT_EQ("Samples", combo(&page, "comboBoxRenderMode")->currentText());
  for (const char* name : kBoxes) EXPECT_FALSE(check(&page, name)->isChecked()) << name;
  EXPECT_EQ("< value > ", edit(&page, "lineEditPixelBlur")->placeholderText());

  const std::pair<const char*, const char*> steps[] = {
      {nullptr, "Field: \"Project directory\" is blank."},
      {"lineEditProjectDir", "Field: \"Image Prefix\" is blank."},
      {"lineEditImagePrefix", "Field: \"Image Width\" is blank."},
      {"lineEditImageWidth", "Field: \"Image Height\" is blank."},
  };
  for (const auto& [filled, text] : steps) {
    if (filled && std::string(filled) == "lineEditProjectDir") {
      fillRequired(page, "");
    } else if (filled) {
      edit(&page, filled)->setText("8");
    }
    seen.clear();
    hlvContainerPtr job = keyshotJob();
    EXPECT_FALSE(page.FillJobContainer(job.get())) << text;
    ASSERT_EQ(1u, seen.size()) << text;
    EXPECT_EQ(text, seen[0].text.toStdString());
    EXPECT_FALSE(hlvContainerIsSet(job.get(), CLOUD_JOB_USER_PROJECT_FOLDER)) << text;
  }
}

TEST_F(KeyShotPageTest, RenderModesAndSettingsOnTheLine) {
  DialogJobApp_KeyShot page(nullptr, nullptr);
  fill(page);
  edit(&page, "lineEditMaxSampleRendering")->setText("64");
  hlvContainerPtr job = keyshotJob();
  ASSERT_TRUE(page.FillJobContainer(job.get()));
  EXPECT_EQ(
      "--renderMode 2 --maxSampleRenderng 64 --imageWidth 1920 --imageHeight 1080 --imagePrefix shot "
      "--imageFormat png",
      commandFrom(job.get(), "--renderMode"));
  EXPECT_EQ("", optionText(job.get(), KEYSHOT_JOB_PIXEL_BLUR)) << "blank settings are stored empty";
  EXPECT_EQ("<unset>", optionText(job.get(), KEYSHOT_JOB_SHARP_SHADOWS));

  // "Time" is stored as its number; the time limit goes on as typed; the
  // boxes are switches; a prefix with a blank is quoted.
  combo(&page, "comboBoxRenderMode")->setCurrentText("Time");
  edit(&page, "lineEditMaxSampleRendering")->clear();
  edit(&page, "lineEditMaxTimeRendering")->setText("90");
  edit(&page, "lineEditImagePrefix")->setText("car shot");
  check(&page, "checkBoxSharpTextures")->click();
  check(&page, "checkBoxGLobalIllumCache")->click();
  hlvContainerPtr timed = keyshotJob();
  ASSERT_TRUE(page.FillJobContainer(timed.get()));
  EXPECT_EQ("1", optionText(timed.get(), KEYSHOT_JOB_RENDER_MODE));
  EXPECT_EQ(
      "--renderMode 1 --maxTimeRenderingMins 90 --imageWidth 1920 --imageHeight 1080 --imagePrefix \"car "
      "shot\" --imageFormat png --sharperTextureFiltering --globalIlluminationCache",
      commandFrom(timed.get(), "--renderMode"));
}

// The real-number fields read "." whatever the user's locale: a German
// "0,5" never reaches the farm.
TEST_F(KeyShotPageTest, RealNumbersInAGermanLocale) {
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  DialogJobApp_KeyShot page(nullptr, nullptr);
  fill(page);
  QTest::keyClicks(edit(&page, "lineEditPixelBlur"), "0.5");
  QTest::keyClicks(edit(&page, "lineEditDofQuality"), "0,5");
  QTest::keyClicks(edit(&page, "lineEditShadowQuality"), "1e-3");
  QTest::keyClicks(edit(&page, "lineEditRayBounce"), "1.000");
  EXPECT_EQ("0.5", edit(&page, "lineEditPixelBlur")->text());
  EXPECT_FALSE(edit(&page, "lineEditDofQuality")->text().contains(','));
  hlvContainerPtr job = keyshotJob();
  ASSERT_TRUE(page.FillJobContainer(job.get()));
  const std::string line = commandFrom(job.get(), "--renderMode");
  EXPECT_NE(std::string::npos, line.find("--pixelBlur 0.5 --rayBounces 1000 ")) << line;
  EXPECT_NE(std::string::npos, line.find("--shadowQuality 1e-3")) << line;
  EXPECT_EQ(std::string::npos, line.find("0,5")) << line;
}

TEST_F(KeyShotPageTest, AFrameListLeavesTheStepFreeAndANegativeStepIsNone) {
  DialogJobApp_KeyShot page(nullptr, nullptr);
  fill(page);
  edit(&page, "lineEditStartFrame")->clear();
  edit(&page, "lineEditFrameList")->setText("1-9");
  EXPECT_FALSE(edit(&page, "lineEditStartFrame")->isEnabled());
  EXPECT_FALSE(edit(&page, "lineEditEndFrame")->isEnabled());
  EXPECT_TRUE(edit(&page, "lineEditStepFrame")->isEnabled());
  hlvContainerPtr job = keyshotJob();
  EXPECT_FALSE(page.FillJobContainer(job.get()));
  ASSERT_EQ(1u, seen.size());
  EXPECT_EQ("Field: \"Start frame\" is blank.", seen[0].text.toStdString());

  edit(&page, "lineEditStartFrame")->setText("-");
  edit(&page, "lineEditStepFrame")->setText("-3");
  ASSERT_TRUE(page.FillJobContainer(job.get()));
  EXPECT_EQ(0u, hlvContainerInternalGetUint(job.get(), CLOUD_JOB_START_FRAME));
  EXPECT_EQ(0u, hlvContainerInternalGetUint(job.get(), CLOUD_JOB_STEP_FRAME));
  const std::string line = commandFrom(job.get(), "zqv");
  EXPECT_NE(std::string::npos, line.find(" --stepFrame 0 ")) << line;

  DialogJobApp_KeyShot back(job.get(), nullptr);
  EXPECT_FALSE(edit(&back, "lineEditEndFrame")->isEnabled());
  EXPECT_TRUE(edit(&back, "lineEditStepFrame")->isEnabled());
  edit(&back, "lineEditFrameList")->clear();
  EXPECT_TRUE(edit(&back, "lineEditStartFrame")->isEnabled());
}

TEST_F(KeyShotPageTest, ARecordReadBack) {
  const struct {
    const char* mode;  // null: none stored
    const char* shown;
  } modes[] = {{"1", "Time"}, {"2", "Samples"}, {"0", "Custom"}, {nullptr, "Custom"}, {"x", "Custom"}};
  for (const auto& m : modes) {
    hlvContainerPtr job = m.mode ? jobWith({{KEYSHOT_JOB_RENDER_MODE, m.mode}}) : jobWith({});
    DialogJobApp_KeyShot page(job.get(), nullptr);
    EXPECT_EQ(m.shown, combo(&page, "comboBoxRenderMode")->currentText()) << (m.mode ? m.mode : "none");
  }

  hlvContainerPtr job = jobWith({{KEYSHOT_JOB_SHARP_SHADOWS, "yes"},
                                 {KEYSHOT_JOB_SHARPER_TEXTURES, "TRUE"},
                                 {KEYSHOT_JOB_GLOBAL_ILLUMINATION_CACHE, "false"},
                                 {KEYSHOT_JOB_IMAGE_FORMAT, "PNG"},
                                 {KEYSHOT_JOB_IMAGE_PREFIX, "car"},
                                 {KEYSHOT_JOB_CAUSTICS_QUALITY, "0.25"}});
  DialogJobApp_KeyShot page(job.get(), nullptr);
  page.show();
  saveScreenshot(&page, "keyshot_page_restored");
  EXPECT_TRUE(check(&page, "CheckSharpShadows")->isChecked());
  EXPECT_TRUE(check(&page, "checkBoxSharpTextures")->isChecked());
  EXPECT_FALSE(check(&page, "checkBoxGLobalIllumCache")->isChecked());
  EXPECT_EQ("png", combo(&page, "comboBoxImageFormat")->currentText()) << "PNG in capitals is no item";
  EXPECT_EQ("car", edit(&page, "lineEditImagePrefix")->text());
  EXPECT_EQ("0.25", edit(&page, "lineEditCausticQuality")->text());
}

TEST_F(KeyShotPageTest, TheSubmissionDialogSendsAKeyShotJobWithItsLine) {
  hlvContainerPtr saved = savedJob("VT-KEYSHOT");
  hlvContainerSet(saved.get(), CLOUD_JOB_TEMPLATE_ID, 34u);
  hlvContainerSet(saved.get(), CLOUD_JOB_APPLICATION_PROFILE, "KEYSHOT");
  hlvContainerPtr options(zqvCloudKeyShotJobCreate());
  const std::pair<HLV_CONTAINER_OID, const char*> texts[] = {{KEYSHOT_JOB_RENDER_MODE, "2"},
                                                             {KEYSHOT_JOB_MAX_SAMPLES, "64"},
                                                             {KEYSHOT_JOB_IMAGE_WIDTH, "1920"},
                                                             {KEYSHOT_JOB_IMAGE_HEIGHT, "1080"},
                                                             {KEYSHOT_JOB_IMAGE_PREFIX, "shot"}};
  for (const auto& [oid, text] : texts) hlvContainerSet(options.get(), oid, text);
  hlvContainerBinarySetCon(saved.get(), CLOUD_JOB_TEMPLATE_OPTIONS, options.get());

  DialogJobSubmit* dialog = opener.open(saved.get(), {"KEYSHOT:KeyShot"});
  ASSERT_NE(nullptr, qobject_cast<DialogJobApp_KeyShot*>(dialog->page()));
  saveScreenshot(dialog, "keyshot_page_in_dialog");
  clickAndSettle(dialog, "pushButtonSubmit", 1);
  std::vector<hlvContainerPtr> jobs = submittedJobs();
  ASSERT_EQ(1u, jobs.size()) << boxTexts().join("\n").toStdString();
  const std::string line = hlvContainerGetText(jobs[0].get(), CLOUD_JOB_RENDER_COMMAND);
  EXPECT_EQ(0u, line.find("zqv --submit --template KeyShot ")) << line;
  EXPECT_TRUE(
      line.ends_with(" --renderMode 2 --maxSampleRenderng 64 --imageWidth 1920 --imageHeight 1080 "
                     "--imagePrefix shot --imageFormat png"))
      << line;
}
