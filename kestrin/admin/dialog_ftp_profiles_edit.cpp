#include "kestrin/admin/dialog_ftp_profiles_edit.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "cloudapi/core/requests_accounts.h"
#include "kestrin/admin/admin_session.h"
#include "tarvelon-ui/common/message_box.h"
#include "tarvelon-ui/common/text_helpers.h"
#include "tarvelon-ui/common/widget_helpers.h"
#include "tarvelon/layouts/requests.h"

namespace {

// The profile record's objects besides its name and password.
constexpr HLV_CONTAINER_OID kProfileType = 0x10000, kProfileHost = 0x70002, kProfileUser = 0x70003,
                            kProfileFolder = 0x70005, kProfileReserved = 0x10006;
constexpr uint32_t kFtpProfileTypeFtp = 4;

// The five fields in the record's order.
const HLV_CONTAINER_OID kFieldObjects[] = {ZQV_FTP_PROFILE_NAME, kProfileHost, kProfileUser,
                                           ZQV_FTP_PROFILE_PASSWORD, kProfileFolder};

void freeWiped(HLV_CONTAINER* record, HLV_CONTAINER_OID password) {
  if (!record) return;
  adminWipeText(record, password);
  hlvContainerFree(record);
}

void copyText(HLV_CONTAINER* to, HLV_CONTAINER_OID toOid, HLV_CONTAINER* from, HLV_CONTAINER_OID fromOid) {
  hlvContainerSet(to, toOid, hlvContainerInternalGetStr(from, fromOid));
}

}  // namespace

FtpTestThread::~FtpTestThread() {
  wait();
  freeWiped(profile_, ZQV_FTP_PROFILE_PASSWORD);
}

void FtpTestThread::setProfile(HLV_CONTAINER* profile) {
  freeWiped(profile_, ZQV_FTP_PROFILE_PASSWORD);
  profile_ = profile;
}

void FtpTestThread::run() {
  uint32_t result = 0;
  HLV_CONTAINER* request = tarvelonContainerFtpTest();
  if (request && profile_) {
    hlvContainerSet(request, FTP_TEST_TYPE, kFtpProfileTypeFtp);
    copyText(request, FTP_TEST_HOST, profile_, kProfileHost);
    copyText(request, FTP_TEST_USER, profile_, kProfileUser);
    copyText(request, FTP_TEST_PASSWORD, profile_, ZQV_FTP_PROFILE_PASSWORD);
    copyText(request, FTP_TEST_UPLOAD_FOLDER, profile_, kProfileFolder);
    const AdminSession session = adminSessionCopy();
    if (HLV_CONTAINER* answer =
            session.host() ? zqvCloudFtpTestConnection(session.host(), session.port(), request) : nullptr) {
      result = hlvContainerInternalGetUint(answer, FTP_TEST_RESULT);
      hlvContainerFree(answer);
    }
  }
  freeWiped(request, FTP_TEST_PASSWORD);
  setProfile(nullptr);
  emit FtpTestThreadSignal(static_cast<TARVELON_TQ_ERROR>(result));
}

DialogFtpProfilesEdit::DialogFtpProfilesEdit(HLV_CONTAINER* profile, QWidget* parent) : QDialog(parent) {
  buildForm();
  pushButtonApply_->setEnabled(false);
  if (profile) {
    lineEditProfile_->setEnabled(false);
    QLineEdit* fields[] = {lineEditProfile_, lineEditHostname_, lineEditUsername_, lineEditPassword_,
                           lineEditFolderName_};
    for (size_t i = 0; i < std::size(fields); ++i) fields[i]->setText(uiContainerText(profile, kFieldObjects[i]));
  }
  connect(&worker_, &FtpTestThread::FtpTestThreadSignal, this, &DialogFtpProfilesEdit::FtpTestThreadSlot,
          Qt::QueuedConnection);
}

DialogFtpProfilesEdit::~DialogFtpProfilesEdit() {
  worker_.wait();
  freeWiped(result_, ZQV_FTP_PROFILE_PASSWORD);
}

