#include "kestrin/admin/dialog_render_account_manager.h"

#include <QColor>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSizeGrip>
#include <QTableView>
#include <QVBoxLayout>

#include "cloudapi/core/requests_accounts.h"
#include "halvex/container/container_list.h"
#include "halvex/core/list.h"
#include "halvex/core/settings.h"
#include "halvex/core/time_text.h"
#include "kestrin/admin/admin_session.h"
#include "kestrin/admin/dialog_render_account_create.h"
#include "tarvelon-ui/common/message_box.h"
#include "tarvelon-ui/common/text_helpers.h"
#include "tarvelon-ui/common/widget_helpers.h"
#include "tarvelon-ui/common/window_geometry.h"
#include "tarvelon-ui/i18n/i18n_table.h"
#include "tarvelon-ui/i18n/translate.h"
#include "tarvelon-ui/table/table_model.h"
#include "tarvelon/layouts/answer_records.h"
#include "tarvelon/layouts/cloud_records.h"

namespace {

const char* const kWindowName = "DialogRenderAccountManager";
const char* const kAdministrator = "administrator";

constexpr uint32_t kAccountAdmin = 0x1, kAccountLoggedIn = 0x2, kAccountDisabled = 0x4;

enum MenuId { kCreate = 0, kEdit = 1, kRemove = 2 };

struct AccountColumn {
  HLV_CONTAINER_OID key;
  const char* title;
  unsigned flags;
};
const AccountColumn kAccountColumns[] = {
    {RENDER_ACCOUNT_FLAGS, "Status", 0x12},
    {RENDER_ACCOUNT_USER_NAME, "User Id", 0x10},
    {RENDER_ACCOUNT_FULL_NAME, "Full name", 0},
    {RENDER_ACCOUNT_RENDER_CREDITS, "Render Credits used", 0x2},
    {RENDER_ACCOUNT_ASSIGNED_LID, "Assigned Lease", 0x2},
    {RENDER_ACCOUNT_EMAIL, "Email", 0x1},
    {RENDER_ACCOUNT_NUM_QUEUED_JOBS, "Number of queued jobs", 0x2},
    {RENDER_ACCOUNT_NUM_JOBS_SUBMITED, "Number of jobs submitted", 0x2},
    {RENDER_ACCOUNT_CREATE_DATE, "Creation Date", 0x12},
    {RENDER_ACCOUNT_NUM_LOGINS, "Number of logins", 0x2},
    {RENDER_ACCOUNT_LOGIN_TIME, "Login Time", 0x12},
    {RENDER_ACCOUNT_UPLOADED_BYTES, "Uploaded Bytes", 0x12},
    {RENDER_ACCOUNT_UPLOAD_RATE, "Upload Rate", 0x2},
    {RENDER_ACCOUNT_DOWNLOADED_BYTES, "Downloaded Bytes", 0x12},
    {RENDER_ACCOUNT_DOWNLOAD_RATE, "Download Rate", 0x2},
};

uint32_t flagsOf(HLV_CONTAINER* account) { return hlvContainerInternalGetUint(account, RENDER_ACCOUNT_FLAGS); }

QString statusText(uint32_t flags) {
  if (flags & kAccountDisabled) return "Disabled";
  return (flags & kAccountLoggedIn) ? "Logged in" : "Enabled";
}

QString timeText(HLV_CONTAINER* account, HLV_CONTAINER_OID oid) {
  const uint32_t seconds = hlvContainerInternalGetUint(account, oid);
  if (seconds == 0) return "-";
  char text[HLV_TIME_TEXT_MIN];
  return QString::fromUtf8(hlvTimeText(seconds, text, sizeof text));
}

QString bytesText(HLV_CONTAINER* account, HLV_CONTAINER_OID bytes, HLV_CONTAINER_OID eta) {
  const uint32_t seconds = hlvContainerInternalGetUint(account, eta);
  QString rest;
  if (seconds != 0) {
    char text[HLV_TIME_TEXT_MIN];
    rest = QString("eta:%1").arg(QString::fromUtf8(hlvDurationTextRange(0, seconds, text, sizeof text)));
  }
  return QString("%1 %2").arg(uiFormatGrouped64(hlvContainerGetUint64(account, bytes)), rest);
}

QVariant cellText(HLV_CONTAINER* account, HLV_CONTAINER_OID key) {
  switch (key) {
    case RENDER_ACCOUNT_FLAGS: return statusText(flagsOf(account));
    case RENDER_ACCOUNT_USER_NAME:
      return uiContainerText(account, key) + ((flagsOf(account) & kAccountAdmin) ? " (admin)" : "");
    case RENDER_ACCOUNT_LOGIN_TIME:
    case RENDER_ACCOUNT_CREATE_DATE: return timeText(account, key);
    case RENDER_ACCOUNT_UPLOADED_BYTES: return bytesText(account, key, RENDER_ACCOUNT_UPLOAD_ETA_TIME);
    case RENDER_ACCOUNT_DOWNLOADED_BYTES: return bytesText(account, key, RENDER_ACCOUNT_DOWNLOAD_ETA_TIME);
    default: return {};
  }
}

// The status cell's gradient: the logged-in green wins over the disabled grey.
QVariant statusBackground(QTableView* view, HLV_CONTAINER* account, int row) {
  const uint32_t flags = flagsOf(account);
  const QColor black(0, 0, 0);
  QColor top = black;
  if (flags & kAccountLoggedIn)
    top = QColor(0, 225, 0);
  else if (flags & kAccountDisabled)
    top = QColor(255, 255, 255, 90);
  return CTableViewModel::RowGradientBrush(view, row, top, black);
}

bool isAdministrator(HLV_CONTAINER* account) { return uiContainerText(account, RENDER_ACCOUNT_USER_NAME) == kAdministrator; }

}  // namespace

