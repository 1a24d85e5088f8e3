#include "kestrin/shell/settings/client_settings.h"
#include "kestrin/shell/sign_in/dialog_connect.h"

#include <QAction>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMetaMethod>
#include <QPixmap>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "cloudapi/core/cloud_api.h"
#include "cloudapi/core/sign_in.h"
#include "halvex/container/container_list.h"
#include "halvex/core/alloc.h"
#include "halvex/core/list.h"
#include "halvex/core/log.h"
#include "halvex/core/settings.h"
#include "halvex/files/files.h"
#include "halvex/platform/system/system.h"
#include "kestrin/shell/settings/branding.h"
#include "kestrin/shell/sign_in/connection_list.h"
#include "kestrin/shell/update/self_update.h"
#include "kestrin/shell/window/main_window_actions.h"
#include "kestrin/shell/session/shell_values.h"
#include "kestrin/shell/sign_in/stored_login.h"
#include "tarvelon-ui/common/message_box.h"
#include "tarvelon-ui/common/widget_helpers.h"
#include "tarvelon-ui/common/window_geometry.h"
#include "tarvelon-ui/i18n/translate.h"
#include "tarvelon-ui/render/service_status.h"
#include "tarvelon-ui/spinner/waiting_spinner.h"
#include "tarvelon-ui/common/text_helpers.h"
#include "tarvelon/layouts/requests.h"

namespace {

const char* const kWindowName = "DialogConnect";
const char* const kSelectedButton = "QPushButton {color: white;background-color: rgb(67,198,228);}";
const char* const kOtherButton = "QPushButton {color: white;background-color: rgb(59,96,105);}";
const char* const kMainAccountUser = "administrator";

void setUnlessEmpty(QLineEdit* edit, const QString& text) {
  if (!text.isEmpty()) edit->setText(text);
}

QHBoxLayout* row(std::initializer_list<QWidget*> widgets, int spacing = -1) {
  auto* layout = new QHBoxLayout;
  if (spacing >= 0) layout->setSpacing(spacing);
  for (QWidget* widget : widgets) layout->addWidget(widget);
  return layout;
}

}  // namespace

DialogConnect::DialogConnect(QWidget* parent) : QDialog(parent) {
  buildForm();
  setWindowFlags(Qt::Tool);
  setStyleSheet(
      "QDialog {background-color: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 rgb(90,90,90), stop: 1 "
      "rgb(60,60,60));}");
  ui->comboBoxRenderFarmServiceUrl->lineEdit()->setPlaceholderText(
      QString::fromUtf8(hlvSettingText(HLV_SETTING_SHELL_SERVICE_ADDRESS_EXAMPLE)));
  ui->lineEditStudioAccount->setPlaceholderText("< registration account >");
  ui->lineEditUsername->setPlaceholderText("< login user id >");
  ui->lineEditPassword->setPlaceholderText("< login password >");
  ui->lineEditStudioAccount->addAction(QIcon(":/ksn/Images/studio_logo.png"), QLineEdit::LeadingPosition);
  ui->lineEditUsername->addAction(QIcon(":/ksn/Images/user_logo.png"), QLineEdit::LeadingPosition);
  ui->lineEditPassword->addAction(QIcon(":/ksn/Images/password_logo.png"), QLineEdit::LeadingPosition);
  fillConnections();
  fillFromStoredLogin();
  connectSignals();

  QComboBox* combo = ui->comboBoxRenderFarmServiceUrl;
  for (QWidget* hidden : std::initializer_list<QWidget*>{ui->labelConnections, combo, ui->lineAbovePbs,
                                                         ui->lineBelowIcon})
    hidden->hide();
  // The service address is fixed: the one item, without a farm name.
  combo->clear();
  combo->insertItem(0, QString::fromUtf8(hlvSettingText(HLV_SETTING_SHELL_SERVICE_ADDRESS)));
  showPicture(":/ksn/Images/wbr_highres.jpg");
  uiRestoreWindowGeometry(kWindowName, this);
  uiTranslateDialog(this);
  setModeLook(true);
}

DialogConnect::~DialogConnect() {
  uiSaveWindowGeometry(kWindowName, this);
  connectionThread_.wait();
  demoAccountThread_.wait();
  autoConnectThread_.wait();
  delete ui;
}

