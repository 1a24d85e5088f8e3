// The row builders of xPanelsWidget: columns 0 (row label, or the check box
// or line edit of the kinds without one), 1 (the value widget) and 2 (a
// button or the slider's value label). Every builder connects its widgets
// before the caller fills them, so a combo box reports its first item and a
// text input its default text while the row is built.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>

#include "tarvelon-ui/panels/panels_widget.h"

namespace {

constexpr int kValueLabelWidth = 100;
constexpr int kBrowseButtonMaxWidth = 80;

int rowOf(const PanelRecord* panel) { return static_cast<int>(panel->nextRow); }

QString integerValueText(int value, const QString& suffix) { return QString::number(value) + " " + suffix; }

}  // namespace

QLabel* xPanelsWidget::addRowLabel(PanelRecord* panel, const QString& key, const QString& text) {
  auto* label = new QLabel(text, this);
  label->setStyleSheet(labelStyle_);
  label->setMinimumWidth(labelWidth_);
  label->setMaximumWidth(labelWidth_);
  panel->grid->addWidget(label, rowOf(panel), 0);
  labels_[key] = label;
  return label;
}

QLabel* xPanelsWidget::addValueLabel(PanelRecord* panel, QSlider* slider, const QString& text) {
  auto* label = new QLabel(text, this);
  label->setAlignment(Qt::AlignCenter);
  label->setStyleSheet(labelStyle_);
  label->setFixedWidth(kValueLabelWidth);
  panel->grid->addWidget(label, rowOf(panel), 2);
  valueLabels_[slider] = label;
  return label;
}

QLineEdit* xPanelsWidget::newLineEdit(const QString& toolTip, const QString& placeholder) {
  auto* edit = new QLineEdit(this);
  edit->setStyleSheet(lineEditStyle_);
  edit->setToolTip(toolTip);
  edit->setPlaceholderText(placeholder);
  edit->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  return edit;
}

QSlider* xPanelsWidget::newSlider(int minimum, int maximum) {
  auto* slider = new QSlider(Qt::Horizontal, this);
  slider->setRange(minimum, maximum);
  return slider;
}

// After the value is set, so that building a slider reports nothing.
void xPanelsWidget::connectSlider(QSlider* slider) {
  connect(slider, &QSlider::valueChanged, this, &xPanelsWidget::sliderMoved);
  connect(slider, &QSlider::sliderMoved, this, &xPanelsWidget::sliderMoved);
  connect(slider, &QSlider::sliderReleased, this, &xPanelsWidget::sliderReleased);
}

void xPanelsWidget::registerCheckBox(const QString& key, QCheckBox* box) {
  connect(box, &QCheckBox::clicked, this, qOverload<>(&xPanelsWidget::onClicked));
  checkBoxes_[key] = box;
  checkBoxKeys_[box] = key;
}

QCheckBox* xPanelsWidget::AddCheckBoxRow(PanelRecord* panel, QString key, QString label, QString toolTip) {
  if (!panel) return nullptr;
  auto* box = new QCheckBox(label + "   ", this);
  box->setStyleSheet(checkBoxStyle_);
  box->setToolTip(toolTip);
  registerCheckBox(key, box);
  panel->grid->addWidget(box, rowOf(panel), 0);
  valueWidgets_[key] = box;
  ++panel->nextRow;
  return box;
}

QCheckBox* xPanelsWidget::AddCheckBox2Row(PanelRecord* panel, QString key, QString label, QString toolTip) {
  if (!panel) return nullptr;
  addRowLabel(panel, key, label);
  auto* box = new QCheckBox(this);
  box->setToolTip(toolTip);
  registerCheckBox(key, box);
  panel->grid->addWidget(box, rowOf(panel), 1);
  valueWidgets_[key] = box;
  ++panel->nextRow;
  return box;
}

