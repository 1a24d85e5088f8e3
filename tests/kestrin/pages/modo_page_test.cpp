// The Modo job page: its defaults, the tile and turntable widgets, its
// command lines, the tile checks before the required fields, a record read
// back, and a job through the submission dialog.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "cloudapi/apps/modo.h"
#include "halvex/container/container.h"
#include "kestrin/pages/dialog_job_app_modo.h"
#include "kestrin/shell/session/shell_values.h"
#include "kestrin/submission/dialog_job_submit.h"
#include "tarvelon/layouts/cloud_job.h"
#include "tests/kestrin/pages/page_test_helpers.h"
#include "tests/kestrin/submission/submission_fixture.h"
#include "tests/support/qt/screenshot.h"

namespace {

// Drives the Modo page through its named widgets and checks what FillJobContainer writes into a
// job, largely by comparing the command line that commandFrom returns. Pages built on a null job
// start from the defaults; the restore test hands a filled job to a second page, and the last test
// lets DialogJobSubmit create the page and send the job. Refusals arrive as message boxes
// collected in seen. The fixed output folder is global state shared by the tests, so TearDown
// resets it.
class ModoPageTest : public SubmissionTest {
 protected:
  // g_fixedOutputFolder outlives a test. ARecordRebuildsThePage sets it to "/fixed", which would
  // override and disable the output field of pages built later. Clearing it here also covers a
  // test that stopped early at an ASSERT.
  void TearDown() override {
    g_fixedOutputFolder.clear();
    SubmissionTest::TearDown();
  }
  // Returns a fresh job owned by the caller. Tests take a new one per fill, so options left by an
  // earlier fill cannot pass for new ones. The id 22 goes with the "--template Modo" head that the
  // golden lines check.
  hlvContainerPtr modoJob() {
    hlvContainerPtr job(tarvelonContainerCloudJob());
    hlvContainerSet(job.get(), CLOUD_JOB_TEMPLATE_ID, 22u);
    return job;
  }
};

// Start marker given to commandFrom: the golden lines begin with this text, so they pin the page's
// own options, while the "zqv --submit" head is checked separately.
constexpr char kOwnRows[] = "--dynSliceTime 0";
// Widgets that need tiling on and Auto off: ticking Auto disables the grid again.
const char* const kGrid[] = {"labelRows", "horizontalSliderNumRows", "labelNumRows",
                             "labelCols", "horizontalSliderNumCols", "labelNumCols"};
// Unlike the grid, these follow the tiling box alone and stay enabled under Auto.
const char* const kTileSize[] = {"lineEditWidth", "labelTrWidth", "lineEditHeight", "labelTrHeight"};
// Choosing a turntable type sets these three back to "1" and disables them.
const char* const kFrameFields[] = {"lineEditStartFrame", "lineEditEndFrame", "lineEditStepFrame"};

// A 40 by 25 tile job of a 1920 by 1080 image.
void setTiles(QWidget* page, int rows = 40, int cols = 25) {
  // click() toggles, so call this helper once on a page whose tiling box is still clear; a second
  // call would switch tiling off again.
  check(page, "checkBoxTileRenderingEnabled")->click();
  slider(page, "horizontalSliderNumRows")->setValue(rows);
  slider(page, "horizontalSliderNumCols")->setValue(cols);
  edit(page, "lineEditWidth")->setText("1920");
  edit(page, "lineEditHeight")->setText("1080");
}

}  // namespace

