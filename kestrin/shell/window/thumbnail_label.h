// CThumbNailLabel: one thumbnail of the main window's strip. It knows its
// frame number; its object name holds the path of the image it shows.
#pragma once

#include <QLabel>
#include <QString>

class CThumbNailLabel : public QLabel {
  Q_OBJECT
 public:
  CThumbNailLabel(int frame, QWidget* parent);
  int frame() const { return frame_; }

 signals:
  void clicked(int frame, QString path);
  void doubleClicked(int frame, QString path);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  int frame_;
};