QVariant renderAccountDisplay(QTableView* view, HLV_CONTAINER* account, CViewColumn* column,
                              const QModelIndex& index, int role, void*) {
  if (!account || !column) return {};
  switch (role) {
    case Qt::DisplayRole:
    case CTableViewModel::kSortValueRole: return cellText(account, column->key);
    case Qt::BackgroundRole:
      return column->key == RENDER_ACCOUNT_FLAGS ? statusBackground(view, account, index.row()) : QVariant();
    default: return {};
  }
}

void RenderAccountThread::run() {
  const AdminSession session = adminSessionCopy();
  HLV_CONTAINER* answer =
      session.host() ? zqvCloudUserRenderAccounts(session.host(), session.port(), session.cidOrNull()) : nullptr;
  emit RenderAccountThreadSignal(answer);
}

DialogRenderAccountManager::DialogRenderAccountManager(QWidget* parent) : QDialog(parent) {
  buildForm();
  model_ = new CTableViewModel(this);
  for (const AccountColumn& column : kAccountColumns) model_->AddColumn(column.key, column.title, "", column.flags);
  model_->SetupView(RENDER_ACCOUNT_USER_NAME, tableView_, renderAccountDisplay, this);
  model_->AddMenuItem(kCreate, "Create new render account...", VIEW_MENU_ITEM_ACTION);
  model_->AddMenuSeparator();
  model_->AddMenuItem(kEdit, "Edit render account ...", VIEW_MENU_ITEM_ACTION);
  model_->AddMenuSeparator();
  model_->AddMenuItem(kRemove, "Remove render account(s)...", VIEW_MENU_ITEM_ACTION);
  connect(model_, &CTableViewModel::MenuEnable, this, &DialogRenderAccountManager::MenuEnable);
  connect(model_, &CTableViewModel::MenuEvent, this, &DialogRenderAccountManager::MenuEvent);
  connect(&timer_, &QTimer::timeout, this, &DialogRenderAccountManager::UpdateView);
  connect(&worker_, &RenderAccountThread::RenderAccountThreadSignal, this,
          &DialogRenderAccountManager::RenderAccountThreadSlot, Qt::QueuedConnection);
  connect(tableView_, &QTableView::doubleClicked, this, &DialogRenderAccountManager::doubleClicked);
  timer_.setInterval(static_cast<int>(hlvScaleMs(hlvSettingInt(HLV_SETTING_ADMIN_RENDER_ACCOUNTS_REFRESH_MS))));
  timer_.start();
  startRefresh();
  model_->PrintMissingTranslations();
  uiTranslateDialog(this);
  uiRestoreWindowGeometry(kWindowName, this);
}

