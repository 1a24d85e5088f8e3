#include "cloudapi/render_command/render_command.h"

#include <cctype>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "halvex/core/store.h"
#include "halvex/core/strings.h"
#include "tarvelon/layouts/cloud_job.h"
#include "tarvelon/names/app_types.h"

namespace {

constexpr std::string_view kValue = "$(VALUE)";
constexpr std::string_view kValueLower = "$(VALUE_LOWERCASE)";
constexpr std::string_view kRegMask = "$(REG_MASK)";
constexpr std::string_view kTileRequest = "--tileRequest";

// RemovalMethod values as the farm's tool reads them, by number.
constexpr const char* kRemovalNames[] = {"remove", "leave", "after", "restart"};

// The line as it grows, each character marked as the tables' own (template
// text and the quotes the builder adds) or a value's. The rules that look
// for patterns in the line only ever match the tables' own characters.
class CommandLine {
 public:
  void addFixed(std::string_view text) { add(text, true); }
  void addValue(std::string_view text) { add(text, false); }

  bool containsFixed(std::string_view pattern) const { return findFixed(pattern, 0) != std::string::npos; }

  void eraseFixed(std::string_view pattern) {
    for (size_t at = findFixed(pattern, 0); at != std::string::npos; at = findFixed(pattern, at)) {
      text_.erase(at, pattern.size());
      fixed_.erase(fixed_.begin() + at, fixed_.begin() + at + pattern.size());
    }
  }

  // Every pair of adjacent double quotes of the tables' own text becomes one.
  std::string collapsedQuotes() const {
    std::string out;
    out.reserve(text_.size());
    for (size_t i = 0; i < text_.size(); ++i) {
      out.push_back(text_[i]);
      if (isFixedQuote(i) && i + 1 < text_.size() && isFixedQuote(i + 1)) ++i;
    }
    return out;
  }

 private:
  void add(std::string_view text, bool fixed) {
    text_.append(text);
    fixed_.insert(fixed_.end(), text.size(), fixed);
  }
  bool isFixedQuote(size_t i) const { return text_[i] == '"' && fixed_[i]; }
  size_t findFixed(std::string_view pattern, size_t from) const {
    for (size_t at = text_.find(pattern, from); at != std::string::npos; at = text_.find(pattern, at + 1)) {
      bool allFixed = true;
      for (size_t i = at; i < at + pattern.size() && allFixed; ++i) allFixed = fixed_[i];
      if (allFixed) return at;
    }
    return std::string::npos;
  }

  std::string text_;
  std::vector<bool> fixed_;
};

// A row's value: its text (escaped) and whether the builder wraps it in quotes.
struct RowValue {
  std::string text;
  bool quoted = false;
};

bool declaresAs(HLV_CONTAINER* record, HLV_CONTAINER_OID oid) {
  HLV_CONTAINER_SLOT_INFO info{};
  return hlvContainerSlotInfo(record, hlvContainerOidIndex(oid), &info) && info.declared && info.oid == oid;
}

std::string numberText(const char* format, auto value) {
  char buffer[64];
  snprintf(buffer, sizeof buffer, format, value);
  return buffer;
}

// The object's value as the line shows it, before escaping.
std::optional<std::string> objectText(HLV_CONTAINER* record, HLV_CONTAINER_OID oid, uint32_t templateId) {
  if (oid == CLOUD_JOB_TEMPLATE_ID) return std::string(appTypeShortName(templateId));
  if (!declaresAs(record, oid)) return std::nullopt;
  switch (hlvContainerOidType(oid)) {
    case HLV_TYPE_STRING: {
      const char* text = hlvContainerInternalGetStr(record, oid);
      if (!text) return std::nullopt;
      if (oid == CLOUD_JOB_SCENE_FILE && text[0] != '/') return "/" + std::string(text);
      return std::string(text);
    }
    case HLV_TYPE_UINT32: {
      uint32_t number = hlvContainerInternalGetUint(record, oid);
      if (oid == CLOUD_JOB_REMOVAL_METHOD && number < std::size(kRemovalNames)) return kRemovalNames[number];
      return numberText("%u", number);
    }
    case HLV_TYPE_INT32:
      return numberText("%d", static_cast<int32_t>(hlvContainerInternalGetUint(record, oid)));
    case HLV_TYPE_DOUBLE:
      if (!hlvContainerIsSet(record, oid)) return std::nullopt;
      return numberText("%f", hlvContainerGetDouble(record, oid));
    default:
      return std::nullopt;
  }
}

// Backslashes doubled, double quotes escaped: a value stays one argument.
std::string escaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '\\' || c == '"') out.push_back('\\');
    out.push_back(c);
  }
  return out;
}

