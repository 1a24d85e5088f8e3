#include "halvex/core/strings.h"

#include <strings.h>

#include <array>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

bool _isSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

}  // namespace

char* hlvStrTrim(char* text) {
  if (!text) return nullptr;
  size_t length = std::strlen(text);
  while (length > 0 && _isSpace(text[length - 1])) --length;
  text[length] = '\0';
  size_t start = 0;
  while (start < length && _isSpace(text[start])) ++start;
  if (start > 0) std::memmove(text, text + start, length - start + 1);
  return text;
}

char* hlvStrLower(char* text) {
  if (!text) return nullptr;
  for (char* c = text; *c; ++c) *c = static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
  return text;
}

double hlvAtof(const char* text) { return text ? std::strtod(text, nullptr) : 0.0; }

long hlvAtol(const char* text) { return text ? std::strtol(text, nullptr, 10) : 0; }

const char* hlvStrStr(const char* text, const char* pattern) {
  if (!text || !pattern || !*text || !*pattern) return nullptr;
  return std::strstr(text, pattern);
}

int hlvStrCaseCmp(const char* first, const char* second) {
  return strcasecmp(first ? first : "", second ? second : "");
}

size_t hlvStrLen(const char* text) { return text ? std::strlen(text) : 0; }

std::vector<std::string> hlvSplit(const char* text, const char* delimiter) {
  std::vector<std::string> fields;
  if (!text) return fields;
  std::string_view rest(text);
  if (!delimiter || !*delimiter) {
    fields.emplace_back(rest);
    return fields;
  }
  for (size_t at; (at = rest.find(delimiter[0])) != std::string_view::npos;) {
    fields.emplace_back(rest.substr(0, at));
    rest.remove_prefix(at + 1);
  }
  fields.emplace_back(rest);
  return fields;
}

int hlvParseBool(const char* text) {
  struct Word {
    const char* text;
    int value;
  };
  static constexpr std::array<Word, 12> kWords{{
      {"yes", 1}, {"true", 1}, {"1", 1}, {"turnon", 1}, {"enabled", 1}, {"enable", 1},
      {"no", 0}, {"false", 0}, {"0", 0}, {"turnoff", 0}, {"disabled", 0}, {"disable", 0},
  }};
  if (!text) return -1;
  for (const Word& word : kWords)
    if (strcasecmp(text, word.text) == 0) return word.value;
  return -1;
}
