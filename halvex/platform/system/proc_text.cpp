#include "halvex/platform/system/proc_text.h"

#include <fstream>

namespace {

std::string _trimmed(const std::string& text, size_t begin, size_t end) {
  while (begin < end && isspace(static_cast<unsigned char>(text[begin]))) ++begin;
  while (end > begin && isspace(static_cast<unsigned char>(text[end - 1]))) --end;
  return text.substr(begin, end - begin);
}

}  // namespace

bool _hlvForEachProcField(const char* path,
                          const std::function<bool(const std::string& key, const std::string& value)>& visit) {
  std::ifstream in(path);
  if (!in) return false;
  std::string line;
  while (std::getline(in, line)) {
    size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    if (!visit(_trimmed(line, 0, colon), _trimmed(line, colon + 1, line.size()))) break;
  }
  return true;
}
