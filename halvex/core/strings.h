// Small text helpers: in-place trimming and lower-casing, null-safe
// comparisons and conversions, splitting, random names and number texts.
// Texts returned as const char* belong to the CStore passed in (null when the
// store is null).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CStore;

// Removes white space at both ends in place; returns the text (null for null).
char* hlvStrTrim(char* text);
// Lower-cases ASCII letters in place; returns the text (null for null).
char* hlvStrLower(char* text);
// Decimal conversions; 0 for null.
double hlvAtof(const char* text);
long hlvAtol(const char* text);
// Substring search; null when either text is null or empty, or not found.
const char* hlvStrStr(const char* text, const char* pattern);
// Case-insensitive comparison (ASCII), null counting as "".
int hlvStrCaseCmp(const char* first, const char* second);
// Length; 0 for null.
size_t hlvStrLen(const char* text);
// The fields between occurrences of the delimiter's first character, in
// order; empty for a null text; the whole text when the delimiter is empty.
std::vector<std::string> hlvSplit(const char* text, const char* delimiter);
// 1 for yes/true/1/turnon/enabled/enable, 0 for no/false/0/turnoff/disabled/
// disable (any letter case), -1 for anything else and for null.
int hlvParseBool(const char* text);

// Random texts from the cryptographic source.
// length characters of a-z and 0-9 ("" when the source fails).
std::string hlvRandomName(size_t length);
// count random bytes as 2*count upper-case hexadecimal digits.
const char* hlvRandomHex(size_t count, CStore* store);
// "prefix:computer-<10 hex>-<%H%M%Y>-<seconds of the day %05X>", or without
// the computer part when withComputerName is 0; apostrophes become "-".
const char* hlvMakeUniqueName(const char* prefix, CStore* store, int withComputerName);

// Number texts.
// Decimal digits grouped by "," every three (1234567 -> "1,234,567").
const char* hlvFormatThousands(uint64_t value, CStore* store);
// "%.2f %s": Bytes up to 1024, then KB (divided by 1000) below 1 MiB, then
// MB, GB, TB, PB, EB in powers of 1024; exact adds " (<grouped count> bytes)".
const char* hlvFormatSize(uint64_t bytes, int exact, CStore* store);
// "%.2f %s" with bits/sec, kbits/sec, mbits/sec or gbits/sec (steps of 1024).
const char* hlvFormatBitRate(double bitsPerSecond, CStore* store);
// The byte rate times 8 as "%.2f %s" with bps, Kbps, Mbps or Gbps (steps of 1024).
const char* hlvFormatByteRateBits(double bytesPerSecond, CStore* store);
