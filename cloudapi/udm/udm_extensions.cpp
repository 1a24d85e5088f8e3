// The session's two extension lists (compressed extensions, extension
// filter): kept for display, read by nothing else, emptied when the session
// ends.
#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "cloudapi/udm/udm_client.h"
#include "halvex/core/strlist.h"

namespace {

// Keeps two process-wide extension lists under one mutex. Text passes through withoutDots on its
// way in and comes back as one joined string. Setting the compressed extensions replaces that
// list, while the filter grows with each call until both are cleared together.
struct Extensions {
  std::mutex mutex;
  std::unique_ptr<CStrList> compressed = std::make_unique<CStrList>();
  std::unique_ptr<CStrList> filter = std::make_unique<CStrList>();
};

Extensions& extensions() {
  // Allocated once and not destroyed, so threads still running at process exit can use the mutex
  // and lists.
  static Extensions* e = new Extensions;
  return *e;
}

// The list's text without dots: "tar.gz, .ZIP" becomes "targz, ZIP".
std::string withoutDots(const char* text) {
  std::string undotted = text ? text : "";
  std::erase(undotted, '.');
  return undotted;
}

std::string joined(CStrList& list) {
  // Callers hold the mutex here, and the text is copied into a string before they let it go; null
  // becomes empty text.
  const char* text = list.join();
  return text ? text : "";
}

}  // namespace

void zqvCloudSetCompressedExtensions(const char* list) {
  Extensions& e = extensions();
  std::lock_guard<std::mutex> lock(e.mutex);
  e.compressed = std::make_unique<CStrList>();
  e.compressed->add(withoutDots(list).c_str());
}

void zqvCloudAddExtensionFilter(const char* list) {
  Extensions& e = extensions();
  std::lock_guard<std::mutex> lock(e.mutex);
  e.filter->add(withoutDots(list).c_str());
}

void zqvCloudClearExtensionLists() {
  Extensions& e = extensions();
  std::lock_guard<std::mutex> lock(e.mutex);
  e.compressed = std::make_unique<CStrList>();
  e.filter = std::make_unique<CStrList>();
}

std::string zqvCloudCompressedExtensions() {
  std::lock_guard<std::mutex> lock(extensions().mutex);
  return joined(*extensions().compressed);
}

std::string zqvCloudExtensionFilter() {
  std::lock_guard<std::mutex> lock(extensions().mutex);
  return joined(*extensions().filter);
}
