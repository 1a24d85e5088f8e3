#include "testfarm/asio/asio_test_server.h"

#include <openssl/ssl.h>

#include <cstdio>
#include <array>
#include <deque>
#include <future>
#include <optional>
#include <random>

#include <asio.hpp>
#include <asio/ssl.hpp>

#include "cloudapi/asio/file_transfer_support.h"
#include "halvex/core/digest.h"
#include "halvex/core/store.h"
#include "halvex/util/paths/paths.h"
#include "halvex/util/text/strings.h"
#include "tests/support/wait.h"

using Message = zqv::net::message<unsigned int>;
using Stream = asio::ssl::stream<asio::ip::tcp::socket>;

namespace {

std::string sha1Of(const std::string& path) {
  CStore store;
  const char* hash = hlvSha1File(path.c_str(), &store);
  return hash ? hash : "";
}

// The server's path for a client-given name; empty when the name would leave
// the root.
std::string pathBelow(const std::string& root, const std::string& name) {
  std::u16string out;
  try {
    if (!asioLocalPathBelow(hlvUtf8ToWide(root), hlvUtf8ToWide(name), out)) return {};
    return hlvWideToUtf8(out);
  } catch (const std::exception&) {
    return {};
  }
}

struct FileCloser {
  void operator()(std::FILE* file) const {
    if (file) std::fclose(file);
  }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// One file being sent to a client.
struct Outgoing {
  FilePtr file;
  std::string path;
  uint64_t size = 0;
  uint64_t sent = 0;
  uint32_t flags = 0;
  unsigned chunks = 0;
};

// One file being received from a client.
struct Incoming {
  FilePtr file;
  std::string path;
  std::string partial;
  uint64_t size = 0;
  uint64_t received = 0;
  uint32_t flags = 0;
  unsigned packets = 0;
};

// Download request fields, read from the back: the server file is left out
// when empty, so the layout is the one that consumes the body exactly.
struct DownloadAsk {
  std::string serverFile;
  uint32_t flags = 0;
  std::string before;  // the string in front of checkFlags
};

// `pre` pops what precedes checkFlags-and-file from the back (the message
// connection's trailing strings); the rest is [before] u32 flags [file].
std::optional<DownloadAsk> parseDownloadAsk(const Message& msg) {
  for (bool withFile : {true, false}) {
    Message copy = msg;
    DownloadAsk ask;
    if (withFile && !copy.popString(ask.serverFile)) continue;
    if (!copy.pop(ask.flags) || !copy.popString(ask.before) || !copy.body.empty()) continue;
    if (withFile && ask.serverFile.empty()) continue;
    return ask;
  }
  return std::nullopt;
}

}  // namespace

struct AsioTestServer::Impl {
  Options options;
  asio::io_context context;
  asio::executor_work_guard<asio::io_context::executor_type> work{asio::make_work_guard(context)};
  asio::ssl::context tls{asio::ssl::context::tls_server};
  asio::ip::tcp::acceptor messageAcceptor{context};
  asio::ip::tcp::acceptor fileAcceptor{context};
  std::thread thread;

  std::mutex mutex;  // guards everything below
  AsioTestStats stats;
  std::vector<int64_t> approvalDelays;
  std::map<std::string, std::pair<std::vector<std::string>, size_t>> listings;
  AsioTestFault fault = AsioTestFault::none;
  uint32_t nextClientId = 0;

  struct Session;
  std::set<std::shared_ptr<Session>> sessions;  // context thread only

  explicit Impl(Options o) : options(std::move(o)), nextClientId(options.firstClientId) {}

  template <typename F>
  void update(F&& change) {
    std::lock_guard<std::mutex> lock(mutex);
    change(stats);
  }
  AsioTestFault currentFault() {
    std::lock_guard<std::mutex> lock(mutex);
    return fault;
  }

