/*
 * Turns a frame time and frame count for this computer into a farm render time, a credit total and
 * a price. The constructor builds the widgets, fetches the rate and the nodes, loads the stored
 * PPI and then connects the inputs; from there a changed input or queue goes through
 * UpdateTotalUserRenderTime to UpdateEstimate, which leaves the arithmetic to spreadFrames. The
 * benchmark runs on the worker thread and its result comes back queued to a slot that stores and
 * shows it. PPI values are scaled integers in records and registry, plain doubles in the
 * calculations.
 */
#include "kestrin/admin/dialog_calculator.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cstring>
#include <endian.h>
#include <limits>
#include <vector>

#include "cloudapi/core/requests_farm.h"
#include "halvex/container/container_list.h"
#include "halvex/core/list.h"
#include "halvex/core/time_text.h"
#include "halvex/platform/registry/registry.h"
#include "kestrin/admin/dialog_ppi.h"
#include "kestrin/shell/session/shell_values.h"
#include "ppi/benchmark/ppi_benchmark.h"
#include "tarvelon-ui/common/message_box.h"
#include "tarvelon-ui/common/text_helpers.h"
#include "tarvelon-ui/common/widget_helpers.h"
#include "tarvelon-ui/render/render_queue.h"

namespace {

const char* const kPpiValueName = "CalcPPIIndex";
constexpr size_t kQueueCount = UI_RENDER_QUEUE_COUNT;

// The multipliers the farm's table holds, one per queue from 0 up: a table
// shorter than 25 doubles prices only the queues it reaches.
std::vector<double> queueMultipliers(HLV_CONTAINER* rate) {
  size_t length = 0;
  const auto* bytes = static_cast<const uint8_t*>(hlvContainerBinaryGet(rate, RENDER_RATE_QUEUE_MULTIPLIERS, &length));
  std::vector<double> multipliers;
  // Stops at the last complete double: a table of 20 bytes gives two multipliers and its last 4
  // bytes are ignored.
  for (size_t i = 0; bytes && i < kQueueCount && (i + 1) * sizeof(double) <= length; ++i) {
    uint64_t bits = 0;
    // The bytes are copied because the table need not be aligned for a double; they are
    // little-endian, so the swap is done on the integer before it is read as a double.
    std::memcpy(&bits, bytes + i * sizeof(double), sizeof bits);
    bits = le64toh(bits);
    double value = 0;
    std::memcpy(&value, &bits, sizeof value);
    multipliers.push_back(value);
  }
  return multipliers;
}

// Tests presence, not length: a table shorter than one double counts as present here and yet
// yields no multipliers.
bool hasQueueTable(HLV_CONTAINER* rate) { return hlvContainerBinaryGet(rate, RENDER_RATE_QUEUE_MULTIPLIERS) != nullptr; }

uint32_t nodePpiValue(HLV_CONTAINER* node) { return hlvContainerInternalGetUint(node, PPI_NODE_PPI); }

// Sorts in descending PPI. spreadFrames depends on this order when it takes the first nodes as the
// fastest ones.
int fasterFirst(HLV_CONTAINER* first, HLV_CONTAINER* second) {
  const uint32_t a = nodePpiValue(first), b = nodePpiValue(second);
  return a > b ? -1 : (a < b ? 1 : 0);
}

// The nodes' PPI in list order. A node of PPI 0 would take for ever: it is
// left out of the times, the credits and the farm's sum.
std::vector<double> usableNodePpi(HLV_LIST* nodes) {
  std::vector<double> ppi;
  HLV_LIST_POS pos = nullptr;
  if (!hlvListLock(nodes)) return ppi;
  while (auto* node = static_cast<HLV_CONTAINER*>(hlvListNext(nodes, &pos)))
    if (nodePpiValue(node) != 0) ppi.push_back(nodePpiValue(node) / PPI_INDEX_SCALE);
  hlvListUnlock(nodes);
  return ppi;
}

// Whole seconds of a time computed in double; what no counter can hold
// stays at the largest (its text is "-").
uint64_t wholeSeconds(double seconds) {
  // Written as a negation so that NaN also ends up as 0.
  if (!(seconds > 0)) return 0;
  // The limit is 2^64 - 2048, the largest double below 2^64. Converting a double of 2^64 or more
  // to uint64_t would be undefined. Below the limit the fraction is cut off: 89.9 becomes 89.
  if (seconds >= 18446744073709549568.0) return std::numeric_limits<uint64_t>::max();
  return static_cast<uint64_t>(seconds);
}

// Typed values can get here: 2147483647 minutes times 60 times 2147483647 frames is about 2.8e20,
// beyond the 1.8e19 a uint64_t holds.
uint64_t saturatingProduct(uint64_t a, uint64_t b) {
  uint64_t product = 0;
  return __builtin_mul_overflow(a, b, &product) ? std::numeric_limits<uint64_t>::max() : product;
}

QString durationText(uint64_t seconds) {
  char text[HLV_TIME_TEXT_MIN];
  // fromUtf8 copies the characters, so the result does not depend on the local buffer.
  return QString::fromUtf8(hlvDurationTextRange(0, seconds, text, sizeof text));
}

// Empty text, a lone minus sign and negative numbers fail to parse and count as 0, which
// UpdateEstimate takes as "no estimate possible".
uint32_t unsignedField(const QLineEdit* edit) {
  bool isNumber = false;
  const uint32_t value = edit->text().toUInt(&isNumber);
  return isNumber ? value : 0;
}

// The farm's time and credits for the frames spread over the nodes.
struct Estimate {
  QString time;
  double credits = 0;
};

// Needs nodePpi sorted fastest first and not empty, and frames above 0; UpdateEstimate checks the
// last two. A frame takes localPpi / ppi of its local time on a node, and a credit is one hour on
// a node of PPI 1. The node's PPI therefore cancels out of the credits, apart from cut-off
// seconds: 100 frames of 300 s at a local PPI of 2 cost about 2 * 300 * 100 / 3600 = 16.67 credits
// however they are spread.
Estimate spreadFrames(const std::vector<double>& nodePpi, double localPpi, uint32_t frames, uint64_t frameSeconds) {
  Estimate estimate;
  if (frames > nodePpi.size()) {
    // Every node renders its share; the slowest decides.
    const double share = static_cast<double>(frames) / nodePpi.size();
    uint64_t longest = 0;
    for (double ppi : nodePpi) {
      // The share may be fractional. With 100 frames on 40 nodes it is 2.5, so at a local PPI of 2
      // and 300 s per frame a node of PPI 4 needs 2 / 4 * 750 = 375 s.
      const uint64_t seconds = wholeSeconds(localPpi / ppi * (frameSeconds * share));
      longest = std::max(longest, seconds);
      estimate.credits += seconds / 3600.0 * ppi;
    }
    estimate.time = durationText(longest) + " (worst case)";
    return estimate;
  }
  // One frame on each of the fastest nodes.
  uint64_t shortest = std::numeric_limits<uint64_t>::max(), longest = 0;
  // There are at most as many frames as nodes here, so the index stays in range. With 3 frames and
  // 40 nodes only the first three are used, and the text runs from the fastest one's time to the
  // third's.
  for (size_t i = 0; i < frames; ++i) {
    const uint64_t seconds = wholeSeconds(localPpi / nodePpi[i] * frameSeconds);
    shortest = std::min(shortest, seconds);
    longest = std::max(longest, seconds);
    estimate.credits += seconds / 3600.0 * nodePpi[i];
  }
  estimate.time = durationText(shortest) + " - " + durationText(longest);
  return estimate;
}

// A group box's form, tight enough for the fixed size.
QFormLayout* tightForm(QGroupBox* group) {
  auto* form = new QFormLayout(group);
  form->setContentsMargins(6, 2, 6, 2);
  form->setVerticalSpacing(1);
  return form;
}

template <typename Field>
Field* addRow(QFormLayout* form, const char* name, const char* caption) {
  // The form was created on its group box, so parentWidget() is that box and the field becomes its
  // child.
  auto* field = uiNamedWidget<Field>(name, form->parentWidget());
  form->addRow(caption, field);
  return field;
}

}  // namespace

