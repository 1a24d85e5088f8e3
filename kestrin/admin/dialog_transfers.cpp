/*
 * Shows the UDM client's uploads and downloads and the user's FTP uploads in three tables, with a
 * rate graph for the first two. A timer or showing the page starts a worker thread, which fetches
 * the lists and emits three queued signals in a fixed order: the first lends the two transfer
 * lists, the second hands them over, the third brings the FTP list. The slots total the lists,
 * fill the models, publish the totals in globals and add graph samples, which the next UpdateView
 * draws. The sample lists are shared under samplesLock_, and closing_ turns the slots into plain
 * cleanup during teardown.
 */
#include "kestrin/admin/dialog_transfers.h"

#include <QBrush>
#include <QColor>
#include <QCoreApplication>
#include <QFileInfo>
#include <QFrame>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QGraphicsView>
#include <QHBoxLayout>
#include <QLabel>
#include <QMutexLocker>
#include <QPen>
#include <QPixmap>
#include <QShowEvent>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <atomic>

#include "cloudapi/core/cloud_api.h"
#include "cloudapi/core/requests_accounts.h"
#include "cloudapi/udm/udm_client.h"
#include "halvex/container/container.h"
#include "halvex/container/container_list.h"
#include "halvex/core/clock.h"
#include "halvex/core/list.h"
#include "halvex/core/log.h"
#include "halvex/core/settings.h"
#include "halvex/core/store.h"
#include "halvex/core/strings.h"
#include "halvex/core/time_text.h"
#include "kestrin/admin/admin_session.h"
#include "kestrin/jobs/dialog_properties.h"
#include "kestrin/shell/session/shell_values.h"
#include "kestrin/shell/window/main_window.h"
#include "tarvelon-ui/common/text_helpers.h"
#include "tarvelon-ui/common/widget_helpers.h"
#include "tarvelon-ui/i18n/translate.h"
#include "tarvelon-ui/render/render_queue.h"
#include "tarvelon-ui/table/table_model.h"
#include "tarvelon/layouts/requests.h"
#include "tarvelon/layouts/udm_records.h"
#include "tarvelon/names/names.h"

