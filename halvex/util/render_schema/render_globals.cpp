// An analysed scene's render globals as the start of its settings document.
#include <algorithm>
#include <cmath>
#include <limits>

#include "halvex/util/paths/paths.h"
#include "halvex/util/render_schema/render_schema.h"

namespace {

constexpr int32_t kDefaultWidth = 1280, kDefaultHeight = 720;

// A frame number: truncated toward zero, never below 0.
bool frameNumber(const hlvJson& value, uint64_t* number) {
  if (!value.is_number()) return false;
  if (value.is_number_unsigned()) {
    *number = value.get<uint64_t>();
  } else if (value.is_number_integer()) {
    *number = static_cast<uint64_t>(std::max<int64_t>(0, value.get<int64_t>()));
  } else {
    const double real = std::trunc(value.get<double>());
    *number = real <= 0 ? 0
              : real >= static_cast<double>(std::numeric_limits<uint64_t>::max())
                  ? std::numeric_limits<uint64_t>::max()
                  : static_cast<uint64_t>(real);
  }
  return true;
}

// A size: a number (a real truncated) or a boolean (1, 0), within 32 bits.
bool imageSize(const hlvJson& value, int32_t* size) {
  double number;
  if (value.is_boolean()) number = value.get<bool>() ? 1 : 0;
  else if (value.is_number()) number = std::trunc(value.get<double>());
  else return false;
  *size = static_cast<int32_t>(std::clamp<double>(number, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
  return true;
}

const hlvJson* member(const hlvJson& object, const char* name) {
  auto found = object.find(name);
  return found == object.end() ? nullptr : &*found;
}

}  // namespace

std::string hlvRenderSchema::RenderGlobalsToSettings(const std::string& scenePath, const std::string& renderGlobals) {
  const hlvJson parsed = hlvJsonParse(renderGlobals);
  hlvJson settings;
  const hlvJson* globals = parsed.is_object() ? member(parsed, "render_globals") : nullptr;
  if (globals && globals->is_object()) {
    const hlvJson& g = *globals;
    hlvJson& base = settings["baseSettings"];
    base["sceneFile"] = hlvPathFileName(scenePath);
    struct FrameMember {
      const char* name;
      const char* target;
    };
    for (const FrameMember& frame : {FrameMember{"startFrame", "startFrame"}, FrameMember{"endFrame", "endFrame"},
                                     FrameMember{"byFrame", "stepFrame"}}) {
      uint64_t number = 0;
      if (const hlvJson* value = member(g, frame.name); value && frameNumber(*value, &number))
        base["frames"][frame.target] = number;
    }
    // Members of another type than the one read are passed over.
    if (const hlvJson* renderer = member(g, "currentRenderer"); renderer && renderer->is_string())
      base["cpuRender"]["renderer"] = *renderer;
    const hlvJson* format = member(g, "imageFormatStr");
    base["imageGeneration"]["imageFormat"] = format && format->is_string() ? *format : hlvJson("png");
    int32_t width = kDefaultWidth, height = kDefaultHeight;
    if (const hlvJson* value = member(g, "imageWidth")) imageSize(*value, &width);
    if (const hlvJson* value = member(g, "imageHeight")) imageSize(*value, &height);
    base["imageGeneration"]["imageWidth"] = width;
    base["imageGeneration"]["imageHeight"] = height;
    if (const hlvJson* output = member(g, "outputFolder"); output && output->is_string()) base["outputDir"] = *output;
  }
  return hlvJsonDump(settings, 4);
}
