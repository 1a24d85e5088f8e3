/*
 * Lets the signed-in user replace the account password. The constructor builds the form and fills
 * in the user name; Apply checks the three typed passwords locally, then sends one account record
 * with the digests of the current and the new password. The dialog closes with result 1 on success
 * and stays open on any failure, so the user can correct the input and try again.
 */
#include "kestrin/admin/dialog_change_password.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "cloudapi/core/requests_accounts.h"
#include "halvex/container/container.h"
#include "kestrin/admin/admin_session.h"
#include "kestrin/shell/session/shell_values.h"
#include "tarvelon-ui/common/message_box.h"
#include "tarvelon-ui/common/widget_helpers.h"
#include "tarvelon-ui/render/service_status.h"
#include "tarvelon/layouts/cloud_records.h"

namespace {

QLineEdit* passwordField(const char* name, QWidget* parent) {
  auto* field = uiNamedWidget<QLineEdit>(name, parent);
  field->setEchoMode(QLineEdit::Password);
  return field;
}

void setText(HLV_CONTAINER* record, HLV_CONTAINER_OID oid, const QString& text) {
  // The temporary UTF-8 array lives until the end of this statement, so the pointer is valid for
  // the duration of the call.
  hlvContainerSet(record, oid, text.toUtf8().constData());
}

}  // namespace

DialogChangePassword::DialogChangePassword(QWidget* parent) : QDialog(parent) {
  buildForm();
  lineEditUserId_->setText(g_sessionUserName);
  // Display only: the request takes the name from the session, not from this field.
  lineEditUserId_->setEnabled(false);
  adjustSize();
}

void DialogChangePassword::buildForm() {
  setObjectName("DialogChangePassword");
  setWindowTitle("Change Password");
  resize(360, 262);
  setMinimumWidth(360);
  auto* layout = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  // Qt's default tab order follows the order of creation, so the fields are created from top to
  // bottom.
  lineEditUserId_ = uiNamedWidget<QLineEdit>("lineEditUserId", this);
  lineEditPasswordExisting_ = passwordField("lineEditPasswordExisting", this);
  lineEditPassword_ = passwordField("lineEditPassword", this);
  lineEditPasswordConfirm_ = passwordField("lineEditPasswordConfirm", this);
  const std::pair<const char*, QLineEdit*> rows[] = {{"User id:", lineEditUserId_},
                                                     {"Current password:", lineEditPasswordExisting_},
                                                     {"New password:", lineEditPassword_},
                                                     {"New password confirm:", lineEditPasswordConfirm_}};
  int row = 0;
  for (const auto& [caption, field] : rows) {
    grid->addWidget(new QLabel(caption, this), row, 0);
    // The row advances here, after the caption was placed, so both share one row.
    grid->addWidget(field, row++, 1);
  }
  layout->addLayout(grid);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(uiNamedWidget<QPushButton>("pushButtonApply", "Apply", this));
  buttons->addStretch();
  auto* cancel = uiNamedWidget<QPushButton>("pushButton_2", "Cancel", this);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  // Finds the Apply button by its object name and connects it to on_pushButtonApply_clicked; it
  // has to run after the buttons are created.
  QMetaObject::connectSlotsByName(this);
}

void DialogChangePassword::on_pushButtonApply_clicked() {
  // Blanks at both ends are dropped before the checks and the digests: a password of spaces alone
  // counts as empty, and " abc " is sent as the digest of "abc".
  const QString current = lineEditPasswordExisting_->text().trimmed();
  const QString password = lineEditPassword_->text().trimmed();
  const QString confirm = lineEditPasswordConfirm_->text().trimmed();
  if (current.isEmpty() || password.isEmpty() || confirm.isEmpty()) {
    uiMessageBox(QMessageBox::Information, this, windowTitle(), "Password field is empty !!");
    return;
  }
  if (password != confirm) {
    uiMessageBox(QMessageBox::Information, this, windowTitle(), "Password mismatch !!");
    return;
  }
  HLV_CONTAINER* record = tarvelonContainerRenderAccount();
  // Without a record nothing is sent and the dialog stays open without a message.
  if (!record) return;
  setText(record, RENDER_ACCOUNT_KXD, g_sessionUid);
  setText(record, RENDER_ACCOUNT_CID, g_sessionCid);
  setText(record, RENDER_ACCOUNT_USER_NAME, g_sessionUserName);
  setText(record, RENDER_ACCOUNT_MD5_PASSWORD, adminPasswordDigest(password));
  setText(record, RENDER_ACCOUNT_CURRENT_PWD_MD5, adminPasswordDigest(current));
  const AdminSession session = adminSessionCopy();
  const ZQV_CLOUD_STATUS status = zqvCloudChangePassword(session.host(), session.port(), record);
  // Freed before the status is looked at, so the success and the failure path both leave nothing
  // behind.
  hlvContainerFree(record);
  if (status != ZQV_CLOUD_STATUS_OK) {
    uiShowServiceStatus(windowTitle(), status, 0, QString(), this);
    return;
  }
  // 1 is QDialog::Accepted, while Cancel ends with reject(), so the caller of exec can tell a
  // changed password from a cancelled dialog.
  done(1);
}
