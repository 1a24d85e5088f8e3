#include "kestrin/admin/dialog_cloud_archive_slices.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSpacerItem>
#include <QTableView>
#include <QVBoxLayout>

#include "cloudapi/core/requests_archives.h"
#include "cloudapi/core/requests_downloads.h"
#include "cloudapi/quic/client/quic_client.h"
#include "halvex/container/container.h"
#include "halvex/container/container_list.h"
#include "halvex/core/list.h"
#include "halvex/core/store.h"
#include "halvex/core/strings.h"
#include "halvex/files/confined.h"
#include "halvex/util/paths/local_target.h"
#include "kestrin/admin/admin_session.h"
#include "kestrin/admin/dialog_archive.h"
#include "kestrin/shell/session/shell_values.h"
#include "tarvelon-ui/common/message_box.h"
#include "tarvelon-ui/common/text_helpers.h"
#include "tarvelon-ui/common/widget_helpers.h"
#include "tarvelon-ui/common/window_geometry.h"
#include "tarvelon-ui/table/table_model.h"
#include "tarvelon/layouts/cloud_records.h"

namespace {

// File records of message 363's FileNames table.
constexpr HLV_CONTAINER_OID kFileNumber = 0x10000, kFileName = 0x70001, kFileSize = 0xA0002;
constexpr int kMenuDownloadSelected = 0;

struct Column {
  const char* title;
  HLV_CONTAINER_OID key;
  unsigned flags;
};
const Column kColumns[] = {{"FileNo", kFileNumber, 0x162}, {"Filename", kFileName, 0x61}, {"Size", kFileSize, 0x72}};

std::string utf8(const QString& text) { return text.toStdString(); }

// A name the farm gives a file is written below the chosen folder only as
// one plain component: no separator of either kind, no "." or "..".
bool singleComponent(const QString& name) {
  if (name.contains('/') || name.contains('\\')) return false;
  return hlvConfinedCheckName(utf8(name)) == HLV_CONFINED_OK;
}

}  // namespace

QVariant archiveFrameDisplay(QTableView*, HLV_CONTAINER* file, CViewColumn* column, const QModelIndex&, int role,
                             void*) {
  if (!file || !column || role != Qt::DisplayRole || column->key != kFileSize) return {};
  CStore store;
  return QString::fromUtf8(hlvFormatSize(hlvContainerGetUint64(file, kFileSize), 1, &store));
}

void GetNamesThread::run() {
  const AdminSession session = adminSessionCopy();
  emit GetNamesThreadSignal(session.host() ? zqvCloudArchiveNamesForUser(session.host(), session.port(),
                                                                           session.cidOrNull(), utf8(jobId).c_str(),
                                                                           utf8(serverPath).c_str())
                                           : nullptr);
}

// One download per file on either road: a name is never joined into a list
// that a "," in it would split.
void DownloadArchivesThread::run() {
  const AdminSession session = adminSessionCopy();
  int done = 0;
  const int asked = static_cast<int>(files.size());
  for (const ArchiveFileDownload& file : files) {
    if (g_archiveDownloadBlocked) break;
    const std::shared_ptr<hlvMsQuicClient> quic = g_quicSession.share();
    if (quic && quic->isConnected()) {
      const hlvLocalTargetW target(folder.toStdU16String(), file.name.toStdU16String());
      if (target.valid() &&
          quic->downloadFile(TARVELON_MSG_TYPE_CLOUD_EXPORT_ARCHIVE_TO_DIR, utf8(file.serverPath), target, nullptr))
        ++done;
    } else if (session.host()) {
      if (zqvCloudUdmDownload(session.host(), session.port(), session.cidOrNull(), session.uid.constData(),
                              session.lid.constData(), utf8(jobId).c_str(), utf8(file.serverPath).c_str(),
                              utf8(folder).c_str(), nullptr, nullptr) == ZQV_CLOUD_STATUS_OK)
        ++done;
    }
  }
  files.clear();
  emit DownloadArchivesSignal(asked, done);
}

DialogCloudArchiveSlices::DialogCloudArchiveSlices(HLV_CONTAINER* archive, QWidget* parent)
    : QDialog(parent),
      jobId_(uiContainerText(archive, CLOUD_ARCHIVE_JOB_ID)),
      serverPath_(uiContainerText(archive, CLOUD_ARCHIVE_SERVER_PATH)),
      outputFolder_(uiContainerText(archive, CLOUD_ARCHIVE_OUTPUT_FOLDER)) {
  buildForm();
  setWindowTitle(QString("Archived job images: %1").arg(jobId_));
  model_ = new CTableViewModel(this);
  for (const Column& column : kColumns) model_->AddColumn(column.key, column.title, "", column.flags);
  model_->SetupView(kFileNumber, tableView_, archiveFrameDisplay, this);
  model_->AddMenuItem(kMenuDownloadSelected, "Download selected images...", VIEW_MENU_ITEM_ACTION);
  connect(model_, &CTableViewModel::MenuEnable, this, &DialogCloudArchiveSlices::MenuEnable, Qt::DirectConnection);
  connect(model_, &CTableViewModel::MenuEvent, this, &DialogCloudArchiveSlices::MenuEvent);
  connect(&namesWorker_, &GetNamesThread::GetNamesThreadSignal, this, &DialogCloudArchiveSlices::GetNamesThreadSlot,
          Qt::QueuedConnection);
  connect(&downloadWorker_, &DownloadArchivesThread::DownloadArchivesSignal, this,
          &DialogCloudArchiveSlices::DownloadArchivesSlot, Qt::QueuedConnection);
  labelStatus_->setText("Getting file list from server...");
  namesWorker_.jobId = jobId_;
  namesWorker_.serverPath = serverPath_;
  namesWorker_.start(QThread::InheritPriority);
  uiRestoreWindowGeometry("DialogCloudArchiveSlices", this);
}

