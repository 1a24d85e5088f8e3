#include "tarvelon-ui/common/session_access.h"

#include <mutex>

namespace {

std::mutex g_accessMutex;
UiSessionAccess g_access;

// The installed functions are copied out and called outside the lock, so a
// slow accessor never holds up another thread's question.
UiSessionAccess currentAccess() {
  std::lock_guard<std::mutex> lock(g_accessMutex);
  return g_access;
}

}  // namespace

void uiSetSessionAccess(UiSessionAccess access) {
  std::lock_guard<std::mutex> lock(g_accessMutex);
  g_access = std::move(access);
}

bool uiSessionAddress(std::string& host, uint32_t& port) {
  host.clear();
  port = 0;
  UiSessionAccess access = currentAccess();
  if (access.address && access.address(host, port) && !host.empty()) return true;
  host.clear();
  port = 0;
  return false;
}

QString uiTempFolder() {
  UiSessionAccess access = currentAccess();
  return access.tempFolder ? access.tempFolder() : QString();
}
