/*
 * Edits a render job that may be split among co-operating nodes, and derives the frame range and
 * sampling level of such a job from two sliders. The constructor sets defaults and slider ranges,
 * loads the job, connects the signals and then calls the handlers itself, as values set in code do
 * not reach them. In co-operative mode the node slider N gives the frames 1 to N, and
 * maxwellNodeSampling() turns the merged level and N into the level of one node.
 * FillJobContainer() checks the entries, adjusts the frame fields and writes fields and options to
 * the job.
 */
#include "kestrin/pages/dialog_job_app_maxwell.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QSlider>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "cloudapi/apps/maxwell.h"
#include "kestrin/pages/page_form.h"
#include "kestrin/shell/session/shell_values.h"
#include "tarvelon-ui/common/message_box.h"
#include "tarvelon-ui/common/text_helpers.h"
#include "tarvelon-ui/common/widget_helpers.h"

namespace {

constexpr int kMaxSamplingLevel = 30, kDefaultSamplingLevel = 16;
// Logarithms and exponentials leave tiny errors: a level that should be 2 may come out a hair
// above it, and rounding up would then make it 3.
constexpr double kWholeNumberTolerance = 1e-9;
// The farm grants the node limit; the slider holds at most this many.
constexpr uint32_t kMaxCoopNodeLimit = 1000;

// Trims the text and stores it even when nothing is left, so an empty field is written as an empty
// option.
void setText(HLV_CONTAINER* options, HLV_CONTAINER_OID oid, const QString& text) {
  hlvContainerSet(options, oid, text.trimmed().toUtf8().constData());
}

// Expects a value of 0 or more: the cast would turn -1 into 4294967295. The values passed here
// come from sliders whose range starts at 1.
void setNumber(HLV_CONTAINER* options, HLV_CONTAINER_OID oid, int value) {
  hlvContainerSet(options, oid, QString::number(static_cast<unsigned>(value)).toUtf8().constData());
}

QString unsignedText(int value) { return QString::number(static_cast<unsigned>(value)); }

void setAllEnabled(std::initializer_list<QWidget*> widgets, bool enabled) {
  for (QWidget* w : widgets) w->setEnabled(enabled);
}

}  // namespace

// Treats a sampling level L as 1.5^L - 1 units of work, shares the merged level's work equally
// among the nodes and turns one share back into a level. Merged level 10 on 4 nodes: 1.5^10 - 1 is
// about 56.67, a share is 14.17, and the logarithm of 15.17 to base 1.5 is about 6.71, so the
// slider gets 7 and the label 6. One node gives the merged level back. A node count below 1 counts
// as 1, which avoids a division by zero.
MaxwellNodeSampling maxwellNodeSampling(int merged, int nodes) {
  const double ln15 = std::log(1.5);
  const double perNode = (std::exp(merged * ln15) - 1.0) / std::max(nodes, 1);
  double x = std::log(perNode + 1.0) / ln15;
  if (std::fabs(x - std::round(x)) < kWholeNumberTolerance) x = std::round(x);
  return {static_cast<int>(std::ceil(x)), static_cast<int>(std::trunc(x))};
}

struct DialogJobApp_Maxwell::Form {
  QLineEdit *lineEditImagefilename, *lineEditCamera, *lineEditRenderTime, *lineEditImageSize, *lineEditProxyRes;
  QCheckBox *checkBoxGenerateMXI, *checkBoxSingleFrame, *checkBoxSLEnable, *checkBoxCreateProxy, *checkBoxCoop;
  QSlider *horizontalSliderSamplingLevel, *horizontalSliderCoop, *horizontalSliderMergeSL;
  QLabel *labelSamplingLevel, *labelProxyRes, *labelNodes, *labelNodeValue, *labelMergedSL, *labelMerge;
  QLabel *labelFrameList, *labelFrameListExample, *labelStartFrame, *labelEndFrame, *labelStepFrame;
};

