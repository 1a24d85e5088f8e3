#include "kestrin/pages/server_project.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "kestrin/shell/session/shell_values.h"
#include "kestrin/submission/project_pickers.h"
#include "tarvelon-ui/common/widget_helpers.h"
#include "tarvelon/layouts/cloud_job.h"

namespace {

constexpr uint32_t kServerProject = 0x20000000;  // Flags2
constexpr int kSceneFiles = 0, kOutputFolders = 1;

// The root-project picker's choice, or a null text when it was cancelled.
QString pickInProject(const ServerProjectWidgets& w, int searchKind) {
  const JobPageFields& f = *w.fields;
  DialogRootProjectSelect picker(searchKind, w.applicationId, f.projectDir->text(), f.page);
  if (picker.exec() != QDialog::Accepted) return QString();
  return picker.selection.isNull() ? QString("") : picker.selection;
}

}  // namespace

QCheckBox* serverProjectBox() {
  auto* box = uiNamedWidget<QCheckBox>("checkBoxShowRootProjects", "Show projects synced on server");
  // Hidden explicitly, so that the page's state knows it before it shows.
  if (!g_serverProjectsAllowed) box->setVisible(false);
  return box;
}

bool serverProjectOn(const ServerProjectWidgets& w) {
  return w.box->isChecked() && w.box->isVisibleTo(w.fields->page);
}

void serverProjectShowState(const ServerProjectWidgets& w) {
  const bool on = serverProjectOn(w);
  w.projectLabel->setText(on ? "Server Project:" : w.offLabel);
  w.fields->projectDir->setEnabled(!on);
  w.projectButton->setText(on ? "Select" : "Browse");
}

void serverProjectRestore(const ServerProjectWidgets& w, HLV_CONTAINER* job) {
  w.box->setChecked(job && w.box->isVisibleTo(w.fields->page) &&
                    hlvContainerIsFlagSet2(job, CLOUD_JOB_FLAGS2, kServerProject));
  serverProjectShowState(w);
}

void serverProjectBrowseProject(const ServerProjectWidgets& w) {
  if (!serverProjectOn(w)) return jobPageBrowseProject(*w.fields);
  DialogUserProjectSelect picker(w.fields->page);
  if (picker.exec() == QDialog::Accepted) w.fields->projectDir->setText(picker.selection);
}

void serverProjectBrowseScene(const ServerProjectWidgets& w, const QString& filter) {
  if (!serverProjectOn(w)) {
    jobPageBrowseScene(*w.fields, filter);
    return;
  }
  if (const QString chosen = pickInProject(w, kSceneFiles); !chosen.isNull()) w.fields->sceneName->setText("/" + chosen);
}

void serverProjectBrowseOutput(const ServerProjectWidgets& w) {
  if (!serverProjectOn(w)) return jobPageBrowseOutput(*w.fields);
  if (const QString chosen = pickInProject(w, kOutputFolders); !chosen.isNull()) w.fields->outputDir->setText(chosen);
}

void serverProjectWrite(const ServerProjectWidgets& w, HLV_CONTAINER* job) {
  if (serverProjectOn(w)) hlvContainerFlagSet2(job, CLOUD_JOB_FLAGS2, kServerProject);
}
