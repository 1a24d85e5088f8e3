// Loading through FreeImage: files FreeImage itself wrote in every depth the
// conversion knows, floating-point pictures, and files it cannot read.
#include <FreeImage.h>
#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "tarvelon-ui/images/image_loading.h"
#include "tests/support/qt/screenshot.h"
#include "tests/support/test_env.h"

namespace {

// Each picture is 2 x 2; FreeImage counts rows from the bottom, so its row 0
// is QImage row 1.
struct Written {
  const char* name;
  const char* file;
  FREE_IMAGE_FORMAT format;
  int saveFlags;
  // Called once in the test loop, so a bitmap exists just during its own case; the loop saves and
  // unloads it.
  std::function<FIBITMAP*()> make;
  QImage::Format expected;
  // Two different colours in one column, so a loader that forgot to turn the rows over would fail.
  QRgb bottomLeft;
  QRgb topLeft;
};

void setColour(FIBITMAP* bitmap, unsigned x, unsigned y, BYTE r, BYTE g, BYTE b, BYTE a = 255) {
  // RGBQUAD is laid out blue, green, red, so the arguments are reordered here.
  RGBQUAD colour{b, g, r, a};
  FreeImage_SetPixelColor(bitmap, x, y, &colour);
}

// Makes a palette bitmap with two meaningful entries and sets just the left column, the part the
// test compares.
FIBITMAP* indexed(unsigned bpp, BYTE bottomIndex, RGBQUAD bottomColour, BYTE topIndex, RGBQUAD topColour) {
  FIBITMAP* bitmap = FreeImage_Allocate(2, 2, static_cast<int>(bpp));
  RGBQUAD* palette = FreeImage_GetPalette(bitmap);
  // Clears the entries in use, 2, 16 or 256 depending on the depth, before the two colours go in;
  // a wrong index then shows up as black.
  for (unsigned i = 0; i < FreeImage_GetColorsUsed(bitmap); ++i) palette[i] = RGBQUAD{0, 0, 0, 0};
  palette[bottomIndex] = bottomColour;
  palette[topIndex] = topColour;
  FreeImage_SetPixelIndex(bitmap, 0, 0, &bottomIndex);
  FreeImage_SetPixelIndex(bitmap, 0, 1, &topIndex);
  return bitmap;
}

// The masks tell 5-5-5 from 5-6-5, as both have 16 bits per pixel. The pixel words are written raw
// into the left column, already packed for the given masks.
FIBITMAP* sixteenBit(unsigned redMask, unsigned greenMask, unsigned blueMask, WORD bottom, WORD top) {
  FIBITMAP* bitmap = FreeImage_Allocate(2, 2, 16, redMask, greenMask, blueMask);
  reinterpret_cast<WORD*>(FreeImage_GetScanLine(bitmap, 0))[0] = bottom;
  reinterpret_cast<WORD*>(FreeImage_GetScanLine(bitmap, 1))[0] = top;
  return bitmap;
}

FIBITMAP* floats(FREE_IMAGE_TYPE type, std::initializer_list<float> bottom, std::initializer_list<float> top) {
  FIBITMAP* bitmap = FreeImage_AllocateT(type, 2, 2);
  // The float count per pixel follows the type: a row of two pixels has 8 floats for FIT_RGBAF and
  // 6 for FIT_RGBF.
  unsigned channels = type == FIT_RGBAF ? 4 : 3;
  for (unsigned y = 0; y < 2; ++y) {
    auto* line = reinterpret_cast<float*>(FreeImage_GetScanLine(bitmap, static_cast<int>(y)));
    // The lists given by the tests cover just the left pixel, so the row is zeroed first to give
    // the right one a defined value. A list must not be longer than the row.
    for (unsigned i = 0; i < 2 * channels; ++i) line[i] = 0.0f;
    std::copy((y == 0 ? bottom : top).begin(), (y == 0 ? bottom : top).end(), line);
  }
  return bitmap;
}

class FreeImageLoading : public HomeTest {};

}  // namespace

