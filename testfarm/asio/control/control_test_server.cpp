#include "testfarm/asio/control/control_test_server.h"

#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>

#include <asio.hpp>
#include <asio/ssl.hpp>

#include "cloudapi/asio/message.h"
#include "cloudapi/asio/validation.h"
#include "halvex/core/clock.h"
#include "halvex/core/digest.h"
#include "halvex/core/store.h"
#include "tests/support/wait.h"

using Message = zqv::net::message<unsigned int>;
using Stream = asio::ssl::stream<asio::ip::tcp::socket>;
namespace fs = std::filesystem;

namespace {

std::string sha1Of(const std::string& path) {
  CStore store;
  const char* hash = hlvSha1File(path.c_str(), &store);
  return hash ? hash : "";
}

// The server's copy of a client-named path; empty when it would leave the root.
std::string below(const std::string& root, const std::string& name) {
  fs::path rel;
  for (const auto& part : fs::path(name).relative_path()) {
    if (part == "..") return {};
    if (part != "." && !part.empty()) rel /= part;
  }
  if (rel.empty()) return {};
  return (fs::path(root) / rel).string();
}

struct Upload {
  std::string serverFile;
  std::string local;
  std::string transferJson;
  uint32_t checkFlags = 0;
  uint64_t size = 0;
  uint64_t received = 0;
  std::ofstream out;
};

struct Download {
  std::string local;
  uint32_t checkFlags = 0;
  uint64_t size = 0;
  uint64_t sent = 0;
  std::ifstream in;
};

}  // namespace

struct ControlTestServer::Impl {
  Options options;
  asio::io_context io;
  asio::ssl::context tls{asio::ssl::context::tls_server};
  std::unique_ptr<asio::ip::tcp::acceptor> control;
  std::vector<std::unique_ptr<asio::ip::tcp::acceptor>> channels;
  uint16_t controlPort = 0;
  uint16_t channelBase = 0;
  std::atomic<bool> stop{false};
  std::atomic<uint32_t> nextClientId{500};

  std::mutex mutex;  // guards everything below
  ControlTestStats stats;
  std::string connectReply = "{\"status\":1}";
  std::string transferReply = "{\"status\":1}";
  bool stallConnect = false;
  std::function<std::string(const hlvJson&)> syncResponder = controlTestLackAll;
  std::chrono::milliseconds downloadDelay{0};
  unsigned downloadsNow = 0;

  struct Peer {
    std::unique_ptr<Stream> stream;
    std::mutex writeMutex;
    bool isControl = false;
    int channel = -1;
    unsigned serial = 0;
  };
  std::vector<std::shared_ptr<Peer>> peers;
  std::vector<std::thread> threads;

  bool bindAll();
  void acceptLoop(asio::ip::tcp::acceptor& acceptor, bool isControl, int channel);
  void serve(std::shared_ptr<Peer> peer);
  bool readMessage(Stream& stream, Message& msg);
  bool writeMessage(Peer& peer, const Message& msg);
  void handle(Peer& peer, Message& msg, std::map<std::string, Upload>& uploads,
              std::map<std::string, Download>& downloads);
  void handleRequest(Peer& peer, Message& msg);
  void handleUpload(Peer& peer, Message& msg, std::map<std::string, Upload>& uploads);
  void handleDownload(Peer& peer, Message& msg, std::map<std::string, Download>& downloads);
  void handleListing(Peer& peer, Message& msg);
};

bool ControlTestServer::Impl::bindAll() {
  auto loopback = asio::ip::make_address("127.0.0.1");
  control = std::make_unique<asio::ip::tcp::acceptor>(io, asio::ip::tcp::endpoint(loopback, 0));
  controlPort = control->local_endpoint().port();
  // The channels need consecutive ports: try blocks until one is free.
  for (int attempt = 0; attempt < 200; ++attempt) {
    channels.clear();
    asio::ip::tcp::acceptor probe(io, asio::ip::tcp::endpoint(loopback, 0));
    uint16_t base = probe.local_endpoint().port();
    probe.close();
    if (base + options.channels > 65535) continue;
    bool ok = true;
    for (unsigned c = 0; c < options.channels && ok; ++c) {
      try {
        auto acceptor = std::make_unique<asio::ip::tcp::acceptor>(io);
        asio::ip::tcp::endpoint at(loopback, static_cast<uint16_t>(base + c));
        acceptor->open(at.protocol());
        acceptor->bind(at);
        acceptor->listen();
        channels.push_back(std::move(acceptor));
      } catch (const std::exception&) {
        ok = false;
      }
    }
    if (ok) {
      channelBase = base;
      return true;
    }
  }
  return false;
}