DialogJobApp_Maxwell::DialogJobApp_Maxwell(HLV_CONTAINER* job, QWidget* parent)
    : QDialog(parent), form_(std::make_unique<Form>()) {
  buildForm();
  Form& ui = *form_;
  jobPagePrepare(fields_);
  jobPageSetIntegerFields(this, {ui.lineEditRenderTime});
  for (QLineEdit* size : {ui.lineEditImageSize, ui.lineEditProxyRes}) {
    // Accepts digits, a lower-case x and digits, as in "1920x1080", without spaces. The validator
    // acts on typing; text set from code is not checked by it.
    size->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]+x[0-9]+"), this));
    size->setPlaceholderText("wxh");
  }
  jobPageSetPlaceholders(fields_);
  ui.lineEditCamera->setPlaceholderText("< Render camera (defaults to scene settings) >");
  ui.lineEditRenderTime->setPlaceholderText("< Rendering time (defaults to scene settings) >");
  ui.lineEditImagefilename->setPlaceholderText("< Output image filename (mandatory) >");
  // These two ticks are the defaults of a new job; showOptions() replaces them when the job has
  // options.
  ui.checkBoxSingleFrame->setChecked(true);
  ui.checkBoxGenerateMXI->setChecked(true);

  // Without co-operative nodes granted the slider still holds one and the
  // box stays off.
  const int nodeLimit = static_cast<int>(std::min<uint32_t>(g_coopNodeLimit, kMaxCoopNodeLimit));
  ui.labelNodeValue->setText("1");
  // A granted limit of 5000 gives the range 1 to 1000, and 0 gives 1 to 1. It must be set before
  // showOptions(), which caps the stored node count at the slider's maximum; with the initial
  // range every count would become 1.
  ui.horizontalSliderCoop->setRange(1, std::max(nodeLimit, 1));
  ui.horizontalSliderCoop->setValue(1);
  ui.labelSamplingLevel->setText("1");
  ui.horizontalSliderSamplingLevel->setRange(1, kMaxSamplingLevel);
  ui.horizontalSliderSamplingLevel->setValue(kDefaultSamplingLevel);
  ui.labelMerge->setText("1");
  ui.horizontalSliderMergeSL->setRange(1, kMaxSamplingLevel);
  ui.horizontalSliderMergeSL->setValue(1);

  jobPageLoad(fields_, job);
  if (hlvContainerPtr options = jobPageOptions(job)) showOptions(options.get());
  // Comes after showOptions(), so a tick stored in the job is dropped when no nodes are granted
  // now.
  if (nodeLimit == 0) ui.checkBoxCoop->setChecked(false);
  ui.checkBoxCoop->setEnabled(nodeLimit > 0);

  // Connected by signature because sceneFileChange is both a slot with one argument and a signal
  // with two. Made after the load, so filling in the stored scene does not emit it.
  connect(fields_.sceneName, SIGNAL(textChanged(QString)), this, SLOT(sceneFileChange(QString)));
  // clicked and sliderMoved report what the user does, not setChecked() or setValue() on a slider
  // at rest. The handlers can therefore set each other's widgets without calling one another in a
  // circle.
  connect(ui.checkBoxSingleFrame, &QCheckBox::clicked, this, &DialogJobApp_Maxwell::singleFrame);
  connect(ui.checkBoxCreateProxy, &QCheckBox::clicked, this, &DialogJobApp_Maxwell::proxyClicked);
  connect(ui.checkBoxCoop, &QCheckBox::clicked, this, &DialogJobApp_Maxwell::coopClicked);
  connect(ui.checkBoxSLEnable, &QCheckBox::clicked, this, &DialogJobApp_Maxwell::slEnableClicked);
  connect(ui.horizontalSliderSamplingLevel, &QSlider::sliderMoved, this, &DialogJobApp_Maxwell::samplingLevelChanged);
  connect(ui.horizontalSliderCoop, &QSlider::sliderMoved, this, &DialogJobApp_Maxwell::coopNodesChanged);
  connect(ui.horizontalSliderMergeSL, &QSlider::sliderMoved, this, &DialogJobApp_Maxwell::coopMergeChanged);
  connect(ui.horizontalSliderCoop, &QSlider::sliderReleased, this, &DialogJobApp_Maxwell::sliderReleased);
  connect(ui.horizontalSliderMergeSL, &QSlider::sliderReleased, this, &DialogJobApp_Maxwell::sliderReleased);
  // The parent is known only as a QWidget, so its slot is looked up by name first; without the
  // test, a parent lacking it would cause a failed connection at run time. indexOfSlot() needs the
  // normalised signature, without a space after the comma.
  if (parent && parent->metaObject()->indexOfSlot("setDeliveryMethod(int,bool)") >= 0)
    connect(this, SIGNAL(setDeliveryMethod(int, bool)), parent, SLOT(setDeliveryMethod(int, bool)));

  // The loaded ticks have run no handler, so the dependent fields are brought in line here. For a
  // single frame this also clears the frame list and sets the range to 0.
  singleFrame();
  proxyClicked();
  // For a co-operative job the range and the sampling level are computed anew from the sliders,
  // replacing the loaded ones. For any other job coopClicked() must not run: it would untick the
  // single frame and MXI boxes and write a node range.
  if (ui.checkBoxCoop->isChecked()) {
    coopClicked();
    // The submission dialog fills its delivery methods, and those of the
    // job, after it has built the page: the lock is asked for again then.
    QMetaObject::invokeMethod(
        this, [this] { if (form_->checkBoxCoop->isChecked()) emit setDeliveryMethod(0, false); },
        Qt::QueuedConnection);
  } else
    setNodeControlsEnabled(false);  // the sliders would rewrite the range of a single frame
  // The label was preset to "1", and a value set in code emits no sliderMoved, so it is written
  // from the slider here: "16" when nothing has set another level.
  samplingLevelChanged(ui.horizontalSliderSamplingLevel->value());
  jobPageApplyFixedOutput(fields_);
}