namespace {

const char* const kPageStyle = "QDialog {border: 2px solid rgb(90,90,90);border-radius: 5px;}";
const char* const kNoTransfersStyle =
    "QLabel {font-size: 42px;font-family:Ariel;font-weight:bold; color: rgb(128,128,128); "
    "background-color: rgb(40,40,40);}";
const char* const kHeadingStyle =
    "QLabel {font-size: 12px;font-family:Ariel;font-weight:bold;  background-color: qlineargradient(x1: 0, y1: 0, "
    "x2: 0, y2: 1, stop: 0 rgb(45,45,45), stop: 1 rgb(45,45,45));}";

// Rate sample objects (tarvelonContainerRateSample).
constexpr HLV_CONTAINER_OID kSampleTime = 0x10000, kSampleDepth = 0x10001, kSampleRate = 0x80002;

// FTP upload records of message 312.
constexpr HLV_CONTAINER_OID kFtpIndex = 0x1000E, kFtpStatus = 0x1000F, kFtpJobId = 0x70010, kFtpServer = 0x70006,
                            kFtpSlice = 0x10018, kFtpSize = 0xA001C, kFtpPath = 0x70001;

enum MenuItem { kMenuOpenFolder = 0, kMenuProperties = 1 };

struct Column {
  HLV_CONTAINER_OID key;
  const char* title;
  unsigned flags;
};
// The size title and the path column differ between the two tables.
Column transferColumns(bool upload, int index) {
  // The array is built anew on each call and index is not checked, so it must stay below
  // kTransferColumnCount.
  const Column columns[] = {
      {UDM_TRANSFER_PRIORITY, "Priority", 0x10},
      {UDM_TRANSFER_TYPE_OID, "Type", 0x10},
      {UDM_TRANSFER_STATE_OID, "State", 0x10},
      {UDM_TRANSFER_SOURCE_SIZE, upload ? "Upload Size" : "Download Size", 0x290},
      {UDM_TRANSFER_MAX_CLIENT_COMP_TASKS, "Max Comp Tasks", 0},
      {UDM_TRANSFER_USERNAME, "User", 0x2},
      {UDM_TRANSFER_USER_ID2, "Job Identifier", 0x11},
      {UDM_TRANSFER_REQUEST_QUEUE_TIME, "Queue Time", 0x112},
      upload ? Column{UDM_TRANSFER_SOURCE_PATH, "Source", 0x1} : Column{UDM_TRANSFER_TARGET_PATH, "Target Folder", 0x1},
  };
  return columns[index];
}
// Must equal the number of entries in transferColumns: a smaller value hides the last columns, a
// larger one reads past the array.
constexpr int kTransferColumnCount = 9;

const Column kFtpColumns[] = {
    {kFtpIndex, "Index", 0x100}, {kFtpStatus, "Status", 0x10},    {kFtpJobId, "Job ID", 0},
    {kFtpServer, "FTP Server", 0}, {kFtpSlice, "Slice Index", 0x2}, {kFtpSize, "Size", 0x12},
    {kFtpPath, "Path", 0x1},
};

uint32_t u32(HLV_CONTAINER* record, HLV_CONTAINER_OID oid) { return hlvContainerInternalGetUint(record, oid); }
uint64_t u64(HLV_CONTAINER* record, HLV_CONTAINER_OID oid) { return hlvContainerGetUint64(record, oid); }
uint32_t stateOf(HLV_CONTAINER* transfer) { return u32(transfer, UDM_TRANSFER_STATE_OID); }

// Builds the text from left to right, adding a part only where it applies. A granted transfer in
// error state S with reason R and status 5 named N reads "S * (R) [N (5) ]".
QString stateText(HLV_CONTAINER* transfer) {
  const uint32_t state = stateOf(transfer);
  QString text = QString::fromUtf8(udmStateName(static_cast<UDM_TRANSFER_STATE>(state)));
  if (u32(transfer, UDM_TRANSFER_FLAGS_OID) & ZQV_UDM_FLAG_GRANTED) text += " *";
  const QString reason = uiContainerText(transfer, UDM_TRANSFER_DELETION_REASON);
  if (!reason.isEmpty()) text += QString(" (%1)").arg(reason);
  if (state == ZQV_UDM_STATE_ERROR) {
    const uint32_t status = u32(transfer, UDM_TRANSFER_LAST_STATUS);
    text += " [" + uiFormat("%s (%u)", zqvCloudStatusName(status), status) + " ]";
  }
  return text;
}

QString sizeText(HLV_CONTAINER* transfer) {
  const uint64_t size = u64(transfer, UDM_TRANSFER_SOURCE_SIZE);
  // A size of 0 is shown as a dash. While bytes are moving the cell shows both numbers, such as
  // "250 of 800"; in other states it shows the size alone.
  if (size == 0) return "-";
  const uint32_t state = stateOf(transfer);
  if (state == ZQV_UDM_STATE_UPLOADING || state == ZQV_UDM_STATE_DOWNLOADING)
    return QString("%1 of %2").arg(uiFormatGrouped64(u64(transfer, UDM_TRANSFER_BYTES_TRANSFERRED)),
                                   uiFormatGrouped64(size));
  return uiFormatGrouped64(size);
}

QString queueTimeText(HLV_CONTAINER* transfer) {
  char text[HLV_TIME_TEXT_MIN];
  return QString::fromUtf8(
      hlvDurationTextRange(u32(transfer, UDM_TRANSFER_REQUEST_QUEUE_TIME), hlvTimeSeconds(), text, sizeof text));
}

QVariant transferText(HLV_CONTAINER* transfer, HLV_CONTAINER_OID key) {
  switch (key) {
    case UDM_TRANSFER_PRIORITY: return uiRenderQueueName(u32(transfer, key));
    case UDM_TRANSFER_TYPE_OID:
      return QString::fromUtf8(udmTransferTypeName(static_cast<UDM_TRANSFER_TYPE>(u32(transfer, key))));
    case UDM_TRANSFER_STATE_OID: return stateText(transfer);
    case UDM_TRANSFER_SOURCE_SIZE: return sizeText(transfer);
    case UDM_TRANSFER_USER_ID2:
      // A sync clone names no job: its source says what it copies.
      return uiContainerText(transfer, u32(transfer, UDM_TRANSFER_TYPE_OID) == UDM_TRANSFER_TYPE_SYNC_CLONE
                                           ? UDM_TRANSFER_SOURCE_PATH
                                           : UDM_TRANSFER_USER_ID2);
    case UDM_TRANSFER_REQUEST_QUEUE_TIME: return queueTimeText(transfer);
    default: return {};
  }
}

QVariant progress(HLV_CONTAINER* transfer) {
  const uint64_t size = u64(transfer, UDM_TRANSFER_SOURCE_SIZE), done = u64(transfer, UDM_TRANSFER_BYTES_TRANSFERRED);
  // Guards the division below and also gives no value until the first byte has moved. After that
  // the result is a percentage: 250 of 1000 bytes gives 25.0.
  if (size == 0 || done == 0) return {};
  return static_cast<double>(static_cast<float>(done) / static_cast<float>(size)) * 100.0;
}

// The text is copied into the QString before store is destroyed, so the result does not depend on
// the store's lifetime.
QString formatSize(uint64_t bytes) {
  CStore store;
  return QString::fromUtf8(hlvFormatSize(bytes, 1, &store));
}

bool hasRows(CTableViewModel* model) { return model->rowCount() != 0; }

// The worker can pass null for a list, so the slots free their lists through this check.
void destroyList(HLV_LIST* list) {
  if (list) hlvContainerListDestroy(list);
}

// The list goes to the model (which takes what it keeps) and is destroyed;
// without one the table is emptied.
void mergeInto(CTableViewModel* model, HLV_LIST* list) {
  if (!list) {
    model->Clear();
    return;
  }
  if (hlvListCount(list) != 0)
    model->UpdateContainerList(list);
  else
    model->Clear();
  hlvContainerListDestroy(list);
}

double sampleRate(HLV_CONTAINER* sample) { return hlvContainerGetDouble(sample, kSampleRate); }

}  // namespace