bool ControlTestServer::Impl::readMessage(Stream& stream, Message& msg) {
  uint8_t header[zqv::net::kHeaderBytes];
  asio::error_code ec;
  asio::read(stream, asio::buffer(header), ec);
  if (ec) return false;
  msg.decodeHeader(header);
  msg.body.resize(msg.header.size);
  if (msg.header.size > 0) asio::read(stream, asio::buffer(msg.body), ec);
  return !ec;
}

bool ControlTestServer::Impl::writeMessage(Peer& peer, const Message& msg) {
  std::lock_guard<std::mutex> lock(peer.writeMutex);
  uint8_t header[zqv::net::kHeaderBytes];
  Message copy = msg;
  copy.header.size = static_cast<uint32_t>(copy.body.size());
  copy.encodeHeader(header);
  asio::error_code ec;
  asio::write(*peer.stream, asio::buffer(header), ec);
  if (!ec && !copy.body.empty()) asio::write(*peer.stream, asio::buffer(copy.body), ec);
  return !ec;
}

void ControlTestServer::Impl::acceptLoop(asio::ip::tcp::acceptor& acceptor, bool isControl, int channel) {
  while (!stop) {
    auto peer = std::make_shared<Peer>();
    peer->stream = std::make_unique<Stream>(io, tls);
    peer->isControl = isControl;
    peer->channel = channel;
    asio::error_code ec;
    acceptor.accept(peer->stream->lowest_layer(), ec);
    if (ec || stop) return;
    std::lock_guard<std::mutex> lock(mutex);
    if (isControl)
      ++stats.controlConnections;
    else
      ++stats.channelConnections[channel];
    peers.push_back(peer);
    peer->serial = static_cast<unsigned>(peers.size());
    threads.emplace_back([this, peer] { serve(peer); });
  }
}

void ControlTestServer::Impl::serve(std::shared_ptr<Peer> peer) {
  Stream& stream = *peer->stream;
  asio::error_code ec;
  stream.handshake(asio::ssl::stream_base::server, ec);
  if (ec) return;
  uint64_t challenge = (static_cast<uint64_t>(hlvTimeUs()) << 20) ^ 0x5DEECE66DULL;
  uint8_t out[8], in[8];
  for (int i = 0; i < 8; ++i) out[i] = static_cast<uint8_t>(challenge >> (8 * i));
  asio::write(stream, asio::buffer(out), ec);
  if (!ec) asio::read(stream, asio::buffer(in), ec);
  if (ec) return;
  uint64_t answer = 0;
  for (int i = 0; i < 8; ++i) answer |= static_cast<uint64_t>(in[i]) << (8 * i);
  if (answer != asioValidationAnswer(challenge, asioValidationKeysFromSettings())) return;
  Message id(ASIO_MSG_CLIENT_ID);
  id.push(nextClientId++);
  if (!writeMessage(*peer, id)) return;
  if (!peer->isControl) {
    std::lock_guard<std::mutex> lock(mutex);
    ++stats.channelOpen[peer->channel];
  }
  std::map<std::string, Upload> uploads;
  std::map<std::string, Download> downloads;
  Message msg;
  while (!stop && readMessage(stream, msg)) handle(*peer, msg, uploads, downloads);
  if (!peer->isControl) {
    std::lock_guard<std::mutex> lock(mutex);
    --stats.channelOpen[peer->channel];
  }
}

