/*
 * Shows two tables of synced folders, the farm's sync records and the smart cache, and lets the
 * user open or remove selected ones. A timer, or showing the page, starts a worker thread that
 * fetches both lists and passes them by queued signals to slots on the GUI thread, which total
 * them, fill the models and destroy what they received. The cell callbacks turn record fields into
 * text and colours. Removal runs on a second thread, whose keys must be set before it starts.
 * During teardown closing_ makes the slots free their data without touching the page.
 */
#include "kestrin/admin/dialog_sync.h"

#include <QBrush>
#include <QColor>
#include <QCoreApplication>
#include <QLabel>
#include <QMessageBox>
#include <QShowEvent>
#include <QTableView>
#include <QVBoxLayout>

#include "cloudapi/core/requests_archives.h"
#include "halvex/container/container.h"
#include "halvex/container/container_list.h"
#include "halvex/core/clock.h"
#include "halvex/core/list.h"
#include "halvex/core/settings.h"
#include "halvex/core/time_text.h"
#include "kestrin/admin/admin_session.h"
#include "kestrin/shell/session/shell_values.h"
#include "tarvelon-ui/common/icons.h"
#include "tarvelon-ui/common/message_box.h"
#include "tarvelon-ui/common/text_helpers.h"
#include "tarvelon-ui/common/widget_helpers.h"
#include "tarvelon-ui/i18n/translate.h"
#include "tarvelon-ui/table/table_model.h"
#include "tarvelon/layouts/cloud_records.h"
#include "tarvelon/layouts/requests.h"
#include "tarvelon/layouts/udm_records.h"
#include "tarvelon/names/names.h"
#include "tarvelon/protocol/msg_types.h"
#include "tarvelon/request/request.h"
#include "tarvelon/transfer/transfer.h"

