// The After Effects job page: its template lists and their files in the
// settings folder, the template choosers as a user drives them, its
// refusals in order, the short-video question and its command lines.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <filesystem>
#include <functional>
#include <string>

#include "cloudapi/apps/after_effects.h"
#include "halvex/container/container.h"
#include "kestrin/pages/dialog_job_app_ae.h"
#include "kestrin/shell/session/shell_values.h"
#include "kestrin/submission/dialog_job_submit.h"
#include "tarvelon-ui/choosers/dialog_select_str.h"
#include "tarvelon/layouts/cloud_job.h"
#include "tests/kestrin/pages/page_test_helpers.h"
#include "tests/kestrin/submission/submission_fixture.h"
#include "tests/support/qt/list_clicks.h"
#include "tests/support/qt/modal_driver.h"
#include "tests/support/qt/screenshot.h"
#include "tests/support/test_env.h"

namespace fs = std::filesystem;

namespace {

const QStringList kRsBuiltIn = {"Best Settings", "Current Settings", "Draft Settings", "DV Settings",
                                "Multi-Machine Settings"};

class AePageTest : public SubmissionTest {
 protected:
  std::string rsFile() const { return g_settingsFolder.toStdString() + "/ae_rs_list.dat"; }
  std::string omFile() const { return g_settingsFolder.toStdString() + "/ae_om_list.dat"; }
  static hlvContainerPtr aeJob() {
    hlvContainerPtr job(tarvelonContainerCloudJob());
    hlvContainerSet(job.get(), CLOUD_JOB_TEMPLATE_ID, 8u);
    return job;
  }
  // Opens the page's render-settings chooser and lets `drive` use it; the
  // chooser's lists as it opened.
  QStringList choose(QWidget* page, const char* button, const std::function<void(QWidget*)>& drive) {
    QStringList offered;
    EXPECT_TRUE(driveModal([&] { clickButton(page, button); },
                           [] { return qobject_cast<DialogSelectStr*>(activeModal()); },
                           [&](QWidget* chooser) {
                             offered = listTexts(findList(chooser, "listWidgetFrom"));
                             offered << "|" << listTexts(findList(chooser, "listWidgetTo"));
                             drive(chooser);
                           }));
    return offered;
  }
};

void fillAe(QWidget* page) {
  edit(page, "lineEditProjectDir")->setText("/p");
  edit(page, "lineEditSceneName")->setText("/comp/shot.aepx");
  edit(page, "lineEditOutputDir")->setText("/out");
  edit(page, "lineEditOutputFileName")->setText("shot_[####]");
  edit(page, "lineEditCompName")->setText("Main");
}

void typeAndPress(QWidget* chooser, const char* text, const char* button) {
  auto* line = chooser->findChild<QLineEdit*>("lineEditAddRemove");
  line->clear();
  QTest::keyClicks(line, text);
  clickButton(chooser, button);
}

constexpr char kOwnRows[] = "--dynSliceTime 0";

}  // namespace

// The file's names first (trimmed, no empty or repeated ones, letter case
// ignored), then the built-in names it lacks, letter case counting.
TEST_F(AePageTest, TemplateListFiles) {
  const struct {
    const char* name;
    const char* file;  // null: no file
    QStringList list;
  } cases[] = {
      {"no file", nullptr, kRsBuiltIn},
      {"an empty file", "", kRsBuiltIn},
      {"a repeat in other case, an empty entry",
       "Custom A, custom a,,Best Settings",
       QStringList{"Custom A"} + kRsBuiltIn},
      {"a built-in name in lower case is another name", "best settings",
       QStringList{"best settings"} + kRsBuiltIn},
  };
  for (const auto& c : cases) {
    fs::remove(rsFile());
    if (c.file) {
      ASSERT_TRUE(writeTestFile(rsFile(), c.file));
    }
    EXPECT_EQ(c.list, aeTemplateList(QString::fromStdString(rsFile()), kRsBuiltIn)) << c.name;
  }
  // The page offers the file's names and the ten output modules.
  DialogJobApp_AE page(nullptr, nullptr);
  const QStringList offered = choose(&page, "pushButtonOmSelect", [](QWidget* c) { clickButton(c, "pushButton_4"); });
  EXPECT_EQ(11, offered.size()) << offered.join(",").toStdString();
  EXPECT_EQ("|", offered.last()) << "an empty field offers nothing as chosen";
}

