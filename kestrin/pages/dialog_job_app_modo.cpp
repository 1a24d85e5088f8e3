/*
 * Shows the settings of a Modo render job as a dialog page and writes them back into a job record.
 * The constructor builds the widgets, fills the lists, restores a given job and then connects the
 * signals; FillJobContainer checks the entries before it stores them. Loading and saving share one
 * table, optionRows, which pairs record fields with widgets, while the tile grid has its own set
 * of fields. Tiles and turntables both act on the frame fields in fields_, through checkboxClicked
 * and turnTableTypeChange.
 */
#include "kestrin/pages/dialog_job_app_modo.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QVBoxLayout>

#include "cloudapi/apps/modo.h"
#include "kestrin/pages/page_form.h"
#include "kestrin/pages/tile_grid.h"
#include "tarvelon-ui/common/text_helpers.h"
#include "tarvelon-ui/common/widget_helpers.h"

namespace {

constexpr PageTileOids kTileOids = {MODO_JOB_TILE_REQUEST, MODO_JOB_TILE_ROWS, MODO_JOB_TILE_COLS,
                                    MODO_JOB_TILE_AUTO};
const QString kDefault = "<default>";
// Both the first list entry and the text turnTableTypeChange compares with, so the two cannot
// drift apart.
const QString kTurntableOff = "Disabled";

}  // namespace

// Plain pointers that buildForm assigns; the other methods rely on it having run.
struct DialogJobApp_Modo::Form {
  PageTileGrid tiles;
  QLineEdit *lineEditImagePrefix, *lineEditCamera, *lineEditRenderOutputs, *lineEditRenderPasses, *lineEditWidth,
      *lineEditHeight, *lineEditTurntableFrames, *lineEditTurntableFPS;
  QComboBox *comboBoxImageFormat, *comboBoxImageSize, *comboBoxTurntableType;
  QLabel *labelFrameList, *labelTrWidth, *labelTrHeight;
};

DialogJobApp_Modo::DialogJobApp_Modo(HLV_CONTAINER* job, QWidget* parent)
    : QDialog(parent), form_(std::make_unique<Form>()) {
  buildForm();
  Form& ui = *form_;
  jobPagePrepare(fields_);
  jobPageSetPlaceholders(fields_);
  jobPageSetIntegerFields(this, {ui.lineEditTurntableFrames, ui.lineEditTurntableFPS});
  ui.lineEditImagePrefix->setPlaceholderText("< Output image naming format >");
  ui.lineEditCamera->setPlaceholderText("< Render camera (defaults to scene settings) >");
  ui.lineEditTurntableFrames->setPlaceholderText("< Num Frames >");
  ui.lineEditTurntableFPS->setPlaceholderText("< Frames Per Second >");
  // Qt selects the first entry added to an empty box, so a new page starts with the turntable off.
  ui.comboBoxTurntableType->addItems({kTurntableOff, "Orbiting Camera", "Spinning Geometry"});
  jobPageFillChoices(ui.comboBoxImageFormat, zqvCloudModoOptionList(0), QString(), kDefault);
  jobPageFillChoices(ui.comboBoxImageSize, zqvCloudModoOptionList(2), kDefault, kDefault);

  jobPageLoad(fields_, job);
  if (job) {
    // Options may be absent even when there is a job; the page then keeps its starting values.
    if (hlvContainerPtr options = jobPageOptions(job)) showOptions(options.get());
    // Done by hand because the tile signals are not connected yet.
    pageTileGridShowValues(ui.tiles);
  }
  jobPageConnect(this, fields_);
  pageTileGridConnect(this, ui.tiles);
  connect(ui.comboBoxTurntableType, qOverload<int>(&QComboBox::currentIndexChanged), this,
          &DialogJobApp_Modo::turnTableTypeChange);
  // Brings the tile widgets in line with the restored check box, which raised no click.
  checkboxClicked();
  jobPageApplyFixedOutput(fields_);
}

// Placed where Form is complete, as the unique_ptr needs to delete it.
DialogJobApp_Modo::~DialogJobApp_Modo() = default;

