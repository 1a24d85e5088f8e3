// The V-Ray job page: its defaults and sorted formats, its command lines
// and the GPU engines' mark, its refusals, a record read back, and a job
// through the submission dialog.
#include <gtest/gtest.h>

#include <QPushButton>
#include <functional>
#include <string>

#include "cloudapi/apps/vray.h"
#include "halvex/container/container.h"
#include "kestrin/pages/dialog_job_app_vray.h"
#include "kestrin/shell/session/shell_values.h"
#include "kestrin/submission/dialog_job_submit.h"
#include "tarvelon/layouts/cloud_job.h"
#include "tests/kestrin/pages/page_test_helpers.h"
#include "tests/kestrin/submission/submission_fixture.h"
#include "tests/support/qt/screenshot.h"

namespace {

class VrayPageTest : public SubmissionTest {
 protected:
  // Both values are globals that outlive a test. A download folder left set would fill and lock
  // the output field of pages in later tests.
  void TearDown() override {
    g_downloadClientOutputFolder.clear();
    g_gpuRenderingEnabled = false;
    SubmissionTest::TearDown();
  }
  hlvContainerPtr vrayJob() {
    hlvContainerPtr job(tarvelonContainerCloudJob());
    hlvContainerSet(job.get(), CLOUD_JOB_TEMPLATE_ID, 18u);
    return job;
  }
  std::string refusal() {
    std::string text = seen.empty() ? "<none>" : (seen.back().title + "|" + seen.back().text).toStdString();
    seen.clear();
    return text;
  }
};

// What a page adds to the line when only the required fields are filled. Values with spaces are
// quoted, and the text begins at the prefix because that is where the tests start comparing.
constexpr char kDefaultPart[] =
    "--imagePrefix shot --renderEngine \"Regular engine\" --verbose \"No information printed\" --displayRGB 0 "
    "--showProgress \"Do not display progress\" --imageFormat png";

}  // namespace

TEST_F(VrayPageTest, ANewPage) {
  DialogJobApp_Vray page(nullptr, nullptr);
  page.show();
  saveScreenshot(&page, "vray_page_new");
  EXPECT_EQ(QStringList({"bmp", "eps", "exr", "gif", "iff", "jpeg", "png", "tga", "tif"}),
            items(combo(&page, "comboBoxImageFormat")));
  EXPECT_EQ("png", combo(&page, "comboBoxImageFormat")->currentText());
  // The GPU engines are offered whatever the studio's right.
  EXPECT_EQ(QStringList({"Regular engine", "CPU RT Engine", "GPU RT OpenCL Engine", "GPU RT CUDA Engine"}),
            items(combo(&page, "comboBoxEngine")));
  // Entries 3 and 4 are two separate items, and the second begins with a space. Later tests pick
  // it by its index 4 and depend on that space.
  EXPECT_EQ(QStringList({"No information printed", "Only errors", "Errors and warnings", "Errors",
                         " warnings and informational", "All output"}),
            items(combo(&page, "comboBoxVerbose")));
  const std::pair<const char*, const char*> current[] = {{"comboBoxEngine", "Regular engine"},
                                                         {"comboBoxVerbose", "No information printed"},
                                                         {"comboBoxDisplaySRGB", "0"},
                                                         {"comboBoxShowProgress", "Do not display progress"}};
  for (const auto& [name, text] : current) EXPECT_EQ(text, combo(&page, name)->currentText()) << name;
  for (const char* name : {"lineEditStartFrame", "lineEditEndFrame", "lineEditStepFrame"})
    EXPECT_EQ("1", edit(&page, name)->text()) << name;
  EXPECT_EQ("", edit(&page, "lineEditProjectDir")->placeholderText());
  EXPECT_EQ("< example: 12-20,40,41,43,80:120 >", edit(&page, "lineEditFrameList")->placeholderText());
}

