#include "kestrin/pages/dialog_job_app_modo.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QSlider>
#include <QVBoxLayout>
#include <string>

#include "cloudapi/apps/modo.h"
#include "kestrin/pages/page_form.h"
#include "tarvelon-ui/common/text_helpers.h"
#include "tarvelon-ui/common/widget_helpers.h"

namespace {

constexpr int kMinTiles = 2, kMaxTiles = 50;
const QString kDefault = "<default>";
const QString kTurntableOff = "Disabled";

}  // namespace

struct DialogJobApp_Modo::Form {
  QCheckBox *checkBoxTileRenderingEnabled, *checkBoxTileRenderingAuto;
  QLineEdit *lineEditImagePrefix, *lineEditCamera, *lineEditRenderOutputs, *lineEditRenderPasses, *lineEditWidth,
      *lineEditHeight, *lineEditTurntableFrames, *lineEditTurntableFPS;
  QComboBox *comboBoxImageFormat, *comboBoxImageSize, *comboBoxTurntableType;
  QSlider *horizontalSliderNumRows, *horizontalSliderNumCols;
  QLabel *labelFrameList, *labelRows, *labelNumRows, *labelCols, *labelNumCols, *labelTrWidth, *labelTrHeight;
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
  ui.comboBoxTurntableType->addItems({kTurntableOff, "Orbiting Camera", "Spinning Geometry"});
  jobPageFillChoices(ui.comboBoxImageFormat, zqvCloudModoOptionList(0), QString(), kDefault);
  jobPageFillChoices(ui.comboBoxImageSize, zqvCloudModoOptionList(2), kDefault, kDefault);

  jobPageLoad(fields_, job);
  if (job) {
    if (hlvContainerPtr options = jobPageOptions(job)) showOptions(options.get());
    sliderChanged(0);
  }
  jobPageConnect(this, fields_);
  for (QCheckBox* box : {ui.checkBoxTileRenderingAuto, ui.checkBoxTileRenderingEnabled})
    connect(box, &QCheckBox::clicked, this, &DialogJobApp_Modo::checkboxClicked);
  for (QSlider* slider : {ui.horizontalSliderNumRows, ui.horizontalSliderNumCols})
    connect(slider, &QSlider::valueChanged, this, &DialogJobApp_Modo::sliderChanged);
  connect(ui.comboBoxTurntableType, qOverload<int>(&QComboBox::currentIndexChanged), this,
          &DialogJobApp_Modo::turnTableTypeChange);
  checkboxClicked();
  jobPageApplyFixedOutput(fields_);
}

DialogJobApp_Modo::~DialogJobApp_Modo() = default;

void DialogJobApp_Modo::buildForm() {
  setObjectName("DialogJobApp_Modo");
  setWindowTitle("Dialog");
  resize(642, 791);
  Form& ui = *form_;
  auto* layout = new QVBoxLayout(this);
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

  const PageTileWidgets tileBoxes = pageTileBoxes();
  ui.checkBoxTileRenderingEnabled = tileBoxes.enabled;
  ui.checkBoxTileRenderingAuto = tileBoxes.automatic;
  ui.horizontalSliderNumRows = pageSlider("horizontalSliderNumRows", kMinTiles, kMaxTiles);
  ui.horizontalSliderNumCols = pageSlider("horizontalSliderNumCols", kMinTiles, kMaxTiles);
  ui.labelNumRows = pageValueLabel("labelNumRows");
  ui.labelNumCols = pageValueLabel("labelNumCols");
  ui.lineEditWidth = pageLineEdit("lineEditWidth");
  ui.lineEditHeight = pageLineEdit("lineEditHeight");
  QGroupBox* tiles = pageFormGroup(layout, "Tile Rendering:",
                                   {{"", ui.checkBoxTileRenderingEnabled, ui.checkBoxTileRenderingAuto},
                                    {"Rows:", ui.horizontalSliderNumRows, ui.labelNumRows, "labelRows"},
                                    {"Cols:", ui.horizontalSliderNumCols, ui.labelNumCols, "labelCols"},
                                    {"Image Width:", ui.lineEditWidth, nullptr, "labelTrWidth"},
                                    {"Image Height:", ui.lineEditHeight, nullptr, "labelTrHeight"}});
  ui.labelRows = tiles->findChild<QLabel*>("labelRows");
  ui.labelCols = tiles->findChild<QLabel*>("labelCols");
  ui.labelTrWidth = tiles->findChild<QLabel*>("labelTrWidth");
  ui.labelTrHeight = tiles->findChild<QLabel*>("labelTrHeight");

  ui.comboBoxTurntableType = uiNamedWidget<QComboBox>("comboBoxTurntableType");
  ui.lineEditTurntableFrames = pageLineEdit("lineEditTurntableFrames");
  ui.lineEditTurntableFPS = pageLineEdit("lineEditTurntableFPS");
  pageFormGroup(layout, "Render Turntable",
                {{"Type:", ui.comboBoxTurntableType},
                 {"Num Frames:", ui.lineEditTurntableFrames},
                 {"FPS:", ui.lineEditTurntableFPS}});

  pageOptionsGroup(layout, "Additional Modo command line renderer options:", fields_);
  layout->addStretch();
  QMetaObject::connectSlotsByName(this);
}

