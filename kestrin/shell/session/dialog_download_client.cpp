#include "kestrin/shell/session/dialog_download_client.h"

#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <string>

#include "cloudapi/core/requests_accounts.h"
#include "halvex/files/files.h"
#include "kestrin/shell/tray/local_request_hooks.h"
#include "kestrin/shell/session/shell_values.h"
#include "tarvelon-ui/common/message_box.h"
#include "tarvelon-ui/common/widget_helpers.h"
#include "tarvelon-ui/common/window_geometry.h"
#include "tarvelon-ui/i18n/translate.h"

namespace {

const char* const kWindowName = "DialogDownloadClient";

}  // namespace

DialogDownloadClient::DialogDownloadClient(QWidget* parent) : QDialog(parent) {
  buildForm();
  setWindowFlags(windowFlags() | Qt::Tool);
  lineEditDownloadClientNode->setText(g_downloadClientNode);
  lineEditDownloadClientPath->setText(g_downloadClientPath);
  uiRestoreWindowGeometry(kWindowName, this);
  uiTranslateDialog(this);
}

DialogDownloadClient::~DialogDownloadClient() { uiSaveWindowGeometry(kWindowName, this); }

void DialogDownloadClient::buildForm() {
  setObjectName("DialogDownloadClient");
  resize(426, 125);
  setWindowTitle(tr("Download Client Configuration"));
  auto* layout = new QVBoxLayout(this);
  auto* fields = new QFormLayout;
  lineEditDownloadClientNode = uiNamedWidget<QLineEdit>("lineEditDownloadClientNode", this);
  fields->addRow(uiNamedWidget<QLabel>("label", tr("Client node:"), this), lineEditDownloadClientNode);
  auto* pathRow = new QHBoxLayout;
  lineEditDownloadClientPath = uiNamedWidget<QLineEdit>("lineEditDownloadClientPath", this);
  pathRow->addWidget(lineEditDownloadClientPath);
  pathRow->addWidget(uiNamedWidget<QPushButton>("pushButtonBrowse", tr("Browse"), this));
  fields->addRow(uiNamedWidget<QLabel>("label_2", tr("Download network path:"), this), pathRow);
  layout->addLayout(fields);
  layout->addWidget(uiHorizontalLine(this, "line"));
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(uiNamedWidget<QPushButton>("pushButton", tr("Apply"), this));
  buttons->addWidget(uiNamedWidget<QPushButton>("pushButtonClear", tr("Clear"), this));
  auto* cancel = uiNamedWidget<QPushButton>("pushButtonCancel", tr("Cancel"), this);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  QMetaObject::connectSlotsByName(this);
}

void DialogDownloadClient::on_pushButtonBrowse_clicked() {
  const QString folder = QFileDialog::getExistingDirectory(this, tr("Select output folder"),
                                                           lineEditDownloadClientPath->text(),
                                                           QFileDialog::ShowDirsOnly);
  if (!folder.isEmpty()) lineEditDownloadClientPath->setText(folder);
}

void DialogDownloadClient::on_pushButtonClear_clicked() {
  lineEditDownloadClientNode->clear();
  lineEditDownloadClientPath->clear();
}

void DialogDownloadClient::on_pushButton_clicked() {
  const QString node = lineEditDownloadClientNode->text().trimmed();
  const QString path = lineEditDownloadClientPath->text().trimmed();
  if (!path.isEmpty() && hlvFileAccess(path.toUtf8().constData(), 0) != 0) {
    uiMessageBox(QMessageBox::Information, this, windowTitle(), "Network path does not exist !!");
    return;
  }
  std::string host;
  uint32_t port = 0;
  ZQV_CLOUD_STATUS status = ZQV_CLOUD_STATUS_ERROR;
  if (shellSessionAddress(host, port))
    status = zqvCloudUpdateDownloadClient(host.c_str(), port, g_sessionCid.toUtf8().constData(),
                                          node.toUtf8().constData(), path.toUtf8().constData());
  if (status != ZQV_CLOUD_STATUS_OK) {
    uiMessageBox(QMessageBox::Information, this, windowTitle(), "Error sending download client details !!");
    return;
  }
  g_downloadClientNode = node;
  g_downloadClientPath = path;
  accept();
}
