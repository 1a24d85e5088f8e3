/*
 * Lets the user edit a render job's image, quality and render mode settings and stores them in the
 * job container. The constructor builds the form, gives the number fields their kinds, fills the
 * lists, and only then loads the job, so that stored choices meet filled lists. Most options pass
 * through the rows of optionRows() in both directions. The render mode is kept as a number
 * attached to its list entry, and the check boxes are read back by the meaning of their word, so
 * showOptions() treats both separately.
 */
#include "kestrin/pages/dialog_job_app_keyshot.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QMetaObject>
#include <QVBoxLayout>

#include "cloudapi/apps/keyshot.h"
#include "halvex/core/strings.h"
#include "kestrin/pages/page_form.h"
#include "tarvelon-ui/common/text_helpers.h"
#include "tarvelon-ui/common/widget_helpers.h"

namespace {

// One entry of the mode list: the text shown and the number kept in the job.
struct RenderModeRow {
  const char* text;
  int number;
};
// The order here is the order on screen, and the index is not the stored number: "Samples" is
// index 0 but number 2. QComboBox makes the first entry added current, so a page without stored
// options opens on Samples.
constexpr RenderModeRow kRenderModes[] = {{"Samples", 2}, {"Time", 1}, {"Custom", 0}};

// The label says seconds, the record's name minutes: the number goes on as
// typed, and the farm gives it its unit.
constexpr char kMaxTimeLabel[] = "Max Time Rendering (secs):";

}  // namespace

struct DialogJobApp_KeyShot::Form {
  QLineEdit *lineEditImagePrefix, *lineEditImageWidth, *lineEditImageHeight, *lineEditMaxSampleRendering,
      *lineEditMaxTimeRendering, *lineEditPixelBlur, *lineEditGlobalIllum, *lineEditRayBounce, *lineEditAntiAliasing,
      *lineEditDofQuality, *lineEditShadowQuality, *lineEditCausticQuality;
  QComboBox *comboBoxImageFormat, *comboBoxRenderMode;
  QCheckBox *CheckSharpShadows, *checkBoxSharpTextures, *checkBoxGLobalIllumCache;
};

DialogJobApp_KeyShot::DialogJobApp_KeyShot(HLV_CONTAINER* job, QWidget* parent)
    : QDialog(parent), form_(std::make_unique<Form>()) {
  buildForm();
  Form& ui = *form_;
  jobPagePrepare(fields_);
  // Whole-number fields are listed here and fractional ones in the next call; a new numeric
  // setting belongs in one of the two. The image prefix is free text and stands in neither.
  jobPageSetIntegerFields(this, {ui.lineEditImageWidth, ui.lineEditImageHeight, ui.lineEditMaxSampleRendering,
                                 ui.lineEditMaxTimeRendering, ui.lineEditRayBounce, ui.lineEditAntiAliasing});
  jobPageSetRealFields(this, {ui.lineEditPixelBlur, ui.lineEditGlobalIllum, ui.lineEditDofQuality,
                              ui.lineEditShadowQuality, ui.lineEditCausticQuality});
  // The number goes in as the entry's user data, which showOptions() looks up with findData() and
  // FillJobContainer() reads with currentData(). The entries must exist before the job's options
  // are shown.
  for (const RenderModeRow& mode : kRenderModes) ui.comboBoxRenderMode->addItem(mode.text, mode.number);
  jobPageSetPlaceholders(fields_);
  ui.lineEditImagePrefix->setPlaceholderText("< Output image naming format >");
  ui.lineEditImageWidth->setPlaceholderText("< Output image width >");
  ui.lineEditImageHeight->setPlaceholderText("< Output image height >");
  for (QLineEdit* setting : {ui.lineEditMaxSampleRendering, ui.lineEditMaxTimeRendering, ui.lineEditPixelBlur,
                             ui.lineEditGlobalIllum, ui.lineEditRayBounce, ui.lineEditAntiAliasing,
                             ui.lineEditDofQuality, ui.lineEditShadowQuality, ui.lineEditCausticQuality})
    setting->setPlaceholderText("< value > ");
  jobPageFillChoices(ui.comboBoxImageFormat, zqvCloudKeyShotOptionList(0));

  jobPageLoad(fields_, job);
  // Comes after the load, so the step ends up open whatever the load did to the frame fields.
  // disableStartEndStepButtons() keeps the same rule for later edits.
  fields_.stepFrame->setEnabled(true);
  if (hlvContainerPtr options = jobPageOptions(job)) showOptions(options.get());
  jobPageConnect(this, fields_);
  jobPageApplyFixedOutput(fields_);
}

DialogJobApp_KeyShot::~DialogJobApp_KeyShot() = default;

