// The Terragen job page over small project files: the profiles it reads
// from the project, what each one fills in, and what it writes into a job.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <filesystem>
#include <string>

#include "cloudapi/apps/terragen.h"
#include "halvex/container/container.h"
#include "kestrin/pages/dialog_job_app_terragen.h"
#include "kestrin/submission/dialog_job_submit.h"
#include "tarvelon/layouts/cloud_job.h"
#include "tests/kestrin/submission/submission_fixture.h"
#include "tests/support/qt/qt_wait.h"
#include "tests/support/qt/screenshot.h"

namespace fs = std::filesystem;

namespace {

// Three nodes: a preview whose format the page does not offer, the master,
// and a third one.
const char* const kProject =
    "<project\n start_frame = \"1\"\n end_frame = \"240\"\n>\n"
    "<render\n name = \"Preview\"\n image_width = \"640\"\n image_height = \"360\"\n"
    " output_image_filename = \"/renders/preview.%02d.png\"\n</render>\n"
    "<render\n name = \"Render 1\"\n master = \"1\"\n image_width = \"1920\"\n image_height = \"1080\"\n"
    " output_image_filename = \"C:/out/frames.%04d.exr\"\n extra_output_image_filename = \"C:/out/IMAGE.%04d.exr\"\n"
    " start_frame = \"50\"\n</render>\n"
    "<render\n name = \"Tiffs\"\n image_width = \"800\"\n image_height = \"600\"\n"
    " output_image_filename = \"tiffs.%06d.tif\"\n</render>\n";

// The lookup goes by object name and type, and findChild gives null when nothing matches. The
// tests use the result unchecked, so a widget renamed on the page crashes them instead of failing
// an expectation.
QLineEdit* edit(QWidget* page, const char* name) { return page->findChild<QLineEdit*>(name); }
QComboBox* combo(QWidget* page, const char* name) { return page->findChild<QComboBox*>(name); }
// The combo box is tried first. A line edit of that name does not match the QComboBox type and
// gives null, so one table of expected texts can mix both kinds of field.
QString fieldText(QWidget* page, const char* name) {
  if (QComboBox* box = combo(page, name)) return box->currentText();
  return edit(page, name)->text();
}

QStringList items(QComboBox* box) {
  QStringList texts;
  for (int i = 0; i < box->count(); ++i) texts << box->itemText(i);
  return texts;
}

// The application's options are a container packed inside the job's own field. The two marker
// texts keep three cases apart: no options at all, an option that was not written, and an option
// written as an empty string.
QString optionText(HLV_CONTAINER* job, HLV_CONTAINER_OID oid) {
  hlvContainerPtr options(hlvContainerBinaryGetCon(job, CLOUD_JOB_TEMPLATE_OPTIONS));
  if (!options) return "<no record>";
  return hlvContainerIsSet(options.get(), oid) ? QString::fromStdString(hlvContainerGetText(options.get(), oid))
                                               : "<unset>";
}

class TerragenPageTest : public SubmissionTest {
 protected:
  // The project folder holding scene.tgd with that text; the page browses it.
  std::string writeProject(const std::string& text) {
    const std::string project = folder("terrain");
    fs::create_directories(project);
    writeTestFile(project + "/scene.tgd", text);
    return project;
  }
  // The picker's answer has to be queued before the click, because the click is what asks for a
  // file. The project folder is entered first so that the chosen path can be shown relative to it.
  void browse(DialogJobApp_Terragen& page, const std::string& project) {
    edit(&page, "lineEditProjectDir")->setText(QString::fromStdString(project));
    pickerAnswers = {QString::fromStdString(project + "/scene.tgd")};
    clickNamed(&page, "pushButtonBrowseSceneFile");
  }
  // The expected text is wrapped by a std::string comparison, so contents are compared and not
  // pointers. The field's name is added to the message, since a failure inside the loop would
  // otherwise not tell which entry it was.
  void expectFields(QWidget* page, const std::vector<std::pair<const char*, const char*>>& expected) {
    for (const auto& [name, text] : expected) EXPECT_EQ(text, fieldText(page, name).toStdString()) << name;
  }
};

}  // namespace