// A new user's first pick: a double click on "Best Settings" and Apply fill
// the field and write the list, owner-only; a name added in one chooser is
// offered by the next; Close changes nothing.
TEST_F(AePageTest, TheTemplateChooserAsANewUserDrivesIt) {
  DialogJobSubmit* dialog = opener.open(nullptr, {"AE:Adobe After Effects"});
  auto* page = qobject_cast<DialogJobApp_AE*>(dialog->page());
  ASSERT_NE(nullptr, page);
  saveScreenshot(page, "ae_page_new");
  QLineEdit* field = edit(page, "lineEditRsTemplate");
  choose(page, "pushButtonRsSelect", [](QWidget* chooser) {
    doubleClickListItem(findList(chooser, "listWidgetFrom"), "Best Settings");
    EXPECT_EQ(QStringList{"Best Settings"}, listTexts(findList(chooser, "listWidgetTo")));
    saveScreenshot(chooser, "ae_template_chooser");
    clickButton(chooser, "pushButtonApply");
  });
  EXPECT_EQ("Best Settings", field->text());
  EXPECT_EQ("Current Settings,DV Settings,Draft Settings,Multi-Machine Settings,Best Settings",
            readTestFile(rsFile()));
  EXPECT_EQ(fs::perms::owner_read | fs::perms::owner_write,
            fs::status(rsFile()).permissions() & fs::perms::all);

  // Added, not chosen: the field keeps its name, the next chooser offers both.
  const QStringList second = choose(page, "pushButtonRsSelect", [](QWidget* chooser) {
    typeAndPress(chooser, "Studio HQ", "pushButtonAddItem");
    clickButton(chooser, "pushButtonApply");
  });
  EXPECT_EQ("|", second[second.size() - 2]);
  EXPECT_EQ("Best Settings", second.last()) << "the field's name shows as chosen";
  EXPECT_EQ("Best Settings", field->text());
  const std::string written = readTestFile(rsFile());
  const QStringList third = choose(page, "pushButtonRsSelect", [](QWidget* chooser) {
    typeAndPress(chooser, "Not Kept", "pushButtonAddItem");
    clickButton(chooser, "pushButton_4");
  });
  EXPECT_EQ(written, readTestFile(rsFile())) << "Close";
  EXPECT_TRUE(third.contains("Studio HQ")) << third.join(",").toStdString();
  EXPECT_EQ("Best Settings", field->text()) << "Close";
  EXPECT_NE(std::string::npos, readTestFile(rsFile()).find("Studio HQ"));

  // The output modules have their own file; the first is untouched.
  const std::string before = readTestFile(rsFile());
  choose(page, "pushButtonOmSelect", [](QWidget* chooser) {
    doubleClickListItem(findList(chooser, "listWidgetFrom"), "Lossless");
    clickButton(chooser, "pushButtonApply");
  });
  EXPECT_EQ("Lossless", edit(page, "lineEditOmTemplate")->text());
  EXPECT_EQ(before, readTestFile(rsFile()));
  EXPECT_NE(std::string::npos, readTestFile(omFile()).find("TIFF Sequence With Alpha"));
}

