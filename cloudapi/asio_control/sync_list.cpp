#include "cloudapi/asio_control/sync_list.h"

#include "halvex/util/text/strings.h"

namespace {

std::string trimmed(const std::string& text) {
  const char* blanks = " \t\r\n";
  size_t first = text.find_first_not_of(blanks);
  if (first == std::string::npos) return {};
  size_t last = text.find_last_not_of(blanks);
  return text.substr(first, last - first + 1);
}

std::vector<std::string> splitCommas(const std::string& text) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    size_t comma = text.find(',', start);
    parts.push_back(trimmed(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start)));
    if (comma == std::string::npos) return parts;
    start = comma + 1;
  }
}

}  // namespace

std::vector<asioSyncListLine> asioParseSyncList(const std::string& text) {
  std::vector<asioSyncListLine> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = trimmed(text.substr(start, end - start));
    start = end + 1;
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> parts = splitCommas(line);
    if (parts.size() != 1 && parts.size() != 2) continue;
    try {
      asioSyncListLine entry;
      entry.localPath = hlvUtf8ToWide(parts[0]);
      if (parts.size() == 2) entry.serverRef = hlvUtf8ToWide(parts[1]);
      lines.push_back(std::move(entry));
    } catch (const std::exception&) {
    }
  }
  return lines;
}
