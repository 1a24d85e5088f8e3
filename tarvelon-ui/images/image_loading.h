// The two loaders behind xImageWindow::LoadImage: FreeImage for every format
// but IFF, our own reader for IFF (iff_reader.h). Both take UTF-8 paths and
// give a null QImage on any failure. Safe on any thread (the thumbnail
// strip's eight loaders call them at once).
#pragma once

#include <QImage>

struct FIBITMAP;

// Detects the format from the file's bytes, else from its name; loads and
// converts the picture (uiImageFromFreeImage). Null when the format is
// unknown, cannot be read, or the load fails.
QImage uiLoadImageFreeImage(const char* path);

// A FreeImage bitmap as a QImage with 8 bits per channel; the bitmap stays
// the caller's. Standard bitmaps are converted by their depth:
//   1 bit Mono, 4 and 8 bits Indexed8 (with the bitmap's palette),
//   16 bits 5-5-5 RGB555, other 16 bits RGB16 (5-6-5), 24 bits RGB32,
//   32 bits ARGB32;
// other standard types go through FreeImage's linear scaling to 8 bits.
// Floating-point RGB and RGBA become RGB32 and ARGB32, each channel v as
// v x 256 clamped to 0...255 (negative values and NaN give 0). Anything else
// gives a null image.
QImage uiImageFromFreeImage(FIBITMAP* source);

// Reads a Maya IFF file: 4 channels become ARGB32, 3 channels RGB32, the
// picture's bottom row last. On failure writes "Couldn't parse the IFF file
// '<path>' (<error name>)." to the debug output and returns a null image; a
// record with 0 or 1 channels gives a null image without a message.
QImage uiLoadIffImage(const char* path);