void ControlTestServer::Impl::handle(Peer& peer, Message& msg, std::map<std::string, Upload>& uploads,
                                     std::map<std::string, Download>& downloads) {
  switch (msg.header.id) {
    case ASIO_MSG_REQUEST:
      handleRequest(peer, msg);
      return;
    case ASIO_MSG_POST: {
      ControlTestPost post;
      msg.popString(post.text);
      msg.pop(post.code);
      std::lock_guard<std::mutex> lock(mutex);
      stats.posts.push_back(std::move(post));
      return;
    }
    case ASIO_MSG_STATE_REPORT: {
      ControlTestReport report;
      msg.popString(report.transferId);
      msg.pop(report.code);
      msg.popString(report.text);
      msg.pop(report.value2);
      msg.pop(report.value3);
      report.connection = peer.serial;
      std::lock_guard<std::mutex> lock(mutex);
      stats.reports.push_back(std::move(report));
      return;
    }
    case ASIO_MSG_UPLOAD_APPROVAL:
    case ASIO_MSG_DOWNLOAD_APPROVAL: {
      uint64_t notifyId = 0;
      msg.pop(notifyId);
      Message reply(msg.header.id);
      reply.push(notifyId);
      writeMessage(peer, reply);
      return;
    }
    case ASIO_MSG_UPLOAD_PACKET:
      handleUpload(peer, msg, uploads);
      return;
    case ASIO_MSG_DOWNLOAD_REQUEST:
      handleDownload(peer, msg, downloads);
      return;
    case ASIO_MSG_LIST_FOLDER:
      handleListing(peer, msg);
      return;
    default:
      return;  // heartbeats, leaving, probe answers
  }
}

void ControlTestServer::Impl::handleRequest(Peer& peer, Message& msg) {
  std::string text;
  uint32_t code = 0;
  uint64_t notifyId = 0;
  msg.popString(text);
  msg.pop(code);
  msg.pop(notifyId);
  std::string answer;
  {
    std::unique_lock<std::mutex> lock(mutex);
    if (code == 556) {
      stats.connectRequests.push_back(text);
      if (stallConnect) return;
      answer = connectReply;
    } else if (code == 560) {
      stats.transferRequests.push_back(text);
      answer = transferReply;
    } else if (code == 561) {
      hlvJson question = hlvJsonParse(text);
      stats.syncQuestions.push_back(question);
      stats.syncQuestionTicks.push_back(hlvTickMs64());
      auto responder = syncResponder;
      lock.unlock();
      answer = responder ? responder(question) : std::string();
      lock.lock();
    }
  }
  Message reply(ASIO_MSG_REQUEST);
  reply.pushString(answer);
  reply.push(notifyId);
  writeMessage(peer, reply);
}

void ControlTestServer::Impl::handleUpload(Peer& peer, Message& msg, std::map<std::string, Upload>& uploads) {
  uint64_t notifyId = 0;
  std::string requestUid;
  msg.pop(notifyId);
  msg.popString(requestUid);
  auto found = uploads.find(requestUid);
  if (found == uploads.end()) {
    Upload upload;
    std::string transferId;
    msg.popString(transferId);
    msg.popString(upload.transferJson);
    msg.popString(upload.serverFile);
    msg.pop(upload.size);
    msg.pop(upload.checkFlags);
    upload.local = below(options.root, upload.serverFile);
    if (upload.local.empty()) {
      Message failed(ASIO_MSG_UPLOAD_FAILED);
      failed.pushString("bad server path");
      failed.push(notifyId);
      writeMessage(peer, failed);
      return;
    }
    fs::create_directories(fs::path(upload.local).parent_path());
    upload.out.open(upload.local, std::ios::binary | std::ios::trunc);
    found = uploads.emplace(requestUid, std::move(upload)).first;
  }
  Upload& upload = found->second;
  std::vector<uint8_t> chunk;
  msg.popBytes(chunk);
  upload.out.write(reinterpret_cast<const char*>(chunk.data()), static_cast<std::streamsize>(chunk.size()));
  upload.received += chunk.size();
  if (upload.received < upload.size) {
    Message accepted(ASIO_MSG_UPLOAD_ACCEPTED);
    accepted.push(notifyId);
    writeMessage(peer, accepted);
    return;
  }
  upload.out.close();
  Message complete(ASIO_MSG_UPLOAD_COMPLETE);
  if (upload.checkFlags & ASIO_CHECK_HASH) complete.pushString(sha1Of(upload.local));
  if (upload.checkFlags & ASIO_CHECK_SIZE) complete.push(static_cast<uint64_t>(fs::file_size(upload.local)));
  complete.push(notifyId);
  {
    std::lock_guard<std::mutex> lock(mutex);
    stats.uploads.push_back({upload.serverFile, upload.received, upload.transferJson});
  }
  uploads.erase(found);
  writeMessage(peer, complete);
}