TEST_F(TerragenPageTest, ANewPageOffersTheDefaults) {
  DialogJobApp_Terragen page(nullptr, nullptr);
  EXPECT_EQ(0, combo(&page, "comboBoxRenderProfile")->count());
  // The list holds "exr" twice, at 3 and at 6. The text alone could not tell which entry is
  // current, so the next check asks for the index.
  EXPECT_EQ(QStringList({"bmp", "rgb", "sgi", "exr", "tif", "tiff", "exr"}), items(combo(&page, "comboBoxImageFormat")));
  EXPECT_EQ(3, combo(&page, "comboBoxImageFormat")->currentIndex());
  EXPECT_EQ(QStringList({"02", "04", "06", "08"}), items(combo(&page, "comboBoxFrameDigets")));
  // The item's text is padded for display while its data is the plain number: "06" carries 6. A
  // job stores the number, as the reopening test shows.
  EXPECT_EQ(6, combo(&page, "comboBoxFrameDigets")->itemData(2).toInt());
  expectFields(&page, {{"comboBoxFrameDigets", "04"}, {"lineEditImageWidth", ""}, {"lineEditImageHeight", ""},
                       {"lineEditStartFrame", "1"}, {"lineEditEndFrame", "1"}, {"lineEditStepFrame", "1"}});
  EXPECT_EQ(" < image width pixels > ", edit(&page, "lineEditImageWidth")->placeholderText());
}

TEST_F(TerragenPageTest, BrowsingAProjectFillsTheMasterNodeAndAProfileReplacesIt) {
  const std::string project = writeProject(kProject);
  DialogJobApp_Terragen page(nullptr, nullptr);
  // A value other than the default, so that the 1 expected below proves that browsing sets the
  // step again.
  edit(&page, "lineEditStepFrame")->setText("3");
  browse(page, project);
  page.resize(630, page.sizeHint().height());
  page.show();
  saveScreenshot(&page, "terragen_page_after_browse");
  // The scene is kept relative to the project folder, with its leading slash.
  EXPECT_EQ("/scene.tgd", edit(&page, "lineEditSceneName")->text());
  EXPECT_EQ(QStringList({"Preview", "Render 1", "Tiffs"}), items(combo(&page, "comboBoxRenderProfile")));
  // The master node is chosen although it is second in the file. Its path "C:/out/frames.%04d.exr"
  // splits into the prefix "frames", the digits "04" and the format "exr". The frames 1 to 240 are
  // the project's own: the node's start_frame of 50 is not used.
  expectFields(&page, {{"comboBoxRenderProfile", "Render 1"}, {"lineEditImageWidth", "1920"},
                       {"lineEditImageHeight", "1080"}, {"lineEditImagePrefix", "frames"},
                       {"lineEditExtraImagePrefix", "IMAGE"}, {"comboBoxFrameDigets", "04"},
                       {"comboBoxImageFormat", "exr"}, {"lineEditStartFrame", "1"}, {"lineEditEndFrame", "240"},
                       {"lineEditStepFrame", "1"}});

  // This node has no extra output image, so the extra prefix left by "Render 1" must be emptied
  // and not kept.
  combo(&page, "comboBoxRenderProfile")->setCurrentText("Tiffs");
  expectFields(&page, {{"lineEditImageWidth", "800"}, {"lineEditImageHeight", "600"}, {"lineEditImagePrefix", "tiffs"},
                       {"lineEditExtraImagePrefix", ""}, {"comboBoxFrameDigets", "06"}, {"comboBoxImageFormat", "tif"}});
  // png is not offered: the format stays.
  combo(&page, "comboBoxRenderProfile")->setCurrentText("Preview");
  // The "tif" is what the previous profile left behind, so this check depends on "Tiffs" having
  // been chosen just before.
  expectFields(&page, {{"lineEditImageWidth", "640"}, {"lineEditImagePrefix", "preview"},
                       {"comboBoxFrameDigets", "02"}, {"comboBoxImageFormat", "tif"}});
}

