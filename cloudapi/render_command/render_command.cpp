#include "cloudapi/render_command/render_command.h"

#include <cctype>
#include <charconv>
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
constexpr std::string_view kDefaultItem = "<default>";

// RemovalMethod values as the farm's tool reads them, by number.
constexpr const char* kRemovalNames[] = {"remove", "leave", "after", "restart"};

// The line as it grows, with the places of the values in it: everything
// else is the tables' own text (templates and the quotes the builder adds).
// The rules that look for patterns in the line only ever match the tables'
// own characters.
class CommandLine {
 public:
  CommandLine() {
    text_.reserve(1024);
    values_.reserve(64);
  }
  void addFixed(std::string_view text) { text_.append(text); }
  // The value with its backslashes doubled and its double quotes escaped,
  // so that it stays one argument; in lower case when asked.
  void addValue(std::string_view text, bool lower) {
    const size_t begin = text_.size();
    for (char c : text) {
      if (c == '\\' || c == '"') text_.push_back('\\');
      text_.push_back(lower ? static_cast<char>(std::tolower(static_cast<unsigned char>(c))) : c);
    }
    values_.push_back({begin, text_.size()});
  }

  bool containsFixed(std::string_view pattern) const { return findFixed(pattern, 0) != std::string::npos; }

  void eraseFixed(std::string_view pattern) {
    for (size_t at = findFixed(pattern, 0); at != std::string::npos; at = findFixed(pattern, at)) {
      text_.erase(at, pattern.size());
      for (Range& value : values_) {
        if (value.begin < at) continue;
        value.begin -= pattern.size();
        value.end -= pattern.size();
      }
    }
  }

  // Every pair of adjacent double quotes of the tables' own text becomes one;
  // the line that results.
  std::string_view collapseQuotes() {
    size_t next = 0;  // the first value not yet passed
    auto fixedQuote = [&](size_t i) {
      while (next < values_.size() && values_[next].end <= i) ++next;
      return text_[i] == '"' && !(next < values_.size() && values_[next].begin <= i);
    };
    size_t kept = 0;
    for (size_t i = 0; i < text_.size(); ++i) {
      const bool pair = i + 1 < text_.size() && text_[i + 1] == '"' && fixedQuote(i) && fixedQuote(i + 1);
      text_[kept++] = text_[i];
      if (pair) ++i;
    }
    text_.resize(kept);
    values_.clear();
    return text_;
  }

 private:
  struct Range {
    size_t begin, end;
  };
  bool overlapsValue(size_t at, size_t length) const {
    for (const Range& value : values_)
      if (value.begin < at + length && value.end > at) return true;
    return false;
  }
  size_t findFixed(std::string_view pattern, size_t from) const {
    for (size_t at = text_.find(pattern, from); at != std::string::npos; at = text_.find(pattern, at + 1))
      if (!overlapsValue(at, pattern.size())) return at;
    return std::string::npos;
  }

  std::string text_;
  std::vector<Range> values_;  // in line order
};

// A row's value before escaping, either the record's own text or one made
// in the build's scratch text; whether the builder wraps it in quotes.
struct RowValue {
  std::string_view text;
  bool quoted = false;
};

bool declaresAs(HLV_CONTAINER* record, HLV_CONTAINER_OID oid) {
  HLV_CONTAINER_SLOT_INFO info{};
  return hlvContainerSlotInfo(record, hlvContainerOidIndex(oid), &info) && info.declared && info.oid == oid;
}

template <typename Number>
std::string_view numberText(Number value, std::string& scratch) {
  char buffer[32];
  auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
  scratch.assign(buffer, error == std::errc() ? end : buffer);
  return scratch;
}

// "%f" as the C locale writes it: the farm reads a decimal point, whatever
// the process locale (a German one would give "1,500000").
std::string_view fixedText(double value, std::string& scratch) {
  char buffer[400];  // the widest double in fixed notation with six decimals
  auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
  scratch.assign(buffer, error == std::errc() ? end : buffer);
  return scratch;
}