// An emptied list leaves an empty file, not the old names; a name holding a
// comma goes into the field only (the file would read it as two).
TEST_F(AePageTest, AnEmptiedListAndANameWithAComma) {
  ASSERT_TRUE(writeTestFile(rsFile(), "Old One"));
  DialogJobApp_AE page(nullptr, nullptr);
  choose(&page, "pushButtonRsSelect", [](QWidget* chooser) {
    for (const QString& name : listTexts(findList(chooser, "listWidgetFrom")))
      typeAndPress(chooser, name.toUtf8().constData(), "pushButtonRemItem");
    EXPECT_EQ(QStringList{}, listTexts(findList(chooser, "listWidgetFrom")));
    clickButton(chooser, "pushButtonApply");
  });
  EXPECT_TRUE(fs::exists(rsFile()));
  EXPECT_EQ("", readTestFile(rsFile()));
  EXPECT_EQ(fs::perms::owner_read | fs::perms::owner_write, fs::status(rsFile()).permissions() & fs::perms::all);
  EXPECT_EQ("", edit(&page, "lineEditRsTemplate")->text());

  choose(&page, "pushButtonRsSelect", [](QWidget* chooser) {
    typeAndPress(chooser, "Draft, half size", "pushButtonAddItem");
    typeAndPress(chooser, "Final", "pushButtonAddItem");
    doubleClickListItem(findList(chooser, "listWidgetFrom"), "Draft, half size");
    clickButton(chooser, "pushButtonApply");
  });
  EXPECT_EQ("Draft, half size", edit(&page, "lineEditRsTemplate")->text());
  EXPECT_EQ("Final", readTestFile(rsFile()));
  hlvContainerPtr job = aeJob();
  fillAe(&page);
  ASSERT_TRUE(page.FillJobContainer(job.get()));
  EXPECT_NE(std::string::npos, commandFrom(job.get(), kOwnRows).find(" --renderTemplate \"Draft, half size\" "));
}

TEST_F(AePageTest, RefusalsInOrder) {
  const struct {
    const char* name;
    std::function<void(QWidget*)> set;
    const char* box;  // "" when the page is accepted
  } cases[] = {
      {"no output file name", [](QWidget* p) { edit(p, "lineEditOutputFileName")->setText(" "); },
       "Job submit|Field: \"Output filename\" is blank."},
      {"no frame markers, before the scene's form",
       [](QWidget* p) {
         edit(p, "lineEditOutputFileName")->setText("shot");
         edit(p, "lineEditSceneName")->setText("/shot.aep");
       },
       "Job submit|Output filename field does not contain frame number markers.\n\n Example: "
       "\"RenderOutput_[#####]\".\n"},
      {"an AEPX in capitals", [](QWidget* p) { edit(p, "lineEditSceneName")->setText("/scene.AEPX"); },
       "Job submit|Only After Effects XML (*.aepx) files are supported. Please convert AE (AEP) file to XML (AEPX) "
       "format before submitting."},
      {"neither composition nor index", [](QWidget* p) { edit(p, "lineEditCompName")->setText("  "); },
       "Job submit|Please specify either composition name or render queue index."},
      {"an index alone, a scene named .aepx.bak",
       [](QWidget* p) {
         edit(p, "lineEditCompName")->clear();
         edit(p, "lineEditRenderQueueIndex")->setText("2");
         edit(p, "lineEditSceneName")->setText("/scene.aepx.bak");
       },
       ""},
      {"a video needs no markers",
       [](QWidget* p) {
         edit(p, "lineEditOutputFileName")->setText("shot");
         check(p, "checkBoxVideoFile")->setChecked(true);
         edit(p, "lineEditEndFrame")->setText("30");
       },
       ""},
  };
  for (const auto& c : cases) {
    DialogJobApp_AE page(nullptr, nullptr);
    fillAe(&page);
    c.set(&page);
    seen.clear();
    hlvContainerPtr job = aeJob();
    EXPECT_EQ(*c.box == '\0', page.FillJobContainer(job.get())) << c.name;
    EXPECT_EQ(c.box, boxTexts().join("\n").toStdString()) << c.name;
    if (*c.box) {
      EXPECT_FALSE(hlvContainerIsSet(job.get(), CLOUD_JOB_TEMPLATE_OPTIONS)) << c.name;
    }
  }
}

