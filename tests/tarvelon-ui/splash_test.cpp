/*
 * Builds the splash window with a picture and without one, checks its size, place and window
 * flags, and then waits for it to close by itself. Expected figures come from the primary screen's
 * geometry, so they hold on a screen of another size. Each dialog is set to delete itself on
 * closing, and the guarded pointer turning null is the sign that it has closed.
 */
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScreen>

#include "halvex/core/settings.h"
#include "tarvelon-ui/windows/splash_screen.h"
#include "tests/support/qt/qt_wait.h"
#include "tests/support/qt/screenshot.h"
#include "tests/support/test_env.h"

namespace {

// The splash's three seconds become 300 ms: long enough to see that it
// stays, short enough for a unit test.
class SplashScreen : public HomeTest {
 protected:
  void SetUp() override {
    HomeTest::SetUp();
    hlvSettingsSetTimeScale(0.1);
    screen_ = QGuiApplication::primaryScreen()->geometry();
  }
  QRect screen_;
};

QString writePicture(const TempDir& folder, int width, int height) {
  QImage picture(width, height, QImage::Format_RGB32);
  picture.fill(QColor(20, 60, 120));
  QPainter painter(&picture);
  painter.setPen(Qt::white);
  painter.setFont(QFont("DejaVu Sans", 24));
  painter.drawText(picture.rect(), Qt::AlignCenter, "Vantrel");
  // Painting has to be finished before the image is saved.
  painter.end();
  QString path = QString::fromStdString(folder.file("splash.png"));
  picture.save(path);
  return path;
}

}  // namespace

TEST_F(SplashScreen, PictureCoversTheSwappedLabelAndIsCentred) {
  TempDir folder;
  QPointer<DialogSplashScreen> splash = new DialogSplashScreen(writePicture(folder, 200, 100));
  const int fifth = screen_.width() / 5;
  EXPECT_EQ(splash->size(), QSize(fifth, 550));
  auto* label = splash->findChild<QLabel*>("label");
  ASSERT_NE(label, nullptr);
  // The label is a fifth of the screen wide and 550 high, while the picture below is scaled for
  // those two figures the other way round.
  EXPECT_EQ(label->size(), QSize(fifth, 550));
  // Covering 550 x fifth with a 2:1 picture: 550 wide unless fifth is taller.
  QSize scaled = QSize(200, 100).scaled(550, fifth, Qt::KeepAspectRatioByExpanding);
  EXPECT_EQ(label->pixmap(Qt::ReturnByValue).size(), scaled);
  // The centring uses the scaled picture's size, not the size of the window.
  EXPECT_EQ(splash->pos(), QPoint(screen_.width() / 2 - scaled.width() / 2,
                                  screen_.height() / 2 - scaled.height() / 2));
  EXPECT_TRUE(splash->testAttribute(Qt::WA_TranslucentBackground));
  EXPECT_TRUE(splash->windowFlags() & Qt::FramelessWindowHint);
  EXPECT_EQ(splash->windowFlags() & Qt::WindowType_Mask, Qt::SplashScreen);
  splash->setAttribute(Qt::WA_DeleteOnClose);
  splash->show();
  saveScreenshot(splash);
  ASSERT_EVENTUALLY_QT(splash.isNull());
}

TEST_F(SplashScreen, MissingPictureShowsTextLabelForItsTime) {
  QElapsedTimer clock;
  // The clock starts before the dialog is built, so the time measured can't come out shorter than
  // the time the splash was up.
  clock.start();
  QPointer<DialogSplashScreen> splash = new DialogSplashScreen("/nonexistent/splash.png");
  auto* label = splash->findChild<QLabel*>("label");
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->text(), "TextLabel");
  EXPECT_EQ(splash->size(), QSize(screen_.width() / 5, 550));
  EXPECT_EQ(splash->pos(), QPoint(0, 0)) << "the window stays where it was";
  EXPECT_FALSE(splash->testAttribute(Qt::WA_TranslucentBackground));
  splash->setAttribute(Qt::WA_DeleteOnClose);
  splash->show();
  saveScreenshot(splash);
  ASSERT_EVENTUALLY_QT(splash.isNull());
  // With the fixture's scale of 0.1 this asks for at least 300 ms; the upper limit is that of the
  // wait above.
  EXPECT_GE(clock.elapsed(), static_cast<qint64>(hlvScaleMs(3000)));
}
