#include "tarvelon/names/app_types.h"

#include <strings.h>

namespace {

// Rows whose short name the service does not state use the display name.
constexpr ZQV_APP_TYPE_ROW kAppTypes[ZQV_APP_TYPE_COUNT] = {
    {0, "Generic", "Generic", ""},
    {1, "Autodesk Maya", "Maya", ".ma,.mb"},
    {2, "Blender", "Blender", ".blend"},
    {3, "3D Studio Max", "3dsmax", ".max"},
    {4, "Mental Ray Standalone", "Mental Ray Standalone", ""},
    {5, "RealFlow Mesh", "RealFlow Mesh", ""},
    {6, "Elecard Converter", "Elecard Converter", ""},
    {7, "HandBrake", "HandBrake", ""},
    {8, "Adobe After Effects", "AfterEffects", ".aepx"},
    {9, "Tarvelon Verification", "Tarvelon", ""},
    {10, "Renderman for Maya", "Renderman for Maya", ""},
    {11, "LightWave9", "LightWave9", ""},
    {12, "FPrime", "FPrime", ""},
    {13, "Rendition", "Rendition", ""},
    {14, "Terragen", "Terragen", ".tgd"},
    {15, "Fusion", "Fusion", ""},
    {16, "Maxwell Render", "Maxwell", ".mxs"},
    {17, "Cinema 4D", "Cinema4D", ".c4d"},
    {18, "V-Ray Standalone", "VRay", ""},
    {19, "Messiah", "Messiah", ""},
    {20, "Vue", "Vue", ""},
    {21, "Autodesk Softimage", "XSI", ""},
    {22, "Luxology Modo", "Modo", ".lxo"},
    {23, "Nuke", "Nuke", ".nk"},
    {24, "RealFlow Sim", "RealFlow Sim", ""},
    {25, "Air", "Air", ""},
    {26, "FFMPEG", "FFMPEG", ""},
    {27, "DJV", "DJV", ""},
    {28, "LightWave", "LightWave", ""},
    {29, "REDLINE", "REDLINE", ""},
    {30, "Arnold", "Arnold", ".ass"},
    {31, "Synchro", "Synchro", ".sp"},
    {32, "Redshift", "Redshift", ".rs"},
    {33, "Houdini", "Houdini", ".hip"},
    {34, "KeyShot", "KeyShot", ".bip"},
    {35, "Daz3D", "Daz3D", ".dsa"},
    {36, "Octane", "Octane", ".orbx,.ocs"},
    {37, "OctaneBench", "OctaneBench", ""},
    {38, "CineBench", "CineBench", ""},
    {39, "UnrealEngine", "Unreal", ".uproject"},
    {40, "Katana", "Katana", ""},
};

constexpr bool idsMatchRows() {
  for (uint32_t i = 0; i < ZQV_APP_TYPE_COUNT; ++i)
    if (kAppTypes[i].id != i) return false;
  return true;
}
static_assert(idsMatchRows(), "the application table is indexed by id");

const char* orUnknown(const char* text) { return text && *text ? text : "Unknown"; }

}  // namespace

std::span<const ZQV_APP_TYPE_ROW> appTypeTable() { return kAppTypes; }

const char* appTypeDisplayName(uint32_t id) {
  return id < ZQV_APP_TYPE_COUNT ? orUnknown(kAppTypes[id].displayName) : "Unknown";
}

const char* appTypeShortName(uint32_t id) {
  return id < ZQV_APP_TYPE_COUNT ? orUnknown(kAppTypes[id].shortName) : "Unknown";
}

const char* appTypeSceneExtensions(uint32_t id) {
  return id < ZQV_APP_TYPE_COUNT ? kAppTypes[id].sceneExtensions : "";
}

uint32_t appTypeFromDisplayName(const char* displayName) {
  if (!displayName) return 0;
  for (const ZQV_APP_TYPE_ROW& row : kAppTypes)
    if (row.displayName && strcasecmp(row.displayName, displayName) == 0) return row.id;
  return 0;
}
