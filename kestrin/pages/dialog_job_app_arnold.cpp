#include "kestrin/pages/dialog_job_app_arnold.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QMetaObject>
#include <QPushButton>
#include <QVBoxLayout>

#include "cloudapi/apps/arnold.h"
#include "halvex/files/paths.h"
#include "kestrin/pages/page_form.h"
#include "kestrin/shell/window/file_pickers.h"
#include "tarvelon-ui/common/widget_helpers.h"

namespace {

const char* const kVerbosityLevels[] = {"0", "1", "2", "3", "4", "5", "6"};
const char kDefaultVerbosity[] = "2";

}  // namespace

struct DialogJobApp_Arnold::Form {
  QLineEdit *lineEditScenes, *lineEditImageFilename, *lineEditPluginFolder;
  QComboBox *comboBoxImageFormat, *comboBoxVerbosity;
};

DialogJobApp_Arnold::DialogJobApp_Arnold(HLV_CONTAINER* job, QWidget* parent)
    : QDialog(parent), form_(std::make_unique<Form>()) {
  buildForm();
  Form& ui = *form_;
  fields_.projectDir->setPlaceholderText("< Folder containing Arnold *.ass files >");
  ui.lineEditScenes->setPlaceholderText("< Specific *.ass files (comma separated) >");
  fields_.outputDir->setPlaceholderText("< Output directory for beauty images >");
  ui.lineEditImageFilename->setPlaceholderText("< Output Image Filename. Defauls to .ass filename >");
  ui.lineEditPluginFolder->setPlaceholderText("< Custom shader directory >");
  jobPageSetListPlaceholders(fields_);
  jobPageFillChoices(ui.comboBoxImageFormat, zqvCloudArnoldOptionList(0));
  for (const char* level : kVerbosityLevels) ui.comboBoxVerbosity->addItem(level);
  jobPageSelectText(ui.comboBoxVerbosity, kDefaultVerbosity);

  jobPageLoad(fields_, job);
  if (hlvContainerPtr options = jobPageOptions(job)) jobPageShowOptions(options.get(), optionRows());
  jobPageApplyFixedOutput(fields_);
}

DialogJobApp_Arnold::~DialogJobApp_Arnold() = default;

void DialogJobApp_Arnold::buildForm() {
  setObjectName("DialogJobApp_Arnold");
  setWindowTitle("Dialog");
  resize(626, 439);
  Form& ui = *form_;
  auto* layout = new QVBoxLayout(this);
  ui.lineEditScenes = pageLineEdit("lineEditScenes");
  pageLocalGroup(this, layout, fields_, {{"Scene Files:", ui.lineEditScenes, pageBrowseButton("pushButtonBrowseScenes")}},
                 false);

  ui.lineEditImageFilename = pageLineEdit("lineEditImageFilename");
  ui.comboBoxImageFormat = uiNamedWidget<QComboBox>("comboBoxImageFormat");
  ui.comboBoxImageFormat->setToolTip("Rendered image format");
  ui.comboBoxVerbosity = uiNamedWidget<QComboBox>("comboBoxVerbosity");
  ui.comboBoxVerbosity->setMinimumWidth(80);
  ui.lineEditPluginFolder = pageLineEdit("lineEditPluginFolder");
  pageFormGroup(layout, "Additional Settings:",
                {{"Image Filename:", ui.lineEditImageFilename},
                 {"Image Format:", pageFormLine({ui.comboBoxImageFormat})},
                 {"Verbosity:", pageFormLine({ui.comboBoxVerbosity})},
                 {"Plugin Directory:", ui.lineEditPluginFolder, pageBrowseButton("pushButtonBrowsePlugin")}});
  ui.comboBoxImageFormat->setMinimumWidth(300);
  pageOptionsGroup(layout, "Additional Arnold command line renderer options:", fields_);
  layout->addStretch();
  QMetaObject::connectSlotsByName(this);
}

JobPageOptionRows DialogJobApp_Arnold::optionRows() const {
  const Form& ui = *form_;
  return {{ARNOLD_JOB_IMAGE_FORMAT, ui.comboBoxImageFormat},
          {ARNOLD_JOB_LOG_VERBOSITY, ui.comboBoxVerbosity},
          {ARNOLD_JOB_SCENE_FILES, ui.lineEditScenes},
          {ARNOLD_JOB_IMAGE_FILENAME, ui.lineEditImageFilename},
          {ARNOLD_JOB_PLUGIN_DIR, ui.lineEditPluginFolder}};
}

void DialogJobApp_Arnold::on_pushButtonBrowseProject_clicked() { jobPageBrowseProject(fields_); }

void DialogJobApp_Arnold::on_pushButtonBrowseOutput_clicked() { jobPageBrowseOutput(fields_); }

void DialogJobApp_Arnold::on_pushButtonBrowsePlugin_clicked() {
  JobPageFields plugin = fields_;
  plugin.outputDir = form_->lineEditPluginFolder;
  jobPageBrowseOutput(plugin);
}

// One chosen file replaces the list by its name, wherever it lies: the
// farm looks for it in the project folder.
void DialogJobApp_Arnold::on_pushButtonBrowseScenes_clicked() {
  const QString chosen = shellPickOpenFile(this, "Select file", jobPageProject(fields_), "*.ass");
  if (chosen.isEmpty()) return;
  const hlvPathInfo info(QDir::toNativeSeparators(chosen).toUtf8().constData());
  form_->lineEditScenes->setText(QString::fromUtf8(info.fileName));
}

bool DialogJobApp_Arnold::FillJobContainer(HLV_CONTAINER* job) {
  if (!job) return false;
  if (!jobPageRequire(this,
                      {{jobPageProject(fields_), "Project directory"}, {fields_.outputDir->text(), "Output directory"}}))
    return false;
  jobPageWrite(fields_, job);
  jobPageStoreOptions(job, zqvCloudArnoldJobCreate,
                      [rows = optionRows()](HLV_CONTAINER* options) { jobPageWriteOptions(options, rows); });
  return true;
}
