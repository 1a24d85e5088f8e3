#include "kestrin/admin/dialog_archive.h"

#include <QCoreApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QShowEvent>
#include <QTableView>
#include <QVBoxLayout>

#include "cloudapi/core/requests_archives.h"
#include "cloudapi/core/requests_downloads.h"
#include "cloudapi/core/submitted_jobs.h"
#include "cloudapi/quic/client/quic_client.h"
#include "halvex/container/container.h"
#include "halvex/container/container_list.h"
#include "halvex/core/list.h"
#include "halvex/core/settings.h"
#include "halvex/core/store.h"
#include "halvex/core/strings.h"
#include "halvex/core/time_text.h"
#include "kestrin/admin/admin_session.h"
#include "kestrin/admin/dialog_cloud_archive_slices.h"
#include "kestrin/shell/session/shell_values.h"
#include "kestrin/shell/window/file_pickers.h"
#include "tarvelon-ui/common/icons.h"
#include "tarvelon-ui/common/message_box.h"
#include "tarvelon-ui/common/text_helpers.h"
#include "tarvelon-ui/common/widget_helpers.h"
#include "tarvelon-ui/i18n/translate.h"
#include "tarvelon-ui/table/table_model.h"
#include "tarvelon/layouts/cloud_records.h"

namespace {

const char* const kPageStyle = "QDialog {border: 2px solid rgb(90,90,90);border-radius: 5px;}";

enum MenuItem { kMenuRemove = 0, kMenuDownloadSelected = 1, kMenuDownloadAll = 2, kMenuOpenOutput = 3 };

struct Column {
  const char* title;
  HLV_CONTAINER_OID key;
  unsigned flags;
};
const Column kColumns[] = {
    {"Job ID", CLOUD_ARCHIVE_JOB_ID, 0x61},       {"Removal Time", CLOUD_ARCHIVE_REMOVAL_TIME, 0x72},
    {"Folder Size", CLOUD_ARCHIVE_SIZE, 0x72},    {"File Count", CLOUD_ARCHIVE_FILE_COUNT, 0x62},
    {"User Output", CLOUD_ARCHIVE_OUTPUT_FOLDER, 0x61},
};

uint32_t u32(HLV_CONTAINER* record, HLV_CONTAINER_OID oid) { return hlvContainerInternalGetUint(record, oid); }

QString removalText(HLV_CONTAINER* archive) {
  const uint32_t removal = u32(archive, CLOUD_ARCHIVE_REMOVAL_TIME);
  if (removal == 0) return "-";
  char text[HLV_TIME_TEXT_MIN];
  return QString::fromUtf8(hlvDurationTextRange(g_serverTime, removal, text, sizeof text));
}

QString sizeText(HLV_CONTAINER* archive) {
  CStore store;
  return QString::fromUtf8(hlvFormatSize(hlvContainerGetUint64(archive, CLOUD_ARCHIVE_SIZE), 1, &store));
}

bool everyOutputFolderSet(const QList<HLV_CONTAINER*>& rows) {
  for (HLV_CONTAINER* row : rows)
    if (uiContainerText(row, CLOUD_ARCHIVE_OUTPUT_FOLDER).isEmpty()) return false;
  return !rows.isEmpty();
}

std::u16string wide(const QString& text) { return text.toStdU16String(); }
std::string utf8(const QString& text) { return text.toStdString(); }

// What a download or an open takes of a selected row, copied out before any
// dialog runs (a refresh may replace the rows meanwhile).
struct SelectedArchive {
  QString id, jobId, serverPath, farmFolder;
  QString recorded;  // the output folder this client recorded for the job
};

// The output folder this client recorded for the archive's job, when it
// submitted that job in the signed-in account.
QString recordedOutputFolder(const AdminSession& session, const QString& jobId) {
  if (session.cid.isEmpty()) return {};
  return QString::fromStdString(
      zqvCloudSubmittedJobOutputFolderByJobId(session.cid.toStdString(), session.uid.toStdString(), utf8(jobId)));
}

std::vector<SelectedArchive> selectedArchives(const QList<HLV_CONTAINER*>& rows) {
  const AdminSession session = adminSessionCopy();
  std::vector<SelectedArchive> archives;
  for (HLV_CONTAINER* row : rows) {
    SelectedArchive archive{uiContainerText(row, CLOUD_ARCHIVE_ARCHIVE_ID), uiContainerText(row, CLOUD_ARCHIVE_JOB_ID),
                            uiContainerText(row, CLOUD_ARCHIVE_SERVER_PATH),
                            uiContainerText(row, CLOUD_ARCHIVE_OUTPUT_FOLDER), {}};
    archive.recorded = recordedOutputFolder(session, archive.jobId);
    archives.push_back(archive);
  }
  return archives;
}

// Where the picker for the archives of unknown jobs starts: the first of
// their farm folders that is usable, else nowhere in particular.
QString pickerStart(const std::vector<SelectedArchive>& archives) {
  for (const SelectedArchive& archive : archives)
    if (archive.recorded.isEmpty() && archiveOutputFolderUsable(archive.farmFolder)) return archive.farmFolder;
  return {};
}

bool anyUnknown(const std::vector<SelectedArchive>& archives) {
  for (const SelectedArchive& archive : archives)
    if (archive.recorded.isEmpty()) return true;
  return false;
}

}  // namespace

