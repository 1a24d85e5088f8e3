#include "tarvelon-ui/panels/panels_widget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleValidator>
#include <QGridLayout>
#include <QGroupBox>
#include <QIntValidator>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>
#include <cmath>
#include <utility>

#include "tarvelon-ui/panels/field_values.h"
#include "tarvelon-ui/panels/panel.h"

namespace {

constexpr int kDecimalSliderScale = 100;
constexpr int kComboBoxWidth = 200;
constexpr int kSpinBoxWidth = 75;

}  // namespace

xPanelsWidget::xPanelsWidget(QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  scrollArea_ = new QScrollArea(this);
  scrollArea_->setWidgetResizable(true);
  scrollArea_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  layout->addWidget(scrollArea_);

  auto* content = new QWidget;
  auto* contentLayout = new QVBoxLayout(content);
  contentLayout->setContentsMargins(0, 0, 0, 0);
  contentLayout->setSpacing(0);
  panelContainer_ = new QWidget(content);
  new QVBoxLayout(panelContainer_);
  contentLayout->addWidget(panelContainer_);
  // Panels gather at the top however tall the area is.
  contentLayout->addStretch(99);
  scrollArea_->setWidget(content);
}

xPanelsWidget::~xPanelsWidget() = default;

void xPanelsWidget::SetLabelWidth(int width) { labelWidth_ = width; }
void xPanelsWidget::SetLabelStyleSheet(QString style) { labelStyle_ = std::move(style); }
void xPanelsWidget::SetLineEditStyleSheet(QString style) { lineEditStyle_ = std::move(style); }
void xPanelsWidget::SetComboBoxStyleSheet(QString style) { comboBoxStyle_ = std::move(style); }
void xPanelsWidget::SetSpinBoxStyleSheet(QString style) { spinBoxStyle_ = std::move(style); }
void xPanelsWidget::SetCheckBoxStyleSheet(QString style) { checkBoxStyle_ = std::move(style); }
void xPanelsWidget::SetButtonIcon(QString file) { buttonIcon_ = std::move(file); }
void xPanelsWidget::SetBrowseIcon(QString file) { browseIcon_ = std::move(file); }

QWidget* xPanelsWidget::AttachToScrollArea(QScrollArea* area) {
  if (!area) return nullptr;
  area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* contents = new QWidget;
  contents->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  auto* grid = new QGridLayout(contents);
  grid->setAlignment(Qt::AlignTop);
  grid->setContentsMargins(5, 5, 5, 5);
  grid->setColumnStretch(0, 1);
  grid->setColumnStretch(1, 0);
  area->setWidgetResizable(true);
  area->setWidget(contents);
  grid->addWidget(this, 0, 0, 1, 12);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  setStyleSheet("font-size:11px;");
  hostContents_ = contents;
  hostScrollArea_ = area;
  return contents;
}

PanelRecord* xPanelsWidget::SetSchema(const QJsonObject& document) {
  if (!document.contains("schema")) return nullptr;
  schema_ = document;
  PanelRecord* last = nullptr;
  const QJsonArray groups = document.value("schema").toArray();
  for (const QJsonValue& group : groups) {
    const QJsonObject sections = group.toObject();
    for (auto section = sections.begin(); section != sections.end(); ++section) {
      const QJsonObject body = section.value().toObject();
      if (!body.contains("fields")) continue;
      int state = body.value("panelState").toString() == "closed" ? kPanelClosed : kPanelOpen;
      last = AddPanel(section.key(), state);
      BuildPanel(last, section.key(), body.value("fields").toArray());
    }
  }
  return last;
}

PanelRecord* xPanelsWidget::AddPanel(QString title, int state) {
  auto* body = new QGroupBox(this);
  body->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  auto* grid = new QGridLayout(body);
  grid->setAlignment(Qt::AlignTop);
  grid->setContentsMargins(2, 2, 2, 2);
  grid->setSpacing(2);
  grid->setColumnStretch(0, 0);
  grid->setColumnStretch(1, 1);
  grid->setColumnStretch(2, 0);

  auto* panel = new xPanel(panelContainer_);
  panel->layout()->addWidget(new xPanelTitle(panel, body, title, state));
  panel->layout()->addWidget(body);
  panelContainer_->layout()->addWidget(panel);
  body->setVisible(!(state & kPanelClosed));

  panels_.push_back(std::make_unique<PanelRecord>(PanelRecord{0, grid, this}));
  return panels_.back().get();
}

