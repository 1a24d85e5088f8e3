/*
 * Builds a job submission page, fills it from a job's container and writes the user's answers back
 * into one. The constructor creates the widgets, sets defaults and choice lists, loads the job
 * over them, connects the signals and then runs the enabling slots once by hand. FillJobContainer
 * goes the other way: it checks the form first, then writes the common fields, the server project
 * and the page's own options. form_, fields_ and server_ point into the same set of widgets, so
 * buildForm has to run before anything reads them.
 */
#include "kestrin/pages/dialog_job_app_3dsmax.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include "cloudapi/apps/max3ds.h"
#include "kestrin/pages/page_form.h"
#include "kestrin/pages/working_path.h"
#include "kestrin/shell/session/shell_values.h"
#include "kestrin/shell/window/file_pickers.h"
#include "tarvelon-ui/common/text_helpers.h"
#include "tarvelon-ui/common/widget_helpers.h"
#include "tarvelon/names/names.h"

namespace {

constexpr int kApplicationId = 3;
// Range handed to the tile row slider.
constexpr int kMinRows = 2, kMaxRows = 999;
// An index into the verbosity box, not a level. The two agree because the constructor adds the
// levels 0 to 5 in order, so index 4 shows "4".
constexpr int kDefaultVerbose = 4;
constexpr uint32_t kPerSliceRenderer = GPU_RENDERER_REDSHIFT;  // the one renderer with cards per slice
// Selected by its text in the format and size boxes, so the spelling has to match the list entry.
// FillJobContainer also puts the size box back to it for tile jobs.
const QString kDefault = "<default>";

}  // namespace

// Borrowed pointers only: the widgets belong to the dialog through Qt's parent tree, and
// destroying the form deletes none of them. make_unique zeroes the pointers, so they are null
// until buildForm sets them.
struct DialogJobApp_3DSMAX::Form {
  QCheckBox *checkBoxShowRootProjects, *checkBoxGamma, *checkBoxContinueOnError, *checkBoxIsMaxwellJob,
      *checkBoxUseGPU, *checkBoxTileRenderingEnabled, *checkBoxTileRenderingAuto;
  QLineEdit *lineEditWorkingPath, *lineEditImagePrefix, *lineEditCamera, *lineEditImageWidth, *lineEditImageHeight,
      *lineEditGpuPerSlice;
  QComboBox *comboBoxImageFormat, *comboBoxImageSize, *comboBoxVerboseLogging, *comboBoxGPURenderer;
  QGroupBox* groupBoxGPU;
  QSlider* horizontalSliderNumRows;
  QLabel *labelProjectDir, *labelFrameList, *labelRows, *labelNumRows, *labelGPURenderer, *labelGpuPerSlice;
  QPushButton* pushButtonBrowseProject;
};

