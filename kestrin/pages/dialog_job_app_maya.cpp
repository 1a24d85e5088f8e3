/*
 * Shows the settings of a Maya render job as a dialog page and turns them back into a job record.
 * The constructor builds the widgets, fills the choice lists, restores a given job and only then
 * connects the signals, so restoring does not set off the handlers; it then runs the handlers for
 * renderer and tiles once by hand. FillJobContainer goes the other way: it checks the entries,
 * then writes the common fields, the synced project and the Maya options. The methods share the
 * widgets in form_, the common fields in fields_ and the project state in server_.
 */
#include "kestrin/pages/dialog_job_app_maya.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPushButton>
#include <QVBoxLayout>

#include "cloudapi/apps/maya.h"
#include "kestrin/pages/page_form.h"
#include "kestrin/pages/tile_grid.h"
#include "kestrin/shell/session/shell_values.h"
#include "tarvelon-ui/common/text_helpers.h"
#include "tarvelon-ui/common/widget_helpers.h"
#include "tarvelon/layouts/cloud_job.h"
#include "tarvelon/names/names.h"

namespace {

constexpr int kApplicationId = 1;
constexpr PageTileOids kTileOids = {MAYA_JOB_TILE_REQUEST, MAYA_JOB_TILE_ROWS, MAYA_JOB_TILE_COLS,
                                    MAYA_JOB_TILE_AUTO};
const QString kDefault = "<default>";

// Renderers the farm assembles tiles with by their own name; "Maya" for
// every other.
constexpr RENDERER_TYPE kTileRenderers[] = {RENDERER_TYPE_MENTALRAY, RENDERER_TYPE_SOFTWARE, RENDERER_TYPE_VRAY,
                                            RENDERER_TYPE_ARNOLD};
// The comparison is exact, so a text outside the list, such as "<default>", falls through to
// Maya's own name.
QString tileRendererOf(const QString& renderer) {
  for (RENDERER_TYPE type : kTileRenderers)
    if (renderer == rendererName(type)) return renderer;
  return rendererName(RENDERER_TYPE_MAYA);
}

// Renderers with GPU rendering: the GPU renderer named, and whether the
// cards per slice go with it.
struct GpuRendererRow {
  // Compared with the trimmed text of the renderer box, so the spelling and case here have to
  // match the list entry.
  const char* renderer;
  GPU_RENDERER gpu;
  bool perSlice;
};
constexpr GpuRendererRow kGpuRenderers[] = {
    {"Redshift", GPU_RENDERER_REDSHIFT, true},
    {"Iray", GPU_RENDERER_IRAY, false},
    {"Arnold", GPU_RENDERER_ARNOLD, false},
};

}  // namespace

// The plain pointers delete nothing and are null until buildForm assigns them, so no other method
// may use the form before that.
struct DialogJobApp_Maya::Form {
  PageTileGrid tiles;
  QCheckBox *checkBoxShowRootProjects, *checkBoxUseGPU;
  QLineEdit *lineEditImagePrefix, *lineEditWidth, *lineEditHeight, *lineEditCamera, *lineEditLayers, *lineEditPasses,
      *lineEditGpuPerSlice;
  QComboBox *comboBoxRenderer, *comboBoxImageFormat, *comboBoxFilenameFormat;
  QGroupBox* groupBoxGPU;
  QLabel *labelProjectDir, *labelFrameList;
  QPushButton* pushButtonBrowseProject;
};

