// The application table: every 3D application the service renders, by the
// application id that jobs carry in TemplateId (ZQV_APP_TYPE).
#pragma once

#include <cstdint>
#include <span>

constexpr uint32_t ZQV_APP_TYPE_COUNT = 41;  // ids 0 to 40

struct ZQV_APP_TYPE_ROW {
  uint32_t id;
  const char* displayName;      // "Autodesk Maya"
  const char* shortName;        // "Maya"
  const char* sceneExtensions;  // ".ma,.mb"; empty when the application has none
};

// All 41 rows, in id order.
std::span<const ZQV_APP_TYPE_ROW> appTypeTable();
// The display name; "Unknown" above 40 or for a row without one.
const char* appTypeDisplayName(uint32_t id);
// The short name; "Unknown" above 40 or for a row without one.
const char* appTypeShortName(uint32_t id);
// The comma-separated scene-file extensions; "" above 40 or when none.
const char* appTypeSceneExtensions(uint32_t id);
// The id whose display name matches, letter case ignored; 0 when none does
// (and for null).
uint32_t appTypeFromDisplayName(const char* displayName);