QVariant transferCellDisplay(QTableView*, HLV_CONTAINER* transfer, CViewColumn* column, const QModelIndex&, int role,
                             void*) {
  if (!transfer || !column) return {};
  switch (role) {
    case Qt::DisplayRole:
    case Qt::UserRole: return transferText(transfer, column->key);
    case CTableViewModel::kProgressRole:
      return column->key == UDM_TRANSFER_SOURCE_SIZE ? progress(transfer) : QVariant();
    case Qt::ForegroundRole:
      // Queued transfers are dimmed, but their State cell keeps its normal colour.
      if (stateOf(transfer) == ZQV_UDM_STATE_QUEUED && column->key != UDM_TRANSFER_STATE_OID)
        return QBrush(QColor(90, 90, 90, 255));
      return {};
    default: return {};
  }
}

QVariant ftpUploadCellDisplay(QTableView*, HLV_CONTAINER* upload, CViewColumn* column, const QModelIndex&, int role,
                              void*) {
  if (!upload || !column || (role != Qt::DisplayRole && role != Qt::UserRole)) return {};
  if (column->key == kFtpStatus) return QString::fromUtf8(transferSessionStateName(u32(upload, kFtpStatus)));
  if (column->key == kFtpSize) return uiFormatGrouped64(u64(upload, kFtpSize));
  return {};
}

// Reads both lists under their locks and leaves ownership with the caller. A null list adds
// nothing to the totals.
TransferTotals transferTotals(HLV_LIST* uploads, HLV_LIST* downloads) {
  TransferTotals totals;
  HLV_LIST_POS pos = nullptr;
  if (uploads && hlvListLock(uploads)) {
    while (auto* transfer = static_cast<HLV_CONTAINER*>(hlvListNext(uploads, &pos))) {
      const uint64_t size = u64(transfer, UDM_TRANSFER_SOURCE_SIZE);
      // The running states fall through to the waiting ones, so a running transfer adds to both
      // done and total, a waiting one to the total alone. One upload with 250 of 1000 bytes sent
      // and another of 1000 still ready give 250 done of 2000.
      switch (stateOf(transfer)) {
        case ZQV_UDM_STATE_COMPRESSING: totals.compressDone += u64(transfer, UDM_TRANSFER_COMPRESSION_SIZE); [[fallthrough]];
        case ZQV_UDM_STATE_COMPRESS_WAIT: totals.compressTotal += size; break;
        case ZQV_UDM_STATE_UPLOADING:
          totals.uploadDone += u64(transfer, UDM_TRANSFER_BYTES_TRANSFERRED);
          totals.uploadRate += hlvContainerGetDouble(transfer, UDM_TRANSFER_TRANSFER_RATE_BPS);
          [[fallthrough]];
        case ZQV_UDM_STATE_UPLOAD_READY: totals.uploadTotal += size; break;
        default: break;
      }
    }
    hlvListUnlock(uploads);
  }
  // The first loop has moved the position, so it must be reset before the second list is walked.
  pos = nullptr;
  if (downloads && hlvListLock(downloads)) {
    while (auto* transfer = static_cast<HLV_CONTAINER*>(hlvListNext(downloads, &pos))) {
      // The total covers queued downloads through to decompressing ones, while bytes done and the
      // rate come from those in the downloading state.
      switch (stateOf(transfer)) {
        case ZQV_UDM_STATE_DOWNLOADING:
          totals.downloadDone += u64(transfer, UDM_TRANSFER_BYTES_TRANSFERRED);
          totals.downloadRate += hlvContainerGetDouble(transfer, UDM_TRANSFER_TRANSFER_RATE_BPS);
          [[fallthrough]];
        case ZQV_UDM_STATE_QUEUED:
        case ZQV_UDM_STATE_DOWNLOAD_READY:
        case ZQV_UDM_STATE_DECOMPRESS_WAIT:
        case ZQV_UDM_STATE_DECOMPRESSING: totals.downloadTotal += u64(transfer, UDM_TRANSFER_SOURCE_SIZE); break;
        default: break;
      }
    }
    hlvListUnlock(downloads);
  }
  return totals;
}

