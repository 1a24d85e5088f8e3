#include "kestrin/pages/dialog_job_app_terragen.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPushButton>
#include <QVBoxLayout>

#include "cloudapi/apps/terragen.h"
#include "halvex/container/container_list.h"
#include "halvex/parse/terragen.h"
#include "kestrin/pages/page_form.h"
#include "tarvelon-ui/common/text_helpers.h"
#include "tarvelon-ui/common/widget_helpers.h"
#include "tarvelon/layouts/cloud_job.h"

namespace {

constexpr uint32_t kKeepProfile = 0x4;  // Flags2: the farm keeps the job's profile
constexpr int kFrameDigits[] = {2, 4, 6, 8};
constexpr int kDefaultDigitsIndex = 1;  // "04"

hlvContainerPtr readProject(const QString& path) {
  return hlvContainerPtr(hlvParseTerragenProject(path.toUtf8().constData()));
}

struct ListDestroy {
  void operator()(HLV_LIST* list) const { hlvContainerListDestroy(list); }
};

QString digitsText(uint32_t digits) { return uiFormat("%02d", static_cast<int>(digits)); }

}  // namespace

struct DialogJobApp_Terragen::Form {
  QLineEdit *lineEditProjectDir, *lineEditSceneName, *lineEditOutputDir, *lineEditFrameList, *lineEditStartFrame,
      *lineEditEndFrame, *lineEditStepFrame, *lineEditImagePrefix, *lineEditExtraImagePrefix, *lineEditImageWidth,
      *lineEditImageHeight, *lineEditAdditionalOptions;
  QComboBox *comboBoxRenderProfile, *comboBoxImageFormat, *comboBoxFrameDigets;
};

DialogJobApp_Terragen::DialogJobApp_Terragen(HLV_CONTAINER* job, QWidget* parent)
    : QDialog(parent), form_(std::make_unique<Form>()) {
  buildForm();
  Form& ui = *form_;
  fields_ = {this,
             ui.lineEditProjectDir,
             nullptr,
             ui.lineEditSceneName,
             ui.lineEditOutputDir,
             ui.lineEditStartFrame,
             ui.lineEditEndFrame,
             ui.lineEditStepFrame,
             ui.lineEditFrameList,
             ui.lineEditAdditionalOptions};
  jobPagePrepare(fields_);
  jobPageSetPlaceholders(fields_);
  jobPageSetIntegerFields(this, {ui.lineEditImageWidth, ui.lineEditImageHeight});
  ui.lineEditImagePrefix->setPlaceholderText("< Output image naming format >");
  ui.lineEditImageWidth->setPlaceholderText(" < image width pixels > ");
  ui.lineEditImageHeight->setPlaceholderText(" < image height pixels > ");
  jobPageFillChoices(ui.comboBoxImageFormat, zqvCloudTerragenOptionList(0), "exr", "exr");
  for (int digits : kFrameDigits) ui.comboBoxFrameDigets->addItem(digitsText(digits), digits);
  ui.comboBoxFrameDigets->setCurrentIndex(kDefaultDigitsIndex);

  jobPageLoad(fields_, job);
  if (hlvContainerPtr options = jobPageOptions(job)) {
    // Listing the profiles runs the profile slot; the stored values win.
    if (hlvContainerPtr project = readProject(projectPath())) listProfiles(project.get());
    showOptions(options.get());
  }
  jobPageConnect(this, fields_);
  jobPageApplyFixedOutput(fields_);
}

DialogJobApp_Terragen::~DialogJobApp_Terragen() = default;