// Creates the widgets and sets every pointer in Form, so it has to run before anything in the
// constructor touches ui.
void DialogJobApp_KeyShot::buildForm() {
  setObjectName("DialogJobApp_KeyShot");
  setWindowTitle("Dialog");
  resize(726, 925);
  Form& ui = *form_;
  auto* layout = new QVBoxLayout(this);
  pageCommonGroups(this, layout, fields_);

  ui.lineEditImagePrefix = pageLineEdit("lineEditImagePrefix", "Image prefix for frames");
  ui.comboBoxImageFormat = uiNamedWidget<QComboBox>("comboBoxImageFormat");
  ui.comboBoxImageFormat->setToolTip("Rendered image format");
  ui.lineEditImageWidth = pageLineEdit("lineEditImageWidth");
  ui.lineEditImageHeight = pageLineEdit("lineEditImageHeight");
  ui.comboBoxRenderMode = uiNamedWidget<QComboBox>("comboBoxRenderMode");
  ui.lineEditMaxSampleRendering = pageLineEdit("lineEditMaxSampleRendering");
  ui.lineEditMaxTimeRendering = pageLineEdit("lineEditMaxTimeRendering");
  ui.lineEditPixelBlur = pageLineEdit("lineEditPixelBlur");
  ui.lineEditGlobalIllum = pageLineEdit("lineEditGlobalIllum");
  ui.lineEditRayBounce = pageLineEdit("lineEditRayBounce");
  ui.lineEditAntiAliasing = pageLineEdit("lineEditAntiAliasing");
  ui.lineEditDofQuality = pageLineEdit("lineEditDofQuality");
  ui.lineEditShadowQuality = pageLineEdit("lineEditShadowQuality");
  ui.lineEditCausticQuality = pageLineEdit("lineEditCausticQuality");
  ui.CheckSharpShadows = uiNamedWidget<QCheckBox>("CheckSharpShadows", "Sharp Shadows");
  ui.checkBoxSharpTextures = uiNamedWidget<QCheckBox>("checkBoxSharpTextures", "Sharp Textures");
  ui.checkBoxGLobalIllumCache = uiNamedWidget<QCheckBox>("checkBoxGLobalIllumCache", "Global Illum Cache");
  QGroupBox* settings = pageFormGroup(layout, "Additional Settings:",
                                      {{"Image Prefix:", ui.lineEditImagePrefix},
                                       {"Image Format:", ui.comboBoxImageFormat},
                                       {"Image Width:", ui.lineEditImageWidth},
                                       {"Image Height:", ui.lineEditImageHeight},
                                       {"RenderMode", ui.comboBoxRenderMode},
                                       {"Max Samples Rendering:", ui.lineEditMaxSampleRendering},
                                       {kMaxTimeLabel, ui.lineEditMaxTimeRendering},
                                       {"Pixel Blur:", ui.lineEditPixelBlur},
                                       {"Global Illuminsation:", ui.lineEditGlobalIllum},
                                       {"Ray Bounces:", ui.lineEditRayBounce},
                                       {"Anti Aliasing:", ui.lineEditAntiAliasing},
                                       {"DOF Quality:", ui.lineEditDofQuality},
                                       {"Shadow Quality:", ui.lineEditShadowQuality},
                                       {"Caustic Quality:", ui.lineEditCausticQuality}});
  // The boxes take the whole width, so that the page fits the dialog.
  auto* grid = static_cast<QGridLayout*>(settings->layout());
  // rowCount() is the index of the first row below the existing ones: with rows 0 to 13 taken it
  // gives 14. The line starts at column 0 and spans one row and two columns, the label's and the
  // field's.
  grid->addWidget(pageFormLine({ui.CheckSharpShadows, ui.checkBoxSharpTextures, ui.checkBoxGLobalIllumCache}),
                  grid->rowCount(), 0, 1, 2);

  pageOptionsGroup(layout, "Additional KeyShot command line renderer options:", fields_);
  layout->addStretch();
  // Has to follow the creation of all named widgets, because it searches the children present at
  // the time of the call.
  QMetaObject::connectSlotsByName(this);
}

