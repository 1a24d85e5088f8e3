#include "kestrin/admin/admin_session.h"

#include <QMutexLocker>

#include "kestrin/shell/session/shell_values.h"

AdminSession adminSessionCopy() {
  AdminSession copy;
  QMutexLocker locked(&g_sessionValuesLock);
  copy.session = g_cloudSession.share();
  copy.cid = g_sessionCid.toUtf8();
  copy.uid = g_sessionUid.toUtf8();
  copy.lid = g_sessionLid.toUtf8();
  return copy;
}