DialogJobApp_Maxwell::~DialogJobApp_Maxwell() = default;

void DialogJobApp_Maxwell::buildForm() {
  setObjectName("DialogJobApp_Maxwell");
  setWindowTitle("Dialog");
  resize(642, 788);
  Form& ui = *form_;
  auto* layout = new QVBoxLayout(this);
  // This page lays out the project and frame groups itself, so fields_ is filled by hand and must
  // be complete before the constructor passes it to jobPagePrepare().
  fields_.page = this;
  fields_.projectDir = pageLineEdit("lineEditProjectDir", "Project folder of scene to render");
  fields_.sceneName = pageLineEdit("lineEditSceneName", "Scene file to render");
  // Keeps the user from typing a scene; setText() from code still works.
  fields_.sceneName->setReadOnly(true);
  fields_.outputDir = pageLineEdit("lineEditOutputDir", "Output folder for rendered images");
  ui.lineEditImagefilename = pageLineEdit("lineEditImagefilename");
  ui.checkBoxGenerateMXI = uiNamedWidget<QCheckBox>("checkBoxGenerateMXI", "Generate MXI output");
  pageFormGroup(layout, "Local Project Settings:",
                {{"Project Directory:", fields_.projectDir, pageBrowseButton("pushButtonBrowseProject")},
                 {"Scene File Name:", fields_.sceneName, pageBrowseButton("pushButtonBrowseSceneFile")},
                 {"Output Directory:", fields_.outputDir, pageBrowseButton("pushButtonBrowseOutput")},
                 {"Image filename:", ui.lineEditImagefilename},
                 {"", ui.checkBoxGenerateMXI}});

  ui.checkBoxSingleFrame = uiNamedWidget<QCheckBox>("checkBoxSingleFrame", "Single frame render");
  fields_.frameList = pageLineEdit("lineEditFrameList", "Comma-separated list of frames to render");
  fields_.startFrame = pageLineEdit("lineEditStartFrame", "Starting render frame");
  fields_.endFrame = pageLineEdit("lineEditEndFrame", "Ending render frame");
  fields_.stepFrame = pageLineEdit("lineEditStepFrame", "Render every N frames");
  for (QLineEdit* field : {fields_.startFrame, fields_.endFrame, fields_.stepFrame}) field->setMaximumWidth(100);
  ui.labelFrameListExample = uiNamedWidget<QLabel>("labelFrameListExample", "Ex:2:5,7:10,11,14-17   ");
  pageFormGroup(layout, "Render Frames:",
                {{"", ui.checkBoxSingleFrame},
                 {"Frame List:", fields_.frameList, ui.labelFrameListExample, "labelFrameList"},
                 {"Starting Frame (0=disable):", fields_.startFrame, nullptr, "labelStartFrame"},
                 {"Ending Frame (0=disable):", fields_.endFrame, nullptr, "labelEndFrame"},
                 {"Step Frame:", fields_.stepFrame, nullptr, "labelStepFrame"}});
  // pageFormGroup() makes these labels under the names given above, so they can be looked up only
  // after that call. singleFrame() greys them together with their fields.
  ui.labelFrameList = findChild<QLabel*>("labelFrameList");
  ui.labelStartFrame = findChild<QLabel*>("labelStartFrame");
  ui.labelEndFrame = findChild<QLabel*>("labelEndFrame");
  ui.labelStepFrame = findChild<QLabel*>("labelStepFrame");

  ui.lineEditCamera = pageLineEdit("lineEditCamera");
  ui.checkBoxSLEnable = uiNamedWidget<QCheckBox>("checkBoxSLEnable", "Enable");
  ui.horizontalSliderSamplingLevel = pageSlider("horizontalSliderSamplingLevel", 1, kMaxSamplingLevel);
  ui.labelSamplingLevel = pageValueLabel("labelSamplingLevel");
  ui.lineEditRenderTime = pageLineEdit("lineEditRenderTime");
  ui.lineEditImageSize = pageLineEdit("lineEditImageSize");
  ui.checkBoxCreateProxy = uiNamedWidget<QCheckBox>("checkBoxCreateProxy", "Create Proxy Image");
  ui.labelProxyRes = uiNamedWidget<QLabel>("labelProxyRes", "Proxy Resolution:");
  ui.lineEditProxyRes = pageLineEdit("lineEditProxyRes");
  ui.checkBoxCoop = uiNamedWidget<QCheckBox>("checkBoxCoop", "Cooperative Render");
  // Starts as 1 to 1; the constructor widens it to the granted node limit.
  ui.horizontalSliderCoop = pageSlider("horizontalSliderCoop", 1, 1);
  ui.labelNodeValue = pageValueLabel("labelNodeValue");
  ui.horizontalSliderMergeSL = pageSlider("horizontalSliderMergeSL", 1, kMaxSamplingLevel);
  ui.labelMerge = pageValueLabel("labelMerge");
  QGroupBox* settings = pageFormGroup(
      layout, "Additional Settings (Optional):",
      {{"Camera:", ui.lineEditCamera},
       {"Sampling Level (1-30):",
        pageFormLine({ui.checkBoxSLEnable, ui.horizontalSliderSamplingLevel, ui.labelSamplingLevel})},
       {"Render Time (1-9999 mins):", ui.lineEditRenderTime},
       {"Image Size (wxh)", ui.lineEditImageSize},
       {"", uiHorizontalLine(nullptr, "line")},
       {"", pageFormLine({ui.checkBoxCreateProxy, ui.labelProxyRes, ui.lineEditProxyRes})},
       {"", uiHorizontalLine(nullptr, "line_2")},
       {"", ui.checkBoxCoop},
       {"Nodes:", pageFormLine({ui.horizontalSliderCoop, ui.labelNodeValue}), nullptr, "labelNodes"},
       {"Merged SL:", pageFormLine({ui.horizontalSliderMergeSL, ui.labelMerge}), nullptr, "labelMergedSL"}});
  for (QSlider* s : {ui.horizontalSliderSamplingLevel, ui.horizontalSliderCoop, ui.horizontalSliderMergeSL})
    s->setMinimumWidth(200);
  ui.labelNodes = settings->findChild<QLabel*>("labelNodes");
  ui.labelMergedSL = settings->findChild<QLabel*>("labelMergedSL");

  pageOptionsGroup(layout, "Additional Maxwell command line renderer options (Optional):", fields_);
  layout->addStretch();
  QMetaObject::connectSlotsByName(this);
}

