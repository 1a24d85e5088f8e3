/*
 * Draws a percentage as a ring: setters store the new state and call update, and Qt later runs
 * paintEvent, which draws the track, the arc over it and then the text.
 */
#include "kestrin/shell/window/gradient_progress_bar.h"

#include <QConicalGradient>
#include <QPainter>
#include <algorithm>

namespace {

constexpr int kSide = 130;
constexpr int kRingMargin = 20;
constexpr int kPenWidth = 12;
// Qt measures arcs in sixteenths of a degree, so a circle is 5760.
constexpr int kFullCircle = 360 * 16;

QPen ringPen(const QBrush& brush) {
  return QPen(brush, kPenWidth, Qt::SolidLine, Qt::RoundCap, Qt::BevelJoin);
}

}  // namespace

GradientProgressBar::GradientProgressBar(const QString& label, QWidget* parent) : QWidget(parent), label_(label) {
  setFixedSize(kSide, kSide);
}

void GradientProgressBar::setValue(int percent) {
  value_ = std::min(percent, 100);
  update();
}

void GradientProgressBar::setShowPercent(bool show) {
  showPercent_ = show;
  update();
}

QString GradientProgressBar::centreText() const {
  if (!showPercent_) return label_;
  return QString("%1%\n%s").replace("%s", label_).arg(value_);
}

void GradientProgressBar::updateAngle() { update(); }

void GradientProgressBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // 130 less 20 gives a ring of 110, leaving 10 on each side for the 6 by which the pen reaches
  // outward.
  int side = std::min(width(), height()) - kRingMargin;
  QRectF ring(0, 0, side, side);
  ring.moveCenter(QRectF(rect()).center());

  painter.setPen(ringPen(QColor(45, 45, 45)));
  painter.drawArc(ring, 0, kFullCircle);

  // Both end stops have the same colour, so no seam shows where the gradient closes.
  QConicalGradient gradient(QRectF(rect()).center(), -90 - startAngle_);
  gradient.setColorAt(0, QColor(61, 225, 243));
  gradient.setColorAt(0.5, QColor(104, 145, 249));
  gradient.setColorAt(1, QColor(61, 225, 243));
  painter.setPen(ringPen(gradient));
  // Positive angles run counter-clockwise, hence the minus: 25 percent spans -1440, a clockwise
  // quarter from the top.
  painter.drawArc(ring, (startAngle_ + 90) * 16, -static_cast<int>(value_ / 100.0 * kFullCircle));

  QFont font("Arial");
  font.setPointSize(std::max(1, side / 13));
  font.setWeight(QFont::Bold);
  painter.setFont(font);
  painter.setPen(Qt::white);
  painter.drawText(ring, Qt::AlignCenter, centreText());
}