TEST_F(TerragenPageTest, WithoutAMasterTheFirstNodeIsTaken) {
  std::string text = kProject;
  // The 14 is the length of the removed text, counting its leading space and its line feed. It has
  // to change together with the text, or the cut would damage the node. If the text is no longer
  // in the project, find gives npos and replace throws.
  text.replace(text.find(" master = \"1\"\n"), 14, "");
  DialogJobApp_Terragen page(nullptr, nullptr);
  browse(page, writeProject(text));
  expectFields(&page, {{"comboBoxRenderProfile", "Preview"}, {"lineEditImageWidth", "640"},
                       {"lineEditImageHeight", "360"}, {"lineEditImagePrefix", "preview"}, {"comboBoxFrameDigets", "02"}});
}

TEST_F(TerragenPageTest, AJobKeepsItsProfileAndReopensWithTheStoredValues) {
  const std::string project = writeProject(kProject);
  hlvContainerPtr job(tarvelonContainerCloudJob());
  {
    // The block ends the first page before the second one is built, so whatever the second page
    // shows can come only from the job record and the project file.
    DialogJobApp_Terragen page(nullptr, nullptr);
    browse(page, project);
    edit(&page, "lineEditOutputDir")->setText(QString::fromStdString(folder("out")));
    // The profile must be chosen before the edits that follow, because choosing one fills the
    // width and the prefix from its node.
    combo(&page, "comboBoxRenderProfile")->setCurrentText("Tiffs");
    edit(&page, "lineEditImageWidth")->clear();
    edit(&page, "lineEditImagePrefix")->setText(" shot_a ");
    ASSERT_TRUE(page.FillJobContainer(job.get()));
  }
  EXPECT_TRUE(hlvContainerIsFlagSet2(job.get(), CLOUD_JOB_FLAGS2, 0x4));
  // These are the values after the page's own conversion: the cleared width becomes "0", " shot_a
  // " loses its spaces, and the combo box text "06" is stored as "6". The height of 600 is
  // untouched and comes from the node.
  const std::pair<HLV_CONTAINER_OID, const char*> stored[] = {
      {TERRAGEN_JOB_RENDER_PROFILE, "Tiffs"}, {TERRAGEN_JOB_OUT_FILENAME, "shot_a"},
      {TERRAGEN_JOB_OUT_FORMAT, "tif"},       {TERRAGEN_JOB_OUT_NUM_DIGITS, "6"},
      {TERRAGEN_JOB_IMAGE_WIDTH, "0"},        {TERRAGEN_JOB_IMAGE_HEIGHT, "600"},
      {TERRAGEN_JOB_OUT_EX_FRAMES, ""}};
  for (const auto& [oid, text] : stored) EXPECT_EQ(text, optionText(job.get(), oid).toStdString()) << std::hex << oid;

  // Reopened: the profiles come from the file, the stored values win over
  // the node's.
  DialogJobApp_Terragen page(job.get(), nullptr);
  EXPECT_EQ(QStringList({"Preview", "Render 1", "Tiffs"}), items(combo(&page, "comboBoxRenderProfile")));
  // The width tells the two sources apart: the node in the file says 800, the record says 0, and 0
  // is shown.
  expectFields(&page, {{"comboBoxRenderProfile", "Tiffs"}, {"comboBoxFrameDigets", "06"},
                       {"comboBoxImageFormat", "tif"}, {"lineEditImagePrefix", "shot_a"},
                       {"lineEditImageWidth", "0"}, {"lineEditImageHeight", "600"}});
}