xPanelsWidget::KindBuilder xPanelsWidget::builderOf(const QString& widgetKind) {
  static const struct {
    const char* kind;
    KindBuilder build;
  } kKinds[] = {
      {"label", &xPanelsWidget::buildLabel},
      {"checkbox", &xPanelsWidget::buildCheckBox},
      {"checkbox2", &xPanelsWidget::buildCheckBox2},
      {"textbox", &xPanelsWidget::buildTextBox},
      {"textInput", &xPanelsWidget::buildTextInput},
      {"textboxReadOnly", &xPanelsWidget::buildTextBoxReadOnly},
      {"textboxPushButton", &xPanelsWidget::buildTextBoxPushButton},
      {"directoryPath", &xPanelsWidget::buildDirectoryPath},
      {"filePath", &xPanelsWidget::buildFilePath},
      {"slider", &xPanelsWidget::buildSlider},
      {"checkBoxSlider", &xPanelsWidget::buildCheckBoxSlider},
      {"comboBox", &xPanelsWidget::buildComboBox},
      {"spinBox", &xPanelsWidget::buildSpinBox},
  };
  for (const auto& entry : kKinds)
    if (widgetKind == QLatin1String(entry.kind)) return entry.build;
  return nullptr;
}

void xPanelsWidget::BuildPanel(PanelRecord* panel, QString sectionName, const QJsonArray& fields) {
  if (!panel) return;
  for (const QJsonValue& element : fields) {
    const QJsonObject group = element.toObject();
    for (auto member = group.begin(); member != group.end(); ++member) {
      const QJsonObject field = member.value().toObject();
      if (!fieldHas(field, "widget")) continue;
      KindBuilder build = builderOf(fieldText(field, "widget"));
      if (build) (this->*build)(panel, sectionName + ":" + member.key(), field);
    }
  }
}

int xPanelsWidget::sliderPosition(double value, int scale) {
  double scaled = value * scale;
  double nearest = std::round(scaled);
  // 0.29 × 100 is 28.999999999999996 in binary; a decimal step this close
  // to a whole number is that number. Far finer than one slider step.
  if (std::fabs(scaled - nearest) <= 1e-9 * std::max(1.0, std::fabs(scaled))) scaled = nearest;
  scaled = std::trunc(scaled);
  if (!(scaled >= INT_MIN)) return INT_MIN;
  if (scaled > INT_MAX) return INT_MAX;
  return static_cast<int>(scaled);
}

// Kinds: each builds its row from the field object, then applies the
// options of its kind that are present.

void xPanelsWidget::buildLabel(PanelRecord* panel, const QString& key, const QJsonObject& field) {
  auto* label = new QLabel(fieldText(field, "nice_name") + "   ", this);
  label->setStyleSheet(labelStyle_);
  label->setMinimumHeight(25);
  panel->grid->addWidget(label, static_cast<int>(panel->nextRow), 0, 1, -1);
  labels_[key] = label;
  valueWidgets_[key] = label;
  ++panel->nextRow;
}

namespace {

void applyCheckOptions(QCheckBox* box, const QJsonObject& field) {
  if (fieldHas(field, "default")) box->setChecked(fieldBool(field, "default"));
  if (fieldBool(field, "readOnly")) box->setEnabled(false);
}

// The field's widths replace the row's own: a "maxWidth" below the width a
// combo box is fixed to narrows it. Qt would keep the larger minimum and
// squeeze the panel's label column instead.
void applyWidthOptions(QWidget* widget, const QJsonObject& field) {
  if (fieldHas(field, "minWidth")) widget->setMinimumWidth(fieldInt(field, "minWidth"));
  if (fieldHas(field, "maxWidth")) widget->setMaximumWidth(fieldInt(field, "maxWidth"));
  if (widget->minimumWidth() > widget->maximumWidth()) widget->setMinimumWidth(widget->maximumWidth());
}

}  // namespace

void xPanelsWidget::buildCheckBox(PanelRecord* panel, const QString& key, const QJsonObject& field) {
  applyCheckOptions(AddCheckBoxRow(panel, key, fieldText(field, "nice_name"), fieldText(field, "tool_tips")),
                    field);
}

void xPanelsWidget::buildCheckBox2(PanelRecord* panel, const QString& key, const QJsonObject& field) {
  applyCheckOptions(AddCheckBox2Row(panel, key, fieldText(field, "nice_name"), fieldText(field, "tool_tips")),
                    field);
}

void xPanelsWidget::buildTextBox(PanelRecord* panel, const QString& key, const QJsonObject& field) {
  QLineEdit* edit = AddLineEditRow(panel, key, fieldText(field, "nice_name"), fieldText(field, "tool_tips"));
  if (fieldHas(field, "default")) edit->setText(fieldText(field, "default"));
  if (fieldHas(field, "readOnly")) edit->setReadOnly(fieldBool(field, "readOnly"));
  applyWidthOptions(edit, field);
  const QString validator = fieldText(field, "validator");
  if (validator == "int") {
    edit->setValidator(new QIntValidator(INT_MIN, INT_MAX, this));
  } else if (validator == "double") {
    edit->setValidator(new QDoubleValidator(this));
  } else if (validator == "regex" && fieldHas(field, "regex")) {
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(fieldText(field, "regex")), this));
  }
}

