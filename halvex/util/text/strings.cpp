#include "halvex/util/text/strings.h"

#include <unistd.h>
#include <utf8.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <random>
#include <stdexcept>

std::string hlvToUpper(const std::string& text) {
  std::string out = text;
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

std::string& hlvReplaceChar(std::string& result, std::string& source, char from, char to) {
  std::replace(source.begin(), source.end(), from, to);
  result = source;
  return result;
}

bool hlvVectorContains(const std::vector<std::string>& list, const std::string& text) {
  return std::find(list.begin(), list.end(), text) != list.end();
}

std::u16string hlvTrimW(const std::u16string& text) {
  auto blank = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; };
  size_t first = 0, last = text.size();
  while (first < last && blank(text[first])) ++first;
  while (last > first && blank(text[last - 1])) --last;
  return text.substr(first, last - first);
}

std::string hlvTrim(const std::string& text) {
  const char* blanks = " \t\r\n";
  size_t first = text.find_first_not_of(blanks);
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

std::vector<std::u16string> hlvSplitW(const std::u16string& text, const std::u16string& delimiter) {
  std::vector<std::u16string> fields;
  if (delimiter.empty()) {
    fields.push_back(text);
    return fields;
  }
  size_t start = 0;
  for (size_t at; (at = text.find(delimiter, start)) != std::u16string::npos; start = at + delimiter.size())
    fields.push_back(text.substr(start, at - start));
  fields.push_back(text.substr(start));
  return fields;
}

std::u16string hlvUtf8ToWide(const std::string& text) {
  try {
    return utf8::utf8to16(text);
  } catch (const utf8::exception& e) {
    throw std::runtime_error(std::string("Invalid UTF-8 text: ") + e.what());
  }
}

std::string hlvWideToUtf8(const std::u16string& text) {
  try {
    return utf8::utf16to8(text);
  } catch (const utf8::exception& e) {
    throw std::runtime_error(std::string("Invalid UTF-16 text: ") + e.what());
  }
}

bool hlvWideNoSurrogates(const std::u16string& text) {
  return std::none_of(text.begin(), text.end(), [](char16_t c) { return c >= 0xD800 && c <= 0xDFFF; });
}

std::string hlvQuoteArg(const std::string& text) { return "\"" + text + "\""; }

uint32_t hlvRandomUint() {
  std::random_device device;
  std::mt19937 engine(device());
  std::uniform_int_distribution<uint32_t> draw(0, 0x40000000u);
  return draw(engine);
}

std::string hlvUniqueId() {
  char host[HOST_NAME_MAX + 1] = {};
  std::string hostName = gethostname(host, sizeof host - 1) == 0 && host[0] ? host : "unknown-host";
  auto ticks = std::chrono::system_clock::now().time_since_epoch().count() / 10;
  std::random_device device;
  std::mt19937_64 engine((static_cast<uint64_t>(device()) << 32) | device());
  return hostName + ":" + std::to_string(ticks) + ":" + std::to_string(engine());
}
