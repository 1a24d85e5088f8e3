// What the farm administration windows take of the signed-in session for a
// request: the session record (kept alive while the request runs) and the
// studio's ids, copied together under g_sessionValuesLock. Any thread.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>

#include "halvex/container/container.h"
#include "kestrin/shell/session/session_handle.h"

struct AdminSession {
  ShellSessionRef session;  // null while signed out
  QByteArray cid, uid, lid;

  // Null while signed out: every request then fails at once.
  const char* host() const { return session ? session->host.c_str() : nullptr; }
  uint32_t port() const { return session ? session->port : 0; }
  // The customer id, or null when the session has none.
  const char* cidOrNull() const { return cid.isEmpty() ? nullptr : cid.constData(); }
};

AdminSession adminSessionCopy();

// A render account password as the farm checks and stores it: the digest
// the sign-in sends, of the typed text with the blanks at both ends removed.
QString adminPasswordDigest(const QString& typed);
// Overwrites a string object that held a plain password with zero bytes
// in place, before its record is freed.
void adminWipeText(HLV_CONTAINER* record, HLV_CONTAINER_OID oid);
