// This computer's name as the whole system uses it: the short host name (up to
// the first "."), cut to 15 characters. Unique names, file names and
// comparisons all go through it, so they agree.
#pragma once

#include <cstddef>

constexpr size_t HLV_COMPUTER_NAME_MAX = 15;

// The cached name; "UNKNOWN" when it cannot be read. Never null.
const char* hlvSystemGetComputerName();

// The rule itself: writes the name for a host name into out (at least
// HLV_COMPUTER_NAME_MAX + 1 bytes); "UNKNOWN" for a null or empty name.
void _hlvComputerNameFromHost(const char* host, char* out);