TEST_F(VrayPageTest, GoldenLinesAndTheGpuMark) {
  const std::string head = kDefaultPart;
  // Each case changes a fresh page through set, then names the exact line and whether the job gets
  // the GPU mark. A null set leaves the page as fillRequired made it.
  struct Case {
    const char* name;
    std::function<void(QWidget*)> set;
    std::string line;
    bool gpu;
  } cases[] = {
      {"untouched", nullptr, head, false},
      {"CUDA", [](QWidget* p) { combo(p, "comboBoxEngine")->setCurrentText("GPU RT CUDA Engine"); },
       "--imagePrefix shot --renderEngine \"GPU RT CUDA Engine\" --verbose \"No information printed\" --displayRGB 0 "
       "--showProgress \"Do not display progress\" --imageFormat png",
       true},
      {"OpenCL", [](QWidget* p) { combo(p, "comboBoxEngine")->setCurrentText("GPU RT OpenCL Engine"); },
       "--imagePrefix shot --renderEngine \"GPU RT OpenCL Engine\" --verbose \"No information printed\" "
       "--displayRGB 0 --showProgress \"Do not display progress\" --imageFormat png",
       true},
      {"CPU RT", [](QWidget* p) { combo(p, "comboBoxEngine")->setCurrentText("CPU RT Engine"); },
       "--imagePrefix shot --renderEngine \"CPU RT Engine\" --verbose \"No information printed\" --displayRGB 0 "
       "--showProgress \"Do not display progress\" --imageFormat png",
       false},
      {"the split verbosity item is stored trimmed",
       [](QWidget* p) { combo(p, "comboBoxVerbose")->setCurrentIndex(4); },
       "--imagePrefix shot --renderEngine \"Regular engine\" --verbose \"warnings and informational\" --displayRGB 0 "
       "--showProgress \"Do not display progress\" --imageFormat png",
       false},
      {"max paths stay in the record; the region box wins over a region",
       [](QWidget* p) {
         // The 12 must not show up in the line. Region and its box both do, with --regionNone
         // after --region. The order in the line is fixed by the options and not by the order of
         // these edits: --displayLUT comes before the region although its box is clicked later.
         edit(p, "lineEditRTMaxPaths")->setText("12");
         edit(p, "lineEditRegion")->setText("0 0 64 64");
         check(p, "checkBoxIgnoreRegion")->click();
         check(p, "checkBoxDisplayLUT")->click();
         edit(p, "lineEditImageWidth")->setText("640");
       },
       "--imagePrefix shot --renderEngine \"Regular engine\" --verbose \"No information printed\" --displayRGB 0 "
       "--displayLUT true --imageWidth 640 --region \"0 0 64 64\" --regionNone --showProgress \"Do not display "
       "progress\" --imageFormat png",
       false},
  };
  for (const Case& c : cases) {
    // A new page for each case, so that no choice carries over to the next.
    DialogJobApp_Vray page(nullptr, nullptr);
    fillRequired(page);
    // Calling an empty std::function throws, hence the test for the untouched case.
    if (c.set) c.set(&page);
    hlvContainerPtr job = vrayJob();
    // A bit is set beforehand to show that the page adds its mark without wiping the others. With
    // a GPU engine 0x100 becomes 0x80100, so 0x80000 is what was added. With the other engines it
    // stays 0x100.
    hlvContainerSet(job.get(), CLOUD_JOB_FLAGS, 0x100u);
    ASSERT_TRUE(page.FillJobContainer(job.get())) << c.name;
    EXPECT_EQ(c.line, commandFrom(job.get(), "--imagePrefix")) << c.name;
    EXPECT_EQ(c.gpu ? 0x80100u : 0x100u, hlvContainerInternalGetUint(job.get(), CLOUD_JOB_FLAGS)) << c.name;
  }
  DialogJobApp_Vray paths(nullptr, nullptr);
  fillRequired(paths);
  edit(&paths, "lineEditRTMaxPaths")->setText(" 12 ");
  hlvContainerPtr job = vrayJob();
  ASSERT_TRUE(paths.FillJobContainer(job.get()));
  EXPECT_EQ("12", optionText(job.get(), VRAY_JOB_RT_MAX_PATHS));
  // The whole line is searched for the digits, so no other value in it, such as a frame or a
  // folder name, may contain "12".
  EXPECT_EQ(std::string::npos, commandFrom(job.get(), "zqv").find("12"));

  // A "<default>" prefix in any case passes the check and emits nothing.
  for (const char* prefix : {"<default>", "<DEFAULT>"}) {
    // The prefix counts as filled and is stored just as it was typed, capitals included. Only the
    // command line leaves it out.
    DialogJobApp_Vray page(nullptr, nullptr);
    fillRequired(page, prefix);
    hlvContainerPtr defaulted = vrayJob();
    ASSERT_TRUE(page.FillJobContainer(defaulted.get())) << prefix;
    EXPECT_EQ(prefix, optionText(defaulted.get(), VRAY_JOB_IMAGE_PREFIX));
    EXPECT_EQ(std::string::npos, commandFrom(defaulted.get(), "zqv").find("--imagePrefix")) << prefix;
  }
}