DialogJobApp_3DSMAX::DialogJobApp_3DSMAX(HLV_CONTAINER* job, QWidget* parent)
    : QDialog(parent), form_(std::make_unique<Form>()) {
  buildForm();
  Form& ui = *form_;
  // Copies widget pointers that buildForm has just set and keeps the address of fields_, so it
  // cannot be filled earlier.
  server_ = {&fields_, ui.checkBoxShowRootProjects, ui.labelProjectDir, ui.pushButtonBrowseProject, kApplicationId};
  jobPagePrepare(fields_);
  jobPageSetPlaceholders(fields_);
  jobPageSetIntegerFields(this, {ui.lineEditImageWidth, ui.lineEditImageHeight});
  ui.lineEditWorkingPath->setPlaceholderText(" < 3dsmax working directory >");
  ui.lineEditImagePrefix->setPlaceholderText("< Output image naming format >");
  ui.lineEditCamera->setPlaceholderText("< Render camera (defaults to scene settings) >");
  ui.lineEditImageWidth->setPlaceholderText("< Output image width (defaults to scene settings) >");
  ui.lineEditImageHeight->setPlaceholderText("< Output image height (defaults to scene settings) >");
  for (int level = 0; level <= 5; ++level) ui.comboBoxVerboseLogging->addItem(QString::number(level));
  ui.comboBoxVerboseLogging->setCurrentIndex(kDefaultVerbose);
  ui.checkBoxGamma->setChecked(true);
  ui.checkBoxContinueOnError->setChecked(true);
  // Filled, sorted, then selected: sorting moves the entries, so the default is chosen by text and
  // only once the order is final.
  jobPageFillChoices(ui.comboBoxImageFormat, zqvCloud3DSMAXOptionList(0));
  uiSortComboBox(ui.comboBoxImageFormat);
  jobPageSelectText(ui.comboBoxImageFormat, kDefault);
  jobPageFillChoices(ui.comboBoxImageSize, zqvCloud3DSMAXOptionList(2), kDefault, kDefault);
  // The group is hidden, not left out. Its widgets exist either way, so the code below and
  // writeOptions can use them without a null check.
  ui.groupBoxGPU->setVisible(g_gpuRenderingAllowed);
  // The renderer's number travels as item data because the sort by name below breaks any link
  // between index and renderer. gpuChanged reads that data. The loop relies on the values from
  // Redshift to V-Ray being consecutive.
  for (uint32_t renderer = GPU_RENDERER_REDSHIFT; renderer <= GPU_RENDERER_VRAY; ++renderer)
    ui.comboBoxGPURenderer->addItem(gpuRendererName(static_cast<GPU_RENDERER>(renderer)), renderer);
  uiSortComboBox(ui.comboBoxGPURenderer);

  // The job's values go over the defaults set above. A job without options keeps those defaults
  // for the page's own fields.
  jobPageLoad(fields_, job);
  if (hlvContainerPtr options = jobPageOptions(job)) showOptions(options.get());
  // The slider is not connected yet, so the row count set by showOptions has not reached the
  // label. The argument is ignored.
  if (job) rowChanged(0);
  serverProjectRestore(server_, job);
  connect(ui.horizontalSliderNumRows, &QSlider::valueChanged, this, &DialogJobApp_3DSMAX::rowChanged);
  jobPageConnect(this, fields_);
  // clicked fires for the user's clicks but not for setChecked, so loading a job never runs
  // checkboxClicked by itself; the direct call below makes up for that.
  for (QCheckBox* box : {ui.checkBoxTileRenderingAuto, ui.checkBoxTileRenderingEnabled, ui.checkBoxUseGPU})
    connect(box, &QCheckBox::clicked, this, &DialogJobApp_3DSMAX::checkboxClicked);
  connect(ui.comboBoxGPURenderer, &QComboBox::currentTextChanged, this, &DialogJobApp_3DSMAX::gpuChanged);
  // Brings the enabled states in line with the loaded values. For a job loaded with tile rendering
  // on, this also empties the frame list.
  checkboxClicked();
  gpuChanged(QString());
  jobPageApplyFixedOutput(fields_);
}

// Defined here because unique_ptr needs the complete Form to delete it, and the header only
// declares that type.
DialogJobApp_3DSMAX::~DialogJobApp_3DSMAX() = default;

