// UTF-8 / UTF-16 conversion. Wide texts that are stored, hashed or sent keep
// their UTF-16 bytes, so "wide" here always means char16_t. Invalid input is
// refused with one log line, never cut short.
#pragma once

#include <cstddef>
#include <string>

// Converts length bytes of UTF-8; false (and out left empty) on invalid input.
bool hlvUtf8ToUtf16(const char* text, size_t length, std::u16string* out);
// Converts length code units of UTF-16; false (and out left empty) on invalid input.
bool hlvUtf16ToUtf8(const char16_t* text, size_t length, std::string* out);

// A path kept as UTF-8, with its UTF-16 form made on first request.
class hlvWidePath {
 public:
  hlvWidePath() = default;
  explicit hlvWidePath(const char* path) { set(path); }
  hlvWidePath(const hlvWidePath&) = delete;
  hlvWidePath& operator=(const hlvWidePath&) = delete;

  // Keeps a copy of the UTF-8 path (null clears it).
  void set(const char* path);
  // The UTF-8 path; null when none was set.
  const char* str() const { return isSet_ ? narrow_.c_str() : nullptr; }
  // The UTF-16 path; null when none was set or the path is not valid UTF-8.
  const char16_t* wstr();

 private:
  std::string narrow_;
  std::u16string wide_;
  bool isSet_ = false;
  bool converted_ = false;
  bool valid_ = false;
};
