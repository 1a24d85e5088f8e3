/*
 * Fetches the farm's node list on a worker thread, narrows it to the chosen pool and shows it as a
 * coloured table, or as one large label when the farm reports no nodes. The timer, the page being
 * shown and a change of pool all end in startRefresh, which starts the worker unless one is
 * running. The answer returns through a queued signal to RenderFarmNodeListSlot, which filters it,
 * updates the model and then sets which widgets show. When the table asks for a cell,
 * renderFarmNodeDisplay picks one of the small functions above it, which turn a node's raw numbers
 * into text, colours or a progress value.
 */
#include "kestrin/admin/dialog_render_farm.h"

#include <QBrush>
#include <QColor>
#include <QComboBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QSpacerItem>
#include <QTableView>
#include <QVBoxLayout>
#include <iterator>

#include "cloudapi/core/requests_farm.h"
#include "halvex/container/container_list.h"
#include "halvex/core/list.h"
#include "halvex/core/settings.h"
#include "halvex/core/time_text.h"
#include "kestrin/admin/admin_session.h"
#include "kestrin/admin/dialog_render_farm_create_pool.h"
#include "kestrin/shell/session/shell_values.h"
#include "tarvelon-ui/common/icons.h"
#include "tarvelon-ui/common/text_helpers.h"
#include "tarvelon-ui/common/widget_helpers.h"
#include "tarvelon-ui/i18n/translate.h"
#include "tarvelon-ui/render/render_pools.h"
#include "tarvelon-ui/table/table_model.h"
#include "tarvelon/names/names.h"

const char* const kRenderFarmAllPools = "<all>";

