// Fuzzes the IFF reader with downloaded-frame bytes: whatever the chunk,
// tile and picture sizes claim, a read ends, stays inside its buffers, and a
// picture it returns holds exactly width x height x channels bytes.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "halvex/core/settings.h"
#include "tarvelon-ui/images/iff_reader.h"

namespace {

const std::string& inputPath() {
  static const std::string path = [] {
    const char* base = std::getenv("TMPDIR");
    return std::string(base && *base ? base : "/tmp") + "/fuzz-iff-" + std::to_string(getpid()) + ".iff";
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Small pictures only, so that a claimed size is refused rather than
  // allocated on every run.
  hlvSettingOverride(HLV_SETTING_UI_IMAGE_MAX_BYTES, "4194304");
  std::atexit([] { std::remove(inputPath().c_str()); });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FILE* file = std::fopen(inputPath().c_str(), "wb");
  if (!file) return 0;
  std::fwrite(data, 1, size, file);
  std::fclose(file);
  IFF_IMAGE* image = iffReadImage(inputPath().c_str());
  if (image) {
    size_t bytes = size_t{image->width} * image->height * image->channels;
    if (bytes > 4194304) __builtin_trap();
    if (bytes) {
      volatile uint8_t last = image->pixels[bytes - 1];
      (void)last;
    }
  }
  iffFreeImage(image);
  iffGetError();
  return 0;
}
