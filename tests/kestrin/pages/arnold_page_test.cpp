// The Arnold job page: the line of a page with only its two folders, its
// refusals, the scene browse that takes a file by its name, the scene list
// as one value, a record read back, and a job through the submission
// dialog, which names no scene file of its own.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "cloudapi/apps/arnold.h"
#include "halvex/container/container.h"
#include "kestrin/pages/dialog_job_app_arnold.h"
#include "kestrin/submission/dialog_job_submit.h"
#include "tarvelon/layouts/cloud_job.h"
#include "tests/kestrin/pages/page_test_helpers.h"
#include "tests/kestrin/submission/submission_fixture.h"
#include "tests/support/qt/screenshot.h"
#include "tests/support/test_env.h"

namespace fs = std::filesystem;

namespace {

class ArnoldPageTest : public SubmissionTest {
 protected:
  hlvContainerPtr arnoldJob() {
    hlvContainerPtr job(tarvelonContainerCloudJob());
    hlvContainerSet(job.get(), CLOUD_JOB_TEMPLATE_ID, 30u);
    return job;
  }
  void fillFolders(DialogJobApp_Arnold& page) {
    edit(&page, "lineEditProjectDir")->setText("/p");
    edit(&page, "lineEditOutputDir")->setText("/out");
  }
  // Arnold's own rows of the page's job.
  std::string tail(DialogJobApp_Arnold& page) {
    hlvContainerPtr job = arnoldJob();
    if (!page.FillJobContainer(job.get())) return "<refused>";
    return commandFrom(job.get(), "--kickDir");
  }
};

}  // namespace

TEST_F(ArnoldPageTest, TheTwoFoldersAloneGiveTheDefaultLine) {
  DialogJobApp_Arnold page(nullptr, nullptr);
  page.show();
  saveScreenshot(&page, "arnold_page_new");
  EXPECT_EQ(QStringList({"exr", "jpg", "png", "tif"}), items(combo(&page, "comboBoxImageFormat")));
  EXPECT_EQ(QStringList({"0", "1", "2", "3", "4", "5", "6"}), items(combo(&page, "comboBoxVerbosity")));
  EXPECT_EQ(nullptr, edit(&page, "lineEditSceneName"));
  EXPECT_EQ(nullptr, edit(&page, "lineEditStartFrame"));

  for (const char* refusal : {"Field: \"Project directory\" is blank.", "Field: \"Output directory\" is blank."}) {
    seen.clear();
    EXPECT_EQ("<refused>", tail(page));
    ASSERT_EQ(1u, seen.size());
    EXPECT_EQ(refusal, seen[0].text.toStdString());
    edit(&page, "lineEditProjectDir")->setText("/p");
  }
  fillFolders(page);
  hlvContainerPtr job = arnoldJob();
  ASSERT_TRUE(page.FillJobContainer(job.get()));
  EXPECT_EQ("--kickDir \"$ZQV(WIP_PROJECT_DIR)\" --logVerbosity 2 --imageFormat exr",
            commandFrom(job.get(), "--kickDir"));
  const std::string line = commandFrom(job.get(), "zqv");
  for (const char* absent : {"--pluginDir", "--sceneFile", "--imageFilename", "/p"})
    EXPECT_EQ(std::string::npos, line.find(absent)) << absent << ": " << line;
  EXPECT_FALSE(hlvContainerIsSet(job.get(), CLOUD_JOB_SCENE_FILE));
  EXPECT_EQ("", optionText(job.get(), ARNOLD_JOB_SCENE_FILES)) << "stored empty";
}

