// Inside the regular-expression layer: the cache of compiled patterns.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

// Offset and length of the leftmost match of the pattern in the text;
// nothing when there is no match or the pattern does not compile.
struct _HlvRegexSpan {
  size_t offset;
  size_t length;
};
std::optional<_HlvRegexSpan> _hlvRegexSearch(std::string_view text, const char* pattern);
