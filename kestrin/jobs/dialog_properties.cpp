/*
 * Shows one transfer as a tree whose items are created once and then rewritten in place. A fixed
 * table gives each line its number, group, format and way of reading, and lineText turns one entry
 * plus a record into text. A timer starts a short thread run that looks the transfer up by key and
 * emits the record; the queued slot on the GUI thread fills the tree from it and frees it. A null
 * record closes the window unless the check box holds it open. Teardown stops the timer, waits for
 * the thread and then drains the queue, in that order.
 */
#include "kestrin/jobs/dialog_properties.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QSpacerItem>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <iterator>

#include "cloudapi/udm/udm_client.h"
#include "halvex/container/container.h"
#include "halvex/core/settings.h"
#include "tarvelon-ui/common/text_helpers.h"
#include "tarvelon-ui/common/widget_helpers.h"
#include "tarvelon-ui/common/window_geometry.h"
#include "tarvelon/layouts/udm_records.h"
#include "tarvelon/names/names.h"

namespace {

// How a line reads its value.
enum class Value { kText, kU32, kU64, kWhole, kRate, kState, kType, kDirection, kFlag, kOption };

// One row of the table below. The number identifies the tree item across refreshes, the group is
// an index into kGroups, and the format must hold exactly one conversion that fits the kind of
// value.
struct Line {
  int number;
  int group;
  const char* format;
  Value value;
  HLV_CONTAINER_OID oid;  // the bit for kFlag and kOption
};

// The index is the group number used in kLines. These raw strings also serve as the lookup keys of
// the group items, so the first stays "UID: %s" as a key while its title shows the real id.
const char* const kGroups[] = {"UID: %s", "Status", "Flags", "Options"};

// Numbers must be unique over the whole table, not just within a group, because lineItem searches
// by number alone. Lines appear in table order within their group. When adding one, pair the
// conversion with the kind: %s for texts, names and YES/NO, %u for kU32 and kWhole, %llu for kU64,
// %.4f for kRate. The direction line has 0 as its oid because lineText reads the flags word for it
// instead.
const Line kLines[] = {
    {95, 0, "Transfer Type: %s", Value::kDirection, 0},
    {96, 0, "Type: %s", Value::kType, UDM_TRANSFER_TYPE_OID},
    {97, 0, "CID: %s", Value::kText, UDM_TRANSFER_CID},
    {98, 0, "KXD: %s", Value::kText, UDM_TRANSFER_KXD},
    {99, 0, "LID: %s", Value::kText, UDM_TRANSFER_LID},
    {100, 0, "Studio Name: %s", Value::kText, UDM_TRANSFER_STUDIO_NAME},
    {101, 0, "User ID1: %s", Value::kText, UDM_TRANSFER_USER_ID1},
    {102, 0, "User ID2: %s", Value::kText, UDM_TRANSFER_USER_ID2},
    {103, 0, "Username: %s", Value::kText, UDM_TRANSFER_USERNAME},
    {104, 0, "Source Path: %s", Value::kText, UDM_TRANSFER_SOURCE_PATH},
    {105, 0, "Target Path: %s", Value::kText, UDM_TRANSFER_TARGET_PATH},
    {106, 1, "State: %s", Value::kState, UDM_TRANSFER_STATE_OID},
    {107, 1, "ETA (Transfer Rate: %s", Value::kText, UDM_TRANSFER_ETA},
    {108, 1, "Source Size: %llu", Value::kU64, UDM_TRANSFER_SOURCE_SIZE},
    {109, 1, "Transfer Size: %llu", Value::kU64, UDM_TRANSFER_TRANSFER_SIZE},
    {110, 1, "Bytes Transferred: %llu", Value::kU64, UDM_TRANSFER_BYTES_TRANSFERRED},
    {111, 1, "Pkt Bytes uploaded: %llu", Value::kU64, UDM_TRANSFER_PKT_BYTES_UPLOADED},
    {112, 1, "Max Transfer streams: %u", Value::kU32, UDM_TRANSFER_MAX_TRANSFER_STREAMS},
    {113, 1, "Cur Transfer streams: %u", Value::kU32, UDM_TRANSFER_CUR_TRANSFER_STREAMS},
    {114, 1, "Num Threads Running: %u", Value::kU32, UDM_TRANSFER_NUM_THREADS_RUNNING},
    {115, 1, "Queue Position: %u", Value::kU32, UDM_TRANSFER_QUEUE_POSITION},
    {116, 1, "Request Queue Time: %u", Value::kU32, UDM_TRANSFER_REQUEST_QUEUE_TIME},
    {117, 1, "PCT Complete: %u", Value::kU32, UDM_TRANSFER_PCT_COMPLETE},
    {118, 1, "Num Tickles: %u", Value::kU32, UDM_TRANSFER_NUM_TICKLES},
    {119, 1, "Server Time: %u", Value::kU32, UDM_TRANSFER_SERVER_TIME},
    {120, 1, "Start Time: %u", Value::kU32, UDM_TRANSFER_START_TIME},
    {121, 1, "Last Status: %u", Value::kU32, UDM_TRANSFER_LAST_STATUS},
    {122, 1, "Remaining Time: %u", Value::kU32, UDM_TRANSFER_REMAINING_TIME},
    {123, 1, "Tickle Time: %u", Value::kU32, UDM_TRANSFER_TICKLE_TIME},
    {124, 1, "Transfer Time: %u", Value::kU32, UDM_TRANSFER_TRANSFER_TIME},
    {125, 1, "Transfer Limit KBPS: %u", Value::kU32, UDM_TRANSFER_TRANSFER_LIMIT_KBPS},
    {126, 1, "Max transfer rate BPS: %u", Value::kWhole, UDM_TRANSFER_MAX_TRANSFER_RATE_BPS},
    {127, 1, "Client Status Time: %u", Value::kU32, UDM_TRANSFER_CLIENT_STATUS_TIME},
    {128, 1, "Priority: %u", Value::kU32, UDM_TRANSFER_PRIORITY},
    {129, 1, "Hostname: %s", Value::kText, UDM_TRANSFER_HOSTNAME},
    {130, 1, "Transfer File: %s", Value::kText, UDM_TRANSFER_TRANSFER_FILE},
    {131, 1, "Transfer Id: %s", Value::kText, UDM_TRANSFER_TRANSFER_ID},
    {132, 1, "Session Id: %s", Value::kText, UDM_TRANSFER_SESSION_ID},
    {133, 1, "Deletion Reason: %s", Value::kText, UDM_TRANSFER_DELETION_REASON},
    {134, 1, "Transfer Rate BPS: %.4f", Value::kRate, UDM_TRANSFER_TRANSFER_RATE_BPS},
    {135, 1, "Max User Transfers: %u", Value::kU32, UDM_TRANSFER_MAX_USER_TRANSFERS},
    {136, 1, "Transfer Grant Time: %u", Value::kU32, UDM_TRANSFER_TRANSFER_GRANT_TIME},
    {137, 1, "Protocol: %u", Value::kU32, UDM_TRANSFER_PROTOCOL},
    {138, 1, "Cloud Root Folder: %s", Value::kText, UDM_TRANSFER_CLOUD_ROOT_FOLDER},
    {139, 1, "Cloud Job Folder: %s", Value::kText, UDM_TRANSFER_CLOUD_JOB_FOLDER},
    {140, 1, "Compression status: %s", Value::kText, UDM_TRANSFER_COMPRESSION_STATUS},
    {141, 1, "Compression file: %s", Value::kText, UDM_TRANSFER_COMPRESSION_FILE},
    {142, 1, "Compression time: %u", Value::kU32, UDM_TRANSFER_COMPRESSION_TIME},
    {143, 1, "Compression last size?: %llu", Value::kU64, UDM_TRANSFER_COMPRESSION_LAST_SIZE},
    {144, 1, "Compression size: %llu", Value::kU64, UDM_TRANSFER_COMPRESSION_SIZE},
    {145, 1, "Num User Cores: %u", Value::kU32, UDM_TRANSFER_NUM_USER_CORES},
    {146, 1, "Process ID: %u", Value::kU32, UDM_TRANSFER_PROCESS_ID},
    {147, 1, "Max Client Comp Tasks: %u", Value::kU32, UDM_TRANSFER_MAX_CLIENT_COMP_TASKS},
    {148, 1, "Thread last update: %u", Value::kU32, UDM_TRANSFER_THREAD_LAST_UPDATE},
    {149, 1, "Queue Num Size: %u", Value::kU32, UDM_TRANSFER_QUEUE_NUM_SIZE},
    {150, 1, "Error Count: %u", Value::kU32, UDM_TRANSFER_ERROR_COUNT},
    {151, 2, "Transfer Granted?: %s", Value::kFlag, 0x2},
    {152, 2, "Transfer Started?: %s", Value::kFlag, 0x4},
    {153, 2, "Transfer Cancelled?: %s", Value::kFlag, 0x8},
    {154, 2, "Transfer Done?: %s", Value::kFlag, 0x10},
    {155, 2, "Remove Source File?: %s", Value::kFlag, 0x20},
    {156, 2, "Wait for completion?: %s", Value::kFlag, 0x40},
    {157, 2, "Is DECOMP processing?: %s", Value::kFlag, 0x80},
    {158, 2, "Marked for Deletion?: %s", Value::kFlag, 0x100},
    {159, 2, "In DECOMP Queue?: %s", Value::kFlag, 0x400},
    {160, 2, "Tickle Timeout?: %s", Value::kFlag, 0x800},
    {161, 2, "Has user allback been called?: %s", Value::kFlag, 0x1000},
    {162, 2, "Transfer Done Sent?: %s", Value::kFlag, 0x4000},
    {163, 2, "Use Native TCP Protocol?: %s", Value::kFlag, 0x8000},
    {164, 2, "Auto-switch to Native TCP Protocol?: %s", Value::kFlag, 0x10000},
    {165, 2, "Pack Content?: %s", Value::kFlag, 0x20000},
    {166, 3, "Untar to targer dir: %s", Value::kOption, 0x2},
    {167, 3, "Wait for completion: %s", Value::kOption, 0x4},
    {168, 3, "Remove original file: %s", Value::kOption, 0x8},
    {169, 3, "Don't encrypt: %s", Value::kOption, 0x10},
    {170, 3, "Make target dir: %s", Value::kOption, 0x20},
    {171, 3, "Use file list: %s", Value::kOption, 0x40},
    {172, 3, "Single file no compress: %s", Value::kOption, 0x80},
    {173, 3, "Wait until server done: %s", Value::kOption, 0x100},
    {174, 3, "Don't oompress single files: %s", Value::kOption, 0x200},
};

uint32_t u32(HLV_CONTAINER* record, HLV_CONTAINER_OID oid) { return hlvContainerInternalGetUint(record, oid); }

// Tests one bit of a flags or options word. With flags 0x14, the bits 0x4 and 0x10 give "YES" and
// 0x2 gives "NO".
const char* yesNo(HLV_CONTAINER* record, HLV_CONTAINER_OID word, uint32_t bit) {
  return (u32(record, word) & bit) ? "YES" : "NO";
}

// An unset text is formatted as "", never handed to "%s" as null.
QByteArray text(HLV_CONTAINER* record, HLV_CONTAINER_OID oid) {
  // The bytes are copied into the QByteArray, so the result does not depend on the record's own
  // storage.
  const char* value = hlvContainerInternalGetStr(record, oid);
  return QByteArray(value ? value : "");
}

// The kind decides which getter runs and so which C type reaches the format; a kind that doesn't
// match its conversion would print garbage or worse. The text() temporaries live until the end of
// the full expression, long enough for uiFormat to read them.
QString lineText(HLV_CONTAINER* record, const Line& line) {
  switch (line.value) {
    case Value::kText: return uiFormat(line.format, text(record, line.oid).constData());
    case Value::kU32: return uiFormat(line.format, u32(record, line.oid));
    case Value::kU64:
      // The cast makes the argument exactly what %llu expects, whichever type stands behind the
      // 64-bit value on the platform.
      return uiFormat(line.format, static_cast<unsigned long long>(hlvContainerGetUint64(record, line.oid)));
    // Stored as a double but shown as a whole number: the fraction is cut off, not rounded, so
    // 1536.9 reads as 1536.
    case Value::kWhole: return uiFormat(line.format, static_cast<uint32_t>(hlvContainerGetDouble(record, line.oid)));
    case Value::kRate: return uiFormat(line.format, hlvContainerGetDouble(record, line.oid));
    case Value::kState:
      return uiFormat(line.format, udmStateName(static_cast<UDM_TRANSFER_STATE>(u32(record, line.oid))));
    case Value::kType:
      return uiFormat(line.format, udmTransferTypeName(static_cast<UDM_TRANSFER_TYPE>(u32(record, line.oid))));
    case Value::kDirection:
      // Derived from one flag bit: set means a download, clear means an upload.
      return uiFormat(line.format, (u32(record, UDM_TRANSFER_FLAGS_OID) & ZQV_UDM_FLAG_DOWNLOAD) ? "DOWNLOAD" : "UPLOAD");
    case Value::kFlag: return uiFormat(line.format, yesNo(record, UDM_TRANSFER_FLAGS_OID, line.oid));
    case Value::kOption: return uiFormat(line.format, yesNo(record, UDM_TRANSFER_OPTIONS_OID, line.oid));
  }
  // Each enumerator returns above; this covers a value outside the enum and gives an empty line.
  return {};
}

}  // namespace