namespace {

const char* const kPageStyle = "QDialog {border: 2px solid rgb(90,90,90);border-radius: 5px;}";

// The smart-cache reply (the sync-client request layout).
constexpr HLV_CONTAINER_OID kReplyCacheDays = 0x10001, kReplyServerTime = 0x10002, kReplyRows = 0x60007;
constexpr uint32_t kSyncCachedFlag = 0x1;

// Ids are unique only within one table's menu: 2 means remove in the smart-cache table and open in
// the other. Each model therefore has its own enable and event slots.
enum MenuItem { kSmartOpen = 1, kSmartRemove = 2, kSyncOpen = 2, kSyncRemove = 3 };

// What the last smart-cache reply said, for its table's cells (GUI thread).
uint32_t g_smartServerTime = 0, g_smartCacheDays = 0;

struct Column {
  const char* title;
  HLV_CONTAINER_OID key;
  unsigned flags;
};
// A column's key also selects the case in the display callback, so it need not be the field that
// is shown. Removal Time borrows the server time's key, and syncText computes its text from the
// last access and the cache days.
const Column kSyncColumns[] = {
    {"Source Reference", CLOUD_SYNC_KEY_SOURCE, 0x61}, {"Status", CLOUD_SYNC_STATUS, 0x72},
    {"Ref Count", CLOUD_SYNC_REF_COUNT, 0x62},         {"Render Ref Count", CLOUD_SYNC_RENDER_REF_COUNT, 0x62},
    {"Size", CLOUD_SYNC_SIZE, 0x72},                   {"Last access", CLOUD_SYNC_LAST_ACCESS_TIME, 0x72},
    {"Removal Time", CLOUD_SYNC_SERVER_TIME, 0x72},
};
const Column kSmartColumns[] = {
    {"State", UDM_SYNC_HEAD_STATE, 0x70},
    {"User Path", UDM_SYNC_HEAD_USER_PATH, 0x61},
    {"Num Files", UDM_SYNC_HEAD_NUM_FILES, 0x70},
    {"Total Size", UDM_SYNC_HEAD_TOTAL_SIZE, 0x72},
    {"Last Access Time", UDM_SYNC_HEAD_LAST_ACCESS, 0x72},
    {"Ref Count", UDM_SYNC_HEAD_REF_COUNT, 0x62},
    {"Render Ref Count", UDM_SYNC_HEAD_RENDER_REF_COUNT, 0x62},
    {"Removal Time", UDM_SYNC_HEAD_STATUS, 0x72},
};

uint32_t u32(HLV_CONTAINER* record, HLV_CONTAINER_OID oid) { return hlvContainerInternalGetUint(record, oid); }

QString durationText(uint64_t start, uint64_t end) {
  char text[HLV_TIME_TEXT_MIN];
  return QString::fromUtf8(hlvDurationTextRange(start, end, text, sizeof text));
}

// Status 0 alone is not enough. With status 0, flags 0x3 count as cached because bit 0x1 is set;
// flags 0x2 do not.
bool cached(HLV_CONTAINER* sync) {
  return u32(sync, CLOUD_SYNC_STATUS) == 0 && (u32(sync, CLOUD_SYNC_FLAGS) & kSyncCachedFlag);
}

// Gives "CACHED" or the plain state name for status 0. For other values the sub-state is read too
// and added, as in "A ( B )".
QString syncStatusText(HLV_CONTAINER* sync) {
  const uint32_t status = u32(sync, CLOUD_SYNC_STATUS);
  const QString name = QString::fromUtf8(syncStateName(static_cast<SYNC_STATE>(status)));
  if (status == 0) return cached(sync) ? "CACHED" : name;
  return name + uiFormat(" ( %s )", syncTransferStateName(static_cast<SYNC_TRANSFER_STATE>(u32(sync, CLOUD_SYNC_SUB_STATE))));
}

QVariant syncText(HLV_CONTAINER* sync, HLV_CONTAINER_OID key) {
  switch (key) {
    case CLOUD_SYNC_STATUS: return syncStatusText(sync);
    case CLOUD_SYNC_SERVER_TIME:
      // The time left is the range from seconds idle to seconds allowed. A project last used 2
      // days ago with 7 cache days gives 172800 to 604800, a span of 5 days.
      return durationText(hlvTimeSeconds() - u32(sync, CLOUD_SYNC_LAST_ACCESS_TIME),
                          uint64_t{u32(sync, CLOUD_SYNC_CACHE_DAYS)} * 86400);
    case CLOUD_SYNC_LAST_ACCESS_TIME:
      return durationText(u32(sync, CLOUD_SYNC_LAST_ACCESS_TIME), u32(sync, CLOUD_SYNC_SERVER_TIME));
    case CLOUD_SYNC_SIZE: return uiFormatGrouped64(hlvContainerGetUint64(sync, CLOUD_SYNC_SIZE));
    default: return {};
  }
}

// The refs of the selected rows add up to 0: nothing on the farm uses them.
bool unreferenced(const QList<HLV_CONTAINER*>& rows, HLV_CONTAINER_OID refKey) {
  // The sum is 64 bits wide because two counts of 0x80000000 would wrap to 0 in 32 bits and look
  // unused. No rows also give 0, so callers test for an empty selection themselves.
  uint64_t refs = 0;
  for (HLV_CONTAINER* row : rows) refs += u32(row, refKey);
  return refs == 0;
}

void openFolders(const QList<HLV_CONTAINER*>& rows, HLV_CONTAINER_OID key) {
  for (HLV_CONTAINER* row : rows) uiOpenPath(uiContainerText(row, key));
}

QString statusLine(uint32_t count, uint64_t bytes) {
  return uiFormat("Num Synced Projects: %u    Storage: %s", count, uiFormatGrouped64(bytes).toUtf8().constData());
}

}  // namespace

QVariant syncProjectDisplay(QTableView* view, HLV_CONTAINER* sync, CViewColumn* column, const QModelIndex& index,
                            int role, void*) {
  if (!sync || !column) return {};
  const bool status = column->key == CLOUD_SYNC_STATUS;
  switch (role) {
    case Qt::DisplayRole: return syncText(sync, column->key);
    case Qt::DecorationRole:
      if (column->key != CLOUD_SYNC_KEY_SOURCE) return {};
      return uiApplicationIcon(u32(sync, CLOUD_SYNC_TEMPLATE_ID)).pixmap(16, 16);
    case Qt::BackgroundRole:
      if (!status) return {};
      return CTableViewModel::RowGradientBrush(
          view, index.row(), u32(sync, CLOUD_SYNC_STATUS) == 0 ? QColor(79, 197, 226, 200) : QColor(128, 128, 128),
          QColor(0, 0, 0));
    case Qt::ForegroundRole:
      // Cached rows are greyed out, except for the status cell, which already has its own
      // gradient.
      if (status || !cached(sync)) return {};
      return QBrush(QColor(128, 128, 128));
    default: return {};
  }
}