std::optional<RowValue> rowValue(HLV_CONTAINER* record, HLV_CONTAINER_OID oid, uint32_t templateId) {
  std::optional<std::string> text = objectText(record, oid, templateId);
  if (!text || text->empty() || hlvStrCaseCmp(text->c_str(), "<default>") == 0) return std::nullopt;
  RowValue value{escaped(*text)};
  value.quoted = oid != CLOUD_JOB_SCENE_FILE && text->find(' ') != std::string::npos;
  return value;
}

std::string lowerCase(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// A value the template already encloses in its own pair of double quotes
// needs none of its own: quotes around it would end the template's pair
// ("$APP("my p")" is two arguments).
bool insideTemplateQuotes(std::string_view format, size_t at) {
  size_t before = 0;
  for (size_t i = 0; i < at; ++i) before += format[i] == '"';
  return before % 2 == 1 && format.find('"', at) != std::string_view::npos;
}

void addValue(CommandLine& line, bool quoted, const std::string& text) {
  if (quoted) line.addFixed("\"");
  line.addValue(text);
  if (quoted) line.addFixed("\"");
}

// The template with each placeholder replaced by the value, in one pass.
void expand(CommandLine& line, std::string_view format, const RowValue& value) {
  size_t done = 0;
  for (size_t at = format.find("$(VALUE"); at != std::string_view::npos; at = format.find("$(VALUE", done)) {
    std::string_view rest = format.substr(at);
    bool lower = rest.starts_with(kValueLower);
    if (!lower && !rest.starts_with(kValue)) {
      line.addFixed(format.substr(done, at + 1 - done));
      done = at + 1;
      continue;
    }
    line.addFixed(format.substr(done, at - done));
    addValue(line, value.quoted && !insideTemplateQuotes(format, at), lower ? lowerCase(value.text) : value.text);
    done = at + (lower ? kValueLower.size() : kValue.size());
  }
  line.addFixed(format.substr(done));
}

void addRow(CommandLine& line, const CLOUD_RENDER_OPTION& row, HLV_CONTAINER* job, HLV_CONTAINER* options,
            uint32_t templateId) {
  std::string_view format = row.format ? row.format : "";
  if (row.kind == CLOUD_RENDER_OPTION_LITERAL ||
      (row.kind == CLOUD_RENDER_OPTION_FLAG && hlvContainerIsFlagSet2(job, row.oid, row.mask))) {
    if (format.empty()) return;
    line.addFixed(" ");
    line.addFixed(format);
    return;
  }
  if (row.kind == CLOUD_RENDER_OPTION_FLAG) return;
  HLV_CONTAINER* record = row.kind == CLOUD_RENDER_OPTION_APP ? options : job;
  std::optional<RowValue> value = rowValue(record, row.oid, templateId);
  if (!value) return;
  line.addFixed(" ");
  expand(line, format, *value);
}

}  // namespace

const char* zqvCloudBuildSubmitCommand(HLV_CONTAINER* job, const CLOUD_RENDER_OPTION* table,
                                       uint32_t rowCount, CStore* store) {
  if (!job || !store) return nullptr;
  HLV_CONTAINER* options = hlvContainerBinaryGetCon(job, CLOUD_JOB_TEMPLATE_OPTIONS);
  if (!options) return nullptr;
  uint32_t templateId = hlvContainerInternalGetUint(job, CLOUD_JOB_TEMPLATE_ID);
  CommandLine line;
  line.addFixed("zqv --submit");
  for (uint32_t i = 0; table && i < rowCount; ++i) addRow(line, table[i], job, options, templateId);
  // A tiled job keeps the mask macro for the farm.
  if (!line.containsFixed(kTileRequest)) line.eraseFixed(kRegMask);
  hlvContainerFree(options);
  std::string text = line.collapsedQuotes();
  return store->strndup(text.data(), text.size());
}

const CLOUD_APP_OPTION_LIST* zqvCloudAppTableFind(int32_t key, const CLOUD_APP_OPTION_LIST* table,
                                                  uint32_t rowCount) {
  for (uint32_t i = 0; table && i < rowCount; ++i)
    if (table[i].key == key) return &table[i];
  return nullptr;
}
