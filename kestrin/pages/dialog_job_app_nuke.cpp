#include "kestrin/pages/dialog_job_app_nuke.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPushButton>
#include <QVBoxLayout>

#include "cloudapi/apps/nuke.h"
#include "kestrin/pages/page_form.h"

namespace {

constexpr int kApplicationId = 23;

}  // namespace

struct DialogJobApp_Nuke::Form {
  QCheckBox* checkBoxShowRootProjects;
  QLabel* labelProjectDir;
  QPushButton* pushButtonBrowseProject;
  QLineEdit* lineEditWriteNodes;
};

DialogJobApp_Nuke::DialogJobApp_Nuke(HLV_CONTAINER* job, QWidget* parent)
    : QDialog(parent), form_(std::make_unique<Form>()) {
  buildForm();
  Form& ui = *form_;
  server_ = {&fields_, ui.checkBoxShowRootProjects, ui.labelProjectDir, ui.pushButtonBrowseProject, kApplicationId};
  // The frame fields take any text: no validators.
  fields_.startFrame->setText("1");
  fields_.endFrame->setText("1");
  fields_.projectDir->setPlaceholderText("< Folder containing Nuke project files >");
  fields_.sceneName->setPlaceholderText("< Specific *.nk files (comma separated) >");
  fields_.outputDir->setPlaceholderText("< Output directory for downloeded images >");
  ui.lineEditWriteNodes->setPlaceholderText("< Write nodes to render. Defaults to all nodes. >");
  jobPageSetListPlaceholders(fields_);

  jobPageLoad(fields_, job);
  serverProjectRestore(server_, job);
  if (hlvContainerPtr options = jobPageOptions(job))
    jobPageShowOptions(options.get(), {{NUKE_JOB_WRITE_NODES, ui.lineEditWriteNodes}});
  jobPageApplyFixedOutput(fields_);
}

DialogJobApp_Nuke::~DialogJobApp_Nuke() = default;

void DialogJobApp_Nuke::buildForm() {
  setObjectName("DialogJobApp_Nuke");
  setWindowTitle("Dialog");
  resize(679, 489);
  Form& ui = *form_;
  auto* layout = new QVBoxLayout(this);
  ui.checkBoxShowRootProjects = serverProjectBox();
  layout->addWidget(ui.checkBoxShowRootProjects);
  const PageCommonForm local = pageLocalGroup(this, layout, fields_);
  ui.labelProjectDir = local.projectLabel;
  ui.pushButtonBrowseProject = local.projectButton;
  pageStartEndGroup(layout, fields_);
  ui.lineEditWriteNodes = pageLineEdit("lineEditWriteNodes");
  pageFormGroup(layout, "Additional Settings:", {{"Write nodes:", ui.lineEditWriteNodes}});
  pageOptionsGroup(layout, "Additional Nuke command line renderer options:", fields_);
  layout->addStretch();
  QMetaObject::connectSlotsByName(this);
}

void DialogJobApp_Nuke::on_checkBoxShowRootProjects_clicked() { serverProjectShowState(server_); }

void DialogJobApp_Nuke::on_pushButtonBrowseProject_clicked() { serverProjectBrowseProject(server_); }

void DialogJobApp_Nuke::on_pushButtonBrowseOutput_clicked() { serverProjectBrowseOutput(server_); }

void DialogJobApp_Nuke::on_pushButtonBrowseSceneFile_clicked() { serverProjectBrowseScene(server_, "*.nk"); }

bool DialogJobApp_Nuke::FillJobContainer(HLV_CONTAINER* job) {
  if (!job) return false;
  if (!jobPageRequire(this, {{jobPageProject(fields_), "Project directory"},
                             {fields_.sceneName->text(), "Scene name"},
                             {fields_.outputDir->text(), "Output directory"},
                             {fields_.startFrame->text(), "Start frame"},
                             {fields_.endFrame->text(), "End frame"}}))
    return false;
  jobPageWrite(fields_, job);
  serverProjectWrite(server_, job);
  QLineEdit* writeNodes = form_->lineEditWriteNodes;
  jobPageStoreOptions(job, zqvCloudNukeJobCreate, [writeNodes](HLV_CONTAINER* options) {
    jobPageWriteOptions(options, {{NUKE_JOB_WRITE_NODES, writeNodes}});
  });
  return true;
}