void DialogJobApp_Maxwell::showOptions(HLV_CONTAINER* options) {
  Form& ui = *form_;
  jobPageShowOptions(options, {{MAXWELL_JOB_CAMERA, ui.lineEditCamera},
                               {MAXWELL_JOB_RENDER_TIME, ui.lineEditRenderTime},
                               {MAXWELL_JOB_IMAGE_FILENAME, ui.lineEditImagefilename},
                               {MAXWELL_JOB_IMAGE_SIZE, ui.lineEditImageSize},
                               {MAXWELL_JOB_PROXY_RESOLUTION, ui.lineEditProxyRes},
                               {MAXWELL_JOB_SINGLE_FRAME, ui.checkBoxSingleFrame},
                               {MAXWELL_JOB_COOPERATIVE, ui.checkBoxCoop}});
  auto number = [options](HLV_CONTAINER_OID oid) { return uiContainerText(options, oid).toUInt(); };
  // The sliders keep a stored number within their range; 0 and text give
  // their minimum.
  auto toSlider = [](QSlider* slider, unsigned value) {
    // The cap is applied while the number is still unsigned: 4000000000 would not fit an int, but
    // becomes 30 on the sampling slider. At the lower end setValue() itself raises 0 to the
    // minimum, 1.
    slider->setValue(static_cast<int>(std::min<unsigned>(value, static_cast<unsigned>(slider->maximum()))));
  };
  // A stored level also ticks its box. A missing one, or 0, leaves the box as it is and the slider
  // at its default.
  if (const unsigned level = number(MAXWELL_JOB_SAMPLING_LEVEL)) {
    ui.checkBoxSLEnable->setChecked(true);
    toSlider(ui.horizontalSliderSamplingLevel, level);
  }
  // Any stored text means a tick. Options without this entry untick the box, although the page's
  // default is ticked.
  ui.checkBoxGenerateMXI->setChecked(!uiContainerText(options, MAXWELL_JOB_MXI_OUTPUT).isEmpty());
  ui.checkBoxCreateProxy->setChecked(!uiContainerText(options, MAXWELL_JOB_PROXY_IMAGE).isEmpty());
  toSlider(ui.horizontalSliderCoop, number(MAXWELL_JOB_COOP_NODES));
  toSlider(ui.horizontalSliderMergeSL, number(MAXWELL_JOB_MERGED_LEVEL));
}