namespace {

const char* const kPageStyle = "QDialog {border: 2px solid rgb(90,90,90);border-radius: 5px;}";
const char* const kNoNodesStyle =
    "QLabel {font-size: 42px;font-family:Ariel;font-weight:bold; color: rgb(128,128,128); "
    "background-color: rgb(40,40,40);}";

// One table column. The key names the container field and is also what the display callback
// compares to choose a cell's text and colours.
struct NodeColumn {
  HLV_CONTAINER_OID key;
  const char* title;
  const char* tip;
  unsigned flags;
};
// The columns are added in this order. A key without a case in displayText, such as the name or
// the two core counts, gets an empty QVariant from the callback as its text.
const NodeColumn kNodeColumns[] = {
    {RENDER_NODE_NAME, "Render node", "Name of render node", 0},
    {RENDER_NODE_STATE, "   Status   ", "Tarvelon node status", 0x70},
    {RENDER_NODE_HEALTH, "Status Note", "Master Nodename", 0x10},
    {RENDER_NODE_IDLE_SECONDS, "Idle Time", "Node Idle Time", 0x110},
    {RENDER_NODE_GPU_MODEL, "GPU Model", "GPU Model number", 0x10},
    {RENDER_NODE_CPU_LOAD, "CPU Load", "Current CPU load", 0xD0},
    {RENDER_NODE_PHYSICAL_CORES, "Physical Cores", "Physical Cores", 0},
    {RENDER_NODE_LOGICAL_CORES, "Logical Cores", "Logical Cores", 0},
    {RENDER_NODE_MEMORY_TOTAL_KB, "Memory Total", "Total amount of physical memory", 0x10},
    {RENDER_NODE_MEMORY_AVAILABLE_KB, "Memory Available", "Amount of physical memory that is available", 0x90},
};

uint32_t number(HLV_CONTAINER* node, HLV_CONTAINER_OID oid) { return hlvContainerInternalGetUint(node, oid); }
// True when at least one of the bits is set, not necessarily all of them.
bool hasBits(HLV_CONTAINER* node, HLV_CONTAINER_OID oid, uint32_t bits) { return (number(node, oid) & bits) != 0; }
uint32_t stateOf(HLV_CONTAINER* node) { return number(node, RENDER_NODE_STATE); }
bool gpuRendering(HLV_CONTAINER* node) { return hasBits(node, RENDER_NODE_RENDER_FLAGS, RENDER_NODE_GPU_RENDERING); }

// Wider than isOffline: a node that is shutting down is greyed and shows "-" for its load, though
// it isn't offline yet.
bool isDown(uint32_t state) {
  return state == NODE_STATE_OFFLINE || state == NODE_STATE_OFFLINE_OTHER || state == NODE_STATE_SHUTTING_DOWN;
}
bool isOffline(uint32_t state) { return state == NODE_STATE_OFFLINE || state == NODE_STATE_OFFLINE_OTHER; }

// A load above 100 % is no load the node can have: it reads as 0.
uint32_t cpuLoad(HLV_CONTAINER* node) {
  const uint32_t load = number(node, RENDER_NODE_CPU_LOAD);
  return load > 100 ? 0 : load;
}

// Starts from the state's plain name, lets the GPU flag override it, then adds the pending notes.
// The flags matter because a node that renders on its GPU alone can still report itself as idle.
QString stateText(HLV_CONTAINER* node) {
  const uint32_t state = stateOf(node);
  QString text = QString::fromUtf8(nodeStateName(static_cast<NODE_STATE>(state)));
  if (state == NODE_STATE_IDLE) {
    if (hasBits(node, RENDER_NODE_READY_FLAGS, RENDER_NODE_READY)) text += " (ready)";
    // This replaces the text instead of adding to it, so a " (ready)" from the line before is
    // dropped: an idle node with both flags reads as rendering with " (GPU)".
    if (gpuRendering(node)) text = QString::fromUtf8(nodeStateName(NODE_STATE_RENDERING)) + " (GPU)";
  } else if (state == NODE_STATE_RENDERING && gpuRendering(node)) {
    text = "CPU/GPU Rendering";
  }
  // Both pending notes stand outside the state test and are independent, so they can follow any
  // state name and both can appear, shutdown first.
  if (hasBits(node, RENDER_NODE_RENDER_FLAGS, RENDER_NODE_SHUTDOWN_PENDING)) text += " (Shutdown Pending)";
  if (hasBits(node, RENDER_NODE_RENDER_FLAGS, RENDER_NODE_REBOOT_PENDING)) text += " (Reboot Pending)";
  return text;
}

QString idleText(HLV_CONTAINER* node) {
  const uint32_t idle = number(node, RENDER_NODE_IDLE_SECONDS);
  // Zero seconds means not idle here and shows a dash, not a duration of zero.
  if (idle == 0) return "-";
  char text[HLV_TIME_TEXT_MIN];
  // The duration is written into the local buffer, and fromUtf8 copies it before the buffer goes
  // out of scope.
  return QString::fromUtf8(hlvDurationTextRange(0, idle, text, sizeof text));
}

QString gpuText(HLV_CONTAINER* node) {
  const uint32_t gpus = number(node, RENDER_NODE_GPU_COUNT);
  // The count decides, not the model: a model name without a GPU count still shows a dash.
  if (gpus == 0) return "-";
  return QString("%1 (%2)").arg(uiContainerText(node, RENDER_NODE_GPU_MODEL)).arg(gpus);
}

QString loadText(HLV_CONTAINER* node) {
  if (isDown(stateOf(node))) return "-";
  return QString("%1 %").arg(cpuLoad(node));
}

// More available than the total is a report the farm got wrong, not a
// share below zero.
uint32_t usedPercent(uint32_t totalKb, uint32_t availableKb) {
  // The guard prevents a division by zero and also the wrap of the unsigned subtraction below.
  // With 16000000 KB in total and 4000000 available, 12000000 / 16000000 gives 75. The cast cuts
  // the fraction off, so two thirds used reads 66.
  if (totalKb == 0 || availableKb > totalKb) return 0;
  return static_cast<uint32_t>(static_cast<double>(totalKb - availableKb) / totalKb * 100.0);
}

QString memoryAvailableText(HLV_CONTAINER* node) {
  const uint32_t total = number(node, RENDER_NODE_MEMORY_TOTAL_KB), available = number(node, RENDER_NODE_MEMORY_AVAILABLE_KB);
  // The % after %2 has no digit behind it, so arg() leaves it in the text as the percent sign.
  return QString("%1 KB (%2% used)").arg(uiFormatGrouped(available)).arg(usedPercent(total, available));
}

QVariant displayText(HLV_CONTAINER* node, HLV_CONTAINER_OID key) {
  switch (key) {
    case RENDER_NODE_STATE: return stateText(node);
    case RENDER_NODE_HEALTH: return QString::fromUtf8(nodeHealthName(static_cast<NODE_HEALTH>(number(node, key))));
    case RENDER_NODE_IDLE_SECONDS: return idleText(node);
    case RENDER_NODE_GPU_MODEL: return gpuText(node);
    case RENDER_NODE_CPU_LOAD: return loadText(node);
    case RENDER_NODE_MEMORY_TOTAL_KB: return QString("%1 KB").arg(uiFormatGrouped(number(node, key)));
    case RENDER_NODE_MEMORY_AVAILABLE_KB: return memoryAvailableText(node);
    default: return {};
  }
}

struct Gradient {
  QColor top, bottom;
};

// Fills the gradient and returns true only for states that have a colour. For the others, such as
// offline or shutting down, it returns false and leaves the gradient as it was, so the caller must
// not read it.
bool stateGradient(HLV_CONTAINER* node, Gradient* gradient) {
  const QColor black(0, 0, 0);
  switch (stateOf(node)) {
    case NODE_STATE_STARTING: *gradient = {QColor(0, 225, 0), QColor(60, 60, 60)}; return true;
    // An idle node with the GPU flag takes the green of a rendering node, in step with the text
    // that stateText gives it.
    case NODE_STATE_IDLE:
      *gradient = {gpuRendering(node) ? QColor(0, 255, 0) : QColor(255, 255, 255), black};
      return true;
    case NODE_STATE_RENDERING: *gradient = {QColor(0, 255, 0), black}; return true;
    case NODE_STATE_LOCKED:
    case NODE_STATE_DORMANT:
    case NODE_STATE_MULTIPLE_IP_DETECTION: *gradient = {QColor(255, 255, 0), black}; return true;
    case NODE_STATE_NOT_RESPONDING: *gradient = {QColor(255, 165, 0), black}; return true;
    default: return false;
  }
}

QVariant background(QTableView* view, HLV_CONTAINER* node, HLV_CONTAINER_OID key, int row) {
  Gradient gradient;
  if (key == RENDER_NODE_STATE && stateGradient(node, &gradient))
    return CTableViewModel::RowGradientBrush(view, row, gradient.top, gradient.bottom);
  // Any health value other than zero is marked orange. Zero leaves the cell without a brush of its
  // own.
  if (key == RENDER_NODE_HEALTH && number(node, RENDER_NODE_HEALTH) != 0)
    return CTableViewModel::RowGradientBrush(view, row, QColor(255, 131, 0), QColor(0, 0, 0));
  return {};
}

// The order of the tests matters. A node that is down is grey in every column, so that comes
// first; after it only the state column sets a colour, to stay readable on its gradient. An idle
// node without GPU work gets black text on white, a rendering one white on green.
QVariant foreground(HLV_CONTAINER* node, HLV_CONTAINER_OID key) {
  const uint32_t state = stateOf(node);
  if (isDown(state)) return QBrush(QColor(90, 90, 90));
  if (state == NODE_STATE_STARTING || state == NODE_STATE_NOT_RESPONDING || key != RENDER_NODE_STATE) return {};
  const bool lit = state == NODE_STATE_RENDERING || (state == NODE_STATE_IDLE && gpuRendering(node));
  return QBrush(lit ? QColor(255, 255, 255) : QColor(0, 0, 0));
}

}  // namespace

