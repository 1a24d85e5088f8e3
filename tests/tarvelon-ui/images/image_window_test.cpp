// The image window's one loader entry (which reader a name picks, what a
// missing or broken file does to the picture), its aspect-fit painting, and
// the double-click label.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QMouseEvent>
#include <QTest>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tarvelon-ui/images/image_label.h"
#include "tarvelon-ui/images/image_window.h"
#include "tests/support/iff_writer.h"
#include "tests/support/qt/qt_messages.h"
#include "tests/support/qt/screenshot.h"
#include "tests/support/test_env.h"

namespace {

// PNG is lossless, so tests can compare colours exactly after a round trip. The string keeps the
// zero bytes inside the data.
std::string pngBytes(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes.toStdString();
}

// A new QImage has undefined pixels until it is filled.
QImage filled(int width, int height, QRgb colour) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(colour);
  return image;
}

// A 4 x 2 IFF picture, one colour (A, B, G, R bytes of opaque green).
std::string greenIff() {
  // With alpha 255 the bytes 255, 0, 200, 0 read back as qRgb(0, 200, 0), the same green the PNG
  // files use, so one comparison serves both formats.
  return iffw::picture(4, 2, 4, 4, false, [](uint32_t, uint32_t) { return std::array<uint8_t, 4>{255, 0, 200, 0}; });
}

class ImageWindow : public HomeTest {
 protected:
  // Uses EXPECT because gtest's ASSERT macros cannot stand in a function that returns a value.
  QString write(const std::string& name, const std::string& bytes) {
    std::string path = home() + "/" + name;
    EXPECT_TRUE(writeTestFile(path, bytes));
    return QString::fromStdString(path);
  }
};

struct RouteCase {
  const char* file;
  bool iffBytes;       // else PNG bytes
  bool loads;
  // False for a load that succeeds, even through the IFF reader, since success writes no message:
  // the first row is such a case.
  bool iffReaderUsed;  // its failure message shows which reader ran
};

}  // namespace

TEST_F(ImageWindow, TheNameChoosesTheReader) {
  const RouteCase cases[] = {
      {"frame.0001.IFF", true, true, false},
      {"frame.0002.iff", false, false, true},  // PNG bytes, but the name picks the IFF reader
      {"frame.iff.png", false, true, false},
      {"frame.0003.iff.png", true, false, false},  // IFF bytes, but FreeImage reads it
  };
  for (const RouteCase& c : cases) {
    SCOPED_TRACE(c.file);
    QString path = write(c.file, c.iffBytes ? greenIff() : pngBytes(filled(4, 2, qRgb(0, 200, 0))));
    // A new window for each row, so no picture of an earlier row can hide a failed load.
    xImageWindow window;
    QtMessageCapture messages;
    QImage loaded = window.LoadImage(path);
    EXPECT_EQ(!loaded.isNull(), c.loads);
    EXPECT_EQ(window.image().isNull(), loaded.isNull());
    if (c.loads) {
      // The last pixel of the 4 x 2 picture, so the whole size must have been read.
      EXPECT_EQ(loaded.pixel(3, 1), qRgb(0, 200, 0));
    }
    EXPECT_EQ(messages.messages(QtDebugMsg).join("").contains("Couldn't parse the IFF file"), c.iffReaderUsed);
  }
}

TEST_F(ImageWindow, MissingOrEmptyFilesKeepThePictureAFailedLoadEmptiesIt) {
  xImageWindow window;
  // The picture must be there first, or the checks that it stays would prove nothing.
  ASSERT_FALSE(window.LoadImage(write("shown.png", pngBytes(filled(8, 8, qRgb(1, 2, 3))))).isNull());
  for (const QString& path : {QString::fromStdString(home() + "/missing.png"), write("empty.png", "")}) {
    SCOPED_TRACE(path.toStdString());
    EXPECT_TRUE(window.LoadImage(path).isNull());
    ASSERT_FALSE(window.image().isNull()) << "the picture shown stays";
    EXPECT_EQ(window.image().pixel(0, 0), qRgb(1, 2, 3));
  }
  // Unlike empty.png this file has bytes, so it gets as far as being decoded and fails there.
  EXPECT_TRUE(window.LoadImage(write("broken.png", "\x89PNG and then nothing")).isNull());
  EXPECT_TRUE(window.image().isNull()) << "an existing file that does not load replaces the picture";
}