TEST_F(ModoPageTest, ANewPage) {
  DialogJobApp_Modo page(nullptr, nullptr);
  page.show();
  saveScreenshot(&page, "modo_page_new");
  QComboBox* formats = combo(&page, "comboBoxImageFormat");
  EXPECT_EQ(26, formats->count()) << "the list's trailing comma makes no item";
  EXPECT_EQ("png", formats->currentText());
  // Index 25 is the last of the 26 items, so the list ends in a real format and not in an empty
  // entry.
  EXPECT_EQ("tif16Big", formats->itemText(25));
  EXPECT_EQ(51, combo(&page, "comboBoxImageSize")->count());
  EXPECT_EQ("<default>", combo(&page, "comboBoxImageSize")->currentText());
  EXPECT_EQ(QStringList({"Disabled", "Orbiting Camera", "Spinning Geometry"}),
            items(combo(&page, "comboBoxTurntableType")));
  for (const char* name : kFrameFields) EXPECT_EQ("1", edit(&page, name)->text()) << name;
  for (const char* name : {"horizontalSliderNumRows", "horizontalSliderNumCols"}) {
    // QSlider clamps to this range, so a grid set through the widgets lies between 2 by 2 and 50
    // by 50.
    EXPECT_EQ(2, slider(&page, name)->minimum());
    EXPECT_EQ(50, slider(&page, name)->maximum());
    EXPECT_EQ(2, slider(&page, name)->value());
  }
  // The label shows a dash although the slider already stands at 2; the number appears once tiling
  // is in use.
  EXPECT_EQ("-", label(&page, "labelNumRows")->text());
  EXPECT_FALSE(check(&page, "checkBoxTileRenderingEnabled")->isChecked());
  EXPECT_TRUE(edit(&page, "lineEditFrameList")->isEnabled());
  // One widget from each group: the Auto box, the grid and the tile size.
  for (const char* name : {"checkBoxTileRenderingAuto", "horizontalSliderNumRows", "lineEditWidth"})
    EXPECT_FALSE(widget(&page, name)->isEnabled()) << name;
}

TEST_F(ModoPageTest, TileBoxesAndTheTurntable) {
  DialogJobApp_Modo page(nullptr, nullptr);
  // Text is entered first so that the click can be seen to clear it as well as disable the field.
  edit(&page, "lineEditFrameList")->setText("1-5");
  check(&page, "checkBoxTileRenderingEnabled")->click();
  EXPECT_EQ("", edit(&page, "lineEditFrameList")->text());
  EXPECT_FALSE(edit(&page, "lineEditFrameList")->isEnabled());
  EXPECT_FALSE(label(&page, "labelFrameList")->isEnabled());
  EXPECT_TRUE(check(&page, "checkBoxTileRenderingAuto")->isEnabled());
  for (const char* name : kGrid) EXPECT_TRUE(widget(&page, name)->isEnabled()) << name;
  for (const char* name : kTileSize) EXPECT_TRUE(widget(&page, name)->isEnabled()) << name;
  // Only the columns move, yet both labels must show numbers afterwards: 7 for the moved slider
  // and 2 for the untouched one, in place of the dash.
  slider(&page, "horizontalSliderNumCols")->setValue(7);
  EXPECT_EQ("7", label(&page, "labelNumCols")->text());
  EXPECT_EQ("2", label(&page, "labelNumRows")->text());

  check(&page, "checkBoxTileRenderingAuto")->click();
  for (const char* name : kGrid) EXPECT_FALSE(widget(&page, name)->isEnabled()) << name;
  for (const char* name : kTileSize) EXPECT_TRUE(widget(&page, name)->isEnabled()) << name;
  // Tiling goes off while Auto is still ticked, the state whose command line GoldenLines pins
  // under "Auto left checked".
  check(&page, "checkBoxTileRenderingEnabled")->click();
  EXPECT_TRUE(edit(&page, "lineEditFrameList")->isEnabled());
  EXPECT_FALSE(check(&page, "checkBoxTileRenderingAuto")->isEnabled());
  EXPECT_TRUE(check(&page, "checkBoxTileRenderingAuto")->isChecked()) << "Auto keeps its state while disabled";

  // Values other than 1 make the reset by the turntable visible.
  edit(&page, "lineEditStartFrame")->setText("5");
  edit(&page, "lineEditEndFrame")->setText("10");
  edit(&page, "lineEditStepFrame")->setText("2");
  combo(&page, "comboBoxTurntableType")->setCurrentText("Orbiting Camera");
  for (const char* name : kFrameFields) {
    EXPECT_EQ("1", edit(&page, name)->text()) << name;
    EXPECT_FALSE(edit(&page, name)->isEnabled()) << name;
  }
  // Going back to "Disabled" unlocks the fields but does not bring back 5, 10 and 2; they stay at
  // "1".
  combo(&page, "comboBoxTurntableType")->setCurrentText("Disabled");
  for (const char* name : kFrameFields) {
    EXPECT_EQ("1", edit(&page, name)->text()) << name;
    EXPECT_TRUE(edit(&page, name)->isEnabled()) << name;
  }
}

