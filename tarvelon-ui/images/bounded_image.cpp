/*
 * Reads pictures from memory or from a file, but asks the reader for the announced size before any
 * pixel is decoded. Both reading functions go through readChecked, which applies the pixel budget
 * of uiImageSizeAllowed; uiImageFileAllowed makes the same test without decoding.
 */
#include "tarvelon-ui/images/bounded_image.h"

#include <QBuffer>
#include <QDebug>
#include <QImageReader>

#include "halvex/core/settings.h"

namespace {

// The reader's announced size checked; the picture, or a null image.
QImage readChecked(QImageReader& reader, const QString& what) {
  QSize size = reader.size();
  // No size: not a picture the reader knows (the caller tells of it).
  if (!size.isValid()) return QImage();
  if (!uiImageSizeAllowed(size)) {
    qWarning().noquote() << QString("Image %1 of %2 x %3 pixels refused: over the budget of %4 pixels")
                                .arg(what)
                                .arg(size.width())
                                .arg(size.height())
                                .arg(hlvSettingInt(HLV_SETTING_UI_IMAGE_MAX_PIXELS));
    return QImage();
  }
  return reader.read();
}

}  // namespace

bool uiImageSizeAllowed(const QSize& size) {
  // An invalid QSize is -1 x -1, whose product 1 would pass the budget without this test.
  if (size.width() <= 0 || size.height() <= 0) return false;
  int64_t budget = hlvSettingInt(HLV_SETTING_UI_IMAGE_MAX_PIXELS);
  // Widened before multiplying: 100,000 x 100,000 is 10^10, too much for an int.
  return static_cast<int64_t>(size.width()) * size.height() <= budget;
}

bool uiImageFileAllowed(const QString& path) {
  QImageReader reader(path);
  if (uiImageSizeAllowed(reader.size())) return true;
  qWarning().noquote() << QString("Image '%1' refused: no size, or one over the pixel budget").arg(path);
  return false;
}

QImage uiDecodeImageBounded(const QByteArray& bytes) {
  // QBuffer takes a pointer to a non-const array. The copy is declared before the buffer and the
  // buffer before the reader, so each outlives its user.
  QByteArray copy = bytes;
  QBuffer buffer(&copy);
  if (!buffer.open(QIODevice::ReadOnly)) return QImage();
  QImageReader reader(&buffer);
  return readChecked(reader, "data");
}

QImage uiReadImageBounded(const QString& path) {
  QImageReader reader(path);
  return readChecked(reader, "'" + path + "'");
}
