#include "kestrin/pages/dialog_job_app_unreal_engine.h"

#include <stdlib.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPushButton>
#include <QVBoxLayout>
#include <utility>

#include "cloudapi/apps/unreal_engine.h"
#include "halvex/core/settings.h"
#include "halvex/core/store.h"
#include "halvex/core/strings.h"
#include "halvex/platform/registry/registry.h"
#include "kestrin/pages/page_form.h"
#include "kestrin/pages/ue_scan_project.h"
#include "kestrin/shell/session/shell_values.h"
#include "kestrin/shell/window/file_pickers.h"
#include "tarvelon-ui/common/message_box.h"
#include "tarvelon-ui/common/text_helpers.h"
#include "tarvelon-ui/common/widget_helpers.h"
#include "tarvelon-ui/spinner/waiting_spinner.h"
#include "tarvelon/layouts/cloud_job.h"

namespace {

const char* const kEngineValue = "UE_EXEC_PATH_REG";
const char* const kScanScript = "%s/plugins/UnrealEngine/Python/tarvelon_scan_project.py";
const char* const kTicked = "TRUE";

bool isProgram(const QString& path) {
  const QFileInfo file(path);
  return !path.isEmpty() && file.isFile() && file.isExecutable();
}

QString storedEngine() {
  CStore store;
  return QString::fromUtf8(hlvRegistryGetString(g_registryRoot, kEngineValue, &store));
}

// A new folder of its own below the temporary folder; empty when none can
// be made.
QString makeScanFolder() {
  QByteArray pattern = (g_tempFolder + "/ue_scan_XXXXXX").toUtf8();
  return mkdtemp(pattern.data()) ? QString::fromUtf8(pattern) : QString();
}

}  // namespace

struct DialogJobApp_UnrealEngine::Form {
  QLineEdit *lineEditProjectDir, *lineEditSceneName, *lineEditOutputDir, *lineEditStartFrame, *lineEditEndFrame,
      *lineEditStepFrame, *lineEditImagePrefix, *lineEditWidth, *lineEditHeight, *lineEditZeroPadding,
      *lineEditFrameRate, *lineEditAdditionalOptions;
  QComboBox *comboBoxLevelMap, *comboBoxSequence, *comboBoxImageFormat;
  QCheckBox *checkBoxCustomFrameRange, *checkBoxCustomResolution;
};

DialogJobApp_UnrealEngine::DialogJobApp_UnrealEngine(HLV_CONTAINER* job, QWidget* parent)
    : QDialog(parent), form_(std::make_unique<Form>()), worker_(new UeScanProject(this)) {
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
             nullptr,
             ui.lineEditAdditionalOptions};
  jobPagePrepare(fields_);
  jobPageSetIntegerFields(this, {ui.lineEditWidth, ui.lineEditHeight, ui.lineEditZeroPadding, ui.lineEditFrameRate});
  jobPageSetPlaceholders(fields_, nullptr);
  ui.lineEditImagePrefix->setPlaceholderText("< Output image naming format >");
  ui.lineEditWidth->setPlaceholderText(" < image width pixels > ");
  ui.lineEditHeight->setPlaceholderText(" < image height pixels > ");
  ui.lineEditStartFrame->setText("0");
  ui.lineEditEndFrame->setText("0");
  ui.lineEditZeroPadding->setText("5");
  ui.lineEditFrameRate->setText("24");
  ui.lineEditImagePrefix->setText("_{sequence_name}_{frame_number}");
  jobPageFillChoices(ui.comboBoxImageFormat, zqvCloudUnrealEngineOptionList(0), "exr", "exr");

  jobPageLoad(fields_, job);
  if (hlvContainerPtr options = jobPageOptions(job)) {
    // A stored document shows what it holds up to a fault.
    const QString stored = uiContainerText(options.get(), UNREAL_JOB_JSON_SCAN_DATA);
    UeScanDocument document = ueScanDocumentRead(stored.toUtf8());
    if (document.failed) ueScanReport(document.error);
    takeScanData(stored, std::move(document));
    jobPageShowOptions(options.get(), optionRows());
    const std::pair<QCheckBox*, HLV_CONTAINER_OID> checks[] = {
        {ui.checkBoxCustomFrameRange, UNREAL_JOB_USE_CUSTOM_FRAMES},
        {ui.checkBoxCustomResolution, UNREAL_JOB_USE_CUSTOM_RANGE}};
    for (const auto& [box, oid] : checks)
      box->setChecked(hlvParseBool(uiContainerText(options.get(), oid).toUtf8().constData()) == 1);
  }
  connect(ui.lineEditSceneName, SIGNAL(textChanged(QString)), this, SLOT(sceneFileChange(QString)));
  for (QCheckBox* box : {ui.checkBoxCustomFrameRange, ui.checkBoxCustomResolution})
    connect(box, &QCheckBox::clicked, this, &DialogJobApp_UnrealEngine::checkboxClicked);
  connect(ui.comboBoxSequence, SIGNAL(currentIndexChanged(int)), this, SLOT(levelChanged(int)));
  connect(worker_, &UeScanProject::UeScanProjectSignal, this, &DialogJobApp_UnrealEngine::UeScanProjectSlot);
  jobPageApplyFixedOutput(fields_);
  checkboxClicked();
  levelChanged(ui.comboBoxSequence->currentIndex());
}