QLineEdit* xPanelsWidget::AddLineEditRow(PanelRecord* panel, QString key, QString label, QString toolTip) {
  if (!panel) return nullptr;
  addRowLabel(panel, key, label);
  QLineEdit* edit = newLineEdit(toolTip, toolTip);
  edit->setClearButtonEnabled(true);
  panel->grid->addWidget(edit, rowOf(panel), 1);
  lineEdits_[key] = edit;
  valueWidgets_[key] = edit;
  ++panel->nextRow;
  return edit;
}

QLineEdit* xPanelsWidget::AddLineEditButtonRow(PanelRecord* panel, QString key, QString label,
                                               QString toolTip, QString placeholder, QString buttonText) {
  if (!panel) return nullptr;
  addRowLabel(panel, key, label);
  QLineEdit* edit = newLineEdit(toolTip, placeholder);
  panel->grid->addWidget(edit, rowOf(panel), 1);
  auto* button = new QPushButton(QIcon(buttonIcon_), buttonText, this);
  connect(button, &QPushButton::clicked, this, &xPanelsWidget::on_pushButton_clicked);
  panel->grid->addWidget(button, rowOf(panel), 2);
  lineEdits_[key] = edit;
  pushButtons_[key] = button;
  buttonKeys_[button] = key;
  valueWidgets_[key] = edit;
  ++panel->nextRow;
  return edit;
}

QLineEdit* xPanelsWidget::addBrowseRow(PanelRecord* panel, const QString& key, const QString& label,
                                       const QString& toolTip, const QString& placeholder,
                                       const QString& browseToolTip, void (xPanelsWidget::*browse)()) {
  if (!panel) return nullptr;
  addRowLabel(panel, key, label);
  QLineEdit* edit = newLineEdit(toolTip, placeholder);
  panel->grid->addWidget(edit, rowOf(panel), 1);
  auto* button = new QPushButton(this);
  button->setToolTip(browseToolTip);
  button->setIcon(QIcon(browseIcon_));
  if (QPixmap(browseIcon_).isNull()) button->setText("Select");
  button->setMaximumWidth(kBrowseButtonMaxWidth);
  connect(button, &QPushButton::clicked, this, browse);
  panel->grid->addWidget(button, rowOf(panel), 2);
  browseTargets_[button] = edit;
  lineEdits_[key] = edit;
  pushButtons_[key] = button;
  valueWidgets_[key] = edit;
  ++panel->nextRow;
  return edit;
}

QLineEdit* xPanelsWidget::AddFolderRow(PanelRecord* panel, QString key, QString label, QString toolTip,
                                       QString placeholder) {
  return addBrowseRow(panel, key, label, toolTip, placeholder, "Browse for folder",
                      &xPanelsWidget::on_pushButton_clicked_dir);
}

QLineEdit* xPanelsWidget::AddFileRow(PanelRecord* panel, QString key, QString label, QString toolTip,
                                     QString placeholder) {
  return addBrowseRow(panel, key, label, toolTip, placeholder, "Browse for file",
                      &xPanelsWidget::on_pushButton_clicked_file);
}

QLineEdit* xPanelsWidget::AddTextInputRow(PanelRecord* panel, QString key, QString toolTip,
                                          QString placeholder, QIcon actionIcon) {
  if (!panel) return nullptr;
  QLineEdit* edit = newLineEdit(toolTip, placeholder);
  connect(edit, &QLineEdit::textChanged, this, &xPanelsWidget::lineEditChangeSlot);
  // The clear action names its row by its text.
  QAction* clear = edit->addAction(actionIcon, QLineEdit::TrailingPosition);
  clear->setText(key);
  connect(clear, &QAction::triggered, this, &xPanelsWidget::textInputSlot);
  panel->grid->addWidget(edit, rowOf(panel), 0);
  lineEdits_[key] = edit;
  textInputKeys_[edit] = key;
  valueWidgets_[key] = edit;
  ++panel->nextRow;
  return edit;
}

