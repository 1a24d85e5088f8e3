#include "tarvelon/ssl/ssl.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "halvex/core/clock.h"
#include "halvex/core/log.h"
#include "halvex/core/settings.h"
#include "halvex/core/stop.h"

namespace {

// A client context with the sessions its servers gave it, one per host text
// and port: the next connection to the same server offers it and skips the
// certificate exchange. A session is kept only from a connection whose
// checks passed and offered only to the host and port it was checked for;
// a server that no longer knows it answers with a full, fully checked
// handshake. A new CA file makes a new context, so trust never carries over.
struct ClientContext {
  SSL_CTX* context = nullptr;
  std::mutex sessionLock;
  std::map<std::string, SSL_SESSION*> sessions;

  ~ClientContext() {
    for (auto& kept : sessions) SSL_SESSION_free(kept.second);
    SSL_CTX_free(context);
  }
};

}  // namespace

struct HLV_SSL {
  std::string host;
  uint32_t port = 0;
  int fd = -1;
  SSL* ssl = nullptr;
  std::shared_ptr<ClientContext> context;  // kept alive while the connection is
  uint32_t connectMs = 0;
  bool resumed = false;
  std::atomic<bool> aborted{false};
  std::atomic<bool> broken{false};
  std::atomic<uint32_t> sendFailures{0};
  std::atomic<uint32_t> readFailures{0};
  std::recursive_mutex requestMutex;
};