DialogJobApp_UnrealEngine::~DialogJobApp_UnrealEngine() {
  // The slot that stops the spinner will not run for this scan.
  if (worker_->isRunning() && g_spinner) g_spinner->stop();
  worker_->stop();
  worker_->wait();
  removeScanFolder();
}

void DialogJobApp_UnrealEngine::buildForm() {
  setObjectName("DialogJobApp_UnrealEngine");
  setWindowTitle("Dialog");
  Form& ui = *form_;
  auto* layout = new QVBoxLayout(this);
  ui.lineEditProjectDir = pageLineEdit("lineEditProjectDir", "Project folder of scene to render");
  ui.lineEditSceneName = pageLineEdit("lineEditSceneName", "Scene file to render");
  ui.lineEditSceneName->setReadOnly(true);
  ui.lineEditOutputDir = pageLineEdit("lineEditOutputDir", "Output folder for rendered images");
  ui.comboBoxLevelMap = uiNamedWidget<QComboBox>("comboBoxLevelMap");
  ui.comboBoxSequence = uiNamedWidget<QComboBox>("comboBoxSequence");
  for (QComboBox* box : {ui.comboBoxLevelMap, ui.comboBoxSequence}) {
    // Long asset paths must not widen the page beyond the dialog's scroll area.
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    box->setMinimumContentsLength(12);
  }
  pageFormGroup(layout, "Local Project Settings:",
                {{"Project Folder:", ui.lineEditProjectDir, pageBrowseButton("pushButtonBrowseProject")},
                 {"Project File:", ui.lineEditSceneName, pageBrowseButton("pushButtonBrowseSceneFile")},
                 {"", nullptr, uiNamedWidget<QPushButton>("pushButtonScanFolder", "Scen Project Folder")},
                 {"Level/Map:", ui.comboBoxLevelMap},
                 {"Sequence:", ui.comboBoxSequence},
                 {"Output Directory:", ui.lineEditOutputDir, pageBrowseButton("pushButtonBrowseOutput")}});

  ui.checkBoxCustomFrameRange = uiNamedWidget<QCheckBox>("checkBoxCustomFrameRange", "Use custom frame range");
  ui.lineEditStartFrame = pageLineEdit("lineEditStartFrame", "Starting render frame");
  ui.lineEditEndFrame = pageLineEdit("lineEditEndFrame", "Ending render frame");
  ui.lineEditStepFrame = pageLineEdit("lineEditStepFrame", "Render every N frames");
  pageFormGroup(layout, "Render Frames:",
                {{"", ui.checkBoxCustomFrameRange},
                 {"Starting Frame:", ui.lineEditStartFrame, nullptr, "labelStartFrame"},
                 {"Ending Frame:", ui.lineEditEndFrame, nullptr, "labelEndFrame"},
                 {"Step Frame:", ui.lineEditStepFrame, nullptr, "labelStepFrame"}});

  ui.comboBoxImageFormat = uiNamedWidget<QComboBox>("comboBoxImageFormat");
  ui.comboBoxImageFormat->setToolTip("Rendered image format");
  ui.lineEditImagePrefix = pageLineEdit("lineEditImagePrefix", "Image prefix for frames");
  ui.checkBoxCustomResolution = uiNamedWidget<QCheckBox>("checkBoxCustomResolution", "Use custom resolution");
  ui.lineEditWidth = pageLineEdit("lineEditWidth");
  ui.lineEditHeight = pageLineEdit("lineEditHeight");
  ui.lineEditZeroPadding = pageLineEdit("lineEditZeroPadding");
  ui.lineEditFrameRate = pageLineEdit("lineEditFrameRate");
  pageFormGroup(layout, "Frame Settings",
                {{"Image Format:", ui.comboBoxImageFormat},
                 {"Image Prefix:", ui.lineEditImagePrefix},
                 {"", ui.checkBoxCustomResolution},
                 {"Image Width:", ui.lineEditWidth, nullptr, "labelImageWidth"},
                 {"Image Height:", ui.lineEditHeight, nullptr, "labelImageHeight"},
                 {"Zero Padding:", ui.lineEditZeroPadding},
                 {"Frame Rate", ui.lineEditFrameRate}});

  ui.lineEditAdditionalOptions = pageLineEdit(
      "lineEditAdditionalOptions",
      "Additional command line options passed to render. See renderer documention for supported commands.");
  pageFormGroup(layout, "Unreal Engine Additional Options:", {{"Options:", ui.lineEditAdditionalOptions}});
  layout->addStretch();
  QMetaObject::connectSlotsByName(this);
}

