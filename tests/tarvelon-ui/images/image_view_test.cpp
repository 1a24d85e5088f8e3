// The zoomable view (wheel, band and hand drags, Escape) and the image
// display dialog built on it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QDialog>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QLineF>
#include <QLinearGradient>
#include <QPainter>
#include <QSettings>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <cmath>
#include <memory>

#include "tarvelon-ui/common/window_geometry.h"
#include "tarvelon-ui/images/image_display_dialog.h"
#include "tarvelon-ui/images/image_view.h"
#include "tests/support/qt/screenshot.h"
#include "tests/support/test_env.h"

namespace {

// The painter is declared after the image, so it is destroyed first; a paint device has to outlive
// its painter.
QPixmap gradientPicture(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  QPainter painter(&image);
  QLinearGradient gradient(0, 0, width, height);
  gradient.setColorAt(0, QColor(20, 40, 160));
  gradient.setColorAt(1, QColor(250, 180, 30));
  painter.fillRect(image.rect(), gradient);
  painter.setPen(Qt::white);
  for (int x = 0; x < width; x += 50) painter.drawLine(x, 0, x, height);
  for (int y = 0; y < height; y += 50) painter.drawLine(0, y, width, y);
  return QPixmap::fromImage(image);
}

// A dialog owning one view of an 800 x 600 picture, 400 x 300 on screen.
struct ViewWindow {
  // Holds the view as its child and deletes it, which is why the raw pointer below has no delete.
  QDialog owner;
  Image* view;
  // Without margins the view fills the dialog. The picture is twice the window's size each way, so
  // at scale 1 there is room to scroll in both directions, which zooming about the mouse needs.
  ViewWindow() : view(new Image(&owner)) {
    auto* layout = new QVBoxLayout(&owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view);
    view->showPixmap(gradientPicture(800, 600));
    owner.resize(400, 300);
    owner.show();
  }
  QWidget* viewport() const { return view->viewport(); }
};

// Sends one wheel turn to the viewport, where a scroll area gets its mouse input; a delta of 120
// is one notch. sendEvent returns after the event is handled, so callers can read the new scale at
// once, and the event may live on the stack.
void wheel(Image* view, QPoint at, int delta) {
  QWheelEvent event(QPointF(at), QPointF(view->viewport()->mapToGlobal(at)), QPoint(), QPoint(0, delta),
                    Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(view->viewport(), &event);
}

// Moves by way of the midpoint, so the drag has steps between press and release: (60, 40) to (220,
// 160) passes (140, 100). QTest::mouseMove takes no modifiers, so a held key is told by the press
// and the release.
void drag(QWidget* viewport, QPoint from, QPoint to, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QTest::mousePress(viewport, Qt::LeftButton, modifiers, from);
  QTest::mouseMove(viewport, (from + to) / 2);
  QTest::mouseMove(viewport, to);
  QTest::mouseRelease(viewport, Qt::LeftButton, modifiers, to);
}

// The scene point under the middle of the viewport, with halves rounded down to whole pixels.
QPointF sceneCentre(Image* view) {
  return view->mapToScene(QPoint(view->viewport()->width() / 2, view->viewport()->height() / 2));
}

class ImageView : public HomeTest {};

}  // namespace

TEST_F(ImageView, TenNotchesZoomByTheTenthPowerAboutTheMouse) {
  ViewWindow window;
  QPoint mouse(120, 90);
  QPointF first = window.view->mapToScene(mouse);
  for (int i = 0; i < 10; ++i) {
    QPointF before = window.view->mapToScene(mouse);
    wheel(window.view, mouse, 120);
    QPointF after = window.view->mapToScene(mouse);
    // Scrolling moves in whole pixels, so each notch may leave a pixel over.
    ASSERT_LT(QLineF(before, after).length(), 1.5) << "notch " << i;
  }
  // One notch multiplies the scale by 1 + 120 / 5000 = 1.024, so ten give about 1.268.
  EXPECT_NEAR(window.view->currentScale(), std::pow(1.024, 10), 1e-9);
  // The leftovers of single notches must not pile up: ten of 1.5 could drift by 15, and 4 is the
  // most allowed here.
  EXPECT_LT(QLineF(first, window.view->mapToScene(mouse)).length(), 4.0);
  saveScreenshot(&window.owner);
}

TEST_F(ImageView, ZoomStopsPastItsLimitsInThatDirectionOnly) {
  ViewWindow window;
  QPoint mouse(200, 150);
  int notches = 0;
  // From scale 1 it takes 195 notches to pass 100, ending near 102, because the last step is taken
  // from below the limit. The cap on notches ends the loop if the scale stops growing, and the
  // assertion after it then fails.
  for (; window.view->currentScale() <= 100.0 && notches < 1000; ++notches) wheel(window.view, mouse, 120);
  double top = window.view->currentScale();
  ASSERT_GT(top, 100.0);
  wheel(window.view, mouse, 120);
  EXPECT_DOUBLE_EQ(window.view->currentScale(), top) << "forward past 100 does nothing";
  wheel(window.view, mouse, -120);
  // Backward multiplies by 0.976, which is not the inverse of 1.024: a notch forward and one back
  // leave 0.999424 of the scale.
  EXPECT_NEAR(window.view->currentScale(), top * (1 - 120 / 5000.0), 1e-9);

  // The count carries on from the first loop, so 3000 caps both together. About 285 notches lead
  // from here to below 0.1.
  for (; window.view->currentScale() >= 0.1 && notches < 3000; ++notches) wheel(window.view, mouse, -120);
  double bottom = window.view->currentScale();
  ASSERT_LT(bottom, 0.1);
  wheel(window.view, mouse, -120);
  EXPECT_DOUBLE_EQ(window.view->currentScale(), bottom) << "backward below 0.1 does nothing";
  wheel(window.view, mouse, 120);
  EXPECT_GT(window.view->currentScale(), bottom);
}

TEST_F(ImageView, BandsZoomAlikeFromEitherCorner) {
  ViewWindow forward, backward;
  drag(forward.viewport(), QPoint(60, 40), QPoint(220, 160));
  drag(backward.viewport(), QPoint(220, 160), QPoint(60, 40));
  // The band is 160 x 120 in a view of about 400 x 300, so filling the view means a scale near
  // 2.5; 1.5 leaves room for frame and margins.
  EXPECT_GT(forward.view->currentScale(), 1.5) << "the band fills the view";
  // Both drags span the same rectangle, so the scales must match exactly, not just nearly.
  EXPECT_DOUBLE_EQ(forward.view->currentScale(), backward.view->currentScale());
  EXPECT_EQ(sceneCentre(forward.view), sceneCentre(backward.view));
  EXPECT_EQ(forward.view->dragMode(), QGraphicsView::RubberBandDrag);
  saveScreenshot(&forward.owner);
}

TEST_F(ImageView, HandDragsDoNotZoom) {
  {
    SCOPED_TRACE("Ctrl held");
    ViewWindow window;
    drag(window.viewport(), QPoint(60, 40), QPoint(220, 160), Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(window.view->currentScale(), 1.0);
    EXPECT_EQ(window.view->dragMode(), QGraphicsView::RubberBandDrag) << "back to bands after the drag";
  }
  {
    SCOPED_TRACE("space held");
    ViewWindow window;
    // The key goes to the view, the mouse to its viewport. Space stays down for the whole drag and
    // is released before the second one, which runs in the same window to show that the hand mode
    // has ended.
    QTest::keyPress(window.view, Qt::Key_Space);
    drag(window.viewport(), QPoint(60, 40), QPoint(220, 160));
    QTest::keyRelease(window.view, Qt::Key_Space);
    EXPECT_DOUBLE_EQ(window.view->currentScale(), 1.0);
    drag(window.viewport(), QPoint(60, 40), QPoint(220, 160));
    EXPECT_GT(window.view->currentScale(), 1.5) << "with space up again, a drag is a band";
  }
}

TEST_F(ImageView, EscapeBringsTheOwnerBackToNormal) {
  ViewWindow window;
  window.owner.showMaximized();
  ASSERT_TRUE(window.owner.windowState() & Qt::WindowMaximized);
  // The key is sent to the view, while the state checked is that of the dialog around it.
  QTest::keyClick(window.view, Qt::Key_Escape);
  EXPECT_FALSE(window.owner.windowState() & Qt::WindowMaximized);
}

class ImageDisplay : public HomeTest {
 protected:
  void SetUp() override {
    // The base class goes first, since the path of the settings file needs home().
    HomeTest::SetUp();
    settings_ = std::make_unique<QSettings>(QString::fromStdString(home() + "/geometry.ini"), QSettings::IniFormat);
    uiSetSettings(settings_.get());
  }
  void TearDown() override {
    // The pointer handed out in SetUp is withdrawn before its object goes, so nothing is left
    // pointing at freed settings. QSettings writes pending changes when destroyed, so the home
    // directory is torn down last.
    uiSetSettings(nullptr);
    settings_.reset();
    HomeTest::TearDown();
  }
  // The items belong to the scene, so the pointers last no longer than the view's picture does.
  // The cast gives null for items of other kinds, which are left out.
  static std::vector<QGraphicsPixmapItem*> pixmaps(Image* view) {
    std::vector<QGraphicsPixmapItem*> found;
    for (QGraphicsItem* item : view->scene()->items())
      if (auto* p = qgraphicsitem_cast<QGraphicsPixmapItem*>(item)) found.push_back(p);
    return found;
  }
  std::unique_ptr<QSettings> settings_;
};

TEST_F(ImageDisplay, ShowsTheFileScaledToTheDialog) {
  QString path = QString::fromStdString(home() + "/frame.0042.png");
  ASSERT_TRUE(gradientPicture(400, 200).save(path, "PNG"));
  {
    // The inner scope destroys the dialog before the stored width is read below.
    DialogImageDisplay dialog(path);
    EXPECT_EQ(dialog.windowTitle(), "Image Display (" + path + ")");
    EXPECT_EQ(dialog.objectName(), "DialogImageDisplay");
    EXPECT_EQ(dialog.size(), QSize(940, 677));
    EXPECT_EQ(dialog.windowFlags() & Qt::WindowType_Mask, Qt::Tool);
    ASSERT_EQ(dialog.view()->objectName(), "graphicsView");
    std::vector<QGraphicsPixmapItem*> items = pixmaps(dialog.view());
    ASSERT_EQ(items.size(), 1u);
    // 940 / 400 = 2.35 is less than 677 / 200, so the width decides, and the height becomes 200 *
    // 2.35 = 470.
    EXPECT_EQ(items[0]->pixmap().size(), QSize(940, 470)) << "fitted, aspect kept";
    EXPECT_EQ(dialog.view()->pixmap().size(), QSize(940, 470));
    dialog.show();
    saveScreenshot(&dialog);
    dialog.resize(600, 400);  // 940 x 677 does not fit the offscreen screen, which is never stored
  }
  EXPECT_EQ(settings_->value("DialogImageDisplay.width").toInt(), 600) << "closing keeps the geometry";
}

TEST_F(ImageDisplay, AFileThatDoesNotLoadShowsAnEmptyBlackView) {
  QString path = QString::fromStdString(home() + "/broken.exr");
  ASSERT_TRUE(writeTestFile(path.toStdString(), "not a picture"));
  DialogImageDisplay dialog(path);
  EXPECT_EQ(dialog.windowTitle(), "Image Display (" + path + ")");
  EXPECT_TRUE(pixmaps(dialog.view()).empty());
  dialog.show();
  // Grabs the viewport alone, so neither frame nor scroll bars can supply the pixel in the middle.
  QImage shown = dialog.view()->viewport()->grab().toImage();
  EXPECT_EQ(shown.pixel(shown.width() / 2, shown.height() / 2), qRgb(0, 0, 0));
  saveScreenshot(&dialog);
}
