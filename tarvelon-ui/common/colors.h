// Colours: the row colour of each job state and the 0xRRGGBBAA colour words
// that settings and records store.
#pragma once

#include <QColor>
#include <cstdint>

// The colour of a state code 0..12 (alpha 255); an invalid QColor outside it.
QColor uiStatusColor(int stateCode);
// Red in bits 24-31, green 16-23, blue 8-15, alpha 0-7.
QColor uiColorFromRgba(uint32_t rgba);
// The inverse, except that opaque black gives 0 (0 is what records hold for
// "no colour set", and black is what they mean by it).
uint32_t uiColorToRgba(const QColor& color);