JobPageOptionRows DialogJobApp_UnrealEngine::optionRows() const {
  const Form& ui = *form_;
  return {{UNREAL_JOB_IMAGE_PREFIX, ui.lineEditImagePrefix}, {UNREAL_JOB_IMAGE_FORMAT, ui.comboBoxImageFormat},
          {UNREAL_JOB_LEVEL, ui.comboBoxLevelMap},           {UNREAL_JOB_LEVEL_SEQUENCE, ui.comboBoxSequence},
          {UNREAL_JOB_IMAGE_WIDTH, ui.lineEditWidth},        {UNREAL_JOB_IMAGE_HEIGHT, ui.lineEditHeight},
          {UNREAL_JOB_NUM_ZERO_DIGITS, ui.lineEditZeroPadding}, {UNREAL_JOB_FRAME_RATE, ui.lineEditFrameRate}};
}

void DialogJobApp_UnrealEngine::takeScanData(const QString& text, UeScanDocument document) {
  Form& ui = *form_;
  scanData_ = text;
  scan_ = std::move(document);
  ui.comboBoxLevelMap->clear();
  ui.comboBoxSequence->clear();
  ui.comboBoxLevelMap->addItems(scan_.maps);
  QStringList sequences;
  sequences.reserve(static_cast<int>(scan_.sequences.size()));
  for (const UeScanSequence& sequence : scan_.sequences) sequences << sequence.path;
  ui.comboBoxSequence->addItems(sequences);
}

void DialogJobApp_UnrealEngine::on_pushButtonBrowseProject_clicked() { jobPageBrowseProject(fields_); }

void DialogJobApp_UnrealEngine::on_pushButtonBrowseOutput_clicked() { jobPageBrowseOutput(fields_); }

void DialogJobApp_UnrealEngine::on_pushButtonBrowseSceneFile_clicked() { jobPageBrowseScene(fields_, "*.uproject"); }

void DialogJobApp_UnrealEngine::sceneFileChange(QString scene) { emit sceneFileChange(jobPageProject(fields_), scene); }

void DialogJobApp_UnrealEngine::checkboxClicked() {
  Form& ui = *form_;
  const bool frames = ui.checkBoxCustomFrameRange->isChecked();
  for (const char* name : {"labelStartFrame", "labelEndFrame", "labelStepFrame"})
    if (auto* label = findChild<QLabel*>(name)) label->setEnabled(frames);
  for (QLineEdit* field : {ui.lineEditStartFrame, ui.lineEditEndFrame, ui.lineEditStepFrame}) field->setEnabled(frames);
  const bool resolution = ui.checkBoxCustomResolution->isChecked();
  for (const char* name : {"labelImageWidth", "labelImageHeight"})
    if (auto* label = findChild<QLabel*>(name)) label->setEnabled(resolution);
  for (QLineEdit* field : {ui.lineEditWidth, ui.lineEditHeight}) field->setEnabled(resolution);
}

QString DialogJobApp_UnrealEngine::enginePath() {
  QString engine = storedEngine();
  if (engine.isEmpty()) engine = QString::fromUtf8(hlvSettingText(HLV_SETTING_PAGES_UE_EDITOR_PATH));
  if (!isProgram(engine)) {
    uiMessageBox(QMessageBox::Information, this, windowTitle(),
                 "Unreal engine path not found, please locate \"UnrealEditor-Cmd\" ");
    const QString chosen = shellPickOpenFile(this, "Select UnrealEditor-Cmd", "", "UnrealEditor-Cmd");
    if (chosen.isEmpty()) return QString();
    engine = QDir::toNativeSeparators(chosen);
  }
  if (!isProgram(engine)) return QString();
  hlvRegistrySetString(g_registryRoot, kEngineValue, engine.toUtf8().constData());
  return engine;
}