void DialogConnect::buildForm() {
  setObjectName("DialogConnect");
  resize(450, 549);
  ui = new Form;
  ui->labelLogo = uiNamedWidget<QLabel>("labelLogo", this);
  ui->labelLogo->setFixedSize(440, 248);
  ui->labelLogo->setPixmap(QPixmap(":/ksn/Images/KSN_DEFAULT_LOGO.png"));
  ui->lineAbovePbs = uiHorizontalLine(this, "lineAbovePbs");
  ui->pushButtonAdmin = uiNamedWidget<QPushButton>("pushButtonAdmin", "Main Account", this);
  ui->pushButtonUser = uiNamedWidget<QPushButton>("pushButtonUser", "Team Member", this);
  ui->pushButtonAdmin->setMinimumHeight(30);
  ui->pushButtonUser->setMinimumHeight(30);
  ui->lineBelowIcon = uiHorizontalLine(this, "lineBelowIcon");
  ui->labelConnections = uiNamedWidget<QLabel>("labelConnections", "Render Farm URL:", this);
  ui->comboBoxRenderFarmServiceUrl = uiNamedWidget<QComboBox>("comboBoxRenderFarmServiceUrl", this);
  ui->comboBoxRenderFarmServiceUrl->setEditable(true);
  ui->labelStudioAccount = uiNamedWidget<QLabel>("labelStudioAccount", "Studio Name:", this);
  ui->lineEditStudioAccount = uiNamedWidget<QLineEdit>("lineEditStudioAccount", this);
  ui->labelUsername = uiNamedWidget<QLabel>("labelUsername", "Username:", this);
  ui->lineEditUsername = uiNamedWidget<QLineEdit>("lineEditUsername", this);
  ui->labelPassword = uiNamedWidget<QLabel>("labelPassword", "Password:", this);
  ui->lineEditPassword = uiNamedWidget<QLineEdit>("lineEditPassword", this);
  ui->lineEditPassword->setEchoMode(QLineEdit::Password);
  ui->pushButtonPasswordReset = uiNamedWidget<QPushButton>("pushButtonPasswordReset", "Forgot Password", this);
  ui->pushButtonConnect = uiNamedWidget<QPushButton>("pushButtonConnect", "Login", this);
  ui->pushButtonConnect->setMinimumWidth(300);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(ui->labelLogo);
  layout->addWidget(ui->lineAbovePbs);
  layout->addLayout(row({ui->pushButtonAdmin, ui->pushButtonUser}));
  layout->addWidget(ui->lineBelowIcon);
  layout->addLayout(row({ui->labelConnections, ui->comboBoxRenderFarmServiceUrl}));
  layout->addWidget(uiHorizontalLine(this, "lineMiddle"));
  layout->addLayout(row({ui->labelStudioAccount, ui->lineEditStudioAccount}));
  layout->addLayout(row({ui->labelUsername, ui->lineEditUsername}, 6));
  layout->addLayout(row({ui->labelPassword, ui->lineEditPassword}, 6));
  layout->addWidget(uiHorizontalLine(this, "linePasswordReset"));
  layout->addLayout(row({ui->pushButtonPasswordReset}));
  layout->addWidget(uiHorizontalLine(this, "line"));
  QHBoxLayout* loginRow = row({ui->pushButtonConnect});
  loginRow->addStretch();
  layout->addLayout(loginRow);
  setWindowTitle("Render Farm Sign In");
}

void DialogConnect::fillConnections() {
  QComboBox* combo = ui->comboBoxRenderFarmServiceUrl;
  HLV_LIST* list = connectListLoad();
  HLV_LIST_POS cursor = nullptr;
  if (hlvListLock(list)) {
    while (auto* entry = static_cast<HLV_CONTAINER*>(hlvListNext(list, &cursor)))
      combo->addItem(QIcon(), uiContainerText(entry, CONNECT_LIST_NAME), uiContainerText(entry, CONNECT_LIST_FARM));
    hlvListUnlock(list);
  }
  highlighted(combo->currentText());
  uiSortComboBox(combo, false);
  hlvContainerListDestroy(list);
}

void DialogConnect::fillFromStoredLogin() {
  HLV_CONTAINER* stored = connectLoadStoredLogin();
  if (!stored) return;
  QComboBox* combo = ui->comboBoxRenderFarmServiceUrl;
  const int index = combo->findText(uiContainerText(stored, ZQV_LOGIN_HOST), Qt::MatchExactly | Qt::MatchCaseSensitive);
  if (index >= 0) combo->setCurrentIndex(index);
  highlighted(combo->currentText());
  ui->lineEditStudioAccount->setText(uiContainerText(stored, ZQV_LOGIN_STUDIO));
  ui->lineEditUsername->setText(uiContainerText(stored, ZQV_LOGIN_USER_NAME));
  ui->lineEditPassword->setText(uiContainerText(stored, ZQV_LOGIN_PASSWORD));
  hlvContainerFree(stored);
}

