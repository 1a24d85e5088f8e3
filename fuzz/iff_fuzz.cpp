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

// The reader takes a path: each input goes to a file, in memory where the
// machine has /dev/shm (a disk file costs most of the run).
const std::string& inputPath() {
  static const std::string path = [] {
    const char* base = std::getenv("TMPDIR");
    std::string folder = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : (base && *base ? base : "/tmp");
    return folder + "/fuzz-iff-" + std::to_string(getpid()) + ".iff";
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Small pictures only, so that a claimed size is refused rather than
  // allocated on every run.
  hlvSettingOverride(HLV_SETTING_UI_IMAGE_MAX_BYTES, "262144");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FILE* file = std::fopen(inputPath().c_str(), "wb");
  if (!file) return 0;
  std::fwrite(data, 1, size, file);
  std::fclose(file);
  IFF_IMAGE* image = iffReadImage(inputPath().c_str());
  std::remove(inputPath().c_str());  // the fuzzer ends without running exit handlers
  if (image) {
    size_t bytes = size_t{image->width} * image->height * image->channels;
    if (bytes > 262144) __builtin_trap();
    if (bytes) {
      volatile uint8_t last = image->pixels[bytes - 1];
      (void)last;
    }
  }
  iffFreeImage(image);
  iffGetError();
  return 0;
}
