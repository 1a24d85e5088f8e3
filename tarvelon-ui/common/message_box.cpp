#include "tarvelon-ui/common/message_box.h"

#include <QInputDialog>
#include <QLineEdit>

namespace {

UiMessageBoxHook& hook() {
  static UiMessageBoxHook current;
  return current;
}

UiTextInputHook& textInputHook() {
  static UiTextInputHook current;
  return current;
}

}  // namespace

void uiSetMessageBoxHook(UiMessageBoxHook newHook) { hook() = std::move(newHook); }

QMessageBox::StandardButton uiMessageBox(QMessageBox::Icon icon, QWidget* parent, const QString& title,
                                         const QString& text, QMessageBox::StandardButtons buttons) {
  if (hook()) return hook()(icon, parent, title, text, buttons);
  switch (icon) {
    case QMessageBox::Warning:
      return QMessageBox::warning(parent, title, text, buttons);
    case QMessageBox::Critical:
      return QMessageBox::critical(parent, title, text, buttons);
    case QMessageBox::Question:
      return QMessageBox::question(parent, title, text, buttons);
    default:
      return QMessageBox::information(parent, title, text, buttons);
  }
}

void uiSetTextInputHook(UiTextInputHook newHook) { textInputHook() = std::move(newHook); }

bool uiTextInput(QWidget* parent, const QString& title, const QString& label, QString& text) {
  text.clear();
  if (textInputHook()) {
    const bool confirmed = textInputHook()(parent, title, label, text);
    if (!confirmed) text.clear();
    return confirmed;
  }
  bool confirmed = false;
  text = QInputDialog::getText(parent, title, label, QLineEdit::Normal, QString(), &confirmed);
  if (!confirmed) text.clear();
  return confirmed;
}
