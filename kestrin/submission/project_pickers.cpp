/*
 * Builds two small tool dialogs and the worker thread behind the second. The first fills its combo
 * box from a list already in memory; the second starts its worker as the last step of its
 * constructor and fills its table when the queued answer reaches RootProjectSlot. The entry list
 * travels from run() through unclaimed_ to that slot, and whoever holds it last destroys it. Both
 * dialogs store the choice in `selection` before they call accept(), so a caller can read it once
 * exec() returns.
 */
#include "kestrin/submission/project_pickers.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMutexLocker>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

#include "cloudapi/core/requests_farm.h"
#include "halvex/container/container.h"
#include "halvex/container/container_list.h"
#include "kestrin/shell/session/shell_values.h"
#include "tarvelon-ui/common/text_helpers.h"
#include "tarvelon-ui/common/widget_helpers.h"
#include "tarvelon-ui/common/window_geometry.h"
#include "tarvelon-ui/i18n/translate.h"
#include "tarvelon-ui/table/table_model.h"
#include "tarvelon/layouts/requests.h"

namespace {

// Restore in the constructor and save in the destructor must use the same key, or the saved
// geometry is not found again.
constexpr char kUserProjectGeometry[] = "DialogUserProjectSelect";
// Any other search kind is handled as output folders.
constexpr int kSceneFiles = 0;

QPushButton* button(const char* name, const QString& text, QWidget* parent) {
  return uiNamedWidget<QPushButton>(name, text, parent);
}

}  // namespace

// --- DialogUserProjectSelect

DialogUserProjectSelect::DialogUserProjectSelect(QWidget* parent) : QDialog(parent) {
  setObjectName("DialogUserProjectSelect");
  setWindowTitle(tr("Dialog User Project Selection"));
  resize(306, 80);
  setSizeGripEnabled(true);
  setWindowFlags(Qt::Tool);
  auto* layout = new QVBoxLayout(this);
  auto* row = new QHBoxLayout;
  auto* label = uiNamedWidget<QLabel>("label", tr("Project Folder:"), this);
  // At most 100 wide, unless the translated text needs more in the user's font.
  label->setMaximumWidth(std::max(100, label->sizeHint().width()));
  comboBox = uiNamedWidget<QComboBox>("comboBox", this);
  row->addWidget(label);
  row->addWidget(comboBox, 1);
  layout->addLayout(row);
  layout->addWidget(uiHorizontalLine(this, "line"));
  auto* buttons = new QHBoxLayout;
  // The name matters: connectSlotsByName pairs it with on_pushButtonApply_clicked, so renaming
  // either one alone leaves Apply without effect.
  buttons->addWidget(button("pushButtonApply", tr("Apply"), this));
  buttons->addStretch(1);
  auto* cancel = button("pushButton_2", tr("Cancel"), this);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);
  // Connected by hand because no slot is named after this button.
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

  // The sort keeps the current entry: the list's first name stays chosen.
  comboBox->addItems(g_userProjectList);
  uiSortComboBox(comboBox);
  // Looks only at children that exist by now, so it has to follow the creation of the buttons.
  QMetaObject::connectSlotsByName(this);
  uiTranslateDialog(this);
  uiRestoreWindowGeometry(kUserProjectGeometry, this);
}

DialogUserProjectSelect::~DialogUserProjectSelect() { uiSaveWindowGeometry(kUserProjectGeometry, this); }

void DialogUserProjectSelect::on_pushButtonApply_clicked() {
  selection = comboBox->currentText();
  accept();
}

// --- RootProjectThread

RootProjectThread::~RootProjectThread() {
  // run() may still be storing a list. After the wait no other thread touches unclaimed_, so the
  // next line reads it without the lock.
  wait();
  // Qt drops a queued signal whose receiver is gone; the list it carried is still recorded here
  // and would leak otherwise.
  if (unclaimed_) hlvContainerListDestroy(unclaimed_);
}

void RootProjectThread::start() {
  // Written before QThread::start, so run() can read both copies without a lock.
  session_ = g_cloudSession.share();
  {
    QMutexLocker lock(&g_sessionValuesLock);
    studioName_ = g_sessionStudioName;
  }
  QThread::start(QThread::InheritPriority);
}

void RootProjectThread::claim(HLV_LIST* entries) {
  std::lock_guard<std::mutex> lock(unclaimedLock_);
  // Clears the record only for the list being taken over; any other pointer leaves it for the
  // destructor.
  if (unclaimed_ == entries) unclaimed_ = nullptr;
}