  // --- a TLS connection with message framing -----------------------------------------
  struct Session : std::enable_shared_from_this<Session> {
    Impl& server;
    Stream stream;
    bool fileSide;
    bool validated = false;
    bool closed = false;
    std::deque<Message> writes;
    uint8_t header[zqv::net::kHeaderBytes] = {};
    uint8_t writeHeader[zqv::net::kHeaderBytes] = {};
    uint8_t challenge[8] = {};
    uint64_t challengeValue = 0;
    std::shared_ptr<Message> reading;
    asio::steady_timer closeTimer;
    // Message side: transfers by requestUid, approval asks, listing cursors.
    std::map<std::string, Outgoing> downloads;
    std::map<std::string, Incoming> uploads;
    std::map<std::string, unsigned> approvalAsks;
    std::map<std::string, size_t> listingCursors;
    // File side: at most one transfer at a time.
    std::optional<Outgoing> fileDownload;
    std::optional<Incoming> fileUpload;

    Session(Impl& s, asio::ip::tcp::socket socket, bool file)
        : server(s), stream(std::move(socket), s.tls), fileSide(file), closeTimer(s.context) {}

    void start() {
      asio::error_code ignored;
      stream.lowest_layer().set_option(asio::ip::tcp::no_delay(true), ignored);
      auto self = shared_from_this();
      stream.async_handshake(asio::ssl::stream_base::server, [self](const asio::error_code& ec) {
        if (ec) return self->close();
        if (self->fileSide) {
          self->server.update([](AsioTestStats& s) { ++s.fileConnections; });
          self->validated = true;
          self->readHeader();
        } else {
          self->sendChallenge();
        }
      });
    }

    void sendChallenge() {
      std::random_device random;
      challengeValue = (static_cast<uint64_t>(random()) << 32) | random();
      for (size_t i = 0; i < 8; ++i) challenge[i] = static_cast<uint8_t>(challengeValue >> (8 * i));
      auto self = shared_from_this();
      asio::async_write(stream, asio::buffer(challenge), [self](const asio::error_code& ec, size_t) {
        if (ec) return self->close();
        asio::async_read(self->stream, asio::buffer(self->challenge), [self](const asio::error_code& error, size_t) {
          if (error) return self->close();
          uint64_t answer = 0;
          for (size_t i = 0; i < 8; ++i) answer |= static_cast<uint64_t>(self->challenge[i]) << (8 * i);
          if (answer != asioValidationAnswer(self->challengeValue, self->server.options.keys)) {
            self->server.update([](AsioTestStats& s) { ++s.rejected; });
            return self->close();
          }
          self->server.update([](AsioTestStats& s) { ++s.validated; });
          self->validated = true;
          self->greet();
          self->readHeader();
        });
      });
    }

    void greet() {
      if (server.options.probeBeforeClientId) send(Message(ASIO_MSG_PROBE));
      if (server.options.sendClientId) {
        Message id(ASIO_MSG_CLIENT_ID);
        uint32_t clientId;
        {
          std::lock_guard<std::mutex> lock(server.mutex);
          clientId = server.nextClientId++;
        }
        id.push(clientId);
        send(std::move(id));
      }
    }

    void readHeader() {
      reading = std::make_shared<Message>();
      auto self = shared_from_this();
      asio::async_read(stream, asio::buffer(header), [self](const asio::error_code& ec, size_t) {
        if (ec) return self->peerGone(ec);
        self->reading->decodeHeader(self->header);
        self->reading->body.resize(self->reading->header.size);
        if (self->reading->body.empty()) return self->received();
        asio::async_read(self->stream, asio::buffer(self->reading->body),
                         [self](const asio::error_code& error, size_t) {
                           if (error) return self->peerGone(error);
                           self->received();
                         });
      });
    }

    void received() {
      auto msg = std::move(reading);
      if (fileSide)
        handleFile(*msg);
      else
        handleMessage(*msg);
      if (!closed) readHeader();
    }