TEST_F(ModoPageTest, GoldenLines) {
  struct Case {
    const char* name;
    const char* prefix;
    // Runs after fillRequired, so it can change what that filled in. A nullptr in the table gives
    // an empty function, which the loop skips.
    std::function<void(QWidget*)> set;
    // Compared as a whole, so option order, quoting and the runs of two or three spaces all count.
    const char* line;
  } cases[] = {
      {"plain exr", "shot", [](QWidget* p) { combo(p, "comboBoxImageFormat")->setCurrentText("exr"); },
       "--dynSliceTime 0 --imagePrefix \"shot\"   --tileImagePrefix shot --imageFormat exr --tileRenderer modo "
       "--tileRows 2 --tileCols 2 --turnTableType Disabled"},
      {"a 40x25 tile job keeps the mask inside one pair of quotes and drops the listed size", "my shot",
       [](QWidget* p) {
         // A listed size is chosen before the tile size is typed. With tiling on, the line carries
         // --imageWidth and --imageHeight and no --imageSize.
         combo(p, "comboBoxImageSize")->setCurrentText("HDTV (1920 x 1080)");
         // 40 times 25 is 1000 tiles, exactly the most the page accepts. Tiling also adds
         // $(REG_MASK) to --imagePrefix, inside the quotes, while --tileImagePrefix keeps the
         // plain name.
         setTiles(p);
       },
       "--dynSliceTime 0 --imagePrefix \"my shot$(REG_MASK)\"   --tileImagePrefix \"my shot\" --imageFormat png "
       "--imageWidth 1920 --imageHeight 1080 --tileRequest --tileImageFmtIdx 1  --tileMode grid  --tileRegions all "
       "--tileRemove --tileRenderer modo --tileRows 40 --tileCols 25 --turnTableType Disabled"},
      {"an orbiting camera with the other fields", "shot",
       [](QWidget* p) {
         // Without tiling the listed size does reach the line, quoted because it holds spaces.
         // "Cam 1" is quoted for the same reason, while p1 and o1 stay bare.
         combo(p, "comboBoxImageSize")->setCurrentText("HDTV (1280 x 720)");
         edit(p, "lineEditCamera")->setText("Cam 1");
         edit(p, "lineEditRenderPasses")->setText("p1");
         edit(p, "lineEditRenderOutputs")->setText("o1");
         combo(p, "comboBoxTurntableType")->setCurrentText("Orbiting Camera");
         edit(p, "lineEditTurntableFrames")->setText("36");
         edit(p, "lineEditTurntableFPS")->setText("24");
       },
       "--dynSliceTime 0 --imagePrefix \"shot\"   --tileImagePrefix shot --imageFormat png --imageSize \"HDTV "
       "(1280 x 720)\" --camera \"Cam 1\" --renderPass p1 --renderSelected o1 --tileRenderer modo --tileRows 2 "
       "--tileCols 2 --turnTableType \"Orbiting Camera\" --turnTableFrames 36 --turnTableFPS 24"},
      {"Auto left checked after tiling was turned off", "shot",
       [](QWidget* p) {
         // A disabled box ignores click(), so tiling has to be on before Auto can be ticked. After
         // the third click --tileRequest is gone, but "--tileAuto pool" stays on the line.
         check(p, "checkBoxTileRenderingEnabled")->click();
         check(p, "checkBoxTileRenderingAuto")->click();
         check(p, "checkBoxTileRenderingEnabled")->click();
       },
       "--dynSliceTime 0 --imagePrefix \"shot\"   --tileImagePrefix shot --imageFormat png --tileRenderer modo "
       "--tileRows 2 --tileCols 2 --tileAuto pool --turnTableType Disabled"},
      {"a prefix holding a quote and a backslash stays one value", "a\"b\\c", nullptr,
       "--dynSliceTime 0 --imagePrefix \"a\\\"b\\\\c\"   --tileImagePrefix a\\\"b\\\\c --imageFormat png "
       "--tileRenderer modo --tileRows 2 --tileCols 2 --turnTableType Disabled"},
  };
  for (const Case& c : cases) {
    // A new page per case keeps one case's toggled boxes and texts out of the next.
    DialogJobApp_Modo page(nullptr, nullptr);
    fillRequired(page, c.prefix);
    if (c.set) c.set(&page);
    hlvContainerPtr job = modoJob();
    ASSERT_TRUE(page.FillJobContainer(job.get())) << c.name;
    EXPECT_EQ(0u, commandFrom(job.get(), "zqv").find("zqv --submit --template Modo ")) << c.name;
    EXPECT_EQ(c.line, commandFrom(job.get(), kOwnRows)) << c.name;
    // Holds for the tiled case too: asking for tiles must not set this job flag.
    EXPECT_FALSE(hlvContainerIsFlagSet2(job.get(), CLOUD_JOB_FLAGS, 0x10000000)) << c.name;
  }
}

