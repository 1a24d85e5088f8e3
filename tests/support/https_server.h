// A small HTTPS server on 127.0.0.1 for tests: GET and HEAD of fixed bodies,
// 404 for anything else, one connection at a time on its own thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>

// A certificate authority and server certificates made with the openssl
// command in a folder: "<name>.pem" / "<name>.key".
struct TestCertificates {
  // Makes ca.pem / ca.key and a server certificate "server" for 127.0.0.1
  // and localhost signed by it; false when the openssl command fails.
  static bool makeAuthority(const std::string& folder);
  // A further server certificate signed by the folder's CA for the given
  // subjectAltName text (for example "DNS:elsewhere.invalid").
  static bool makeServer(const std::string& folder, const std::string& name, const std::string& altNames);
};

class HttpsTestServer {
 public:
  HttpsTestServer(const std::string& certificatePath, const std::string& keyPath);
  ~HttpsTestServer();
  HttpsTestServer(const HttpsTestServer&) = delete;
  HttpsTestServer& operator=(const HttpsTestServer&) = delete;

  bool running() const { return port_ != 0; }
  uint16_t port() const { return port_; }
  // "https://127.0.0.1:<port><path>"
  std::string url(const std::string& path) const;
  void serve(const std::string& path, const std::string& body);

 private:
  void run();
  void answer(int client);

  void* context_ = nullptr;  // SSL_CTX
  int listener_ = -1;
  uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::map<std::string, std::string> bodies_;
  std::thread thread_;
};
