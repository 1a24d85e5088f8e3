// Whether start-up shows the splash picture: only with a branded picture and
// without the "no splash" bit (0x40) of the settings word.
#pragma once

#include <QString>
#include <cstdint>

constexpr uint32_t kSettingsNoSplash = 0x40;

inline bool shellSplashWanted(uint32_t settingsFlags, const QString& splashImagePath) {
  return !(settingsFlags & kSettingsNoSplash) && !splashImagePath.isEmpty();
}
