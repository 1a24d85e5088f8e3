#include "kestrin/shell/window/preview_files.h"

#include <atomic>
#include <cstdint>

namespace {

constexpr uint32_t kLastPreviewNumber = 10000;
std::atomic<uint32_t> g_previewNumber{0};

}  // namespace

QString shellNextPreviewImagePath(const QString& folder) {
  uint32_t number = g_previewNumber.load();
  while (!g_previewNumber.compare_exchange_weak(number, number >= kLastPreviewNumber ? 0 : number + 1)) {
  }
  return QString("%1/preview-image-%2.png").arg(folder).arg(number);
}
