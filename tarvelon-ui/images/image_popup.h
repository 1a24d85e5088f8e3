// DialogImagePopup: the borderless, always-on-top picture window that the
// main window makes once and reuses; while it is shown, each downloaded
// frame arrives through SetImage. It is dragged with the left button (no
// modifier held). Its geometry is restored under "DialogImagePopup" when it
// is made and saved by every SetImage. GUI thread only.
#pragma once

#include <QDialog>
#include <QString>

#include "tarvelon-ui/images/picture_form.h"

class QLabel;
class xImageWindow;

class DialogImagePopup : public QDialog {
  Q_OBJECT

 public:
  explicit DialogImagePopup(QWidget* parent = nullptr);

  // Saves the geometry, loads the file into the picture (a file that does
  // not exist or is empty keeps the old one), titles the window with the
  // path and repaints. Callers show the window themselves.
  void SetImage(const QString& path);
  xImageWindow* imageWindow() const { return picture_; }

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QLabel* label_ = nullptr;
  xImageWindow* picture_ = nullptr;
  UiWindowDrag drag_;
};
