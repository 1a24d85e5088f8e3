// Text helpers of the standard-library kind: case, trimming, splitting,
// UTF-8 / UTF-16 conversion, quoting, random numbers and unique ids.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// ASCII upper-case copy.
std::string hlvToUpper(const std::string& text);
// Replaces every `from` byte of source by `to` in place and copies the
// changed source into result; returns result.
std::string& hlvReplaceChar(std::string& result, std::string& source, char from, char to);
// Exact comparison.
bool hlvVectorContains(const std::vector<std::string>& list, const std::string& text);

// Without blanks, tabs, line feeds and carriage returns at both ends.
std::u16string hlvTrimW(const std::u16string& text);
std::string hlvTrim(const std::string& text);
// Fields between occurrences of the delimiter, in order (the whole text for
// an empty delimiter).
std::vector<std::u16string> hlvSplitW(const std::u16string& text, const std::u16string& delimiter);

// UTF-8 -> UTF-16 (surrogate pairs above U+FFFF); invalid UTF-8 raises
// std::runtime_error.
std::u16string hlvUtf8ToWide(const std::string& text);
// UTF-16 -> UTF-8 (pairs combined); an unpaired surrogate raises
// std::runtime_error.
std::string hlvWideToUtf8(const std::u16string& text);
// True when no UTF-16 surrogate code unit (0xD800-0xDFFF) is in the text.
bool hlvWideNoSurrogates(const std::u16string& text);

// The text in double quotes, for a command line.
std::string hlvQuoteArg(const std::string& text);

// Uniform in [0, 0x40000001), from a generator seeded afresh at each call.
uint32_t hlvRandomUint();
// "<host name>:<clock ticks / 10>:<random 64-bit number>".
std::string hlvUniqueId();