bool archiveOutputFolderUsable(const QString& folder) {
  if (folder.isEmpty() || !QDir::isAbsolutePath(folder)) return false;
  for (const QString& part : folder.split(QRegExp("[/\\\\]"), Qt::SkipEmptyParts))
    if (part == "..") return false;
  return true;
}

QString archivePickOutputFolder(QWidget* parent, const QString& farmFolder) {
  const QString start = archiveOutputFolderUsable(farmFolder) ? farmFolder : QString();
  const QString chosen = QDir::toNativeSeparators(shellPickFolder(parent, "Select output folder", start));
  if (chosen.isEmpty() || archiveOutputFolderUsable(chosen)) return chosen;
  uiMessageBox(QMessageBox::Warning, parent, parent ? parent->windowTitle() : QString(),
               QString("Not a usable output folder: %1").arg(chosen), QMessageBox::Ok);
  return {};
}

QVariant archiveDisplay(QTableView*, HLV_CONTAINER* archive, CViewColumn* column, const QModelIndex&, int role,
                        void*) {
  if (!archive || !column) return {};
  if (role == Qt::DisplayRole) {
    if (column->key == CLOUD_ARCHIVE_REMOVAL_TIME) return removalText(archive);
    if (column->key == CLOUD_ARCHIVE_SIZE) return sizeText(archive);
    return {};
  }
  if (role == Qt::DecorationRole && column->key == CLOUD_ARCHIVE_JOB_ID)
    return uiApplicationIcon(u32(archive, CLOUD_ARCHIVE_TEMPLATE_ID));
  return {};
}

void ArchiveThread::run() {
  const AdminSession session = adminSessionCopy();
  emit ArchiveSignal(session.host() ? zqvCloudArchiveListForUser(session.host(), session.port(), session.cidOrNull())
                                    : nullptr);
}

void ArchiveDeleteThread::run() {
  const AdminSession session = adminSessionCopy();
  for (const QString& jobId : jobIds) {
    if (session.host())
      zqvCloudArchiveListDelete(session.host(), session.port(), session.cidOrNull(), utf8(jobId).c_str());
    emit ArchiveDeleteSignal();
  }
}

void DownloadAllArchivesThread::run() {
  const AdminSession session = adminSessionCopy();
  for (const ArchiveDownloadItem& item : items) {
    if (g_archiveDownloadBlocked) break;
    const std::shared_ptr<hlvMsQuicClient> quic = g_quicSession.share();
    if (quic && quic->isConnected()) {
      hlvMsQuicDownloadDir(quic.get(), TARVELON_MSG_TYPE_CLOUD_EXPORT_ARCHIVE_TO_DIR, wide(item.serverPath),
                           wide(item.outputFolder), nullptr);
    } else if (session.host()) {
      zqvCloudUdmDownload(session.host(), session.port(), session.cidOrNull(), session.uid.constData(),
                          session.lid.constData(), utf8(item.jobId).c_str(), utf8(item.serverPath).c_str(),
                          utf8(item.outputFolder).c_str(), nullptr, nullptr);
    }
  }
  items.clear();
}

