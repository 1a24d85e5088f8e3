// Pictures from outside (a farm's branding, previews, rendered frames):
// decoded only when the size their header announces fits the pixel budget
// of setting ui.image_max_pixels. A small file may announce a huge picture
// (70 KB of PNG for 24,000 x 24,000 pixels): its size is read first, before
// one pixel is decoded, and such a picture is refused with a log line.
// Safe on any thread.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

// Whether a picture of that size fits the budget (an empty size does not).
bool uiImageSizeAllowed(const QSize& size);
// Whether the picture in the file or the bytes announces a size within the
// budget; false (logged) otherwise, also when it tells no size.
bool uiImageFileAllowed(const QString& path);
// The picture decoded, or a null image when it does not decode or its
// announced size is over the budget (only the latter is logged here).
QImage uiDecodeImageBounded(const QByteArray& bytes);
QImage uiReadImageBounded(const QString& path);