void DialogJobApp_Maxwell::writeOptions(HLV_CONTAINER* options) const {
  const Form& ui = *form_;
  setText(options, MAXWELL_JOB_CAMERA, ui.lineEditCamera->text());
  setText(options, MAXWELL_JOB_RENDER_TIME, ui.lineEditRenderTime->text());
  setText(options, MAXWELL_JOB_IMAGE_FILENAME, ui.lineEditImagefilename->text());
  setText(options, MAXWELL_JOB_IMAGE_SIZE, ui.lineEditImageSize->text());
  setText(options, MAXWELL_JOB_PROXY_RESOLUTION, ui.lineEditProxyRes->text());
  // Left out when the box is off, and showOptions() takes a missing level as "not enabled".
  if (ui.checkBoxSLEnable->isChecked())
    setNumber(options, MAXWELL_JOB_SAMPLING_LEVEL, ui.horizontalSliderSamplingLevel->value());
  jobPageWriteOptions(options, {{MAXWELL_JOB_MXI_OUTPUT, ui.checkBoxGenerateMXI},
                                {MAXWELL_JOB_SINGLE_FRAME, ui.checkBoxSingleFrame},
                                {MAXWELL_JOB_PROXY_IMAGE, ui.checkBoxCreateProxy},
                                {MAXWELL_JOB_COOPERATIVE, ui.checkBoxCoop}});
  // Both numbers are stored even for a job that is not co-operative, so the slider positions come
  // back when the page is opened again.
  setNumber(options, MAXWELL_JOB_COOP_NODES, ui.horizontalSliderCoop->value());
  setNumber(options, MAXWELL_JOB_MERGED_LEVEL, ui.horizontalSliderMergeSL->value());
}