TEST_F(VrayPageTest, RefusalsAndFrameNumbers) {
  DialogJobApp_Vray page(nullptr, nullptr);
  // All required fields but the prefix are filled, so the refusal can name no other field.
  fillRequired(page, "");
  hlvContainerPtr job = vrayJob();
  EXPECT_FALSE(page.FillJobContainer(job.get()));
  EXPECT_EQ("Job submit|Field: \"Image Prefix\" is blank.", refusal());
  EXPECT_FALSE(hlvContainerIsSet(job.get(), CLOUD_JOB_SCENE_FILE)) << "nothing written before the checks pass";
  edit(&page, "lineEditImagePrefix")->setText("shot");
  edit(&page, "lineEditFrameList")->setText("1-3");
  // A frame list locks the step field. The test can still clear it from code, which a user could
  // not do by typing.
  EXPECT_FALSE(edit(&page, "lineEditStepFrame")->isEnabled());
  edit(&page, "lineEditStepFrame")->clear();
  EXPECT_FALSE(page.FillJobContainer(job.get()));
  EXPECT_EQ("Job submit|Field: \"Step frame\" is blank.", refusal()) << "a locked step is still required";

  // "-" passes the blank check as 0; a negative step is no step.
  edit(&page, "lineEditStartFrame")->setText("-");
  // Both odd entries end as 0 in the record, by different ways: "-" has no digits to read, while
  // -3 is a number but not a usable step.
  edit(&page, "lineEditStepFrame")->setText("-3");
  ASSERT_TRUE(page.FillJobContainer(job.get())) << refusal();
  EXPECT_EQ(0u, hlvContainerInternalGetUint(job.get(), CLOUD_JOB_START_FRAME));
  EXPECT_EQ(0u, hlvContainerInternalGetUint(job.get(), CLOUD_JOB_STEP_FRAME));
  // The list is stored next to the start and step frames and does not replace them.
  EXPECT_EQ("1-3", std::string(hlvContainerGetText(job.get(), CLOUD_JOB_FRAME_LIST)));
  // Emptying the list must give the step field back.
  edit(&page, "lineEditFrameList")->clear();
  EXPECT_TRUE(edit(&page, "lineEditStepFrame")->isEnabled());
}