// The tile checks come before the required fields; every refusal leaves
// the job without its record.
TEST_F(ModoPageTest, RefusalsInTheirOrder) {
  DialogJobApp_Modo page(nullptr, nullptr);
  // The page starts with several faults at once, and each later step mends just enough to bring up
  // the next refusal. That is what proves the order of the checks.
  check(&page, "checkBoxTileRenderingEnabled")->click();
  // Start and step are still 1, so an end of 2 makes two frames where a tile job may have one.
  edit(&page, "lineEditEndFrame")->setText("2");
  edit(&page, "lineEditWidth")->setText("19x0");
  edit(&page, "lineEditHeight")->setText("1080");
  slider(&page, "horizontalSliderNumRows")->setValue(40);
  // 40 times 26 is 1040 tiles, over the limit of 1000; the step to 25 columns brings it down to
  // exactly 1000, which passes.
  slider(&page, "horizontalSliderNumCols")->setValue(26);
  // The steps run in order on one page and build on each other; the empty first step tries the
  // page as set up above. Frames 1 to 10 by 10 render frame 1 alone, so the frame check counts
  // with the step and then passes.
  const std::pair<std::function<void()>, const char*> steps[] = {
      {[] {}, "Max tile render frames allowed is '1'."},
      {[&] { edit(&page, "lineEditEndFrame")->setText("10"), edit(&page, "lineEditStepFrame")->setText("10"); },
       "Tile resolution not specified."},
      {[&] { edit(&page, "lineEditWidth")->setText("1920"); }, "Max number of tiles  is '1000'"},
      {[&] { slider(&page, "horizontalSliderNumCols")->setValue(25); }, "Field: \"Project directory\" is blank."},
      {[&] { edit(&page, "lineEditProjectDir")->setText("/p"), edit(&page, "lineEditSceneName")->setText("/a.lxo"); },
       "Field: \"Output directory\" is blank."},
      {[&] { edit(&page, "lineEditOutputDir")->setText("/out"); }, "Field: \"Image Prefix\" is blank."},
  };
  for (const auto& [step, refusal] : steps) {
    step();
    // Emptied before each try so that the count of one below means this try raised exactly one
    // box.
    seen.clear();
    hlvContainerPtr job = modoJob();
    EXPECT_FALSE(page.FillJobContainer(job.get())) << refusal;
    ASSERT_EQ(1u, seen.size()) << refusal;
    EXPECT_EQ("Job submit", seen[0].title);
    EXPECT_EQ(refusal, seen[0].text.toStdString());
    EXPECT_FALSE(hlvContainerIsSet(job.get(), CLOUD_JOB_TEMPLATE_OPTIONS)) << refusal;
  }
  edit(&page, "lineEditImagePrefix")->setText("shot");
  hlvContainerPtr job = modoJob();
  ASSERT_TRUE(page.FillJobContainer(job.get()));
  // The option is stored as the text "true", not as a number or a flag.
  EXPECT_EQ("true", optionText(job.get(), MODO_JOB_TILE_REQUEST));
  EXPECT_FALSE(page.FillJobContainer(nullptr));
}