void DialogJobApp_Maxwell::setNodeControlsEnabled(bool enabled) {
  const Form& ui = *form_;
  setAllEnabled({ui.labelNodes, ui.horizontalSliderCoop, ui.labelNodeValue, ui.labelMergedSL,
              ui.horizontalSliderMergeSL, ui.labelMerge},
             enabled);
}

// One frame per node: the range 1 to N, step 1.
void DialogJobApp_Maxwell::showNodeRange(int nodes) {
  form_->labelNodeValue->setText(unsignedText(nodes));
  fields_.startFrame->setText("1");
  fields_.endFrame->setText(unsignedText(nodes));
  fields_.stepFrame->setText("1");
}

void DialogJobApp_Maxwell::applyNodeSampling() {
  const Form& ui = *form_;
  const MaxwellNodeSampling level =
      maxwellNodeSampling(ui.horizontalSliderMergeSL->value(), ui.horizontalSliderCoop->value());
  // The slider gets the level rounded up and the label the level rounded down. setValue() does not
  // run samplingLevelChanged() on a slider at rest, so the label is written separately. For merged
  // levels 1 to 30 the rounded-up level lies within 1 to 30 too, and the slider does not clip it.
  ui.horizontalSliderSamplingLevel->setValue(level.slider);
  samplingLevelChanged(level.label);
}

// Ticking forces a single frame and MXI output on and locks both boxes, and locks the sampling
// slider, whose value is now computed. Unticking frees them but clears the ticks; it does not
// bring back what was set before.
void DialogJobApp_Maxwell::coopClicked() {
  const Form& ui = *form_;
  const bool coop = ui.checkBoxCoop->isChecked();
  ui.checkBoxSLEnable->setChecked(coop);
  ui.labelSamplingLevel->setEnabled(coop);
  for (QCheckBox* box : {ui.checkBoxSingleFrame, ui.checkBoxGenerateMXI}) {
    box->setChecked(coop);
    box->setEnabled(!coop);
  }
  ui.horizontalSliderSamplingLevel->setEnabled(!coop);
  setNodeControlsEnabled(coop);
  // Has to come before showNodeRange(): with a single frame it writes 0 into start, end and step,
  // and the node range then replaces that. With 4 nodes the fields end as 1, 4 and 1, locked.
  singleFrame();
  emit setDeliveryMethod(coop ? 0 : 1, !coop);
  showNodeRange(ui.horizontalSliderCoop->value());
  ui.labelMerge->setText(unsignedText(ui.horizontalSliderMergeSL->value()));
  if (coop) applyNodeSampling();
}

// While the slider is dragged only the node label and range follow; the sampling level waits for
// sliderReleased().
void DialogJobApp_Maxwell::coopNodesChanged(int nodes) { showNodeRange(nodes); }

void DialogJobApp_Maxwell::coopMergeChanged(int merged) { form_->labelMerge->setText(unsignedText(merged)); }

// Works from the sliders' final values and computes the node's level only in co-operative mode, so
// that a level chosen by hand is left alone otherwise.
void DialogJobApp_Maxwell::sliderReleased() {
  const Form& ui = *form_;
  ui.labelNodeValue->setText(unsignedText(ui.horizontalSliderCoop->value()));
  ui.labelMerge->setText(unsignedText(ui.horizontalSliderMergeSL->value()));
  if (ui.checkBoxCoop->isChecked()) applyNodeSampling();
}