// Runs on the worker thread, so it touches no widget; the result leaves by the signal alone.
void CalcGeneratePPIThread::run() { emit CalcGeneratePPIThreadSignal(ppiGenerate(1)); }

// The order matters. buildForm creates the fields the later calls use, and the rate, the nodes and
// the PPI must be in place before UpdateEstimate. The inputs are connected last, so filling the
// fields and the queue list does not start calculations on a half-built dialog.
DialogCalculator::DialogCalculator(QWidget* parent) : AdminBusyDialog(parent) {
  buildForm();
  setWindowFlags(windowFlags() | Qt::Tool);
  fillQueues();
  requestNodes();
  SetPpiIndex(LoadPpiIndex());
  showLocalRenderTime();
  UpdateEstimate();
  connect(&worker_, &CalcGeneratePPIThread::CalcGeneratePPIThreadSignal, this,
          &DialogCalculator::CalcGeneratePPIThreadSlot, Qt::QueuedConnection);
  connect(lineEditFrameCount_, &QLineEdit::textChanged, this, &DialogCalculator::UpdateTotalUserRenderTime);
  connect(lineEditFrameTime_, &QLineEdit::textChanged, this, &DialogCalculator::UpdateTotalUserRenderTime);
  connect(comboBoxPriority_, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
          [this](int index) { UpdateTotalUserRenderTime(comboBoxPriority_->itemText(index)); });
  UpdateEstimate();
}