namespace {

std::atomic<int> g_connectMode{1};
std::atomic<uint32_t> g_connectTimeoutSeconds{0};  // 0: the setting

uint32_t connectTimeoutMs() {
  uint32_t seconds = g_connectTimeoutSeconds.load();
  if (seconds == 0) {
    int64_t value = hlvSettingInt(HLV_SETTING_TARVELON_TLS_CONNECT_TIMEOUT);
    seconds = value > 0 ? static_cast<uint32_t>(value) : 15;
  }
  return seconds * 1000;
}

void ignoreSigpipe() {
  static std::once_flag once;
  std::call_once(once, [] {
    // A peer that goes away must make a write fail, not end the process.
    struct sigaction current {};
    if (sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) {
      struct sigaction ignore {};
      ignore.sa_handler = SIG_IGN;
      sigaction(SIGPIPE, &ignore, nullptr);
    }
  });
}

std::string opensslError() {
  unsigned long code = ERR_get_error();
  char text[256] = "no detail";
  if (code) ERR_error_string_n(code, text, sizeof text);
  ERR_clear_error();
  return text;
}

// Servers whose sessions one context keeps at most; past it one kept
// session makes room (a client speaks to a handful of farm servers).
constexpr size_t kMostKeptSessions = 64;

std::string sessionKey(const std::string& host, uint32_t port) { return host + ":" + std::to_string(port); }

// OpenSSL hands over each session the server issues (for TLS 1.3 after the
// handshake, when the ticket is read). Returns 1 when the session was kept.
int keepSession(SSL* ssl, SSL_SESSION* session) {
  auto* connection = static_cast<HLV_SSL*>(SSL_get_app_data(ssl));
  if (!connection || !connection->context || SSL_get_verify_result(ssl) != X509_V_OK ||
      !SSL_SESSION_is_resumable(session))
    return 0;
  ClientContext& owner = *connection->context;
  std::string key = sessionKey(connection->host, connection->port);
  std::lock_guard<std::mutex> lock(owner.sessionLock);
  auto found = owner.sessions.find(key);
  if (found != owner.sessions.end()) {
    SSL_SESSION_free(found->second);
    found->second = session;
    return 1;
  }
  if (owner.sessions.size() >= kMostKeptSessions) {
    SSL_SESSION_free(owner.sessions.begin()->second);
    owner.sessions.erase(owner.sessions.begin());
  }
  owner.sessions.emplace(key, session);
  return 1;
}

// Offers the kept session of the connection's server, if there is one.
void offerKeptSession(HLV_SSL& connection) {
  ClientContext& owner = *connection.context;
  std::lock_guard<std::mutex> lock(owner.sessionLock);
  auto found = owner.sessions.find(sessionKey(connection.host, connection.port));
  if (found != owner.sessions.end()) SSL_set_session(connection.ssl, found->second);
}

// A failed handshake leaves nothing to offer the next attempt.
void forgetKeptSession(HLV_SSL& connection) {
  ClientContext& owner = *connection.context;
  std::lock_guard<std::mutex> lock(owner.sessionLock);
  auto found = owner.sessions.find(sessionKey(connection.host, connection.port));
  if (found == owner.sessions.end()) return;
  SSL_SESSION_free(found->second);
  owner.sessions.erase(found);
}

// One client context per trusted CA file (the setting can change between
// tests); a connection keeps its own context alive.
std::shared_ptr<ClientContext> clientContext() {
  // Background threads (heartbeat, push channel) still connect while the
  // process exits: the cache is never destroyed, so they never find it gone.
  struct Cache {
    std::mutex mutex;
    std::string file;
    std::shared_ptr<ClientContext> context;
  };
  static Cache* cache = new Cache;
  std::string caFile = hlvSettingText(HLV_SETTING_TLS_CA_FILE);
  std::lock_guard<std::mutex> lock(cache->mutex);
  std::shared_ptr<ClientContext>& cached = cache->context;
  std::string& cachedFile = cache->file;
  if (cached && cachedFile == caFile) return cached;
  SSL_CTX* context = SSL_CTX_new(TLS_client_method());
  if (!context) {
    hlvLogError("HLV_SSL: cannot make a TLS context: %s\n", opensslError().c_str());
    return nullptr;
  }
  auto made = std::make_shared<ClientContext>();
  made->context = context;
  SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
  SSL_CTX_set_session_cache_mode(context, SSL_SESS_CACHE_CLIENT | SSL_SESS_CACHE_NO_INTERNAL_STORE);
  SSL_CTX_sess_set_new_cb(context, keepSession);
  SSL_CTX_set_verify(context, SSL_VERIFY_PEER, nullptr);
  if (SSL_CTX_set_default_verify_paths(context) != 1)
    hlvLogWarn("HLV_SSL: the system's trusted roots cannot be loaded: %s\n", opensslError().c_str());
  if (!caFile.empty() && SSL_CTX_load_verify_locations(context, caFile.c_str(), nullptr) != 1) {
    hlvLogError("HLV_SSL: cannot load the CA file '%s': %s\n", caFile.c_str(), opensslError().c_str());
    return nullptr;
  }
  cached = made;
  cachedFile = caFile;
  return made;
}

void setSocketTimeouts(int fd, uint32_t ms) {
  timeval tv{static_cast<time_t>(ms / 1000), static_cast<suseconds_t>((ms % 1000) * 1000)};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

int connectSocket(const addrinfo* address, uint64_t deadline) {
  int fd = socket(address->ai_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (g_connectMode.load() == 0) {
    if (connect(fd, address->ai_addr, address->ai_addrlen) != 0) {
      close(fd);
      return -1;
    }
    return fd;
  }
  int flags = fcntl(fd, F_GETFL, 0);
  fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  int rc = connect(fd, address->ai_addr, address->ai_addrlen);
  if (rc != 0 && errno == EINPROGRESS) {
    uint64_t now = hlvTickMs64();
    int wait = deadline > now ? static_cast<int>(deadline - now) : 0;
    pollfd p{fd, POLLOUT, 0};
    int error = 0;
    socklen_t length = sizeof error;
    rc = poll(&p, 1, wait) == 1 && getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 &&
                 error == 0
             ? 0
             : -1;
  }
  if (rc != 0) {
    close(fd);
    return -1;
  }
  fcntl(fd, F_SETFL, flags);
  return fd;
}

bool isIpAddress(const std::string& host) {
  in6_addr any;
  return inet_pton(AF_INET, host.c_str(), &any) == 1 || inet_pton(AF_INET6, host.c_str(), &any) == 1;
}

// One attempt: TCP connect, then the checked handshake, all within the
// connect budget.
HLV_SSL* openOnce(const char* host, uint32_t port) {
  std::shared_ptr<ClientContext> context = clientContext();
  if (!context) return nullptr;
  uint64_t start = hlvTickMs64();
  uint64_t deadline = start + connectTimeoutMs();

  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  std::string service = std::to_string(port);
  if (getaddrinfo(host, service.c_str(), &hints, &found) != 0 || !found) {
    hlvLogError("HLV_SSL: cannot resolve '%s'\n", host);
    return nullptr;
  }
  int fd = -1;
  for (addrinfo* at = found; at && fd < 0; at = at->ai_next) fd = connectSocket(at, deadline);
  freeaddrinfo(found);
  if (fd < 0) {
    hlvLogError("HLV_SSL: cannot connect to %s:%u\n", host, port);
    return nullptr;
  }
  int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  uint64_t now = hlvTickMs64();
  setSocketTimeouts(fd, deadline > now ? static_cast<uint32_t>(deadline - now) : 1);

  auto connection = std::make_unique<HLV_SSL>();
  connection->host = host;
  connection->port = port;
  connection->fd = fd;
  connection->context = context;
  SSL* ssl = SSL_new(context->context);
  if (!ssl) {
    close(fd);
    return nullptr;
  }
  connection->ssl = ssl;
  SSL_set_fd(ssl, fd);
  SSL_set_app_data(ssl, connection.get());
  X509_VERIFY_PARAM* param = SSL_get0_param(ssl);
  X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
  bool named = !isIpAddress(connection->host);
  bool bound = named ? X509_VERIFY_PARAM_set1_host(param, host, 0) == 1
                     : X509_VERIFY_PARAM_set1_ip_asc(param, host) == 1;
  if (named) SSL_set_tlsext_host_name(ssl, host);
  if (bound) offerKeptSession(*connection);
  if (!bound || SSL_connect(ssl) != 1) {
    forgetKeptSession(*connection);
    long verify = SSL_get_verify_result(ssl);
    hlvLogError("HLV_SSL: TLS handshake with %s:%u failed: %s (%s)\n", host, port,
                opensslError().c_str(),
                verify == X509_V_OK ? "no certificate problem" : X509_verify_cert_error_string(verify));
    SSL_free(ssl);
    close(fd);
    connection->ssl = nullptr;
    return nullptr;
  }
  connection->connectMs = static_cast<uint32_t>(hlvTickMs64() - start);
  connection->resumed = SSL_session_reused(ssl) == 1;
  int64_t io = hlvSettingInt(HLV_SETTING_TARVELON_TLS_IO_TIMEOUT);
  setSocketTimeouts(fd, io > 0 ? static_cast<uint32_t>(io * 1000) : 0);
  return connection.release();
}

// Every open connection, so that the program's end can abort them all.
struct OpenConnections {
  std::mutex mutex;
  std::set<HLV_SSL*> open;
};

OpenConnections& openConnections() {
  static OpenConnections* c = new OpenConnections;  // used up to the exit
  return *c;
}

}  // namespace

HLV_SSL* zqvCloudNetOpen(const char* host, uint32_t port, uint32_t extraAttempts) {
  if (!host || !*host || port == 0 || port > 65535) return nullptr;
  ignoreSigpipe();
  for (uint32_t attempt = 0;; ++attempt) {
    if (hlvStopRequested()) return nullptr;
    if (HLV_SSL* ssl = openOnce(host, port)) {
      std::lock_guard<std::mutex> lock(openConnections().mutex);
      // One opened while the end aborted the others goes the same way.
      if (hlvStopRequested()) hlvSslAbort(ssl);
      openConnections().open.insert(ssl);
      return ssl;
    }
    if (attempt >= extraAttempts || !hlvSleepUnlessStopped(1000)) return nullptr;
  }
}

void zqvCloudNetAbortAll() {
  std::lock_guard<std::mutex> lock(openConnections().mutex);
  for (HLV_SSL* ssl : openConnections().open) hlvSslAbort(ssl);
}

void zqvCloudNetClose(HLV_SSL* ssl) {
  if (!ssl) return;
  {
    std::lock_guard<std::mutex> lock(openConnections().mutex);
    openConnections().open.erase(ssl);
  }
  if (ssl->ssl) {
    if (!ssl->aborted && !ssl->broken) SSL_shutdown(ssl->ssl);
    SSL_free(ssl->ssl);
  }
  if (ssl->fd >= 0) close(ssl->fd);
  delete ssl;
}

void zqvCloudNetSetConnectMode(int mode) { g_connectMode = mode; }

int hlvSslSetConnectTimeout(uint32_t seconds) {
  if (seconds) g_connectTimeoutSeconds = seconds;
  return 1;
}

const char* hlvSslGetHost(HLV_SSL* ssl) { return ssl ? ssl->host.c_str() : nullptr; }
uint32_t hlvSslGetPort(HLV_SSL* ssl) { return ssl ? ssl->port : 0; }
uint32_t hlvSslConnectTime(HLV_SSL* ssl) { return ssl ? ssl->connectMs : 0; }
int hlvSslResumed(HLV_SSL* ssl) { return ssl && ssl->resumed ? 1 : 0; }

int hlvSslSetIoTimeout(HLV_SSL* ssl, uint32_t seconds) {
  if (!ssl) return 0;
  setSocketTimeouts(ssl->fd, seconds * 1000);
  return 1;
}

void hlvSslLock(HLV_SSL* ssl) {
  if (ssl) ssl->requestMutex.lock();
}
void hlvSslUnlock(HLV_SSL* ssl) {
  if (ssl) ssl->requestMutex.unlock();
}

void hlvSslAbort(HLV_SSL* ssl) {
  if (!ssl) return;
  ssl->aborted = true;
  // Shut down, never close: the owner's thread may be inside SSL_read on
  // this socket, and a closed number could be handed to someone else.
  shutdown(ssl->fd, SHUT_RDWR);
}

int hlvSslIsAborted(HLV_SSL* ssl) { return ssl && ssl->aborted ? 1 : 0; }

int hlvSslRead(HLV_SSL* ssl, void* buffer, size_t size) {
  if (!ssl || !ssl->ssl || (size && !buffer)) return 0;
  auto* at = static_cast<uint8_t*>(buffer);
  while (size > 0) {
    if (ssl->aborted || ssl->broken) break;
    size_t got = 0;
    if (SSL_read_ex(ssl->ssl, at, size, &got) != 1) {
      ssl->broken = true;
      ERR_clear_error();
      break;
    }
    at += got;
    size -= got;
  }
  if (size == 0) return 1;
  ++ssl->readFailures;
  return 0;
}

int hlvSslWrite(HLV_SSL* ssl, const void* bytes, size_t size, size_t* written) {
  if (written) *written = 0;
  if (!ssl || !ssl->ssl || (size && !bytes)) return 0;
  auto* at = static_cast<const uint8_t*>(bytes);
  size_t done = 0;
  while (done < size) {
    if (ssl->aborted || ssl->broken) break;
    size_t n = 0;
    if (SSL_write_ex(ssl->ssl, at + done, size - done, &n) != 1) {
      ssl->broken = true;
      ERR_clear_error();
      break;
    }
    done += n;
  }
  if (written) *written = done;
  if (done == size) return 1;
  ++ssl->sendFailures;
  return 0;
}

namespace {

// A body of at least this many bytes is a bulk write (many TLS records).
constexpr size_t kBulkBody = 64 * 1024;

// Holds back partial segments while a bulk message is written, so that its
// records leave in full segments as they would without TCP_NODELAY; the
// release sends what is left at once, so the message's end is not delayed.
class SocketCork {
 public:
  SocketCork(int fd, bool bulk) : fd_(bulk ? fd : -1) { set(1); }
  ~SocketCork() { set(0); }
  SocketCork(const SocketCork&) = delete;
  SocketCork& operator=(const SocketCork&) = delete;

 private:
  void set(int value) {
    if (fd_ >= 0) setsockopt(fd_, IPPROTO_TCP, TCP_CORK, &value, sizeof value);
  }
  int fd_;
};

}  // namespace

int hlvSslWriteJoined(HLV_SSL* ssl, const void* head, size_t headSize, const void* body, size_t bodySize,
                      size_t* written) {
  if (written) *written = 0;
  if (!ssl || !ssl->ssl || (headSize && !head) || (bodySize && !body)) return 0;
  // The largest plaintext of one TLS record.
  constexpr size_t kRecord = SSL3_RT_MAX_PLAIN_LENGTH;
  SocketCork cork(ssl->fd, bodySize >= kBulkBody);
  if (headSize >= kRecord) {
    size_t headSent = 0, bodySent = 0;
    int whole = hlvSslWrite(ssl, head, headSize, &headSent) && hlvSslWrite(ssl, body, bodySize, &bodySent);
    if (written) *written = headSent + bodySent;
    return whole;
  }
  size_t first = std::min(bodySize, kRecord - headSize);
  thread_local std::unique_ptr<uint8_t[]> record(new uint8_t[kRecord]);
  std::memcpy(record.get(), head, headSize);
  if (first) std::memcpy(record.get() + headSize, body, first);
  size_t firstSent = 0, restSent = 0;
  int whole = hlvSslWrite(ssl, record.get(), headSize + first, &firstSent);
  if (whole && first < bodySize)
    whole = hlvSslWrite(ssl, static_cast<const uint8_t*>(body) + first, bodySize - first, &restSent);
  if (written) *written = firstSent + restSent;
  return whole;
}

uint32_t hlvSslSendFailures(HLV_SSL* ssl) { return ssl ? ssl->sendFailures.load() : 0; }
uint32_t hlvSslReadFailures(HLV_SSL* ssl) { return ssl ? ssl->readFailures.load() : 0; }
