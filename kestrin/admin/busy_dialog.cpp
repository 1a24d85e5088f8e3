#include "kestrin/admin/busy_dialog.h"

#include <QCloseEvent>

void AdminBusyDialog::reject() {
  if (busy()) return;
  QDialog::reject();
}

void AdminBusyDialog::closeEvent(QCloseEvent* event) {
  if (busy()) {
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}