// A result may still be queued when the worker has ended. With closing_ set first, delivering it
// here makes the slot return at once instead of opening a message box during destruction. The two
// farm answers belong to the dialog and are freed last.
DialogCalculator::~DialogCalculator() {
  worker_.wait();
  closing_ = true;
  QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
  hlvContainerFree(renderRate_);
  hlvContainerListDestroy(nodes_);
}

void DialogCalculator::buildForm() {
  setObjectName("DialogCalculator");
  setWindowTitle("Cloud Render Farm Calculator");
  setFixedSize(820, 285);
  // Everything fits the fixed size only with tight rows.
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(8, 6, 8, 6);
  layout->setSpacing(3);
  auto* intro = uiNamedWidget<QLabel>(
      "label",
      "Use this calculator to get an idea of what your render times would look like when using our render farm "
      "service. To begin, just press the \"Generate a PPI index for this computer\" button to get the processor "
      "performance index (PPI) for the local computer.",
      this);
  intro->setWordWrap(true);
  layout->addWidget(intro);
  auto* ppiRow = new QHBoxLayout;
  pushButtonGeneratePPI_ =
      uiNamedWidget<QPushButton>("pushButtonGeneratePPI", "Generate a PPI index for this computer", this);
  // A push button in a dialog is auto-default unless told otherwise; without this, Enter in an
  // input field could start the benchmark.
  pushButtonGeneratePPI_->setAutoDefault(false);
  lineEditPPI_ = uiNamedWidget<QLineEdit>("lineEditPPI", this);
  lineEditPPI_->setReadOnly(true);
  ppiRow->addWidget(pushButtonGeneratePPI_);
  ppiRow->addWidget(lineEditPPI_);
  ppiRow->addStretch();
  layout->addLayout(ppiRow);

  layout->addLayout(buildGroups());

  layout->addWidget(uiNamedWidget<QLabel>(
      "label_10", "Note: This is only an estimate. Depending on render farm availability, these values may vary.",
      this));
  auto* bottom = new QHBoxLayout;
  labelBottomLabel_ = uiNamedWidget<QLabel>("labelBottomLabel", "------", this);
  pushButtonCancel_ = uiNamedWidget<QPushButton>("pushButton_2", "Cancel", this);
  pushButtonCancel_->setAutoDefault(false);
  bottom->addWidget(labelBottomLabel_, 1);
  bottom->addWidget(pushButtonCancel_);
  layout->addLayout(bottom);
  connect(pushButtonCancel_, &QPushButton::clicked, this, &AdminBusyDialog::reject);
  // Connects the generate button to on_pushButtonGeneratePPI_clicked by object name, so it must
  // come after the button exists, and renaming either one breaks the link.
  QMetaObject::connectSlotsByName(this);

  // No range is given, so negative numbers can be typed too; unsignedField turns them into 0.
  lineEditFrameCount_->setValidator(new QIntValidator(lineEditFrameCount_));
  lineEditFrameTime_->setValidator(new QIntValidator(lineEditFrameTime_));
  lineEditFrameCount_->setText("100");
  lineEditFrameTime_->setText("5");
  for (QLineEdit* output : {lineEditPPI_, lineEditTotalRenderTime_, lineEditEstRenderTime_, lineEditEstRenderCredits_,
                            lineEditEstRenderCost_})
    output->setEnabled(false);
}

