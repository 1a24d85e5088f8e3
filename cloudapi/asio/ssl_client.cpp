#include "cloudapi/asio/ssl_client.h"

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <optional>
#include <vector>

#include "cloudapi/asio/asio_client.h"
#include "halvex/core/growing_buffer.h"
#include "halvex/core/settings.h"
#include "halvex/util/sync/timing.h"
#include "halvex/util/text/strings.h"

namespace {

constexpr uint64_t kDefaultChunk = 10ull << 20;


std::vector<std::string> splitFields(const std::string& text, char separator) {
  std::vector<std::string> fields;
  size_t start = 0;
  for (;;) {
    size_t end = text.find(separator, start);
    fields.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) return fields;
    start = end + 1;
  }
}

// A decimal port 1..65535; 0 for anything else.
uint16_t parsePort(const std::string& text) {
  if (text.empty() || text.size() > 5) return 0;
  unsigned value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return 0;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  return value >= 1 && value <= 65535 ? static_cast<uint16_t>(value) : 0;
}

void progressAt(const asioProgressFn& progress, int phase, const std::string& json, uint64_t a, uint64_t b) {
  if (progress) progress(phase, json, a, b);
}

}  // namespace

hlvAsioSSLClient::hlvAsioSSLClient(const std::string& host, uint16_t port)
    : tls_(asio::ssl::context::tls_client),
      stream_(context_, tls_),
      host_(host),
      port_(port),
      maxBody_(static_cast<uint64_t>(hlvSettingInt(HLV_SETTING_ASIO_MAX_BODY_BYTES))) {
  asioConfigureClientContext(tls_);
}

hlvAsioSSLClient::~hlvAsioSSLClient() { shutdown(); }

// Blocking in effect, but as an asynchronous operation on our own context so
// that a silent peer costs at most `limit`: then the socket is closed and the
// aborted operation is run to its end.
template <typename Start>
asio::error_code hlvAsioSSLClient::runBounded(std::chrono::milliseconds limit, Start&& start) {
  std::optional<asio::error_code> result;
  start([&result](const asio::error_code& ec) { result = ec; });
  context_.restart();
  context_.run_for(limit);
  if (result) return *result;
  closeSocket();
  context_.restart();
  context_.run();
  return asio::error::timed_out;
}

void hlvAsioSSLClient::closeSocket() {
  asio::error_code ec;
  stream_.lowest_layer().close(ec);
}

bool hlvAsioSSLClient::connect() {
  try {
    asio::ip::tcp::resolver resolver(context_);
    auto endpoints = resolver.resolve(host_, std::to_string(port_));
    auto limit = asioLimitMs(HLV_SETTING_ASIO_CONNECT_TIMEOUT_MS);
    asio::error_code ec = runBounded(limit, [&](auto done) {
      asio::async_connect(stream_.lowest_layer(), endpoints,
                          [done](const asio::error_code& error, const asio::ip::tcp::endpoint&) { done(error); });
    });
    if (ec) throw asio::system_error(ec);
    stream_.lowest_layer().set_option(asio::socket_base::reuse_address(true));
    stream_.lowest_layer().set_option(asio::ip::tcp::no_delay(true));
    asioPrepareClientStream(stream_, host_);
    ec = runBounded(limit, [&](auto done) {
      stream_.async_handshake(asio::ssl::stream_base::client, [done](const asio::error_code& error) { done(error); });
    });
    if (ec) {
      std::cerr << "Handshake failed: " << ec.message() << " (" << ec.value() << ")\n";
      closeSocket();
      return false;
    }
    connected_ = true;
    return true;
  } catch (const std::exception& e) {
    std::cerr << "Connection Exception: " << e.what() << "\n";
    closeSocket();
    return false;
  }
}

bool hlvAsioSSLClient::readMessage(zqv::net::message<unsigned int>& msg) {
  if (!connected_) return false;
  auto limit = asioLimitMs(HLV_SETTING_ASIO_FILE_IO_TIMEOUT_MS);
  uint8_t header[zqv::net::kHeaderBytes];
  asio::error_code ec = runBounded(limit, [&](auto done) {
    asio::async_read(stream_, asio::buffer(header), [done](const asio::error_code& error, size_t) { done(error); });
  });
  if (!ec) {
    msg.decodeHeader(header);
    if (msg.header.size > maxBody_) {
      std::cerr << "Read error: message " << msg.header.id << " announces " << msg.header.size
                << " body bytes, more than the limit of " << maxBody_ << "\n";
      connected_ = false;
      closeSocket();
      return false;
    }
    // The body grows in steps as it arrives, never to the announced size at once.
    const size_t size = msg.header.size;
    msg.body.clear();
    while (!ec && msg.body.size() < size) {
      const size_t have = msg.body.size();
      msg.body.resize(hlvGrowCapacity(have + 1, size));
      ec = runBounded(limit, [&](auto done) {
        asio::async_read(stream_, asio::buffer(msg.body.data() + have, msg.body.size() - have),
                         [done](const asio::error_code& error, size_t) { done(error); });
      });
    }
  }
  if (ec) {
    std::cerr << "Read error: " << ec.message() << "\n";
    connected_ = false;
    closeSocket();
    return false;
  }
  return true;
}

