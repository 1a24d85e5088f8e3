#include "kestrin/pages/dialog_job_app_blender.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPushButton>
#include <QVBoxLayout>

#include "cloudapi/apps/blender.h"
#include "kestrin/pages/page_form.h"
#include "kestrin/pages/tile_grid.h"
#include "kestrin/shell/session/shell_values.h"
#include "tarvelon-ui/common/text_helpers.h"
#include "tarvelon-ui/common/widget_helpers.h"

namespace {

constexpr int kApplicationId = 2;
const QString kDefault = "<default>";

// GPU renderers the farm knows by another engine name.
struct GpuEngineRow {
  const char* renderer;
  const char* engine;
};
constexpr GpuEngineRow kGpuEngines[] = {{"eevee", "BLENDER_EEVEE"}, {"ProRender", "RPR"}};

QString gpuEngineOf(const QString& renderer) {
  for (const GpuEngineRow& row : kGpuEngines)
    if (renderer == row.renderer) return row.engine;
  return renderer;
}

constexpr PageTileOids kTileOids = {BLENDER_JOB_TILE_SUBMIT, BLENDER_JOB_TILE_ROWS, BLENDER_JOB_TILE_COLS,
                                    BLENDER_JOB_TILE_AUTO};

void setText(HLV_CONTAINER* options, HLV_CONTAINER_OID oid, const QString& text) {
  hlvContainerSet(options, oid, text.trimmed().toUtf8().constData());
}

}  // namespace

struct DialogJobApp_Blender::Form {
  QCheckBox *checkBoxShowRootProjects, *checkBoxBake, *checkBoxUseGPU;
  QLineEdit *lineEditImagePrefix, *lineEditWidth, *lineEditHeight;
  QComboBox *comboBoxRenderEngine, *comboBoxImageFormat, *comboBoxGPURenderer;
  PageTileGrid tiles;
  QLabel *labelProjectDir, *labelFrameList, *labelTrWidth, *labelTrHeight;
  QPushButton* pushButtonBrowseProject;
};

DialogJobApp_Blender::DialogJobApp_Blender(HLV_CONTAINER* job, QWidget* parent)
    : QDialog(parent), form_(std::make_unique<Form>()) {
  buildForm();
  Form& ui = *form_;
  server_ = {&fields_, ui.checkBoxShowRootProjects, ui.labelProjectDir, ui.pushButtonBrowseProject, kApplicationId};
  jobPagePrepare(fields_);
  jobPageSetPlaceholders(fields_);
  jobPageSetIntegerFields(this, {ui.lineEditWidth, ui.lineEditHeight});
  ui.lineEditImagePrefix->setPlaceholderText("< Output image naming format >");
  ui.lineEditWidth->setPlaceholderText(" < image width pixels > ");
  ui.lineEditHeight->setPlaceholderText(" < image height pixels > ");
  // The format list holds PNG already and gets one more at its end; the
  // first one is the default.
  jobPageFillChoices(ui.comboBoxImageFormat, zqvCloudBlenderOptionList(0), "PNG", "PNG");
  jobPageFillChoices(ui.comboBoxRenderEngine, zqvCloudBlenderOptionList(1), kDefault, kDefault);
  jobPageFillChoices(ui.comboBoxGPURenderer, zqvCloudBlenderOptionList(7));
  ui.checkBoxUseGPU->setEnabled(g_gpuRenderingEnabled);

  jobPageLoad(fields_, job);
  if (hlvContainerPtr options = jobPageOptions(job)) showOptions(options.get());
  // A new page shows "-" until a slider moves.
  if (job) pageTileGridShowValues(ui.tiles);
  serverProjectRestore(server_, job);
  jobPageConnect(this, fields_);
  pageTileGridConnect(this, ui.tiles);
  connect(ui.checkBoxUseGPU, &QCheckBox::clicked, this, &DialogJobApp_Blender::checkboxClicked);
  checkboxClicked();
  jobPageApplyFixedOutput(fields_);
}