QHBoxLayout* DialogCalculator::buildGroups() {
  auto* groups = new QHBoxLayout;
  groupBoxFrameInfo_ = uiNamedWidget<QGroupBox>("groupBoxFrameInfo", "Scene Frame Information:", this);
  QFormLayout* frameForm = tightForm(groupBoxFrameInfo_);
  lineEditFrameTime_ = addRow<QLineEdit>(frameForm, "lineEditFrameTime", "Frame time (mins):");
  lineEditFrameCount_ = addRow<QLineEdit>(frameForm, "lineEditFrameCount", "Frame count:");
  comboBoxPriority_ = addRow<QComboBox>(frameForm, "comboBoxPriority", "Render Queue:");
  lineEditTotalRenderTime_ = addRow<QLineEdit>(frameForm, "lineEditTotalRenderTime", "Local render time");
  groupBoxRenderEst_ = uiNamedWidget<QGroupBox>("groupBoxRenderEst", "Render Farm Time and Cost Estimate:", this);
  QFormLayout* estimateForm = tightForm(groupBoxRenderEst_);
  lineEditEstRenderTime_ = addRow<QLineEdit>(estimateForm, "lineEditEstRenderTime", "Job Render Time:");
  lineEditEstRenderCredits_ = addRow<QLineEdit>(estimateForm, "lineEditEstRenderCredits", "Render Credits used:");
  lineEditEstRenderCost_ = addRow<QLineEdit>(estimateForm, "lineEditEstRenderCost", "Render Cost:");
  for (QLineEdit* output : {lineEditEstRenderTime_, lineEditEstRenderCredits_, lineEditEstRenderCost_})
    output->setReadOnly(true);
  // The estimate's texts are the long ones: the inputs stay narrow.
  comboBoxPriority_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  comboBoxPriority_->setMinimumContentsLength(12);
  groupBoxFrameInfo_->setMaximumWidth(340);
  groups->addWidget(groupBoxFrameInfo_);
  groups->addWidget(groupBoxRenderEst_);
  return groups;
}

void DialogCalculator::fillQueues() {
  const ShellSessionRef session = g_cloudSession.share();
  if (session) renderRate_ = zqvCloudRenderRate(session->host.c_str(), session->port);
  if (!hasQueueTable(renderRate_)) return;
  const double base = hlvContainerGetDouble(renderRate_, RENDER_RATE_CREDIT_PRICE);
  const std::vector<double> multipliers = queueMultipliers(renderRate_);
  const uint32_t mask = g_renderQueueMask;
  for (uint32_t queue = 0; queue < multipliers.size(); ++queue) {
    // Queues missing from the mask get no entry, so a position in the box is not a queue number: a
    // mask of binary 101 puts queue 2 at position 1. The multiplier is therefore stored as the
    // item's data, where creditPrice reads it.
    if (!(mask & (1u << queue))) continue;
    const double multiplier = multipliers[queue];
    comboBoxPriority_->addItem(
        uiRenderQueueName(queue) + " (" + uiFormatMoney(g_currencyType, base * multiplier) + "/rc)", multiplier);
  }
}

void DialogCalculator::requestNodes() {
  const ShellSessionRef session = g_cloudSession.share();
  if (session) nodes_ = zqvCloudPpiList(session->host.c_str(), session->port);
  // Sorted once here; usableNodePpi keeps this order when it copies the values.
  if (nodes_) hlvContainerListSort(nodes_, fasterFirst);
}

uint32_t DialogCalculator::LoadPpiIndex() const {
  char buffer[HLV_REGISTRY_TEXT_MAX] = {};
  const char* text = hlvRegistryGetString(g_registryRoot, kPpiValueName, buffer);
  // A missing, empty or non-numeric value gives 0, which means "no index yet" and keeps the group
  // boxes disabled.
  if (!text || !*text) return 0;
  bool isNumber = false;
  const uint32_t ppi = QString::fromUtf8(text).toUInt(&isNumber);
  return isNumber ? ppi : 0;
}

void DialogCalculator::SetPpiIndex(uint32_t ppi) {
  if (ppi != 0) {
    hlvRegistrySetString(g_registryRoot, kPpiValueName, QByteArray::number(ppi).constData());
    lineEditPPI_->setText(uiFormat("%.2f", ppi / PPI_INDEX_SCALE));
  }
  groupBoxFrameInfo_->setEnabled(ppi != 0);
  groupBoxRenderEst_->setEnabled(ppi != 0);
}

