// Image: the zoomable picture view of the image display dialog.
//
// - The mouse wheel zooms by 1 + delta / 5000 per event (1.024 per notch of
//   120) about the point under the mouse; forward notches stop once the
//   scale passes 100, backward ones once it is below 0.1. The wheel never
//   scrolls.
// - A drag with Ctrl or the space bar held moves the picture (hand drag);
//   any other drag draws a band, and releasing it zooms so that the band
//   fills the view (aspect ratio kept), whichever corner it started from.
// - Escape returns the owner (the dialog) from full screen or maximised to
//   normal; a double click does nothing.
//
// GUI thread only.
#pragma once

#include <QGraphicsView>
#include <QPixmap>
#include <QPoint>
#include <QRect>

class QGraphicsScene;

class Image : public QGraphicsView {
  Q_OBJECT

 public:
  // The view has no parent: the owner's layout gives it one.
  explicit Image(QWidget* owner);

  // Replaces the scene by a new one that holds only this picture, and keeps
  // the picture for the band zoom.
  void showPixmap(const QPixmap& pixmap);
  const QPixmap& pixmap() const { return pixmap_; }
  // The horizontal scale of the view's transform.
  double currentScale() const { return transform().m11(); }

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;

 private:
  void zoomToBand(const QPoint& release);
  // The scene offset of the view's left or top edge, from the scroll bar
  // when it shows, else from the centred picture.
  int scrollOffset(bool horizontal, double scale) const;

  QWidget* owner_;
  QGraphicsScene* scene_ = nullptr;
  QPixmap pixmap_;
  bool handKeyHeld_ = false;
  double scale_ = 1.0;
  QPoint pressPoint_;
  QRect band_;
  int scrollX_ = 0;
  int scrollY_ = 0;
};