TEST_F(ModoPageTest, ARecordRebuildsThePage) {
  // Declared outside the block because the job has to outlive the page that fills it; the second
  // page is built from it alone.
  hlvContainerPtr job = modoJob();
  {
    DialogJobApp_Modo page(nullptr, nullptr);
    fillRequired(page);
    // Rows and columns differ so that a mix-up of the two would show after the restore.
    setTiles(&page, 6, 7);
    check(&page, "checkBoxTileRenderingAuto")->click();
    edit(&page, "lineEditCamera")->setText("Cam 1");
    combo(&page, "comboBoxImageFormat")->setCurrentText("exr32");
    // Has to come before the frame texts: picking a turntable writes "1" into the start and end
    // fields and would wipe the 5s. setText still works on the disabled fields.
    combo(&page, "comboBoxTurntableType")->setCurrentText("Spinning Geometry");
    // As a job saved elsewhere may hold them.
    edit(&page, "lineEditStartFrame")->setText("5");
    // 5 to 5 is a single frame, as the tile check demands; an end left at another value could make
    // the fill fail.
    edit(&page, "lineEditEndFrame")->setText("5");
    edit(&page, "lineEditTurntableFrames")->setText("12");
    ASSERT_TRUE(page.FillJobContainer(job.get()));
  }
  DialogJobApp_Modo page(job.get(), nullptr);
  page.show();
  saveScreenshot(&page, "modo_page_restored");
  EXPECT_TRUE(check(&page, "checkBoxTileRenderingEnabled")->isChecked());
  EXPECT_TRUE(check(&page, "checkBoxTileRenderingAuto")->isChecked());
  EXPECT_FALSE(edit(&page, "lineEditFrameList")->isEnabled());
  EXPECT_EQ(6, slider(&page, "horizontalSliderNumRows")->value());
  EXPECT_EQ("7", label(&page, "labelNumCols")->text());
  EXPECT_EQ("exr32", combo(&page, "comboBoxImageFormat")->currentText());
  EXPECT_EQ("Cam 1", edit(&page, "lineEditCamera")->text());
  EXPECT_EQ("Spinning Geometry", combo(&page, "comboBoxTurntableType")->currentText());
  EXPECT_EQ("12", edit(&page, "lineEditTurntableFrames")->text());
  // The restored turntable leaves the frame fields as the job had them.
  EXPECT_EQ("5", edit(&page, "lineEditStartFrame")->text());
  // Restoring differs from picking the type by hand, which would lock this field and set it to
  // "1".
  EXPECT_TRUE(edit(&page, "lineEditStartFrame")->isEnabled());
  hlvContainerPtr again = modoJob();
  ASSERT_TRUE(page.FillJobContainer(again.get()));
  // Compares the complete lines, so a value lost on the way back in would show even if no check
  // above names it.
  EXPECT_EQ(commandFrom(job.get(), "zqv"), commandFrom(again.get(), "zqv"));

  // Stored rows beyond the sliders' range or no number; sizes of no list
  // and "<default>"; a fixed output folder wins.
  const struct {
    // Stored as text, so it can hold what the slider cannot: "80" ends at the maximum 50, "abc" at
    // the minimum 2, and "9" is taken as it is.
    const char* rows;
    int slider;
    const char* size;
    // A size missing from the list, such as "1920x1080", falls back to "<default>"; "VGA (640 x
    // 480)" is listed and gets selected.
    const char* shown;
  } stored[] = {{"80", 50, "1920x1080", "<default>"},
                {"abc", 2, "<default>", "<default>"},
                {"9", 9, "VGA (640 x 480)", "VGA (640 x 480)"}};
  // Set before the pages below are built, since their constructor is what applies it over the
  // output directory stored in the job.
  g_fixedOutputFolder = "/fixed";
  for (const auto& s : stored) {
    hlvContainerPtr options(hlvContainerBinaryGetCon(job.get(), CLOUD_JOB_TEMPLATE_OPTIONS));
    hlvContainerSet(options.get(), MODO_JOB_TILE_ROWS, s.rows);
    hlvContainerSet(options.get(), MODO_JOB_IMAGE_SIZE, s.size);
    // The options are a nested container inside the job, so the edited rows and size are written
    // back before the next page reads them.
    hlvContainerBinarySetCon(job.get(), CLOUD_JOB_TEMPLATE_OPTIONS, options.get());
    DialogJobApp_Modo other(job.get(), nullptr);
    EXPECT_EQ(s.slider, slider(&other, "horizontalSliderNumRows")->value()) << s.rows;
    EXPECT_EQ(QString::number(s.slider), label(&other, "labelNumRows")->text()) << s.rows;
    EXPECT_EQ(s.shown, combo(&other, "comboBoxImageSize")->currentText()) << s.size;
    EXPECT_EQ("/fixed", edit(&other, "lineEditOutputDir")->text());
    EXPECT_FALSE(edit(&other, "lineEditOutputDir")->isEnabled());
  }
}

