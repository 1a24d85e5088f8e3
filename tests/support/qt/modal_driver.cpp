#include "tests/support/qt/modal_driver.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

namespace {

void closeModalWindows() {
  while (QWidget* popup = QApplication::activePopupWidget()) popup->close();
  if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
}

}  // namespace

QWidget* activePopup() { return QApplication::activePopupWidget(); }
QWidget* activeModal() { return QApplication::activeModalWidget(); }

bool driveModal(const std::function<void()>& open, const std::function<QWidget*()>& find,
                const std::function<void(QWidget*)>& drive, std::chrono::milliseconds limit) {
  bool found = false;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  QTimer poll;
  poll.setInterval(5);
  // After `drive` the timer goes on as a watchdog: a drive that left the
  // window open must not leave the test hanging.
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (std::chrono::steady_clock::now() > deadline) {
      poll.stop();
      closeModalWindows();
      return;
    }
    if (found) return;
    if (QWidget* window = find(); window && window->isVisible()) {
      found = true;
      drive(window);
    }
  });
  poll.start();
  open();
  poll.stop();
  return found;
}