void DialogConnect::connectSignals() {
  QComboBox* combo = ui->comboBoxRenderFarmServiceUrl;
  connect(combo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
          [this, combo](int index) { currentIndexChanged(combo->itemText(index)); });
  connect(combo, &QComboBox::textHighlighted, this, &DialogConnect::highlighted);
  connect(&connectionThread_, &ConnectionThread::ConnectionSignal, this, &DialogConnect::ConnectionSlot,
          Qt::QueuedConnection);
  connect(&autoConnectThread_, &AutoConnectThread::AutoConnectSignal, this, &DialogConnect::ConnectionSlot,
          Qt::QueuedConnection);
  connect(ui->lineEditPassword, &QLineEdit::returnPressed, this, &DialogConnect::on_pushButtonConnect_clicked);
  connectToParent();
  ui->lineEditPassword->setFocus();
  highlighted(combo->currentText());
  ui->pushButtonConnect->setDefault(true);
  connect(ui->lineEditStudioAccount, &QLineEdit::editingFinished, this,
          &DialogConnect::on_studioNameEditingFinished);
  connect(ui->lineEditStudioAccount, &QLineEdit::textChanged, this, &DialogConnect::on_studioNameEditingChanged);
  connect(&demoAccountThread_, &GetDemoAccountThread::GetDemoAccountSignal, this,
          &DialogConnect::GetDemoAccountSlot, Qt::QueuedConnection);
  // The buttons' slots, bound by their names.
  connect(ui->pushButtonConnect, &QPushButton::clicked, this, &DialogConnect::on_pushButtonConnect_clicked);
  connect(ui->pushButtonPasswordReset, &QPushButton::clicked, this,
          &DialogConnect::on_pushButtonPasswordReset_clicked);
  connect(ui->pushButtonAdmin, &QPushButton::clicked, this, &DialogConnect::on_pushButtonAdmin_clicked);
  connect(ui->pushButtonUser, &QPushButton::clicked, this, &DialogConnect::on_pushButtonUser_clicked);
}

void DialogConnect::connectToParent() {
  QObject* window = parent();
  if (!window) return;
  const struct {
    const char* signal;
    const char* slot;
  } routes[] = {
      {SIGNAL(ConnectionStartedSignal(HLV_CONTAINER*)), SLOT(ConnectionStartingSlot(HLV_CONTAINER*))},
      {SIGNAL(ConnectionEstablisedSignal(HLV_SSL*, HLV_CONTAINER*)),
       SLOT(ConnectionEstablisedSlot(HLV_SSL*, HLV_CONTAINER*))},
      {SIGNAL(ConnectionFailedSignal(HLV_CONTAINER*)), SLOT(ConnectionFailedlot(HLV_CONTAINER*))},
  };
  for (const auto& route : routes)
    // A window without that slot yet simply does not hear of it.
    if (window->metaObject()->indexOfSlot(QMetaObject::normalizedSignature(route.slot + 1)) >= 0)
      connect(this, route.signal, window, route.slot);
}

void DialogConnect::showPicture(const QString& resource) {
  ui->labelLogo->setPixmap(QPixmap(resource).scaled(440, 225, Qt::KeepAspectRatio, Qt::FastTransformation));
}

void DialogConnect::setModeLook(bool mainAccount) {
  ui->pushButtonAdmin->setStyleSheet(mainAccount ? kSelectedButton : kOtherButton);
  ui->pushButtonUser->setStyleSheet(mainAccount ? kOtherButton : kSelectedButton);
  ui->labelUsername->setVisible(!mainAccount);
  ui->lineEditUsername->setVisible(!mainAccount);
  ui->lineEditUsername->setText(mainAccount ? kMainAccountUser : "");
  adjustSize();
}

void DialogConnect::currentIndexChanged(QString name) { highlighted(name); }