void DialogJobApp_Modo::buildForm() {
  setObjectName("DialogJobApp_Modo");
  setWindowTitle("Dialog");
  resize(642, 791);
  Form& ui = *form_;
  auto* layout = new QVBoxLayout(this);
  // Only the frame list label is kept, for checkboxClicked. The project label and button are not
  // needed, since this page has no synced project to switch them for.
  ui.labelFrameList = pageCommonGroups(this, layout, fields_).frameListLabel;

  ui.lineEditImagePrefix = pageLineEdit("lineEditImagePrefix", "Image prefix for frames");
  ui.comboBoxImageFormat = uiNamedWidget<QComboBox>("comboBoxImageFormat");
  ui.comboBoxImageFormat->setToolTip("Rendered image format");
  ui.comboBoxImageSize = uiNamedWidget<QComboBox>("comboBoxImageSize");
  ui.comboBoxImageSize->setToolTip("Rendered image resolution");
  ui.lineEditCamera = pageLineEdit("lineEditCamera");
  ui.lineEditRenderOutputs = pageLineEdit("lineEditRenderOutputs");
  ui.lineEditRenderPasses = pageLineEdit("lineEditRenderPasses");
  pageFormGroup(layout, "Additional Settings:",
                {{"Image Prefix:", ui.lineEditImagePrefix},
                 {"Image Format:", ui.comboBoxImageFormat},
                 {"Image Size:", ui.comboBoxImageSize},
                 {"Camera:", ui.lineEditCamera},
                 {"Render Outputs:", ui.lineEditRenderOutputs},
                 {"Render Passes:", ui.lineEditRenderPasses}});

  ui.lineEditWidth = pageLineEdit("lineEditWidth");
  ui.lineEditHeight = pageLineEdit("lineEditHeight");
  // Width and height sit in the tile group because they apply to tile jobs; other jobs take their
  // size from the Image Size list. The last value of each row is the object name given to its
  // label.
  ui.tiles = pageTileGridGroup(layout, {{"Image Width:", ui.lineEditWidth, nullptr, "labelTrWidth"},
                                        {"Image Height:", ui.lineEditHeight, nullptr, "labelTrHeight"}});
  // Finds the labels by the names given just above. If the names differ, findChild returns null,
  // and checkboxClicked would pass that null on.
  ui.labelTrWidth = findChild<QLabel*>("labelTrWidth");
  ui.labelTrHeight = findChild<QLabel*>("labelTrHeight");

  ui.comboBoxTurntableType = uiNamedWidget<QComboBox>("comboBoxTurntableType");
  ui.lineEditTurntableFrames = pageLineEdit("lineEditTurntableFrames");
  ui.lineEditTurntableFPS = pageLineEdit("lineEditTurntableFPS");
  pageFormGroup(layout, "Render Turntable",
                {{"Type:", ui.comboBoxTurntableType},
                 {"Num Frames:", ui.lineEditTurntableFrames},
                 {"FPS:", ui.lineEditTurntableFPS}});

  pageOptionsGroup(layout, "Additional Modo command line renderer options:", fields_);
  layout->addStretch();
  // Has to follow the creation of the widgets: Qt links the on_..._clicked slots by object name to
  // the children it finds now.
  QMetaObject::connectSlotsByName(this);
}

// The record's texts that widgets show as they are.
JobPageOptionRows DialogJobApp_Modo::optionRows() const {
  const Form& ui = *form_;
  // Used in both directions, so a row added here is restored by showOptions and stored by
  // writeOptions without further changes. The rows hold pointers to the widgets, not their texts,
  // so the values are those at the time of use.
  return {{MODO_JOB_IMAGE_PREFIX, ui.lineEditImagePrefix},
          {MODO_JOB_IMAGE_FORMAT, ui.comboBoxImageFormat},
          {MODO_JOB_IMAGE_SIZE, ui.comboBoxImageSize},
          {MODO_JOB_CAMERA, ui.lineEditCamera},
          {MODO_JOB_RENDER_PASSES, ui.lineEditRenderPasses},
          {MODO_JOB_RENDER_OUTPUTS, ui.lineEditRenderOutputs},
          {MODO_JOB_IMAGE_WIDTH, ui.lineEditWidth},
          {MODO_JOB_IMAGE_HEIGHT, ui.lineEditHeight},
          {MODO_JOB_TURNTABLE_TYPE, ui.comboBoxTurntableType},
          {MODO_JOB_TURNTABLE_FRAMES, ui.lineEditTurntableFrames},
          {MODO_JOB_TURNTABLE_FPS, ui.lineEditTurntableFPS}};
}

