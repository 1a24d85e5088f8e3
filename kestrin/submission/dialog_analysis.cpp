#include "kestrin/submission/dialog_analysis.h"

#include <QCoreApplication>
#include <QIcon>
#include <QMutexLocker>
#include <QTableView>
#include <QVBoxLayout>
#include <memory>

#include "halvex/container/container_list.h"
#include "halvex/core/settings.h"
#include "halvex/util/json/json.h"
#include "kestrin/shell/session/shell_values.h"
#include "kestrin/submission/dialog_job_submit_form_maya.h"
#include "tarvelon-ui/common/icons.h"
#include "tarvelon-ui/common/message_box.h"
#include "tarvelon-ui/common/widget_helpers.h"
#include "tarvelon-ui/i18n/translate.h"
#include "tarvelon-ui/table/table_model.h"
#include "tarvelon/layouts/answer_records.h"
#include "tarvelon/layouts/requests.h"
#include "tarvelon/names/app_types.h"
#include "tarvelon/names/names.h"
#include "tarvelon/protocol/msg_types.h"
#include "tarvelon/request/request.h"
#include "tarvelon/transfer/transfer.h"

namespace {

enum MenuId { kSubmit = 0, kRemove = 1 };
constexpr uint32_t kListAll = 1;

struct Column {
  HLV_CONTAINER_OID key;
  const char* title;
  unsigned flags;
};
const Column kColumns[] = {
    {ANALYSIS_PROFILE_APPLICATION, "Application", 0x10}, {ANALYSIS_PROFILE_NAME, "Profile", 0x2},
    {ANALYSIS_PROFILE_STATE, "State", 0x12},             {ANALYSIS_PROFILE_USER_PATH, "User Path", 0x1},
    {ANALYSIS_PROFILE_TRANSFER_PCT, "Transfer Pct", 0x82}, {ANALYSIS_PROFILE_SCENE_SIZE, "Scene Size", 0x2},
};

uint32_t number(HLV_CONTAINER* profile, HLV_CONTAINER_OID oid) { return hlvContainerInternalGetUint(profile, oid); }

QVariant profileCell(QTableView*, HLV_CONTAINER* profile, CViewColumn* column, const QModelIndex&, int role, void*) {
  if (!profile || !column) return {};
  const bool text = role == Qt::DisplayRole || role == Qt::UserRole;
  switch (column->key) {
    case ANALYSIS_PROFILE_STATE:
      return text ? QVariant(QString::fromUtf8(analysisStateName(static_cast<ANALYSIS_STATE>(number(profile, column->key)))))
                  : QVariant();
    case ANALYSIS_PROFILE_APPLICATION: {
      const uint32_t id = number(profile, column->key);
      if (text) return QString::fromUtf8(appTypeDisplayName(id));
      return role == Qt::DecorationRole ? QVariant(uiApplicationIcon(id)) : QVariant();
    }
    case ANALYSIS_PROFILE_TRANSFER_PCT:
      return role == CTableViewModel::kProgressRole ? QVariant(static_cast<double>(number(profile, column->key)))
                                                    : QVariant();
    default:
      return {};
  }
}

struct SessionCopy {
  ShellSessionRef session;
  QByteArray cid, uid;
};

SessionCopy sessionCopy() {
  QMutexLocker locked(&g_sessionValuesLock);
  return {g_cloudSession.share(), g_sessionCid.toUtf8(), g_sessionUid.toUtf8()};
}

struct TransferCloser {
  void operator()(CLOUD_TRANSFER* handle) const { zqvCloudTransferClose(handle); }
};
using TransferPtr = std::unique_ptr<CLOUD_TRANSFER, TransferCloser>;

TransferPtr openTransfer(const SessionCopy& copy) {
  return TransferPtr(copy.session ? zqvCloudTransferOpen(copy.session->host.c_str(), copy.session->port) : nullptr);
}

}  // namespace

void AnalysisThread::run() {
  const SessionCopy copy = sessionCopy();
  TransferPtr handle = openTransfer(copy);
  if (!handle) return;
  HLV_CONTAINER* request = tarvelonContainerRequest();
  if (!request) return;
  hlvContainerSet(request, ZQV_REQUEST_TEXT2, copy.cid.constData());
  hlvContainerSet(request, ZQV_REQUEST_TEXT3, copy.uid.constData());
  hlvContainerSet(request, ZQV_REQUEST_FLAGS, kListAll);
  HLV_LIST* profiles = zqvCloudSendConGetList(handle->ssl, TARVELON_MSG_TYPE_CLOUD_ANALYSIS_QUEUE, request);
  hlvContainerFree(request);
  emit AnalysisSignal(profiles);
}

void AnalysisRemoveThread::run() {
  const hlvJson removal = {{"analysisProfileKey", key.toStdString()}, {"operation", "remove"}};
  if (HLV_CONTAINER* request = hlvContainerJsonCreate(hlvJsonDump(removal, 4).c_str())) {
    if (TransferPtr handle = openTransfer(sessionCopy())) {
      ZQV_CLOUD_STATUS status = ZQV_CLOUD_STATUS_ERROR;
      HLV_CONTAINER* answer =
          zqvCloudSendConGetCon(handle->ssl, TARVELON_MSG_TYPE_CLOUD_ANALYSIS_OPERATION, &status, nullptr, request);
      if (answer) hlvContainerFree(answer);
    }
    hlvContainerFree(request);
  }
  emit AnalysisRemoveSignal();
}