    void send(Message msg) {
      if (closed) return;
      writes.push_back(std::move(msg));
      if (writes.size() == 1) writeFront();
    }

    void writeFront() {
      writes.front().encodeHeader(writeHeader);
      std::array<asio::const_buffer, 2> buffers{asio::buffer(writeHeader), asio::buffer(writes.front().body)};
      auto self = shared_from_this();
      asio::async_write(stream, buffers, [self](const asio::error_code& ec, size_t) {
        if (ec) return self->close();
        self->writes.pop_front();
        if (!self->writes.empty()) self->writeFront();
      });
    }

    // A clean close_notify from the client is answered with ours, but never
    // waited for longer than a second.
    void peerGone(const asio::error_code& ec) {
      if (ec != asio::error::eof || closed) return close();
      auto self = shared_from_this();
      closeTimer.expires_after(std::chrono::seconds(1));
      closeTimer.async_wait([self](const asio::error_code& error) {
        if (!error) self->close();
      });
      stream.async_shutdown([self](const asio::error_code&) { self->close(); });
    }

    void close() {
      if (closed) return;
      closed = true;
      asio::error_code ignored;
      closeTimer.cancel();
      stream.lowest_layer().shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
      stream.lowest_layer().close(ignored);
      downloads.clear();
      uploads.clear();
      server.sessions.erase(shared_from_this());
    }

    // --- message side ----------------------------------------------------------------
    void reply(uint32_t id, Message body, uint64_t notifyId) {
      body.header.id = id;
      body.push(notifyId);
      send(std::move(body));
    }

    void handleMessage(Message& msg) {
      switch (msg.header.id) {
        case ASIO_MSG_PROBE_ANSWER:
          server.update([](AsioTestStats& s) { ++s.probeAnswers; });
          return;
        case ASIO_MSG_LEAVING:
          server.update([](AsioTestStats& s) { ++s.leaving; });
          return;
        case ASIO_MSG_HEARTBEAT:
          server.update([](AsioTestStats& s) { ++s.heartbeats; });
          return;
        case ASIO_MSG_ECHO: {
          uint32_t b = 0;
          uint64_t a = 0;
          msg.pop(b);
          msg.pop(a);
          server.update([&](AsioTestStats& s) { s.echoes.emplace_back(a, b); });
          return;
        }
        case ASIO_MSG_POST: {
          std::string text;
          uint32_t code = 0;
          msg.popString(text);
          msg.pop(code);
          server.update([&](AsioTestStats& s) { s.posts.emplace_back(code, text); });
          return;
        }
        case ASIO_MSG_STATE_REPORT: {
          AsioTestReport report;
          msg.popString(report.transferId);
          msg.pop(report.code);
          msg.popString(report.text);
          msg.pop(report.value2);
          msg.pop(report.value3);
          server.update([&](AsioTestStats& s) { s.reports.push_back(report); });
          return;
        }
        case ASIO_MSG_REQUEST:
          return answerRequest(msg);
        default:
          break;
      }
      uint64_t notifyId = 0;
      if (!msg.pop(notifyId)) return;
      switch (msg.header.id) {
        case ASIO_MSG_UPLOAD_APPROVAL:
        case ASIO_MSG_DOWNLOAD_APPROVAL:
          return answerApproval(msg, notifyId);
        case ASIO_MSG_LIST_FOLDER:
          return answerListing(msg, notifyId);
        case ASIO_MSG_DOWNLOAD_REQUEST:
          return answerDownload(msg, notifyId);
        case ASIO_MSG_UPLOAD_PACKET:
          return answerUpload(msg, notifyId);
        default:
          return;
      }
    }

