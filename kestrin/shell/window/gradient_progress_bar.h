// GradientProgressBar: one of the status panel's four rings. A dark track
// with a gradient arc clockwise from twelve o'clock for the value (percent),
// and in the middle the value with the label, or the label alone. 130 x 130.
#pragma once

#include <QString>
#include <QWidget>

class GradientProgressBar : public QWidget {
  Q_OBJECT
 public:
  GradientProgressBar(const QString& label, QWidget* parent);
  // At most 100 (a larger count is full); repaints.
  void setValue(int percent);
  int value() const { return value_; }
  void setShowPercent(bool show);
  const QString& label() const { return label_; }
  // The text in the ring's middle.
  QString centreText() const;

 public slots:
  void updateAngle();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString label_;
  bool showPercent_ = true;
  int value_ = 0;
  int startAngle_ = 0;
};
