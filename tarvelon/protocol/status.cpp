/*
 * Turns a status code into its constant's name or into a printable message. Both lookups index one
 * table with a row for each code from 0 to 156, built on first use and not changed afterwards.
 * Names are handed out as pointers into that table, whereas messages are formatted anew in the
 * caller's store.
 */
#include "tarvelon/protocol/status.h"

#include <array>
#include <cctype>
#include <string>

#include "halvex/core/store.h"

namespace {

constexpr const char kPrefix[] = "ZQV_CLOUD_STATUS_";

struct StatusRow {
  std::string name;
  std::string text;  // without the "Error %3u: " lead
};
using StatusTable = std::array<StatusRow, ZQV_CLOUD_STATUS_LAST + 1>;

// "NO_CONNECTION" -> "No connection".
std::string textFromName(const char* suffix) {
  std::string text;
  for (const char* p = suffix; *p; ++p) {
    char c = *p == '_' ? ' ' : static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
    text += c;
  }
  if (!text.empty()) text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
  return text;
}

// The order matters: rows first get generic values, then the two lists overwrite what they know.
// Code 41 thus keeps the generated name ZQV_CLOUD_STATUS_41 but gets its own text, while 146 stays
// generic in both.
StatusTable buildTable() {
  StatusTable table;
  for (uint32_t code = 0; code <= ZQV_CLOUD_STATUS_LAST; ++code) {
    table[code].name = kPrefix + std::to_string(code);
    table[code].text = "Service status " + std::to_string(code);
  }
// The local pointer lets one expression test either a literal or nullptr; a std::string must not
// be built from null.
#define ZQV_CLOUD_STATUS_ROW(suffix, code, message)          \
  {                                                          \
    const char* given = message;                             \
    table[code].name = std::string(kPrefix) + #suffix;       \
    table[code].text = given ? given : textFromName(#suffix); \
  }
  ZQV_CLOUD_STATUS_TABLE(ZQV_CLOUD_STATUS_ROW)
#undef ZQV_CLOUD_STATUS_ROW
#define ZQV_CLOUD_STATUS_TEXT_ROW(code, message) table[code].text = message;
  ZQV_CLOUD_STATUS_TEXT_ONLY(ZQV_CLOUD_STATUS_TEXT_ROW)
#undef ZQV_CLOUD_STATUS_TEXT_ROW
  return table;
}

const StatusTable& statusTable() {
  static const StatusTable table = buildTable();
  return table;
}

}  // namespace

const char* zqvCloudStatusName(uint32_t status) {
  if (status > ZQV_CLOUD_STATUS_LAST) return "?";
  return statusTable()[status].name.c_str();
}

const char* zqvCloudStatusText(uint32_t status, CStore* store) {
  if (!store) return nullptr;
  if (status > ZQV_CLOUD_STATUS_LAST) return store->format("Unknown error code:%u", status);
  return store->format("Error %3u: %s", status, statusTable()[status].text.c_str());
}