    void answerRequest(Message& msg) {
      // The notify id comes first in this request's body.
      std::string text;
      uint32_t code = 0;
      uint64_t leadingId = 0;
      msg.popString(text);
      msg.pop(code);
      msg.pop(leadingId);
      if (code == kAsioTestDropConnection) return close();
      if (code == kAsioTestUnknownNotify) {
        Message stray;
        stray.pushString("nobody asked");
        reply(ASIO_MSG_REQUEST, std::move(stray), leadingId + kAsioTestUnknownNotifyOffset);
      }
      Message answer;
      answer.pushString("answer " + std::to_string(code) + ":" + text);
      auto timer = std::make_shared<asio::steady_timer>(server.context);
      static thread_local std::mt19937 pauses{std::random_device{}()};
      timer->expires_after(std::chrono::microseconds(pauses() % 3000));
      auto self = shared_from_this();
      timer->async_wait([self, timer, answer = std::move(answer), leadingId](const asio::error_code&) mutable {
        self->reply(ASIO_MSG_REQUEST, std::move(answer), leadingId);
      });
    }

    void answerApproval(Message& msg, uint64_t notifyId) {
      std::string requestUid;
      msg.popString(requestUid);
      unsigned ask = approvalAsks[requestUid]++;
      std::optional<int64_t> delay;
      {
        std::lock_guard<std::mutex> lock(server.mutex);
        ++server.stats.approvalAsks;
        if (ask < server.approvalDelays.size()) delay = server.approvalDelays[ask];
      }
      // Past the scripted answers an empty body approves.
      Message answer;
      if (delay) answer.push(static_cast<uint64_t>(*delay));
      reply(msg.header.id, std::move(answer), notifyId);
    }

    void answerListing(Message& msg, uint64_t notifyId) {
      std::string requestUid;
      msg.popString(requestUid);
      auto cursor = listingCursors.find(requestUid);
      std::string folder;
      if (cursor == listingCursors.end()) {
        std::string empty;
        msg.popString(empty);
        msg.popString(folder);
        cursor = listingCursors.emplace(requestUid, 0).first;
      }
      std::vector<std::string> names;
      size_t pageSize = 1;
      {
        std::lock_guard<std::mutex> lock(server.mutex);
        if (!folder.empty()) listingFolder[requestUid] = folder;
        auto found = server.listings.find(listingFolder[requestUid]);
        if (found == server.listings.end()) {
          listingCursors.erase(cursor);
          return reply(ASIO_MSG_LIST_FAILED, Message(), notifyId);
        }
        names = found->second.first;
        pageSize = std::max<size_t>(1, found->second.second);
      }
      size_t first = cursor->second;
      size_t end = std::min(names.size(), first + pageSize);
      bool last = end == names.size();
      Message page;
      page.push(static_cast<uint8_t>(last ? 1 : 0));
      // The reader takes the list from the back: push the page reversed.
      for (size_t i = end; i > first; --i) page.pushString(names[i - 1]);
      page.push(static_cast<uint64_t>(end - first));
      cursor->second = end;
      if (last) listingCursors.erase(cursor);
      reply(ASIO_MSG_LIST_CHUNK, std::move(page), notifyId);
    }
    std::map<std::string, std::string> listingFolder;

    void answerDownload(Message& msg, uint64_t notifyId) {
      std::string requestUid;
      msg.popString(requestUid);
      auto known = downloads.find(requestUid);
      if (known == downloads.end()) {
        std::string transferJson;
        msg.popString(transferJson);
        auto ask = parseDownloadAsk(msg);
        std::string path = ask ? pathBelow(server.options.root, ask->serverFile) : "";
        Outgoing out;
        if (!path.empty()) out.file.reset(std::fopen(path.c_str(), "rb"));
        if (!out.file) {
          Message failed;
          failed.pushString("no such file on the server");
          return reply(ASIO_MSG_DOWNLOAD_FAILED, std::move(failed), notifyId);
        }
        out.path = path;
        out.flags = ask->flags;
        out.size = static_cast<uint64_t>(std::max<int64_t>(0, hlvFileSizeW(hlvUtf8ToWide(path))));
        Message start;
        start.push(out.size);
        reply(ASIO_MSG_DOWNLOAD_CHUNK, std::move(start), notifyId);
        if (out.size > 0) downloads.emplace(requestUid, std::move(out));
        return;
      }
      Message next = nextChunk(known->second);
      bool done = next.header.id != ASIO_MSG_DOWNLOAD_CHUNK;
      if (done) {
        server.update([](AsioTestStats& s) { ++s.filesServed; });
        downloads.erase(known);
      }
      reply(next.header.id, std::move(next), notifyId);
    }

