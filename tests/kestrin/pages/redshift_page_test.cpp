// The Redshift job page: a job without a scene, the frame range the farm
// detects, its command line, the sync upload list it carries, records read
// back, and a job through the submission dialog.
#include <gtest/gtest.h>

#include <QTest>
#include <string>

#include "cloudapi/apps/redshift.h"
#include "halvex/container/container.h"
#include "kestrin/pages/dialog_job_app_redshift.h"
#include "kestrin/shell/session/shell_values.h"
#include "kestrin/submission/dialog_job_submit.h"
#include "tarvelon/layouts/cloud_job.h"
#include "tests/kestrin/pages/page_test_helpers.h"
#include "tests/kestrin/submission/submission_fixture.h"
#include "tests/support/qt/screenshot.h"

namespace {

class RedshiftPageTest : public SubmissionTest {
 protected:
  void TearDown() override {
    g_fixedOutputFolder.clear();
    SubmissionTest::TearDown();
  }
  static hlvContainerPtr redshiftJob() {
    hlvContainerPtr job(tarvelonContainerCloudJob());
    hlvContainerSet(job.get(), CLOUD_JOB_TEMPLATE_ID, 32u);
    return job;
  }
};

void fillRedshift(QWidget* page) {
  edit(page, "lineEditProjectDir")->setText("/p");
  edit(page, "lineEditOutputDir")->setText("/out");
}

std::string syncList(HLV_CONTAINER* job) {
  size_t length = 0;
  const void* bytes = hlvContainerBinaryGet(job, CLOUD_JOB_SYNC_UPLOAD_LIST, &length);
  return bytes ? std::string(static_cast<const char*>(bytes), length) : "<unset>";
}

bool rangeEnabled(QWidget* page) {
  return edit(page, "lineEditStartFrame")->isEnabled() && edit(page, "lineEditEndFrame")->isEnabled();
}

}  // namespace

// A new page with a project and an output folder is a whole job: no scene
// ("None"), the range the farm detects, exr.
TEST_F(RedshiftPageTest, ProjectAndOutputMakeAJob) {
  DialogJobApp_Redshift page(nullptr, nullptr);
  page.show();
  saveScreenshot(&page, "redshift_page_new");
  EXPECT_EQ(nullptr, edit(&page, "lineEditSceneName"));
  EXPECT_TRUE(check(&page, "checkBoxAutoDetect")->isChecked());
  EXPECT_EQ("0", edit(&page, "lineEditStartFrame")->text());
  EXPECT_FALSE(rangeEnabled(&page));
  EXPECT_FALSE(edit(&page, "lineEditFrameList")->isEnabled());
  EXPECT_EQ(QStringList({"exr", "jpg", "png", "tga", "tif"}), items(combo(&page, "comboBoxImageFormat")));
  EXPECT_EQ("exr", combo(&page, "comboBoxImageFormat")->currentText());

  hlvContainerPtr job = redshiftJob();
  EXPECT_FALSE(page.FillJobContainer(job.get()));
  EXPECT_EQ("Job submit|Field: \"Project directory\" is blank.", boxTexts().join("\n").toStdString());
  EXPECT_FALSE(hlvContainerIsSet(job.get(), CLOUD_JOB_SCENE_FILE));
  EXPECT_FALSE(page.FillJobContainer(nullptr));

  fillRedshift(&page);
  ASSERT_TRUE(page.FillJobContainer(job.get()));
  HLV_CONTAINER* j = job.get();
  EXPECT_EQ("None", hlvContainerGetText(j, CLOUD_JOB_SCENE_FILE));
  EXPECT_EQ(0u, hlvContainerInternalGetUint(j, CLOUD_JOB_START_FRAME));
  EXPECT_EQ(0u, hlvContainerInternalGetUint(j, CLOUD_JOB_END_FRAME));
  EXPECT_FALSE(hlvContainerIsSet(j, CLOUD_JOB_STEP_FRAME));
  EXPECT_EQ("", hlvContainerGetText(j, CLOUD_JOB_FRAME_LIST));
  EXPECT_EQ(std::string(1, '\0'), syncList(j)) << "an empty list with its terminator";
  const std::pair<HLV_CONTAINER_OID, const char*> options[] = {{REDSHIFT_JOB_NONE, "None"},
                                                               {REDSHIFT_JOB_IMAGE_FORMAT, "exr"},
                                                               {REDSHIFT_JOB_IMAGE_WIDTH, ""},
                                                               {REDSHIFT_JOB_IMAGE_HEIGHT, ""},
                                                               {REDSHIFT_JOB_AUTO_DETECT, "TRUE"}};
  for (const auto& [oid, text] : options) EXPECT_EQ(text, optionText(j, oid)) << oid;
  EXPECT_EQ(
      "zqv --submit --template Redshift --sceneFile \"$ZQV(WIP_PROJECT_DIR)/None\" --startFrame 0 --endFrame 0 "
      "--stepFrame 0 --outputDir \"$ZQV(WIP_OUTPUT_DIR)\" --priority 0 --wolMaxNodes 0 --compAction remove "
      "--useAllCores --framePerSlice $ZQV(FRAMES-PER-SLICE) --maxCpuSlices 0 --dynSliceTime 0 --sceneFile "
      "\"$ZQV(WIP_PROJECT_DIR)\" --imageFormat exr --framePerSlice 1",
      commandFrom(j, "zqv"));

  // A width without a height gives the width alone.
  edit(&page, "lineEditImageWidth")->setText("1920");
  combo(&page, "comboBoxImageFormat")->setCurrentText("tif");
  hlvContainerPtr sized = redshiftJob();
  ASSERT_TRUE(page.FillJobContainer(sized.get()));
  EXPECT_EQ("--dynSliceTime 0 --sceneFile \"$ZQV(WIP_PROJECT_DIR)\" --imageFormat tif --imageWidth 1920 "
            "--framePerSlice 1",
            commandFrom(sized.get(), "--dynSliceTime 0"));
}

