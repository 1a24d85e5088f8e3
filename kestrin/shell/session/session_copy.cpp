#include "kestrin/shell/session/session_copy.h"

#include <QMutexLocker>

#include "kestrin/shell/session/shell_values.h"

ShellSessionCopy shellSessionCopy() {
  ShellSessionCopy copy;
  QMutexLocker locked(&g_sessionValuesLock);
  copy.session = g_cloudSession.share();
  if (!copy.session) return copy;
  copy.cid = g_sessionCid.toUtf8().toStdString();
  copy.uid = g_sessionUid.toUtf8().toStdString();
  copy.lid = g_sessionLid.toUtf8().toStdString();
  return copy;
}
