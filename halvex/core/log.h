// HLV_LOG: a named log file with levels, up to 128 channels each with an
// enable flag and a level mask, size-limited rotation into numbered older
// generations, and an observer callback.
//
// Files: the live file "<folder>/<name>.log", older ones "<folder>/<name>_%03u.log".
// Line:  time "%.19s.%03u", channel padded to 10, level padded to 7, text.
//
// A null log means the process default log; with no default log, lines go to
// the standard error stream. Library code reports a failure once, where it is
// first seen, with hlvLogError.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

struct HLV_LOG;

enum HLV_LOG_LEVEL {
  HLV_LOG_DETAIL = 1,
  HLV_LOG_TRACE = 2,
  HLV_LOG_INFO = 4,
  HLV_LOG_ERROR = 8,
  HLV_LOG_WARN = 16,
  HLV_LOG_FATAL = 32,
};

// Observer: (log name, channel index, level, time stamp, level text, message, user data).
typedef void (*HLV_LOG_OBSERVER)(const char* logName, int channel, int level,
                                 const char* timeStamp, const char* levelText,
                                 const char* message, void* user);

HLV_LOG* hlvLogCreate(const char* name, const char* folder, int append);
void hlvLogDestroy(HLV_LOG* log);

void hlvLogPrint(HLV_LOG* log, int channel, int level, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
void hlvLogPrintV(HLV_LOG* log, int channel, int level, const char* format, va_list args);
void hlvLogPrintLines(HLV_LOG* log, int channel, int level, const char* text);
void hlvLogPrintBlock(HLV_LOG* log, int level, const char* title, const char* text);
void hlvLogPrintFile(HLV_LOG* log, int level, const char* path);

int hlvLogChannelAdd(HLV_LOG* log, const char* name);
void hlvLogChannelEnable(HLV_LOG* log, int channel, int enable);
const char* hlvLogChannelName(HLV_LOG* log, int channel);
void hlvLogChannelSetMask(HLV_LOG* log, int channel, uint32_t mask);

void hlvLogSetCallback(HLV_LOG* log, HLV_LOG_OBSERVER observer, void* user);
void hlvLogSetGenerations(HLV_LOG* log, unsigned generations);
void hlvLogSetMaxSize(HLV_LOG* log, uint64_t bytes);
// Starts a new live file now, as when the size limit is passed: the live
// file becomes generation 1 and the older ones move up (past the generation
// count they fall off). An empty live file stays as it is.
void hlvLogRotate(HLV_LOG* log);
const char* hlvLogGetPath(HLV_LOG* log);

HLV_LOG* hlvLogGetDefault();
void hlvLogSetDefault(HLV_LOG* log);

#define hlvLogError(...) hlvLogPrint(nullptr, 0, HLV_LOG_ERROR, __VA_ARGS__)
#define hlvLogWarn(...) hlvLogPrint(nullptr, 0, HLV_LOG_WARN, __VA_ARGS__)
#define hlvLogInfo(...) hlvLogPrint(nullptr, 0, HLV_LOG_INFO, __VA_ARGS__)
