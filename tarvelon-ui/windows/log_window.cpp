/*
 * Shows log lines that other threads leave in a shared queue and lets the user pick the levels to
 * be logged. The constructor builds the form, makes the queue if there is none and starts a timer;
 * each tick empties the queue into the text view. A click on a level box takes a separate path:
 * the whole mask is rebuilt from the boxes and handed to the cloud API.
 */
#include "tarvelon-ui/windows/log_window.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpacerItem>
#include <QTimer>
#include <QVBoxLayout>
#include <iterator>

#include "cloudapi/core/cloud_api.h"
#include "halvex/core/alloc.h"
#include "halvex/core/list.h"
#include "halvex/core/settings.h"
#include "halvex/core/time_text.h"
#include "tarvelon-ui/common/window_geometry.h"

std::atomic<HLV_LIST*> g_uiLogQueue{nullptr};

namespace {

struct LevelBox {
  const char* objectName;
  const char* text;
  uint32_t bit;
  bool checked;
};

// In the order of the window, left to right.
constexpr LevelBox kLevelBoxes[] = {
    {"checkBoxDetail", "Detail", 0x01, false}, {"checkBoxTrace", "Trace", 0x02, false},
    {"checkBoxInfo", "Info", 0x04, true},      {"checkBoxError", "Error", 0x08, true},
    {"checkBoxWarn", "Warn", 0x10, true},      {"checkBoxFatal", "Fatal", 0x20, true},
};
// The header declares levels_ with a literal 6, and the loops index it by this table's size, so
// both must change together.
static_assert(std::size(kLevelBoxes) == 6);

const char* kWindowName = "DialogLogger";

int scaledMs(HLV_SETTING_ID id) {
  return static_cast<int>(hlvScaleMs(static_cast<uint64_t>(hlvSettingInt(id))));
}

QPushButton* addButton(QWidget* parent, QHBoxLayout* layout, const char* name, const char* text) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(name);
  layout->addWidget(button);
  return button;
}

}  // namespace

DialogLogger::DialogLogger(QWidget* parent) : QDialog(parent) {
  buildForm();
  // Must follow buildForm(): Qt matches slots to children by object name, so
  // on_pushButtonClear_clicked needs a child called "pushButtonClear". Renaming either one breaks
  // the button.
  QMetaObject::connectSlotsByName(this);
  setWindowFlags(Qt::Tool);
  // A later DialogLogger reuses the existing queue, as producers may already hold its pointer.
  if (!g_uiLogQueue.load()) g_uiLogQueue = hlvListCreate(nullptr);
  text_->setStyleSheet("font-weight:normal;font-family:\"courier new\";font-size:11px;");
  // Beyond this number of blocks the view drops its oldest lines.
  text_->setMaximumBlockCount(static_cast<int>(hlvSettingInt(HLV_SETTING_UI_LOG_LINES)));
  timer_ = new QTimer(this);
  connect(timer_, &QTimer::timeout, this, &DialogLogger::CheckQueue);
  // clicked, unlike toggled, is not emitted by setChecked(), so only user clicks send a mask;
  // constructing the window sends none.
  for (QCheckBox* box : levels_) connect(box, &QCheckBox::clicked, this, &DialogLogger::verboseChecked);
  timer_->start(scaledMs(HLV_SETTING_UI_LOG_POLL_MS));
  uiRestoreWindowGeometry(kWindowName, this);
}

DialogLogger::~DialogLogger() { uiSaveWindowGeometry(kWindowName, this); }

void DialogLogger::buildForm() {
  setObjectName(kWindowName);
  resize(775, 536);
  setSizeGripEnabled(true);
  setWindowTitle("Vantrel Logger");
  auto* layout = new QVBoxLayout(this);
  layout->setObjectName("verticalLayout");

  text_ = new QPlainTextEdit(this);
  text_->setObjectName("plainTextEdit");
  text_->setFont(QFont("Courier New"));
  layout->addWidget(text_);

  auto* group = new QGroupBox("Verbose Settings", this);
  group->setObjectName("groupBoxVerbose");
  group->setMinimumSize(0, 50);
  // The width is Qt's largest widget size, so only the height is held, at 50.
  group->setMaximumSize(16777215, 50);
  auto* row = new QWidget(group);
  row->setObjectName("widget");
  // The group box has no layout of its own, so the row of boxes is placed by hand.
  row->setGeometry(10, 20, 461, 19);
  auto* rowLayout = new QHBoxLayout(row);
  rowLayout->setObjectName("horizontalLayout_2");
  rowLayout->setContentsMargins(0, 0, 0, 0);
  for (size_t i = 0; i < std::size(kLevelBoxes); ++i) {
    levels_[i] = new QCheckBox(kLevelBoxes[i].text, row);
    levels_[i]->setObjectName(kLevelBoxes[i].objectName);
    levels_[i]->setChecked(kLevelBoxes[i].checked);
    rowLayout->addWidget(levels_[i]);
  }
  layout->addWidget(group);

  auto* buttons = new QHBoxLayout();
  buttons->setObjectName("horizontalLayout");
  addButton(this, buttons, "pushButtonClear", "Clear");
  buttons->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
  addButton(this, buttons, "pushButtonHide", "Hide");
  layout->addLayout(buttons);
}

void DialogLogger::on_pushButtonHide_clicked() { hide(); }

void DialogLogger::on_pushButtonClear_clicked() { text_->clear(); }

void DialogLogger::CheckQueue() {
  QString lines;
  while (void* item = hlvListPopHead(g_uiLogQueue)) {
    char stamp[HLV_TIME_TEXT_MIN];
    // The stamp is taken when the line leaves the queue, so it can be later than the moment the
    // line was added.
    hlvTimeStampCtime(stamp, sizeof stamp);
    if (!lines.isEmpty()) lines += '\n';
    lines += QString::fromUtf8(stamp) + ": " + QString::fromUtf8(static_cast<const char*>(item));
    // The popped line belongs to this loop; its text has been copied into lines by now.
    hlvFree(item);
  }
  if (!lines.isEmpty()) text_->appendPlainText(lines);
}

void DialogLogger::verboseChecked() {
  uint32_t mask = 0;
  // With only Error and Fatal checked the mask is 0x08 | 0x20 = 0x28; with no box checked it is 0.
  for (size_t i = 0; i < std::size(kLevelBoxes); ++i)
    if (levels_[i]->isChecked()) mask |= kLevelBoxes[i].bit;
  zqvCloudSetLogLevels(1, mask);
}