void DialogJobApp_UnrealEngine::on_pushButtonScanFolder_clicked() {
  if (worker_->isRunning()) return;
  const QString project = form_->lineEditProjectDir->text().trimmed();
  // The project file lies directly in the project folder.
  const QString name = form_->lineEditSceneName->text().trimmed().remove('/');
  const QString projectFile = QDir::toNativeSeparators(project + "/" + name);
  const char* missing = nullptr;
  if (project.isEmpty() || !QFileInfo(project).isDir())
    missing = "Project folder was not found or not specified !!";
  else if (!QFileInfo(projectFile).isFile())
    missing = "Project file was not found or not specified !!";
  if (missing) {
    uiMessageBox(QMessageBox::Information, this, windowTitle(), missing);
    return;
  }
  const QString engine = enginePath();
  if (engine.isEmpty()) return;
  const QString question = "\nContinue with project scan? \n\nNote: Depending on project size, this operation may "
                           "take a few minutes\n";
  if (uiMessageBox(QMessageBox::Information, this, windowTitle(), question, QMessageBox::Yes | QMessageBox::No) !=
      QMessageBox::Yes)
    return;
  removeScanFolder();
  scanFolder_ = makeScanFolder();
  if (scanFolder_.isEmpty()) {
    uiMessageBox(QMessageBox::Information, this, windowTitle(),
                 "The project scan needs a folder in " + g_tempFolder + ", which could not be made.");
    return;
  }
  const QString document = uiFormat("%s/ue_scan.json", scanFolder_.toUtf8().constData());
  const QString script = QDir::toNativeSeparators(uiFormat(kScanScript, g_installPath.toUtf8().constData()));
  worker_->setScan({engine.toStdString(), projectFile.toStdString(), "-run=pythonscript",
                    ("-script=" + script).toStdString(), "-JsonOutput", document.toStdString()},
                   scanFolder_, document);
  if (g_spinner) g_spinner->start();
  worker_->start(QThread::InheritPriority);
}

void DialogJobApp_UnrealEngine::UeScanProjectSlot(QString jsonOutput) {
  if (g_spinner) g_spinner->stop();
  QFile file(jsonOutput);
  if (file.open(QIODevice::ReadOnly)) {
    const QByteArray text = file.readAll();
    file.close();
    // A broken document keeps the lists and the data of the scan before.
    UeScanDocument document = ueScanDocumentRead(text);
    if (document.failed)
      ueScanReport(document.error);
    else
      takeScanData(QString::fromUtf8(text), std::move(document));
  }
  removeScanFolder();
}

void DialogJobApp_UnrealEngine::removeScanFolder() {
  if (!scanFolder_.isEmpty()) QDir(scanFolder_).removeRecursively();
  scanFolder_.clear();
}

void DialogJobApp_UnrealEngine::levelChanged(int) {
  if (scanData_.isEmpty()) return;
  const UeScanSequence* sequence = ueScanDocumentFind(scan_, form_->comboBoxSequence->currentText());
  if (!sequence) return;
  if (!sequence->hasFrames) {
    ueScanReport(sequence->framesError);
    return;
  }
  form_->lineEditStartFrame->setText(QString::number(sequence->startFrame));
  form_->lineEditEndFrame->setText(QString::number(sequence->endFrame));
  form_->lineEditStepFrame->setText("1");
}

bool DialogJobApp_UnrealEngine::FillJobContainer(HLV_CONTAINER* job) {
  if (!job) return false;
  const Form& ui = *form_;
  if (!jobPageRequireCommon(fields_) || !jobPageRequire(this, {{ui.lineEditImagePrefix->text(), "Image Prefix"},
                                                               {ui.lineEditZeroPadding->text(), "Padding zeros"},
                                                               {ui.lineEditFrameRate->text(), "Framerate"}}))
    return false;
  jobPageWrite(fields_, job);
  hlvContainerClear(job, CLOUD_JOB_FRAME_LIST);
  jobPageStoreOptions(job, zqvCloudUnrealEngineJobCreate, [&](HLV_CONTAINER* options) {
    jobPageWriteOptions(options, optionRows());
    if (ui.checkBoxCustomFrameRange->isChecked()) hlvContainerSet(options, UNREAL_JOB_USE_CUSTOM_FRAMES, kTicked);
    if (ui.checkBoxCustomResolution->isChecked()) hlvContainerSet(options, UNREAL_JOB_USE_CUSTOM_RANGE, kTicked);
    hlvContainerSet(options, UNREAL_JOB_JSON_SCAN_DATA, scanData_.trimmed().toUtf8().constData());
  });
  return true;
}
