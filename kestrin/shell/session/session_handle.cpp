#include "kestrin/shell/session/session_handle.h"

#include <set>

#include "cloudapi/core/sign_in.h"
#include "tarvelon/ssl/ssl.h"

namespace {

// Host texts handed out by hlvSslGetHost: kept for the process, one per
// distinct host, so a pointer outlives the session it came from.
const char* lastingHost(const std::string& host) {
  static std::mutex mutex;
  static std::set<std::string>* hosts = new std::set<std::string>;
  std::lock_guard<std::mutex> lock(mutex);
  return hosts->insert(host).first->c_str();
}

}  // namespace

ShellSharedHandle<const ShellSession>& g_cloudSession = *new ShellSharedHandle<const ShellSession>;
ShellSharedHandle<hlvMsQuicClient>& g_quicSession = *new ShellSharedHandle<hlvMsQuicClient>;

ShellSession::~ShellSession() {
  if (owned) zqvCloudCloseSSL(ssl);
}

ShellSessionRef shellSessionOf(HLV_SSL* ssl) {
  if (!ssl) return nullptr;
  auto session = std::make_shared<ShellSession>();
  session->ssl = ssl;
  const char* host = hlvSslGetHost(ssl);
  session->host = host ? host : "";
  session->port = hlvSslGetPort(ssl);
  return session;
}

ShellSessionRef shellBorrowedSession(HLV_SSL* ssl, const std::string& host, uint32_t port) {
  auto session = std::make_shared<ShellSession>();
  session->ssl = ssl;
  session->host = host;
  session->port = port;
  session->owned = false;
  return session;
}

const char* hlvSslGetHost(const ShellSharedHandle<const ShellSession>& session) {
  ShellSessionRef held = session.share();
  return held ? lastingHost(held->host) : nullptr;
}

uint32_t hlvSslGetPort(const ShellSharedHandle<const ShellSession>& session) {
  ShellSessionRef held = session.share();
  return held ? held->port : 0;
}