DialogJobApp_Maya::DialogJobApp_Maya(HLV_CONTAINER* job, QWidget* parent)
    : QDialog(parent), form_(std::make_unique<Form>()) {
  // Has to come first: everything below works on widgets that buildForm puts into form_ and
  // fields_.
  buildForm();
  Form& ui = *form_;
  // Keeps the address of fields_, which stays valid because both are members of this dialog. The
  // widgets are copied in as pointers, so this must follow buildForm and precede each
  // serverProject call.
  server_ = {&fields_, ui.checkBoxShowRootProjects, ui.labelProjectDir, ui.pushButtonBrowseProject, kApplicationId};
  jobPagePrepare(fields_);
  jobPageSetPlaceholders(fields_);
  jobPageSetIntegerFields(this, {ui.lineEditWidth, ui.lineEditHeight, ui.lineEditGpuPerSlice});
  ui.lineEditImagePrefix->setPlaceholderText("< Output image naming format >");
  ui.lineEditWidth->setPlaceholderText("< Output image width (defaults to scene settings) >");
  ui.lineEditHeight->setPlaceholderText("< Output image height (defaults to scene settings) >");
  ui.lineEditCamera->setPlaceholderText("< Render camera (defaults to scene settings) >");
  ui.lineEditLayers->setPlaceholderText("< Layers to render >");
  ui.lineEditPasses->setPlaceholderText("< Passes to render >");
  // Zero stands for all cards, as the field's label says. It is the starting value that stays when
  // showOptions does not load another.
  ui.lineEditGpuPerSlice->setText("0");
  // Each number is the key under which zqvCloudMayaOptionList returns the entries for that box.
  // The lists are filled and sorted before the job is restored, so a saved choice is applied to
  // the finished list.
  const std::pair<QComboBox*, int> choices[] = {
      {ui.comboBoxRenderer, 1}, {ui.comboBoxImageFormat, 0}, {ui.comboBoxFilenameFormat, 6}};
  for (const auto& [box, key] : choices) {
    jobPageFillChoices(box, zqvCloudMayaOptionList(key), kDefault, kDefault);
    uiSortComboBox(box);
  }
  // Hiding the group changes only what the user sees: its widgets still exist, and writeOptions
  // still reads them.
  ui.groupBoxGPU->setVisible(g_gpuRenderingAllowed);

  jobPageLoad(fields_, job);
  if (job) {
    // A job without Maya options skips showOptions and keeps the values set above. The pointer
    // holds the options for the length of the call; showOptions only borrows them.
    if (hlvContainerPtr options = jobPageOptions(job)) showOptions(options.get());
    // The tile signals are connected further down, so the value labels have to be brought in line
    // with the restored sliders here.
    pageTileGridShowValues(ui.tiles);
  }
  serverProjectRestore(server_, job);
  jobPageConnect(this, fields_);
  connect(ui.comboBoxRenderer, qOverload<int>(&QComboBox::currentIndexChanged), this,
          &DialogJobApp_Maya::renderIndexChanged);
  pageTileGridConnect(this, ui.tiles);
  // The restored selection raised no signal on this page, so its locks are applied now. A saved
  // Arnold job thus opens with both format boxes on their first entry and disabled.
  renderIndexChanged(ui.comboBoxRenderer->currentIndex());
  checkboxClicked();
  jobPageApplyFixedOutput(fields_);
}

// Defined here because deleting form_ needs the complete type Form, which the header only
// declares.
DialogJobApp_Maya::~DialogJobApp_Maya() = default;

void DialogJobApp_Maya::buildForm() {
  setObjectName("DialogJobApp_Maya");
  setWindowTitle("Dialog");
  resize(643, 827);
  Form& ui = *form_;
  auto* layout = new QVBoxLayout(this);
  ui.checkBoxShowRootProjects = serverProjectBox();
  layout->addWidget(ui.checkBoxShowRootProjects);

  // Fills fields_ with the widgets common to the job pages; the returned labels and button are the
  // ones this page must reach again later.
  const PageCommonForm common = pageCommonGroups(this, layout, fields_);
  ui.labelProjectDir = common.projectLabel;
  ui.pushButtonBrowseProject = common.projectButton;
  ui.labelFrameList = common.frameListLabel;

  ui.comboBoxRenderer = uiNamedWidget<QComboBox>("comboBoxRenderer");
  ui.lineEditImagePrefix = pageLineEdit("lineEditImagePrefix", "Image prefix for frames");
  ui.comboBoxImageFormat = uiNamedWidget<QComboBox>("comboBoxImageFormat");
  ui.comboBoxImageFormat->setToolTip("Rendered image format");
  ui.lineEditWidth = pageLineEdit("lineEditWidth");
  ui.lineEditHeight = pageLineEdit("lineEditHeight");
  ui.lineEditCamera = pageLineEdit("lineEditCamera");
  ui.lineEditLayers = pageLineEdit("lineEditLayers");
  ui.lineEditPasses = pageLineEdit("lineEditPasses");
  ui.comboBoxFilenameFormat = uiNamedWidget<QComboBox>("comboBoxFilenameFormat");
  pageFormGroup(layout, "Additional Settings:",
                {{"Renderer to use:", ui.comboBoxRenderer},
                 {"Image Prefix:", ui.lineEditImagePrefix},
                 {"Image Format:", ui.comboBoxImageFormat},
                 {"Image Width:", ui.lineEditWidth},
                 {"Image Height:", ui.lineEditHeight},
                 {"Camera to use:", ui.lineEditCamera},
                 {"Render Layers:", ui.lineEditLayers},
                 {"Render Passes:", ui.lineEditPasses},
                 {"Filename Format:", ui.comboBoxFilenameFormat}});

  ui.checkBoxUseGPU = uiNamedWidget<QCheckBox>("checkBoxUseGPU", "Use GPU");
  ui.lineEditGpuPerSlice = pageLineEdit("lineEditGpuPerSlice");
  ui.groupBoxGPU = pageFormGroup(layout, "GPU Rendering",
                                 {{"", ui.checkBoxUseGPU}, {"GPU Cards Per Slice (\"0\" = all ):", ui.lineEditGpuPerSlice}});
  ui.groupBoxGPU->setObjectName("groupBoxGPU");

  ui.tiles = pageTileGridGroup(layout);

  pageOptionsGroup(layout, "Additional Maya command line renderer options:", fields_);
  layout->addStretch();
  // Qt pairs slots named on_<object name>_clicked with child widgets that exist at this moment.
  // The call therefore stays at the end, and renaming a button or its slot alone breaks the link
  // without a compile error.
  QMetaObject::connectSlotsByName(this);
}

