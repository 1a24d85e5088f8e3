/*
 * Passes log lines to the log window's queue or, until that exists, keeps them in g_pending under
 * a mutex, so any thread may write.
 */
#include "kestrin/shell/window/log_lines.h"

#include <QMutex>
#include <QStringList>
#include <cstdarg>
#include <cstdio>

#include "halvex/core/alloc.h"
#include "halvex/core/list.h"
#include "tarvelon-ui/windows/log_window.h"

namespace {

QMutex g_pendingLock;
QStringList g_pending;

bool addToQueue(const QString& line) {
  HLV_LIST* queue = g_uiLogQueue.load();
  if (!queue) return false;
  char* copy = hlvStrdup(line.toUtf8().constData());
  // An added copy belongs to the queue; a refused one is freed and not retried.
  if (!hlvListAdd(queue, copy)) hlvFree(copy);
  return true;
}

}  // namespace

void shellLogWindowLine(const QString& line) {
  QMutexLocker locker(&g_pendingLock);
  // Going direct only when nothing waits keeps a new line behind the older ones.
  if (g_pending.isEmpty() && addToQueue(line)) return;
  g_pending << line;
}

void shellFlushLogWindowLines() {
  QMutexLocker locker(&g_pendingLock);
  while (!g_pending.isEmpty() && addToQueue(g_pending.first())) g_pending.removeFirst();
}

void uiLogPrintf(const char* format, ...) {
  char line[4096];
  va_list arguments;
  va_start(arguments, format);
  vsnprintf(line, sizeof line, format, arguments);
  va_end(arguments);
  shellLogWindowLine(QString::fromUtf8(line));
}