TEST_F(ModoPageTest, TheSubmissionDialogSendsAModoJobWithItsLine) {
  hlvContainerPtr saved = savedJob("VT-MODO");
  hlvContainerSet(saved.get(), CLOUD_JOB_TEMPLATE_ID, 22u);
  hlvContainerSet(saved.get(), CLOUD_JOB_APPLICATION_PROFILE, "MODO");
  // Only three options are filled in. The tile renderer and the 2 by 2 grid expected on the line
  // below come from the page's defaults.
  hlvContainerPtr options(zqvCloudModoJobCreate());
  hlvContainerSet(options.get(), MODO_JOB_IMAGE_PREFIX, "my shot");
  hlvContainerSet(options.get(), MODO_JOB_IMAGE_FORMAT, "exr");
  hlvContainerSet(options.get(), MODO_JOB_TURNTABLE_TYPE, "Orbiting Camera");
  hlvContainerBinarySetCon(saved.get(), CLOUD_JOB_TEMPLATE_OPTIONS, options.get());

  DialogJobSubmit* dialog = opener.open(saved.get(), {"MODO:Luxology Modo"});
  // The dialog picks the page for the job; the cast shows that it chose the Modo one.
  ASSERT_NE(nullptr, qobject_cast<DialogJobApp_Modo*>(dialog->page()));
  clickAndSettle(dialog, "pushButtonSubmit", 1);
  std::vector<hlvContainerPtr> jobs = submittedJobs();
  ASSERT_EQ(1u, jobs.size()) << boxTexts().join("\n").toStdString();
  // Read from the job that was sent, so this is the line the dialog stored and not one rebuilt by
  // commandFrom.
  const std::string line = hlvContainerGetText(jobs[0].get(), CLOUD_JOB_RENDER_COMMAND);
  EXPECT_EQ(0u, line.find("zqv --submit --template Modo ")) << line;
  // Only the head and the tail are pinned; the options between them are left open. The space in
  // "my shot" makes both prefixes quoted.
  EXPECT_TRUE(line.ends_with(" --imagePrefix \"my shot\"   --tileImagePrefix \"my shot\" --imageFormat exr "
                             "--tileRenderer modo --tileRows 2 --tileCols 2 --turnTableType \"Orbiting Camera\""))
      << line;
}