// Makes room before adding, so the list never ends up longer than kTransferSampleLimit: a full
// list loses its head, drops to the limit less one, and is full again after the add. The function
// takes no lock of its own on the page's behalf; the caller must hold samplesLock_. If no record
// can be created, the head is gone and nothing replaces it.
void transferAddSample(HLV_LIST* samples, uint32_t depth, double rate) {
  if (!samples) return;
  while (hlvListCount(samples) > kTransferSampleLimit - 1)
    hlvContainerFree(static_cast<HLV_CONTAINER*>(hlvListPopHead(samples)));
  HLV_CONTAINER* sample = tarvelonContainerRateSample();
  if (!sample) return;
  hlvContainerSet(sample, kSampleTime, hlvTimeSeconds());
  hlvContainerSet(sample, kSampleDepth, depth);
  hlvContainerSetDouble(sample, kSampleRate, rate);
  hlvListAdd(samples, sample);
}

void transferDrawGraph(QGraphicsScene* scene, int w, int h, HLV_LIST* samples) {
  // Deletes the items of the previous drawing, so grid, curve and text are built anew on every
  // call.
  scene->clear();
  scene->setSceneRect(0, 0, w, h);
  // A view smaller than the grid's 40 x 8 cells still gets lines a pixel
  // apart: a step of 0 would never end.
  const int stepY = std::max(1, h / 8), stepX = std::max(1, w / 40);
  // At a height of 60 the row step is 60 / 8 = 7, which puts lines at 0, 7 and so on up to 56.
  const QPen grid(QColor(90, 90, 90, 120));
  for (int y = 0; y < h; y += stepY) scene->addLine(0, y, w, y, grid);
  for (int x = 0; x < w; x += stepX) scene->addLine(x, 0, x, h, grid);
  // A curve needs two points, so with fewer the grid stands alone. The lock is the last test, so
  // no early return leaves the list locked.
  if (!samples || hlvListCount(samples) < 2 || !hlvListLock(samples)) return;
  double peakRate = 0;
  uint32_t peakDepth = 0;
  HLV_LIST_POS pos = nullptr;
  // A first walk finds the peaks, because the second needs the highest rate to scale its points.
  while (auto* sample = static_cast<HLV_CONTAINER*>(hlvListNext(samples, &pos))) {
    peakRate = std::max(peakRate, sampleRate(sample));
    peakDepth = std::max(peakDepth, u32(sample, kSampleDepth));
  }
  // The width stands for 720 sample steps, however many samples exist. At 360 pixels each step is
  // 0.5 wide, and a short history fills just the left part.
  const double step = w / 720.0;
  const QPen line(QColor(255, 153, 153, 120));
  pos = nullptr;
  int index = 0, lastX = 0, lastY = h;
  while (auto* sample = static_cast<HLV_CONTAINER*>(hlvListNext(samples, &pos))) {
    // The peak rate reaches the full height. With a peak of 8, a rate of 2 and a height of 60, y
    // is 15 and the point is drawn at 45, because scene coordinates grow downwards. If all rates
    // are 0 the curve lies on the bottom edge and the division is skipped.
    const int y = peakRate > 0 ? static_cast<int>(sampleRate(sample) / peakRate * h) : 0;
    const double x = index * step;
    if (index > 0) scene->addLine(lastX, lastY, x, h - y, line);
    lastX = static_cast<int>(x);
    lastY = h - y;
    ++index;
  }
  hlvListUnlock(samples);
  // The store must outlive the uiFormat call, which reads the formatted rate through a plain
  // pointer.
  CStore store;
  QGraphicsTextItem* text = scene->addText(uiFormat("Peak transfer speed: %s       Peak Queue Depth: %u",
                                                    hlvFormatBitRate(peakRate, &store), peakDepth),
                                           QFont("Lucida Grande", 8));
  text->setDefaultTextColor(Qt::white);
  text->setPos(10, 0);
}

