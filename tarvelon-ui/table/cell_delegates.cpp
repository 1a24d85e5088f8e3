#include "tarvelon-ui/table/cell_delegates.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <algorithm>

#include "tarvelon-ui/table/table_model.h"

namespace {

constexpr int kCentred = Qt::AlignHCenter | Qt::AlignVCenter;  // 132

QString displayText(const QModelIndex& index) { return index.data(Qt::DisplayRole).toString(); }

}  // namespace

QWidget* uiEditorParking(QWidget* viewport) {
  static const char* const kParkingName = "editorParking";
  if (!viewport) return nullptr;
  if (auto* parking = viewport->findChild<QWidget*>(kParkingName, Qt::FindDirectChildrenOnly)) return parking;
  auto* parking = new QWidget(viewport);
  parking->setObjectName(kParkingName);
  parking->hide();
  return parking;
}

// ---------------------------------------------------------------------------
// BaseDelegate

BaseDelegate::BaseDelegate(const QString& styleSheet, const QString& toolTip, QObject* parent)
    : QItemDelegate(parent), styleSheet_(styleSheet), toolTip_(toolTip) {}

void BaseDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                        const QModelIndex&) const {
  if (!editor) return;
  editor->setGeometry(option.rect);
  // The view shows every editor whose cell has a place, in sight or not;
  // the model shows them again as their cells come into view.
  if (QWidget* area = editor->parentWidget(); area && !option.rect.intersects(area->rect())) editor->hide();
}

void BaseDelegate::dress(QWidget* editor) const {
  editor->setStyleSheet(styleSheet_);
  editor->setToolTip(toolTip_);
}

// Qt's editor interface is const; the announcement is not a change of the
// delegate.
void BaseDelegate::announceCreated(QWidget* editor, const QModelIndex& index) const {
  emit const_cast<BaseDelegate*>(this)->created(editor, index.row(), index.column());
}

void BaseDelegate::announceSetData(QWidget* editor, const QModelIndex& index) const {
  emit const_cast<BaseDelegate*>(this)->setData(editor, index.row(), index.column());
}

HLV_CONTAINER* BaseDelegate::cellContainer(const QWidget* editor) {
  return reinterpret_cast<HLV_CONTAINER*>(
      static_cast<uintptr_t>(editor->property(CTableViewModel::kCellContainerProperty).toULongLong()));
}

int BaseDelegate::cellColumn(const QWidget* editor) {
  return editor->property(CTableViewModel::kCellColumnProperty).toInt();
}

// ---------------------------------------------------------------------------
// Widget kinds

QWidget* ComboBoxDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                        const QModelIndex& index) const {
  auto* box = new QComboBox(uiEditorParking(parent));
  dress(box);
  connect(box, qOverload<int>(&QComboBox::currentIndexChanged), this,
          qOverload<int>(&ComboBoxDelegate::currentIndexChanged));
  // The owner fills the box in answer: that is no choice of the user.
  QSignalBlocker blocker(box);
  announceCreated(box, index);
  return box;
}

void ComboBoxDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
  auto* box = qobject_cast<QComboBox*>(editor);
  if (!box) return;
  const QString text = displayText(index);
  if (text != box->currentText()) {
    int item = box->findData(text, Qt::DisplayRole, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (item >= 0) box->setCurrentIndex(item);
  }
  announceSetData(box, index);
}

void ComboBoxDelegate::currentIndexChanged(int) {
  auto* box = qobject_cast<QComboBox*>(sender());
  if (box) emit currentIndexChanged(box, cellContainer(box), cellColumn(box));
}

QWidget* ProgressBarDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                           const QModelIndex& index) const {
  auto* bar = new QProgressBar(uiEditorParking(parent));
  dress(bar);
  announceCreated(bar, index);
  return bar;
}

void ProgressBarDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
  if (auto* bar = qobject_cast<QProgressBar*>(editor)) bar->setValue(index.data(Qt::DisplayRole).toInt());
}

QWidget* CheckBoxDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                        const QModelIndex& index) const {
  auto* box = new QCheckBox(uiEditorParking(parent));
  dress(box);
  connect(box, &QCheckBox::clicked, this, qOverload<bool>(&CheckBoxDelegate::clicked));
  announceCreated(box, index);
  return box;
}

void CheckBoxDelegate::clicked(bool) {
  auto* box = qobject_cast<QCheckBox*>(sender());
  if (box) emit clicked(box, cellContainer(box), cellColumn(box));
}

QWidget* SpinBoxDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                       const QModelIndex& index) const {
  auto* box = new QSpinBox(uiEditorParking(parent));
  dress(box);
  announceCreated(box, index);
  return box;
}

QWidget* PushButtonDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                          const QModelIndex& index) const {
  auto* button = new QPushButton(uiEditorParking(parent));
  dress(button);
  connect(button, &QPushButton::released, this, &PushButtonDelegate::pushButtonSlot);
  announceCreated(button, index);
  return button;
}

void PushButtonDelegate::pushButtonSlot() {
  auto* button = qobject_cast<QPushButton*>(sender());
  if (button) emit pushButtonReleased(button, cellContainer(button), cellColumn(button));
}

const char* const SliderDelegate::kStyleSheet =
    "QSlider {background: rgb(88,88,88);background-color: rgb(40,40,40);border-radius: 3px;}"
    "QPushButton:hover {background-color: rgb(114,152,221);}"
    "QPushButton:focus {background-color: rgb(84,122,191);}";

QWidget* SliderDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const {
  auto* slider = new QSlider(Qt::Horizontal, uiEditorParking(parent));
  slider->setRange(0, 100);
  slider->setValue(33);
  slider->setStyleSheet(kStyleSheet);
  return slider;
}

void SliderDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
  if (index.data(Qt::EditRole).isValid()) QItemDelegate::setEditorData(editor, index);
}

QWidget* LabelDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const {
  auto* label = new QLabel(uiEditorParking(parent));
  label->setAlignment(Qt::Alignment(kCentred));
  dress(label);
  return label;
}

void LabelDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
  auto* label = qobject_cast<QLabel*>(editor);
  if (!label) return;
  const QString text = displayText(index);
  if (text != label->text()) label->setText(text);
}

// ---------------------------------------------------------------------------
// Painted progress

void xProgressBarDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
  painter->save();
  const QRect cell = option.rect;
  QLinearGradient gradient(cell.topLeft(), cell.bottomRight());
  gradient.setColorAt(0, index.data(CTableViewModel::kGradientStartRole).value<QColor>());
  gradient.setColorAt(1, index.data(CTableViewModel::kGradientEndRole).value<QColor>());

  const int percentage = std::clamp(index.data(CTableViewModel::kProgressRole).toInt(), 0, 100);
  const QString text = displayText(index);
  const QVariant font = index.data(Qt::FontRole);
  if (font.isValid()) painter->setFont(font.value<QFont>());

  QRect bar = cell;
  bar.setWidth(static_cast<int>(static_cast<double>(percentage * cell.width()) / 100.0));
  if (option.state & QStyle::State_Selected)
    painter->fillRect(cell, option.palette.highlight());
  else if (bar.width() > 0)
    painter->fillRect(bar, gradient);

  painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
  painter->drawText(cell, kCentred, text);
  painter->restore();
}

QSize xProgressBarDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const { return QSize(); }