void RootProjectThread::run() {
  // Moving empties the member, so the worker's hold on the session ends with run() and not with
  // the worker object.
  const ShellSessionRef session = std::move(session_);
  // No signal follows on this path or when the answer is null, so the dialog keeps its searching
  // text.
  if (!session) return;
  HLV_CONTAINER* answer =
      zqvCloudRootProjectRequest(session->host.c_str(), session->port, searchKind, applicationId,
                                 studioName_.toUtf8().constData(), projectName.toUtf8().constData());
  if (!answer) return;
  // The list is used after the answer is freed and is destroyed separately, by the slot or by the
  // destructor.
  HLV_LIST* entries = hlvContainerBinaryTableGet(answer, ROOT_PROJECT_ENTRIES);
  hlvContainerFree(answer);
  {
    std::lock_guard<std::mutex> lock(unclaimedLock_);
    // Must come before the emit. The slot can run as soon as the signal is queued; if it claimed
    // and destroyed the list first, this store would leave a dead pointer for the destructor to
    // destroy again.
    unclaimed_ = entries;
  }
  emit RootProjectSignal(entries);
}

// --- DialogRootProjectSelect

DialogRootProjectSelect::DialogRootProjectSelect(int searchKind, int applicationId, QString projectName,
                                                 QWidget* parent)
    : QDialog(parent), model_(std::make_unique<CTableViewModel>()), worker_(this), searchKind_(searchKind) {
  setObjectName("DialogRootProjectSelect");
  resize(437, 331);
  setSizeGripEnabled(true);
  setWindowFlags(Qt::Tool);
  auto* layout = new QVBoxLayout(this);
  labelStatus = uiNamedWidget<QLabel>("labelStatus", tr("Searching ...."), this);
  labelStatus->setStyleSheet("QLabel {font-size:18px;}");
  tableView = uiNamedWidget<QTableView>("tableView", this);
  layout->addWidget(labelStatus);
  layout->addWidget(tableView, 1);
  layout->addWidget(uiHorizontalLine(this, "line"));
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  auto* cancel = button("pushButton", tr("Cancel"), this);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

  if (searchKind == kSceneFiles) {
    setWindowTitle(tr("Searching for scene files in project '%1'").arg(projectName));
    model_->AddColumn(ROOT_PROJECT_ENTRY_PATH, "Scene File", "", VIEW_COLUMN_ALIGN_LEFT);
    model_->AddColumn(ROOT_PROJECT_ENTRY_SIZE, "Size", "", 0);
  } else {
    setWindowTitle(tr("Searching for output folders in project '%1'").arg(projectName));
    model_->AddColumn(ROOT_PROJECT_ENTRY_PATH, "Output Path", "", VIEW_COLUMN_ALIGN_LEFT);
  }
  model_->SetupView(ROOT_PROJECT_ENTRY_PATH, tableView, nullptr, this);

  connect(tableView, &QTableView::doubleClicked, this, &DialogRootProjectSelect::doubleClicked);
  // The signal is emitted on the worker's thread; the queued connection brings the slot to the GUI
  // thread, where the label and model may be changed.
  connect(&worker_, &RootProjectThread::RootProjectSignal, this, &DialogRootProjectSelect::RootProjectSlot,
          Qt::QueuedConnection);
  // Once closed, a late answer is not shown.
  connect(this, &QDialog::finished, this, [this] { closed_ = true; });
  uiTranslateDialog(this);

  // run() reads these plain members without a lock, so they are set before start() and left alone
  // afterwards. projectName is moved last because the window titles above still need it.
  worker_.searchKind = static_cast<uint32_t>(searchKind);
  worker_.applicationId = static_cast<uint32_t>(applicationId);
  worker_.projectName = std::move(projectName);
  worker_.start();
}

// Blocks until run() has returned. The members then go in reverse order of declaration, worker_
// before model_, and the worker's destructor frees a list whose slot never ran.
DialogRootProjectSelect::~DialogRootProjectSelect() { worker_.wait(); }

void DialogRootProjectSelect::RootProjectSlot(HLV_LIST* entries) {
  // Claimed even when the dialog is closed, since this slot destroys the list at its end in both
  // cases.
  worker_.claim(entries);
  if (!closed_) {
    labelStatus->setText(searchKind_ == kSceneFiles ? tr("Select scene file") : tr("Select output folder"));
    model_->UpdateContainerList(entries);
  }
  if (entries) hlvContainerListDestroy(entries);
}

void DialogRootProjectSelect::doubleClicked(QModelIndex) {
  bool taken = false;
  // Goes by the selected rows, not by the index that was clicked. Rows without a container are
  // skipped, and if none is left the dialog stays open with `selection` unchanged.
  for (const QModelIndex& row : model_->GetSelectedRows()) {
    HLV_CONTAINER* entry = model_->GetContainer(row);
    if (!entry) continue;
    selection = uiContainerText(entry, ROOT_PROJECT_ENTRY_PATH);
    taken = true;
  }
  if (taken) accept();
}