void DialogConnect::highlighted(QString name) {
  QComboBox* combo = ui->comboBoxRenderFarmServiceUrl;
  const int index = combo->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive);
  if (index < 0) return;
  const QString farmName = combo->itemData(index, Qt::UserRole).toString();
  if (!farmName.isEmpty()) showFarmLogo(farmName);
  HLV_CONTAINER* kept = connectLoadConnectionLogin(name);
  if (!kept) return;
  // A farm whose answer names no studio leaves the stored one in place.
  setUnlessEmpty(ui->lineEditStudioAccount, uiContainerText(kept, ZQV_LOGIN_STUDIO));
  const QString user = uiContainerText(kept, ZQV_LOGIN_USER_NAME);
  // A directory account signs in as the computer's own user only.
  if (!g_sessionDirectoryAccount || user == QString::fromUtf8(hlvSystemGetUserName())) {
    ui->lineEditUsername->setText(user);
    ui->lineEditPassword->setText(uiContainerText(kept, ZQV_LOGIN_PASSWORD_MD5));
  }
  hlvContainerFree(kept);
}

// A farm gets its logo file at its first sign-in: before that there is
// none, which is no fault. One that is there but is no picture is logged.
void DialogConnect::showFarmLogo(const QString& farmName) {
  const QByteArray path = connectFarmLogoPath(farmName).toUtf8();
  size_t length = 0;
  void* bytes = hlvFileReadAll(path.constData(), &length);
  if (!bytes) return;
  QImage logo;
  if (logo.loadFromData(static_cast<const uchar*>(bytes), static_cast<int>(length)))
    ui->labelLogo->setPixmap(QPixmap::fromImage(logo));
  else
    zqvCloudLogPrint(ZQV_CLOUD_CHANNEL_KSN, HLV_LOG_WARN, "The farm logo %s is no picture\n", path.constData());
  hlvFree(bytes);
}

void DialogConnect::on_pushButtonConnect_clicked() {
  if (connectionThread_.isRunning()) return;
  const QString name = ui->comboBoxRenderFarmServiceUrl->currentText();
  const QString studio = ui->lineEditStudioAccount->text().trimmed();
  const QString user = ui->lineEditUsername->text().trimmed();
  const QString password = ui->lineEditPassword->text().trimmed();
  if (user.isEmpty() || password.isEmpty()) return;
  HLV_CONTAINER* login = connectBuildLogin(name, studio, user);
  if (!login) return;
  g_connectionName = name;
  connectSetLoginPassword(login, password);
  hlvContainerSet(login, ZQV_LOGIN_BRANDING, brandingIdentity().toUtf8().constData());
  g_sessionPassword = password;
  emit ConnectionStartedSignal(login);
  connectionThread_.login = login;
  connectionThread_.start(QThread::InheritPriority);
}

void DialogConnect::ConnectionSlot(HLV_CONTAINER* answer, ZQV_CLOUD_STATUS status, u_int detail,
                                   HLV_SSL* session) {
  if (g_spinner) g_spinner->stop();
  bool accepted = false;
  switch (status) {
    case ZQV_CLOUD_STATUS_OK:
      if (answer)
        accepted = true;
      else
        uiMessageBox(QMessageBox::Information, this, boxTitle_,
                     "Server connection error (no container). Contact Render Farm Administrator");
      break;
    case ZQV_CLOUD_STATUS_FARM_OFFLINE:
      explainFarmOffline(answer, detail);
      break;
    case ZQV_CLOUD_STATUS_SOFTWARE_MISMATCH:
    case ZQV_CLOUD_STATUS_SOFTWARE_UPDATE_OPTION:
      accepted = explainVersion(answer, status, detail);
      break;
    default:
      uiShowServiceStatus(boxTitle_, status, static_cast<int>(detail), QString(), this);
  }
  if (accepted) return ConnectionAccepted(answer, session);
  zqvCloudCloseSSL(session);
  zqvCloudLogPrint(ZQV_CLOUD_CHANNEL_KSN, HLV_LOG_INFO, "Sign-in to %s refused: %s\n",
                   ui->comboBoxRenderFarmServiceUrl->currentText().toUtf8().constData(), zqvCloudStatusName(status));
  // The main window hears of every failed sign-in, with the answer when
  // there is one, so that its status line leaves "Connecting to ...".
  if (isSignalConnected(QMetaMethod::fromSignal(&DialogConnect::ConnectionFailedSignal)))
    emit ConnectionFailedSignal(answer);
  else
    hlvContainerFree(answer);
}

