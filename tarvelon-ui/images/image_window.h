// xImageWindow: paints one picture scaled to fit (keeping its aspect ratio,
// smooth scaling, centred) and is the client's one entry for loading an
// image file: LoadImage hands files whose name ends in ".iff" (any case) to
// the IFF reader and every other file to FreeImage.
//
// The five high-dynamic-range display values are kept and reported only;
// drawing does not apply them.
//
// Threads: the widget lives on the GUI thread. LoadImage may also run on a
// worker thread that owns the window object (each thumbnail loader has its
// own): it touches only that window's picture and never paints. A window is
// never loaded by two threads at once.
#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

class xImageWindow : public QWidget {
  Q_OBJECT

 public:
  explicit xImageWindow(QWidget* parent = nullptr);

  // A missing or empty file gives a null image and keeps the picture shown.
  // Otherwise the load's result, null or not, becomes the picture, and a
  // copy is returned (Qt's shared copy: the pixels are duplicated only when
  // one side changes them). It does not repaint: callers call update().
  QImage LoadImage(const QString& path);
  const QImage& image() const { return image_; }

 public slots:
  void setExrKneeLow(float value);
  void setExrKneeHigh(float value);
  void setExrDefog(float value);
  void setExrExposure(float value);
  void setExrGamma(float value);
  float exrKneeLow() const { return kneeLow_; }
  float exrKneeHigh() const { return kneeHigh_; }
  float exrDefog() const { return defog_; }
  float exrExposure() const { return exposure_; }
  float exrGamma() const { return gamma_; }
  float exrKneeLowDef() const { return kKneeLowDefault; }
  float exrKneeHighDef() const { return kKneeHighDefault; }
  float exrDefogDef() const { return kDefogDefault; }
  float exrExposureDef() const { return kExposureDefault; }
  float exrGammaDef() const { return kGammaDefault; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  // Called after every change of a display value; nothing here.
  virtual void exrSettingsChanged();

 private:
  void setDisplayValue(float& field, float value);

  static constexpr float kKneeLowDefault = 0.0f;
  static constexpr float kKneeHighDefault = 5.0f;
  static constexpr float kDefogDefault = -0.05f;
  static constexpr float kExposureDefault = 2.2f;
  static constexpr float kGammaDefault = 1.0f;

  QImage image_;
  float kneeLow_ = kKneeLowDefault;
  float kneeHigh_ = kKneeHighDefault;
  float defog_ = kDefogDefault;
  float exposure_ = kExposureDefault;
  float gamma_ = kGammaDefault;
};