void ControlTestServer::Impl::handleDownload(Peer& peer, Message& msg, std::map<std::string, Download>& downloads) {
  uint64_t notifyId = 0;
  std::string requestUid;
  msg.pop(notifyId);
  msg.popString(requestUid);
  auto found = downloads.find(requestUid);
  if (found == downloads.end()) {
    std::string transferJson, serverFile, transferId;
    Download download;
    msg.popString(transferJson);
    msg.popString(serverFile);
    msg.pop(download.checkFlags);
    msg.popString(transferId);
    download.local = below(options.root, serverFile);
    std::error_code ec;
    if (download.local.empty() || !fs::is_regular_file(download.local, ec)) {
      Message failed(ASIO_MSG_DOWNLOAD_FAILED);
      failed.pushString("no such file");
      failed.push(notifyId);
      writeMessage(peer, failed);
      return;
    }
    download.size = fs::file_size(download.local);
    download.in.open(download.local, std::ios::binary);
    {
      std::lock_guard<std::mutex> lock(mutex);
      ++downloadsNow;
      stats.peakDownloads = std::max(stats.peakDownloads, downloadsNow);
    }
    Message start(ASIO_MSG_DOWNLOAD_CHUNK);
    start.push(download.size);
    start.push(notifyId);
    downloads.emplace(requestUid, std::move(download));
    writeMessage(peer, start);
    return;
  }
  std::chrono::milliseconds delay;
  {
    std::lock_guard<std::mutex> lock(mutex);
    delay = downloadDelay;
  }
  if (delay.count() > 0) std::this_thread::sleep_for(delay);
  Download& download = found->second;
  constexpr uint64_t kChunk = 64 * 1024;
  std::vector<uint8_t> chunk(std::min(kChunk, download.size - download.sent));
  download.in.read(reinterpret_cast<char*>(chunk.data()), static_cast<std::streamsize>(chunk.size()));
  download.sent += chunk.size();
  bool last = download.sent >= download.size;
  Message reply(last ? ASIO_MSG_DOWNLOAD_LAST : ASIO_MSG_DOWNLOAD_CHUNK);
  if (last) {
    if (download.checkFlags & ASIO_CHECK_HASH) reply.pushString(sha1Of(download.local));
    if (download.checkFlags & ASIO_CHECK_SIZE) reply.push(download.size);
  }
  reply.pushBytes(chunk);
  reply.push(notifyId);
  if (last) {
    downloads.erase(found);
    std::lock_guard<std::mutex> lock(mutex);
    --downloadsNow;
    ++stats.downloadsServed;
  }
  writeMessage(peer, reply);
}

void ControlTestServer::Impl::handleListing(Peer& peer, Message& msg) {
  uint64_t notifyId = 0;
  std::string requestUid, empty, serverFolder, transferId;
  uint32_t zero = 0;
  msg.pop(notifyId);
  msg.popString(requestUid);
  msg.popString(empty);
  msg.popString(serverFolder);
  msg.pop(zero);
  msg.popString(transferId);
  std::string local = below(options.root, serverFolder);
  std::error_code ec;
  {
    std::lock_guard<std::mutex> lock(mutex);
    ++stats.listings;
  }
  if (local.empty() || !fs::is_directory(local, ec)) {
    Message failed(ASIO_MSG_LIST_FAILED);
    failed.push(notifyId);
    writeMessage(peer, failed);
    return;
  }
  std::vector<std::string> names;
  for (const auto& item : fs::recursive_directory_iterator(local, ec))
    if (item.is_regular_file()) names.push_back(serverFolder + "/" + fs::relative(item.path(), local).string());
  std::sort(names.begin(), names.end());
  Message chunk(ASIO_MSG_LIST_CHUNK);
  chunk.push(uint8_t{1});
  for (const auto& name : names) chunk.pushString(name);
  chunk.push(static_cast<uint64_t>(names.size()));
  chunk.push(notifyId);
  writeMessage(peer, chunk);
}

