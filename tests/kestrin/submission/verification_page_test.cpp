// The verification application's job page on its own: what it proposes,
// what it writes into a job, and the family's fields and browse buttons it
// shares with every page.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTest>
#include <filesystem>

#include "cloudapi/apps/morwe_ver.h"
#include "halvex/container/container.h"
#include "kestrin/pages/dialog_job_app_tarvelon_ver.h"
#include "kestrin/shell/session/shell_values.h"
#include "tarvelon/layouts/cloud_job.h"
#include "tests/kestrin/submission/submission_fixture.h"
#include "tests/support/qt/screenshot.h"

namespace fs = std::filesystem;

namespace {

// Gives null when the page has no such field, and the callers use the result unchecked, so the
// names must match the form's object names.
QLineEdit* edit(QWidget* page, const char* name) { return page->findChild<QLineEdit*>(name); }
QComboBox* projects(QWidget* page) { return page->findChild<QComboBox*>("comboBoxProjectDir"); }

QString text(HLV_CONTAINER* job, HLV_CONTAINER_OID oid) { return QString::fromStdString(hlvContainerGetText(job, oid)); }

QString optionText(HLV_CONTAINER* job, HLV_CONTAINER_OID oid) {
  hlvContainerPtr options(hlvContainerBinaryGetCon(job, CLOUD_JOB_TEMPLATE_OPTIONS));
  return options ? QString::fromStdString(hlvContainerGetText(options.get(), oid)) : "<none>";
}

// True only when the three fields are enabled together, so an expected false already holds when
// one of them is disabled.
bool frameFieldsEnabled(QWidget* page) {
  return edit(page, "lineEditStartFrame")->isEnabled() && edit(page, "lineEditEndFrame")->isEnabled() &&
         edit(page, "lineEditStepFrame")->isEnabled();
}

class VerificationPageTest : public SubmissionTest {};

}  // namespace

TEST_F(VerificationPageTest, WithoutARecordItProposesAProjectInTheTemporaryFolder) {
  DialogJobApp_TarvelonVer page(nullptr, nullptr);
  // heightForWidth returns -1 for a widget whose height does not depend on its width; the size
  // hint stands in then.
  page.resize(630, page.heightForWidth(630) > 0 ? page.heightForWidth(630) : page.sizeHint().height());
  page.show();
  saveScreenshot(&page);
  // The ten digits are not known beforehand, so the names are matched by pattern. The temporary
  // folder is escaped because a path may hold characters with a meaning in a pattern, such as a
  // dot.
  const QString hex = "[0-9A-F]{10}";
  ASSERT_EQ(1, projects(&page)->count());
  EXPECT_TRUE(QRegularExpression("^" + QRegularExpression::escape(g_tempFolder) + "/" + hex + "$")
                  .match(projects(&page)->currentText())
                  .hasMatch())
      << projects(&page)->currentText().toStdString();
  EXPECT_TRUE(QRegularExpression("^/scene_" + hex + "\\.dat$").match(edit(&page, "lineEditSceneName")->text()).hasMatch());
  EXPECT_TRUE(edit(&page, "lineEditSceneName")->isReadOnly());
  EXPECT_TRUE(edit(&page, "lineEditOutputDir")->text().startsWith(g_tempFolder + "/"));
  EXPECT_NE(projects(&page)->currentText(), edit(&page, "lineEditOutputDir")->text());
  // The random exit code is the one field here that starts blank, and FillJobContainer still
  // accepts the page with it blank.
  const std::pair<const char*, const char*> defaults[] = {
      {"lineEditStartFrame", "1"}, {"lineEditEndFrame", "1"},   {"lineEditStepFrame", "1"},
      {"lineEditProcTime", "15"},  {"lineEditMaxTime", "60"},   {"lineEditSampleSize", "1"},
      {"lineEditRandomExitCode", ""},
  };
  for (const auto& [name, value] : defaults) EXPECT_EQ(value, edit(&page, name)->text()) << name;

  // The frame list takes over from start, end and step while it holds frames.
  QTest::keyClicks(edit(&page, "lineEditFrameList"), "1a-3 ,5");
  // Typing "1a-3 ,5" drops the "a" and the blank as they are typed, which leaves "1-3,5".
  EXPECT_EQ("1-3,5", edit(&page, "lineEditFrameList")->text()) << "digits, '-', ',' and ':' only";
  EXPECT_FALSE(frameFieldsEnabled(&page));
  edit(&page, "lineEditFrameList")->clear();
  // Emptying the list must hand control back to the three fields, and the start frame must have
  // kept its value while it was disabled.
  EXPECT_TRUE(frameFieldsEnabled(&page));
  EXPECT_EQ("1", edit(&page, "lineEditStartFrame")->text());
}

