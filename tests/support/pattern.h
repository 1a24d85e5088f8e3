// Whole-text matches of POSIX extended regular expressions for tests that
// check a line's layout (time stamps, generated names). std::regex is not
// used: GCC 12 warns inside its templates when the sanitizers are on.
#pragma once

#include <regex.h>

#include <string>
#include <vector>

class TestPattern {
 public:
  explicit TestPattern(const std::string& pattern);
  ~TestPattern();
  TestPattern(const TestPattern&) = delete;
  TestPattern& operator=(const TestPattern&) = delete;

  // True when the pattern matches all of the text. With groups, receives
  // the text of each parenthesised group ([0] is the whole text; "" for a
  // group that took part in no match).
  bool matches(const std::string& text, std::vector<std::string>* groups = nullptr) const;

 private:
  regex_t compiled_{};
  bool valid_ = false;
};

inline bool matchesPattern(const std::string& text, const std::string& pattern,
                           std::vector<std::string>* groups = nullptr) {
  return TestPattern(pattern).matches(text, groups);
}