// Creates the widgets and stores their pointers in form_ and fields_; values and choices are left
// to the constructor. The object names are part of the behaviour: slots and labels are found
// through them.
void DialogJobApp_3DSMAX::buildForm() {
  setObjectName("DialogJobApp_3DSMAX");
  setWindowTitle("Dialog");
  resize(640, 784);
  Form& ui = *form_;
  auto* layout = new QVBoxLayout(this);
  ui.checkBoxShowRootProjects = serverProjectBox();
  layout->addWidget(ui.checkBoxShowRootProjects);

  ui.lineEditWorkingPath = pageLineEdit("lineEditWorkingPath");
  // Builds the groups shared by the job pages with the working path row added, and hands back the
  // labels and button that this page has to enable or pass to server_.
  const PageCommonForm common = pageCommonGroups(
      this, layout, fields_,
      {{"Working Path:", ui.lineEditWorkingPath, pageBrowseButton("pushButtonBrowseWorkingPath")}});
  ui.labelProjectDir = common.projectLabel;
  ui.pushButtonBrowseProject = common.projectButton;
  ui.labelFrameList = common.frameListLabel;

  ui.comboBoxImageFormat = uiNamedWidget<QComboBox>("comboBoxImageFormat");
  ui.comboBoxImageFormat->setToolTip("Rendered image format");
  ui.comboBoxImageSize = uiNamedWidget<QComboBox>("comboBoxImageSize");
  ui.comboBoxImageSize->setToolTip("Rendered image resolution");
  ui.lineEditImagePrefix = pageLineEdit("lineEditImagePrefix", "Image prefix for frames");
  ui.lineEditCamera = pageLineEdit("lineEditCamera");
  ui.checkBoxGamma = uiNamedWidget<QCheckBox>("checkBoxGamma", "Gamma Correction");
  ui.checkBoxContinueOnError = uiNamedWidget<QCheckBox>("checkBoxContinueOnError", "Continue on error");
  ui.comboBoxVerboseLogging = uiNamedWidget<QComboBox>("comboBoxVerboseLogging");
  ui.lineEditImageWidth = pageLineEdit("lineEditImageWidth");
  ui.lineEditImageHeight = pageLineEdit("lineEditImageHeight");
  ui.checkBoxIsMaxwellJob = uiNamedWidget<QCheckBox>("checkBoxIsMaxwellJob", "Maxwell render");
  pageFormGroup(layout, "Additional Settings:",
                {{"Image Format:", ui.comboBoxImageFormat},
                 {"Image Size:", ui.comboBoxImageSize},
                 {"Image Prefix:", ui.lineEditImagePrefix},
                 {"Camera:", ui.lineEditCamera},
                 {"", ui.checkBoxGamma, ui.checkBoxContinueOnError},
                 {"Verbose logging:", ui.comboBoxVerboseLogging},
                 {"Image Width:", ui.lineEditImageWidth},
                 {"Image Height:", ui.lineEditImageHeight},
                 {"", ui.checkBoxIsMaxwellJob}});

  ui.checkBoxUseGPU = uiNamedWidget<QCheckBox>("checkBoxUseGPU", "Enabled");
  ui.comboBoxGPURenderer = uiNamedWidget<QComboBox>("comboBoxGPURenderer");
  ui.lineEditGpuPerSlice = pageLineEdit("lineEditGpuPerSlice");
  ui.lineEditGpuPerSlice->setAlignment(Qt::AlignCenter);
  ui.groupBoxGPU = pageFormGroup(layout, "GPU Rendering",
                                 {{"", ui.checkBoxUseGPU},
                                  {"Renderer:", ui.comboBoxGPURenderer, nullptr, "labelGPURenderer"},
                                  {"GPU Cards Per Slice (\"0\" = all ):", ui.lineEditGpuPerSlice, nullptr,
                                   "labelGpuPerSlice"}});
  ui.groupBoxGPU->setObjectName("groupBoxGPU");
  // pageFormGroup creates the row labels itself, so they are fetched by the name given in the row.
  // The two spellings must stay equal: findChild returns null for an unknown name, and
  // checkboxClicked and gpuChanged use the labels unchecked.
  ui.labelGPURenderer = ui.groupBoxGPU->findChild<QLabel*>("labelGPURenderer");
  ui.labelGpuPerSlice = ui.groupBoxGPU->findChild<QLabel*>("labelGpuPerSlice");

  const PageTileWidgets tileBoxes = pageTileBoxes();
  ui.checkBoxTileRenderingEnabled = tileBoxes.enabled;
  ui.checkBoxTileRenderingAuto = tileBoxes.automatic;
  ui.horizontalSliderNumRows = pageSlider("horizontalSliderNumRows", kMinRows, kMaxRows);
  ui.labelNumRows = pageValueLabel("labelNumRows");
  QGroupBox* tiles = pageFormGroup(layout, "Tile Rendering:",
                                   {{"", ui.checkBoxTileRenderingEnabled, ui.checkBoxTileRenderingAuto},
                                    {"Num Rows:", ui.horizontalSliderNumRows, ui.labelNumRows, "labelRows"}});
  ui.labelRows = tiles->findChild<QLabel*>("labelRows");

  pageOptionsGroup(layout, "Additional 3DSMAX command line renderer options:", fields_);
  layout->addStretch();
  // Connects the slots named on_<object name>_clicked to the children with those names. It sees
  // only widgets that already exist, so it stays last; renaming a button or its slot breaks the
  // link without a compile error.
  QMetaObject::connectSlotsByName(this);
}

