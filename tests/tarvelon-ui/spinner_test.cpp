/*
 * Drives the waiting spinner through starting, stopping, placing and painting, and reads single
 * pixels back from the painted images. The widget takes its 300 x 200 painting size only at its
 * first paint, so the helper paints once to settle the size and again for the picture. The pixel
 * checks rely on the ring's geometry and on the table of opacities, both worked out from the
 * default settings.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QTimer>
#include <cmath>

#include "tarvelon-ui/spinner/waiting_spinner.h"
#include "tests/support/qt/screenshot.h"

namespace {

// What the spinner itself paints (no window ground), once it has taken its
// painting size.
QImage painted(WaitingSpinnerWidget& spinner) {
  spinner.grab();  // the first paint sets the 300 x 200 size
  QImage image(spinner.size(), QImage::Format_ARGB32_Premultiplied);
  // Starting from full transparency makes the alpha read from a pixel the spinner's own opacity.
  image.fill(Qt::transparent);
  spinner.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
  // With colour no longer multiplied by alpha, a faded white line still reads as red 255 and shows
  // its fade in the alpha alone.
  return image.convertToFormat(QImage::Format_ARGB32);
}

// The painted image over a dark ground, as a person would see it.
QImage onDarkGround(const QImage& image) {
  QImage shown(image.size(), QImage::Format_ARGB32);
  shown.fill(QColor(40, 40, 40));
  QPainter painter(&shown);
  painter.drawImage(0, 0, image);
  return shown;
}

// Opacity of each line by its distance behind the lead line, with the
// defaults (12 lines, trail fade 70 %, minimum 15 %): 8 steps of 0.85 / 9.
constexpr double kTrail[12] = {1.0,    0.9056, 0.8111, 0.7167, 0.6222, 0.5278,
                               0.4333, 0.3389, 0.2444, 0.15,   0.15,   0.15};

// The pixel at the middle of line i (20 to 40 pixels out from the ring's
// centre at (140, 100), 5 pixels wide).
QPoint lineMiddle(int i) {
  double angle = i * 30.0 * M_PI / 180.0;
  return QPoint(static_cast<int>(std::floor(140 + 30 * std::cos(angle))),
                static_cast<int>(std::floor(100.5 + 30 * std::sin(angle))));
}

}  // namespace

TEST(Spinner, StartTwiceStopOnce) {
  QWidget parent;
  parent.resize(400, 300);
  QPalette dark = parent.palette();
  dark.setColor(QPalette::Window, QColor(40, 40, 40));  // the client's dark scheme
  parent.setPalette(dark);
  parent.setAutoFillBackground(true);
  parent.show();
  auto* spinner = new WaitingSpinnerWidget(&parent);
  EXPECT_FALSE(spinner->isVisible());
  EXPECT_EQ(spinner->size(), QSize(80, 80));

  spinner->start();
  // Starts aren't counted: the single stop below must end the spinning and enable the parent
  // again.
  spinner->start();
  EXPECT_TRUE(spinner->isSpinning());
  EXPECT_TRUE(spinner->isVisible());
  EXPECT_FALSE(parent.isEnabled());
  // (400 - 80) / 2 = 160 and (300 - 80) / 2 = 110.
  EXPECT_EQ(spinner->pos(), QPoint(160, 110)) << "centred at its size before the first paint";
  parent.grab();  // the first paint takes the painting size, the next shows the ring
  // The larger size moves the corner: (400 - 300) / 2 and (300 - 200) / 2 are both 50.
  EXPECT_EQ(spinner->pos(), QPoint(50, 50));
  saveScreenshot(&parent, "spinning");

  spinner->stop();
  EXPECT_FALSE(spinner->isSpinning());
  EXPECT_FALSE(spinner->isVisible());
  EXPECT_TRUE(parent.isEnabled());

  // Disabling the parent by hand makes a second stop visible, since one that did its work again
  // would enable it.
  parent.setEnabled(false);
  spinner->stop();
  EXPECT_FALSE(parent.isEnabled()) << "a second stop does nothing";
}

TEST(Spinner, PositionAndParentFollowTheFlags) {
  QWidget parent;
  parent.resize(400, 300);
  // With both flags off the spinner stays where it was moved and leaves the parent enabled.
  auto* fixed = new WaitingSpinnerWidget(&parent, false, false);
  fixed->move(5, 7);
  fixed->start();
  painted(*fixed);
  EXPECT_EQ(fixed->pos(), QPoint(5, 7));
  EXPECT_TRUE(parent.isEnabled());
  fixed->stop();

  auto* centred = new WaitingSpinnerWidget(&parent);
  centred->start();
  painted(*centred);
  EXPECT_EQ(centred->size(), QSize(300, 200));
  EXPECT_EQ(centred->pos(), QPoint(50, 50)) << "centred at its painting size";
  centred->stop();

  // Without a parent there is nothing to centre on or to disable, so the position is kept.
  WaitingSpinnerWidget orphan(nullptr);
  orphan.move(3, 4);
  orphan.start();
  EXPECT_EQ(orphan.pos(), QPoint(3, 4));
  orphan.stop();
}

TEST(Spinner, FiguresAndTimer) {
  WaitingSpinnerWidget spinner;
  // One revolution a second over 12 lines is 1000 / 12, cut to 83 ms. Below, 10 lines give 100 ms,
  // and three revolutions a second give 1000 / 30, cut to 33.
  EXPECT_EQ(spinner.timerInterval(), 83);
  // Roundness is held between 0 and 100.
  spinner.SetRoundness(150);
  EXPECT_EQ(spinner.roundness(), 100);
  spinner.SetRoundness(-5);
  EXPECT_EQ(spinner.roundness(), 0);

  for (int step = 1; step <= 12; ++step) {
    spinner.rotate();
    EXPECT_EQ(spinner.leadLine(), step % 12);
  }
  // Two steps take the lead line off 0, so the reset by the new line count can be seen.
  spinner.rotate();
  spinner.rotate();
  spinner.SetLineCount(10);
  EXPECT_EQ(spinner.timerInterval(), 100);
  EXPECT_EQ(spinner.leadLine(), 0);
  spinner.SetRevolutionsPerSecond(3);
  EXPECT_EQ(spinner.timerInterval(), 33);

  // The size is twice the inner radius plus the line length: 2 * (20 + 30) = 100, then 2 * (10 +
  // 30) = 80.
  spinner.SetLineLength(30);
  EXPECT_EQ(spinner.size(), QSize(100, 100));
  spinner.SetInnerRadius(10);
  EXPECT_EQ(spinner.size(), QSize(80, 80));
}

TEST(Spinner, TrailOpacitiesRunBehindTheLeadLine) {
  WaitingSpinnerWidget spinner;
  for (int lead : {0, 3}) {
    while (spinner.leadLine() != lead) spinner.rotate();
    QImage image = painted(spinner);
    ASSERT_EQ(image.size(), QSize(300, 200));
    for (int i = 0; i < 12; ++i) {
      int distance = (lead - i + 12) % 12;
      QRgb pixel = image.pixel(lineMiddle(i));
      EXPECT_NEAR(qAlpha(pixel), kTrail[distance] * 255, 3) << "line " << i << " lead " << lead;
      EXPECT_EQ(qRed(pixel), 255) << "white lines";
    }
    // This point lies in the rows where the next test finds the message box.
    EXPECT_EQ(qAlpha(image.pixel(150, 170)), 0) << "no message, no box";
    saveScreenshot(onDarkGround(image), QString("lead%1").arg(lead));
  }
}

TEST(Spinner, MessageBoxSitsUnderTheRingOnOneLine) {
  QWidget parent;
  parent.resize(400, 300);
  auto* spinner = new WaitingSpinnerWidget(&parent);
  spinner->SetTextColors(QColor(0, 0, 0), QColor(67, 198, 228));
  spinner->SetText("Checking plug-ins");
  spinner->start();
  QImage image = painted(*spinner);
  saveScreenshot(onDarkGround(image), "message");

  // Points close to the left and right edges show that the box spans the widget's width, however
  // short the message is.
  EXPECT_EQ(image.pixel(3, 160), qRgba(67, 198, 228, 255));
  EXPECT_EQ(image.pixel(296, 176), qRgba(67, 198, 228, 255));
  EXPECT_EQ(qAlpha(image.pixel(150, 152)), 0) << "above the box";
  EXPECT_EQ(qAlpha(image.pixel(150, 183)), 0) << "below the box";
  int dark = 0;
  for (int y = 155; y < 180; ++y)
    for (int x = 0; x < 300; ++x)
      if (qGray(image.pixel(x, y)) < 60) ++dark;
  EXPECT_GT(dark, 40) << "the text is drawn in the box";
  EXPECT_EQ(qAlpha(image.pixel(lineMiddle(0))), 255) << "the ring is still drawn";

  spinner->SetText(QString(80, 'W'));
  image = painted(*spinner);
  saveScreenshot(onDarkGround(image), "long");
  // The ring ends 40 pixels below its centre, at row 140, and the box starts below row 152. Paint
  // in row 150 would mean that the box had grown upwards for a second line.
  for (int x = 0; x < 300; ++x) ASSERT_EQ(qAlpha(image.pixel(x, 150)), 0) << "wrapped at x " << x;
  // The box colour has a grey value of 157, so a value under 60 inside these rows means black
  // text.
  auto darkIn = [&](int from, int to) {
    for (int x = from; x < to; ++x)
      for (int y = 158; y < 178; ++y)
        if (qGray(image.pixel(x, y)) < 60) return true;
    return false;
  };
  // The text's rectangle starts 10 pixels in: a wide message is cut there and
  // at the widget's right edge.
  EXPECT_TRUE(darkIn(10, 20)) << "a wide message runs to the left end";
  EXPECT_FALSE(darkIn(0, 10));
  EXPECT_TRUE(darkIn(290, 300)) << "and to the right edge";

  // The message isn't set again after the stop, so the restarted spinner must paint without a box.
  spinner->stop();
  spinner->start();
  image = painted(*spinner);
  EXPECT_EQ(qAlpha(image.pixel(3, 160)), 0) << "stop clears the message";
  spinner->stop();
}