// Only the first title contains a conversion and goes through uiFormat; the other three are used
// as they stand. The order must match the group indexes.
QStringList propertiesGroupTitles(HLV_CONTAINER* transfer) {
  return {uiFormat(kGroups[0], text(transfer, UDM_TRANSFER_UID).constData()), kGroups[1], kGroups[2], kGroups[3]};
}

QList<PropertiesLine> propertiesGroupLines(HLV_CONTAINER* transfer, int group) {
  QList<PropertiesLine> lines;
  for (const Line& line : kLines)
    if (line.group == group) lines.push_back({line.number, lineText(transfer, line)});
  return lines;
}

// Runs on the worker thread and does one lookup per start. The local byte array keeps the UTF-8
// key alive during the call, and ownership of the result passes on with the signal.
void PropertiesThread::run() {
  const QByteArray wanted = key.toUtf8();
  emit PropertiesSignal(zqvCloudUdmClientGetTransfer(UDM_TRANSFER_UID, wanted.constData()));
}

// The form comes first because the slot uses its widgets, and the signal is connected before the
// first start so that no record is lost. That first read starts right here, so the tree need not
// wait for a timer tick.
DialogProperties::DialogProperties(QString key, QWidget* parent) : QDialog(parent), key_(std::move(key)) {
  buildForm();
  connect(&thread_, &PropertiesThread::PropertiesSignal, this, &DialogProperties::PropertiesSlot,
          Qt::QueuedConnection);
  connect(&timer_, &QTimer::timeout, this, &DialogProperties::UpdateView);
  timer_.start(static_cast<int>(hlvScaleMs(hlvSettingInt(HLV_SETTING_JOBS_PROPERTIES_REFRESH_MS))));
  thread_.key = key_;
  thread_.start(QThread::InheritPriority);
  uiRestoreWindowGeometry("DialogProperties", this);
}