    // The next download message of a file: 5020 with a chunk, or the last
    // (5022) with the checks, or 5021 under the midway fault.
    Message nextChunk(Outgoing& out) {
      AsioTestFault fault = server.currentFault();
      Message msg;
      if (fault == AsioTestFault::failMidway && out.chunks == 1) {
        msg.header.id = ASIO_MSG_DOWNLOAD_FAILED;
        msg.pushString("server disk error");
        return msg;
      }
      uint64_t remaining = out.size - out.sent;
      size_t n = static_cast<size_t>(std::min<uint64_t>(server.options.downloadChunk, remaining));
      std::vector<uint8_t> chunk(n);
      if (n > 0 && std::fread(chunk.data(), 1, n, out.file.get()) != n) chunk.clear();
      out.sent += chunk.size();
      ++out.chunks;
      bool last = out.sent >= out.size || (fault == AsioTestFault::shortFile && out.chunks == 2);
      if (!last) {
        msg.header.id = ASIO_MSG_DOWNLOAD_CHUNK;
        msg.pushBytes(chunk);
        return msg;
      }
      msg.header.id = ASIO_MSG_DOWNLOAD_LAST;
      pushChecks(msg, out.flags, out.path, out.size);
      msg.pushBytes(chunk);
      return msg;
    }

    // What the server says of a file at its end: SHA-1 (bit 0), size (bit 1).
    void pushChecks(Message& msg, uint32_t flags, const std::string& path, uint64_t size) {
      AsioTestFault fault = server.currentFault();
      if (flags & ASIO_CHECK_HASH)
        msg.pushString(fault == AsioTestFault::wrongHash ? std::string(40, '0') : sha1Of(path));
      if (flags & ASIO_CHECK_SIZE) msg.push(fault == AsioTestFault::wrongSize ? size + 1 : size);
    }

    void answerUpload(Message& msg, uint64_t notifyId) {
      std::string requestUid;
      msg.popString(requestUid);
      auto known = uploads.find(requestUid);
      if (known == uploads.end()) {
        std::string transferId, transferJson, serverFile;
        Incoming in;
        msg.popString(transferId);
        msg.popString(transferJson);
        msg.popString(serverFile);
        msg.pop(in.size);
        msg.pop(in.flags);
        in.path = pathBelow(server.options.root, serverFile);
        if (!in.path.empty() && hlvCreateDirectoriesW(hlvUtf8ToWide(in.path))) {
          in.partial = in.path + ".partial";
          in.file.reset(std::fopen(in.partial.c_str(), "wb"));
        }
        if (!in.file) {
          Message failed;
          failed.pushString("server cannot store the file");
          return reply(ASIO_MSG_UPLOAD_FAILED, std::move(failed), notifyId);
        }
        known = uploads.emplace(requestUid, std::move(in)).first;
      }
      std::vector<uint8_t> chunk;
      msg.popBytes(chunk);
      Message answer = takePacket(known->second, chunk);
      if (answer.header.id != ASIO_MSG_UPLOAD_ACCEPTED) uploads.erase(known);
      reply(answer.header.id, std::move(answer), notifyId);
    }

