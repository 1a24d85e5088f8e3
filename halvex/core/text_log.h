// HLV_TEXT_LOG: a throw-away text log file, for example the output of one
// transfer run that is read back whole when the run ends. Each line carries a
// time stamp; past its size limit the log notes the limit once and stops.
#pragma once

#include <cstddef>
#include <cstdint>

struct HLV_TEXT_LOG;

constexpr uint64_t HLV_TEXT_LOG_NO_LIMIT = ~0ull;

// A new log file in an existing folder, without a size limit; null on failure.
HLV_TEXT_LOG* hlvTextLogCreate(const char* folder);
// Appends the formatted text, each line as "<time stamp>: <line>\n".
void hlvTextLogPrint(HLV_TEXT_LOG* log, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
// Size limit in bytes (HLV_TEXT_LOG_NO_LIMIT for none).
void hlvTextLogSetLimit(HLV_TEXT_LOG* log, uint64_t bytes);
// The whole file in a new buffer (hlvFree), zero-terminated after its bytes;
// *length (when asked) gets the byte count. Null on failure.
char* hlvTextLogRead(HLV_TEXT_LOG* log, size_t* length = nullptr);
const char* hlvTextLogPath(HLV_TEXT_LOG* log);
// Closes the file, deletes it and frees the log.
void hlvTextLogDestroy(HLV_TEXT_LOG* log);
