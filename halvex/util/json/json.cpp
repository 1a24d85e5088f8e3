#include "halvex/util/json/json.h"

#include <cstdio>
#include <stdexcept>

namespace {

const hlvJson& member(const hlvJson& object, const char* key) {
  if (!key) throw std::runtime_error("Key is NULL");
  if (!object.is_object() || !object.contains(key)) throw std::runtime_error(std::string("Key not found: ") + key);
  return object.at(key);
}

}  // namespace

hlvJson hlvJsonParse(const std::string& text) {
  hlvJson parsed = hlvJson::parse(text, nullptr, false);
  return parsed.is_discarded() ? hlvJson() : parsed;
}

hlvJson hlvJsonParseStr(const char* text) {
  if (!text || !hlvJson::accept(text)) return hlvJson();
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
  for (const auto& [name, value] : members)
    std::visit([&object, &name](const auto& v) { object[name] = v; }, value);
  return object.dump(indent, ' ');
}

bool hlvJsonGetBool(const hlvJson& object, const char* key) { return member(object, key).get<bool>(); }

int32_t hlvJsonGetInt(const hlvJson& object, const char* key) { return member(object, key).get<int32_t>(); }

uint32_t hlvJsonGetUint(const hlvJson& object, const char* key) { return member(object, key).get<uint32_t>(); }

uint64_t hlvJsonGetUint64(const hlvJson& object, const char* key) { return member(object, key).get<uint64_t>(); }

std::string hlvJsonGetStr(const hlvJson& object, const char* key) {
  if (!key || !object.is_object()) return {};
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) return {};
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
  hlvJson parsed = hlvJson::parse(text, nullptr, false);
  std::lock_guard<std::mutex> lock(mutex_);
  values_.clear();
  if (parsed.is_discarded() || !parsed.is_object()) return;
  for (auto& [name, value] : parsed.items()) values_[name] = value;
}

size_t hlvSafeJsonMap::size() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return values_.size();
}