TEST_F(ImageWindow, PaintsThePictureFittedAndCentred) {
  struct Fit {
    QSize window;
    QRect picture;  // where the red square lands
  };
  // Both windows scale the 50 x 50 square by 2, the smaller of the two ratios (4 and 2). The 100
  // pixels left over are split evenly, giving an offset of 50 on the longer side.
  const Fit fits[] = {{{200, 100}, {50, 0, 100, 100}}, {{100, 200}, {0, 50, 100, 100}}};
  QString path = write("square.png", pngBytes(filled(50, 50, qRgb(255, 0, 0))));
  for (const Fit& fit : fits) {
    xImageWindow window;
    window.resize(fit.window);
    window.LoadImage(path);
    window.show();
    QImage shown = window.grab().toImage();
    saveScreenshot(&window, QString("%1x%2").arg(fit.window.width()).arg(fit.window.height()));
    const QRect& r = fit.picture;
    // QRect's bottomRight is the last pixel inside: for the first window (149, 99), not (150,
    // 100).
    for (QPoint inside : {r.topLeft(), r.bottomRight(), r.center()})
      EXPECT_EQ(shown.pixel(inside), qRgb(255, 0, 0)) << inside.x() << "," << inside.y();
    // Steps out by one pixel along the axis that has bars: (49, 0) and (150, 99) for the first
    // window, (0, 49) and (99, 150) for the second. A step along the other axis would leave the
    // grabbed image.
    for (QPoint outside : {r.topLeft() - QPoint(r.x() ? 1 : 0, r.y() ? 1 : 0),
                           r.bottomRight() + QPoint(r.x() ? 1 : 0, r.y() ? 1 : 0)})
      EXPECT_NE(shown.pixel(outside), qRgb(255, 0, 0)) << outside.x() << "," << outside.y();
  }
}

TEST_F(ImageWindow, LabelReportsDoubleClicksOnly) {
  QImageLabel label;
  label.setObjectName("labelLogo");
  label.setFixedSize(183, 103);
  label.setPixmap(QPixmap::fromImage(filled(183, 103, qRgb(20, 60, 120))));
  label.show();
  int doubleClicks = 0;
  QPoint where;
  // The position is copied out because the event does not outlive the signal.
  QObject::connect(&label, &QImageLabel::mouseDoubleClickSignal, [&](QMouseEvent* event) {
    ++doubleClicks;
    where = event->pos();
  });
  QTest::mouseClick(&label, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
  EXPECT_EQ(doubleClicks, 0);
  // Another spot than the single click, so the position checked below must come from this event.
  QTest::mouseDClick(&label, Qt::LeftButton, Qt::NoModifier, QPoint(12, 9));
  EXPECT_EQ(doubleClicks, 1);
  EXPECT_EQ(where, QPoint(12, 9));
  saveScreenshot(&label);
}

// The thumbnail strip's eight loaders, each with its own window, load IFF
// and FreeImage files at once.
TEST_F(ImageWindow, EightLoadersAtOnce) {
  struct Load {
    QString path;
    bool loads;
  };
  const Load loads[] = {
      {write("a.iff", greenIff()), true},
      {write("b.IFF", greenIff()), true},
      {write("c.iff", "FOR4 broken"), false},
      {write("d.png", pngBytes(filled(4, 2, qRgb(0, 200, 0)))), true},
      {write("e.png", "\x89PNG broken"), false},
      {write("f.iff", iffw::picture(4, 2, 4, 1, true, [](uint32_t, uint32_t) {
         return std::array<uint8_t, 4>{255, 0, 200, 0};
       })),
       true},
      {write("g.bmp", pngBytes(filled(4, 2, qRgb(0, 200, 0)))), true},  // found by its bytes
      {QString::fromStdString(home() + "/missing.iff"), false},
  };
  // Widgets have to be created on the GUI thread, so all windows exist before the first loader
  // starts. The vector does not change after that, and each loader uses its own entry.
  std::vector<std::unique_ptr<xImageWindow>> windows;
  for (size_t i = 0; i < std::size(loads); ++i) windows.push_back(std::make_unique<xImageWindow>());
  // Threads count mismatches instead of asserting, and the total is checked once at the end.
  std::atomic<int> mismatches{0};
  std::vector<std::thread> loaders;
  for (size_t i = 0; i < std::size(loads); ++i) {
    // The index is captured by value, because the loop goes on changing it while the thread runs.
    // The rest is captured by reference and outlives the threads, which are joined below.
    loaders.emplace_back([&, i] {
      for (int round = 0; round < 20; ++round) {
        QImage image = windows[i]->LoadImage(loads[i].path);
        // The null check comes first, as a null image has no pixel to read. A row that must fail
        // counts as a mismatch when it shows green.
        bool green = !image.isNull() && image.pixel(3, 1) == qRgb(0, 200, 0);
        if (green != loads[i].loads) ++mismatches;
      }
    });
  }
  // Destroying a thread that was not joined would end the program, and the total is final after
  // the last join.
  for (std::thread& t : loaders) t.join();
  EXPECT_EQ(mismatches.load(), 0);
}
