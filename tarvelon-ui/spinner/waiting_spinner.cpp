#include "tarvelon-ui/spinner/waiting_spinner.h"

#include <QFont>
#include <QPainter>
#include <QTimer>
#include <algorithm>
#include <cmath>

namespace {

constexpr int kPaintWidth = 300;
constexpr int kPaintHeight = 200;
constexpr int kBoxHeight = 25;
constexpr int kBoxOffsetFromBottom = 45;

}  // namespace

WaitingSpinnerWidget::WaitingSpinnerWidget(QWidget* parent, bool centreOnParent,
                                           bool disableParentWhenSpinning)
    : QWidget(parent),
      centreOnParent_(centreOnParent),
      disableParentWhenSpinning_(disableParentWhenSpinning) {
  InitDefaults();
}

void WaitingSpinnerWidget::InitDefaults() {
  lineColor_ = QColor(255, 255, 255, 255);
  textColor_ = Qt::white;
  boxColor_ = Qt::gray;
  roundness_ = 70;
  minTrailOpacity_ = 15;
  trailFadePercent_ = 70;
  revolutionsPerSecond_ = 1;
  lineCount_ = 12;
  lineLength_ = 20;
  lineWidth_ = 5;
  innerRadius_ = 20;
  leadLine_ = 0;
  if (!timer_) {
    timer_ = new QTimer(this);
    connect(timer_, &QTimer::timeout, this, &WaitingSpinnerWidget::rotate);
  }
  setFixedSize(80, 80);
  updateTimerInterval();
  hide();
}

void WaitingSpinnerWidget::SetLineColor(QColor color) { lineColor_ = color; }

void WaitingSpinnerWidget::SetTextColors(QColor text, QColor box) {
  textColor_ = text;
  boxColor_ = box;
}

void WaitingSpinnerWidget::SetText(QString text) { text_ = std::move(text); }

void WaitingSpinnerWidget::SetRoundness(double roundness) {
  roundness_ = std::clamp(roundness, 0.0, 100.0);
}

void WaitingSpinnerWidget::SetMinTrailOpacity(double percent) { minTrailOpacity_ = percent; }

void WaitingSpinnerWidget::SetTrailFadePercent(double percent) { trailFadePercent_ = percent; }

void WaitingSpinnerWidget::SetRevolutionsPerSecond(double revolutions) {
  revolutionsPerSecond_ = revolutions;
  updateTimerInterval();
}

void WaitingSpinnerWidget::SetLineCount(int lines) {
  lineCount_ = lines;
  leadLine_ = 0;
  updateTimerInterval();
}

void WaitingSpinnerWidget::SetLineLength(int length) {
  lineLength_ = length;
  updateSize();
}

void WaitingSpinnerWidget::SetLineWidth(int width) {
  lineWidth_ = width;
  updateSize();
}

void WaitingSpinnerWidget::SetInnerRadius(int radius) {
  innerRadius_ = radius;
  updateSize();
}

int WaitingSpinnerWidget::timerInterval() const { return timer_->interval(); }

void WaitingSpinnerWidget::updateTimerInterval() {
  double steps = lineCount_ * revolutionsPerSecond_;
  if (steps > 0) timer_->setInterval(static_cast<int>(1000 / steps));
}

void WaitingSpinnerWidget::updateSize() {
  int side = 2 * (innerRadius_ + lineLength_);
  setFixedSize(side, side);
}

void WaitingSpinnerWidget::CenterOnParent() {
  QWidget* parent = parentWidget();
  if (!parent || !centreOnParent_) return;
  move(parent->width() / 2 - width() / 2, parent->height() / 2 - height() / 2);
}

void WaitingSpinnerWidget::start() {
  if (spinning_) return;
  CenterOnParent();
  spinning_ = true;
  show();
  if (parentWidget() && disableParentWhenSpinning_) parentWidget()->setEnabled(false);
  if (!timer_->isActive()) {
    timer_->start();
    leadLine_ = 0;
  }
}

void WaitingSpinnerWidget::stop() {
  if (!spinning_) return;
  text_.clear();
  spinning_ = false;
  hide();
  if (parentWidget() && disableParentWhenSpinning_) parentWidget()->setEnabled(true);
  if (timer_->isActive()) {
    timer_->stop();
    leadLine_ = 0;
  }
}

void WaitingSpinnerWidget::rotate() {
  if (++leadLine_ >= lineCount_) leadLine_ = 0;
  update();
}

QColor WaitingSpinnerWidget::trailColor(int distance) const {
  if (distance == 0) return lineColor_;
  QColor color = lineColor_;
  double minimum = minTrailOpacity_ / 100.0;
  int trail = static_cast<int>(std::ceil((lineCount_ - 1) * trailFadePercent_ / 100.0));
  if (distance > trail) {
    color.setAlphaF(minimum);
    return color;
  }
  double own = color.alphaF();
  double alpha = own - distance * (own - minimum) / (trail + 1);
  color.setAlphaF(std::clamp(alpha, 0.0, 1.0));
  return color;
}

void WaitingSpinnerWidget::paintEvent(QPaintEvent*) {
  CenterOnParent();
  setFixedSize(kPaintWidth, kPaintHeight);
  QPainter painter(this);
  painter.fillRect(rect(), Qt::transparent);
  painter.setRenderHint(QPainter::Antialiasing, true);
  if (leadLine_ >= lineCount_) leadLine_ = 0;

  if (!text_.isEmpty()) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(QBrush(boxColor_));
    painter.drawRoundedRect(QRect(0, height() - kBoxOffsetFromBottom, width(), kBoxHeight), 5, 5,
                            Qt::AbsoluteSize);
    painter.setPen(textColor_);
    painter.setFont(QFont("Arial", 12));
    QRect area = rect();
    painter.drawText(QRect(area.x() + 10, 100, area.width() - 10, area.height() - 70),
                     Qt::AlignHCenter | Qt::AlignVCenter, text_);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::NoBrush);
  }

  int centre = innerRadius_ + lineLength_;
  for (int i = 0; i < lineCount_; ++i) {
    painter.save();
    painter.translate(centre + 100, centre + 60);
    painter.rotate(i * 360.0 / lineCount_);
    painter.translate(innerRadius_, 0);
    int distance = leadLine_ - i;
    if (distance < 0) distance += lineCount_;
    painter.setBrush(QBrush(trailColor(distance)));
    painter.drawRoundedRect(QRect(0, -(lineWidth_ / 2), lineLength_, lineWidth_), roundness_,
                            roundness_, Qt::RelativeSize);
    painter.restore();
  }
  CenterOnParent();
}
