#include "kestrin/admin/admin_session.h"

#include <QMutexLocker>
#include <cstring>

#include "halvex/core/alloc.h"

#include "kestrin/shell/session/shell_values.h"
#include "kestrin/shell/sign_in/stored_login.h"

AdminSession adminSessionCopy() {
  AdminSession copy;
  QMutexLocker locked(&g_sessionValuesLock);
  copy.session = g_cloudSession.share();
  copy.cid = g_sessionCid.toUtf8();
  copy.uid = g_sessionUid.toUtf8();
  copy.lid = g_sessionLid.toUtf8();
  return copy;
}

QString adminPasswordDigest(const QString& typed) { return connectMd5Hex(typed.trimmed()); }

void adminWipeText(HLV_CONTAINER* record, HLV_CONTAINER_OID oid) {
  if (char* text = const_cast<char*>(hlvContainerInternalGetStr(record, oid))) hlvMemWipe(text, std::strlen(text));
}