DialogJobApp_Blender::~DialogJobApp_Blender() = default;

void DialogJobApp_Blender::buildForm() {
  setObjectName("DialogJobApp_Blender");
  setWindowTitle("Dialog");
  resize(720, 863);
  Form& ui = *form_;
  auto* layout = new QVBoxLayout(this);
  ui.checkBoxShowRootProjects = serverProjectBox();
  layout->addWidget(ui.checkBoxShowRootProjects);

  const PageCommonForm common = pageCommonGroups(this, layout, fields_);
  ui.labelProjectDir = common.projectLabel;
  ui.pushButtonBrowseProject = common.projectButton;
  ui.labelFrameList = common.frameListLabel;

  ui.comboBoxRenderEngine = uiNamedWidget<QComboBox>("comboBoxRenderEngine");
  ui.lineEditImagePrefix = pageLineEdit("lineEditImagePrefix", "Image prefix for frames");
  ui.comboBoxImageFormat = uiNamedWidget<QComboBox>("comboBoxImageFormat");
  ui.comboBoxImageFormat->setToolTip("Rendered image format");
  ui.checkBoxBake = uiNamedWidget<QCheckBox>("checkBoxBake", "Bake job (Only one node will be used for rendering)");
  ui.checkBoxBake->setToolTip("Select if for \"baking\" job submissions.");
  ui.checkBoxUseGPU = uiNamedWidget<QCheckBox>("checkBoxUseGPU", "Use GPU");
  ui.checkBoxUseGPU->setToolTip("Select if CYCLES GPU rendering is to be used.");
  ui.comboBoxGPURenderer = uiNamedWidget<QComboBox>("comboBoxGPURenderer");
  pageFormGroup(layout, "Additional Settings:",
                {{"Render Engine:", ui.comboBoxRenderEngine},
                 {"Image Prefix:", ui.lineEditImagePrefix},
                 {"Image Format:", ui.comboBoxImageFormat},
                 {"", ui.checkBoxBake},
                 {"", pageFormLine({ui.checkBoxUseGPU, ui.comboBoxGPURenderer})}});

  ui.lineEditWidth = pageLineEdit("lineEditWidth");
  ui.lineEditHeight = pageLineEdit("lineEditHeight");
  ui.labelTrHeight = uiNamedWidget<QLabel>("labelTrHeight", "Image Height:");
  for (QLineEdit* size : {ui.lineEditWidth, ui.lineEditHeight}) size->setMinimumWidth(230);
  ui.tiles = pageTileGridGroup(
      layout, {{"Image Width:", pageFormLine({ui.lineEditWidth, ui.labelTrHeight, ui.lineEditHeight}), nullptr,
                "labelTrWidth"}});
  ui.labelTrWidth = findChild<QLabel*>("labelTrWidth");

  pageOptionsGroup(layout, "Additional Blender command line renderer options:", fields_);
  layout->addStretch();
  QMetaObject::connectSlotsByName(this);
}

void DialogJobApp_Blender::showOptions(HLV_CONTAINER* options) {
  Form& ui = *form_;
  jobPageShowOptions(options, {{BLENDER_JOB_IMAGE_PREFIX, ui.lineEditImagePrefix},
                               {BLENDER_JOB_IMAGE_FORMAT, ui.comboBoxImageFormat},
                               {BLENDER_JOB_RENDER_ENGINE, ui.comboBoxRenderEngine},
                               {BLENDER_JOB_GPU_RENDERER, ui.comboBoxGPURenderer},
                               {BLENDER_JOB_IMAGE_WIDTH, ui.lineEditWidth},
                               {BLENDER_JOB_IMAGE_HEIGHT, ui.lineEditHeight}});
  // The sliders keep a stored count within 2 to 50; no number reads 0.
  pageTileGridShow(ui.tiles, options, kTileOids);
  ui.checkBoxBake->setChecked(!uiContainerText(options, BLENDER_JOB_IS_BAKE_JOB).isEmpty());
  ui.checkBoxUseGPU->setChecked(g_gpuRenderingEnabled && !uiContainerText(options, BLENDER_JOB_USE_GPU).isEmpty());
}