    // Stores one packet: 5015 while more is due, 5017 at the end, 5016 on
    // trouble (or the midway fault).
    Message takePacket(Incoming& in, const std::vector<uint8_t>& chunk) {
      Message answer;
      ++in.packets;
      bool refused = server.currentFault() == AsioTestFault::failMidway && in.packets == 2;
      if (refused || in.received + chunk.size() > in.size ||
          std::fwrite(chunk.data(), 1, chunk.size(), in.file.get()) != chunk.size()) {
        in.file.reset();
        std::remove(in.partial.c_str());
        answer.header.id = ASIO_MSG_UPLOAD_FAILED;
        answer.pushString(refused ? "server disk full" : "upload does not fit the announced size");
        return answer;
      }
      in.received += chunk.size();
      if (in.received < in.size) {
        answer.header.id = ASIO_MSG_UPLOAD_ACCEPTED;
        return answer;
      }
      in.file.reset();
      std::rename(in.partial.c_str(), in.path.c_str());
      server.update([](AsioTestStats& s) { ++s.filesReceived; });
      answer.header.id = ASIO_MSG_UPLOAD_COMPLETE;
      pushChecks(answer, in.flags, in.path, in.size);
      return answer;
    }

    // --- file side ---------------------------------------------------------------
    void handleFile(Message& msg) {
      if (fileDownload) {
        // Only acknowledgements are due while a download runs.
        uint32_t id = msg.header.id;
        server.update([id](AsioTestStats& s) { s.chunkAcks.push_back(id); });
        if (id == ASIO_MSG_PROBE && msg.body.empty()) sendFileChunk();
        return;
      }
      if (msg.header.id == ASIO_MSG_DOWNLOAD_REQUEST) return startFileDownload(msg);
      if (msg.header.id == ASIO_MSG_UPLOAD_PACKET) {
        if (fileUpload) return fileUploadPacket(msg);
        return startFileUpload(msg);
      }
    }

    void startFileDownload(Message& msg) {
      auto ask = parseDownloadAsk(msg);
      std::string path = ask ? pathBelow(server.options.root, ask->serverFile) : "";
      Outgoing out;
      if (!path.empty()) out.file.reset(std::fopen(path.c_str(), "rb"));
      if (!out.file) {
        Message failed(ASIO_MSG_DOWNLOAD_FAILED);
        failed.pushString("no such file on the server");
        return send(std::move(failed));
      }
      out.path = path;
      out.flags = ask->flags;
      out.size = static_cast<uint64_t>(std::max<int64_t>(0, hlvFileSizeW(hlvUtf8ToWide(path))));
      Message start(ASIO_MSG_DOWNLOAD_CHUNK);
      start.push(out.size);
      send(std::move(start));
      fileDownload = std::move(out);
      sendFileChunk();
    }

    void sendFileChunk() {
      Message next = nextChunk(*fileDownload);
      if (next.header.id != ASIO_MSG_DOWNLOAD_CHUNK) {
        if (next.header.id == ASIO_MSG_DOWNLOAD_LAST) server.update([](AsioTestStats& s) { ++s.filesServed; });
        fileDownload.reset();
      }
      send(std::move(next));
    }

    void startFileUpload(Message& msg) {
      std::string serverFile, transferJson;
      Incoming in;
      msg.popString(serverFile);
      msg.pop(in.size);
      msg.pop(in.flags);
      msg.popString(transferJson);
      in.path = pathBelow(server.options.root, serverFile);
      if (!in.path.empty() && hlvCreateDirectoriesW(hlvUtf8ToWide(in.path))) {
        in.partial = in.path + ".partial";
        in.file.reset(std::fopen(in.partial.c_str(), "wb"));
      }
      if (!in.file || in.size == 0) {
        Message failed(ASIO_MSG_UPLOAD_FAILED);
        failed.pushString("server cannot store the file");
        return send(std::move(failed));
      }
      fileUpload = std::move(in);
      send(Message(ASIO_MSG_UPLOAD_ACCEPTED));
    }

