// Crash reports. A fatal signal (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT)
// runs, on an alternate stack and with async-signal-safe calls only, a
// handler that writes a backtrace report "CrashDump_yyyyMMdd_HHmmss.dmp"
// (local time, mode 0600) into the log folder, then starts the own
// executable with the report argument, which shows the "Application Crash"
// box, and ends. The report holds no memory of the process: the session's
// password and tokens never reach a file.
#pragma once

#include <QString>

// The client's one argument of its own: the process that shows the crash box.
extern const char* const kCrashReportArgument;

// Installs the handler; the report goes into the folder (kept as bytes now,
// since the handler may not allocate). Call again when the folder changes.
void shellInstallCrashHandler(const QString& reportFolder);

// The report's file name for a local time (broken down), as the handler forms it.
QString shellCrashReportName(int year, int month, int day, int hour, int minute, int second);

// The crash box of the report process; returns the exit code (0).
int shellShowCrashBox();
