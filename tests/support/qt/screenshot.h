// Screenshots of the widgets a test shows: every test of something visible
// saves a PNG of it, for a person to look at after the run.
#pragma once

#include <QImage>
#include <QString>

class QWidget;

// Saves what the widget shows (QWidget::grab) as
// "<build folder>/screenshots/<Suite>_<Test>[_<name>].png" and returns the
// path; the test fails (and the path is empty) when it cannot be written.
QString saveScreenshot(QWidget* widget, const QString& name = QString());
// The same for an image the test painted itself.
QString saveScreenshot(const QImage& image, const QString& name = QString());