void DialogJobApp_Maya::showOptions(HLV_CONTAINER* options) {
  Form& ui = *form_;
  jobPageShowOptions(options, {{MAYA_JOB_RENDER_ENGINE, ui.comboBoxRenderer},
                               {MAYA_JOB_IMAGE_FORMAT, ui.comboBoxImageFormat},
                               {MAYA_JOB_FILENAME_FORMAT, ui.comboBoxFilenameFormat},
                               {MAYA_JOB_IMAGE_PREFIX, ui.lineEditImagePrefix},
                               {MAYA_JOB_IMAGE_WIDTH, ui.lineEditWidth},
                               {MAYA_JOB_IMAGE_HEIGHT, ui.lineEditHeight},
                               {MAYA_JOB_CAMERA_NAME, ui.lineEditCamera},
                               {MAYA_JOB_RENDER_LAYERS, ui.lineEditLayers},
                               {MAYA_JOB_RENDER_PASSES, ui.lineEditPasses}});
  pageTileGridShow(ui.tiles, options, kTileOids);
  // Mirrors writeOptions, which stores this field only when the box is checked.
  ui.checkBoxUseGPU->setChecked(hlvContainerIsSet(options, MAYA_JOB_USE_GPU));
  // Without GPU permission the field keeps the constructor's "0", whatever the job holds.
  if (g_gpuRenderingAllowed) ui.lineEditGpuPerSlice->setText(uiContainerText(options, MAYA_JOB_GPU_PER_SLICE));
}

// Besides the rows that showOptions reads, this stores the project folder as working directory and
// derives the tile and GPU renderer names from the chosen renderer.
void DialogJobApp_Maya::writeOptions(HLV_CONTAINER* options) const {
  const Form& ui = *form_;
  jobPageWriteOptions(options, {{MAYA_JOB_RENDER_ENGINE, ui.comboBoxRenderer},
                                {MAYA_JOB_IMAGE_PREFIX, ui.lineEditImagePrefix},
                                {MAYA_JOB_IMAGE_FORMAT, ui.comboBoxImageFormat},
                                {MAYA_JOB_FILENAME_FORMAT, ui.comboBoxFilenameFormat},
                                {MAYA_JOB_IMAGE_WIDTH, ui.lineEditWidth},
                                {MAYA_JOB_IMAGE_HEIGHT, ui.lineEditHeight},
                                {MAYA_JOB_CAMERA_NAME, ui.lineEditCamera},
                                {MAYA_JOB_RENDER_LAYERS, ui.lineEditLayers},
                                {MAYA_JOB_RENDER_PASSES, ui.lineEditPasses},
                                {MAYA_JOB_WORKING_DIR, fields_.projectDir}});
  const QString renderer = ui.comboBoxRenderer->currentText().trimmed();
  // The UTF-8 bytes are a temporary that lives until the end of this statement, so the pointer is
  // good only during the hlvContainerSet call.
  auto set = [options](HLV_CONTAINER_OID oid, const QString& text) {
    hlvContainerSet(options, oid, text.toUtf8().constData());
  };
  set(MAYA_JOB_TILE_RENDERER, tileRendererOf(renderer));
  pageTileGridWrite(ui.tiles, options, kTileOids);
  if (ui.checkBoxUseGPU->isChecked()) set(MAYA_JOB_USE_GPU, "true");
  // At most one row matches. "Redshift" with "2" in the field stores its GPU renderer name and
  // "2"; "Arnold" stores the name alone; "V-Ray" has no row and stores neither.
  for (const GpuRendererRow& row : kGpuRenderers) {
    if (renderer != row.renderer) continue;
    set(MAYA_JOB_GPU_RENDERER, gpuRendererName(row.gpu));
    if (row.perSlice) set(MAYA_JOB_GPU_PER_SLICE, ui.lineEditGpuPerSlice->text().trimmed());
  }
}