bool DialogConnect::explainFarmOffline(HLV_CONTAINER* answer, u_int detail) {
  if (!answer) {
    uiShowServiceStatus(boxTitle_, ZQV_CLOUD_STATUS_FARM_OFFLINE, static_cast<int>(detail), QString(), this);
    return false;
  }
  const uint32_t state = hlvContainerInternalGetUint(answer, ZQV_LOGIN_ANSWER_FARM_STATE);
  if (state == 4 || state == 5) {
    uiShowServiceStatus(boxTitle_, ZQV_CLOUD_STATUS_FARM_OFFLINE, static_cast<int>(state), QString(), this);
  } else if (state == 6) {
    const QString message =
        uiFormat("%s (code:%u): Render farm service is currently offline.\n\nAdmin Message: %s\n",
                 zqvCloudStatusName(ZQV_CLOUD_STATUS_FARM_OFFLINE), unsigned{ZQV_CLOUD_STATUS_FARM_OFFLINE},
                 uiContainerText(answer, ZQV_LOGIN_ANSWER_ADMIN_MESSAGE).toUtf8().constData());
    uiMessageBox(QMessageBox::Information, this, boxTitle_, message);
  }
  return false;
}

bool DialogConnect::explainVersion(HLV_CONTAINER* answer, ZQV_CLOUD_STATUS status, u_int detail) {
  const QString version = uiContainerText(answer, ZQV_LOGIN_ANSWER_SERVER_VERSION);
  const QString address = uiContainerText(answer, ZQV_LOGIN_ANSWER_UPDATE_URL);
  const bool offered = !address.trimmed().isEmpty() && address.contains(version, Qt::CaseSensitive);
  if (!offered) {
    uiShowServiceStatus(boxTitle_, status, static_cast<int>(detail), version, this);
    return false;
  }
  if (uiMessageBox(QMessageBox::Question, this, windowTitle(),
                   "A new version of the vantrel is now available. Would you like to download and install it? ?\n",
                   QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
    return status == ZQV_CLOUD_STATUS_SOFTWARE_UPDATE_OPTION;
  // A started installer ends the process; a closed dialog ends the sign-in.
  DialogDownloadKSN dialog(uiFormat("Updating user interface to version %s from:\n\n'%s'. \n\nThe installation will "
                                    "automatically start once the download completes.\n",
                                    version.toUtf8().constData(), address.toUtf8().constData()),
                           address, this);
  dialog.exec();
  return false;
}

void DialogConnect::ConnectionAccepted(HLV_CONTAINER* answer, HLV_SSL* session) {
  const QString password = ui->lineEditPassword->text().trimmed();
  if ((g_uiSettingsFlags & SHELL_SETTING_AUTO_CONNECT) &&
      password == QString::fromUtf8(hlvSettingText(HLV_SETTING_SHELL_DEFAULT_PASSWORD)))
    g_defaultPasswordInUse = true;
  connectSaveConnectionLogin(ui->comboBoxRenderFarmServiceUrl->currentText(), answer, password);
  hide();
  if (isSignalConnected(QMetaMethod::fromSignal(&DialogConnect::ConnectionEstablisedSignal))) {
    emit ConnectionEstablisedSignal(session, answer);
  } else {
    zqvCloudCloseSSL(session);
    hlvContainerFree(answer);
  }
  done(1);
}

void DialogConnect::on_pushButtonAdmin_clicked() { setModeLook(true); }

void DialogConnect::on_pushButtonUser_clicked() { setModeLook(false); }

void DialogConnect::on_studioNameEditingFinished() { startDemoRequest(); }

void DialogConnect::on_studioNameEditingChanged(QString) { startDemoRequest(); }

void DialogConnect::startDemoRequest() {
  if (ui->lineEditStudioAccount->text().toLower() != QString("Demo").toLower()) return;
  if (demoAccountThread_.isRunning()) return;
  demoAccountThread_.host = ui->comboBoxRenderFarmServiceUrl->currentText();
  demoAccountThread_.start(QThread::InheritPriority);
}

void DialogConnect::GetDemoAccountSlot(HLV_CONTAINER* answer) {
  if (!answer) return;
  ui->lineEditUsername->setText(uiContainerText(answer, ZQV_LOGIN_USER_NAME));
  ui->lineEditPassword->setText(uiContainerText(answer, ZQV_LOGIN_PASSWORD_MD5));
  hlvContainerFree(answer);
}

void DialogConnect::on_pushButtonPasswordReset_clicked() {
  QUrl page;
  page.setScheme("https");
  page.setHost(QString::fromUtf8(hlvSettingText(HLV_SETTING_SHELL_RESET_HOST)));
  page.setPath("/dashboard/popup/reset/");
  shellOpenWebPage(page.toString(), this);
}