QVariant smartCacheDisplay(QTableView*, HLV_CONTAINER* head, CViewColumn* column, const QModelIndex&, int role,
                           void*) {
  if (!head || !column || role != Qt::DisplayRole) return {};
  const uint32_t lastAccess = u32(head, UDM_SYNC_HEAD_LAST_ACCESS);
  switch (column->key) {
    case UDM_SYNC_HEAD_STATE:
      return QString::fromUtf8(syncStateName(static_cast<SYNC_STATE>(u32(head, UDM_SYNC_HEAD_STATE))));
    case UDM_SYNC_HEAD_NUM_FILES: return uiFormatGrouped(u32(head, UDM_SYNC_HEAD_NUM_FILES));
    case UDM_SYNC_HEAD_TOTAL_SIZE: return uiFormatGrouped64(hlvContainerGetUint64(head, UDM_SYNC_HEAD_TOTAL_SIZE));
    // Ages use the server time of the last reply, not this machine's clock. With server time
    // 1000000, last access 913600 and 2 cache days, Last Access Time spans 86400 seconds and
    // Removal Time runs from 86400 to 172800, so one day is left.
    case UDM_SYNC_HEAD_LAST_ACCESS: return durationText(lastAccess, g_smartServerTime);
    case UDM_SYNC_HEAD_STATUS:
      return durationText(g_smartServerTime - lastAccess, uint64_t{g_smartCacheDays} * 86400);
    default: return {};
  }
}

// If the request cannot be built or the connection cannot be opened, no smart-cache signal is sent
// and that table keeps its earlier rows. The project list is signalled on every pass. After an
// emit the thread must not touch the data again.
void CloudSyncThread::run() {
  const AdminSession session = adminSessionCopy();
  if (HLV_CONTAINER* request = tarvelonContainerUdmSyncRequest()) {
    hlvContainerSet(request, UDM_SYNC_HEAD_KEY, session.cid.constData());
    if (CLOUD_TRANSFER* handle = zqvCloudTransferOpen(session.host(), session.port())) {
      emit CloudSyncSmartThreadSignal(
          zqvCloudSendConGetCon(handle->ssl, TARVELON_MSG_TYPE_CLOUD_SMART_SYNC_LIST, nullptr, nullptr, request));
      zqvCloudTransferClose(handle);
    }
    hlvContainerFree(request);
  }
  // Without a host the signal still goes out with null, which makes the slot empty and hide the
  // project table instead of leaving old rows.
  emit CloudSyncThreadSignal(session.host() ? zqvCloudSyncListUser(session.host(), session.port(), session.cidOrNull())
                                            : nullptr);
}

// Removes the whole selection with one request: keys "a" and "b" travel as "a,b". No signal
// reports the outcome, so the tables change when a later pass of CloudSyncThread brings new lists.
void CloudSyncDeleteThread::run() {
  const AdminSession session = adminSessionCopy();
  const QByteArray joined = uiJoinStrings(keys, ",").toUtf8();
  if (g_sessionTransferProtocol == kSyncClientTransferProtocol) {
    HLV_CONTAINER* record = tarvelonContainerUdmSyncHead();
    hlvContainerSet(record, UDM_SYNC_HEAD_KEY, joined.constData());
    if (CLOUD_TRANSFER* handle = zqvCloudTransferOpen(session.host(), session.port())) {
      ZQV_CLOUD_STATUS status{};
      zqvCloudSendCon(handle->ssl, TARVELON_MSG_TYPE_CLOUD_SMART_SYNC_REMOVE, &status, nullptr, record);
      zqvCloudTransferClose(handle);
    }
    hlvContainerFree(record);
  } else if (session.host()) {
    zqvCloudSyncRemove(session.host(), session.port(), joined.constData());
  }
}