void DialogJobApp_Maxwell::samplingLevelChanged(int level) { form_->labelSamplingLevel->setText(unsignedText(level)); }

void DialogJobApp_Maxwell::slEnableClicked() {
  const Form& ui = *form_;
  setAllEnabled({ui.horizontalSliderSamplingLevel, ui.labelSamplingLevel}, ui.checkBoxSLEnable->isChecked());
}

void DialogJobApp_Maxwell::singleFrame() {
  const Form& ui = *form_;
  const bool single = ui.checkBoxSingleFrame->isChecked();
  setAllEnabled({ui.labelFrameList, fields_.frameList, ui.labelFrameListExample, ui.labelStartFrame,
              fields_.startFrame, ui.labelEndFrame, fields_.endFrame, ui.labelStepFrame, fields_.stepFrame},
             !single);
  // Unticking only opens the fields: the empty list and the zeros stay until the user or another
  // handler changes them.
  if (!single) return;
  fields_.frameList->clear();
  for (QLineEdit* field : {fields_.startFrame, fields_.endFrame, fields_.stepFrame}) field->setText("0");
}

void DialogJobApp_Maxwell::proxyClicked() {
  const Form& ui = *form_;
  const bool proxy = ui.checkBoxCreateProxy->isChecked();
  setAllEnabled({ui.labelProxyRes, ui.lineEditProxyRes}, proxy);
  // Clearing keeps a resolution from being stored for a proxy that is switched off; it has to be
  // typed again after the next tick.
  if (!proxy) ui.lineEditProxyRes->clear();
}

void DialogJobApp_Maxwell::on_pushButtonBrowseProject_clicked() { jobPageBrowseProject(fields_); }

void DialogJobApp_Maxwell::on_pushButtonBrowseOutput_clicked() { jobPageBrowseOutput(fields_); }

void DialogJobApp_Maxwell::on_pushButtonBrowseSceneFile_clicked() { jobPageBrowseScene(fields_); }

void DialogJobApp_Maxwell::sceneFileChange(QString scene) { emit sceneFileChange(jobPageProject(fields_), scene); }

bool DialogJobApp_Maxwell::FillJobContainer(HLV_CONTAINER* job) {
  if (!job) return false;
  const Form& ui = *form_;
  if (!jobPageRequireCommon(fields_) || !jobPageRequire(this, {{ui.lineEditImagefilename->text(), "Image filename"}}))
    return false;
  // The resolution is required only while a proxy image is asked for, as the field is empty and
  // locked otherwise.
  if (ui.checkBoxCreateProxy->isChecked() && !jobPageRequire(this, {{ui.lineEditProxyRes->text(), "Proxy Resolution"}}))
    return false;
  // Tests only for a dot somewhere in the name: "shot.png" goes on, "shot" brings the message and
  // leaves the job unwritten.
  if (!ui.lineEditImagefilename->text().contains('.')) {
    uiMessageBox(QMessageBox::Information, this, windowTitle(),
                 "'Image filename' does not have a extension format (.png, .tif, etc,...)", QMessageBox::Ok);
    return false;
  }
  // A frame list renders its own frames; start, end and step read 1.
  if (!fields_.frameList->text().trimmed().isEmpty())
    for (QLineEdit* field : {fields_.startFrame, fields_.endFrame, fields_.stepFrame}) field->setText("1");
  // Reads the frame fields, so it must follow the step that sets them to 1. With "Single frame
  // render" ticked singleFrame() has emptied the list, that step is skipped, and the zeros, or the
  // node range of a co-operative job, are what gets written.
  jobPageWrite(fields_, job);
  jobPageStoreOptions(job, zqvCloudMaxwellJobCreate, [this](HLV_CONTAINER* options) { writeOptions(options); });
  return true;
}
