// The run-time side of xPanelsWidget: the slots the rows are connected to,
// the row lookups, and the write-back of the rows' values into the stored
// document.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTextStream>

#include "tarvelon-ui/panels/field_values.h"
#include "tarvelon-ui/panels/panels_widget.h"

namespace {

// A registered widget, or a hidden stand-in in its initial state (a child of
// the panels widget, never registered) after the debug message.
template <typename Widget>
Widget* registeredOr(const QMap<QString, Widget*>& registry, const QString& key, const char* lookup,
                     QWidget* owner) {
  if (Widget* widget = registry.value(key)) return widget;
  qDebug().noquote() << QString("xPanelsWidget::%1( %2 ) :not found!!").arg(lookup, key);
  auto* standIn = new Widget(owner);
  standIn->hide();
  return standIn;
}

// "isUpdated" stays true once set; "default" takes the row's value.
void markUpdated(QJsonObject& field, const QJsonValue& value) {
  field["isUpdated"] = true;
  field["default"] = value;
}

}  // namespace

QCheckBox* xPanelsWidget::checkBoxWidget(const QString& key) {
  return registeredOr(checkBoxes_, key, "checkBoxWidget", this);
}

QLineEdit* xPanelsWidget::lineEditWidget(const QString& key) {
  return registeredOr(lineEdits_, key, "lineEditWidget", this);
}

QSlider* xPanelsWidget::sliderWidget(const QString& key) {
  return registeredOr(sliders_, key, "sliderWidget", this);
}

QComboBox* xPanelsWidget::comboBoxWidget(const QString& key) {
  return registeredOr(comboBoxes_, key, "comboBoxWidget", this);
}

QSpinBox* xPanelsWidget::spinBoxWidget(const QString& key) {
  return registeredOr(spinBoxes_, key, "spinBoxWidget", this);
}

void xPanelsWidget::writeBackField(const QString& key, QJsonObject& field) {
  if (!fieldHas(field, "default")) return;
  const QString kind = fieldText(field, "widget");
  const QJsonValue stored = field.value("default");
  if (kind == "checkbox" || kind == "checkbox2") {
    bool checked = checkBoxWidget(key)->isChecked();
    if (stored.toBool() != checked) markUpdated(field, checked);
  } else if (kind == "textbox" || kind == "directoryPath" || kind == "filePath") {
    QString text = lineEditWidget(key)->text().trimmed();
    if (stored.toString() != text) markUpdated(field, text);
  } else if (kind == "slider") {
    QSlider* slider = sliderWidget(key);
    if (slider->property("valueType").toString() == "double") {
      int scale = slider->property("denom").toInt();
      // Compared in positions, as the slider was set from the default: an
      // untouched slider whose default is no whole step (0.755) is unchanged.
      if (scale != 0 && sliderPosition(stored.toDouble(), scale) != slider->value())
        markUpdated(field, static_cast<double>(slider->value()) / scale);
    } else if (jsonInt(stored) != slider->value()) {
      markUpdated(field, slider->value());
    }
  } else if (kind == "comboBox") {
    QComboBox* box = comboBoxWidget(key);
    if (jsonInt(stored) != box->currentIndex()) {
      markUpdated(field, box->currentIndex());
      field["defaultText"] = box->currentText().trimmed();
    }
  } else if (kind == "spinBox") {
    int value = spinBoxWidget(key)->value();
    if (jsonInt(stored) != value) markUpdated(field, value);
  }
}

QJsonObject xPanelsWidget::GetSchema() {
  QJsonArray groups = schema_.value("schema").toArray();
  for (int g = 0; g < groups.size(); ++g) {
    QJsonObject group = groups[g].toObject();
    for (const QString& sectionName : group.keys()) {
      QJsonObject section = group.value(sectionName).toObject();
      QJsonArray fields = section.value("fields").toArray();
      for (int f = 0; f < fields.size(); ++f) {
        QJsonObject element = fields[f].toObject();
        for (const QString& fieldName : element.keys()) {
          QJsonObject field = element.value(fieldName).toObject();
          if (!fieldHas(field, "widget")) continue;
          writeBackField(sectionName + ":" + fieldName, field);
          element[fieldName] = field;
        }
        fields[f] = element;
      }
      section["fields"] = fields;
      group[sectionName] = section;
    }
    groups[g] = group;
  }
  schema_["schema"] = groups;
  return schema_;
}

QString xPanelsWidget::GetSchemaText() {
  GetSchema();
  return QString::fromUtf8(QJsonDocument(schema_).toJson(QJsonDocument::Indented));
}