ControlTestServer::ControlTestServer(Options options) : impl_(std::make_unique<Impl>()) {
  impl_->options = std::move(options);
  impl_->stats.channelConnections.assign(impl_->options.channels, 0);
  impl_->stats.channelOpen.assign(impl_->options.channels, 0);
  try {
    impl_->tls.use_certificate_chain_file(impl_->options.certificatePath);
    impl_->tls.use_private_key_file(impl_->options.keyPath, asio::ssl::context::pem);
    if (!impl_->bindAll()) return;
  } catch (const std::exception&) {
    impl_->controlPort = 0;
    return;
  }
  impl_->threads.emplace_back([this] { impl_->acceptLoop(*impl_->control, true, -1); });
  for (unsigned c = 0; c < impl_->channels.size(); ++c)
    impl_->threads.emplace_back([this, c] { impl_->acceptLoop(*impl_->channels[c], false, static_cast<int>(c)); });
}

ControlTestServer::~ControlTestServer() {
  impl_->stop = true;
  if (impl_->control) ::shutdown(impl_->control->native_handle(), SHUT_RDWR);
  for (auto& acceptor : impl_->channels) ::shutdown(acceptor->native_handle(), SHUT_RDWR);
  for (;;) {
    std::vector<std::thread> threads;
    {
      std::lock_guard<std::mutex> lock(impl_->mutex);
      for (auto& peer : impl_->peers) ::shutdown(peer->stream->lowest_layer().native_handle(), SHUT_RDWR);
      threads.swap(impl_->threads);
    }
    if (threads.empty()) break;
    for (auto& thread : threads) thread.join();
  }
}

bool ControlTestServer::running() const { return impl_->controlPort != 0 && impl_->channelBase != 0; }
uint16_t ControlTestServer::controlPort() const { return impl_->controlPort; }
uint16_t ControlTestServer::channelBase() const { return impl_->channelBase; }

void ControlTestServer::setConnectReply(const std::string& text) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->connectReply = text;
}
void ControlTestServer::setStallConnect(bool stall) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->stallConnect = stall;
}
void ControlTestServer::setTransferReply(const std::string& text) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->transferReply = text;
}
void ControlTestServer::setSyncResponder(std::function<std::string(const hlvJson&)> responder) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->syncResponder = std::move(responder);
}
void ControlTestServer::setDownloadDelay(std::chrono::milliseconds delay) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->downloadDelay = delay;
}

void ControlTestServer::sendServerText(uint32_t code, const std::string& text) {
  std::vector<std::shared_ptr<Impl::Peer>> controls;
  {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    for (auto& peer : impl_->peers)
      if (peer->isControl) controls.push_back(peer);
  }
  Message msg(ASIO_MSG_SERVER_TEXT);
  msg.pushString(text);
  msg.push(code);
  for (auto& peer : controls) impl_->writeMessage(*peer, msg);
}

ControlTestStats ControlTestServer::stats() {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return impl_->stats;
}

bool ControlTestServer::waitFor(const std::function<bool(const ControlTestStats&)>& condition,
                                std::chrono::milliseconds limit) {
  // Polled, so that a count recorded without a notification is seen too.
  return waitUntil([&] { return condition(stats()); }, limit);
}

std::string controlTestLackAll(const hlvJson& question) {
  hlvJson lacking = hlvJson::array();
  if (question.is_object() && question.contains("syncData") && question["syncData"].is_array())
    for (const auto& line : question["syncData"])
      if (line.is_string()) lacking.push_back(line.get<std::string>().substr(0, line.get<std::string>().find('|')));
  return hlvJson({{"status", 1}, {"syncData", lacking}}).dump();
}