// Fetches everything off the GUI thread, as the calls may take time. The lists and stats belong to
// the receiving slots once they are emitted, so nothing here may touch them after the second
// signal.
void CloudClientUdmThread::run() {
  auto log = [](const char* line) { zqvCloudLogPrint(ZQV_CLOUD_CHANNEL_KSN, HLV_LOG_DETAIL, "%s", line); };
  log("Getting UDM stats list ...\n");
  HLV_CONTAINER* stats = zqvCloudUdmClientStats();
  log("Getting UDM upload list ...\n");
  HLV_LIST* uploads = zqvCloudUdmClientUploadList();
  log("Getting UDM download list ...\n");
  HLV_LIST* downloads = zqvCloudUdmClientDownloadList();
  log("1. UPDATING .... STATS\n");
  // Carries the same two list pointers as the next signal. Receivers of this one may read but not
  // free them, and it must stay first, because the slot of the next one destroys the lists.
  emit CloudClientUdmThreadStatsSignal(uploads, downloads);
  log("2. UPDATING .... LISTS\n");
  emit CloudClientUdmThreadSignal(stats, uploads, downloads);
  HLV_LIST* ftp = nullptr;
  // The server is asked only while there are FTP delivery jobs, which spares a request on the
  // other passes.
  if (g_ftpDeliveryJobCount.load() != 0) {
    log("3. UPDATING .... FTP\n");
    const AdminSession session = adminSessionCopy();
    if (session.host())
      ftp = zqvCloudFtpUserList(session.host(), session.port(), session.cidOrNull(), session.uid.constData());
  }
  // Sent on every pass, with null when nothing was fetched, so the table empties once the last FTP
  // job is gone.
  emit CloudClientUdmThreadFtpSignal(ftp);
  log("4. UPDATING .... DONE\n");
}

DialogTransfers::DialogTransfers(QWidget* parent) : QDialog(parent) {
  buildForm();
  // The sample lists must exist before drawGraphs runs below, and the models before
  // applyVisibility counts their rows.
  uploadSamples_ = hlvContainerListCreate();
  downloadSamples_ = hlvContainerListCreate();
  uploadModel_ = new CTableViewModel(this);
  downloadModel_ = new CTableViewModel(this);
  ftpModel_ = new CTableViewModel(this);
  setUpTable(uploadModel_, tableViewUpload_, true);
  setUpTable(downloadModel_, tableViewDownload_, false);
  for (const Column& column : kFtpColumns) ftpModel_->AddColumn(column.key, column.title, "", column.flags);
  ftpModel_->SetupView(kFtpIndex, tableViewFtp_, ftpUploadCellDisplay, this);
  // The slot writes its answer through bool pointers that the emitter reads after the emit, so the
  // call must be direct.
  connect(uploadModel_, &CTableViewModel::MenuEnable, this, &DialogTransfers::UploadMenuEnable, Qt::DirectConnection);
  connect(uploadModel_, &CTableViewModel::MenuEvent, this, &DialogTransfers::UploadMenuEvent);
  connect(downloadModel_, &CTableViewModel::MenuEnable, this, &DialogTransfers::DownloadMenuEnable,
          Qt::DirectConnection);
  connect(downloadModel_, &CTableViewModel::MenuEvent, this, &DialogTransfers::DownloadMenuEvent);
  setUpGraph(graphicsViewUpload_, uploadScene_ = new QGraphicsScene(this));
  setUpGraph(graphicsViewDownload_, downloadScene_ = new QGraphicsScene(this));
  drawGraphs();
  // The main window's counters read the lists before this page's slot
  // takes them: both arrive here in the worker's order.
  connect(
      &worker_, &CloudClientUdmThread::CloudClientUdmThreadStatsSignal, this,
      [this, parent](HLV_LIST* uploads, HLV_LIST* downloads) {
        // The lists are only lent to the window here. When closing_ is set the window is not
        // called, and CloudClientUdmThreadSlot still frees them from its own queued call.
        if (auto* window = qobject_cast<MainWindow*>(parent); window && !closing_)
          window->CloudClientUdmThreadStatsSlot(uploads, downloads);
      },
      Qt::QueuedConnection);
  connect(&worker_, &CloudClientUdmThread::CloudClientUdmThreadSignal, this, &DialogTransfers::CloudClientUdmThreadSlot,
          Qt::QueuedConnection);
  connect(&worker_, &CloudClientUdmThread::CloudClientUdmThreadFtpSignal, this,
          &DialogTransfers::CloudClientUdmThreadFtpSlot, Qt::QueuedConnection);
  connect(&timer_, &QTimer::timeout, this, &DialogTransfers::UpdateView);
  timer_.start(static_cast<int>(hlvScaleMs(hlvSettingInt(HLV_SETTING_ADMIN_TRANSFERS_REFRESH_MS))));
  UpdateView();
  // The models are still empty, so this hides the three sections and leaves the "No Active
  // Transfers" label until the first lists arrive.
  applyVisibility();
  uiTranslateDialog(this);
}