DialogRenderAccountManager::~DialogRenderAccountManager() {
  uiSaveWindowGeometry(kWindowName, this);
  timer_.stop();
  worker_.wait();
  // An answer the worker sent after the last event loop pass is still queued.
  closing_ = true;
  QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

void DialogRenderAccountManager::buildForm() {
  setObjectName(kWindowName);
  setWindowTitle("Render Account Manager");
  resize(830, 565);
  setSizeGripEnabled(true);
  auto* layout = new QVBoxLayout(this);
  labelStatus_ = uiNamedWidget<QLabel>("labelStatus", "TextLabel", this);
  layout->addWidget(labelStatus_);
  tableView_ = uiNamedWidget<QTableView>("tableView", this);
  layout->addWidget(tableView_);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(uiNamedWidget<QPushButton>("pushButtonNewRenderAccount", "Create new render account", this));
  buttons->addStretch();
  auto* cancel = uiNamedWidget<QPushButton>("pushButton_2", "Cancel", this);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  QMetaObject::connectSlotsByName(this);
}

void DialogRenderAccountManager::startRefresh() {
  if (!worker_.isRunning()) worker_.start(QThread::InheritPriority);
}

void DialogRenderAccountManager::UpdateView() { startRefresh(); }

void DialogRenderAccountManager::RenderAccountThreadSlot(HLV_CONTAINER* answer) {
  if (closing_) {
    if (answer) hlvContainerFree(answer);
    return;
  }
  const QString heading = QString::fromStdString(hlvI18nTranslate("Render Accounts:"));
  QString text = heading;
  if (answer) {
    text = uiFormat("%s %u", heading.toUtf8().constData(), hlvContainerInternalGetUint(answer, RENDER_ACCOUNTS_COUNT));
    HLV_LIST* accounts = hlvContainerBinaryTableGet(answer, RENDER_ACCOUNTS_TABLE);
    // An answer without accounts keeps the rows the table has.
    if (accounts && hlvListCount(accounts) != 0) model_->UpdateContainerList(accounts);
    if (accounts) hlvContainerListDestroy(accounts);
    hlvContainerFree(answer);
  }
  labelStatus_->setText(text);
}

void DialogRenderAccountManager::MenuEnable(int id, bool* enabled, bool*) {
  const QList<HLV_CONTAINER*> selected = model_->GetSelectedContainers();
  if (selected.isEmpty()) {
    *enabled = id == kCreate;
    return;
  }
  int administrators = 0;
  for (HLV_CONTAINER* account : selected) administrators += isAdministrator(account);
  switch (id) {
    case kCreate: *enabled = true; break;
    case kEdit: *enabled = selected.size() == 1; break;
    case kRemove: *enabled = administrators == 0; break;
    default: break;
  }
}

void DialogRenderAccountManager::MenuEvent(int id) {
  switch (id) {
    case kCreate: CreateAccount(); break;
    case kEdit: EditAccount(); break;
    case kRemove: RemoveAccounts(); break;
    default: break;
  }
}

void DialogRenderAccountManager::doubleClicked(QModelIndex) { EditAccount(); }

void DialogRenderAccountManager::on_pushButtonNewRenderAccount_clicked() { CreateAccount(); }

void DialogRenderAccountManager::CreateAccount() {
  DialogRenderAccountCreate form(nullptr, this);
  if (form.exec() == 1) startRefresh();
}

void DialogRenderAccountManager::EditAccount() {
  if (model_->GetSelectedRows().size() != 1) return;
  HLV_CONTAINER* account = model_->GetSelectedContainer();
  if (!account) return;
  DialogRenderAccountCreate form(account, this);
  if (form.exec() == 1) startRefresh();
}

void DialogRenderAccountManager::RemoveAccounts() {
  if (model_->GetSelectedRows().isEmpty()) return;
  if (uiMessageBox(QMessageBox::Question, this, windowTitle(), "Remove selected render accounts?\n",
                   QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
    return;
  // Read after the question: a refresh while it was open may have replaced rows.
  QStringList ids;
  for (HLV_CONTAINER* account : model_->GetSelectedContainers()) ids << uiContainerText(account, RENDER_ACCOUNT_KXD);
  const QByteArray joined = ids.join(",").toUtf8();
  if (joined.isEmpty()) return;
  const AdminSession session = adminSessionCopy();
  zqvCloudKxdRemove(session.host(), session.port(), joined.constData());
  startRefresh();
}