DialogSync::DialogSync(QWidget* parent) : QDialog(parent) {
  buildForm();
  smartModel_ = new CTableViewModel(this);
  for (const Column& column : kSmartColumns) smartModel_->AddColumn(column.key, column.title, "", column.flags);
  smartModel_->SetupView(UDM_SYNC_HEAD_KEY, tableViewSmart_, smartCacheDisplay, this);
  smartModel_->AddMenuItem(kSmartOpen, "Open Sync Folder ...", VIEW_MENU_ITEM_ACTION);
  smartModel_->AddMenuSeparator();
  smartModel_->AddMenuItem(kSmartRemove, "Remove selected profiles ...", VIEW_MENU_ITEM_ACTION);
  // MenuEnable answers through its bool pointers, so the slot must have run before the emit
  // returns; a queued call would write the answer too late. MenuEvent has nothing to return.
  connect(smartModel_, &CTableViewModel::MenuEnable, this, &DialogSync::MenuEnableSmart, Qt::DirectConnection);
  connect(smartModel_, &CTableViewModel::MenuEvent, this, &DialogSync::MenuEventSmart);
  model_ = new CTableViewModel(this);
  for (const Column& column : kSyncColumns) model_->AddColumn(column.key, column.title, "", column.flags);
  model_->SetupView(CLOUD_SYNC_SID, tableView_, syncProjectDisplay, this);
  model_->AddMenuItem(kSyncOpen, "Open local project folder ...", VIEW_MENU_ITEM_ACTION);
  model_->AddMenuSeparator();
  model_->AddMenuItem(kSyncRemove, "Remove selected profiles ...", VIEW_MENU_ITEM_ACTION);
  connect(model_, &CTableViewModel::MenuEnable, this, &DialogSync::MenuEnable, Qt::DirectConnection);
  connect(model_, &CTableViewModel::MenuEvent, this, &DialogSync::MenuEvent);
  connect(&worker_, &CloudSyncThread::CloudSyncSmartThreadSignal, this, &DialogSync::CloudSyncSmartThreadSlot,
          Qt::QueuedConnection);
  connect(&worker_, &CloudSyncThread::CloudSyncThreadSignal, this, &DialogSync::CloudSyncThreadSlot,
          Qt::QueuedConnection);
  connect(&timer_, &QTimer::timeout, this, &DialogSync::UpdateView);
  timer_.start(static_cast<int>(hlvScaleMs(hlvSettingInt(HLV_SETTING_ADMIN_SYNC_REFRESH_MS))));
  UpdateView();
  uiTranslateDialog(this);
}

// The order matters. With the timer stopped no tick starts a new pass, and once both threads have
// ended they can post no further signal. Then closing_ is set and the queued calls are delivered
// at once, so the slots free the records they carry. QObject's own destructor would drop those
// events and leak the raw pointers. A request in progress holds up the destructor until it
// returns.
DialogSync::~DialogSync() {
  timer_.stop();
  worker_.wait();
  deleteWorker_.wait();
  closing_ = true;
  QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

void DialogSync::buildForm() {
  setObjectName("DialogSync");
  setWindowTitle("Synced Folders");
  resize(646, 292);
  setStyleSheet(kPageStyle);
  setAcceptDrops(true);
  auto* layout = new QVBoxLayout(this);
  labelStatus_ = uiNamedWidget<QLabel>("labelStatus", this);
  layout->addWidget(labelStatus_);
  tableView_ = uiNamedWidget<QTableView>("tableView", this);
  layout->addWidget(tableView_);
  tableViewSmart_ = uiNamedWidget<QTableView>("tableViewSmart", this);
  layout->addWidget(tableViewSmart_);
}

void DialogSync::UpdateView() {
  if (isHidden() || !g_cloudSession || worker_.isRunning()) return;
  worker_.start(QThread::InheritPriority);
}

// Fetches at once when the page appears instead of waiting for the next timer tick; ticks that
// came while it was hidden did nothing.
void DialogSync::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  UpdateView();
}

QString DialogSync::cacheSentence() const {
  if (g_syncCacheDays == 0) return {};
  return uiFormat("     Cached projects will be automatically removed if they haven't been accessed in %u day(s).",
                  g_syncCacheDays);
}

void DialogSync::CloudSyncSmartThreadSlot(HLV_CONTAINER* reply) {
  if (closing_) {
    hlvContainerFree(reply);
    return;
  }
  labelStatus_->clear();
  HLV_LIST* rows = nullptr;
  if (reply) {
    // Both values must be stored before the model is updated, since smartCacheDisplay reads them
    // to build the new rows' text.
    g_smartServerTime = u32(reply, kReplyServerTime);
    g_smartCacheDays = u32(reply, kReplyCacheDays);
    rows = hlvContainerBinaryTableGet(reply, kReplyRows);
  }
  uint32_t count = 0, files = 0;
  uint64_t bytes = 0;
  if (rows) {
    HLV_LIST_POS pos = nullptr;
    if (hlvListLock(rows)) {
      while (auto* head = static_cast<HLV_CONTAINER*>(hlvListNext(rows, &pos))) {
        const QString path = uiContainerText(head, UDM_SYNC_HEAD_USER_PATH);
        // The shell's list grows over many passes, so the check stops a path from being added
        // again each time. Case counts: /Work/a and /work/a are two entries.
        if (!path.isEmpty() && !g_userProjectList.contains(path, Qt::CaseSensitive)) g_userProjectList.append(path);
        ++count;
        bytes += hlvContainerGetUint64(head, UDM_SYNC_HEAD_TOTAL_SIZE);
        files += u32(head, UDM_SYNC_HEAD_NUM_FILES);
      }
      hlvListUnlock(rows);
    }
    if (hlvListCount(rows) == 0)
      smartModel_->Clear();
    else
      smartModel_->UpdateContainerList(rows);
    hlvContainerListDestroy(rows);
  } else {
    smartModel_->Clear();
  }
  hlvContainerFree(reply);
  labelStatus_->setText(uiFormat("Num Synced Projects: %u    Storage: %s bytes   Files: %s", count,
                                 uiFormatGrouped64(bytes).toUtf8().constData(),
                                 uiFormatGrouped64(files).toUtf8().constData()) +
                        cacheSentence());
}