DialogArchive::DialogArchive(QWidget* parent) : QDialog(parent) {
  buildForm();
  model_ = new CTableViewModel(this);
  for (const Column& column : kColumns) model_->AddColumn(column.key, column.title, "", column.flags);
  model_->SetupView(CLOUD_ARCHIVE_ARCHIVE_ID, tableView_, archiveDisplay, this);
  model_->AddMenuItem(kMenuDownloadAll, "Download all images ...", VIEW_MENU_ITEM_ACTION);
  model_->AddMenuSeparator();
  model_->AddMenuItem(kMenuDownloadSelected, "Download selected images ...", VIEW_MENU_ITEM_ACTION);
  model_->AddMenuSeparator();
  model_->AddMenuItem(kMenuOpenOutput, "Open output folder ...", VIEW_MENU_ITEM_ACTION);
  model_->AddMenuSeparator();
  model_->AddMenuItem(kMenuRemove, "Remove selected archives ...", VIEW_MENU_ITEM_ACTION);
  connect(model_, &CTableViewModel::MenuEnable, this, &DialogArchive::MenuEnable, Qt::DirectConnection);
  connect(model_, &CTableViewModel::MenuEvent, this, &DialogArchive::MenuEvent);
  connect(tableView_, &QTableView::clicked, this, &DialogArchive::clicked);
  connect(tableView_, &QTableView::doubleClicked, this, &DialogArchive::doubleClicked);
  connect(&worker_, &ArchiveThread::ArchiveSignal, this, &DialogArchive::ArchiveSlot, Qt::QueuedConnection);
  connect(&deleteWorker_, &ArchiveDeleteThread::ArchiveDeleteSignal, this, &DialogArchive::UpdateView,
          Qt::QueuedConnection);
  connect(&timer_, &QTimer::timeout, this, &DialogArchive::UpdateView);
  timer_.start(static_cast<int>(hlvScaleMs(hlvSettingInt(HLV_SETTING_ADMIN_ARCHIVE_REFRESH_MS))));
  UpdateView();
  uiTranslateDialog(this);
}

DialogArchive::~DialogArchive() {
  timer_.stop();
  worker_.wait();
  deleteWorker_.wait();
  downloadWorker_.wait();
  closing_ = true;
  QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

void DialogArchive::buildForm() {
  setObjectName("DialogArchive");
  setWindowTitle("Dialog");
  resize(667, 294);
  setSizeGripEnabled(true);
  setStyleSheet(kPageStyle);
  setAcceptDrops(true);
  auto* layout = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  labelImage_ = uiNamedWidget<QLabel>("labelImage", "Image Preview", this);
  labelImage_->setFixedSize(160, 100);
  labelImage_->setAlignment(Qt::AlignCenter);
  labelImage_->hide();
  labelStatus_ = uiNamedWidget<QLabel>("labelStatus", this);
  top->addWidget(labelImage_);
  top->addWidget(labelStatus_, 1);
  layout->addLayout(top);
  tableView_ = uiNamedWidget<QTableView>("tableView", this);
  layout->addWidget(tableView_);
}

void DialogArchive::UpdateView() {
  if (isHidden() || g_archivesEnabled == 0 || worker_.isRunning()) return;
  worker_.start(QThread::InheritPriority);
}

void DialogArchive::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  UpdateView();
}

void DialogArchive::ArchiveSlot(HLV_LIST* archives) {
  if (closing_) {
    if (archives) hlvContainerListDestroy(archives);
    return;
  }
  labelStatus_->clear();
  QString status;
  if (archives) {
    uint32_t count = 0, files = 0;
    uint64_t bytes = 0;
    HLV_LIST_POS pos = nullptr;
    if (hlvListLock(archives)) {
      while (auto* archive = static_cast<HLV_CONTAINER*>(hlvListNext(archives, &pos))) {
        bytes += hlvContainerGetUint64(archive, CLOUD_ARCHIVE_SIZE);
        files += u32(archive, CLOUD_ARCHIVE_FILE_COUNT);
        ++count;
        if (!labelImage_->isVisible()) showPreview(archive);
      }
      hlvListUnlock(archives);
    }
    if (count == 0)
      model_->Clear();
    else
      model_->UpdateContainerList(archives);
    status = uiFormat("Archived jobs: %u   Files: %u   Total Bytes: %s", count, files,
                      uiFormatGrouped64(bytes).toUtf8().constData());
    hlvContainerListDestroy(archives);
  } else {
    model_->Clear();
  }
  labelStatus_->setText(status);
}