TEST_F(VerificationPageTest, NumberFieldsTakeDigitsWithoutGroupSeparators) {
  DialogJobApp_TarvelonVer page(nullptr, nullptr);
  for (const char* name : {"lineEditStartFrame", "lineEditEndFrame", "lineEditProcTime", "lineEditRandomExitCode"}) {
    QLineEdit* field = edit(&page, name);
    // Without this the default would stay in front of the typed digits: a start frame of 1 would
    // become 11000.
    field->clear();
    QTest::keyClicks(field, "1,000");
    EXPECT_EQ("1000", field->text().toStdString()) << name << ": a separator would be read as 0";
  }
}

TEST_F(VerificationPageTest, ARecordReplacesTheProposalAndNothingIsGenerated) {
  hlvContainerPtr saved = savedJob("VT-SAVED");
  // The folder must not exist, so that the check near the end can tell whether the page created
  // it.
  hlvContainerSet(saved.get(), CLOUD_JOB_USER_PROJECT_FOLDER, "/nonexistent/project");
  hlvContainerSet(saved.get(), CLOUD_JOB_START_FRAME, -5);
  hlvContainerSet(saved.get(), CLOUD_JOB_FRAME_LIST, "3-7");
  DialogJobApp_TarvelonVer page(saved.get(), nullptr);
  ASSERT_EQ(1, projects(&page)->count());
  EXPECT_EQ("/nonexistent/project", projects(&page)->currentText());
  EXPECT_EQ("-5", edit(&page, "lineEditStartFrame")->text());
  EXPECT_FALSE(frameFieldsEnabled(&page)) << "a stored frame list disables them";
  EXPECT_EQ("30", edit(&page, "lineEditProcTime")->text());

  // A fresh job, so that the values read below can only have come from the page and not from the
  // record it was given.
  hlvContainerPtr job(tarvelonContainerCloudJob());
  ASSERT_TRUE(page.FillJobContainer(job.get()));
  EXPECT_EQ("/nonexistent/project", text(job.get(), CLOUD_JOB_USER_PROJECT_FOLDER));
  // The getter returns the unsigned form, 4294967291 for -5; the cast turns it back into the
  // signed frame number.
  EXPECT_EQ(-5, static_cast<int32_t>(hlvContainerInternalGetUint(job.get(), CLOUD_JOB_START_FRAME)));
  EXPECT_EQ("3-7", text(job.get(), CLOUD_JOB_FRAME_LIST));
  // The bit is expected clear for a folder taken from a record, just as for a picked folder in the
  // next test.
  EXPECT_FALSE(hlvContainerIsFlagSet2(job.get(), CLOUD_JOB_FLAGS3, 0x10));
  EXPECT_FALSE(fs::exists("/nonexistent/project"));
  EXPECT_EQ("30", optionText(job.get(), ZQV_JOB_PROCESSING_TIME));
  EXPECT_FALSE(page.FillJobContainer(nullptr));
}

TEST_F(VerificationPageTest, AnotherProjectFolderIsListedOnceAndGetsNoFiles) {
  const std::string chosen = folder("my-project");
  fs::create_directories(chosen);
  DialogJobApp_TarvelonVer page(nullptr, nullptr);
  const QString proposed = projects(&page)->currentText();
  // The same folder is picked twice: the list must then hold the proposal and this folder, two
  // entries and not three.
  pickerAnswers = {QString::fromStdString(chosen), QString::fromStdString(chosen)};
  clickNamed(&page, "pushButtonBrowseProject");
  clickNamed(&page, "pushButtonBrowseProject");
  ASSERT_EQ(2, projects(&page)->count());
  EXPECT_EQ(QString::fromStdString(chosen), projects(&page)->currentText());
  // The first start is the one compared, since at that moment the proposal is still the current
  // folder.
  EXPECT_EQ(proposed, pickerStarts.front()) << "the picker starts at the current folder";

  hlvContainerPtr job(tarvelonContainerCloudJob());
  ASSERT_TRUE(page.FillJobContainer(job.get()));
  EXPECT_FALSE(hlvContainerIsFlagSet2(job.get(), CLOUD_JOB_FLAGS3, 0x10));
  // The picked folder was created empty above and must stay so; the proposal that was passed over
  // must not appear on disk either.
  EXPECT_TRUE(fs::is_empty(chosen));
  EXPECT_FALSE(fs::exists(proposed.toStdString()));
  EXPECT_EQ("15", optionText(job.get(), ZQV_JOB_PROCESSING_TIME));
  EXPECT_EQ("60", optionText(job.get(), ZQV_JOB_MAX_PROCESSING_TIME));
  EXPECT_EQ("1", optionText(job.get(), ZQV_JOB_SAMPLE_SIZE));
  EXPECT_EQ("", optionText(job.get(), ZQV_JOB_RANDOM_EXIT_CODE));
}