// The record's texts that widgets show as they are.
JobPageOptionRows DialogJobApp_Modo::optionRows() const {
  const Form& ui = *form_;
  return {{MODO_JOB_IMAGE_PREFIX, ui.lineEditImagePrefix},
          {MODO_JOB_IMAGE_FORMAT, ui.comboBoxImageFormat},
          {MODO_JOB_IMAGE_SIZE, ui.comboBoxImageSize},
          {MODO_JOB_CAMERA, ui.lineEditCamera},
          {MODO_JOB_RENDER_PASSES, ui.lineEditRenderPasses},
          {MODO_JOB_RENDER_OUTPUTS, ui.lineEditRenderOutputs},
          {MODO_JOB_IMAGE_WIDTH, ui.lineEditWidth},
          {MODO_JOB_IMAGE_HEIGHT, ui.lineEditHeight},
          {MODO_JOB_TILE_REQUEST, ui.checkBoxTileRenderingEnabled},
          {MODO_JOB_TURNTABLE_TYPE, ui.comboBoxTurntableType},
          {MODO_JOB_TURNTABLE_FRAMES, ui.lineEditTurntableFrames},
          {MODO_JOB_TURNTABLE_FPS, ui.lineEditTurntableFPS}};
}

// Before the page's connections: a restored turntable leaves the frame
// fields alone until the user picks another type.
void DialogJobApp_Modo::showOptions(HLV_CONTAINER* options) {
  Form& ui = *form_;
  jobPageShowOptions(options, optionRows());
  ui.checkBoxTileRenderingAuto->setChecked(uiContainerText(options, MODO_JOB_TILE_AUTO) == "pool");
  // Not a number reads 0; the slider keeps the value within its range.
  ui.horizontalSliderNumRows->setValue(static_cast<int>(uiContainerText(options, MODO_JOB_TILE_ROWS).toUInt()));
  ui.horizontalSliderNumCols->setValue(static_cast<int>(uiContainerText(options, MODO_JOB_TILE_COLS).toUInt()));
}

void DialogJobApp_Modo::writeOptions(HLV_CONTAINER* options) const {
  const Form& ui = *form_;
  jobPageWriteOptions(options, optionRows());
  hlvContainerSet(options, MODO_JOB_TILE_RENDERER, "modo");
  hlvContainerSet(options, MODO_JOB_TILE_ROWS, std::to_string(ui.horizontalSliderNumRows->value()).c_str());
  hlvContainerSet(options, MODO_JOB_TILE_COLS, std::to_string(ui.horizontalSliderNumCols->value()).c_str());
  // Auto keeps its state while disabled, and is written then too.
  if (ui.checkBoxTileRenderingAuto->isChecked()) hlvContainerSet(options, MODO_JOB_TILE_AUTO, "pool");
}

void DialogJobApp_Modo::checkboxClicked() {
  Form& ui = *form_;
  const bool tiles = ui.checkBoxTileRenderingEnabled->isChecked();
  const bool grid = tiles && !ui.checkBoxTileRenderingAuto->isChecked();
  ui.checkBoxTileRenderingAuto->setEnabled(tiles);
  for (QWidget* w : std::initializer_list<QWidget*>{ui.labelRows, ui.horizontalSliderNumRows, ui.labelNumRows,
                                                    ui.labelCols, ui.horizontalSliderNumCols, ui.labelNumCols})
    w->setEnabled(grid);
  for (QWidget* w : std::initializer_list<QWidget*>{ui.lineEditWidth, ui.labelTrWidth, ui.lineEditHeight,
                                                    ui.labelTrHeight})
    w->setEnabled(tiles);
  ui.labelFrameList->setEnabled(!tiles);
  fields_.frameList->setEnabled(!tiles);
  if (tiles) fields_.frameList->clear();
}

void DialogJobApp_Modo::sliderChanged(int) {
  form_->labelNumRows->setText(QString::number(form_->horizontalSliderNumRows->value()));
  form_->labelNumCols->setText(QString::number(form_->horizontalSliderNumCols->value()));
}

void DialogJobApp_Modo::turnTableTypeChange(int) {
  const bool turntable = form_->comboBoxTurntableType->currentText().trimmed() != kTurntableOff;
  for (QLineEdit* field : {fields_.startFrame, fields_.endFrame, fields_.stepFrame}) {
    if (turntable) field->setText("1");
    field->setEnabled(!turntable);
  }
}

void DialogJobApp_Modo::on_pushButtonBrowseProject_clicked() { jobPageBrowseProject(fields_); }

void DialogJobApp_Modo::on_pushButtonBrowseSceneFile_clicked() { jobPageBrowseScene(fields_); }

void DialogJobApp_Modo::on_pushButtonBrowseOutput_clicked() { jobPageBrowseOutput(fields_); }

void DialogJobApp_Modo::disableStartEndStepButtons(QString) { jobPageEnableFrameFields(fields_); }

void DialogJobApp_Modo::sceneFileChange(QString scene) { emit sceneFileChange(jobPageProject(fields_), scene); }

bool DialogJobApp_Modo::FillJobContainer(HLV_CONTAINER* job) {
  if (!job) return false;
  Form& ui = *form_;
  if (ui.checkBoxTileRenderingEnabled->isChecked()) {
    // A tile job renders the tiles' own size, never a listed one.
    jobPageSelectText(ui.comboBoxImageSize, kDefault);
    const JobPageTiles tiles{ui.lineEditWidth->text().trimmed().toUInt(), ui.lineEditHeight->text().trimmed().toUInt(),
                             true, static_cast<uint32_t>(ui.horizontalSliderNumRows->value()),
                             static_cast<uint32_t>(ui.horizontalSliderNumCols->value())};
    if (!jobPageCheckTiles(fields_, tiles)) return false;
  }
  if (!jobPageRequireCommon(fields_) || !jobPageRequire(this, {{ui.lineEditImagePrefix->text(), "Image Prefix"}}))
    return false;
  jobPageWrite(fields_, job);
  jobPageStoreOptions(job, zqvCloudModoJobCreate, [this](HLV_CONTAINER* options) { writeOptions(options); });
  return true;
}