void DialogCalculator::showLocalRenderTime() {
  // Widened to 64 bits before the multiplication by 60, which then cannot overflow; only the
  // product with the frame count can, and it saturates. The initial 5 minutes and 100 frames give
  // 30000 s.
  const uint64_t seconds = saturatingProduct(uint64_t{unsignedField(lineEditFrameTime_)} * 60, unsignedField(lineEditFrameCount_));
  lineEditTotalRenderTime_->setText(durationText(seconds));
}

// The argument is ignored: the fields are read afresh, which lets text edits and queue changes
// share this slot.
void DialogCalculator::UpdateTotalUserRenderTime(QString) {
  showLocalRenderTime();
  UpdateEstimate();
}

// Without a queue table the base price applies unchanged. With one, a base of 0.02 and a
// multiplier of 1.5 give 0.03, and an empty queue box gives 0.
double DialogCalculator::creditPrice() const {
  const double base = hlvContainerGetDouble(renderRate_, RENDER_RATE_CREDIT_PRICE);
  if (!hasQueueTable(renderRate_)) return base;
  return comboBoxPriority_->currentIndex() < 0 ? 0.0 : base * comboBoxPriority_->currentData().toDouble();
}

void DialogCalculator::UpdateEstimate() {
  const uint32_t frames = unsignedField(lineEditFrameCount_);
  const uint64_t frameSeconds = uint64_t{unsignedField(lineEditFrameTime_)} * 60;
  const double localPpi = lineEditPPI_->text().toDouble();
  const std::vector<double> nodePpi = usableNodePpi(nodes_);
  // Leaves before anything is cleared, so the last estimate stays visible. It also keeps zero
  // divisors out of spreadFrames and of the ratio at the end.
  if (localPpi == 0 || frames == 0 || frameSeconds == 0 || nodePpi.empty()) return;
  lineEditEstRenderTime_->clear();
  lineEditEstRenderCredits_->clear();
  lineEditEstRenderCost_->clear();
  const double price = creditPrice();
  const Estimate estimate = spreadFrames(nodePpi, localPpi, frames, frameSeconds);
  lineEditEstRenderTime_->setText(estimate.time);
  lineEditEstRenderCost_->setText(uiFormatMoney(g_currencyType, estimate.credits * price) + " @ " +
                                  uiFormatMoney(g_currencyType, price) + " per render credit ");
  lineEditEstRenderCredits_->setText(uiFormat("%.2f", estimate.credits));
  // A text longer than its field shows its beginning.
  for (QLineEdit* output : {lineEditEstRenderTime_, lineEditEstRenderCost_}) output->setCursorPosition(0);
  double farmPpi = 0;
  // Nodes of PPI 4 and 2 against a local PPI of 2 give 3.00 times the performance.
  for (double ppi : nodePpi) farmPpi += ppi;
  labelBottomLabel_->setText(
      uiFormat("Render farm provides %.2f times more rendering performance than this computer.", farmPpi / localPpi));
}

void DialogCalculator::on_pushButtonGeneratePPI_clicked() {
  if (uiMessageBox(QMessageBox::Information, this, "Generate PPI Index",
                   "For a more accurate PPI index, please do not use your computer while the test is running The "
                   "test will run for about 2 mins.\n\nContinue ?\n",
                   QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
    return;
  // Checked after the question, because the message box runs its own event loop while it is open.
  if (worker_.isRunning()) return;
  labelBottomLabel_->setText("Generating PPI index. Please do not use your computer .... test time: ~2mins");
  // Enabled again in CalcGeneratePPIThreadSlot, once the result has arrived.
  pushButtonCancel_->setEnabled(false);
  worker_.start(QThread::InheritPriority);
}

void DialogCalculator::CalcGeneratePPIThreadSlot(u_int ppi) {
  if (closing_) return;
  pushButtonCancel_->setEnabled(true);
  SetPpiIndex(ppi);
  uiMessageBox(QMessageBox::Information, this, windowTitle(),
               uiFormat("PPI generation has completed. Your computer's PPI index is: %.2f", LoadPpiIndex() / PPI_INDEX_SCALE));
}