bool hlvAsioSSLClient::writeMessage(const zqv::net::message<unsigned int>& msg) {
  if (!connected_) return false;
  uint8_t header[zqv::net::kHeaderBytes];
  msg.encodeHeader(header);
  std::array<asio::const_buffer, 2> buffers{asio::buffer(header), asio::buffer(msg.body)};
  asio::error_code ec = runBounded(asioLimitMs(HLV_SETTING_ASIO_FILE_IO_TIMEOUT_MS), [&](auto done) {
    asio::async_write(stream_, buffers, [done](const asio::error_code& error, size_t) { done(error); });
  });
  if (ec) {
    std::cerr << "write-Write error: " << ec.message() << "\n";
    connected_ = false;
    closeSocket();
    return false;
  }
  return true;
}

void hlvAsioSSLClient::shutdown() {
  if (!connected_) return;
  connected_ = false;
  // close_notify goes out; the peer's answer is awaited only up to the close
  // limit, after which the socket is closed regardless.
  runBounded(asioLimitMs(HLV_SETTING_ASIO_CLOSE_TIMEOUT_MS), [&](auto done) {
    stream_.async_shutdown([done](const asio::error_code& error) { done(error); });
  });
  asio::error_code ec;
  stream_.lowest_layer().close(ec);
  if (ec) std::cerr << "Shutdown Exception: " << ec.message() << "\n";
}

bool hlvAsioSSLClient::downloadFile(const std::u16string& serverFile, const hlvLocalTargetW& clientFile,
                                    uint32_t checkFlags, const std::string& transferJson,
                                    const asioProgressFn& progress, std::string& reportText, uint64_t chunkSize) {
  hlvJson report = hlvJson::object();
  bool ok = false;
  try {
    std::string serverPath = hlvWideToUtf8(serverFile);
    report["clientPath"] = hlvWideToUtf8(clientFile.path());
    report["serverpath"] = serverPath;
    zqv::net::message<unsigned int> ask(ASIO_MSG_DOWNLOAD_REQUEST), reply;
    ask.pushString(transferJson);
    ask.push(checkFlags);
    if (!serverPath.empty()) ask.pushString(serverPath);
    bool answered = writeMessage(ask) && readMessage(reply);
    if (answered && reply.header.id == ASIO_MSG_DOWNLOAD_FAILED) {
      std::string reason;
      reply.popString(reason);
      report["abortReason"] = reason;
    } else if (!answered || reply.header.id != ASIO_MSG_DOWNLOAD_CHUNK) {
      report["abortReason"] = "Unknown reason !!";
    } else {
      uint64_t expected = 0;
      reply.pop(expected);
      progressAt(progress, 0, transferJson, 0, 0);
      asioPartialFile target(clientFile);
      if (!target.open()) {
        report["abortReason"] = "can't open client file";
        // The server goes on sending: this connection is out of step now.
        shutdown();
      } else {
        hlvStopwatch watch;
        watch.start();
        uint64_t received = 0;
        bool inStep = false;  // the server's stream of this file has ended
        // One message for every chunk: its body keeps the room the first
        // chunks grew it to.
        zqv::net::message<unsigned int> chunkMsg;
        for (;;) {
          // All chunks came as 5020 without the closing 5022.
          if (received >= expected && expected > 0) break;
          if (!readMessage(chunkMsg)) break;
          uint32_t id = chunkMsg.header.id;
          if (id == ASIO_MSG_DOWNLOAD_FAILED) {
            std::string reason;
            chunkMsg.popString(reason);
            report["abortReason"] = reason;
            inStep = true;
            break;
          }
          if (id != ASIO_MSG_DOWNLOAD_CHUNK && id != ASIO_MSG_DOWNLOAD_LAST) {
            report["what's This"] = id;
            continue;
          }
          std::vector<uint8_t> chunk;
          chunkMsg.popBytes(chunk);
          received += chunk.size();
          // Acknowledged before it is stored, so that the server sends the
          // next chunk while this one goes to disk; a failed store shuts the
          // connection down below, so nothing is lost by the early word.
          bool acknowledged = id != ASIO_MSG_DOWNLOAD_CHUNK ||
                              writeMessage(zqv::net::message<unsigned int>(ASIO_MSG_PROBE));
          progressAt(progress, 1, transferJson, chunk.size(), expected);
          if (!target.write(chunk.data(), chunk.size())) {
            report["abortReason"] = "can't write client file";
            break;
          }
          if (!acknowledged) break;
          if (id == ASIO_MSG_DOWNLOAD_CHUNK) continue;
          inStep = true;
          ok = asioCheckFinishedDownload(chunkMsg, checkFlags, target, received, expected, report);
          break;
        }
        if (ok && !target.commit()) {
          report["abortReason"] = "can't rename the finished client file";
          ok = false;
        }
        if (!inStep) shutdown();
        watch.stop();
        progressAt(progress, 2, transferJson, expected, expected);
        if (ok) {
          report["clientFileSize"] = expected;
          report["chunkSize"] = chunkSize;
          asioReportRate(report, expected, watch.elapsedSec());
        }
      }
    }
  } catch (const std::exception&) {
    report["error"] = "invalid UTF8 format";
    ok = false;
  }
  report["result"] = ok ? "success" : "error";
  report["Asio Test"] = "getFile";
  reportText = hlvJsonDump(report, 4);
  return ok;
}