void DialogJobApp_Terragen::buildForm() {
  setObjectName("DialogJobApp_Terragen");
  setWindowTitle("Dialog");
  Form& ui = *form_;
  auto* layout = new QVBoxLayout(this);
  ui.lineEditProjectDir = pageLineEdit("lineEditProjectDir", "Project folder of scene to render");
  ui.lineEditSceneName = pageLineEdit("lineEditSceneName", "Scene file to render");
  ui.lineEditSceneName->setReadOnly(true);
  ui.lineEditOutputDir = pageLineEdit("lineEditOutputDir", "Output folder for rendered images");
  pageFormGroup(layout, "Local Project Settings:",
                {{"Project Directory:", ui.lineEditProjectDir, pageBrowseButton("pushButtonBrowseProject")},
                 {"Scene File Name:", ui.lineEditSceneName, pageBrowseButton("pushButtonBrowseSceneFile")},
                 {"Output Directory:", ui.lineEditOutputDir, pageBrowseButton("pushButtonBrowseOutput")}});

  ui.lineEditFrameList = pageLineEdit("lineEditFrameList", "Comma-separated list of frames to render");
  ui.lineEditStartFrame = pageLineEdit("lineEditStartFrame", "Starting render frame");
  ui.lineEditEndFrame = pageLineEdit("lineEditEndFrame", "Ending render frame");
  ui.lineEditStepFrame = pageLineEdit("lineEditStepFrame", "Render every N frames");
  for (QLineEdit* field : {ui.lineEditStartFrame, ui.lineEditEndFrame, ui.lineEditStepFrame})
    field->setMaximumWidth(100);
  pageFormGroup(layout, "Render Frames:",
                {{"Frame List:", ui.lineEditFrameList, new QLabel("Ex:2:5,7:10,11,14-17   ")},
                 {"Starting Frame:", ui.lineEditStartFrame},
                 {"Ending Frame:", ui.lineEditEndFrame},
                 {"Step Frame:", ui.lineEditStepFrame}});

  ui.comboBoxRenderProfile = uiNamedWidget<QComboBox>("comboBoxRenderProfile");
  ui.comboBoxRenderProfile->setToolTip("Render node of the project to render");
  ui.lineEditImagePrefix = pageLineEdit("lineEditImagePrefix", "Image prefix for frames");
  ui.comboBoxImageFormat = uiNamedWidget<QComboBox>("comboBoxImageFormat");
  ui.comboBoxFrameDigets = uiNamedWidget<QComboBox>("comboBoxFrameDigets");
  ui.lineEditImageWidth = pageLineEdit("lineEditImageWidth");
  ui.lineEditImageHeight = pageLineEdit("lineEditImageHeight");
  for (QLineEdit* field : {ui.lineEditImageWidth, ui.lineEditImageHeight}) field->setAlignment(Qt::AlignCenter);
  ui.lineEditExtraImagePrefix = pageLineEdit("lineEditExtraImagePrefix", "Image prefix of the extra outputs");
  pageFormGroup(layout, "Render Settings:",
                {{"Render Profile:", ui.comboBoxRenderProfile},
                 {"Image Prefix:", ui.lineEditImagePrefix},
                 {"Image Format:", ui.comboBoxImageFormat},
                 {"Frame Digits:", ui.comboBoxFrameDigets},
                 {"Image Width:", ui.lineEditImageWidth},
                 {"Image Height:", ui.lineEditImageHeight},
                 {"Extra Image Prefix:", ui.lineEditExtraImagePrefix}});

  ui.lineEditAdditionalOptions = pageLineEdit(
      "lineEditAdditionalOptions",
      "Additional command line options passed to render. See renderer documention for supported commands.");
  pageFormGroup(layout, "Terragen Additional Options:", {{"Options:", ui.lineEditAdditionalOptions}});
  layout->addStretch();
  QMetaObject::connectSlotsByName(this);
}

QString DialogJobApp_Terragen::projectPath() const {
  return form_->lineEditProjectDir->text() + form_->lineEditSceneName->text();
}

void DialogJobApp_Terragen::listProfiles(HLV_CONTAINER* project) {
  QComboBox* profiles = form_->comboBoxRenderProfile;
  profiles->addItems(uiContainerText(project, HLV_TGD_PROJECT_NODE_NAMES).split(',', Qt::SkipEmptyParts));
  if (hlvContainerIsSet(project, HLV_TGD_PROJECT_MASTER))
    jobPageSelectText(profiles, uiContainerText(project, HLV_TGD_PROJECT_MASTER));
}

void DialogJobApp_Terragen::applyNode(HLV_CONTAINER* node) {
  Form& ui = *form_;
  ui.lineEditImageWidth->setText(QString::number(hlvContainerInternalGetUint(node, HLV_TGD_NODE_WIDTH)));
  ui.lineEditImageHeight->setText(QString::number(hlvContainerInternalGetUint(node, HLV_TGD_NODE_HEIGHT)));
  ui.lineEditImagePrefix->setText(uiContainerText(node, HLV_TGD_NODE_OUTPUT_PREFIX));
  ui.lineEditExtraImagePrefix->setText(uiContainerText(node, HLV_TGD_NODE_EXTRA_PREFIX));
  jobPageSelectText(ui.comboBoxFrameDigets, digitsText(hlvContainerInternalGetUint(node, HLV_TGD_NODE_DIGITS)));
  jobPageSelectText(ui.comboBoxImageFormat, uiContainerText(node, HLV_TGD_NODE_EXTENSION));
}

void DialogJobApp_Terragen::applyNamedNode(HLV_CONTAINER* project, const QString& name) {
  std::unique_ptr<HLV_LIST, ListDestroy> nodes(hlvContainerBinaryTableGet(project, HLV_TGD_PROJECT_NODES));
  if (!nodes) return;
  if (HLV_CONTAINER* node = hlvContainerListFindStr(nodes.get(), HLV_TGD_NODE_NAME, name.toUtf8().constData(), 0))
    applyNode(node);
}

