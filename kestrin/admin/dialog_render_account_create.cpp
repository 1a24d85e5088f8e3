#include "kestrin/admin/dialog_render_account_create.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "cloudapi/core/requests_accounts.h"
#include "halvex/container/container_list.h"
#include "halvex/core/list.h"
#include "halvex/core/settings.h"
#include "kestrin/admin/admin_session.h"
#include "kestrin/shell/session/shell_values.h"
#include "tarvelon-ui/common/message_box.h"
#include "tarvelon-ui/common/text_helpers.h"
#include "tarvelon-ui/common/widget_helpers.h"
#include "tarvelon-ui/render/service_status.h"
#include "tarvelon/layouts/cloud_records.h"

namespace {

const char* const kAdministrator = "administrator";
// The lease id of a lease list entry (message 259).
constexpr HLV_CONTAINER_OID kLeaseListId = 0x70002;

constexpr uint32_t kAccountAdmin = 0x1, kAccountDisabled = 0x4, kAccountSendEmail = 0x8, kAccountManagesJobs = 0x10;

QLineEdit* field(const char* name, const char* placeholder, QWidget* parent) {
  auto* edit = uiNamedWidget<QLineEdit>(name, parent);
  edit->setPlaceholderText(placeholder);
  return edit;
}

QLineEdit* passwordField(const char* name, const char* placeholder, QWidget* parent) {
  QLineEdit* edit = field(name, placeholder, parent);
  edit->setEchoMode(QLineEdit::Password);
  // A masked field copies nothing; its menu offers nothing either.
  edit->setContextMenuPolicy(Qt::NoContextMenu);
  return edit;
}

void setText(HLV_CONTAINER* record, HLV_CONTAINER_OID oid, const QString& text) {
  hlvContainerSet(record, oid, text.toUtf8().constData());
}

}  // namespace

DialogRenderAccountCreate::DialogRenderAccountCreate(HLV_CONTAINER* account, QWidget* parent) : QDialog(parent) {
  buildForm();
  comboBoxStatus_->addItem("Enabled", 1);
  comboBoxStatus_->addItem("Disabled", 0);
  if (g_sessionManagesJobs) {
    fillLeases();
  } else {
    labelAssignedLease_->hide();
    comboBoxAssignedLease_->hide();
  }
  if (account) fillFrom(account);
  connect(&timer_, &QTimer::timeout, this, &DialogRenderAccountCreate::UpdateView);
  timer_.start(static_cast<int>(hlvScaleMs(hlvSettingInt(HLV_SETTING_ADMIN_ACCOUNT_FORM_TICK_MS))));
}

void DialogRenderAccountCreate::buildForm() {
  setObjectName("DialogRenderAccountCreate");
  setWindowTitle("Render Account");
  setFixedSize(400, 350);
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  comboBoxStatus_ = uiNamedWidget<QComboBox>("comboBoxStatus", this);
  lineEditUserId_ = field("lineEditUserId", "< user id >", this);
  lineEditFullname_ = field("lineEditFullname", "< Full name : first & last >", this);
  lineEditPassword_ = passwordField("lineEditPassword", "< password >", this);
  lineEditPasswordConfirm_ = passwordField("lineEditPasswordConfirm", "< password verify >", this);
  lineEditEmail_ = field("lineEditEmail", "< Notification Email >", this);
  labelAssignedLease_ = uiNamedWidget<QLabel>("labelAssignedLease", "Assigned Lease: ", this);
  comboBoxAssignedLease_ = uiNamedWidget<QComboBox>("comboBoxAssignedLease", this);
  form->addRow("Status", comboBoxStatus_);
  form->addRow("User id:", lineEditUserId_);
  form->addRow("Full name:", lineEditFullname_);
  form->addRow("Password:", lineEditPassword_);
  form->addRow("Password confirm:", lineEditPasswordConfirm_);
  form->addRow("Email:", lineEditEmail_);
  form->addRow(labelAssignedLease_, comboBoxAssignedLease_);
  layout->addLayout(form);
  checkBoxSendEmail_ = uiNamedWidget<QCheckBox>("checkBoxSendEmail", "Send registration email", this);
  checkBoxManageOtherJobs_ = uiNamedWidget<QCheckBox>("checkBoxManageOtherJobs", "Allow to manage other jobs", this);
  checkBoxManageOtherJobs_->setToolTip("Set to allow user to manage other accounts");
  checkBoxIsAdmin_ = uiNamedWidget<QCheckBox>("checkBoxIsAdmin", "Has administrator priviledges", this);
  for (QCheckBox* box : {checkBoxSendEmail_, checkBoxManageOtherJobs_, checkBoxIsAdmin_}) layout->addWidget(box);
  layout->addStretch();
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(uiNamedWidget<QPushButton>("pushButton", "Apply", this));
  auto* cancel = uiNamedWidget<QPushButton>("pushButton_2", "Cancel", this);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  QMetaObject::connectSlotsByName(this);
}

void DialogRenderAccountCreate::fillLeases() {
  const AdminSession session = adminSessionCopy();
  HLV_LIST* leases = session.host() ? zqvCloudLeaseList(session.host(), session.port(), session.cidOrNull()) : nullptr;
  if (!leases) return;
  HLV_LIST_POS pos = nullptr;
  if (hlvListLock(leases)) {
    while (auto* lease = static_cast<HLV_CONTAINER*>(hlvListNext(leases, &pos)))
      comboBoxAssignedLease_->addItem(uiContainerText(lease, kLeaseListId));
    hlvListUnlock(leases);
  }
  hlvContainerListDestroy(leases);
}