// Puts a job's stored options into the widgets. The table covers the options that map directly to
// one widget; those below need a conversion or a condition.
void DialogJobApp_3DSMAX::showOptions(HLV_CONTAINER* options) {
  Form& ui = *form_;
  jobPageShowOptions(options, {{MAX3DS_JOB_WORKING_PATH, ui.lineEditWorkingPath},
                               {MAX3DS_JOB_IMAGE_PREFIX, ui.lineEditImagePrefix},
                               {MAX3DS_JOB_CAMERA, ui.lineEditCamera},
                               {MAX3DS_JOB_IMAGE_WIDTH, ui.lineEditImageWidth},
                               {MAX3DS_JOB_IMAGE_HEIGHT, ui.lineEditImageHeight},
                               {MAX3DS_JOB_IMAGE_FORMAT, ui.comboBoxImageFormat},
                               {MAX3DS_JOB_IMAGE_SIZE, ui.comboBoxImageSize},
                               {MAX3DS_JOB_VERBOSE_LEVEL, ui.comboBoxVerboseLogging},
                               {MAX3DS_JOB_GPU_RENDERER, ui.comboBoxGPURenderer},
                               {MAX3DS_JOB_GAMMA_CORRECTION, ui.checkBoxGamma},
                               {MAX3DS_JOB_CONTINUE_ON_ERROR, ui.checkBoxContinueOnError},
                               {MAX3DS_JOB_TILE_SUBMIT, ui.checkBoxTileRenderingEnabled}});
  // These two switches are stored as words, not flags. Any other text, or none, leaves the box
  // unticked, so the words must match those in writeOptions.
  ui.checkBoxIsMaxwellJob->setChecked(uiContainerText(options, MAX3DS_JOB_MAXWELL) == "maxwell");
  ui.checkBoxTileRenderingAuto->setChecked(uiContainerText(options, MAX3DS_JOB_TILE_AUTO) == "pool");
  // toUInt yields 0 for missing or non-numeric text: "12" sets 12, "abc" asks for 0. The slider
  // then bounds the value to its own range.
  ui.horizontalSliderNumRows->setValue(
      static_cast<int>(uiContainerText(options, MAX3DS_JOB_TILE_ROWS).trimmed().toUInt()));
  // Where GPU rendering is not allowed, the job's GPU switch is not taken over. The box stays as
  // built, out of the user's sight in the hidden group.
  if (!g_gpuRenderingAllowed) return;
  ui.checkBoxUseGPU->setChecked(hlvContainerIsSet(options, MAX3DS_JOB_USE_GPU));
  ui.lineEditGpuPerSlice->setText(uiContainerText(options, MAX3DS_JOB_GPU_PER_SLICE));
}

// The counterpart of showOptions, run by jobPageStoreOptions on the options container. An option
// added to one table has to be added to the other, or it is lost when a job is reopened.
void DialogJobApp_3DSMAX::writeOptions(HLV_CONTAINER* options) const {
  const Form& ui = *form_;
  jobPageWriteOptions(options, {{MAX3DS_JOB_IMAGE_PREFIX, ui.lineEditImagePrefix},
                                {MAX3DS_JOB_IMAGE_FORMAT, ui.comboBoxImageFormat},
                                {MAX3DS_JOB_IMAGE_SIZE, ui.comboBoxImageSize},
                                {MAX3DS_JOB_CAMERA, ui.lineEditCamera},
                                {MAX3DS_JOB_GAMMA_CORRECTION, ui.checkBoxGamma},
                                {MAX3DS_JOB_CONTINUE_ON_ERROR, ui.checkBoxContinueOnError},
                                {MAX3DS_JOB_WORKING_PATH, ui.lineEditWorkingPath},
                                {MAX3DS_JOB_VERBOSE_LEVEL, ui.comboBoxVerboseLogging},
                                {MAX3DS_JOB_IMAGE_WIDTH, ui.lineEditImageWidth},
                                {MAX3DS_JOB_IMAGE_HEIGHT, ui.lineEditImageHeight},
                                {MAX3DS_JOB_TILE_SUBMIT, ui.checkBoxTileRenderingEnabled},
                                {MAX3DS_JOB_GPU_RENDERER, ui.comboBoxGPURenderer},
                                {MAX3DS_JOB_USE_GPU, ui.checkBoxUseGPU}});
  // The renderer name and the row count are written for every job, whether or not tile rendering
  // is ticked.
  hlvContainerSet(options, MAX3DS_JOB_TILE_RENDERER, rendererName(RENDERER_TYPE_3DSMAX));
  hlvContainerSet(options, MAX3DS_JOB_TILE_ROWS, std::to_string(ui.horizontalSliderNumRows->value()).c_str());
  // Written only when ticked: the missing word is what showOptions reads as off.
  if (ui.checkBoxTileRenderingAuto->isChecked()) hlvContainerSet(options, MAX3DS_JOB_TILE_AUTO, "pool");
  if (ui.checkBoxIsMaxwellJob->isChecked()) hlvContainerSet(options, MAX3DS_JOB_MAXWELL, "maxwell");
  if (ui.checkBoxUseGPU->isChecked())
    hlvContainerSet(options, MAX3DS_JOB_GPU_PER_SLICE, ui.lineEditGpuPerSlice->text().trimmed().toUtf8().constData());
}

// Reads the slider instead of the argument, so the constructor can call it with any number.
void DialogJobApp_3DSMAX::rowChanged(int) {
  form_->labelNumRows->setText(QString::number(form_->horizontalSliderNumRows->value()));
}

