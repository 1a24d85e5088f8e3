#include "tests/support/pattern.h"

TestPattern::TestPattern(const std::string& pattern)
    : valid_(regcomp(&compiled_, pattern.c_str(), REG_EXTENDED) == 0) {}

TestPattern::~TestPattern() {
  if (valid_) regfree(&compiled_);
}

bool TestPattern::matches(const std::string& text, std::vector<std::string>* groups) const {
  if (!valid_) return false;
  std::vector<regmatch_t> found(compiled_.re_nsub + 1);
  // POSIX takes the longest match at the first place that matches: it spans
  // the text whenever a whole match exists.
  if (regexec(&compiled_, text.c_str(), found.size(), found.data(), 0) != 0 || found[0].rm_so != 0 ||
      static_cast<size_t>(found[0].rm_eo) != text.size())
    return false;
  if (groups) {
    groups->clear();
    for (const regmatch_t& group : found)
      groups->push_back(group.rm_so < 0 ? std::string() : text.substr(group.rm_so, group.rm_eo - group.rm_so));
  }
  return true;
}
