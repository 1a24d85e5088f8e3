#include "kestrin/admin/dialog_ppi.h"

#include <QBrush>
#include <QColor>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

#include "cloudapi/core/requests_farm.h"
#include "halvex/container/container_list.h"
#include "halvex/platform/system/system.h"
#include "kestrin/shell/session/shell_values.h"
#include "ppi/benchmark/ppi_benchmark.h"
#include "tarvelon-ui/common/text_helpers.h"
#include "tarvelon-ui/common/widget_helpers.h"
#include "tarvelon-ui/common/window_geometry.h"
#include "tarvelon-ui/table/table_model.h"
#include "tarvelon/layouts/requests.h"

const char* const kPpiLocalNodeName = "*** YOUR COMPUTER ***";

namespace {

const char* const kWindowName = "DialogPPI";

struct PpiColumn {
  HLV_CONTAINER_OID key;
  const char* title;
  unsigned flags;
};
const PpiColumn kPpiColumns[] = {
    {PPI_NODE_PPI, "PPI", 0x110},
    {PPI_NODE_NAME, "Render Node", 0},
    {PPI_NODE_CORES, "Num Cores", 0x2},
    {PPI_NODE_CPU_MHZ, "CPU Speed", 0x12},
    {PPI_NODE_CREDITS_PER_HOUR, "Render Credits Per Hour", 0x2},
};

HLV_CONTAINER* localRow(uint32_t ppi) {
  HLV_CONTAINER* row = tarvelonContainerPpiResult();
  hlvContainerSet(row, PPI_NODE_NAME, kPpiLocalNodeName);
  hlvContainerSet(row, PPI_NODE_CPU_NAME, hlvSystemGetCpuName());
  hlvContainerSet(row, PPI_NODE_CORES, static_cast<uint32_t>(hlvSystemGetCpuCount()));
  hlvContainerSet(row, PPI_NODE_CPU_MHZ, static_cast<uint32_t>(hlvSystemGetCpuMhz()));
  hlvContainerSet(row, PPI_NODE_PPI, ppi);
  hlvContainerSetDouble(row, PPI_NODE_CREDITS_PER_HOUR, ppi / PPI_INDEX_SCALE);
  return row;
}

bool isLocalNameCell(HLV_CONTAINER* node, const CViewColumn* column) {
  return column->key == PPI_NODE_NAME && uiContainerText(node, PPI_NODE_NAME) == kPpiLocalNodeName;
}

}  // namespace

QVariant ppiNodeDisplay(QTableView*, HLV_CONTAINER* node, CViewColumn* column, const QModelIndex&, int role, void*) {
  if (!node || !column) return {};
  switch (role) {
    case Qt::DisplayRole:
    case Qt::UserRole:
      if (column->key == PPI_NODE_CPU_MHZ)
        return uiFormat("%.2f GHz", hlvContainerInternalGetUint(node, PPI_NODE_CPU_MHZ) / 1000.0);
      if (column->key == PPI_NODE_PPI) return uiFormat("%.2f", hlvContainerInternalGetUint(node, PPI_NODE_PPI) / PPI_INDEX_SCALE);
      return {};
    case Qt::BackgroundRole:
      return isLocalNameCell(node, column) ? QVariant(QBrush(QColor(0, 255, 0, 255))) : QVariant();
    case Qt::ForegroundRole:
      return isLocalNameCell(node, column) ? QVariant(QBrush(QColor(0, 0, 0, 255))) : QVariant();
    default: return {};
  }
}

void GeneratePPIThread::run() {
  const ShellSessionRef session = g_cloudSession.share();
  const char* host = session ? session->host.c_str() : nullptr;
  const uint32_t port = session ? session->port : 0;
  emit RenderRateSignal(host ? zqvCloudRenderRate(host, port) : nullptr);
  emit PPIListSignal(host ? zqvCloudPpiList(host, port) : nullptr);
  emit GeneratePPIThreadSignal(ppiGenerate(1));
}

