// WaitingSpinnerWidget: a busy indicator drawn over a parent widget while the
// program waits for a worker: a ring of rounded lines whose brightness runs
// around the ring, optionally with a one-line message box under it. While it
// spins it can keep the parent disabled so that the user cannot start a
// second action.
//
// Geometry: 80 x 80 (or the square the line figures give) until the first
// paint, 300 x 200 from then on; the ring is drawn about (inner radius + line
// length + 100, inner radius + line length + 60), the message box is the
// 25-pixel band 45 pixels above the bottom.
//
// Trail: the lead line has the line colour; the t = ceil((lines - 1) x fade
// / 100) lines behind it step down from the line colour's opacity towards
// the minimum opacity, the rest stay at the minimum.
//
// GUI thread only. start() and stop() are idempotent.
#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

class QTimer;

class WaitingSpinnerWidget : public QWidget {
  Q_OBJECT

 public:
  explicit WaitingSpinnerWidget(QWidget* parent = nullptr, bool centreOnParent = true,
                                bool disableParentWhenSpinning = true);

  // The defaults: white lines and text on Qt's grey box (160, 160, 164),
  // roundness 70, minimum trail opacity 15, trail fade 70 %, 1 revolution per
  // second, 12 lines of length 20 and width 5 around an inner radius of 20,
  // timer interval 83 ms, hidden, lead line 0.
  void InitDefaults();

  void SetLineColor(QColor color);
  void SetTextColors(QColor text, QColor box);
  // The message shown in the box under the ring (empty: no box); stop()
  // clears it.
  void SetText(QString text);
  // Clamped to 0 .. 100 (percent of each line's half size).
  void SetRoundness(double roundness);
  void SetMinTrailOpacity(double percent);
  void SetTrailFadePercent(double percent);
  // Both give the timer interval 1000 / (lines x revolutions) ms, truncated;
  // the line count also resets the lead line. Counts and rates must stay
  // above 0 (a value that would leave no interval keeps the old one).
  void SetRevolutionsPerSecond(double revolutions);
  void SetLineCount(int lines);
  // Each sets the size to a square of side 2 x (inner radius + line length).
  void SetLineLength(int length);
  void SetLineWidth(int width);
  void SetInnerRadius(int radius);

  // Centred on the parent's area (halves truncated) when there is a parent
  // and centring is on.
  void CenterOnParent();

  bool isSpinning() const { return spinning_; }
  double roundness() const { return roundness_; }
  int leadLine() const { return leadLine_; }
  int timerInterval() const;

 public slots:
  void start();
  void stop();
  void rotate();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor trailColor(int distance) const;
  void updateTimerInterval();
  void updateSize();

  QColor lineColor_;
  QString text_;
  QColor textColor_;
  QColor boxColor_;
  double roundness_ = 0;
  double minTrailOpacity_ = 0;
  double trailFadePercent_ = 0;
  double revolutionsPerSecond_ = 0;
  int lineCount_ = 0;
  int lineLength_ = 0;
  int lineWidth_ = 0;
  int innerRadius_ = 0;
  QTimer* timer_ = nullptr;
  bool centreOnParent_;
  bool disableParentWhenSpinning_;
  int leadLine_ = 0;
  bool spinning_ = false;
};