// Before the page's connections: a restored turntable leaves the frame
// fields alone until the user picks another type.
void DialogJobApp_Modo::showOptions(HLV_CONTAINER* options) {
  Form& ui = *form_;
  jobPageShowOptions(options, optionRows());
  pageTileGridShow(ui.tiles, options, kTileOids);
}

void DialogJobApp_Modo::writeOptions(HLV_CONTAINER* options) const {
  const Form& ui = *form_;
  jobPageWriteOptions(options, optionRows());
  // A fixed name, written for each job whether or not it uses tiles; it has no widget and so no
  // row in optionRows.
  hlvContainerSet(options, MODO_JOB_TILE_RENDERER, "modo");
  pageTileGridWrite(ui.tiles, options, kTileOids);
}

// Passes the size fields and their labels along with the common fields, so that the tile setting
// can govern them too.
void DialogJobApp_Modo::checkboxClicked() {
  const Form& ui = *form_;
  pageTileGridApply(ui.tiles, fields_, ui.labelFrameList,
                    {ui.lineEditWidth, ui.labelTrWidth, ui.lineEditHeight, ui.labelTrHeight});
}

void DialogJobApp_Modo::sliderChanged(int) { pageTileGridShowValues(form_->tiles); }

void DialogJobApp_Modo::turnTableTypeChange(int) {
  // Every type other than "Disabled" counts as a turntable, so a new type added to the list needs
  // no change here.
  const bool turntable = form_->comboBoxTurntableType->currentText().trimmed() != kTurntableOff;
  // A turntable takes its length from Num Frames, so the scene range is pinned to start 1, end 1,
  // step 1, a single frame. Going back to "Disabled" unlocks the fields but leaves the ones in
  // them; the earlier range, say 10 to 50, is not brought back.
  for (QLineEdit* field : {fields_.startFrame, fields_.endFrame, fields_.stepFrame}) {
    if (turntable) field->setText("1");
    field->setEnabled(!turntable);
  }
}

void DialogJobApp_Modo::on_pushButtonBrowseProject_clicked() { jobPageBrowseProject(fields_); }

void DialogJobApp_Modo::on_pushButtonBrowseSceneFile_clicked() { jobPageBrowseScene(fields_); }

void DialogJobApp_Modo::on_pushButtonBrowseOutput_clicked() { jobPageBrowseOutput(fields_); }

// Ignores the text it is given and lets the helper decide from fields_.
void DialogJobApp_Modo::disableStartEndStepButtons(QString) { jobPageEnableFrameFields(fields_); }

// Forwards to the signal of the same name, which takes the project folder as an extra first
// argument; the differing argument count keeps this from calling itself.
void DialogJobApp_Modo::sceneFileChange(QString scene) { emit sceneFileChange(jobPageProject(fields_), scene); }

// Returns false without having touched the job when an entry fails its check, since writing starts
// only after the last one.
bool DialogJobApp_Modo::FillJobContainer(HLV_CONTAINER* job) {
  if (!job) return false;
  Form& ui = *form_;
  // The size list is reset before anything is stored, because writeOptions reads that box through
  // optionRows. With a listed size chosen and tiles on, the record gets the default entry plus the
  // width and height fields. The box stays reset even if a later check fails.
  if (ui.tiles.enabled->isChecked()) {
    // A tile job renders the tiles' own size, never a listed one.
    jobPageSelectText(ui.comboBoxImageSize, kDefault);
    if (!jobPageCheckTiles(fields_, pageTileGridChecks(ui.tiles, ui.lineEditWidth, ui.lineEditHeight))) return false;
  }
  // Applies to tile and plain jobs alike; the image prefix is the one Modo setting that must be
  // filled in for both.
  if (!jobPageRequireCommon(fields_) || !jobPageRequire(this, {{ui.lineEditImagePrefix->text(), "Image Prefix"}}))
    return false;
  jobPageWrite(fields_, job);
  jobPageStoreOptions(job, zqvCloudModoJobCreate, [this](HLV_CONTAINER* options) { writeOptions(options); });
  return true;
}