// The timer stops first so that no tick starts a new pass, and waiting for the worker means its
// last signals are already posted. With closing_ set, the posted calls are then delivered and
// their slots free the lists. Without that delivery the events would be discarded with the page
// and the lists would leak.
DialogTransfers::~DialogTransfers() {
  timer_.stop();
  worker_.wait();
  closing_ = true;
  QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
  // Clears the global totals, so that readers do not keep seeing the last transfer's numbers after
  // the page is gone. It comes after the queued calls have been delivered.
  writeTotals({});
  QMutexLocker lock(&samplesLock_);
  hlvContainerListDestroy(uploadSamples_);
  hlvContainerListDestroy(downloadSamples_);
}

void DialogTransfers::buildForm() {
  setObjectName("DialogTransfers");
  setWindowTitle("Dialog");
  resize(587, 508);
  setStyleSheet(kPageStyle);
  setAcceptDrops(true);
  auto* layout = new QVBoxLayout(this);
  labelNoActiveTransfers_ = uiNamedWidget<QLabel>("labelNoActiveTransfers", "No Active Transfers", this);
  labelNoActiveTransfers_->setAlignment(Qt::AlignCenter);
  labelNoActiveTransfers_->setStyleSheet(kNoTransfersStyle);
  layout->addWidget(labelNoActiveTransfers_);
  // Adds an icon and title row. The two pointer references let it fill the page's own members,
  // which applyVisibility and the slots use later.
  auto heading = [&](QLabel*& icon, const char* iconName, const char* picture, QLabel*& label, const char* name,
                     const char* text) {
    auto* row = new QHBoxLayout;
    icon = uiNamedWidget<QLabel>(iconName, this);
    icon->setMaximumSize(30, 30);
    icon->setScaledContents(true);
    icon->setPixmap(QPixmap(picture));
    label = uiNamedWidget<QLabel>(name, text, this);
    label->setStyleSheet(kHeadingStyle);
    row->addWidget(icon);
    row->addWidget(label, 1);
    layout->addLayout(row);
  };
  auto separator = [&] {
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    layout->addWidget(line);
  };
  heading(labelIconUpload_, "labelIconUpload", ":/ksn/Images/KSN_ICON_UP_ARROW.png", labelUpload_, "labelUpload",
          "Upload");
  tableViewUpload_ = uiNamedWidget<QTableView>("tableViewUpload", this);
  layout->addWidget(tableViewUpload_);
  graphicsViewUpload_ = uiNamedWidget<QGraphicsView>("graphicsViewUpload", this);
  layout->addWidget(graphicsViewUpload_);
  separator();
  heading(labelIconDownload_, "labelIconDownload", ":/ksn/Images/KSN_ICON_DOWN_ARROW.png", labelDownload_,
          "labelDownload", "Download");
  tableViewDownload_ = uiNamedWidget<QTableView>("tableViewDownload", this);
  layout->addWidget(tableViewDownload_);
  graphicsViewDownload_ = uiNamedWidget<QGraphicsView>("graphicsViewDownload", this);
  layout->addWidget(graphicsViewDownload_);
  separator();
  labelFtpSpecs_ = uiNamedWidget<QLabel>("labelFtpSpecs", "FTP Server Uploads:", this);
  labelFtpSpecs_->setStyleSheet(kHeadingStyle);
  layout->addWidget(labelFtpSpecs_);
  tableViewFtp_ = uiNamedWidget<QTableView>("tableViewFtp", this);
  layout->addWidget(tableViewFtp_);
}

void DialogTransfers::setUpTable(CTableViewModel* model, QTableView* view, bool upload) {
  for (int i = 0; i < kTransferColumnCount; ++i) {
    const Column column = transferColumns(upload, i);
    model->AddColumn(column.key, column.title, "", column.flags);
  }
  // The colours go to the size column, the same one for which transferCellDisplay returns a
  // progress value.
  model->SetColumnColors(UDM_TRANSFER_SOURCE_SIZE, QColor(79, 197, 226, 200), QColor(79, 197, 226, 200));
  model->SetupView(UDM_TRANSFER_UID, view, transferCellDisplay, this);
  model->AddMenuItem(kMenuOpenFolder, upload ? "Open source folder..." : "Open destination folder...",
                     VIEW_MENU_ITEM_ACTION);
  model->AddMenuItem(kMenuProperties, "Properties...", VIEW_MENU_ITEM_ACTION);
}

void DialogTransfers::setUpGraph(QGraphicsView* view, QGraphicsScene* scene) {
  view->setFixedHeight(60);
  // The scene is sized to the whole view, which can be larger than the viewport inside its frame;
  // scroll bars would then appear and cover part of the graph.
  view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  view->setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
  view->setBackgroundBrush(QColor(40, 40, 40));
  // The scene is cleared and refilled at every drawing, so keeping an index of its items would
  // cost more than it saves.
  scene->setItemIndexMethod(QGraphicsScene::NoIndex);
  scene->setSceneRect(view->rect());
  view->setScene(scene);
}

