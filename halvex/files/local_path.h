// Internal helpers of the files module: the local form of a path text and the
// scaled waits of its retries.
#pragma once

#include <cstdint>
#include <string>

// The path as the local file system reads it: "\" taken as "/", trailing
// separators removed (a lone "/" stays). "" for null.
std::string _hlvLocalPath(const char* path);
// The same for a UTF-16 path ("" for null, empty or invalid UTF-16).
std::string _hlvLocalPathW(const char16_t* path);

// A fixed wait of ms milliseconds under the time scale.
void _hlvFilesWaitMs(uint32_t ms);
