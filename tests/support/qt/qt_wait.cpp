#include "tests/support/qt/qt_wait.h"

#include <QCoreApplication>
#include <QEvent>

bool waitUntilQt(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  return waitUntil(
      [&] {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // Outside a running event loop, deleteLater is only carried out on request.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return condition();
      },
      limit);
}