TEST_F(ArnoldPageTest, SceneFilesTravelAsOneValue) {
  DialogJobApp_Arnold page(nullptr, nullptr);
  fillFolders(page);
  const struct {
    const char* typed;
    const char* option;
  } lists[] = {{"a.ass, b.ass", "--sceneFile \"a.ass, b.ass\""}, {"a.ass,b.ass", "--sceneFile a.ass,b.ass"}};
  for (const auto& l : lists) {
    edit(&page, "lineEditScenes")->setText(l.typed);
    EXPECT_TRUE(tail(page).ends_with(std::string(" ") + l.option)) << tail(page);
  }

  // A chosen file replaces the typed list by its name, from anywhere.
  const std::string elsewhere = folder("elsewhere");
  fs::create_directories(elsewhere);
  ASSERT_TRUE(writeTestFile(elsewhere + "/street night.ass", "ass"));
  pickerAnswers.push_back(QString::fromStdString(elsewhere + "/street night.ass"));
  clickNamed(&page, "pushButtonBrowseScenes");
  EXPECT_EQ("street night.ass", edit(&page, "lineEditScenes")->text());
  EXPECT_EQ("/p", pickerStarts.value(0)) << "the picker starts in the project";
  EXPECT_EQ("/p", edit(&page, "lineEditProjectDir")->text());
  pickerAnswers.push_back("");
  clickNamed(&page, "pushButtonBrowseScenes");
  EXPECT_EQ("street night.ass", edit(&page, "lineEditScenes")->text()) << "a cancel keeps the name";

  edit(&page, "lineEditImageFilename")->setText("beauty");
  edit(&page, "lineEditPluginFolder")->setText("/shaders");
  combo(&page, "comboBoxVerbosity")->setCurrentText("6");
  combo(&page, "comboBoxImageFormat")->setCurrentText("png");
  EXPECT_EQ(
      "--kickDir \"$ZQV(WIP_PROJECT_DIR)\" --pluginDir /shaders --logVerbosity 6 --imageFormat png "
      "--sceneFile \"street night.ass\" --imageFilename beauty",
      tail(page));
}

TEST_F(ArnoldPageTest, ARecordReadBack) {
  const struct {
    const char* verbosity;
    const char* format;
    const char* shownVerbosity;
    const char* shownFormat;
  } cases[] = {{"5", "tif", "5", "tif"}, {"9", "EXR", "2", "exr"}, {"", "bmp", "2", "exr"}};
  for (const auto& c : cases) {
    hlvContainerPtr job = arnoldJob();
    hlvContainerSet(job.get(), CLOUD_JOB_USER_PROJECT_FOLDER, "/p");
    hlvContainerPtr options(zqvCloudArnoldJobCreate());
    hlvContainerSet(options.get(), ARNOLD_JOB_LOG_VERBOSITY, c.verbosity);
    hlvContainerSet(options.get(), ARNOLD_JOB_IMAGE_FORMAT, c.format);
    hlvContainerSet(options.get(), ARNOLD_JOB_SCENE_FILES, "a.ass,b.ass");
    hlvContainerBinarySetCon(job.get(), CLOUD_JOB_TEMPLATE_OPTIONS, options.get());
    DialogJobApp_Arnold page(job.get(), nullptr);
    EXPECT_EQ(c.shownVerbosity, combo(&page, "comboBoxVerbosity")->currentText()) << c.verbosity;
    EXPECT_EQ(c.shownFormat, combo(&page, "comboBoxImageFormat")->currentText()) << c.format;
    EXPECT_EQ("a.ass,b.ass", edit(&page, "lineEditScenes")->text());
    EXPECT_EQ("/p", edit(&page, "lineEditProjectDir")->text());
  }
}

// The job names no scene file: the dialog's scene check does not apply,
// and the job reaches the farm.
TEST_F(ArnoldPageTest, TheSubmissionDialogSendsAJobWithoutASceneFile) {
  hlvContainerPtr saved = savedJob("VT-ARNOLD");
  hlvContainerSet(saved.get(), CLOUD_JOB_TEMPLATE_ID, 30u);
  hlvContainerSet(saved.get(), CLOUD_JOB_APPLICATION_PROFILE, "ARNOLD");
  hlvContainerClear(saved.get(), CLOUD_JOB_TEMPLATE_OPTIONS);
  DialogJobSubmit* dialog = opener.open(saved.get(), {"ARNOLD:Arnold"});
  ASSERT_NE(nullptr, qobject_cast<DialogJobApp_Arnold*>(dialog->page()));
  saveScreenshot(dialog, "arnold_page_in_dialog");
  clickAndSettle(dialog, "pushButtonSubmit", 1);
  std::vector<hlvContainerPtr> jobs = submittedJobs();
  ASSERT_EQ(1u, jobs.size()) << boxTexts().join("\n").toStdString();
  EXPECT_FALSE(hlvContainerIsSet(jobs[0].get(), CLOUD_JOB_SCENE_FILE));
  const std::string line = hlvContainerGetText(jobs[0].get(), CLOUD_JOB_RENDER_COMMAND);
  EXPECT_EQ(0u, line.find("zqv --submit --template Arnold ")) << line;
  EXPECT_TRUE(line.ends_with(" --kickDir \"$ZQV(WIP_PROJECT_DIR)\" --logVerbosity 2 --imageFormat exr")) << line;
}