DialogPPI::DialogPPI(QWidget* parent) : AdminBusyDialog(parent) {
  buildForm();
  setWindowFlags(windowFlags() | Qt::Tool);
  model_ = new CTableViewModel(this);
  for (const PpiColumn& column : kPpiColumns) model_->AddColumn(column.key, column.title, "", column.flags);
  model_->SetupView(PPI_NODE_NAME, tableView_, ppiNodeDisplay, this);
  model_->SortByKey(PPI_NODE_PPI, Qt::DescendingOrder);
  connect(&worker_, &GeneratePPIThread::RenderRateSignal, this, &DialogPPI::RenderRateSlot, Qt::QueuedConnection);
  connect(&worker_, &GeneratePPIThread::PPIListSignal, this, &DialogPPI::PPIListSlot, Qt::QueuedConnection);
  connect(&worker_, &GeneratePPIThread::GeneratePPIThreadSignal, this, &DialogPPI::GeneratePPIThreadSlot,
          Qt::QueuedConnection);
  labelInfo_->clear();
  uiRestoreWindowGeometry(kWindowName, this);
}

DialogPPI::~DialogPPI() {
  worker_.wait();
  // What the worker sent after the last event loop pass is still queued.
  closing_ = true;
  QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
  hlvContainerFree(renderRate_);
  uiSaveWindowGeometry(kWindowName, this);
}

void DialogPPI::buildForm() {
  setObjectName("DialogPPI");
  setWindowTitle("Processor Performance Index");
  auto* layout = new QVBoxLayout(this);
  auto* help = uiNamedWidget<QLabel>(
      "labelHelp",
      "The Processor Performance Index (PPI) provides an indication on the rendering performance of the local "
      "computer.",
      this);
  help->setToolTip("Processor Performance Index");
  help->setWordWrap(true);
  layout->addWidget(help);
  tableView_ = uiNamedWidget<QTableView>("tableView", this);
  // A few rows stay in sight beside the result text; the window grows past
  // its first size when the fonts need it.
  tableView_->setMinimumHeight(120);
  layout->addWidget(tableView_, 1);
  labelInfo_ = uiNamedWidget<QLabel>("labelInfo", this);
  labelInfo_->setWordWrap(true);
  // The result runs to six lines at this width; a line to spare.
  labelInfo_->setMinimumHeight(labelInfo_->fontMetrics().lineSpacing() * 7);
  labelInfo_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  layout->addWidget(labelInfo_);
  auto* buttons = new QHBoxLayout;
  pushButtonPPI_ = uiNamedWidget<QPushButton>("pushButtonPPI", "Calculate PPI", this);
  pushButtonCancel_ = uiNamedWidget<QPushButton>("pushButton_2", "Cancel", this);
  pushButtonPPI_->setAutoDefault(false);
  pushButtonCancel_->setAutoDefault(false);
  buttons->addWidget(pushButtonPPI_);
  buttons->addStretch();
  buttons->addWidget(pushButtonCancel_);
  layout->addLayout(buttons);
  // The wrapped texts take as many lines as the fonts make them.
  resize(457, std::max(295, layout->totalHeightForWidth(457)));
  connect(pushButtonCancel_, &QPushButton::clicked, this, &AdminBusyDialog::reject);
  QMetaObject::connectSlotsByName(this);
}

void DialogPPI::setRunning(bool running) {
  pushButtonPPI_->setEnabled(!running);
  pushButtonCancel_->setEnabled(!running);
}

void DialogPPI::on_pushButtonPPI_clicked() {
  labelInfo_->setText("Please do not use your computer while your PPI index value is being generated....");
  if (worker_.isRunning()) return;
  model_->Clear();
  setRunning(true);
  worker_.start(QThread::InheritPriority);
}

void DialogPPI::RenderRateSlot(HLV_CONTAINER* rate) {
  hlvContainerFree(renderRate_);
  renderRate_ = rate;
}

void DialogPPI::PPIListSlot(HLV_LIST* nodes) {
  if (!closing_) {
    if (nodes)
      model_->UpdateContainerList(nodes);
    else
      model_->Clear();
  }
  hlvContainerListDestroy(nodes);
}

void DialogPPI::GeneratePPIThreadSlot(u_int ppi) {
  if (closing_) return;
  const double x = ppi / PPI_INDEX_SCALE;
  model_->AddContainer(localRow(ppi));
  setRunning(false);
  labelInfo_->setText(uiFormat("Your computer's PPI index is: %.2f", x) +
                      uiFormat("\n\nBased on your calculated PPI index of %.2f, your computer will consumber %.2f "
                               "render credits per hour if used as a rendering computer.\n",
                               x, x));
}

void DialogPPI::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}