TEST_F(VrayPageTest, ARecordReadBack) {
  hlvContainerPtr job = vrayJob();
  {
    // The block destroys this page before the next one is built, so the second page can know these
    // choices only from the job.
    DialogJobApp_Vray page(nullptr, nullptr);
    fillRequired(page);
    combo(&page, "comboBoxEngine")->setCurrentText("GPU RT CUDA Engine");
    // This item is stored without its leading space. Read back, "warnings and informational"
    // equals no entry of the list, and the box falls to its first one.
    combo(&page, "comboBoxVerbose")->setCurrentIndex(4);
    combo(&page, "comboBoxImageFormat")->setCurrentText("exr");
    combo(&page, "comboBoxShowProgress")->setCurrentText("always");
    edit(&page, "lineEditRTNoise")->setText("0.01");
    check(&page, "checkBoxDisplayAspect")->click();
    // A negative frame has to survive a field that is read as unsigned: -5 seen as an unsigned
    // 32-bit number is 4294967291, and the cast to int32_t below turns it back into -5.
    edit(&page, "lineEditStartFrame")->setText("-5");
    ASSERT_TRUE(page.FillJobContainer(job.get()));
  }
  // Set before the page is built. The folder then takes the place of the one in the record, and
  // its field is locked.
  g_downloadClientOutputFolder = "/farm/downloads";
  DialogJobApp_Vray page(job.get(), nullptr);
  page.show();
  saveScreenshot(&page, "vray_page_restored");
  EXPECT_EQ("GPU RT CUDA Engine", combo(&page, "comboBoxEngine")->currentText());
  EXPECT_EQ("exr", combo(&page, "comboBoxImageFormat")->currentText());
  EXPECT_EQ("always", combo(&page, "comboBoxShowProgress")->currentText());
  EXPECT_EQ(0, combo(&page, "comboBoxVerbose")->currentIndex()) << "the trimmed text matches no item";
  EXPECT_EQ("0.01", edit(&page, "lineEditRTNoise")->text());
  EXPECT_TRUE(check(&page, "checkBoxDisplayAspect")->isChecked());
  EXPECT_FALSE(check(&page, "checkBoxDisplayLUT")->isChecked());
  EXPECT_EQ("-5", edit(&page, "lineEditStartFrame")->text());
  EXPECT_EQ("/farm/downloads", edit(&page, "lineEditOutputDir")->text());
  EXPECT_FALSE(edit(&page, "lineEditOutputDir")->isEnabled());
  // The lock covers the text field alone, and the browse button beside it stays usable.
  EXPECT_TRUE(page.findChild<QPushButton*>("pushButtonBrowseOutput")->isEnabled());
  // An empty job is filled this time, so the values checked come from the reopened page and not
  // from the first record. The download folder is written out although its field is locked.
  hlvContainerPtr again = vrayJob();
  ASSERT_TRUE(page.FillJobContainer(again.get()));
  EXPECT_EQ(-5, static_cast<int32_t>(hlvContainerInternalGetUint(again.get(), CLOUD_JOB_START_FRAME)));
  EXPECT_EQ("/farm/downloads", std::string(hlvContainerGetText(again.get(), CLOUD_JOB_USER_OUTPUT_DIR)));
}

TEST_F(VrayPageTest, TheSubmissionDialogSendsAVrayJobWithItsLine) {
  hlvContainerPtr saved = savedJob("VT-VRAY");
  hlvContainerSet(saved.get(), CLOUD_JOB_TEMPLATE_ID, 18u);
  hlvContainerSet(saved.get(), CLOUD_JOB_APPLICATION_PROFILE, "VRAY");
  hlvContainerPtr options(zqvCloudVrayJobCreate());
  // Only the prefix and the engine are set by the test. The verbosity, the sRGB value, the
  // progress and the format in the expected line are the ones a new page also shows.
  hlvContainerSet(options.get(), VRAY_JOB_IMAGE_PREFIX, "shot");
  hlvContainerSet(options.get(), VRAY_JOB_RENDER_ENGINE, "GPU RT OpenCL Engine");
  hlvContainerBinarySetCon(saved.get(), CLOUD_JOB_TEMPLATE_OPTIONS, options.get());

  DialogJobSubmit* dialog = opener.open(saved.get(), {"VRAY:V-Ray Standalone"});
  // Null here would mean that the dialog chose a page of another class for this job.
  ASSERT_NE(nullptr, qobject_cast<DialogJobApp_Vray*>(dialog->page()));
  saveScreenshot(dialog, "vray_page_in_dialog");
  clickAndSettle(dialog, "pushButtonSubmit", 1);
  std::vector<hlvContainerPtr> jobs = submittedJobs();
  ASSERT_EQ(1u, jobs.size()) << boxTexts().join("\n").toStdString();
  const std::string line = hlvContainerGetText(jobs[0].get(), CLOUD_JOB_RENDER_COMMAND);
  EXPECT_EQ(0u, line.find("zqv --submit --template VRay ")) << line;
  // The page's options close the line, so any text added after the image format fails this check.
  EXPECT_TRUE(
      line.ends_with(" --imagePrefix shot --renderEngine \"GPU RT OpenCL Engine\" --verbose \"No information "
                     "printed\" --displayRGB 0 --showProgress \"Do not display progress\" --imageFormat png"))
      << line;
  // The engine came from the saved record and nobody touched the page, yet the submitted job must
  // carry the GPU mark.
  EXPECT_TRUE(hlvContainerIsFlagSet2(jobs[0].get(), CLOUD_JOB_FLAGS, VRAY_JOB_FLAG_GPU));
}
