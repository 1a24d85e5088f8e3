/*
 * Builds a file name from the running test and writes a PNG there; the widget overload grabs an
 * image and hands it to the image overload. Failures are reported without ending the test.
 */
#include "tests/support/qt/screenshot.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QPixmap>
#include <QWidget>

namespace {

QString screenshotPath(const QString& name) {
  // Null while no test runs, hence the fixed fallback name.
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  QString file = test ? QString("%1_%2").arg(test->test_suite_name(), test->name()) : "screenshot";
  if (!name.isEmpty()) file += "_" + name;
  // Parameterised tests are named "Suite/Name/0".
  file.replace('/', '_');
  QDir folder(VANTREL_SCREENSHOT_DIR);
  // QImage::save creates no folders, so the folder must exist first.
  folder.mkpath(".");
  return folder.filePath(file + ".png");
}

}  // namespace

QString saveScreenshot(const QImage& image, const QString& name) {
  QString path = screenshotPath(name);
  if (image.isNull() || !image.save(path, "PNG")) {
    ADD_FAILURE() << "could not save the screenshot " << path.toStdString();
    return QString();
  }
  return path;
}

QString saveScreenshot(QWidget* widget, const QString& name) {
  if (!widget) {
    ADD_FAILURE() << "no widget to screenshot";
    return QString();
  }
  return saveScreenshot(widget->grab().toImage(), name);
}