// Null and an empty list differ: null empties the table and hides it, while an empty list leaves
// it shown without rows. Count and bytes are gathered before the list is destroyed.
void DialogSync::CloudSyncThreadSlot(HLV_LIST* syncs) {
  if (closing_) {
    if (syncs) hlvContainerListDestroy(syncs);
    return;
  }
  uint32_t count = 0;
  uint64_t bytes = 0;
  if (syncs) {
    tableView_->show();
    HLV_LIST_POS pos = nullptr;
    if (hlvListLock(syncs)) {
      while (auto* sync = static_cast<HLV_CONTAINER*>(hlvListNext(syncs, &pos))) {
        ++count;
        bytes += hlvContainerGetUint64(sync, CLOUD_SYNC_SIZE);
      }
      hlvListUnlock(syncs);
    }
    if (count == 0)
      model_->Clear();
    else
      model_->UpdateContainerList(syncs);
    hlvContainerListDestroy(syncs);
  } else {
    model_->Clear();
    tableView_->hide();
  }
  // The smart-cache slot writes to the same label. Its signal is emitted first in a pass, so this
  // text is the one that remains.
  labelStatus_->setText(statusLine(count, bytes) + cacheSentence());
}

void DialogSync::MenuEnable(int id, bool* enabled, bool*) {
  const QList<HLV_CONTAINER*> rows = model_->GetSelectedContainers();
  const bool session = static_cast<bool>(g_cloudSession);
  if (id == kSyncOpen) *enabled = session && model_->GetSelectedContainer() != nullptr;
  // The rule covers the selection as a whole: rows with reference counts 0 and 1 add up to 1, so
  // the item is disabled for both. A removal still running disables it too.
  if (id == kSyncRemove)
    *enabled = session && !rows.isEmpty() && unreferenced(rows, CLOUD_SYNC_REF_COUNT) &&
               !deleteWorker_.isRunning() && g_creditsAvailable;
}

void DialogSync::MenuEvent(int id) {
  if (id == kSyncOpen) openFolders(model_->GetSelectedContainers(), CLOUD_SYNC_KEY_SOURCE);
  if (id == kSyncRemove) removeSelected(model_);
}

void DialogSync::MenuEnableSmart(int id, bool* enabled, bool*) {
  const QList<HLV_CONTAINER*> rows = smartModel_->GetSelectedContainers();
  if (id == kSmartOpen) *enabled = !rows.isEmpty();
  if (id == kSmartRemove) *enabled = !rows.isEmpty() && unreferenced(rows, UDM_SYNC_HEAD_REF_COUNT);
}

void DialogSync::MenuEventSmart(int id) {
  if (id == kSmartOpen) openFolders(smartModel_->GetSelectedContainers(), UDM_SYNC_HEAD_USER_PATH);
  if (id == kSmartRemove) removeSelected(smartModel_);
}

// The menu's rule is checked again here: a selection that changed after
// the menu opened must not remove a folder a job still uses.
void DialogSync::removeSelected(CTableViewModel* model) {
  const QList<HLV_CONTAINER*> rows = model->GetSelectedContainers();
  const HLV_CONTAINER_OID refKey = model == model_ ? CLOUD_SYNC_REF_COUNT : UDM_SYNC_HEAD_REF_COUNT;
  if (rows.isEmpty() || !unreferenced(rows, refKey)) return;
  if (uiMessageBox(QMessageBox::Information, this, "Remove synced folders", "Remove selected synced folders?\n",
                   QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
    return;
  // Both tables key their rows by 0x70000 (Sid, Key).
  const QStringList keys = model->GetSelectedStrings(CLOUD_SYNC_SID);
  // The keys are read after the question is answered, and the thread is tested again here. The
  // keys member has no lock, so it may be written only while run() is not reading it.
  if (keys.isEmpty() || deleteWorker_.isRunning()) return;
  deleteWorker_.keys = keys;
  deleteWorker_.start(QThread::InheritPriority);
}