// The record's texts; the render mode and the boxes go their own way.
JobPageOptionRows DialogJobApp_KeyShot::optionRows() const {
  // The three boxes are listed so that FillJobContainer() writes them with the rest; on reading,
  // showOptions() sets them once more from their word. The render mode is left out because a row
  // would deal in the entry's text, while the job keeps the number.
  const Form& ui = *form_;
  return {{KEYSHOT_JOB_IMAGE_PREFIX, ui.lineEditImagePrefix},
          {KEYSHOT_JOB_IMAGE_FORMAT, ui.comboBoxImageFormat},
          {KEYSHOT_JOB_IMAGE_WIDTH, ui.lineEditImageWidth},
          {KEYSHOT_JOB_IMAGE_HEIGHT, ui.lineEditImageHeight},
          {KEYSHOT_JOB_MAX_SAMPLES, ui.lineEditMaxSampleRendering},
          {KEYSHOT_JOB_MAX_TIME, ui.lineEditMaxTimeRendering},
          {KEYSHOT_JOB_PIXEL_BLUR, ui.lineEditPixelBlur},
          {KEYSHOT_JOB_GLOBAL_ILLUMINATION, ui.lineEditGlobalIllum},
          {KEYSHOT_JOB_RAY_BOUNCES, ui.lineEditRayBounce},
          {KEYSHOT_JOB_ANTI_ALIASING, ui.lineEditAntiAliasing},
          {KEYSHOT_JOB_DOF_QUALITY, ui.lineEditDofQuality},
          {KEYSHOT_JOB_SHADOW_QUALITY, ui.lineEditShadowQuality},
          {KEYSHOT_JOB_CAUSTICS_QUALITY, ui.lineEditCausticQuality},
          {KEYSHOT_JOB_SHARP_SHADOWS, ui.CheckSharpShadows},
          {KEYSHOT_JOB_SHARPER_TEXTURES, ui.checkBoxSharpTextures},
          {KEYSHOT_JOB_GLOBAL_ILLUMINATION_CACHE, ui.checkBoxGLobalIllumCache}};
}

// The mode by its number (none or not a number: 0, Custom); each box
// ticked by a yes word in any case ("yes", "TRUE", "1" ...).
void DialogJobApp_KeyShot::showOptions(HLV_CONTAINER* options) {
  Form& ui = *form_;
  jobPageShowOptions(options, optionRows());
  // toInt() gives 0 for empty or non-numeric text. A stored "1" finds index 1, Time; an empty text
  // finds number 0 at index 2, Custom; a "7" finds nothing, gives -1 and leaves the current entry
  // alone.
  const int mode = ui.comboBoxRenderMode->findData(uiContainerText(options, KEYSHOT_JOB_RENDER_MODE).toInt());
  if (mode >= 0) ui.comboBoxRenderMode->setCurrentIndex(mode);
  const std::pair<QCheckBox*, HLV_CONTAINER_OID> boxes[] = {
      {ui.CheckSharpShadows, KEYSHOT_JOB_SHARP_SHADOWS},
      {ui.checkBoxSharpTextures, KEYSHOT_JOB_SHARPER_TEXTURES},
      {ui.checkBoxGLobalIllumCache, KEYSHOT_JOB_GLOBAL_ILLUMINATION_CACHE}};
  // Runs after jobPageShowOptions() and so has the last word on the boxes. Only a result of 1
  // ticks one; anything else, a missing option included, unticks it. The temporary from toUtf8()
  // lives until the whole expression ends, so the pointer holds for the call.
  for (const auto& [box, oid] : boxes)
    box->setChecked(hlvParseBool(uiContainerText(options, oid).toUtf8().constData()) == 1);
}

void DialogJobApp_KeyShot::on_pushButtonBrowseProject_clicked() { jobPageBrowseProject(fields_); }

void DialogJobApp_KeyShot::on_pushButtonBrowseOutput_clicked() { jobPageBrowseOutput(fields_); }

void DialogJobApp_KeyShot::on_pushButtonBrowseSceneFile_clicked() { jobPageBrowseScene(fields_); }

void DialogJobApp_KeyShot::disableStartEndStepButtons(QString) {
  // The shared rule runs first and the step is opened after it; in the other order the shared call
  // could lock the step again. The text argument is not used, since the fields themselves are at
  // hand.
  jobPageEnableFrameFields(fields_);
  fields_.stepFrame->setEnabled(true);
}

// KeyShot pages tell nobody of a scene change.
void DialogJobApp_KeyShot::sceneFileChange(QString) {}

// A negative step is no step: it is stored as 0, never as its bit pattern.
bool DialogJobApp_KeyShot::FillJobContainer(HLV_CONTAINER* job) {
  // A null job fails before any field is checked. The conditions are joined by ||, so checking
  // ends at the first one that fails, and nothing is written to the job until all have passed.
  const Form& ui = *form_;
  if (!job || !jobPageRequireCommon(fields_) ||
      !jobPageRequire(this, {{ui.lineEditImagePrefix->text(), "Image Prefix"},
                             {ui.lineEditImageWidth->text(), "Image Width"},
                             {ui.lineEditImageHeight->text(), "Image Height"}}))
    return false;
  jobPageWrite(fields_, job);
  jobPageStoreOptions(job, zqvCloudKeyShotJobCreate, [this](HLV_CONTAINER* options) {
    jobPageWriteOptions(options, optionRows());
    // Takes the number behind the entry, not its index or text: with "Time" selected the job gets
    // "1". With no entry selected currentData() is invalid and toUInt() gives 0, the number of
    // Custom.
    const uint32_t mode = form_->comboBoxRenderMode->currentData().toUInt();
    hlvContainerSet(options, KEYSHOT_JOB_RENDER_MODE, QString::number(mode).toUtf8().constData());
  });
  return true;
}