void DialogRenderAccountCreate::fillFrom(HLV_CONTAINER* account) {
  setWindowTitle("Render Account Edit");
  lineEditUserId_->setEnabled(false);
  accountId_ = uiContainerText(account, RENDER_ACCOUNT_KXD);
  const QString user = uiContainerText(account, RENDER_ACCOUNT_USER_NAME);
  if (user == kAdministrator) {
    comboBoxStatus_->setEnabled(false);
    checkBoxIsAdmin_->setEnabled(false);
  }
  lineEditUserId_->setText(user);
  lineEditFullname_->setText(uiContainerText(account, RENDER_ACCOUNT_FULL_NAME));
  storedDigest_ = uiContainerText(account, RENDER_ACCOUNT_MD5_PASSWORD);
  lineEditPassword_->setText(storedDigest_);
  lineEditPasswordConfirm_->setText(storedDigest_);
  lineEditEmail_->setText(uiContainerText(account, RENDER_ACCOUNT_EMAIL));
  const uint32_t flags = hlvContainerInternalGetUint(account, RENDER_ACCOUNT_FLAGS);
  checkBoxIsAdmin_->setChecked(flags & kAccountAdmin);
  checkBoxManageOtherJobs_->setChecked(flags & kAccountManagesJobs);
  comboBoxStatus_->setCurrentIndex((flags & kAccountDisabled) ? 1 : 0);
  const int lease = comboBoxAssignedLease_->findText(uiContainerText(account, RENDER_ACCOUNT_ASSIGNED_LID));
  if (lease >= 0) comboBoxAssignedLease_->setCurrentIndex(lease);
}

bool DialogRenderAccountCreate::emailAllowed() const {
  if (!lineEditEmail_->text().contains('@')) return false;
  return storedDigest_.isEmpty() || lineEditPassword_->text().trimmed() != storedDigest_;
}

void DialogRenderAccountCreate::UpdateView() { checkBoxSendEmail_->setEnabled(emailAllowed()); }

QString DialogRenderAccountCreate::refusal() const {
  const QString user = lineEditUserId_->text().trimmed(), password = lineEditPassword_->text().trimmed(),
                confirm = lineEditPasswordConfirm_->text().trimmed(), email = lineEditEmail_->text().trimmed();
  const std::pair<bool, const char*> checks[] = {
      {comboBoxAssignedLease_->currentText().isEmpty(),
       "Please contact render administrator to provide a valid accout lease !!"},
      {lineEditFullname_->text().trimmed().isEmpty(), "Full name field is empty !!"},
      {user.isEmpty(), "User id field is empty !!"},
      {user.contains(' '), "No spaces allowed in user id name !!"},
      {password.isEmpty() || confirm.isEmpty(), "Password field is empty !!"},
      {password != confirm, "Password mismatch !!"},
      {!email.isEmpty() && !email.contains('@'), "Invalid email format!!"},
  };
  for (const auto& [failed, message] : checks)
    if (failed) return message;
  return {};
}

uint32_t DialogRenderAccountCreate::flags() const {
  uint32_t flags = 0;
  if (comboBoxStatus_->currentData().toInt() == 0) flags |= kAccountDisabled;
  if (checkBoxIsAdmin_->isChecked()) flags |= kAccountAdmin;
  if (checkBoxManageOtherJobs_->isChecked()) flags |= kAccountManagesJobs;
  return flags;
}

void DialogRenderAccountCreate::on_pushButton_clicked() {
  if (const QString message = refusal(); !message.isEmpty()) {
    uiMessageBox(QMessageBox::Information, this, windowTitle(), message);
    return;
  }
  HLV_CONTAINER* record = tarvelonContainerRenderAccount();
  if (!record) return;
  const QString password = lineEditPassword_->text().trimmed();
  setText(record, RENDER_ACCOUNT_KXD, accountId_);
  setText(record, RENDER_ACCOUNT_CID, g_sessionCid);
  setText(record, RENDER_ACCOUNT_FULL_NAME, lineEditFullname_->text().trimmed());
  setText(record, RENDER_ACCOUNT_USER_NAME, lineEditUserId_->text().trimmed());
  if (password != storedDigest_) setText(record, RENDER_ACCOUNT_MD5_PASSWORD, adminPasswordDigest(password));
  setText(record, RENDER_ACCOUNT_EMAIL, lineEditEmail_->text().trimmed());
  setText(record, RENDER_ACCOUNT_ASSIGNED_LID, comboBoxAssignedLease_->currentText());
  uint32_t accountFlags = flags();
  if (checkBoxSendEmail_->isChecked() && emailAllowed()) {
    accountFlags |= kAccountSendEmail;
    setText(record, RENDER_ACCOUNT_PASSWORD_EMAIL, password);
  }
  hlvContainerSet(record, RENDER_ACCOUNT_FLAGS, accountFlags);
  const AdminSession session = adminSessionCopy();
  const ZQV_CLOUD_STATUS status = zqvCloudKxdAdd(session.host(), session.port(), record);
  adminWipeText(record, RENDER_ACCOUNT_PASSWORD_EMAIL);
  hlvContainerFree(record);
  if (status != ZQV_CLOUD_STATUS_OK) {
    uiShowServiceStatus(windowTitle(), status, 0, QString(), this);
    return;
  }
  done(1);
}
