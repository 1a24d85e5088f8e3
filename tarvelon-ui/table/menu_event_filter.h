// The key relay of the container tables and trees: installed on a view, it
// reports every key press and lets the view handle the key as usual.
#pragma once

#include <QObject>

class QKeyEvent;

class MenuEventFilter : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;

 signals:
  // Emitted on the GUI thread, before the view sees the key; the event is
  // valid during the emission only.
  void KeyEvent(QKeyEvent* event);

 protected:
  // Never consumes the event.
  bool eventFilter(QObject* watched, QEvent* event) override;
};
