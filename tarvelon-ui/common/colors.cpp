#include "tarvelon-ui/common/colors.h"

#include <iterator>

namespace {

struct Rgb {
  int red, green, blue;
};

// Indexed by state code.
constexpr Rgb kStateColors[] = {
    {204, 204, 255},  // 0
    {255, 0, 0},      // 1
    {0, 225, 0},      // 2
    {204, 255, 153},  // 3
    {255, 153, 102},  // 4
    {204, 255, 153},  // 5
    {204, 255, 153},  // 6
    {170, 255, 205},  // 7
    {204, 255, 153},  // 8
    {0, 225, 0},      // 9
    {255, 153, 102},  // 10
    {204, 255, 153},  // 11
    {0, 225, 0},      // 12
};

}  // namespace

QColor uiStatusColor(int stateCode) {
  if (stateCode < 0 || stateCode >= static_cast<int>(std::size(kStateColors))) return QColor();
  const Rgb& rgb = kStateColors[stateCode];
  return QColor(rgb.red, rgb.green, rgb.blue, 255);
}

QColor uiColorFromRgba(uint32_t rgba) {
  return QColor((rgba >> 24) & 0xFF, (rgba >> 16) & 0xFF, (rgba >> 8) & 0xFF, rgba & 0xFF);
}

uint32_t uiColorToRgba(const QColor& color) {
  uint32_t rgba = (static_cast<uint32_t>(color.red()) << 24) |
                  (static_cast<uint32_t>(color.green()) << 16) |
                  (static_cast<uint32_t>(color.blue()) << 8) | static_cast<uint32_t>(color.alpha());
  return rgba == 0x000000FFu ? 0 : rgba;
}