void xPanelsWidget::buildTextInput(PanelRecord* panel, const QString& key, const QJsonObject& field) {
  QLineEdit* edit =
      AddTextInputRow(panel, key, fieldText(field, "nice_name"), fieldText(field, "tool_tips"), QIcon());
  if (fieldHas(field, "default")) edit->setText(fieldText(field, "default"));
}

void xPanelsWidget::buildTextBoxReadOnly(PanelRecord* panel, const QString& key, const QJsonObject& field) {
  QLineEdit* edit = AddLineEditRow(panel, key, fieldText(field, "nice_name"), fieldText(field, "tool_tips"));
  edit->setReadOnly(true);
  if (fieldHas(field, "default")) edit->setText(fieldText(field, "default"));
}

void xPanelsWidget::buildTextBoxPushButton(PanelRecord* panel, const QString& key, const QJsonObject& field) {
  QLineEdit* edit =
      AddLineEditButtonRow(panel, key, fieldText(field, "nice_name"), fieldText(field, "default"),
                           fieldText(field, "tool_tips"), fieldText(field, "pushButtonText"));
  if (fieldHas(field, "default")) edit->setText(fieldText(field, "default"));
}

void xPanelsWidget::buildDirectoryPath(PanelRecord* panel, const QString& key, const QJsonObject& field) {
  const QString toolTip = fieldText(field, "tool_tips");
  QLineEdit* edit = AddFolderRow(panel, key, fieldText(field, "nice_name"), toolTip, toolTip);
  if (fieldHas(field, "default")) edit->setText(fieldText(field, "default"));
  if (fieldHas(field, "readOnly")) edit->setReadOnly(fieldBool(field, "readOnly"));
}

void xPanelsWidget::buildFilePath(PanelRecord* panel, const QString& key, const QJsonObject& field) {
  const QString toolTip = fieldText(field, "tool_tips");
  QLineEdit* edit = AddFileRow(panel, key, fieldText(field, "nice_name"), toolTip, toolTip);
  if (fieldHas(field, "default")) edit->setText(fieldText(field, "default"));
  if (fieldHas(field, "readOnly")) edit->setReadOnly(fieldBool(field, "readOnly"));
}

void xPanelsWidget::buildSlider(PanelRecord* panel, const QString& key, const QJsonObject& field) {
  const QString variant = fieldHas(field, "type") ? fieldText(field, "type") : QString("float");
  const QString label = fieldText(field, "nice_name");
  const QString suffix = fieldText(field, "typeStr");
  if (variant == "float") {
    AddDoubleSliderRow(panel, key, label, fieldDouble(field, "min"), fieldDouble(field, "max"),
                       fieldDouble(field, "default"), kDecimalSliderScale, suffix);
  } else {
    AddIntSliderRow(panel, key, label, fieldInt(field, "min"), fieldInt(field, "max"),
                    fieldInt(field, "default"), suffix);
  }
}

void xPanelsWidget::buildCheckBoxSlider(PanelRecord* panel, const QString& key, const QJsonObject& field) {
  AddCheckBoxSliderRow(panel, key, fieldText(field, "nice_name"), fieldText(field, "tool_tips"),
                       fieldInt(field, "min"), fieldInt(field, "max"), fieldInt(field, "default"),
                       fieldText(field, "typeStr"));
  if (fieldHas(field, "defaultCheckbox")) checkBoxes_[key]->setChecked(fieldBool(field, "defaultCheckbox"));
}

void xPanelsWidget::buildComboBox(PanelRecord* panel, const QString& key, const QJsonObject& field) {
  QComboBox* box = AddComboBoxRow(panel, key, fieldText(field, "nice_name"), fieldText(field, "tool_tips"),
                                  kComboBoxWidth);
  if (fieldHas(field, "values")) {
    for (const QJsonValue& value : field.value("values").toArray())
      if (!value.toString().isEmpty()) box->addItem(value.toString());
  }
  if (fieldHas(field, "default")) {
    int index = fieldInt(field, "default");
    if (index < box->count()) box->setCurrentIndex(index < 0 ? -1 : index);
  }
  if (fieldBool(field, "readOnly")) box->setEnabled(false);
  applyWidthOptions(box, field);
}

void xPanelsWidget::buildSpinBox(PanelRecord* panel, const QString& key, const QJsonObject& field) {
  AddSpinBoxRow(panel, key, fieldText(field, "nice_name"), fieldText(field, "tool_tips"),
                fieldInt(field, "min"), fieldInt(field, "max"), fieldInt(field, "default"), kSpinBoxWidth);
}
