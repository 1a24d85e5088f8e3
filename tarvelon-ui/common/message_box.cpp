#include "tarvelon-ui/common/message_box.h"

namespace {

UiMessageBoxHook& hook() {
  static UiMessageBoxHook current;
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
