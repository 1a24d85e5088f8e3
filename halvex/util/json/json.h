// Field helpers over nlohmann::json, shared by the QUIC and asio clients,
// the push channels, reports and panels.
//
// Numeric and boolean getters raise: a missing key std::runtime_error
// "Key not found: <key>", a null key "Key is NULL", another type the JSON
// library's type error ("type must be number, but is ..."). The numeric
// getters take booleans as 1 and 0 and cut floating values toward zero; a
// number the result type cannot hold (1e300, -1 or -1.5 for an unsigned
// getter, 2^31 for hlvJsonGetInt) raises std::out_of_range "Number out of
// range: <key>", never a wrapped value. The string getter is lenient: a
// missing member, or one that is no string (null, a number, an object: a
// peer's wrong type), reads as an empty text.
//
// Texts from outside may nest arrays and objects no deeper than the setting
// util.json_nesting_limit: copying, dumping or comparing a value recurses
// once per level, so a deeper text would overflow the stack.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <variant>

using hlvJson = nlohmann::json;

// The parsed value, or a null value when the text is not valid JSON or nests
// too deep (logged).
hlvJson hlvJsonParse(const std::string& text);
// Null for a null text or one that fails the acceptance check (nesting too
// deep included); a parse error prints "JSON Parse Error: " and its text to
// the standard output and is thrown again.
hlvJson hlvJsonParseStr(const char* text);
// Whether the text's arrays and objects nest within the limit; a refusal is
// logged. For parsers of outside text that do not go through the two above.
bool hlvJsonNestingAllowed(std::string_view text);

// Indented by `indent` blanks per level (-1: one line); members in ascending
// byte order of their names.
std::string hlvJsonDump(const hlvJson& value, int indent);
using hlvJsonBasicValue = std::variant<std::string, int64_t, uint64_t, bool, double>;
std::string hlvJsonDumpMap(const std::map<std::string, hlvJsonBasicValue>& members, int indent);

bool hlvJsonGetBool(const hlvJson& object, const char* key);
int32_t hlvJsonGetInt(const hlvJson& object, const char* key);
uint32_t hlvJsonGetUint(const hlvJson& object, const char* key);
uint64_t hlvJsonGetUint64(const hlvJson& object, const char* key);
std::string hlvJsonGetStr(const hlvJson& object, const char* key);

// Setters do nothing for a null key (or a null value pointer).
void hlvJsonSetBool(hlvJson& object, const char* key, bool value);
void hlvJsonSetBool(hlvJson& object, const char* key, const uint8_t* value);
void hlvJsonSetInt(hlvJson& object, const char* key, const int32_t* value);
void hlvJsonSetStr(hlvJson& object, const char* key, const char* text);
void hlvJsonSetString(hlvJson& object, const char* key, const std::string& text);
void hlvJsonSetStrPtr(hlvJson& object, const char* key, const char* const* text);
void hlvJsonSetUint64(hlvJson& object, const char* key, uint64_t value);
void hlvJsonSetUint64(hlvJson& object, const char* key, const uint64_t* value);

// Names to JSON values behind one mutex.
class hlvSafeJsonMap {
 public:
  bool contains(const std::string& name) const;
  // Booleans, integers, unsigned and floating values as a signed number; 0
  // when absent or of another kind.
  int64_t getInt(const std::string& name) const;
  // A string member's text; empty when absent or not a string.
  std::string getString(const std::string& name) const;
  void set(const std::string& name, const std::string& value);
  // Replaces the content with the members of a JSON object text; a text that
  // does not parse (or is no object) leaves the map empty.
  void loadJson(const std::string& text);
  size_t size() const;

 private:
  mutable std::mutex mutex_;
  std::map<std::string, hlvJson> values_;
};
