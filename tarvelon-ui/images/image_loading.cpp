/*
 * Turns image files into QImages by two routes. The FreeImage route finds the format, checks the
 * announced size from the header where the format allows it, loads the bitmap and converts it:
 * standard bitmaps through a table of depths, other types through FreeImage's scaling, and
 * floating-point colour channel by channel. The IFF route reorders the reader's bytes itself.
 * Failure reaches the caller as a null QImage, and owning pointers release the library objects on
 * every return path.
 */
#include "tarvelon-ui/images/image_loading.h"

#include <FreeImage.h>

#include <QDebug>
#include <QVector>
#include <algorithm>
#include <cmath>
#include <memory>

#include "tarvelon-ui/images/bounded_image.h"
#include "tarvelon-ui/images/iff_reader.h"

namespace {

struct BitmapUnloader {
  void operator()(FIBITMAP* bitmap) const { FreeImage_Unload(bitmap); }
};
using BitmapPtr = std::unique_ptr<FIBITMAP, BitmapUnloader>;

constexpr unsigned kAnyMask = ~0u;

// How a standard bitmap of one depth becomes a QImage: the format, the depth
// FreeImage copies the pixels at, and the channel masks of that copy.
struct BitmapFormat {
  unsigned bitsPerPixel;
  unsigned sourceRedMask;  // kAnyMask: any masks
  QImage::Format format;
  unsigned copyDepth;
  unsigned redMask, greenMask, blueMask;
};

// The first matching row wins, so the 5-5-5 row must stand before the general 16-bit one, which
// accepts any masks and would otherwise take those bitmaps too. Four-bit pictures are copied at
// depth 8 because Indexed8 holds one byte per pixel.
constexpr BitmapFormat kBitmapFormats[] = {
    {1, kAnyMask, QImage::Format_Mono, 1, 0, 0, 0},
    {4, kAnyMask, QImage::Format_Indexed8, 8, 0, 0, 0},
    {8, kAnyMask, QImage::Format_Indexed8, 8, 0, 0, 0},
    {16, FI16_555_RED_MASK, QImage::Format_RGB555, 16, FI16_555_RED_MASK, FI16_555_GREEN_MASK, FI16_555_BLUE_MASK},
    {16, kAnyMask, QImage::Format_RGB16, 16, FI16_565_RED_MASK, FI16_565_GREEN_MASK, FI16_565_BLUE_MASK},
    {24, kAnyMask, QImage::Format_RGB32, 32, FI_RGBA_RED_MASK, FI_RGBA_GREEN_MASK, FI_RGBA_BLUE_MASK},
    {32, kAnyMask, QImage::Format_ARGB32, 32, FI_RGBA_RED_MASK, FI_RGBA_GREEN_MASK, FI_RGBA_BLUE_MASK},
};

bool isFiveFiveFive(FIBITMAP* bitmap) {
  return FreeImage_GetRedMask(bitmap) == FI16_555_RED_MASK && FreeImage_GetGreenMask(bitmap) == FI16_555_GREEN_MASK &&
         FreeImage_GetBlueMask(bitmap) == FI16_555_BLUE_MASK;
}

const BitmapFormat* formatOf(FIBITMAP* bitmap) {
  unsigned bpp = FreeImage_GetBPP(bitmap);
  for (const BitmapFormat& row : kBitmapFormats) {
    if (row.bitsPerPixel != bpp) continue;
    // The mask in a row only marks it as special: the bitmap's three masks are tested in
    // isFiveFiveFive, not against the row.
    if (row.sourceRedMask == kAnyMask || isFiveFiveFive(bitmap)) return &row;
  }
  return nullptr;
}

// Without its palette an indexed picture would show its index numbers as
// grey levels.
void copyPalette(FIBITMAP* bitmap, QImage& image) {
  const RGBQUAD* palette = FreeImage_GetPalette(bitmap);
  unsigned colours = FreeImage_GetColorsUsed(bitmap);
  if (!palette || colours == 0) return;
  QVector<QRgb> table(static_cast<int>(colours));
  for (unsigned i = 0; i < colours; ++i)
    table[static_cast<int>(i)] = qRgb(palette[i].rgbRed, palette[i].rgbGreen, palette[i].rgbBlue);
  image.setColorTable(table);
}

QImage standardImage(FIBITMAP* bitmap) {
  const BitmapFormat* row = formatOf(bitmap);
  if (!row) return QImage();
  QImage image(static_cast<int>(FreeImage_GetWidth(bitmap)), static_cast<int>(FreeImage_GetHeight(bitmap)),
               row->format);
  // A QImage is null when its size is zero or its memory cannot be had; there are no bits to write
  // then.
  if (image.isNull()) return QImage();
  if (row->format == QImage::Format_Mono || row->format == QImage::Format_Indexed8) copyPalette(bitmap, image);
  // The closing TRUE asks for the top row first, as QImage stores it, and bytesPerLine hands over
  // QImage's own row padding.
  FreeImage_ConvertToRawBits(image.bits(), bitmap, image.bytesPerLine(), row->copyDepth, row->redMask,
                             row->greenMask, row->blueMask, TRUE);
  return image;
}

// Scales by 256 and cuts off the fraction: 0.5 gives 128, while 0.999 gives 255.7 and so 255. The
// clamp comes before the cast, since casting a float too large for int is undefined.
int floatChannel(float value) {
  if (!(value > 0.0f)) return 0;  // negative and NaN
  float scaled = value * 256.0f;
  return scaled >= 255.0f ? 255 : static_cast<int>(scaled);
}

QImage floatImage(FIBITMAP* source) {
  FREE_IMAGE_TYPE type = FreeImage_GetImageType(source);
  if (type != FIT_RGBF && type != FIT_RGBAF) return QImage();
  bool alpha = type == FIT_RGBAF;
  int width = static_cast<int>(FreeImage_GetWidth(source));
  int height = static_cast<int>(FreeImage_GetHeight(source));
  QImage image(width, height, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  if (image.isNull()) return QImage();
  int stride = alpha ? 4 : 3;
  for (int y = 0; y < height; ++y) {
    const float* in = reinterpret_cast<const float*>(FreeImage_GetScanLine(source, y));
    auto* out = reinterpret_cast<QRgb*>(image.scanLine(height - 1 - y));  // FreeImage counts from the bottom
    for (int x = 0; x < width; ++x, in += stride)
      out[x] = qRgba(floatChannel(in[0]), floatChannel(in[1]), floatChannel(in[2]),
                     alpha ? floatChannel(in[3]) : 255);
  }
  return image;
}

QImage imageFromIff(const IFF_IMAGE& iff) {
  if (iff.channels != 3 && iff.channels != 4) return QImage();
  bool alpha = iff.channels == 4;
  int width = static_cast<int>(iff.width);
  int height = static_cast<int>(iff.height);
  QImage image(width, height, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  if (image.isNull()) return QImage();
  // Widening before the multiplication keeps the row size, and the offsets built from it, in
  // size_t.
  size_t rowBytes = static_cast<size_t>(iff.width) * iff.channels;
  for (int r = 0; r < height; ++r) {
    const uint8_t* in = iff.pixels + r * rowBytes;
    auto* out = reinterpret_cast<QRgb*>(image.scanLine(height - 1 - r));
    if (alpha) {
      for (int x = 0; x < width; ++x, in += 4) out[x] = qRgba(in[3], in[2], in[1], in[0]);  // A, B, G, R
    } else {
      for (int x = 0; x < width; ++x, in += 3) out[x] = qRgb(in[2], in[1], in[0]);  // B, G, R
    }
  }
  return image;
}

}  // namespace

QImage uiLoadImageFreeImage(const char* path) {
  if (!path) return QImage();
  FREE_IMAGE_FORMAT format = FreeImage_GetFileType(path, 0);
  // The bytes are asked before the name, so a JPEG called picture.png is still read as JPEG; the
  // name decides only when the bytes tell nothing.
  if (format == FIF_UNKNOWN) format = FreeImage_GetFIFFromFilename(path);
  if (format == FIF_UNKNOWN || !FreeImage_FIFSupportsReading(format)) return QImage();
  // The header first: a small file may announce a picture too big to hold.
  if (FreeImage_FIFSupportsNoPixels(format)) {
    BitmapPtr header(FreeImage_Load(format, path, FIF_LOAD_NOPIXELS));
    // The clamp to 2^30 keeps the cast to int positive: a width of 3,000,000,000 would otherwise
    // turn negative, and now arrives as 1,073,741,824.
    if (!header || !uiImageSizeAllowed(QSize(static_cast<int>(std::min(FreeImage_GetWidth(header.get()), 1u << 30)),
                                             static_cast<int>(std::min(FreeImage_GetHeight(header.get()), 1u << 30))))) {
      qDebug().noquote() << QString("Image '%1' refused: no size, or one over the pixel budget").arg(path);
      return QImage();
    }
  }
  BitmapPtr bitmap(FreeImage_Load(format, path, 0));
  if (!bitmap) return QImage();
  return uiImageFromFreeImage(bitmap.get());
}

QImage uiImageFromFreeImage(FIBITMAP* source) {
  if (!source) return QImage();
  // Converting a standard bitmap to its own type only clones it: a full copy
  // of every frame the thumbnail strip loads.
  if (FreeImage_GetImageType(source) == FIT_BITMAP) return standardImage(source);
  // A null result sends the untouched source to floatImage, which refuses every type but RGBF and
  // RGBAF.
  BitmapPtr bitmap(FreeImage_ConvertToType(source, FIT_BITMAP, TRUE));
  return bitmap ? standardImage(bitmap.get()) : floatImage(source);
}

QImage uiLoadIffImage(const char* path) {
  std::unique_ptr<IFF_IMAGE, void (*)(IFF_IMAGE*)> iff(iffReadImage(path), iffFreeImage);
  if (!iff) {
    qDebug().noquote() << QString("Couldn't parse the IFF file '%1' (%2).")
                              .arg(QString::fromUtf8(path ? path : ""), QString::fromUtf8(iffErrorName(iffGetError())));
    return QImage();
  }
  return imageFromIff(*iff);
}