// Off, the range and the list are the user's; on again, the range reads 0
// and the list, which the farm's detection replaces, is sent empty.
TEST_F(RedshiftPageTest, AutoDetectDecidesTheRange) {
  DialogJobApp_Redshift page(nullptr, nullptr);
  fillRedshift(&page);
  QCheckBox* detect = check(&page, "checkBoxAutoDetect");
  detect->click();
  EXPECT_TRUE(rangeEnabled(&page));
  EXPECT_TRUE(edit(&page, "lineEditFrameList")->isEnabled());
  QTest::keyClicks(edit(&page, "lineEditFrameList"), "10-20");
  EXPECT_FALSE(rangeEnabled(&page)) << "a frame list locks start and end";
  edit(&page, "lineEditEndFrame")->setText("40");
  hlvContainerPtr typed = redshiftJob();
  ASSERT_TRUE(page.FillJobContainer(typed.get()));
  EXPECT_EQ("10-20", hlvContainerGetText(typed.get(), CLOUD_JOB_FRAME_LIST));
  EXPECT_EQ(40u, hlvContainerInternalGetUint(typed.get(), CLOUD_JOB_END_FRAME));
  EXPECT_EQ("FALSE", optionText(typed.get(), REDSHIFT_JOB_AUTO_DETECT));

  detect->click();
  EXPECT_EQ("0", edit(&page, "lineEditEndFrame")->text());
  EXPECT_EQ("10-20", edit(&page, "lineEditFrameList")->text()) << "the text stays in the field";
  hlvContainerPtr detected = redshiftJob();
  ASSERT_TRUE(page.FillJobContainer(detected.get()));
  EXPECT_EQ("", hlvContainerGetText(detected.get(), CLOUD_JOB_FRAME_LIST));
  EXPECT_EQ("TRUE", optionText(detected.get(), REDSHIFT_JOB_AUTO_DETECT));
  EXPECT_EQ(std::string::npos, commandFrom(detected.get(), "zqv").find("--frameList"));
}