// One video file of fewer than 30 frames is asked about: No stops, Yes goes
// on; 30 frames are not asked about; 10 to 5 count as one frame.
TEST_F(AePageTest, TheShortVideoQuestion) {
  const struct {
    const char *start, *end;
    std::deque<QMessageBox::StandardButton> answers;
    bool accepted;
    const char* box;
  } cases[] = {
      {"1", "29", {QMessageBox::No}, false, "Dialog|Warning:. Video option set to only render 29 frames.\n\nContinue?\n"},
      {"1", "29", {QMessageBox::Yes}, true, "Dialog|Warning:. Video option set to only render 29 frames.\n\nContinue?\n"},
      {"1", "30", {}, true, ""},
      {"10", "5", {QMessageBox::Yes}, true, "Dialog|Warning:. Video option set to only render 1 frames.\n\nContinue?\n"},
  };
  for (const auto& c : cases) {
    DialogJobApp_AE page(nullptr, nullptr);
    fillAe(&page);
    check(&page, "checkBoxVideoFile")->setChecked(true);
    edit(&page, "lineEditStartFrame")->setText(c.start);
    edit(&page, "lineEditEndFrame")->setText(c.end);
    seen.clear();
    answers = c.answers;
    hlvContainerPtr job = aeJob();
    EXPECT_EQ(c.accepted, page.FillJobContainer(job.get())) << c.end;
    EXPECT_EQ(c.box, boxTexts().join("\n").toStdString()) << c.end;
    if (!seen.empty()) {
      EXPECT_EQ(QMessageBox::Yes | QMessageBox::No, seen[0].buttons);
    }
    EXPECT_EQ(c.accepted ? "true" : "<no record>", optionText(job.get(), AE_JOB_VIDEO_FILE_GEN)) << c.end;
  }
}

TEST_F(AePageTest, CommandLinesAndARecordReadBack) {
  hlvContainerPtr job = aeJob();
  {
    DialogJobApp_AE page(nullptr, nullptr);
    fillAe(&page);
    edit(&page, "lineEditRenderQueueIndex")->setText("2");
    edit(&page, "lineEditRsTemplate")->setText("Best Settings");
    edit(&page, "lineEditOmTemplate")->setText("Lossless");
    edit(&page, "lineEditOSXUsername")->setText("render");
    edit(&page, "lineEditFrameList")->setText("1-5");
    ASSERT_TRUE(page.FillJobContainer(job.get()));
  }
  EXPECT_EQ(
      "--dynSliceTime 0 --videoFilename shot_[####] --compName Main --renderIndex 2 --osxUserAccount render "
      "--renderTemplate \"Best Settings\" --outputTemplate Lossless --contMissing --memUsage \"60 100\"",
      commandFrom(job.get(), kOwnRows));
  EXPECT_EQ("<unset>", optionText(job.get(), AE_JOB_VIDEO_FILE_GEN));

  DialogJobApp_AE page(job.get(), nullptr);
  page.show();
  saveScreenshot(&page, "ae_page_restored");
  EXPECT_EQ("Best Settings", edit(&page, "lineEditRsTemplate")->text());
  EXPECT_EQ("2", edit(&page, "lineEditRenderQueueIndex")->text());
  EXPECT_FALSE(edit(&page, "lineEditStartFrame")->isEnabled()) << "a frame list";
  EXPECT_FALSE(check(&page, "checkBoxVideoFile")->isChecked());
  // An index alone: no composition option; every line ends the same way.
  edit(&page, "lineEditCompName")->clear();
  hlvContainerPtr again = aeJob();
  ASSERT_TRUE(page.FillJobContainer(again.get()));
  const std::string line = commandFrom(again.get(), "zqv");
  EXPECT_EQ(std::string::npos, line.find("--compName")) << line;
  EXPECT_TRUE(line.ends_with(" --contMissing --memUsage \"60 100\"")) << line;
}
