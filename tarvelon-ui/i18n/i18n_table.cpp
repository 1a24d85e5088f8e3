/*
 * Parses the JSON translation text into a process-wide map and answers lookups from it, and
 * separately works out the user's language from the environment. hlvI18nLoad fills the map and the
 * locale name together, and the lookup functions read whatever the last load left there. Loading
 * parses the text twice, once for the entries and once for the locale. The environment's answer
 * never touches the table; it has its own cache and its own lock.
 */
#include "tarvelon-ui/i18n/i18n_table.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <nlohmann/json.hpp>

namespace {

using Json = nlohmann::json;

std::map<std::string, std::string>& table() {
  static std::map<std::string, std::string> entries;
  return entries;
}

std::string& localeName() {
  static std::string name;
  return name;
}

// Syntax errors give a discarded value rather than an exception; comments
// are not accepted.
Json parseStrict(const std::string& text) { return Json::parse(text, nullptr, false); }

void printJsonError(const Json::exception& error) {
  std::printf("JSON exception: what: %s Id: %u\n", error.what(), static_cast<unsigned>(error.id));
}

void replaceFirst(std::string& text, const std::string& from, const std::string& to) {
  size_t at = text.find(from);
  if (at != std::string::npos) text.replace(at, from.size(), to);
}

}  // namespace

std::map<std::string, std::string> hlvI18nParseTable(const std::string& text) {
  std::map<std::string, std::string> entries;
  Json document = parseStrict(text);
  if (!document.is_object()) return entries;
  auto list = document.find("utf8");
  if (list == document.end() || !list->is_array() || list->empty()) return entries;
  try {
    for (const Json& entry : *list) {
      if (!entry.is_object()) continue;
      auto key = entry.find("string");
      if (key == entry.end()) continue;
      // The key is converted before its slot is made, so a key of the wrong type throws without
      // adding an entry.
      std::string& value = entries[key->get<std::string>()];
      // A repeated key finds its earlier text here; without the clear, a later entry lacking
      // "i18n" would keep the old translation.
      value.clear();
      auto translation = entry.find("i18n");
      if (translation != entry.end()) value = translation->get<std::string>();
    }
  } catch (const Json::exception& error) {
    printJsonError(error);
  }
  return entries;
}

std::string hlvI18nParseLocale(const std::string& text) {
  std::string name;
  Json document = parseStrict(text);
  if (!document.is_object()) return name;
  auto locale = document.find("locale");
  if (locale == document.end()) return name;
  try {
    name = locale->get<std::string>();
  } catch (const Json::exception& error) {
    printJsonError(error);
    return {};
  }
  // Only the first match of each is replaced, so "zh-Hans-CN.UTF-8" becomes "zh_Hans-CN".
  replaceFirst(name, ".UTF-8", "");
  replaceFirst(name, "-", "_");
  return name;
}

bool hlvI18nLoad(const std::string& text) {
  // Both are cleared before parsing, so a text that yields no entries leaves nothing loaded
  // instead of the previous language.
  localeName().clear();
  table().clear();
  if (text.empty()) return false;
  std::map<std::string, std::string> entries = hlvI18nParseTable(text);
  if (!entries.empty()) {
    table() = std::move(entries);
    localeName() = hlvI18nParseLocale(text);
  }
  return !table().empty();
}

bool hlvI18nIsLoaded() { return !table().empty(); }

bool hlvI18nHasText(const std::string& key) { return table().count(key) != 0; }

std::string hlvI18nTranslate(const std::string& key) {
  auto found = table().find(key);
  if (found == table().end() || found->second.empty()) return key;
  return found->second;
}

std::string hlvI18nGetLocale() { return localeName(); }

std::string hlvI18nCultureFromEnvironment() {
  std::string name;
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value && *value) {
      name = value;
      break;
    }
  }
  // Without "." or "@" the search gives npos and substr keeps the whole name; "de_DE.UTF-8@euro"
  // is cut to "de_DE".
  name = name.substr(0, name.find_first_of(".@"));
  // Tested after the cut, so "C.UTF-8" counts as "C" too.
  if (name == "C" || name == "POSIX") name.clear();
  std::replace(name.begin(), name.end(), '-', '_');
  return name;
}

std::string hlvI18nGetUiCulture() {
  static std::mutex mutex;
  static std::string cached;
  // Held until the result has been copied out, so no thread reads the string while another fills
  // it.
  std::lock_guard<std::mutex> guard(mutex);
  if (cached.empty()) cached = hlvI18nCultureFromEnvironment();
  return cached;
}