void DialogJobApp_Terragen::showOptions(HLV_CONTAINER* options) {
  Form& ui = *form_;
  jobPageShowOptions(options, {{TERRAGEN_JOB_RENDER_PROFILE, ui.comboBoxRenderProfile},
                               {TERRAGEN_JOB_OUT_FORMAT, ui.comboBoxImageFormat},
                               {TERRAGEN_JOB_OUT_FILENAME, ui.lineEditImagePrefix},
                               {TERRAGEN_JOB_OUT_EX_FRAMES, ui.lineEditExtraImagePrefix},
                               {TERRAGEN_JOB_IMAGE_WIDTH, ui.lineEditImageWidth},
                               {TERRAGEN_JOB_IMAGE_HEIGHT, ui.lineEditImageHeight}});
  const uint32_t digits = uiContainerText(options, TERRAGEN_JOB_OUT_NUM_DIGITS).trimmed().toUInt();
  jobPageSelectText(ui.comboBoxFrameDigets, digitsText(digits));
}

void DialogJobApp_Terragen::writeOptions(HLV_CONTAINER* options) const {
  const Form& ui = *form_;
  jobPageWriteOptions(options, {{TERRAGEN_JOB_RENDER_PROFILE, ui.comboBoxRenderProfile},
                                {TERRAGEN_JOB_OUT_FILENAME, ui.lineEditImagePrefix},
                                {TERRAGEN_JOB_OUT_FORMAT, ui.comboBoxImageFormat},
                                {TERRAGEN_JOB_OUT_EX_FRAMES, ui.lineEditExtraImagePrefix}});
  const std::pair<HLV_CONTAINER_OID, QString> numbers[] = {
      {TERRAGEN_JOB_OUT_NUM_DIGITS, ui.comboBoxFrameDigets->currentText()},
      {TERRAGEN_JOB_IMAGE_WIDTH, ui.lineEditImageWidth->text()},
      {TERRAGEN_JOB_IMAGE_HEIGHT, ui.lineEditImageHeight->text()}};
  for (const auto& [oid, text] : numbers) hlvContainerSet(options, oid, uiFormat("%u", text.trimmed().toUInt()).toUtf8().constData());
}

void DialogJobApp_Terragen::on_pushButtonBrowseProject_clicked() { jobPageBrowseProject(fields_); }

void DialogJobApp_Terragen::on_pushButtonBrowseOutput_clicked() { jobPageBrowseOutput(fields_); }

void DialogJobApp_Terragen::on_pushButtonBrowseSceneFile_clicked() {
  const QString chosen = jobPageBrowseScene(fields_, "*.tgd");
  if (chosen.isNull()) return;
  hlvContainerPtr project = readProject(chosen);
  if (!project) return;
  Form& ui = *form_;
  ui.lineEditStartFrame->setText(QString::number(hlvContainerInternalGetUint(project.get(), HLV_TGD_PROJECT_START_FRAME)));
  ui.lineEditEndFrame->setText(QString::number(hlvContainerInternalGetUint(project.get(), HLV_TGD_PROJECT_END_FRAME)));
  ui.lineEditStepFrame->setText("1");
  ui.comboBoxRenderProfile->clear();
  listProfiles(project.get());
  if (hlvContainerIsSet(project.get(), HLV_TGD_PROJECT_MASTER))
    applyNamedNode(project.get(), uiContainerText(project.get(), HLV_TGD_PROJECT_MASTER));
}

void DialogJobApp_Terragen::disableStartEndStepButtons(QString) { jobPageEnableFrameFields(fields_); }

void DialogJobApp_Terragen::sceneFileChange(QString scene) { emit sceneFileChange(jobPageProject(fields_), scene); }

void DialogJobApp_Terragen::on_comboBoxRenderProfile_currentIndexChanged(int) {
  if (hlvContainerPtr project = readProject(projectPath()))
    applyNamedNode(project.get(), form_->comboBoxRenderProfile->currentText());
}

bool DialogJobApp_Terragen::FillJobContainer(HLV_CONTAINER* job) {
  if (!job) return false;
  if (!jobPageRequireCommon(fields_) || !jobPageRequire(this, {{form_->lineEditImagePrefix->text(), "Image Prefix"}}))
    return false;
  jobPageWrite(fields_, job);
  jobPageStoreOptions(job, zqvCloudTerragenJobCreate, [this](HLV_CONTAINER* options) { writeOptions(options); });
  hlvContainerFlagSet2(job, CLOUD_JOB_FLAGS2, kKeepProfile);
  return true;
}