// Goes by the text, not the index, since sorting decides the positions. It also runs once from the
// constructor.
void DialogJobApp_Maya::renderIndexChanged(int) {
  Form& ui = *form_;
  const QString renderer = ui.comboBoxRenderer->currentText().trimmed();
  // Every run starts from the same state, GPU off and both formats open, so locks left by the
  // previous renderer are lifted before the new ones are set.
  ui.groupBoxGPU->setEnabled(false);
  ui.comboBoxImageFormat->setEnabled(true);
  ui.comboBoxFilenameFormat->setEnabled(true);
  // Disabling alone would leave the earlier choice showing. Index 0 is whichever entry
  // uiSortComboBox put first, and the earlier choice does not come back when the box is unlocked.
  auto clearAndLock = [](QComboBox* box) {
    box->setCurrentIndex(0);
    box->setEnabled(false);
  };
  if (renderer == "Arnold") clearAndLock(ui.comboBoxImageFormat);
  // Traced through these tests, Arnold locks both format boxes and opens the GPU group, while
  // V-Ray locks only the filename format and leaves the GPU group disabled.
  if (renderer == "Arnold" || renderer == "V-Ray" || renderer == "Redshift" || renderer == "3delight")
    clearAndLock(ui.comboBoxFilenameFormat);
  if (renderer == "Redshift" || renderer == "3delight" || renderer == "Arnold") ui.groupBoxGPU->setEnabled(true);
}

// Serves both the click and the constructor's first pass, so it sets the state from the widgets
// rather than toggling it.
void DialogJobApp_Maya::checkboxClicked() { pageTileGridApply(form_->tiles, fields_, form_->labelFrameList); }

void DialogJobApp_Maya::sliderChanged(int) { pageTileGridShowValues(form_->tiles); }

void DialogJobApp_Maya::on_checkBoxShowRootProjects_clicked() { serverProjectShowState(server_); }

void DialogJobApp_Maya::on_pushButtonBrowseProject_clicked() { serverProjectBrowseProject(server_); }

void DialogJobApp_Maya::on_pushButtonBrowseOutput_clicked() { serverProjectBrowseOutput(server_); }

void DialogJobApp_Maya::on_pushButtonBrowseSceneFile_clicked() { serverProjectBrowseScene(server_); }

// The new text is ignored; the helper works from fields_ alone.
void DialogJobApp_Maya::disableStartEndStepButtons(QString) { jobPageEnableFrameFields(fields_); }

// The one-argument slot emits the two-argument signal of the same name, adding the project folder,
// so it does not call itself.
void DialogJobApp_Maya::sceneFileChange(QString scene) { emit sceneFileChange(jobPageProject(fields_), scene); }

// All checks come before the first write, so a false return leaves the job as it was.
bool DialogJobApp_Maya::FillJobContainer(HLV_CONTAINER* job) {
  if (!job) return false;
  const Form& ui = *form_;
  // Size and grid are checked only for a tile job; otherwise width and height may stay blank and
  // the scene's settings apply.
  if (ui.tiles.enabled->isChecked() &&
      !jobPageCheckTiles(fields_, pageTileGridChecks(ui.tiles, ui.lineEditWidth, ui.lineEditHeight)))
    return false;
  if (!jobPageRequireCommon(fields_) || !jobPageRequire(this, {{ui.lineEditImagePrefix->text(), "Image Prefix"}}))
    return false;
  jobPageWrite(fields_, job);
  serverProjectWrite(server_, job);
  jobPageStoreOptions(job, zqvCloudMayaJobCreate, [this](HLV_CONTAINER* options) { writeOptions(options); });
  return true;
}
