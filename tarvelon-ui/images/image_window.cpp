/*
 * Keeps one loaded picture and draws it scaled on each paint. LoadImage picks the loader by file
 * name and stores the result; the display-value setters share one path that stores, notifies and
 * asks for a repaint.
 */
#include "tarvelon-ui/images/image_window.h"

#include <QFileInfo>
#include <QPainter>

#include "tarvelon-ui/images/image_loading.h"

xImageWindow::xImageWindow(QWidget* parent) : QWidget(parent) {}

QImage xImageWindow::LoadImage(const QString& path) {
  QFileInfo file(path);
  // Returns before image_ is touched, so the old picture stays.
  if (!file.exists() || file.size() == 0) return QImage();
  QByteArray utf8 = path.toUtf8();
  image_ = path.toLower().endsWith(".iff") ? uiLoadIffImage(utf8.constData())
                                           : uiLoadImageFreeImage(utf8.constData());
  // A deep copy would cost a whole frame's memory traffic per thumbnail.
  return image_;
}

void xImageWindow::paintEvent(QPaintEvent*) {
  if (image_.isNull()) return;
  QImage scaled = image_.scaled(size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
  QPainter painter(this);
  // Halves the space left over: a 1920 x 1080 picture in a 400 x 300 widget becomes 400 x 225 and
  // is drawn at (0, 37).
  painter.drawImage((width() - scaled.width()) / 2, (height() - scaled.height()) / 2, scaled);
}

void xImageWindow::exrSettingsChanged() {}

void xImageWindow::setDisplayValue(float& field, float value) {
  field = value;
  // Called after the store, so an override reads the new value.
  exrSettingsChanged();
  update();
}

void xImageWindow::setExrKneeLow(float value) { setDisplayValue(kneeLow_, value); }
void xImageWindow::setExrKneeHigh(float value) { setDisplayValue(kneeHigh_, value); }
void xImageWindow::setExrDefog(float value) { setDisplayValue(defog_, value); }
void xImageWindow::setExrExposure(float value) { setDisplayValue(exposure_, value); }
void xImageWindow::setExrGamma(float value) { setDisplayValue(gamma_, value); }
