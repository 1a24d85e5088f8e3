#include "kestrin/submission/project_names.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "halvex/container/container.h"
#include "halvex/files/confined.h"
#include "halvex/files/file_list.h"
#include "kestrin/shell/session/shell_values.h"
#include "kestrin/submission/dialog_job_submit.h"
#include "kestrin/submission/dialog_job_submit_form.h"
#include "tarvelon-ui/common/message_box.h"
#include "tarvelon-ui/common/text_helpers.h"
#include "tarvelon-ui/common/widget_helpers.h"
#include "tarvelon-ui/i18n/translate.h"
#include "tarvelon/layouts/requests.h"

namespace {

// The folder names of one level of the folder; false when it cannot be listed.
bool listFolders(const QString& folder, QStringList* names) {
  HLV_FILE_LIST* listing = hlvFileListCreate(folder.toUtf8().constData(), 0, nullptr);
  if (!listing) return false;
  size_t count = 0;
  HLV_FILE_LIST** folders = hlvFileListToArray(listing, &count, 1);
  for (size_t i = 0; i < count; ++i) *names << QString::fromUtf8(folders[i]->name);
  if (folders) hlvFileListArrayFree(folders);
  hlvFileListDestroy(listing);
  return true;
}

// One component that names a folder below the projects folder, nothing more.
bool isPlainFolderName(const QString& name) {
  for (QChar c : name)
    if (c == '/' || c == '\\' || c.category() == QChar::Other_Control) return false;
  return hlvConfinedCheckName(name.toUtf8().toStdString()) == HLV_CONFINED_OK;
}

}  // namespace

QStringList projectNamesOf(const QStringList& folderNames) {
  QStringList names;
  for (const QString& folder : folderNames)
    for (const QString& piece : folder.split(',')) {
      const QString name = piece.trimmed();
      if (!name.isEmpty() && !names.contains(name, Qt::CaseInsensitive)) names << name;
    }
  return names;
}

LoadProjectNamesThread::~LoadProjectNamesThread() {
  wait();
  if (unclaimed_) hlvContainerFree(unclaimed_);
}

void LoadProjectNamesThread::claim(HLV_CONTAINER* names) {
  std::lock_guard<std::mutex> lock(unclaimedLock_);
  if (unclaimed_ == names) unclaimed_ = nullptr;
}

void LoadProjectNamesThread::run() {
  QStringList folders;
  if (!listFolders(g_projectsFolder, &folders)) return;
  const QStringList names = projectNamesOf(folders);
  HLV_CONTAINER* carrier = tarvelonContainerJobProfileRequest();
  if (!carrier) return;
  if (!names.isEmpty()) hlvContainerSet(carrier, JOB_PROFILE_REQUEST_PROJECT, names.join(',').toUtf8().constData());
  {
    std::lock_guard<std::mutex> lock(unclaimedLock_);
    unclaimed_ = carrier;
  }
  emit LoadProjectNamesSignal(carrier);
}

void DialogJobSubmit::LoadProjectNamesSlot(HLV_CONTAINER* names) {
  if (!names) return;
  projectNamesWorker.claim(names);
  QComboBox* box = form->comboBoxProjectFolder;
  box->addItems(uiSplitString(uiContainerText(names, JOB_PROFILE_REQUEST_PROJECT), ","));
  uiSortComboBox(box);
  // No project is chosen until the user picks or types one.
  box->setCurrentIndex(-1);
  hlvContainerFree(names);
}

DialogProjectNew::DialogProjectNew(QWidget* parent) : QDialog(parent) {
  setObjectName("DialogProjectNew");
  setWindowTitle(tr("New Project"));
  resize(400, 217);
  setMinimumWidth(400);
  setSizeGripEnabled(true);
  setWindowFlags(Qt::Tool);

  auto* layout = new QVBoxLayout(this);
  auto* row = new QHBoxLayout;
  row->addWidget(uiNamedWidget<QLabel>("label", tr("Project Name:"), this));
  lineEditProjectName = uiNamedWidget<QLineEdit>("lineEditProjectName", this);
  row->addWidget(lineEditProjectName, 1);
  layout->addLayout(row);
  layout->addStretch(1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  auto* apply = uiNamedWidget<QPushButton>("pushButtonApply", tr("Apply"), this);
  auto* cancel = uiNamedWidget<QPushButton>("pushButton_2", tr("Cancel"), this);
  buttons->addWidget(apply);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);

  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  QMetaObject::connectSlotsByName(this);
  uiTranslateDialog(this);
  adjustSize();
}

void DialogProjectNew::on_pushButtonApply_clicked() {
  const QString name = lineEditProjectName->text().trimmed();
  if (name.isEmpty()) return;
  if (!isPlainFolderName(name)) {
    uiMessageBox(QMessageBox::Information, this, windowTitle(),
                 tr("A project name is one folder name: no \"/\", \"\\\" or control characters, and not \".\" "
                    "or \"..\"."));
    return;
  }
  projectName = name;
  done(1);
}