TEST_F(VerificationPageTest, TheFirstBlankRequiredFieldIsNamed) {
  struct Case {
    std::vector<const char*> cleared;
    const char* named;
  };
  // Two cases blank a pair of fields to fix the order of the checks: the project is named before
  // the scene, and the step frame before the output folder.
  const Case cases[] = {
      {{"lineEditOutputDir"}, "Output directoru"},
      {{"comboBoxProjectDir", "lineEditSceneName"}, "Project directory"},
      {{"lineEditStepFrame", "lineEditOutputDir"}, "Step frame"},
      {{"lineEditStartFrame"}, "Start frame"},
  };
  for (const Case& c : cases) {
    // The list of boxes lasts for the whole test, so it is emptied for each case to let the count
    // of one hold.
    seen.clear();
    DialogJobApp_TarvelonVer page(nullptr, nullptr);
    edit(&page, "lineEditFrameList")->setText("1-5");  // frames are required all the same
    for (const char* name : c.cleared) {
      // The fields get blanks rather than nothing, so a check for an empty string alone would let
      // them through.
      if (auto* box = page.findChild<QComboBox*>(name)) box->setEditText("  ");
      else edit(&page, name)->setText(" ");
    }
    hlvContainerPtr job(tarvelonContainerCloudJob());
    EXPECT_FALSE(page.FillJobContainer(job.get())) << c.named;
    ASSERT_EQ(1u, seen.size()) << c.named;
    EXPECT_EQ("Job submit", seen[0].title);
    EXPECT_EQ(QString("Field: \"%1\" is blank.").arg(c.named), seen[0].text);
    // The checks must run before the first write; otherwise a job refused for its step frame would
    // already carry the project folder.
    EXPECT_FALSE(hlvContainerIsSet(job.get(), CLOUD_JOB_USER_PROJECT_FOLDER)) << "nothing is written";
  }
}

TEST_F(VerificationPageTest, TheSceneIsKeptBelowItsProjectFolder) {
  const std::string project = folder("p");
  for (const char* file : {"p/s/a.x", "pq/a.x", "p/b.ma"}) {
    fs::create_directories(fs::path(folder(file)).parent_path());
    writeTestFile(folder(file), "scene");
  }
  struct Case {
    const char* chosen;
    const char* defaultOutput;  // g_defaultOutputFolder
    const char* scene;          // expected afterwards
    const char* output;
  };
  // With the project at .../p, picking .../p/s/a.x leaves "/s/a.x". The path .../pq/a.x begins
  // with the same text but lies in another folder, so a comparison without the separator would
  // wrongly accept it. With a default output of /renders, b.ma gives /renders/b, the file name
  // without its extension.
  const Case cases[] = {
      {"p/s/a.x", "", "/s/a.x", ""},
      {"pq/a.x", "", "/before.dat", ""},  // beside the project: nothing changes
      {"p/b.ma", "/renders", "/b.ma", "/renders/b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chosen);
    g_defaultOutputFolder = c.defaultOutput;
    DialogJobApp_TarvelonVer page(nullptr, nullptr);
    projects(&page)->setEditText(QString::fromStdString(project));
    edit(&page, "lineEditSceneName")->setText("/before.dat");
    // Emptied so that a value found afterwards can only come from the browse.
    edit(&page, "lineEditOutputDir")->clear();
    pickerAnswers = {QString::fromStdString(folder(c.chosen))};
    clickNamed(&page, "pushButtonBrowseSceneFile");
    EXPECT_EQ(QString::fromStdString(project), pickerStarts.back());
    EXPECT_EQ(c.scene, edit(&page, "lineEditSceneName")->text());
    EXPECT_EQ(c.output, edit(&page, "lineEditOutputDir")->text());
  }
  // resetSessionValues leaves this global alone, so it has to be put back here for later tests.
  g_defaultOutputFolder.clear();
}

TEST_F(VerificationPageTest, AFixedOutputFolderWinsOverTheRecord) {
  g_fixedOutputFolder = "/farm/fixed-output";
  hlvContainerPtr saved = savedJob("VT-SAVED");
  // The cast gives both list elements one type, which the braced list needs. The null job shows
  // the fixed folder replacing the page's proposal, the saved one shows it replacing the stored
  // folder.
  for (HLV_CONTAINER* job : {static_cast<HLV_CONTAINER*>(nullptr), saved.get()}) {
    DialogJobApp_TarvelonVer page(job, nullptr);
    EXPECT_EQ("/farm/fixed-output", edit(&page, "lineEditOutputDir")->text());
    EXPECT_FALSE(edit(&page, "lineEditOutputDir")->isEnabled());
  }
}
