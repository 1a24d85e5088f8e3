#include "kestrin/pages/dialog_job_app_tarvelon_ver.h"

#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPushButton>
#include <QVBoxLayout>

#include "cloudapi/apps/morwe_ver.h"
#include "halvex/core/random.h"
#include "halvex/core/store.h"
#include "halvex/core/strings.h"
#include "halvex/files/files.h"
#include "kestrin/shell/session/shell_values.h"
#include "kestrin/shell/window/file_pickers.h"
#include "tarvelon-ui/common/text_helpers.h"
#include "tarvelon-ui/common/widget_helpers.h"
#include "tarvelon/layouts/cloud_job.h"

namespace {

constexpr uint32_t kGeneratedProject = 0x10;  // Flags3: the upload removes the project
constexpr size_t kNameBytes = 5;              // 10 hexadecimal digits
constexpr size_t kContentBytes = 1000;        // 2000 hexadecimal digits per file
constexpr uint32_t kMinDataFiles = 10, kDataFileSpread = 10;

QString randomHex(size_t bytes) {
  CStore store;
  return QString::fromLatin1(hlvRandomHex(bytes, &store));
}

QByteArray local(const QString& path) { return QDir::toNativeSeparators(path).toUtf8(); }

bool writeRandomText(const QString& path) {
  CStore store;
  return hlvFileWriteText(local(path).constData(), hlvRandomHex(kContentBytes, &store));
}

}  // namespace

struct DialogJobApp_TarvelonVer::Form {
  QComboBox* comboBoxProjectDir;
  QLineEdit *lineEditSceneName, *lineEditOutputDir, *lineEditFrameList, *lineEditStartFrame, *lineEditEndFrame,
      *lineEditStepFrame, *lineEditProcTime, *lineEditMaxTime, *lineEditSampleSize, *lineEditRandomExitCode;
};

DialogJobApp_TarvelonVer::DialogJobApp_TarvelonVer(HLV_CONTAINER* job, QWidget* parent)
    : QDialog(parent), form_(std::make_unique<Form>()) {
  buildForm();
  Form& ui = *form_;
  fields_ = {this,
             nullptr,
             ui.comboBoxProjectDir,
             ui.lineEditSceneName,
             ui.lineEditOutputDir,
             ui.lineEditStartFrame,
             ui.lineEditEndFrame,
             ui.lineEditStepFrame,
             ui.lineEditFrameList,
             nullptr};
  jobPagePrepare(fields_);
  jobPageSetIntegerFields(this, {ui.lineEditProcTime, ui.lineEditMaxTime, ui.lineEditRandomExitCode});
  ui.lineEditProcTime->setText("15");
  ui.lineEditMaxTime->setText("60");
  ui.lineEditSampleSize->setText("1");
  ui.lineEditFrameList->setPlaceholderText("< example: 12-20,40,41,43,80:120 >");

  generatedProject_ = QDir::toNativeSeparators(g_tempFolder + "/" + randomHex(kNameBytes));
  generatedScene_ = "/scene_" + randomHex(kNameBytes) + ".dat";
  generatedOutput_ = QDir::toNativeSeparators(g_tempFolder + "/" + randomHex(kNameBytes));
  ui.comboBoxProjectDir->addItem(generatedProject_);
  ui.lineEditSceneName->setText(generatedScene_);
  ui.lineEditOutputDir->setText(generatedOutput_);

  jobPageLoad(fields_, job);
  hlvContainerPtr options = jobPageOptions(job);
  jobPageShowOptions(options.get(), optionRows());
  jobPageConnect(this, fields_);
  jobPageApplyFixedOutput(fields_);
}

DialogJobApp_TarvelonVer::~DialogJobApp_TarvelonVer() = default;

// takeList and imagePrefix are not the page's.
JobPageOptionRows DialogJobApp_TarvelonVer::optionRows() const {
  const Form& ui = *form_;
  return {{ZQV_JOB_PROCESSING_TIME, ui.lineEditProcTime},
          {ZQV_JOB_MAX_PROCESSING_TIME, ui.lineEditMaxTime},
          {ZQV_JOB_SAMPLE_SIZE, ui.lineEditSampleSize},
          {ZQV_JOB_RANDOM_EXIT_CODE, ui.lineEditRandomExitCode}};
}