void DialogArchive::showPreview(HLV_CONTAINER* archive) {
  size_t length = 0;
  const void* image = hlvContainerBinaryGet(archive, CLOUD_ARCHIVE_PREVIEW_IMAGE, &length);
  if (!image || length == 0) {
    labelImage_->setText("Image Not Available");
    return;
  }
  labelImage_->setVisible(true);
  uiSetLabelImage(labelImage_, static_cast<const char*>(image), static_cast<int>(length));
}

void DialogArchive::clicked(const QModelIndex&) {
  for (HLV_CONTAINER* archive : model_->GetSelectedContainers()) showPreview(archive);
}

void DialogArchive::doubleClicked(const QModelIndex&) { openFramesWindows(); }

void DialogArchive::openFramesWindows() {
  if (g_archiveDownloadBlocked) return;
  for (HLV_CONTAINER* archive : model_->GetSelectedContainers()) {
    auto* window = new DialogCloudArchiveSlices(archive, this);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
  }
}

void DialogArchive::MenuEnable(int id, bool* enabled, bool*) {
  const QList<HLV_CONTAINER*> rows = model_->GetSelectedContainers();
  switch (id) {
    case kMenuDownloadAll:
      *enabled = everyOutputFolderSet(rows) && !downloadWorker_.isRunning() && g_creditsAvailable &&
                 !g_archiveDownloadBlocked;
      break;
    case kMenuDownloadSelected: *enabled = rows.size() == 1 && !g_archiveDownloadBlocked && g_creditsAvailable; break;
    case kMenuOpenOutput: *enabled = everyOutputFolderSet(rows); break;
    case kMenuRemove: *enabled = !rows.isEmpty() && !deleteWorker_.isRunning() && g_creditsAvailable; break;
    default: break;
  }
}

void DialogArchive::MenuEvent(int id) {
  switch (id) {
    case kMenuDownloadAll: downloadAll(); break;
    case kMenuDownloadSelected: openFramesWindows(); break;
    case kMenuOpenOutput: openOutputFolders(); break;
    case kMenuRemove: removeSelected(); break;
    default: break;
  }
}

bool DialogArchive::ask(const QString& text) {
  return uiMessageBox(QMessageBox::Information, this, windowTitle(), text, QMessageBox::Yes | QMessageBox::No) ==
         QMessageBox::Yes;
}

// Archives of jobs this client submitted go to the output folder it
// recorded; for the others the user picks one folder, asked once per
// download. Cancelling leaves those out; the rest still go.
void DialogArchive::downloadAll() {
  if (g_archiveDownloadBlocked || !ask("Download all images?\n") || downloadWorker_.isRunning()) return;
  std::vector<SelectedArchive> archives = selectedArchives(model_->GetSelectedContainers());
  const QString picked = anyUnknown(archives) ? archivePickOutputFolder(this, pickerStart(archives)) : QString();
  if (downloadWorker_.isRunning()) return;
  for (const SelectedArchive& archive : archives) {
    if (!archive.recorded.isEmpty()) continue;
    if (picked.isEmpty())
      pickedFolders_.remove(archive.id);
    else
      pickedFolders_.insert(archive.id, picked);
  }
  for (const SelectedArchive& archive : archives) {
    const QString folder = archive.recorded.isEmpty() ? picked : archive.recorded;
    if (!archiveOutputFolderUsable(folder)) continue;
    downloadWorker_.items.push_back({archive.jobId, archive.serverPath, folder});
  }
  if (downloadWorker_.items.empty()) return;
  downloadWorker_.start(QThread::InheritPriority);
}

// Each folder once: the recorded one, or the one picked at the last
// download; nothing for an archive of an unknown job never picked for.
void DialogArchive::openOutputFolders() {
  QStringList folders;
  for (const SelectedArchive& archive : selectedArchives(model_->GetSelectedContainers()))
    folders << (archive.recorded.isEmpty() ? pickedFolders_.value(archive.id) : archive.recorded);
  folders.removeAll(QString());
  folders.removeDuplicates();
  for (const QString& folder : folders) uiOpenPath(folder);
}

void DialogArchive::removeSelected() {
  if (!ask("Remove selected archive folders?\n")) return;
  const QStringList jobIds = model_->GetSelectedStrings(CLOUD_ARCHIVE_JOB_ID);
  if (jobIds.isEmpty() || deleteWorker_.isRunning()) return;
  deleteWorker_.jobIds = jobIds;
  deleteWorker_.start(QThread::InheritPriority);
}