// Takes samplesLock_ itself, so callers must not hold it already. One lock covers both graphs.
void DialogTransfers::drawGraphs() {
  QMutexLocker lock(&samplesLock_);
  transferDrawGraph(uploadScene_, graphicsViewUpload_->width(), graphicsViewUpload_->height(), uploadSamples_);
  transferDrawGraph(downloadScene_, graphicsViewDownload_->width(), graphicsViewDownload_->height(),
                    downloadSamples_);
}

size_t DialogTransfers::uploadSampleCount() {
  QMutexLocker lock(&samplesLock_);
  return hlvListCount(uploadSamples_);
}

size_t DialogTransfers::downloadSampleCount() {
  QMutexLocker lock(&samplesLock_);
  return hlvListCount(downloadSamples_);
}

// The graphs are redrawn on every tick, even while a pass is still running, and show the samples
// of earlier passes; the pass started here shows up at a later tick. While the page is hidden no
// pass starts, so the history has no samples for that time.
void DialogTransfers::UpdateView() {
  if (isHidden()) return;
  if (!worker_.isRunning()) worker_.start(QThread::InheritPriority);
  drawGraphs();
}

void DialogTransfers::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  UpdateView();
}

void DialogTransfers::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  // The first resize event sets the flag and draws nothing. Later ones redraw, because the lines
  // are stored in pixels for the old size.
  if (!resized_) {
    resized_ = true;
    return;
  }
  drawGraphs();
}

void DialogTransfers::writeTotals(const TransferTotals& totals) {
  g_compressBytesDone = totals.compressDone;
  g_compressBytesTotal = totals.compressTotal;
  g_uploadBytesDone = totals.uploadDone;
  g_uploadBytesTotal = totals.uploadTotal;
  g_downloadBytesDone = totals.downloadDone;
  g_downloadBytesTotal = totals.downloadTotal;
  g_uploadBitRate = totals.uploadRate;
  g_downloadBitRate = totals.downloadRate;
}

// Owns all three arguments. Null stats are treated as no data: both tables are cleared and the
// counts stay 0, yet a zero sample is still added below, so the graphs move on with time.
void DialogTransfers::CloudClientUdmThreadSlot(HLV_CONTAINER* stats, HLV_LIST* uploads, HLV_LIST* downloads) {
  if (closing_) {
    hlvContainerFree(stats);
    destroyList(uploads);
    destroyList(downloads);
    return;
  }
  uint32_t uploadCount = 0, downloadCount = 0;
  TransferTotals totals;
  if (!stats) {
    uploadModel_->Clear();
    downloadModel_->Clear();
    destroyList(uploads);
    destroyList(downloads);
  } else {
    // Totals and counts must be taken before mergeInto, which destroys the lists.
    totals = transferTotals(uploads, downloads);
    uploadCount = uploads ? static_cast<uint32_t>(hlvListCount(uploads)) : 0;
    downloadCount = downloads ? static_cast<uint32_t>(hlvListCount(downloads)) : 0;
    mergeInto(uploadModel_, uploads);
    mergeInto(downloadModel_, downloads);
    // The first number adds the transfers still in staging to those in the list: 3 staged and 5
    // listed show as 8. The other figures come from the client and its stats record, which is
    // therefore freed last.
    labelUpload_->setText(uiFormat("Upload: %u   Active: %u   Uploaded: %u  %s",
                                   zqvCloudUdmClientUploadStagingCount() + uploadCount,
                                   zqvCloudUdmClientActiveUploads(), u32(stats, UDM_STATS_COMPLETED_UPLOADS),
                                   formatSize(u64(stats, UDM_STATS_UPLOADED_BYTES)).toUtf8().constData()));
    labelDownload_->setText(uiFormat("Download: %u   Active: %u   Downloaded: %u  %s",
                                     zqvCloudUdmClientDownloadStagingCount() + downloadCount,
                                     zqvCloudUdmClientActiveDownloads(), u32(stats, UDM_STATS_COMPLETED_DOWNLOADS),
                                     formatSize(u64(stats, UDM_STATS_DOWNLOADED_BYTES)).toUtf8().constData()));
    writeTotals(totals);
    hlvContainerFree(stats);
  }
  applyVisibility();
  // Each pass that gets here adds one sample to both lists, which keeps the two graphs in step.
  // Nothing is drawn now; the next UpdateView does that.
  QMutexLocker lock(&samplesLock_);
  transferAddSample(uploadSamples_, uploadCount, totals.uploadRate);
  transferAddSample(downloadSamples_, downloadCount, totals.downloadRate);
}

