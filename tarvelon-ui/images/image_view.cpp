/*
 * Shows one pixmap in a scene and zooms by changing the view's transform. A press picks the drag
 * mode and, for a band, stores the starting point; the release turns both points into a scene
 * rectangle and fits the view to it. The space bar's state is kept between key events so that a
 * press can read it.
 */
#include "tarvelon-ui/images/image_view.h"

#include <QGraphicsScene>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace {

constexpr double kMinScale = 0.1;
constexpr double kMaxScale = 100.0;
constexpr double kWheelDivisor = 5000.0;

int roundHalfAway(double value) { return static_cast<int>(std::lround(value)); }

}  // namespace

Image::Image(QWidget* owner) : QGraphicsView(static_cast<QWidget*>(nullptr)), owner_(owner) {
  setInteractive(true);
  scene_ = new QGraphicsScene(this);
  setScene(scene_);
}

void Image::showPixmap(const QPixmap& pixmap) {
  pixmap_ = pixmap;
  // Deleted by hand because the view, its parent, would otherwise keep each old scene until the
  // view itself goes.
  delete scene_;
  scene_ = new QGraphicsScene(this);
  setScene(scene_);
  scene_->addPixmap(pixmap_);
}

void Image::wheelEvent(QWheelEvent* event) {
  event->accept();
  int delta = event->angleDelta().y();
  scale_ = currentScale();
  // The limit is tested before the step, so one step may pass it: from 99 a notch of 120 gives 99
  // x 1.024 = 101.4, and the next is refused. Zooming back stays possible.
  if ((scale_ < kMinScale && delta < 0) || (scale_ > kMaxScale && delta > 0)) return;
  QPoint centre(viewport()->width() / 2, viewport()->height() / 2);
  QPoint mouse = event->position().toPoint();
  QPointF mouseBefore = mapToScene(mouse);
  double factor = 1.0 + delta / kWheelDivisor;
  scale(factor, factor);
  // Keep the scene point under the mouse where it was, then correct what
  // the rounding of the first step left over.
  QPointF newCentre = mouseBefore - mapToScene(mouse) + mapToScene(centre);
  centerOn(newCentre);
  centerOn(newCentre + (mouseBefore - mapToScene(mouse)));
}

void Image::mousePressEvent(QMouseEvent* event) {
  if ((event->modifiers() & Qt::ControlModifier) || handKeyHeld_) {
    setDragMode(QGraphicsView::ScrollHandDrag);
  } else {
    setDragMode(QGraphicsView::RubberBandDrag);
    pressPoint_ = event->pos();
  }
  QGraphicsView::mousePressEvent(event);
}

void Image::mouseReleaseEvent(QMouseEvent* event) {
  if (dragMode() == QGraphicsView::RubberBandDrag) zoomToBand(event->pos());
  setDragMode(QGraphicsView::RubberBandDrag);
  QGraphicsView::mouseReleaseEvent(event);
}

int Image::scrollOffset(bool horizontal, double scale) const {
  const QScrollBar* bar = horizontal ? horizontalScrollBar() : verticalScrollBar();
  if (bar->isVisible()) return static_cast<int>(bar->value() / scale);
  int picture = static_cast<int>((horizontal ? pixmap_.width() : pixmap_.height()) * scale);
  int view = horizontal ? width() : height();
  // Without a bar the picture is centred: 200 wide at scale 2 in a view 600 wide gives (400 - 600)
  // / 4 = -50, so the view's edge lies 50 scene units before the picture.
  return static_cast<int>((picture - view) / (2 * scale));
}

void Image::zoomToBand(const QPoint& release) {
  band_ = QRect(QPoint(std::min(pressPoint_.x(), release.x()), std::min(pressPoint_.y(), release.y())),
                QPoint(std::max(pressPoint_.x(), release.x()), std::max(pressPoint_.y(), release.y())));
  double s = currentScale();
  scale_ = s;
  scrollX_ = scrollOffset(true, s);
  scrollY_ = scrollOffset(false, s);
  auto toScene = [&](const QPoint& corner) {
    return QPointF(roundHalfAway(corner.x() / s) + scrollX_, roundHalfAway(corner.y() / s) + scrollY_);
  };
  // A click without movement gives a rectangle of no size, which fitInView ignores.
  fitInView(QRectF(toScene(band_.topLeft()), toScene(band_.bottomRight())), Qt::KeepAspectRatio);
}

void Image::mouseDoubleClickEvent(QMouseEvent*) {}

void Image::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    if (owner_) owner_->showNormal();
    // Without the base call the event stays accepted and does not reach the owning dialog, where
    // Escape would close it.
    return;
  }
  if (event->key() == Qt::Key_Space) handKeyHeld_ = true;
  QGraphicsView::keyPressEvent(event);
}

void Image::keyReleaseEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Space) handKeyHeld_ = false;
  QGraphicsView::keyReleaseEvent(event);
}
