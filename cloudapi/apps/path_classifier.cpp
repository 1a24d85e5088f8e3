#include "cloudapi/apps/path_classifier.h"

#include <cctype>

namespace {

bool blank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

bool startsWithDrive(std::string_view path) {
  const char letter = static_cast<char>(path.empty() ? 0 : path[0] | 0x20);
  return path.size() >= 2 && letter >= 'a' && letter <= 'z' && path[1] == ':';
}

}  // namespace

bool PathClassifier::IsUnixPath(std::string_view& path) const {
  while (!path.empty() && blank(path.front())) path.remove_prefix(1);
  while (!path.empty() && blank(path.back())) path.remove_suffix(1);
  if (path.empty()) return false;
  if (path.front() == '/' || path.front() == '~') return true;
  if (!options.acceptRelative) return false;
  if (path.find('\\') != std::string_view::npos || startsWithDrive(path)) return false;
  return path.find('/') != std::string_view::npos;
}