void DialogJobApp_Blender::writeOptions(HLV_CONTAINER* options) const {
  const Form& ui = *form_;
  const QString engine = ui.comboBoxRenderEngine->currentText();
  const QString gpuRenderer = ui.comboBoxGPURenderer->currentText().trimmed();
  setText(options, BLENDER_JOB_IMAGE_PREFIX, ui.lineEditImagePrefix->text());
  setText(options, BLENDER_JOB_IMAGE_FORMAT, ui.comboBoxImageFormat->currentText());
  setText(options, BLENDER_JOB_RENDER_ENGINE, engine);
  setText(options, BLENDER_JOB_CPU_RENDERER, engine);
  if (ui.checkBoxBake->isChecked()) hlvContainerSet(options, BLENDER_JOB_IS_BAKE_JOB, "true");
  if (ui.checkBoxUseGPU->isChecked()) {
    hlvContainerSet(options, BLENDER_JOB_USE_GPU, "true");
    setText(options, BLENDER_JOB_RENDER_ENGINE, gpuEngineOf(gpuRenderer));
  }
  hlvContainerSet(options, BLENDER_JOB_TILE_RENDERER, "blender");
  setText(options, BLENDER_JOB_GPU_RENDERER, gpuRenderer);
  pageTileGridWrite(ui.tiles, options, kTileOids);
  if (ui.tiles.enabled->isChecked()) {
    setText(options, BLENDER_JOB_IMAGE_WIDTH, ui.lineEditWidth->text());
    setText(options, BLENDER_JOB_IMAGE_HEIGHT, ui.lineEditHeight->text());
  }
}

void DialogJobApp_Blender::checkboxClicked() {
  Form& ui = *form_;
  const bool gpu = ui.checkBoxUseGPU->isChecked();
  if (gpu) jobPageSelectText(ui.comboBoxRenderEngine, "CYCLES");
  ui.comboBoxRenderEngine->setEnabled(!gpu);
  ui.comboBoxGPURenderer->setEnabled(gpu);
  // A tile job renders the frames of start, end and step.
  pageTileGridApply(ui.tiles, fields_, ui.labelFrameList,
                    {ui.labelTrWidth, ui.lineEditWidth, ui.labelTrHeight, ui.lineEditHeight});
}

void DialogJobApp_Blender::sliderChanged(int) { pageTileGridShowValues(form_->tiles); }

void DialogJobApp_Blender::on_checkBoxShowRootProjects_clicked() { serverProjectShowState(server_); }

void DialogJobApp_Blender::on_pushButtonBrowseProject_clicked() { serverProjectBrowseProject(server_); }

void DialogJobApp_Blender::on_pushButtonBrowseOutput_clicked() { serverProjectBrowseOutput(server_); }

void DialogJobApp_Blender::on_pushButtonBrowseSceneFile_clicked() { serverProjectBrowseScene(server_); }

void DialogJobApp_Blender::disableStartEndStepButtons(QString) { jobPageEnableFrameFields(fields_); }

void DialogJobApp_Blender::sceneFileChange(QString scene) { emit sceneFileChange(jobPageProject(fields_), scene); }

bool DialogJobApp_Blender::FillJobContainer(HLV_CONTAINER* job) {
  if (!job) return false;
  const Form& ui = *form_;
  if (ui.tiles.enabled->isChecked() &&
      !jobPageCheckTiles(fields_, pageTileGridChecks(ui.tiles, ui.lineEditWidth, ui.lineEditHeight)))
    return false;
  if (!jobPageRequireCommon(fields_) || !jobPageRequire(this, {{ui.lineEditImagePrefix->text(), "Image Prefix"}}))
    return false;
  jobPageWrite(fields_, job);
  serverProjectWrite(server_, job);
  jobPageStoreOptions(job, zqvCloudBlenderJobCreate, [this](HLV_CONTAINER* options) { writeOptions(options); });
  return true;
}
