/*
 * Makes throwaway certificates with the openssl command and serves fixed bodies over TLS from a
 * background thread. The constructor prepares context, socket and port and starts the thread last;
 * the thread then accepts one client at a time and answers a single request on each connection.
 * The test's thread and the server thread share the table of bodies under a mutex, and an atomic
 * flag ends the loop.
 */
#include "tests/support/https_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>

#include "tests/support/test_env.h"
#include "tests/support/wait.h"

namespace {

// Every command of the chain is silenced, not only its last one: openssl
// prints its progress to the standard error stream.
bool run(const std::string& command) {
  // Starting at -1 makes a command that yields no exit code count as failed.
  int exitCode = -1;
  runTestCommand("{ " + command + "; } >/dev/null 2>&1", &exitCode);
  return exitCode == 0;
}

// `-nodes` leaves the key unencrypted, so the server can load it without a passphrase.
const char* kKeyOptions = "-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";

}  // namespace

bool TestCertificates::makeAuthority(const std::string& folder) {
  // The authority has to exist first, because makeServer signs with its ca.pem and ca.key in the
  // same folder.
  return run("cd '" + folder + "' && openssl req -x509 " + kKeyOptions +
             " -keyout ca.key -out ca.pem -days 2 -subj '/CN=Vantrel Test CA'"
             " -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign") &&
         makeServer(folder, "server", "IP:127.0.0.1,DNS:localhost");
}

bool TestCertificates::makeServer(const std::string& folder, const std::string& name,
                                  const std::string& altNames) {
  // The extensions go through a file that `openssl x509 -req` reads with `-extfile`, so it must be
  // written before the command runs.
  std::string extensions = folder + "/" + name + ".ext";
  if (!writeTestFile(extensions, "subjectAltName=" + altNames +
                                     "\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n"))
    return false;
  return run("cd '" + folder + "' && openssl req " + kKeyOptions + " -keyout " + name + ".key -out " + name +
             ".csr -subj '/CN=" + name + "' && openssl x509 -req -in " + name +
             ".csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 2 -out " + name + ".pem -extfile " + name +
             ".ext");
}

// Each early return leaves `port_` at 0, which is how running() reports the failure; the
// destructor releases whatever was set up by then.
HttpsTestServer::HttpsTestServer(const std::string& certificatePath, const std::string& keyPath) {
  // A client that gives up mid-answer must not end the test program.
  signal(SIGPIPE, SIG_IGN);
  SSL_CTX* context = SSL_CTX_new(TLS_server_method());
  if (!context) return;
  context_ = context;
  if (SSL_CTX_use_certificate_chain_file(context, certificatePath.c_str()) != 1 ||
      SSL_CTX_use_PrivateKey_file(context, keyPath.c_str(), SSL_FILETYPE_PEM) != 1)
    return;
  listener_ = socket(AF_INET, SOCK_STREAM, 0);
  if (listener_ < 0) return;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  // The port in the address is still 0, so the system picks a free one and getsockname reads it
  // back. Test programs running side by side thus don't collide.
  if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listener_, 8) != 0 ||
      getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
    return;
  port_ = ntohs(address.sin_port);
  // Context, listener and port are final before the thread starts, so it can read them without a
  // lock.
  thread_ = std::thread([this] { run(); });
}

HttpsTestServer::~HttpsTestServer() {
  // The order matters: the thread uses the listener and the context until it has been joined.
  // After a failed set-up there is no thread to join, and SSL_CTX_free accepts null.
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  if (listener_ >= 0) close(listener_);
  SSL_CTX_free(static_cast<SSL_CTX*>(context_));
}

std::string HttpsTestServer::url(const std::string& path) const {
  return "https://127.0.0.1:" + std::to_string(port_) + path;
}

void HttpsTestServer::serve(const std::string& path, const std::string& body) {
  // A body can be added or replaced while the server runs; the next request for the path gets the
  // new one.
  std::lock_guard<std::mutex> lock(mutex_);
  bodies_[path] = body;
}

void HttpsTestServer::run() {
  while (!stop_) {
    pollfd waiting{listener_, POLLIN, 0};
    // The 50 ms limit lets the loop look at `stop_` regularly even when no client comes.
    if (poll(&waiting, 1, 50) <= 0) continue;
    int client = accept(listener_, nullptr, nullptr);
    if (client < 0) continue;
    // As generous as every wait of the tests: a client on a loaded machine
    // may take seconds between its connect and its first bytes.
    timeval limit{static_cast<time_t>(std::chrono::duration_cast<std::chrono::seconds>(kTestWaitLimit).count()), 0};
    // Without limits in both directions a silent client would block the only server thread, and
    // with it the join in the destructor.
    setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    setsockopt(client, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    answer(client);
    // SSL_set_fd does not hand over the socket, so freeing the SSL object in answer() leaves it
    // open for this call.
    close(client);
  }
}

void HttpsTestServer::answer(int client) {
  SSL* ssl = SSL_new(static_cast<SSL_CTX*>(context_));
  if (!ssl) return;
  SSL_set_fd(ssl, client);
  std::string request;
  if (SSL_accept(ssl) == 1) {
    char buffer[4096];
    // Reading ends at the blank line after the headers. A failed handshake skips it, leaving the
    // request empty, so no answer is sent and only the clean-up runs.
    while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
      int got = SSL_read(ssl, buffer, sizeof buffer);
      if (got <= 0) break;
      request.append(buffer, static_cast<size_t>(got));
    }
  }
  // For "GET /a HTTP/1.1" the blanks are at 3 and 6, which gives the method "GET" and the path
  // "/a".
  size_t firstSpace = request.find(' ');
  size_t secondSpace = request.find(' ', firstSpace + 1);
  if (firstSpace != std::string::npos && secondSpace != std::string::npos) {
    std::string method = request.substr(0, firstSpace);
    std::string path = request.substr(firstSpace + 1, secondSpace - firstSpace - 1);
    std::string body = "not found\n";
    std::string status = "404 Not Found";
    {
      // The body is copied under the lock, so serve() need not wait while a slow client is being
      // answered.
      std::lock_guard<std::mutex> lock(mutex_);
      auto found = bodies_.find(path);
      if (found != bodies_.end()) {
        body = found->second;
        status = "200 OK";
      }
    }
    // HEAD gets the same header, with the full body length, but no body.
    std::string head = "HTTP/1.1 " + status + "\r\nContent-Length: " + std::to_string(body.size()) +
                       "\r\nContent-Type: application/octet-stream\r\nConnection: close\r\n\r\n";
    bool sent = SSL_write(ssl, head.data(), static_cast<int>(head.size())) > 0;
    // Small pieces, so that a client sees its progress move.
    for (size_t at = 0; sent && method != "HEAD" && at < body.size(); at += 65536) {
      // A body of 150000 bytes goes out as 65536, 65536 and 18928; a failed write ends the loop.
      size_t piece = std::min<size_t>(65536, body.size() - at);
      sent = SSL_write(ssl, body.data() + at, static_cast<int>(piece)) > 0;
    }
    SSL_shutdown(ssl);
  }
  SSL_free(ssl);
  // OpenSSL's error queue belongs to the thread and outlasts the connection, so it is emptied
  // before the next client.
  ERR_clear_error();
}