DialogAnalysis::DialogAnalysis(QWidget* parent) : QDialog(parent) {
  setObjectName("DialogAnalysis");
  resize(400, 300);
  setWindowTitle("Analysis Profiles");
  auto* layout = new QVBoxLayout(this);
  layout->setObjectName("verticalLayout");
  tableView_ = uiNamedWidget<QTableView>("tableView", this);
  layout->addWidget(tableView_);
  setStyleSheet("QDialog {border: 2px solid rgb(90,90,90);border-radius: 5px;}");
  setAcceptDrops(true);
  setWindowFlags(Qt::Tool);

  model_ = new CTableViewModel(this);
  for (const Column& column : kColumns) model_->AddColumn(column.key, column.title, "", column.flags);
  model_->SetupView(ANALYSIS_PROFILE_KEY, tableView_, profileCell, this);
  model_->SortByKey(ANALYSIS_PROFILE_USER_PATH, Qt::DescendingOrder);
  model_->SetSingleSelection();
  model_->AddMenuItem(kSubmit, "Submit ...", VIEW_MENU_ITEM_ACTION);
  model_->AddMenuSeparator();
  model_->AddMenuItem(kRemove, "Remove ...", VIEW_MENU_ITEM_ACTION);

  connect(model_, &CTableViewModel::MenuEnable, this, &DialogAnalysis::MenuEnable);
  connect(model_, &CTableViewModel::MenuEvent, this, &DialogAnalysis::MenuEvent);
  connect(&listing_, &AnalysisThread::AnalysisSignal, this, &DialogAnalysis::AnalysisSlot, Qt::QueuedConnection);
  connect(&removal_, &AnalysisRemoveThread::AnalysisRemoveSignal, this, &DialogAnalysis::UpdateView,
          Qt::QueuedConnection);
  // A child by name, so that a test can count its ticks.
  timer_.setParent(this);
  timer_.setObjectName("refreshTimer");
  connect(&timer_, &QTimer::timeout, this, &DialogAnalysis::UpdateView);
  connect(tableView_, &QTableView::doubleClicked, this, &DialogAnalysis::doubleClicked);
  timer_.setInterval(static_cast<int>(hlvScaleMs(hlvSettingInt(HLV_SETTING_ANALYSIS_LIST_REFRESH_MS))));
  timer_.start();
  UpdateView();
  uiTranslateDialog(this);
}

DialogAnalysis::~DialogAnalysis() {
  timer_.stop();
  listing_.wait();
  removal_.wait();
  // A list the worker sent after the last event loop pass is still queued.
  closing_ = true;
  QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

void DialogAnalysis::UpdateView() {
  if (isHidden() || !g_cloudSession || listing_.isRunning()) return;
  listing_.start(QThread::InheritPriority);
}

void DialogAnalysis::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  UpdateView();
}

void DialogAnalysis::AnalysisSlot(HLV_LIST* profiles) {
  if (closing_) {
    hlvContainerListDestroy(profiles);
    return;
  }
  if (profiles)
    model_->UpdateContainerListThread(profiles);
  else
    model_->Clear();
}

void DialogAnalysis::MenuEnable(int id, bool* enabled, bool*) {
  *enabled = false;
  int uploading = 0, analysing = 0, ready = 0;
  for (HLV_CONTAINER* profile : model_->GetSelectedContainers()) {
    const uint32_t state = number(profile, ANALYSIS_PROFILE_STATE);
    if (state == ANALYSIS_STATE_UPLOADING && number(profile, ANALYSIS_PROFILE_TRANSFER_PCT) != 0) ++uploading;
    if (state == ANALYSIS_STATE_ANALYSING) ++analysing;
    if (state == ANALYSIS_STATE_JOB_READY) ++ready;
  }
  if (id == kSubmit) *enabled = ready == 1;
  if (id == kRemove) *enabled = uploading == 0 && analysing == 0;
}

void DialogAnalysis::MenuEvent(int id) {
  if (id == kSubmit) submitSelected();
  if (id == kRemove) removeSelected();
}

void DialogAnalysis::doubleClicked(QModelIndex) { submitSelected(); }

void DialogAnalysis::submitSelected() {
  HLV_CONTAINER* profile = model_->GetSelectedContainer();
  if (!profile || number(profile, ANALYSIS_PROFILE_STATE) != ANALYSIS_STATE_JOB_READY) return;
  DialogJobSubmitForm_Maya form(profile, this);
  form.exec();
}

void DialogAnalysis::removeSelected() {
  if (uiMessageBox(QMessageBox::Information, this, windowTitle(), "Remove selected analysis profile?\n",
                   QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
    return;
  HLV_CONTAINER* profile = model_->GetSelectedContainer();
  if (!profile || removal_.isRunning()) return;
  removal_.key = QString::fromUtf8(hlvContainerGetText(profile, ANALYSIS_PROFILE_KEY).c_str());
  removal_.start(QThread::InheritPriority);
}