void DialogTransfers::CloudClientUdmThreadFtpSlot(HLV_LIST* uploads) {
  if (closing_) {
    destroyList(uploads);
    return;
  }
  uint32_t count = 0;
  uint64_t bytes = 0;
  HLV_LIST_POS pos = nullptr;
  // Count and bytes are summed first, because mergeInto destroys the list. A null list leaves both
  // at 0 and clears the table.
  if (uploads && hlvListLock(uploads)) {
    while (auto* upload = static_cast<HLV_CONTAINER*>(hlvListNext(uploads, &pos))) {
      ++count;
      bytes += u64(upload, kFtpSize);
    }
    hlvListUnlock(uploads);
  }
  mergeInto(ftpModel_, uploads);
  labelFtpSpecs_->setText(uiFormat("FTP Upload: %u  Bytes: %s", count, uiFormatGrouped64(bytes).toUtf8().constData()));
  applyVisibility();
}

// Decides from the rows now in the models, so it must run after they have been updated. The two
// transfer sections and the FTP one show independently, and the large label appears only when all
// three are empty.
void DialogTransfers::applyVisibility() {
  const bool uploads = hasRows(uploadModel_), downloads = hasRows(downloadModel_), ftp = hasRows(ftpModel_);
  // The casts give the braced list a single element type; without them the mix of label, table and
  // graphics view pointers would not compile.
  for (QWidget* widget : {static_cast<QWidget*>(labelIconUpload_), static_cast<QWidget*>(labelUpload_),
                          static_cast<QWidget*>(tableViewUpload_), static_cast<QWidget*>(graphicsViewUpload_)})
    widget->setVisible(uploads);
  for (QWidget* widget : {static_cast<QWidget*>(labelIconDownload_), static_cast<QWidget*>(labelDownload_),
                          static_cast<QWidget*>(tableViewDownload_), static_cast<QWidget*>(graphicsViewDownload_)})
    widget->setVisible(downloads);
  labelFtpSpecs_->setVisible(ftp);
  tableViewFtp_->setVisible(ftp);
  labelNoActiveTransfers_->setVisible(!uploads && !downloads && !ftp);
}

// Shared by both transfer tables. An item is hidden as well as disabled when nothing is selected,
// and an unknown id gets the same answer.
void DialogTransfers::menuEnable(CTableViewModel* model, int id, bool* enabled, bool* visible) {
  const bool selected = !model->GetSelectedContainers().isEmpty();
  const bool known = id == kMenuOpenFolder || id == kMenuProperties;
  *enabled = known && selected;
  *visible = known && selected;
}

// "Open ... folder" opens the folder of each path: the path itself when it
// is one, else the folder holding the file; nothing where nothing exists.
void DialogTransfers::menuEvent(CTableViewModel* model, int id, HLV_CONTAINER_OID pathKey) {
  const QList<HLV_CONTAINER*> rows = model->GetSelectedContainers();
  if (id == kMenuOpenFolder) {
    for (HLV_CONTAINER* row : rows) {
      const QFileInfo path(uiContainerText(row, pathKey));
      if (path.filePath().isEmpty() || !path.exists()) continue;
      // For a file /a/b.dat this opens /a, while a directory /a/b is opened itself.
      uiOpenPath(path.isDir() ? path.absoluteFilePath() : path.absolutePath());
    }
  } else if (id == kMenuProperties) {
    for (HLV_CONTAINER* row : rows) {
      // Opens one independent window per selected row. It is given the transfer's UID as text
      // rather than the row, whose record a later refresh may replace. Deleting on close matters
      // because the page is the parent: closed windows would otherwise pile up until the page
      // itself is destroyed.
      auto* properties = new DialogProperties(uiContainerText(row, UDM_TRANSFER_UID), this);
      properties->setAttribute(Qt::WA_DeleteOnClose);
      properties->setAttribute(Qt::WA_MacAlwaysShowToolWindow);
      properties->show();
    }
  }
}

void DialogTransfers::UploadMenuEnable(int id, bool* enabled, bool* visible) {
  menuEnable(uploadModel_, id, enabled, visible);
}
// Uploads open their source path and downloads their target path, matching the path column that
// each table shows.
void DialogTransfers::UploadMenuEvent(int id) { menuEvent(uploadModel_, id, UDM_TRANSFER_SOURCE_PATH); }
void DialogTransfers::DownloadMenuEnable(int id, bool* enabled, bool* visible) {
  menuEnable(downloadModel_, id, enabled, visible);
}
void DialogTransfers::DownloadMenuEvent(int id) { menuEvent(downloadModel_, id, UDM_TRANSFER_TARGET_PATH); }