bool xPanelsWidget::SaveSchemaFile(QString path) {
  const QByteArray json = QJsonDocument(schema_).toJson(QJsonDocument::Indented);
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
    qDebug().noquote() << "Error: Could not open file for writing:" << path;
    qDebug().noquote() << "Error details:" << file.errorString();
    return false;
  }
  QTextStream out(&file);
  // The JSON is UTF-8 whatever the locale's encoding.
  out.setCodec("UTF-8");
  out << QString::fromUtf8(json);
  out.flush();
  file.close();
  qDebug().noquote() << "Successfully saved JSON to:" << path;
  return true;
}

void xPanelsWidget::on_pushButton_clicked() {
  auto* button = qobject_cast<QPushButton*>(sender());
  if (!button || !buttonKeys_.contains(button)) return;
  emit pushButtonSignal(buttonKeys_.value(button));
}

QLineEdit* xPanelsWidget::browseTargetOfSender() const {
  auto* button = qobject_cast<QPushButton*>(sender());
  return button ? browseTargets_.value(button) : nullptr;
}

void xPanelsWidget::on_pushButton_clicked_dir() {
  QLineEdit* edit = browseTargetOfSender();
  if (!edit) return;
  QString folder =
      QFileDialog::getExistingDirectory(this, "Select folder", edit->text(), QFileDialog::ShowDirsOnly);
  if (!folder.isEmpty()) edit->setText(QDir::toNativeSeparators(folder));
}

void xPanelsWidget::on_pushButton_clicked_file() {
  QLineEdit* edit = browseTargetOfSender();
  if (!edit) return;
  QString file = QFileDialog::getOpenFileName(this, "Select file", edit->text());
  if (!file.isEmpty()) edit->setText(QDir::toNativeSeparators(file));
}

void xPanelsWidget::lineEditChangeSlot(QString text) {
  auto* edit = qobject_cast<QLineEdit*>(sender());
  if (!edit || !textInputKeys_.contains(edit)) return;
  emit lineEditChangeSignal(textInputKeys_.value(edit), text);
}

void xPanelsWidget::tabCurrentChangedSlot(int) {
  auto* tabs = qobject_cast<QTabWidget*>(sender());
  if (!tabs || !tabKeys_.contains(tabs)) return;
  const QString key = tabKeys_.value(tabs);
  QTabWidget* registered = tabWidgets_.value(key);
  QString text = registered && registered->currentIndex() >= 0
                     ? registered->tabText(registered->currentIndex())
                     : QString();
  emit tabWidgetChangeSignal(key, text);
}

void xPanelsWidget::sliderMoved(int position) {
  auto* slider = qobject_cast<QSlider*>(sender());
  QLabel* label = slider ? valueLabels_.value(slider) : nullptr;
  if (!label) return;
  const QString suffix = slider->property("type").toString();
  if (slider->property("valueType").toString() == "double") {
    int scale = slider->property("denom").toInt();
    if (scale == 0) return;
    label->setText(QString::number(static_cast<double>(position) / scale, 'f', 3) + " " + suffix);
  } else {
    label->setText(QString::number(position) + " " + suffix);
  }
}

void xPanelsWidget::sliderReleased() {
  auto* slider = qobject_cast<QSlider*>(sender());
  if (!slider) return;
  // sender() stays the slider inside the direct call.
  sliderMoved(slider->value());
}

void xPanelsWidget::currentIndexChanged(int index) {
  auto* box = qobject_cast<QComboBox*>(sender());
  if (!box || !comboKeys_.contains(box)) return;
  emit currentIndexChanged(comboKeys_.value(box), index);
}

void xPanelsWidget::onClicked() {
  auto* box = qobject_cast<QCheckBox*>(sender());
  if (!box || !checkBoxKeys_.contains(box)) return;
  emit onClicked(checkBoxKeys_.value(box));
}

void xPanelsWidget::onClickedEnableDependants() {
  auto* box = qobject_cast<QCheckBox*>(sender());
  if (!box || !checkBoxKeys_.contains(box)) return;
  const QString key = checkBoxKeys_.value(box);
  if (!dependants_.contains(key)) return;
  const bool enabled = box->isChecked();
  for (const QString& dependant : dependants_.value(key)) {
    if (QWidget* value = valueWidgets_.value(dependant)) value->setEnabled(enabled);
    if (QLabel* label = labels_.value(dependant)) label->setEnabled(enabled);
    if (QSlider* slider = sliders_.value(dependant))
      if (QLabel* valueLabel = valueLabels_.value(slider)) valueLabel->setEnabled(enabled);
    if (QPushButton* button = pushButtons_.value(dependant)) button->setEnabled(enabled);
  }
}

void xPanelsWidget::textInputSlot() {
  auto* action = qobject_cast<QAction*>(sender());
  if (!action) return;
  if (QLineEdit* edit = lineEdits_.value(action->text())) edit->clear();
}