// Derives the enabled states from the three boxes. With tiles and automatic both ticked, the
// automatic box stays usable while the row slider and its labels are greyed. With tiles off, both
// the automatic box and the rows are greyed, whatever the automatic box holds.
void DialogJobApp_3DSMAX::checkboxClicked() {
  Form& ui = *form_;
  const bool tiles = ui.checkBoxTileRenderingEnabled->isChecked();
  const bool rows = tiles && !ui.checkBoxTileRenderingAuto->isChecked();
  const bool gpu = ui.checkBoxUseGPU->isChecked();
  ui.checkBoxTileRenderingAuto->setEnabled(tiles);
  for (QWidget* w : std::initializer_list<QWidget*>{ui.labelRows, ui.horizontalSliderNumRows, ui.labelNumRows})
    w->setEnabled(rows);
  ui.labelGPURenderer->setEnabled(gpu);
  ui.comboBoxGPURenderer->setEnabled(gpu);
  ui.labelFrameList->setEnabled(!tiles);
  fields_.frameList->setEnabled(!tiles);
  // Tile rendering and a frame list exclude each other. The text is dropped, not kept aside:
  // unticking tiles enables an empty field.
  if (tiles) fields_.frameList->clear();
}

// Judges by the current item's data, not by the text passed in, which is why the constructor can
// call it with an empty string.
void DialogJobApp_3DSMAX::gpuChanged(QString) {
  const bool perSlice = form_->comboBoxGPURenderer->currentData().toUInt() == kPerSliceRenderer;
  form_->labelGpuPerSlice->setVisible(perSlice);
  form_->lineEditGpuPerSlice->setVisible(perSlice);
}

// Uses only the last folder name of the choice and looks for it within the project. Choosing
// "/work/shots/" searches for "shots"; cleanPath drops the trailing slash, without which fileName
// would be empty. When nothing is found, the field keeps its text.
void DialogJobApp_3DSMAX::on_pushButtonBrowseWorkingPath_clicked() {
  const QString chosen = shellPickFolder(this, "Select folder", fields_.projectDir->text());
  if (chosen.isEmpty()) return;
  const QString project = QDir(jobPageProject(fields_)).absolutePath();
  const std::string found =
      pageFindWorkingPath(project.toStdString(), QFileInfo(QDir::cleanPath(chosen)).fileName().toStdString());
  if (!found.empty()) form_->lineEditWorkingPath->setText(QString::fromStdString(found));
}

void DialogJobApp_3DSMAX::on_checkBoxShowRootProjects_clicked() { serverProjectShowState(server_); }

void DialogJobApp_3DSMAX::on_pushButtonBrowseProject_clicked() { serverProjectBrowseProject(server_); }

void DialogJobApp_3DSMAX::on_pushButtonBrowseOutput_clicked() { serverProjectBrowseOutput(server_); }

void DialogJobApp_3DSMAX::on_pushButtonBrowseSceneFile_clicked() { serverProjectBrowseScene(server_); }

void DialogJobApp_3DSMAX::disableStartEndStepButtons(QString) { jobPageEnableFrameFields(fields_); }

// The slot and the signal share a name and differ in their parameters: the one-argument slot emits
// the two-argument signal, adding the project folder.
void DialogJobApp_3DSMAX::sceneFileChange(QString scene) { emit sceneFileChange(jobPageProject(fields_), scene); }

// Returns false for a null job or a failed check, and in those cases the job has not been touched,
// since the writes come after the last check.
bool DialogJobApp_3DSMAX::FillJobContainer(HLV_CONTAINER* job) {
  if (!job) return false;
  const Form& ui = *form_;
  if (ui.checkBoxTileRenderingEnabled->isChecked()) {
    // A tile job carries no image size.
    jobPageSelectText(ui.comboBoxImageSize, kDefault);
    // Blank or non-numeric sizes arrive here as 0. The reset above changes the visible box and
    // stays in place even if a check then refuses the form.
    if (!jobPageCheckTiles(fields_, {ui.lineEditImageWidth->text().trimmed().toUInt(),
                                     ui.lineEditImageHeight->text().trimmed().toUInt()}))
      return false;
  }
  // The image prefix is checked only once the common fields have passed.
  if (!jobPageRequireCommon(fields_) || !jobPageRequire(this, {{ui.lineEditImagePrefix->text(), "Image Prefix"}}))
    return false;
  jobPageWrite(fields_, job);
  serverProjectWrite(server_, job);
  jobPageStoreOptions(job, zqvCloud3DSMAXJobCreate, [this](HLV_CONTAINER* options) { writeOptions(options); });
  return true;
}