// The object's value as the line shows it, before escaping.
std::optional<std::string_view> objectText(HLV_CONTAINER* record, HLV_CONTAINER_OID oid, uint32_t templateId,
                                           std::string& scratch) {
  if (oid == CLOUD_JOB_TEMPLATE_ID) return std::string_view(appTypeShortName(templateId));
  // A text of an object declared otherwise reads as none.
  const uint32_t type = hlvContainerOidType(oid);
  if (type != HLV_TYPE_STRING && !declaresAs(record, oid)) return std::nullopt;
  switch (type) {
    case HLV_TYPE_STRING: {
      const char* text = hlvContainerInternalGetStr(record, oid);
      if (!text) return std::nullopt;
      if (oid != CLOUD_JOB_SCENE_FILE || text[0] == '/') return std::string_view(text);
      scratch.clear();
      scratch.push_back('/');
      scratch.append(text);
      return scratch;
    }
    case HLV_TYPE_UINT32: {
      uint32_t number = hlvContainerInternalGetUint(record, oid);
      if (oid == CLOUD_JOB_REMOVAL_METHOD && number < std::size(kRemovalNames))
        return std::string_view(kRemovalNames[number]);
      return numberText(number, scratch);
    }
    case HLV_TYPE_INT32:
      return numberText(static_cast<int32_t>(hlvContainerInternalGetUint(record, oid)), scratch);
    case HLV_TYPE_DOUBLE:
      if (!hlvContainerIsSet(record, oid)) return std::nullopt;
      return fixedText(hlvContainerGetDouble(record, oid), scratch);
    default:
      return std::nullopt;
  }
}

bool isDefaultItem(std::string_view text) {
  return text.size() == kDefaultItem.size() && hlvStrCaseCmp(std::string(text).c_str(), kDefaultItem.data()) == 0;
}

std::optional<RowValue> rowValue(HLV_CONTAINER* record, HLV_CONTAINER_OID oid, uint32_t templateId,
                                 std::string& scratch) {
  std::optional<std::string_view> text = objectText(record, oid, templateId, scratch);
  if (!text || text->empty() || isDefaultItem(*text)) return std::nullopt;
  return RowValue{*text, oid != CLOUD_JOB_SCENE_FILE && text->find(' ') != std::string_view::npos};
}

// A value the template already encloses in its own pair of double quotes
// needs none of its own: quotes around it would end the template's pair
// ("$APP("my p")" is two arguments).
bool insideTemplateQuotes(std::string_view format, size_t at) {
  size_t before = 0;
  for (size_t i = 0; i < at; ++i) before += format[i] == '"';
  return before % 2 == 1 && format.find('"', at) != std::string_view::npos;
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
    const bool quoted = value.quoted && !insideTemplateQuotes(format, at);
    if (quoted) line.addFixed("\"");
    line.addValue(value.text, lower);
    if (quoted) line.addFixed("\"");
    done = at + (lower ? kValueLower.size() : kValue.size());
  }
  line.addFixed(format.substr(done));
}

void addRow(CommandLine& line, const CLOUD_RENDER_OPTION& row, HLV_CONTAINER* job, HLV_CONTAINER* options,
            uint32_t templateId, std::string& scratch) {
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
  std::optional<RowValue> value = rowValue(record, row.oid, templateId, scratch);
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
  std::string scratch;
  line.addFixed("zqv --submit");
  for (uint32_t i = 0; table && i < rowCount; ++i) addRow(line, table[i], job, options, templateId, scratch);
  // A tiled job keeps the mask macro for the farm.
  if (!line.containsFixed(kTileRequest)) line.eraseFixed(kRegMask);
  hlvContainerFree(options);
  std::string_view text = line.collapseQuotes();
  return store->strndup(text.data(), text.size());
}

const CLOUD_APP_OPTION_LIST* zqvCloudAppTableFind(int32_t key, const CLOUD_APP_OPTION_LIST* table,
                                                  uint32_t rowCount) {
  for (uint32_t i = 0; table && i < rowCount; ++i)
    if (table[i].key == key) return &table[i];
  return nullptr;
}
