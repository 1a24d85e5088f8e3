// CStore: a string store. Every text or buffer it hands out belongs to it and
// is freed when the store is destroyed. Usually a local object:
//
//   CStore store;
//   const char* hex = hlvSha1Hex(bytes, n, &store);
#pragma once

#include <cstdarg>
#include <cstddef>
#include <vector>

class CStore {
 public:
  CStore();
  ~CStore();
  CStore(const CStore&) = delete;
  CStore& operator=(const CStore&) = delete;

  // A store-owned buffer of size bytes (zero-filled); null only when memory runs out.
  void* alloc(size_t size);
  // Store-owned copies; null for null.
  char* strdup(const char* text);
  char* strndup(const char* text, size_t length);
  void* memdup(const void* bytes, size_t size);
  char16_t* wcsdup(const char16_t* text);
  // printf-style formatted text.
  char* format(const char* format, ...) __attribute__((format(printf, 2, 3)));
  char* vformat(const char* format, va_list args);
  // Concatenation of two texts (either may be null).
  char* concat(const char* first, const char* second);
  // The text with every occurrence of pattern replaced; the input itself when
  // the pattern is empty or absent; a null replacement deletes the pattern.
  const char* replaceAll(const char* text, const char* pattern, const char* replacement);
  // UTF-8 to UTF-16 copy (null for null or invalid UTF-8).
  char16_t* utf8ToWide(const char* text);
  // UTF-16 to UTF-8 copy; length 0 means the whole text; null for null, empty
  // or invalid UTF-16.
  char* wideToNarrow(const char16_t* text, size_t length = 0);

  // Takes ownership of a block made by hlvMalloc/hlvStrdup.
  void* adopt(void* block);

 private:
  std::vector<void*> blocks_;
};