bool hlvAsioSSLClient::uploadFile(const std::u16string& clientFile, const std::u16string& serverFile,
                                  uint32_t checkFlags, const std::string& transferJson, const asioProgressFn& progress,
                                  std::string& reportText, uint64_t chunkSize) {
  hlvJson report = hlvJson::object();
  bool ok = false;
  if (!connected_) {
    report["error"] = "serverNotConnected";
  } else if (!hlvWideNoSurrogates(clientFile) || !hlvWideNoSurrogates(serverFile)) {
    report["error"] = "invalid UTF8 format";
  } else {
    std::string serverPath = hlvWideToUtf8(serverFile);
    report["clientPath"] = hlvWideToUtf8(clientFile);
    report["serverpath"] = serverPath;
    // An empty file is not offered: nothing would follow the opening message.
    uint64_t total = 0;
    asioFilePtr source = asioOpenUploadSource(clientFile, report, &total);
    if (source) {
      progressAt(progress, 0, transferJson, 0, 0);
      hlvStopwatch watch;
      watch.start();
      report["clientFileSize"] = total;
      zqv::net::message<unsigned int> open(ASIO_MSG_UPLOAD_PACKET), reply;
      open.pushString(transferJson);
      open.push(checkFlags);
      open.push(total);
      open.pushString(serverPath);
      if (!writeMessage(open) || !readMessage(reply) || reply.header.id != ASIO_MSG_UPLOAD_ACCEPTED) {
        std::string reason;
        reply.popString(reason);
        report["abortReason"] = reason;
      } else {
        uint64_t remaining = total, packets = 0;
        uint64_t chunkLimit = chunkSize == 0 ? kDefaultChunk : chunkSize;
        std::vector<uint8_t> buffer;
        bool inStep = true;
        while (remaining > 0) {
          size_t n = static_cast<size_t>(std::min(chunkLimit, remaining));
          buffer.resize(n);
          if (std::fread(buffer.data(), 1, n, source.get()) != n) {
            report["abortReason"] = "error readning any bytes from file ";
            inStep = false;
            break;
          }
          ++packets;
          zqv::net::message<unsigned int> packet(ASIO_MSG_UPLOAD_PACKET), answer;
          packet.pushBytes(buffer.data(), n);
          remaining -= n;
          progressAt(progress, 1, transferJson, n, total);
          if (!writeMessage(packet) || !readMessage(answer)) {
            report["abortReason"] = "no reply from the file server";
            break;
          }
          uint32_t id = answer.header.id;
          if (id == ASIO_MSG_UPLOAD_COMPLETE) {
            ok = asioCheckAgainstServer(answer, checkFlags, clientFile, report);
            break;
          }
          if (id == ASIO_MSG_UPLOAD_FAILED) {
            std::string reason;
            answer.popString(reason);
            report["abortReason"] = reason;
            break;
          }
          if (id != ASIO_MSG_UPLOAD_ACCEPTED) report["what's This"] = id;
        }
        // Every packet sent and accepted, but no completion: the server's
        // view of this file is unknown, and so is the connection's state.
        if (!ok && remaining == 0 && !report.contains("abortReason") && !report.contains("sizeMismatch") &&
            !report.contains("hashMismatch"))
          report["abortReason"] = "the file server did not confirm the upload";
        if (!inStep) shutdown();
        report["chunkSize"] = chunkSize;
        report["pktCount"] = packets;
      }
      watch.stop();
      progressAt(progress, 2, transferJson, total, total);
      if (ok) asioReportRate(report, total, watch.elapsedSec());
    }
  }
  report["result"] = ok ? "success" : "error";
  report["Asio Test"] = "postFile";
  reportText = hlvJsonDump(report, 4);
  return ok;
}

std::shared_ptr<hlvAsioSSLClient> hlvAsioFileServerConnect(hlvAsioClient* client, const std::string& transferJson) {
  hlvJson transfer = hlvJsonParse(transferJson);
  if (!transfer.is_object() || !transfer.contains("fileServer")) return nullptr;
  std::string fileServer = hlvJsonGetStr(transfer, "fileServer");
  std::vector<std::string> fields = splitFields(fileServer, '|');
  if (fields.size() != 3) return nullptr;
  uint16_t port = parsePort(fields[2]);
  if (port != 0) {
    auto connection = std::make_shared<hlvAsioSSLClient>(fields[1], port);
    if (connection->connect()) return connection;
  }
  std::cout << "Connection failure: " << fileServer << "\n" << std::flush;
  transfer["fileServerHost"] = "CONTROLLER";
  if (client) client->report(hlvJsonGetStr(transfer, "directoryUid"), 10, hlvJsonDump(transfer, 0), 0, 0);
  return nullptr;
}
