#include "tarvelon-ui/table/menu_event_filter.h"

#include <QKeyEvent>

bool MenuEventFilter::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) emit KeyEvent(static_cast<QKeyEvent*>(event));
  return QObject::eventFilter(watched, event);
}
