// A blocking TLS connection to a file server named by a transfer: one
// worker moves its files over it one after another, one request and then
// the replies in order, without approvals or notify ids. Every connect,
// handshake, read and write is bounded by the settings' limits, and the
// close sends close_notify but never waits past the close limit.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "cloudapi/asio/file_transfer_support.h"
#include "cloudapi/asio/message.h"
#include "cloudapi/asio/tls.h"

class hlvAsioClient;

class hlvAsioSSLClient {
 public:
  hlvAsioSSLClient(const std::string& host, uint16_t port);
  ~hlvAsioSSLClient();
  hlvAsioSSLClient(const hlvAsioSSLClient&) = delete;
  hlvAsioSSLClient& operator=(const hlvAsioSSLClient&) = delete;

  bool connect();
  bool readMessage(zqv::net::message<unsigned int>& msg);
  bool writeMessage(const zqv::net::message<unsigned int>& msg);
  bool downloadFile(const std::u16string& serverFile, const hlvLocalTargetW& clientFile, uint32_t checkFlags,
                    const std::string& transferJson, const asioProgressFn& progress, std::string& reportText,
                    uint64_t chunkSize);
  bool uploadFile(const std::u16string& clientFile, const std::u16string& serverFile, uint32_t checkFlags,
                  const std::string& transferJson, const asioProgressFn& progress, std::string& reportText,
                  uint64_t chunkSize);
  void shutdown();

  bool connected() const { return connected_; }
  const std::string& host() const { return host_; }
  uint16_t port() const { return port_; }

 private:
  template <typename Start>
  asio::error_code runBounded(std::chrono::milliseconds limit, Start&& start);
  void closeSocket();

  asio::io_context context_;
  asio::ssl::context tls_;
  asioTlsStream stream_;
  std::string host_;
  uint16_t port_;
  bool connected_ = false;
  uint64_t maxBody_;
};

// The file server of the transfer's "fileServer" member ("name|host|port"),
// connected; none when the member is missing or malformed, or the server is
// unreachable: the last case is reported (code 10) to the controller over
// `client` so that the files move over the message connection instead.
std::shared_ptr<hlvAsioSSLClient> hlvAsioFileServerConnect(hlvAsioClient* client, const std::string& transferJson);