// Called by the table model for one cell and one role. An empty QVariant means this callback has
// nothing to say for that role.
QVariant renderFarmNodeDisplay(QTableView* view, HLV_CONTAINER* node, CViewColumn* column, const QModelIndex& index,
                               int role, void*) {
  if (!node || !column) return {};
  switch (role) {
    case Qt::DisplayRole: return displayText(node, column->key);
    case Qt::DecorationRole: return column->key == RENDER_NODE_NAME ? QVariant(uiOsIcon(node)) : QVariant();
    case Qt::BackgroundRole: return background(view, node, column->key, index.row());
    case Qt::ForegroundRole: return foreground(node, column->key);
    case CTableViewModel::kProgressRole:
      // Uses isOffline and not isDown, so a node that is shutting down still returns a progress
      // value while its text is a dash. cpuLoad keeps the value within 0 to 100.
      if (column->key != RENDER_NODE_CPU_LOAD || isOffline(stateOf(node))) return {};
      return static_cast<double>(cpuLoad(node));
    default: return {};
  }
}

void RenderFarmNodeListThread::run() {
  // The pointers passed to the request point into this copy, so it has to live until the call
  // returns.
  const AdminSession session = adminSessionCopy();
  HLV_LIST* nodes = session.host() ? zqvCloudRenderFarmList(session.host(), session.port(), session.cidOrNull(),
                                                            session.uid.constData(), session.lid.constData())
                                   : nullptr;
  // Emitted for a null answer too, so that the slot also runs after a failed request and clears
  // the table.
  emit RenderFarmNodeListSignal(nodes);
}