void DialogJobApp_TarvelonVer::buildForm() {
  setObjectName("DialogJobApp_TarvelonVer");
  setWindowTitle("Dialog");
  Form& ui = *form_;
  auto* layout = new QVBoxLayout(this);

  auto* project = new QGroupBox("Local Project Settings:", this);
  auto* projectGrid = new QGridLayout(project);
  ui.comboBoxProjectDir = uiNamedWidget<QComboBox>("comboBoxProjectDir", project);
  ui.comboBoxProjectDir->setEditable(true);
  // Long folder names must not widen the page beyond the dialog's scroll area.
  ui.comboBoxProjectDir->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  ui.comboBoxProjectDir->setMinimumContentsLength(12);
  ui.lineEditSceneName = uiNamedWidget<QLineEdit>("lineEditSceneName", project);
  ui.lineEditSceneName->setReadOnly(true);
  ui.lineEditSceneName->setToolTip("Scene file to render");
  ui.lineEditOutputDir = uiNamedWidget<QLineEdit>("lineEditOutputDir", project);
  ui.lineEditOutputDir->setToolTip("Output folder for rendered images");
  const struct {
    const char* label;
    QWidget* field;
    const char* button;
  } projectRows[] = {
      {"Project Directory:", ui.comboBoxProjectDir, "pushButtonBrowseProject"},
      {"Scene File Name:", ui.lineEditSceneName, "pushButtonBrowseSceneFile"},
      {"Output Directory:", ui.lineEditOutputDir, "pushButtonBrowseOutput"},
  };
  int row = 0;
  for (const auto& r : projectRows) {
    projectGrid->addWidget(new QLabel(r.label, project), row, 0);
    projectGrid->addWidget(r.field, row, 1);
    projectGrid->addWidget(uiNamedWidget<QPushButton>(r.button, "Browse", project), row++, 2);
  }
  layout->addWidget(project);

  auto* frames = new QGroupBox("Render Frames:", this);
  auto* frameGrid = new QGridLayout(frames);
  ui.lineEditFrameList = uiNamedWidget<QLineEdit>("lineEditFrameList", frames);
  ui.lineEditFrameList->setToolTip("Comma-separated list of frames to render");
  frameGrid->addWidget(new QLabel("Frame List:", frames), 0, 0);
  frameGrid->addWidget(ui.lineEditFrameList, 0, 1);
  frameGrid->addWidget(new QLabel("Ex:2:5,7:10,11,14-17   ", frames), 0, 2);
  const struct {
    const char* label;
    QLineEdit** field;
    const char* name;
    const char* toolTip;
  } frameRows[] = {
      {"Starting Frame:", &ui.lineEditStartFrame, "lineEditStartFrame", "Starting render frame"},
      {"Ending Frame:", &ui.lineEditEndFrame, "lineEditEndFrame", "Ending render frame"},
      {"Step Frame:", &ui.lineEditStepFrame, "lineEditStepFrame", "Render every N frames"},
  };
  row = 1;
  for (const auto& r : frameRows) {
    *r.field = uiNamedWidget<QLineEdit>(r.name, frames);
    (*r.field)->setToolTip(r.toolTip);
    (*r.field)->setMaximumWidth(100);
    frameGrid->addWidget(new QLabel(r.label, frames), row, 0);
    frameGrid->addWidget(*r.field, row++, 1, Qt::AlignLeft);
  }
  layout->addWidget(frames);

  auto* settings = new QGroupBox("Additional Settings:", this);
  auto* settingsGrid = new QGridLayout(settings);
  const struct {
    const char* label;
    QLineEdit** field;
    const char* name;
    const char* note;
  } settingRows[] = {
      {"Processing Time:", &ui.lineEditProcTime, "lineEditProcTime",
       "\"0\" seconds will generate a random time up to max processing time."},
      {"Max Processing Time:", &ui.lineEditMaxTime, "lineEditMaxTime", "Only valid if processing time is \"0\""},
      {"Sample Size:", &ui.lineEditSampleSize, "lineEditSampleSize",
       "* Use $RANDOM(*) macro for random file sizes (in MBytes)."},
      {"Random exit code:", &ui.lineEditRandomExitCode, "lineEditRandomExitCode",
       "* Random error code when (rand() mod value) == 0"},
  };
  row = 0;
  for (const auto& r : settingRows) {
    *r.field = uiNamedWidget<QLineEdit>(r.name, settings);
    (*r.field)->setMaximumWidth(100);
    settingsGrid->addWidget(new QLabel(r.label, settings), row, 0);
    settingsGrid->addWidget(*r.field, row, 1);
    auto* note = new QLabel(r.note, settings);
    note->setWordWrap(true);
    settingsGrid->addWidget(note, row++, 2);
  }
  settingsGrid->setColumnStretch(2, 1);
  layout->addWidget(settings);
  layout->addStretch();
  QMetaObject::connectSlotsByName(this);
}

void DialogJobApp_TarvelonVer::on_pushButtonBrowseProject_clicked() {
  QComboBox* box = form_->comboBoxProjectDir;
  QString chosen = shellPickFolder(this, "Select folder", box->currentText());
  if (chosen.isEmpty()) return;
  chosen = QDir::toNativeSeparators(chosen);
  if (box->findText(chosen, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0) box->addItem(chosen);
  jobPageSelectText(box, chosen);
}

void DialogJobApp_TarvelonVer::on_pushButtonBrowseOutput_clicked() { jobPageBrowseOutput(fields_); }

void DialogJobApp_TarvelonVer::on_pushButtonBrowseSceneFile_clicked() { jobPageBrowseScene(fields_); }

void DialogJobApp_TarvelonVer::disableStartEndStepButtons(QString) { jobPageEnableFrameFields(fields_); }

void DialogJobApp_TarvelonVer::sceneFileChange(QString scene) {
  emit sceneFileChange(jobPageProject(fields_), scene);
}

bool DialogJobApp_TarvelonVer::generateProject() {
  const QString project = generatedProject_;
  if (!hlvPathCreate(local(project).constData()) || !hlvPathCreate(local(generatedOutput_).constData()))
    return false;
  if (!writeRandomText(uiFormat("%s/%s", project.toUtf8().constData(), generatedScene_.toUtf8().constData())))
    return false;
  const uint32_t count = hlvCryptoRandomUint() % kDataFileSpread + kMinDataFiles;
  for (uint32_t i = 0; i < count; ++i)
    writeRandomText(uiFormat("%s/%s.dat", project.toUtf8().constData(), randomHex(kNameBytes).toUtf8().constData()));
  return true;
}

bool DialogJobApp_TarvelonVer::FillJobContainer(HLV_CONTAINER* job) {
  if (!job) return false;
  if (!jobPageRequireCommon(fields_, "Output directoru")) return false;
  jobPageWrite(fields_, job);
  if (jobPageProject(fields_) == generatedProject_ && generateProject())
    hlvContainerFlagSet2(job, CLOUD_JOB_FLAGS3, kGeneratedProject);
  jobPageStoreOptions(job, zqvCloudMorweVerJobCreate,
                      [this](HLV_CONTAINER* options) { jobPageWriteOptions(options, optionRows()); });
  return true;
}