TEST_F(FreeImageLoading, FilesFreeImageWroteInEveryDepth) {
  constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
  // A 4-bit picture is expected as Indexed8, since QImage has no 4-bit format. In the rounding
  // case products are cut, not rounded: 0.25 x 256 is 64, 0.998 x 256 is 255.49 and gives 255, and
  // 0.0039 x 256 is 0.998 and gives 0. 2.0 would be 512 and is clamped to 255.
  const Written cases[] = {
      {"1 bit", "mono.bmp", FIF_BMP, 0,
       [] { return indexed(1, 1, RGBQUAD{255, 255, 255, 0}, 0, RGBQUAD{0, 0, 0, 0}); }, QImage::Format_Mono,
       qRgb(255, 255, 255), qRgb(0, 0, 0)},
      {"4 bit with a palette", "four.bmp", FIF_BMP, 0,
       [] { return indexed(4, 3, RGBQUAD{20, 10, 200, 0}, 9, RGBQUAD{40, 220, 5, 0}); }, QImage::Format_Indexed8,
       qRgb(200, 10, 20), qRgb(5, 220, 40)},
      {"8 bit with a palette", "palette.png", FIF_PNG, 0,
       [] { return indexed(8, 5, RGBQUAD{30, 200, 10, 0}, 250, RGBQUAD{90, 0, 255, 0}); }, QImage::Format_Indexed8,
       qRgb(10, 200, 30), qRgb(255, 0, 90)},
      {"8 bit grey", "grey.png", FIF_PNG, 0,
       [] {
         FIBITMAP* b = FreeImage_Allocate(2, 2, 8);  // a grey palette
         FreeImage_GetScanLine(b, 0)[0] = 77;
         FreeImage_GetScanLine(b, 1)[0] = 201;
         return b;
       },
       QImage::Format_Indexed8, qRgb(77, 77, 77), qRgb(201, 201, 201)},
      {"16 bit 5-5-5", "555.bmp", FIF_BMP, 0,
       [] { return sixteenBit(FI16_555_RED_MASK, FI16_555_GREEN_MASK, FI16_555_BLUE_MASK, 0x7C00, 0x001F); },
       QImage::Format_RGB555, qRgb(255, 0, 0), qRgb(0, 0, 255)},
      {"16 bit 5-6-5", "565.bmp", FIF_BMP, 0,
       [] { return sixteenBit(FI16_565_RED_MASK, FI16_565_GREEN_MASK, FI16_565_BLUE_MASK, 0xF800, 0x07E0); },
       QImage::Format_RGB16, qRgb(255, 0, 0), qRgb(0, 255, 0)},
      {"24 bit", "rgb.bmp", FIF_BMP, 0,
       [] {
         FIBITMAP* b = FreeImage_Allocate(2, 2, 24);
         setColour(b, 0, 0, 1, 2, 3);
         setColour(b, 0, 1, 250, 128, 9);
         return b;
       },
       QImage::Format_RGB32, qRgb(1, 2, 3), qRgb(250, 128, 9)},
      {"32 bit run-length TGA", "rgba.tga", FIF_TARGA, TARGA_SAVE_RLE,
       [] {
         FIBITMAP* b = FreeImage_Allocate(2, 2, 32);
         setColour(b, 0, 0, 10, 20, 30, 128);
         setColour(b, 0, 1, 200, 100, 50, 255);
         return b;
       },
       QImage::Format_ARGB32, qRgba(10, 20, 30, 128), qRgba(200, 100, 50, 255)},
      {"16-bit grey, scaled linearly", "grey16.png", FIF_PNG, 0,
       [] {
         // The expected white shows that the range found in the picture is stretched: 65000 is its
         // largest value and becomes 255, whereas keeping just the high byte would give 253.
         FIBITMAP* b = FreeImage_AllocateT(FIT_UINT16, 2, 2);
         // The other pixels must be 0, because the darkest and brightest values decide the
         // scaling.
         for (int y = 0; y < 2; ++y)
           for (int x = 0; x < 2; ++x) reinterpret_cast<WORD*>(FreeImage_GetScanLine(b, y))[x] = 0;
         reinterpret_cast<WORD*>(FreeImage_GetScanLine(b, 0))[0] = 65000;
         return b;
       },
       QImage::Format_Indexed8, qRgb(255, 255, 255), qRgb(0, 0, 0)},
      // v x 256, clamped: 1.0 -> 255, 0.5 -> 128, negative and NaN -> 0.
      {"RGBF", "float.pfm", FIF_PFM, 0,
       [] { return floats(FIT_RGBF, {1.0f, 0.5f, 0.0f}, {-0.5f, kNan, 2.0f}); }, QImage::Format_RGB32,
       qRgb(255, 128, 0), qRgb(0, 0, 255)},
      {"RGBF, rounding", "rounding.pfm", FIF_PFM, 0,
       [] { return floats(FIT_RGBF, {0.25f, 0.998f, 1e-9f}, {-1e9f, 0.999f, 0.0039f}); }, QImage::Format_RGB32,
       qRgb(64, 255, 0), qRgb(0, 255, 0)},
      {"RGBAF", "floata.exr", FIF_EXR, EXR_FLOAT | EXR_NONE,
       [] { return floats(FIT_RGBAF, {1.0f, 0.0f, 0.5f, 0.5f}, {0.0f, 1.0f, 0.0f, -3.0f}); }, QImage::Format_ARGB32,
       qRgba(255, 0, 128, 128), qRgba(0, 255, 0, 0)},
  };
  for (const Written& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = home() + "/" + c.file;
    FIBITMAP* bitmap = c.make();
    // The file is written by FreeImage in the case's own format, so the loader is tested on real
    // files and not on a bitmap in memory.
    ASSERT_TRUE(FreeImage_Save(c.format, bitmap, path.c_str(), c.saveFlags));
    // The loader works from the file alone, so the source bitmap can go before the load.
    FreeImage_Unload(bitmap);
    QImage image = uiLoadImageFreeImage(path.c_str());
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.format(), c.expected);
    ASSERT_EQ(image.size(), QSize(2, 2));
    // FreeImage's row 0 is the bottom one, which QImage addresses as y = 1.
    EXPECT_EQ(image.pixel(0, 1), c.bottomLeft);
    EXPECT_EQ(image.pixel(0, 0), c.topLeft);
  }
}

