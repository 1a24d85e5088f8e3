// QImageLabel: a picture label that reports double clicks and nothing else
// (the main window's "labelLogo"). Presses, releases, moves, enter and leave
// are swallowed, so the label's own mouse handling never runs. GUI thread.
#pragma once

#include <QLabel>

class QMouseEvent;

class QImageLabel : public QLabel {
  Q_OBJECT

 public:
  explicit QImageLabel(QWidget* parent = nullptr);

 signals:
  void mouseDoubleClickSignal(QMouseEvent* event);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void enterEvent(QEvent* event) override;
  void leaveEvent(QEvent* event) override;
};