// The form comes first because all later steps use its widgets, and the model must exist before an
// answer can reach the slot.
DialogRenderFarm::DialogRenderFarm(QWidget* parent) : QDialog(parent) {
  buildForm();
  labelNoAssignedNodes_->setStyleSheet(kNoNodesStyle);
  model_ = new CTableViewModel(this);
  addColumns();
  model_->SetupView(RENDER_NODE_NAME, tableView_, renderFarmNodeDisplay, this);
  // The queued connection makes the slot run from the GUI event loop, where the model and the
  // widgets may be touched.
  connect(&worker_, &RenderFarmNodeListThread::RenderFarmNodeListSignal, this,
          &DialogRenderFarm::RenderFarmNodeListSlot, Qt::QueuedConnection);
  connect(comboBoxPools_, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
          [this](int index) { poolChanged(comboBoxPools_->itemText(index)); });
  connect(&timer_, &QTimer::timeout, this, &DialogRenderFarm::UpdateView);
  timer_.setInterval(static_cast<int>(hlvScaleMs(hlvSettingInt(HLV_SETTING_ADMIN_RENDER_FARM_REFRESH_MS))));
  timer_.start();
  // The page is still hidden here, so this starts a request only if the session has pool
  // management or VM profiles. Otherwise the first one comes from showEvent.
  startRefresh();
  LoadPoolNames();
  uiTranslateDialog(this);
}

// The order is essential. With the timer stopped nothing starts the worker again, and once wait()
// returns the worker has posted its last answer.
DialogRenderFarm::~DialogRenderFarm() {
  timer_.stop();
  worker_.wait();
  // A list the worker sent after the last event loop pass is still queued.
  closing_ = true;
  // Delivers that answer now, while the slot can still run. Left to the QObject destructor, the
  // event would be discarded and the list it points to would leak.
  QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

void DialogRenderFarm::buildForm() {
  setObjectName("DialogRenderFarm");
  setWindowTitle("Dialog");
  resize(657, 447);
  setStyleSheet(kPageStyle);
  setAcceptDrops(true);
  auto* layout = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  labelRenderPool_ = uiNamedWidget<QLabel>("labelRenderPool", "Render Pools:", this);
  comboBoxPools_ = uiNamedWidget<QComboBox>("comboBoxPools", this);
  comboBoxPools_->setMinimumWidth(200);
  pushButtonCreatePool_ = uiNamedWidget<QPushButton>("pushButtonCreatePool", "   Create Render Farm Pool   ", this);
  top->addWidget(labelRenderPool_);
  top->addWidget(comboBoxPools_);
  top->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
  top->addWidget(pushButtonCreatePool_);
  layout->addLayout(top);
  labelNoAssignedNodes_ = uiNamedWidget<QLabel>("labelNoAssignedNodes", "No Assigned Render Nodes", this);
  labelNoAssignedNodes_->setAlignment(Qt::AlignCenter);
  layout->addWidget(labelNoAssignedNodes_);
  tableView_ = uiNamedWidget<QTableView>("tableView", this);
  layout->addWidget(tableView_);
  // Connects on_pushButtonCreatePool_clicked by the button's object name, so it must run after the
  // button exists, and renaming either one breaks the link.
  QMetaObject::connectSlotsByName(this);
}

void DialogRenderFarm::addColumns() {
  for (const NodeColumn& column : kNodeColumns) model_->AddColumn(column.key, column.title, column.tip, column.flags);
}

void DialogRenderFarm::startRefresh() {
  // A refresh asked for during a request is dropped, not queued; a later timer tick makes up for
  // it.
  if (worker_.isRunning()) return;
  if (isHidden() && !g_sessionPoolManagement && !g_sessionVmProfiles) return;
  worker_.start(QThread::InheritPriority);
}

void DialogRenderFarm::UpdateView() { startRefresh(); }

void DialogRenderFarm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  startRefresh();
}

