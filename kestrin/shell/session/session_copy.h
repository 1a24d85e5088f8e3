// What a window's worker takes of the signed-in session for one request:
// the session record (kept alive while the request runs, so a sign-out
// meanwhile leaves the request on its copy) and the studio's ids, copied
// together under g_sessionValuesLock. Signed out: no session, a null host,
// port 0 and empty ids, so every request fails at once. Any thread.
#pragma once

#include <cstdint>
#include <string>

#include "kestrin/shell/session/session_handle.h"

struct ShellSessionCopy {
  ShellSessionRef session;
  std::string cid, uid, lid;
  const char* host() const { return session ? session->host.c_str() : nullptr; }
  uint32_t port() const { return session ? session->port : 0; }
  bool signedIn() const { return session != nullptr; }
};

ShellSessionCopy shellSessionCopy();