    void fileUploadPacket(Message& msg) {
      std::vector<uint8_t> chunk;
      msg.popBytes(chunk);
      Message answer = takePacket(*fileUpload, chunk);
      if (answer.header.id != ASIO_MSG_UPLOAD_ACCEPTED) fileUpload.reset();
      send(std::move(answer));
    }
  };

  void accept(asio::ip::tcp::acceptor& acceptor, bool fileSide) {
    acceptor.async_accept([this, &acceptor, fileSide](const asio::error_code& ec, asio::ip::tcp::socket socket) {
      if (ec) return;  // the acceptor was closed
      auto session = std::make_shared<Session>(*this, std::move(socket), fileSide);
      sessions.insert(session);
      session->start();
      accept(acceptor, fileSide);
    });
  }

  uint16_t listen(asio::ip::tcp::acceptor& acceptor) {
    asio::ip::tcp::endpoint endpoint(asio::ip::address_v4::loopback(), 0);
    acceptor.open(endpoint.protocol());
    acceptor.set_option(asio::socket_base::reuse_address(true));
    acceptor.bind(endpoint);
    acceptor.listen();
    return acceptor.local_endpoint().port();
  }

  // Runs on the context thread and waits for it.
  template <typename F>
  void onContext(F&& task) {
    std::promise<void> done;
    auto finished = done.get_future();
    asio::post(context, [&] {
      task();
      done.set_value();
    });
    finished.wait();
  }
};

AsioTestServer::AsioTestServer(Options options) : impl_(std::make_unique<Impl>(std::move(options))) {
  try {
    impl_->tls.set_options(asio::ssl::context::default_workarounds | asio::ssl::context::no_compression);
    SSL_CTX_set_min_proto_version(impl_->tls.native_handle(), TLS1_2_VERSION);
    impl_->tls.use_certificate_chain_file(impl_->options.certificatePath);
    impl_->tls.use_private_key_file(impl_->options.keyPath, asio::ssl::context::pem);
    uint16_t messagePort = impl_->listen(impl_->messageAcceptor);
    uint16_t filePort = impl_->listen(impl_->fileAcceptor);
    impl_->accept(impl_->messageAcceptor, false);
    impl_->accept(impl_->fileAcceptor, true);
    impl_->thread = std::thread([this] { impl_->context.run(); });
    messagePort_ = messagePort;
    filePort_ = filePort;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "asio test server: %s\n", e.what());
  }
}

AsioTestServer::~AsioTestServer() {
  if (impl_->thread.joinable()) {
    impl_->onContext([this] {
      asio::error_code ignored;
      impl_->messageAcceptor.close(ignored);
      impl_->fileAcceptor.close(ignored);
      auto open = impl_->sessions;
      for (auto& session : open) session->close();
    });
    impl_->context.stop();
    impl_->thread.join();
  }
}

void AsioTestServer::setApprovalDelays(std::vector<int64_t> delays) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->approvalDelays = std::move(delays);
}

void AsioTestServer::setListing(const std::string& folder, std::vector<std::string> names, size_t pageSize) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->listings[folder] = {std::move(names), pageSize};
}

void AsioTestServer::setFault(AsioTestFault fault) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->fault = fault;
}

void AsioTestServer::sendToClients(const Message& msg) {
  impl_->onContext([&] {
    for (auto& session : impl_->sessions)
      if (!session->fileSide && session->validated) session->send(msg);
  });
}

void AsioTestServer::dropClients() {
  impl_->onContext([&] {
    auto open = impl_->sessions;
    for (auto& session : open)
      if (!session->fileSide) session->close();
  });
}

AsioTestStats AsioTestServer::stats() {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return impl_->stats;
}

bool AsioTestServer::waitFor(const std::function<bool(const AsioTestStats&)>& condition,
                             std::chrono::milliseconds limit) {
  return waitUntil([&] { return condition(stats()); }, limit);
}