// No tick may start another read once the wait is over, so the timer stops first. After the wait
// the thread can emit nothing more, and what is left in the queue is final.
DialogProperties::~DialogProperties() {
  uiSaveWindowGeometry("DialogProperties", this);
  timer_.stop();
  thread_.wait();
  // A record the thread sent after the last event loop pass is still queued.
  closing_ = true;
  // Delivers such a record now, while the slot still exists; with closing_ set the slot just frees
  // it. Otherwise Qt would drop the queued call along with the window and the record would leak.
  QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

void DialogProperties::buildForm() {
  setObjectName("DialogProperties");
  setWindowTitle("Properties");
  setWindowFlags(windowFlags() | Qt::Tool);
  resize(374, 374);
  auto* layout = new QVBoxLayout(this);
  treeWidget_ = uiNamedWidget<QTreeWidget>("treeWidget", this);
  treeWidget_->setColumnCount(1);
  treeWidget_->header()->setVisible(false);
  layout->addWidget(treeWidget_);
  auto* line = new QFrame(this);
  line->setFrameShape(QFrame::HLine);
  layout->addWidget(line);
  auto* row = new QHBoxLayout;
  checkBoxDontAutoClose_ = uiNamedWidget<QCheckBox>("checkBoxDontAutoClose", "Don't auto-close", this);
  row->addWidget(checkBoxDontAutoClose_);
  row->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
  auto* cancel = uiNamedWidget<QPushButton>("pushButton", "Cancel", this);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  row->addWidget(cancel);
  layout->addLayout(row);
}

// The check protects the key as well as the start: writing it while run() reads it would be a data
// race. start() on its own would merely do nothing on a running thread.
void DialogProperties::UpdateView() {
  if (thread_.isRunning()) return;
  thread_.key = key_;
  thread_.start(QThread::InheritPriority);
}

// Finds a group by the key in its user data, not by the visible text, which changes with the
// transfer. A new item is owned by the tree; groups_ just keeps pointers for the search.
QTreeWidgetItem* DialogProperties::groupItem(const QString& groupKey) {
  for (QTreeWidgetItem* item : groups_)
    if (item->data(0, Qt::UserRole).toString() == groupKey) return item;
  auto* item = new QTreeWidgetItem(treeWidget_);
  item->setData(0, Qt::UserRole, groupKey);
  groups_.push_back(item);
  return item;
}

// The group matters only when the item is created; later calls find it by number wherever it sits.
// Reusing items keeps the selection and scroll position steady over refreshes.
QTreeWidgetItem* DialogProperties::lineItem(QTreeWidgetItem* group, int number) {
  for (QTreeWidgetItem* item : lines_)
    if (item->data(0, Qt::UserRole).toInt() == number) return item;
  auto* item = new QTreeWidgetItem(group);
  item->setData(0, Qt::UserRole, number);
  lines_.push_back(item);
  return item;
}

// Takes ownership of the record, so each path through here has to free it.
void DialogProperties::PropertiesSlot(HLV_CONTAINER* transfer) {
  if (closing_ || !transfer) {
    hlvContainerFree(transfer);
    // With the box ticked the last values stay visible and the timer goes on asking. During
    // teardown neither the check box nor close() is touched.
    if (!closing_ && !checkBoxDontAutoClose_->isChecked()) close();
    return;
  }
  const QStringList titles = propertiesGroupTitles(transfer);
  for (int group = 0; group < static_cast<int>(std::size(kGroups)); ++group) {
    // Looked up by the raw format string, then titled with the formatted one: key "UID: %s", title
    // "UID: 42" for a transfer with id 42.
    QTreeWidgetItem* groupEntry = groupItem(kGroups[group]);
    groupEntry->setText(0, titles[group]);
    groupEntry->setToolTip(0, QString());
    for (const PropertiesLine& line : propertiesGroupLines(transfer, group)) {
      QTreeWidgetItem* item = lineItem(groupEntry, line.number);
      item->setText(0, line.text);
      item->setToolTip(0, QString());
    }
  }
  // Runs at each refresh, so a group the user has collapsed opens again with the next record.
  for (QTreeWidgetItem* group : groups_) group->setExpanded(true);
  hlvContainerFree(transfer);
}
