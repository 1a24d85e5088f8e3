#include "kestrin/shell/sign_in/login_notice.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "halvex/core/clock.h"
#include "halvex/core/settings.h"
#include "halvex/platform/registry/registry.h"
#include "kestrin/shell/window/main_window.h"
#include "kestrin/shell/window/main_window_actions.h"
#include "kestrin/shell/session/shell_values.h"
#include "kestrin/shell/window/worker_threads.h"
#include "tarvelon-ui/common/window_geometry.h"
#include "tarvelon-ui/i18n/translate.h"
#include "tarvelon-ui/common/text_helpers.h"
#include "tarvelon-ui/common/widget_helpers.h"

namespace {

const char* const kDismissedValue = "LoginUserNotifyCrc";
const char* const kWindowName = "DialogLoginUserNotify";
constexpr uint32_t kLinkNotice = 1;

}  // namespace

bool loginNoticeWanted(HLV_CONTAINER* notice) {
  if (!notice || hlvContainerInternalGetUint(notice, LOGIN_NOTICE_KIND) == 0) return false;
  const auto dismissed = static_cast<uint32_t>(hlvRegistryGetValue(g_registryRoot, kDismissedValue));
  return hlvContainerInternalGetUint(notice, LOGIN_NOTICE_CHECKSUM) != dismissed;
}

void LoginUserNotifyThread::run() {
  hlvSleepMs(static_cast<uint32_t>(hlvSettingInt(HLV_SETTING_SHELL_LOGIN_NOTICE_WAIT_MS)));
  HLV_CONTAINER* handed = notice;
  notice = nullptr;
  emit LoginUserNotifySignal(handed);
}

void MainWindow::LoginUserNotifySlot(HLV_CONTAINER* notice) {
  if (loginNoticeWanted(notice)) {
    DialogLoginUserNotify dialog(notice, this);
    dialog.exec();
  }
  hlvContainerFree(notice);
}

DialogLoginUserNotify::DialogLoginUserNotify(HLV_CONTAINER* notice, QWidget* parent) : QDialog(parent) {
  buildForm();
  setWindowFlags(Qt::Tool);
  // The form's own texts only: the notice's come from the service as meant.
  uiTranslateDialog(this);
  setWindowTitle(uiContainerText(notice, LOGIN_NOTICE_TITLE));
  labelMessage_->setText(uiContainerText(notice, LOGIN_NOTICE_MESSAGE));
  labelDesc_->setText(uiContainerText(notice, LOGIN_NOTICE_DESCRIPTION));
  checksum_ = hlvContainerInternalGetUint(notice, LOGIN_NOTICE_CHECKSUM);
  if (hlvContainerInternalGetUint(notice, LOGIN_NOTICE_KIND) == kLinkNotice) {
    lineEditLink_->setText(uiContainerText(notice, LOGIN_NOTICE_TEXT));
    plainTextEdit_->hide();
  } else {
    lineEditLink_->hide();
    pushButtonLink_->hide();
    plainTextEdit_->setPlainText(uiContainerText(notice, LOGIN_NOTICE_TEXT));
  }
  adjustSize();
  uiRestoreWindowGeometry(kWindowName, this);
}

DialogLoginUserNotify::~DialogLoginUserNotify() {
  uiSaveWindowGeometry(kWindowName, this);
  if (checkBoxDontShow_->isChecked()) hlvRegistrySetValue(g_registryRoot, kDismissedValue, checksum_);
}

void DialogLoginUserNotify::buildForm() {
  setObjectName("DialogLoginUserNotify");
  resize(600, 289);
  setMinimumWidth(600);
  setMaximumWidth(600);
  auto* layout = new QVBoxLayout(this);
  labelMessage_ = uiNamedWidget<QLabel>("labelMessage", "Message:", this);
  labelMessage_->setMaximumHeight(40);
  labelMessage_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  labelDesc_ = uiNamedWidget<QLabel>("labelDesc", "Description:", this);
  labelDesc_->setFixedHeight(100);
  labelDesc_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  layout->addWidget(labelMessage_);
  layout->addWidget(labelDesc_);
  auto* linkRow = new QHBoxLayout;
  lineEditLink_ = uiNamedWidget<QLineEdit>("lineEditLink", this);
  lineEditLink_->setFixedWidth(400);
  pushButtonLink_ = uiNamedWidget<QPushButton>("pushButtonLink", "Open", this);
  linkRow->addWidget(lineEditLink_);
  linkRow->addWidget(pushButtonLink_);
  linkRow->addStretch();
  layout->addLayout(linkRow);
  plainTextEdit_ = uiNamedWidget<QPlainTextEdit>("plainTextEdit", this);
  layout->addWidget(plainTextEdit_);
  layout->addWidget(uiHorizontalLine(this, "line"));
  auto* buttonRow = new QHBoxLayout;
  checkBoxDontShow_ = uiNamedWidget<QCheckBox>("checkBoxDontShow", "Don't show me this again      ", this);
  auto* cancel = uiNamedWidget<QPushButton>("pushButton", "Cancel", this);
  buttonRow->addWidget(checkBoxDontShow_);
  buttonRow->addStretch();
  buttonRow->addWidget(cancel);
  layout->addLayout(buttonRow);
  setWindowTitle("Dialog");
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(pushButtonLink_, &QPushButton::clicked, this, &DialogLoginUserNotify::on_pushButtonLink_clicked);
}

// The address comes from the service: only a web page is opened.
void DialogLoginUserNotify::on_pushButtonLink_clicked() { shellOpenWebPage(lineEditLink_->text(), this); }
