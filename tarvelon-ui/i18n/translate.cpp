/*
 * Replaces the visible texts of widgets by their translations, in place, and collects the keys
 * that have none. The two entry points, for a dialog and for the main window, first check that a
 * translation applies, then hand widgets to uiTranslateWidget, which picks the text to change by
 * the widget's class. Every text goes through uiTranslateString, which does the lookup. One
 * missing list travels by reference through the whole walk and is printed at its end.
 */
#include "tarvelon-ui/i18n/translate.h"

#include <QAction>
#include <QCheckBox>
#include <QDebug>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QWidget>

#include "tarvelon-ui/i18n/i18n_table.h"

namespace {

bool isSevenBit(const QString& text) {
  for (QChar c : text)
    if (c.unicode() >= 128) return false;
  return true;
}

QString lookUp(const QString& key) {
  return QString::fromUtf8(hlvI18nTranslate(key.toUtf8().toStdString()).c_str());
}

bool translationApplies() { return hlvI18nIsLoaded() && hlvI18nGetLocale() != "en_US"; }

void visitChildWidgets(QObject* parent, QStringList& missing) {
  // Layouts and other children that are not widgets are passed over. A plain container widget
  // matches no kind in uiTranslateWidget, so this walk does not reach the labels inside it.
  for (QObject* child : parent->children())
    if (child->isWidgetType()) uiTranslateWidget(child, missing);
}

void translateMenuBar(QMenuBar* bar, QStringList& missing) {
  for (QAction* action : bar->actions()) {
    QMenu* menu = action->menu();
    if (!menu) continue;
    menu->setTitle(uiTranslateString(menu->title(), missing));
    // Separators usually have an empty text, which uiTranslateString hands back unchanged and
    // unreported. A submenu is renamed through its action here, but its own items are not visited.
    for (QAction* item : menu->actions()) item->setText(uiTranslateString(item->text(), missing));
  }
}

void reportMissing(const QString& heading, const QStringList& missing) {
  if (missing.isEmpty()) return;
  qDebug().noquote() << heading;
  for (const QString& text : missing) qDebug().noquote() << text.trimmed();
}

}  // namespace

QString uiTranslateString(QString text, QStringList& missing) {
  if (text.isEmpty()) return text;
  text = text.trimmed();
  bool colon = false;
  int dots = 0;
  // Takes punctuation off from the end, one character a round: "Save ..." gives three dots and the
  // key "Save", and comes back as the translation plus " ...". A colon ends the loop, so "Name:"
  // gives the key "Name".
  while (!text.isEmpty()) {
    QChar last = text.back();
    if (last == ':') {
      text.back() = ' ';
      colon = true;
      break;
    }
    if (last != '.') break;
    text.back() = ' ';
    text = text.trimmed();
    ++dots;
  }
  QString key = text.trimmed();
  // An entry with an empty text counts as present, so it is not reported although the lookup then
  // shows the key itself.
  if (isSevenBit(key) && !hlvI18nHasText(key.toUtf8().toStdString())) missing.append(key);
  text = lookUp(key);
  // The punctuation is put back even when no translation was found, so an unknown "Open..." still
  // changes to "Open ...".
  if (colon)
    text += ':';
  else if (dots == 1)
    text += '.';
  else if (dots >= 2)
    text += " ...";
  return text;
}

QString uiTranslateText(const QString& text, QStringList& missing) {
  return uiTranslateString(text, missing);
}

void uiTranslateWidget(QObject* object, QStringList& missing) {
  if (auto* label = qobject_cast<QLabel*>(object)) {
    label->setText(uiTranslateString(label->text(), missing));
  } else if (auto* check = qobject_cast<QCheckBox*>(object)) {
    check->setText(uiTranslateString(check->text(), missing));
  } else if (auto* button = qobject_cast<QPushButton*>(object)) {
    button->setText(uiTranslateString(button->text(), missing));
  } else if (auto* group = qobject_cast<QGroupBox*>(object)) {
    group->setTitle(uiTranslateString(group->title(), missing));
    visitChildWidgets(group, missing);
  } else if (auto* bar = qobject_cast<QMenuBar*>(object)) {
    translateMenuBar(bar, missing);
    visitChildWidgets(bar, missing);
  }
}

void uiTranslateDialog(QWidget* dialog) {
  if (!dialog || !translationApplies()) return;
  QStringList missing;
  dialog->setWindowTitle(uiTranslateString(dialog->windowTitle(), missing));
  visitChildWidgets(dialog, missing);
  // The title is read after its translation, so the heading shows the translated one.
  reportMissing(dialog->windowTitle() + " QDialog Missing translations:", missing);
}

void uiTranslateMainWindow(QObject* window) {
  if (!window || !translationApplies()) return;
  QStringList missing;
  for (QWidget* widget : window->findChildren<QWidget*>()) uiTranslateWidget(widget, missing);
  reportMissing("QMainWindow Missing translations:", missing);
}