// The name is not needed: keepPoolMembers reads the combo box when an answer arrives. Even an
// answer already under way is therefore filtered by the new choice.
void DialogRenderFarm::poolChanged(QString) { startRefresh(); }

// Removes the nodes whose names are not in the pool's comma-separated member list, ignoring case.
// With members "n1,n2", a node "N1" stays, while "n3" and a node without a name go. An empty
// member list filters nothing.
void DialogRenderFarm::keepPoolMembers(HLV_LIST* nodes) const {
  const QStringList members = uiSplitString(uiRenderPoolMembers(comboBoxPools_->currentText()), ",");
  if (members.isEmpty()) return;
  HLV_LIST_POS pos = nullptr;
  if (!hlvListLock(nodes)) return;
  while (auto* node = static_cast<HLV_CONTAINER*>(hlvListNext(nodes, &pos))) {
    const QString name = uiContainerText(node, RENDER_NODE_NAME);
    if (!name.isEmpty() && members.contains(name, Qt::CaseInsensitive)) continue;
    // The node leaves the list before it is freed, so the list never holds a dead pointer, and pos
    // lets the walk go on after the removal.
    hlvListRemoveCurrent(nodes, &pos);
    hlvContainerFree(node);
  }
  hlvListUnlock(nodes);
}

void DialogRenderFarm::RenderFarmNodeListSlot(HLV_LIST* nodes) {
  if (closing_) {
    hlvContainerListDestroy(nodes);
    return;
  }
  // Counted before the filter. If the farm reports five nodes and none is in the chosen pool, the
  // count stays 5 and an empty table shows, not the label about missing nodes.
  nodeCount_ = nodes ? static_cast<uint32_t>(hlvListCount(nodes)) : 0;
  if (nodes) {
    keepPoolMembers(nodes);
    if (hlvListCount(nodes) != 0)
      model_->UpdateContainerList(nodes);
    else
      model_->Clear();
    hlvContainerListDestroy(nodes);
  } else {
    model_->Clear();
  }
  UpdateControls();
}

// The table and the label are never visible together; nodeCount_ chooses between them.
void DialogRenderFarm::UpdateControls() {
  const bool pools = comboBoxPools_->count() != 0;
  labelRenderPool_->setEnabled(pools);
  comboBoxPools_->setEnabled(pools);
  pushButtonCreatePool_->setVisible(g_sessionVmProfiles && g_sessionPoolManagement);
  tableView_->setVisible(nodeCount_ != 0);
  labelNoAssignedNodes_->setVisible(nodeCount_ == 0);
}

// Filling the combo box changes its index, which runs poolChanged and may start a request. Without
// pool management the box stays empty and UpdateControls disables it.
void DialogRenderFarm::LoadPoolNames() {
  comboBoxPools_->clear();
  if (g_sessionPoolManagement) {
    comboBoxPools_->addItem(kRenderFarmAllPools);
    comboBoxPools_->addItems(uiSplitString(uiRenderPoolNames(), ","));
    comboBoxPools_->setCurrentIndex(comboBoxPools_->findText(kRenderFarmAllPools, Qt::MatchExactly));
  }
  UpdateControls();
}

void DialogRenderFarm::on_pushButtonCreatePool_clicked() {
  DialogRenderFarmCreatePool dialog(this);
  // exec() runs its own event loop, so the refresh timer and the queued answers go on behind the
  // dialog. The result is not read; new nodes appear with a later refresh.
  dialog.exec();
}
