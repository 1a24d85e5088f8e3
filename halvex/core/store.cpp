#include "halvex/core/store.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "halvex/core/alloc.h"
#include "halvex/core/log.h"
#include "halvex/core/utf.h"

CStore::CStore() = default;

CStore::~CStore() {
  for (void* block : blocks_) hlvFree(block);
}

void* CStore::adopt(void* block) {
  if (!block) return nullptr;
  blocks_.push_back(block);
  return block;
}

void* CStore::alloc(size_t size) { return adopt(hlvCalloc(size ? size : 1, 1)); }

char* CStore::strdup(const char* text) { return static_cast<char*>(adopt(hlvStrdup(text))); }

char* CStore::strndup(const char* text, size_t length) {
  return static_cast<char*>(adopt(hlvStrndup(text, length)));
}

void* CStore::memdup(const void* bytes, size_t size) { return adopt(hlvMemdup(bytes, size)); }

char16_t* CStore::wcsdup(const char16_t* text) {
  return static_cast<char16_t*>(adopt(hlvWcsdup(text)));
}

char* CStore::format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  char* text = vformat(format, args);
  va_end(args);
  return text;
}

char* CStore::vformat(const char* format, va_list args) {
  if (!format) return nullptr;
  va_list measure;
  va_copy(measure, args);
  int length = std::vsnprintf(nullptr, 0, format, measure);
  va_end(measure);
  if (length < 0) {
    hlvLogError("CStore::format: bad format \"%s\"", format);
    return nullptr;
  }
  char* text = static_cast<char*>(alloc(static_cast<size_t>(length) + 1));
  if (text) std::vsnprintf(text, static_cast<size_t>(length) + 1, format, args);
  return text;
}

char* CStore::concat(const char* first, const char* second) {
  size_t firstLength = first ? std::strlen(first) : 0;
  size_t secondLength = second ? std::strlen(second) : 0;
  char* text = static_cast<char*>(alloc(firstLength + secondLength + 1));
  if (!text) return nullptr;
  if (firstLength) std::memcpy(text, first, firstLength);
  if (secondLength) std::memcpy(text + firstLength, second, secondLength);
  return text;
}

const char* CStore::replaceAll(const char* text, const char* pattern, const char* replacement) {
  if (!text || !pattern || !*pattern || !std::strstr(text, pattern)) return text;
  std::string_view rest(text);
  std::string_view from(pattern);
  std::string_view to(replacement ? replacement : "");
  std::string result;
  result.reserve(rest.size());
  for (size_t at; (at = rest.find(from)) != std::string_view::npos;) {
    result.append(rest.substr(0, at));
    result.append(to);
    rest.remove_prefix(at + from.size());
  }
  result.append(rest);
  return strndup(result.data(), result.size());
}

char16_t* CStore::utf8ToWide(const char* text) {
  if (!text) return nullptr;
  std::u16string wide;
  if (!hlvUtf8ToUtf16(text, std::strlen(text), &wide)) return nullptr;
  char16_t* copy = static_cast<char16_t*>(alloc((wide.size() + 1) * sizeof(char16_t)));
  if (copy) std::memcpy(copy, wide.data(), wide.size() * sizeof(char16_t));
  return copy;
}

char* CStore::wideToNarrow(const char16_t* text, size_t length) {
  if (!text) return nullptr;
  if (length == 0) length = std::char_traits<char16_t>::length(text);
  if (length == 0) return nullptr;
  std::string narrow;
  if (!hlvUtf16ToUtf8(text, length, &narrow)) return nullptr;
  return strndup(narrow.data(), narrow.size());
}