void DialogFtpProfilesEdit::buildForm() {
  setObjectName("DialogFtpProfilesEdit");
  setWindowTitle("FTP Profile");
  resize(512, 217);
  setMinimumSize(306, 0);
  setMaximumSize(3060, 220);
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
  lineEditProfile_ = uiNamedWidget<QLineEdit>("lineEditProfile", this);
  lineEditHostname_ = uiNamedWidget<QLineEdit>("lineEditHostname", this);
  lineEditUsername_ = uiNamedWidget<QLineEdit>("lineEditUsername", this);
  lineEditPassword_ = uiNamedWidget<QLineEdit>("lineEditPassword", this);
  lineEditPassword_->setEchoMode(QLineEdit::Password);
  lineEditFolderName_ = uiNamedWidget<QLineEdit>("lineEditFolderName", this);
  form->addRow("Profile name:", lineEditProfile_);
  form->addRow("Hostname/IP:", lineEditHostname_);
  form->addRow("Username:", lineEditUsername_);
  form->addRow("Password:", lineEditPassword_);
  form->addRow("Pre-existing upload folder: (ex: /slices)", lineEditFolderName_);
  layout->addLayout(form);
  auto* test = new QHBoxLayout;
  pushButtonTest_ = uiNamedWidget<QPushButton>("pushButtonTest", "Test", this);
  test->addWidget(pushButtonTest_);
  test->addStretch();
  layout->addLayout(test);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  pushButtonApply_ = uiNamedWidget<QPushButton>("pushButtonApply", "Apply", this);
  buttons->addWidget(pushButtonApply_);
  auto* close = uiNamedWidget<QPushButton>("pushButton_2", "Close", this);
  buttons->addWidget(close);
  layout->addLayout(buttons);
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
  QMetaObject::connectSlotsByName(this);
}

HLV_CONTAINER* DialogFtpProfilesEdit::CollectProfile() {
  const QString texts[] = {lineEditProfile_->text().trimmed().toUpper(), lineEditHostname_->text().trimmed(),
                           lineEditUsername_->text().trimmed(), lineEditPassword_->text().trimmed(),
                           lineEditFolderName_->text().trimmed()};
  for (const QString& text : texts) {
    if (!text.isEmpty()) continue;
    uiMessageBox(QMessageBox::Information, this, windowTitle(), "Please make sure all fieldes are filled in.");
    return nullptr;
  }
  HLV_CONTAINER* profile = tarvelonContainerFtpProfile();
  if (!profile) return nullptr;
  hlvContainerSet(profile, kProfileType, kFtpProfileTypeFtp);
  for (size_t i = 0; i < std::size(texts); ++i) hlvContainerSet(profile, kFieldObjects[i], texts[i].toUtf8().constData());
  hlvContainerSet(profile, kProfileReserved, uint32_t{0});
  return profile;
}

void DialogFtpProfilesEdit::on_pushButtonTest_clicked() {
  if (worker_.isRunning()) return;
  HLV_CONTAINER* profile = CollectProfile();
  if (!profile) return;
  pushButtonTest_->setEnabled(false);
  worker_.setProfile(profile);
  worker_.start();
}

void DialogFtpProfilesEdit::FtpTestThreadSlot(TARVELON_TQ_ERROR result) {
  if (result == TARVELON_TQ_ERROR_SUCCESS)
    pushButtonApply_->setEnabled(true);
  else
    uiMessageBox(QMessageBox::Information, this, windowTitle(),
                 uiFormat("FTP test failed: Error:%s (%u)", tqErrorName(result), static_cast<unsigned>(result)));
  pushButtonTest_->setEnabled(true);
}

void DialogFtpProfilesEdit::on_pushButtonApply_clicked() {
  HLV_CONTAINER* profile = CollectProfile();
  if (!profile) return;
  freeWiped(result_, ZQV_FTP_PROFILE_PASSWORD);
  result_ = profile;
  done(1);
}