TEST_F(TerragenPageTest, AnEmptyImagePrefixIsRefusedAfterTheCommonFields) {
  DialogJobApp_Terragen page(nullptr, nullptr);
  // The order of the table is the order in which the page checks its fields. Each round expects
  // the refusal for its own field and then fills it, so that the next round gets as far as the
  // next check.
  const std::pair<const char*, const char*> steps[] = {
      {"lineEditProjectDir", "Project directory"}, {"lineEditSceneName", "Scene name"},
      {"lineEditOutputDir", "Output directory"},   {"lineEditImagePrefix", "Image Prefix"}};
  for (const auto& [field, named] : steps) {
    seen.clear();
    // A new job for each round, so that the missing options show that this very refusal wrote
    // none.
    hlvContainerPtr job(tarvelonContainerCloudJob());
    EXPECT_FALSE(page.FillJobContainer(job.get()));
    ASSERT_EQ(1u, seen.size());
    EXPECT_EQ("Job submit", seen[0].title);
    EXPECT_EQ(QString("Field: \"%1\" is blank.").arg(named), seen[0].text);
    EXPECT_FALSE(hlvContainerIsSet(job.get(), CLOUD_JOB_TEMPLATE_OPTIONS));
    edit(&page, field)->setText("x");
  }
  hlvContainerPtr job(tarvelonContainerCloudJob());
  EXPECT_TRUE(page.FillJobContainer(job.get()));
  EXPECT_EQ("0", optionText(job.get(), TERRAGEN_JOB_IMAGE_WIDTH));
  // An empty text is expected here and not "<unset>": the option is written even when no profile
  // was there to choose.
  EXPECT_EQ("", optionText(job.get(), TERRAGEN_JOB_RENDER_PROFILE)) << "no profile: no --renderProfile";
}

TEST_F(TerragenPageTest, TheSubmissionDialogSendsATerragenJobWithItsLine) {
  const std::string project = writeProject(kProject);
  fs::create_directories(folder("out"));
  hlvContainerPtr saved = savedJob("VT-TGD1");
  hlvContainerSet(saved.get(), CLOUD_JOB_TEMPLATE_ID, 14u);
  hlvContainerSet(saved.get(), CLOUD_JOB_APPLICATION_PROFILE, "TERRAGEN");
  hlvContainerSet(saved.get(), CLOUD_JOB_USER_PROJECT_FOLDER, project.c_str());
  hlvContainerSet(saved.get(), CLOUD_JOB_SCENE_FILE, "/scene.tgd");
  hlvContainerSet(saved.get(), CLOUD_JOB_USER_OUTPUT_DIR, folder("out").c_str());
  hlvContainerPtr options(zqvCloudTerragenJobCreate());
  // Only the profile and the file name are set by the test. The line expected below has a width of
  // 0 and not the 1920 of "Render 1", so opening a saved job does not take the size from the node
  // in the project file.
  hlvContainerSet(options.get(), TERRAGEN_JOB_RENDER_PROFILE, "Render 1");
  hlvContainerSet(options.get(), TERRAGEN_JOB_OUT_FILENAME, "frames");
  hlvContainerBinarySetCon(saved.get(), CLOUD_JOB_TEMPLATE_OPTIONS, options.get());

  DialogJobSubmit* dialog = opener.open(saved.get(), {"TERRAGEN:Terragen"});
  // The cast gives null for a page of any other class, so this checks that the job's application
  // brought up the Terragen page.
  ASSERT_NE(nullptr, qobject_cast<DialogJobApp_Terragen*>(dialog->page()));
  clickAndSettle(dialog, "pushButtonSubmit", 1);
  std::vector<hlvContainerPtr> jobs = submittedJobs();
  ASSERT_EQ(1u, jobs.size()) << boxTexts().join("\n").toStdString();
  HLV_CONTAINER* job = jobs[0].get();
  EXPECT_TRUE(hlvContainerIsFlagSet2(job, CLOUD_JOB_FLAGS2, 0x4));
  const std::string line = hlvContainerGetText(job, CLOUD_JOB_RENDER_COMMAND);
  // A position of 0 means that the line starts with this text.
  EXPECT_EQ(0u, line.find("zqv --submit --template Terragen ")) << line;
  // Only this stretch of the line is compared. "Render 1" is quoted because of its space, while
  // "frames" goes bare.
  const char* const own =
      " --renderProfile \"Render 1\" --outFilename frames --outFormat exr --outNumDigits 4 --imageWidth 0 "
      "--imageHeight 0";
  EXPECT_NE(std::string::npos, line.find(own)) << line;
}