TEST_F(FreeImageLoading, ReadsByContentAndFailsWithoutAPicture) {
  FIBITMAP* bitmap = FreeImage_Allocate(40, 30, 24);
  // Blue comes first, so 0, 128, 255 is orange, the same as qRgb(255, 128, 0) below.
  RGBQUAD orange{0, 128, 255, 0};
  FreeImage_FillBackground(bitmap, &orange);
  // The content is PNG, but the extension says nothing about it, so a loader that went by the name
  // would fail here.
  std::string misnamed = home() + "/picture.dat";
  ASSERT_TRUE(FreeImage_Save(FIF_PNG, bitmap, misnamed.c_str(), 0));
  FreeImage_Unload(bitmap);
  QImage image = uiLoadImageFreeImage(misnamed.c_str());
  ASSERT_FALSE(image.isNull()) << "the bytes name the format, not the name";
  EXPECT_EQ(image.pixel(20, 15), qRgb(255, 128, 0));
  saveScreenshot(image.scaled(160, 120), "orange");

  ASSERT_TRUE(writeTestFile(home() + "/notes.txt", "not a picture at all"));
  // Starts with the first four bytes of a PNG signature and has a matching name, but no picture
  // follows.
  ASSERT_TRUE(writeTestFile(home() + "/broken.png", "\x89PNG but nothing more"));
  // Three ways to fail: content of no known format, a broken picture and a file that does not
  // exist. Each must give a null image.
  for (const char* name : {"notes.txt", "broken.png", "missing.png"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(uiLoadImageFreeImage((home() + "/" + name).c_str()).isNull());
  }
  // A null path is treated like a file that cannot be read.
  EXPECT_TRUE(uiLoadImageFreeImage(nullptr).isNull());

  // A type neither a bitmap nor floating-point colour converts to nothing;
  // the bitmap stays the caller's.
  FIBITMAP* complex = FreeImage_AllocateT(FIT_COMPLEX, 2, 2);
  EXPECT_TRUE(uiImageFromFreeImage(complex).isNull());
  // The conversion did not take the bitmap over, so it is released here.
  FreeImage_Unload(complex);
  EXPECT_TRUE(uiImageFromFreeImage(nullptr).isNull());
}