// Only a plain no turns detection off; a format not in the list leaves exr.
TEST_F(RedshiftPageTest, RecordsReadBack) {
  const struct {
    const char* detect;  // null: not stored
    bool checked;
    const char* start;
    const char* end;
  } cases[] = {{"FALSE", false, "5", "9"}, {"no", false, "5", "9"}, {"maybe", true, "0", "0"},
               {nullptr, true, "0", "0"}, {"TRUE", true, "0", "0"}};
  for (const auto& c : cases) {
    hlvContainerPtr job = redshiftJob();
    hlvContainerSet(job.get(), CLOUD_JOB_START_FRAME, 5);
    hlvContainerSet(job.get(), CLOUD_JOB_END_FRAME, 9);
    hlvContainerSet(job.get(), CLOUD_JOB_FRAME_LIST, "5-9");
    hlvContainerPtr options(zqvCloudRedshiftJobCreate());
    hlvContainerSet(options.get(), REDSHIFT_JOB_IMAGE_FORMAT, "bmp");
    hlvContainerSet(options.get(), REDSHIFT_JOB_IMAGE_HEIGHT, "1080");
    if (c.detect) hlvContainerSet(options.get(), REDSHIFT_JOB_AUTO_DETECT, c.detect);
    hlvContainerBinarySetCon(job.get(), CLOUD_JOB_TEMPLATE_OPTIONS, options.get());
    DialogJobApp_Redshift page(job.get(), nullptr);
    const char* name = c.detect ? c.detect : "<none>";
    EXPECT_EQ(c.checked, check(&page, "checkBoxAutoDetect")->isChecked()) << name;
    EXPECT_EQ(c.start, edit(&page, "lineEditStartFrame")->text().toStdString()) << name;
    EXPECT_EQ(c.end, edit(&page, "lineEditEndFrame")->text().toStdString()) << name;
    EXPECT_EQ(!c.checked, rangeEnabled(&page)) << name << ": also with a frame list";
    EXPECT_EQ("exr", combo(&page, "comboBoxImageFormat")->currentText()) << name;
    EXPECT_EQ("1080", edit(&page, "lineEditImageHeight")->text()) << name;
  }
  // A fixed output folder fills the field, locked, and passes the check.
  g_fixedOutputFolder = "/fixed";
  DialogJobApp_Redshift page(nullptr, nullptr);
  edit(&page, "lineEditProjectDir")->setText("/p");
  EXPECT_FALSE(edit(&page, "lineEditOutputDir")->isEnabled());
  hlvContainerPtr job = redshiftJob();
  ASSERT_TRUE(page.FillJobContainer(job.get()));
  EXPECT_EQ("/fixed", hlvContainerGetText(job.get(), CLOUD_JOB_USER_OUTPUT_DIR));
}

// The sync upload list of the job the page opened goes into every job it
// fills as it came, byte for byte, non-ASCII and all.
TEST_F(RedshiftPageTest, TheSyncUploadListIsCarriedUnchanged) {
  const std::string list = "/Zürich/szene.rs\n/日本/a b.exr\n\xff\x01" + std::string(1, '\0');
  hlvContainerPtr job = redshiftJob();
  hlvContainerBinarySet(job.get(), CLOUD_JOB_SYNC_UPLOAD_LIST, list.data(), list.size());
  DialogJobApp_Redshift page(job.get(), nullptr);
  fillRedshift(&page);
  for (int round = 0; round < 2; ++round) {
    hlvContainerPtr filled = redshiftJob();
    ASSERT_TRUE(page.FillJobContainer(filled.get()));
    EXPECT_EQ(list, syncList(filled.get())) << round;
  }
}

// Through the dialog: no scene file to find, the line the farm gets.
TEST_F(RedshiftPageTest, TheSubmissionDialogSendsARedshiftJob) {
  hlvContainerPtr saved = savedJob("VT-REDSHIFT");
  hlvContainerSet(saved.get(), CLOUD_JOB_TEMPLATE_ID, 32u);
  hlvContainerSet(saved.get(), CLOUD_JOB_APPLICATION_PROFILE, "REDSHIFT");
  hlvContainerSet(saved.get(), CLOUD_JOB_SCENE_FILE, "None");
  hlvContainerClear(saved.get(), CLOUD_JOB_TEMPLATE_OPTIONS);
  DialogJobSubmit* dialog = opener.open(saved.get(), {"REDSHIFT:Redshift"});
  auto* page = qobject_cast<DialogJobApp_Redshift*>(dialog->page());
  ASSERT_NE(nullptr, page);
  saveScreenshot(dialog, "redshift_dialog");
  clickAndSettle(dialog, "pushButtonSubmit", 1);
  std::vector<hlvContainerPtr> jobs = submittedJobs();
  ASSERT_EQ(1u, jobs.size()) << boxTexts().join("\n").toStdString();
  const std::string line = hlvContainerGetText(jobs[0].get(), CLOUD_JOB_RENDER_COMMAND);
  EXPECT_EQ(0u, line.find("zqv --submit --template Redshift ")) << line;
  const size_t first = line.find(" --sceneFile \"$ZQV(WIP_PROJECT_DIR)/None\" ");
  const size_t second = line.find(" --sceneFile \"$ZQV(WIP_PROJECT_DIR)\" ");
  EXPECT_NE(std::string::npos, first) << line;
  EXPECT_LT(first, second) << line;
  EXPECT_TRUE(line.ends_with(" --imageFormat exr --framePerSlice 1")) << line;
  EXPECT_EQ("None", hlvContainerGetText(jobs[0].get(), CLOUD_JOB_SCENE_FILE));
}