QSlider* xPanelsWidget::AddIntSliderRow(PanelRecord* panel, QString key, QString label, int minimum,
                                        int maximum, int value, QString suffix) {
  if (!panel) return nullptr;
  addRowLabel(panel, key, label);
  QSlider* slider = newSlider(minimum, maximum);
  slider->setProperty("valueType", "integer");
  slider->setProperty("type", suffix);
  slider->setValue(value);
  panel->grid->addWidget(slider, rowOf(panel), 1);
  addValueLabel(panel, slider, integerValueText(value, suffix));
  connectSlider(slider);
  sliders_[key] = slider;
  valueWidgets_[key] = slider;
  ++panel->nextRow;
  return slider;
}

QSlider* xPanelsWidget::AddDoubleSliderRow(PanelRecord* panel, QString key, QString label, double minimum,
                                           double maximum, double value, int scale, QString suffix) {
  if (!panel || scale == 0) return nullptr;
  addRowLabel(panel, key, label);
  QSlider* slider = newSlider(sliderPosition(minimum, scale), sliderPosition(maximum, scale));
  slider->setProperty("valueType", "double");
  slider->setProperty("type", suffix);
  slider->setProperty("denom", scale);
  slider->setValue(sliderPosition(value, scale));
  panel->grid->addWidget(slider, rowOf(panel), 1);
  addValueLabel(panel, slider, QString::number(value, 'f', 3) + " " + suffix);
  connectSlider(slider);
  sliders_[key] = slider;
  valueWidgets_[key] = slider;
  ++panel->nextRow;
  return slider;
}

QSlider* xPanelsWidget::AddCheckBoxSliderRow(PanelRecord* panel, QString key, QString checkBoxText,
                                             QString sliderToolTip, int minimum, int maximum, int value,
                                             QString suffix) {
  if (!panel) return nullptr;
  auto* box = new QCheckBox(checkBoxText + "   ", this);
  box->setStyleSheet(checkBoxStyle_);
  registerCheckBox(key, box);
  panel->grid->addWidget(box, rowOf(panel), 0);
  QSlider* slider = newSlider(minimum, maximum);
  slider->setToolTip(sliderToolTip);
  slider->setProperty("type", suffix);
  slider->setValue(value);
  panel->grid->addWidget(slider, rowOf(panel), 1);
  labels_[key] = addValueLabel(panel, slider, integerValueText(value, suffix));
  connectSlider(slider);
  sliders_[key] = slider;
  valueWidgets_[key] = slider;
  ++panel->nextRow;
  return slider;
}

QComboBox* xPanelsWidget::AddComboBoxRow(PanelRecord* panel, QString key, QString label, QString toolTip,
                                         int width) {
  if (!panel) return nullptr;
  addRowLabel(panel, key, label);
  auto* box = new QComboBox(this);
  box->setToolTip(toolTip);
  box->setStyleSheet(comboBoxStyle_);
  box->setFixedWidth(width);
  connect(box, qOverload<int>(&QComboBox::currentIndexChanged), this,
          qOverload<int>(&xPanelsWidget::currentIndexChanged));
  panel->grid->addWidget(box, rowOf(panel), 1);
  comboBoxes_[key] = box;
  comboKeys_[box] = key;
  valueWidgets_[key] = box;
  ++panel->nextRow;
  return box;
}

QSpinBox* xPanelsWidget::AddSpinBoxRow(PanelRecord* panel, QString key, QString label, QString toolTip,
                                       int minimum, int maximum, int value, int width) {
  if (!panel) return nullptr;
  addRowLabel(panel, key, label);
  auto* box = new QSpinBox(this);
  box->setToolTip(toolTip);
  box->setStyleSheet(spinBoxStyle_);
  box->setAlignment(Qt::AlignCenter);
  box->setRange(minimum, maximum);
  box->setValue(value);
  box->setFixedWidth(width);
  panel->grid->addWidget(box, rowOf(panel), 1);
  spinBoxes_[key] = box;
  valueWidgets_[key] = box;
  ++panel->nextRow;
  return box;
}