DialogCloudArchiveSlices::~DialogCloudArchiveSlices() {
  namesWorker_.wait();
  downloadWorker_.wait();
  closing_ = true;
  QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
  uiSaveWindowGeometry("DialogCloudArchiveSlices", this);
}

void DialogCloudArchiveSlices::buildForm() {
  setObjectName("DialogCloudArchiveSlices");
  resize(411, 321);
  setSizeGripEnabled(true);
  auto* layout = new QVBoxLayout(this);
  labelStatus_ = uiNamedWidget<QLabel>("labelStatus", this);
  layout->addWidget(labelStatus_);
  tableView_ = uiNamedWidget<QTableView>("tableView", this);
  layout->addWidget(tableView_);
  auto* row = new QHBoxLayout;
  pushButtonDownloadSelected_ = uiNamedWidget<QPushButton>("pushButtonDownloadSelected", "Download Selected", this);
  // A session whose archive downloads are blocked gets no download road.
  pushButtonDownloadSelected_->setEnabled(!g_archiveDownloadBlocked);
  row->addWidget(pushButtonDownloadSelected_);
  row->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
  auto* cancel = uiNamedWidget<QPushButton>("pushButton_2", "Cancel", this);
  connect(cancel, &QPushButton::clicked, this, &DialogCloudArchiveSlices::reject);
  row->addWidget(cancel);
  layout->addLayout(row);
  QMetaObject::connectSlotsByName(this);
}

void DialogCloudArchiveSlices::GetNamesThreadSlot(HLV_CONTAINER* reply) {
  if (closing_ || !reply) {
    hlvContainerFree(reply);
    return;
  }
  if (HLV_LIST* files = hlvContainerBinaryTableGet(reply, CLOUD_ARCHIVE_FILE_NAMES)) {
    uint32_t count = 0;
    uint64_t bytes = 0;
    HLV_LIST_POS pos = nullptr;
    if (hlvListLock(files)) {
      while (auto* file = static_cast<HLV_CONTAINER*>(hlvListNext(files, &pos))) {
        ++count;
        bytes += hlvContainerGetUint64(file, kFileSize);
      }
      hlvListUnlock(files);
    }
    labelStatus_->setText(uiFormat("Num files: %u   Size: %llu", count, static_cast<unsigned long long>(bytes)));
    if (count != 0) model_->UpdateContainerList(files);
    hlvContainerListDestroy(files);
  }
  hlvContainerFree(reply);
}

void DialogCloudArchiveSlices::MenuEnable(int id, bool* enabled, bool*) {
  if (id == kMenuDownloadSelected) *enabled = !model_->GetSelectedContainers().isEmpty() && !g_archiveDownloadBlocked;
}

void DialogCloudArchiveSlices::MenuEvent(int id) {
  if (id == kMenuDownloadSelected) DownloadSelected();
}

void DialogCloudArchiveSlices::on_pushButtonDownloadSelected_clicked() { DownloadSelected(); }

void DialogCloudArchiveSlices::DownloadSelected() {
  if (g_archiveDownloadBlocked || downloadWorker_.isRunning()) return;
  const QString chosen = archivePickOutputFolder(this, outputFolder_);
  if (chosen.isEmpty()) return;
  downloadWorker_.files.clear();
  QStringList refused;
  for (HLV_CONTAINER* file : model_->GetSelectedContainers()) {
    if (hlvContainerGetUint64(file, kFileSize) == 0) continue;
    const QString name = uiContainerText(file, kFileName);
    if (!singleComponent(name)) {
      refused << name;
      continue;
    }
    downloadWorker_.files.push_back({QString("%1/%2").arg(serverPath_, name), name});
  }
  if (!refused.isEmpty())
    uiMessageBox(QMessageBox::Warning, this, windowTitle(),
                 QString("These file names are not plain file names and were left out:\n%1")
                     .arg(refused.join("\n")),
                 QMessageBox::Ok);
  if (downloadWorker_.files.empty()) return;
  downloadWorker_.jobId = jobId_;
  downloadWorker_.folder = chosen;
  downloadWorker_.start(QThread::InheritPriority);
}

// The answer comes once the worker has handed every file on: a window the
// user closed meanwhile goes now, without a box.
void DialogCloudArchiveSlices::DownloadArchivesSlot(int asked, int done) {
  if (closing_) return;
  if (deleteWhenDownloaded_) {
    deleteLater();
    return;
  }
  if (done == asked)
    uiMessageBox(QMessageBox::Information, this, windowTitle(), "Frames successfully added to transfer queue.",
                 QMessageBox::Ok);
  else
    uiMessageBox(QMessageBox::Warning, this, windowTitle(),
                 QString("%1 of %2 frames could not be added to the transfer queue.").arg(asked - done).arg(asked),
                 QMessageBox::Ok);
}

bool DialogCloudArchiveSlices::hideUntilDownloaded() {
  if (!downloadWorker_.isRunning()) return false;
  deleteWhenDownloaded_ = true;
  hide();
  return true;
}

void DialogCloudArchiveSlices::reject() {
  if (hideUntilDownloaded()) return;
  QDialog::reject();
}

void DialogCloudArchiveSlices::closeEvent(QCloseEvent* event) {
  if (hideUntilDownloaded()) {
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}
