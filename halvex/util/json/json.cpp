#include "halvex/util/json/json.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <stdexcept>

#include "halvex/core/log.h"
#include "halvex/core/settings.h"

namespace {

const hlvJson& member(const hlvJson& object, const char* key) {
  if (!key) throw std::runtime_error("Key is NULL");
  if (!object.is_object() || !object.contains(key)) throw std::runtime_error(std::string("Key not found: ") + key);
  return object.at(key);
}

[[noreturn]] void outOfRange(const char* key) { throw std::out_of_range(std::string("Number out of range: ") + key); }

// The member as T. Floating values are cut toward zero, so they fit when
// they lie strictly between min - 1 and max + 1; anything else that is no
// number is left to the library, which raises its type error.
template <typename T>
T wholeNumber(const hlvJson& object, const char* key) {
  const hlvJson& value = member(object, key);
  using Limits = std::numeric_limits<T>;
  if (value.is_number_unsigned()) {
    uint64_t number = value.get<uint64_t>();
    if (number > static_cast<uint64_t>(Limits::max())) outOfRange(key);
    return static_cast<T>(number);
  }
  if (value.is_number_integer()) {
    int64_t number = value.get<int64_t>();
    if (number < static_cast<int64_t>(Limits::min()) ||
        (number > 0 && static_cast<uint64_t>(number) > static_cast<uint64_t>(Limits::max())))
      outOfRange(key);
    return static_cast<T>(number);
  }
  if (value.is_number_float()) {
    double number = value.get<double>();
    const double above = std::ldexp(1.0, Limits::digits);
    const double below = Limits::is_signed ? -above - 1.0 : -1.0;
    if (!(number > below && number < above)) outOfRange(key);  // NaN fails too
    return static_cast<T>(number);
  }
  return value.get<T>();
}

}  // namespace

bool hlvJsonNestingAllowed(std::string_view text) {
  const int64_t limit = hlvSettingInt(HLV_SETTING_UTIL_JSON_NESTING_LIMIT);
  int64_t depth = 0;
  bool inString = false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (inString) {
      if (c == '\\')
        ++i;
      else if (c == '"')
        inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > limit) {
        hlvLogError("JSON nested deeper than %lld levels refused (byte %zu)\n", static_cast<long long>(limit), i);
        return false;
      }
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return true;
}

hlvJson hlvJsonParse(const std::string& text) {
  if (!hlvJsonNestingAllowed(text)) return hlvJson();
  hlvJson parsed = hlvJson::parse(text, nullptr, false);
  if (parsed.is_discarded()) return hlvJson();
  return parsed;
}

hlvJson hlvJsonParseStr(const char* text) {
  if (!text || !hlvJsonNestingAllowed(text) || !hlvJson::accept(text)) return hlvJson();
  try {
    return hlvJson::parse(text);
  } catch (const hlvJson::parse_error& e) {
    std::printf("JSON Parse Error: %s\n", e.what());
    throw;
  }
}

std::string hlvJsonDump(const hlvJson& value, int indent) { return value.dump(indent, ' '); }

std::string hlvJsonDumpMap(const std::map<std::string, hlvJsonBasicValue>& members, int indent) {
  hlvJson object = hlvJson::object();
  for (const auto& member : members) {
    hlvJson& slot = object[member.first];
    std::visit([&slot](const auto& v) { slot = v; }, member.second);
  }
  return object.dump(indent, ' ');
}

bool hlvJsonGetBool(const hlvJson& object, const char* key) { return member(object, key).get<bool>(); }

int32_t hlvJsonGetInt(const hlvJson& object, const char* key) { return wholeNumber<int32_t>(object, key); }

uint32_t hlvJsonGetUint(const hlvJson& object, const char* key) { return wholeNumber<uint32_t>(object, key); }

uint64_t hlvJsonGetUint64(const hlvJson& object, const char* key) { return wholeNumber<uint64_t>(object, key); }

std::string hlvJsonGetStr(const hlvJson& object, const char* key) {
  if (!key || !object.is_object()) return {};
  auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return {};
  return it->get<std::string>();
}

void hlvJsonSetBool(hlvJson& object, const char* key, bool value) {
  if (key) object[key] = value;
}

void hlvJsonSetBool(hlvJson& object, const char* key, const uint8_t* value) {
  if (key && value) object[key] = *value != 0;
}

void hlvJsonSetInt(hlvJson& object, const char* key, const int32_t* value) {
  if (key && value) object[key] = *value;
}

void hlvJsonSetStr(hlvJson& object, const char* key, const char* text) {
  if (key) object[key] = text ? text : "";
}

void hlvJsonSetString(hlvJson& object, const char* key, const std::string& text) {
  if (key) object[key] = text;
}

void hlvJsonSetStrPtr(hlvJson& object, const char* key, const char* const* text) {
  if (key && text && *text) object[key] = *text;
}

void hlvJsonSetUint64(hlvJson& object, const char* key, uint64_t value) {
  if (key) object[key] = value;
}

void hlvJsonSetUint64(hlvJson& object, const char* key, const uint64_t* value) {
  if (key && value) object[key] = *value;
}

bool hlvSafeJsonMap::contains(const std::string& name) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return values_.count(name) != 0;
}

int64_t hlvSafeJsonMap::getInt(const std::string& name) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = values_.find(name);
  if (it == values_.end()) return 0;
  const hlvJson& value = it->second;
  if (value.is_boolean()) return value.get<bool>() ? 1 : 0;
  if (value.is_number_unsigned()) return static_cast<int64_t>(value.get<uint64_t>());
  if (value.is_number_integer()) return value.get<int64_t>();
  if (value.is_number_float()) {
    double number = value.get<double>();
    if (!(number > -9.2e18 && number < 9.2e18)) return 0;
    return static_cast<int64_t>(number);
  }
  return 0;
}

std::string hlvSafeJsonMap::getString(const std::string& name) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = values_.find(name);
  if (it == values_.end() || !it->second.is_string()) return {};
  return it->second.get<std::string>();
}

void hlvSafeJsonMap::set(const std::string& name, const std::string& value) {
  std::lock_guard<std::mutex> lock(mutex_);
  values_[name] = value;
}

void hlvSafeJsonMap::loadJson(const std::string& text) {
  hlvJson parsed = hlvJsonParse(text);
  std::lock_guard<std::mutex> lock(mutex_);
  values_.clear();
  if (!parsed.is_object()) return;
  for (auto& [name, value] : parsed.items()) values_[name] = std::move(value);
}

size_t hlvSafeJsonMap::size() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return values_.size();
}
