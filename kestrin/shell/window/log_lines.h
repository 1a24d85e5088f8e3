// Lines for the log window. The log window's queue exists only once the
// window is made; lines written before that wait here and move over with
// shellFlushLogWindowLines. Any thread.
#pragma once

#include <QString>

void shellLogWindowLine(const QString& line);
void shellFlushLogWindowLines();

// A formatted line for the log window, cut at 4095 bytes.
void uiLogPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
