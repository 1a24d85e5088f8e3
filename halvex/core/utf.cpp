#include "halvex/core/utf.h"

#include <utf8.h>

#include <iterator>

#include "halvex/core/log.h"

bool hlvUtf8ToUtf16(const char* text, size_t length, std::u16string* out) {
  out->clear();
  if (!text) return false;
  const char* end = text + length;
  const char* bad = utf8::find_invalid(text, end);
  if (bad != end) {
    hlvLogError("Invalid UTF-8 at byte %zu of %zu", static_cast<size_t>(bad - text), length);
    return false;
  }
  out->reserve(length);
  utf8::unchecked::utf8to16(text, end, std::back_inserter(*out));
  return true;
}

bool hlvUtf16ToUtf8(const char16_t* text, size_t length, std::string* out) {
  out->clear();
  if (!text) return false;
  try {
    out->reserve(length * 3);
    utf8::utf16to8(text, text + length, std::back_inserter(*out));
    return true;
  } catch (const utf8::exception& error) {
    out->clear();
    hlvLogError("Invalid UTF-16 text of %zu code units: %s", length, error.what());
    return false;
  }
}

void hlvWidePath::set(const char* path) {
  isSet_ = path != nullptr;
  narrow_ = path ? path : "";
  wide_.clear();
  converted_ = false;
  valid_ = false;
}

const char16_t* hlvWidePath::wstr() {
  if (!isSet_) return nullptr;
  if (!converted_) {
    valid_ = hlvUtf8ToUtf16(narrow_.data(), narrow_.size(), &wide_);
    converted_ = true;
  }
  return valid_ ? wide_.c_str() : nullptr;
}
