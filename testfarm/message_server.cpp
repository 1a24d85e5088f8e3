#include "testfarm/message_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <set>

#include "halvex/container/container.h"
#include "halvex/container/container_list.h"
#include "halvex/core/alloc.h"
#include "halvex/core/settings.h"
#include "tarvelon/protocol/message.h"
#include "tarvelon/protocol/msg_types.h"
#include "tests/support/https_server.h"
#include "tests/support/test_env.h"

// ---------------------------------------------------------------------------
// Requests and replies

HLV_CONTAINER* TestFarmRequest::container() const {
  if (payload.empty()) return nullptr;
  return hlvContainerFromStreamBuf(payload.data(), payload.size());
}

TestFarmReply TestFarmReply::withStatus(uint32_t status) {
  TestFarmReply reply;
  reply.status = status;
  return reply;
}

TestFarmReply TestFarmReply::withContainer(HLV_CONTAINER* container, uint32_t status) {
  TestFarmReply reply = withStatus(status);
  size_t length = 0;
  uint8_t* stream = hlvContainerStreamCreate(container, &length);
  if (stream) reply.payload.assign(stream, stream + length);
  hlvContainerStreamFree(stream);
  return reply;
}

TestFarmReply TestFarmReply::withList(HLV_LIST* list, uint32_t status) {
  TestFarmReply reply = withStatus(status);
  size_t length = 0;
  uint8_t* stream = hlvContainerListStreamCreate(list, &length);
  if (stream) reply.payload.assign(stream, stream + length);
  hlvContainerStreamFree(stream);
  return reply;
}

namespace {

bool encodeReply(const TestFarmRequest& request, const TestFarmReply& reply, TARVELON_WIRE_MESSAGE* wire) {
  uint32_t type = reply.type ? reply.type : request.header.type;
  bool compress = reply.compression == TestFarmReply::kAlways ||
                  (reply.compression == TestFarmReply::kLikeClient && !tarvelonMsgTypeIsBulk(type));
  if (!tarvelonMsgEncode(type, reply.status, reply.param2, reply.payload.data(), reply.payload.size(), compress,
                         wire))
    return false;
  if (reply.corruptCrc) {
    // Flip bits of the CRC field, keeping it non-zero so that it is checked.
    wire->header[19] ^= 0x5A;
    if (!wire->header[16] && !wire->header[17] && !wire->header[18] && !wire->header[19]) wire->header[19] = 1;
  }
  return true;
}

std::vector<uint8_t> replyBytes(const TestFarmRequest& request, const TestFarmReply& reply) {
  if (!reply.raw.empty()) return reply.raw;
  if (!reply.inPlace.empty()) {
    std::vector<uint8_t> joined;
    for (std::span<const uint8_t> part : reply.inPlace) joined.insert(joined.end(), part.begin(), part.end());
    return joined;
  }
  TARVELON_WIRE_MESSAGE wire;
  if (!encodeReply(request, reply, &wire)) return {};
  std::vector<uint8_t> bytes(wire.header, wire.header + sizeof wire.header);
  bytes.insert(bytes.end(), wire.body, wire.body + wire.bodyLength);
  return bytes;
}

// Sends the reply whole. A large body goes out from where it lies, after its
// header, instead of being copied behind it first.
bool writeReply(TestFarmConnection& connection, const TestFarmRequest& request, const TestFarmReply& reply) {
  constexpr size_t kJoinedAtMost = 1 << 20;
  if (!reply.inPlace.empty()) {
    for (std::span<const uint8_t> part : reply.inPlace)
      if (!part.empty() && !connection.writeAll(part.data(), part.size())) return false;
    return true;
  }
  if (!reply.raw.empty() || reply.payload.size() <= kJoinedAtMost) {
    std::vector<uint8_t> bytes = replyBytes(request, reply);
    return connection.writeAll(bytes.data(), bytes.size());
  }
  TARVELON_WIRE_MESSAGE wire;
  if (!encodeReply(request, reply, &wire)) return true;  // nothing to send, as for a small reply
  return connection.writeAll(wire.header, sizeof wire.header) && connection.writeAll(wire.body, wire.bodyLength);
}

// Hands the client's message reader the header already read (kept as the
// request's raw header), then the rest from the connection.
class HeaderFirstReader {
 public:
  HeaderFirstReader(TestFarmConnection& connection, TestFarmRequest& request)
      : connection_(connection), request_(request) {}
  bool operator()(void* buffer, size_t size) {
    auto* at = static_cast<uint8_t*>(buffer);
    size_t fromHeader = std::min(size, TARVELON_MSG_HEADER_SIZE - used_);
    std::memcpy(at, request_.rawHeader.data() + used_, fromHeader);
    used_ += fromHeader;
    return fromHeader == size || connection_.readExact(at + fromHeader, size - fromHeader);
  }

 private:
  TestFarmConnection& connection_;
  TestFarmRequest& request_;
  size_t used_ = 0;
};

bool hasMessageMagic(const uint8_t* header) {
  return ((header[20] << 8) | header[21]) == TARVELON_MSG_MAGIC;
}

class PlainConnection : public TestFarmConnection {
 public:
  explicit PlainConnection(int fd) : fd_(fd) {}
  bool readExact(void* buffer, size_t size) override {
    auto* at = static_cast<uint8_t*>(buffer);
    while (size) {
      ssize_t n = recv(fd_, at, size, 0);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      at += n;
      size -= static_cast<size_t>(n);
    }
    return true;
  }
  bool writeAll(const void* bytes, size_t size) override {
    auto* at = static_cast<const uint8_t*>(bytes);
    while (size) {
      ssize_t n = send(fd_, at, size, MSG_NOSIGNAL);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      at += n;
      size -= static_cast<size_t>(n);
    }
    return true;
  }

 private:
  int fd_;
};

// Records leave through a buffer, flushed by each writeAll: a MiB goes out
// in a few large sends instead of a send per 16 KiB record, which spares
// the loopback a segment to take in for each record.
class TlsConnection : public TestFarmConnection {
 public:
  explicit TlsConnection(SSL* ssl) : ssl_(ssl) {
    BIO* socket = BIO_new_socket(SSL_get_fd(ssl), BIO_NOCLOSE);
    BIO* buffer = BIO_new(BIO_f_buffer());
    if (socket && buffer && BIO_set_write_buffer_size(buffer, kSendBuffer) == 1) {
      SSL_set0_wbio(ssl, BIO_push(buffer, socket));
    } else {
      BIO_free(socket);
      BIO_free(buffer);
    }
  }
  ~TlsConnection() override {
    SSL_shutdown(ssl_);
    BIO_flush(SSL_get_wbio(ssl_));
    SSL_free(ssl_);
  }
  bool readExact(void* buffer, size_t size) override {
    auto* at = static_cast<uint8_t*>(buffer);
    while (size) {
      size_t n = 0;
      if (SSL_read_ex(ssl_, at, size, &n) != 1) return false;
      at += n;
      size -= n;
    }
    return true;
  }
  bool writeAll(const void* bytes, size_t size) override {
    size_t n = 0;
    return size == 0 ||
           (SSL_write_ex(ssl_, bytes, size, &n) == 1 && n == size && BIO_flush(SSL_get_wbio(ssl_)) == 1);
  }

 private:
  static constexpr long kSendBuffer = 256 * 1024;
  SSL* ssl_;
};

}  // namespace

// ---------------------------------------------------------------------------
// The server loop

TestFarmServer::TestFarmServer() {
  handlers_[TARVELON_MSG_TYPE_CLOUD_ONLINE_CHECK] = [](const TestFarmRequest&) {
    return TestFarmReply::withStatus(1);
  };
}

TestFarmServer::~TestFarmServer() { stop(); }

bool TestFarmServer::listenLoopback() {
  listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener_ < 0) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  if (bind(listener_, reinterpret_cast<sockaddr*>(&address), size) != 0 || listen(listener_, 512) != 0 ||
      getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    close(listener_);
    listener_ = -1;
    return false;
  }
  port_ = ntohs(address.sin_port);
  return true;
}

void TestFarmServer::startAccepting() {
  if (listener_ >= 0) acceptThread_ = std::thread([this] { acceptLoop(); });
}

size_t TestFarmServer::openConnectionCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return clientFds_.size();
}

void TestFarmServer::acceptLoop() {
  while (!stop_) {
    pollfd p{listener_, POLLIN, 0};
    if (poll(&p, 1, 50) <= 0) continue;
    int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    std::lock_guard<std::mutex> lock(mutex_);
    if (stop_) {
      close(fd);
      break;
    }
    ++connections_;
    clientFds_.push_back(fd);
    reapFinishedLocked();
    threads_.emplace_back([this, fd] { serve(fd); });
  }
}

void TestFarmServer::serve(int fd) {
  std::unique_ptr<TestFarmConnection> connection = accept(fd);
  if (connection) {
    TestFarmConnectionHandler handler;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      handler = connectionHandler_;
    }
    if (handler)
      handler(*connection);
    else
      serveMessages(*connection);
  }
  connection.reset();
  std::lock_guard<std::mutex> lock(mutex_);
  std::erase(clientFds_, fd);
  close(fd);
  finished_.push_back(std::this_thread::get_id());
}

// Joins the connection threads that have ended, so that a long run of short
// connections keeps no more threads than are open at once.
void TestFarmServer::reapFinishedLocked() {
  for (std::thread::id id : finished_) {
    auto found = std::find_if(threads_.begin(), threads_.end(),
                              [id](const std::thread& t) { return t.get_id() == id; });
    if (found == threads_.end()) continue;
    found->join();
    threads_.erase(found);
  }
  finished_.clear();
}

void TestFarmServer::serveMessages(TestFarmConnection& connection) {
  static std::atomic<uint64_t> serials{0};
  const uint64_t serial = ++serials;
  while (!stop_) {
    TestFarmRequest request;
    request.connection = serial;
    if (!connection.readExact(request.rawHeader.data(), TARVELON_MSG_HEADER_SIZE)) return;
    if (!hasMessageMagic(request.rawHeader.data())) {
      TestFarmFrameHandler handler;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        handler = frameHandler_;
      }
      if (!handler || !handler(connection, request.rawHeader.data())) return;
      continue;
    }
    HeaderFirstReader reader(connection, request);
    size_t total = 0;
    uint8_t* message = tarvelonMsgRead(std::ref(reader), &total);
    if (!message) return;
    tarvelonMsgHeaderUnpack(request.rawHeader.data(), &request.header);
    const uint8_t* payload = tarvelonMsgPayloadOf(message);
    request.payload.assign(payload, payload + (total - TARVELON_MSG_HEADER_SIZE));
    hlvFree(message);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      size_t seen = receivedCounts_[request.header.type]++;
      auto limit = recordLimits_.find(request.header.type);
      if (limit == recordLimits_.end() || seen < limit->second) received_.push_back(request);
    }
    TestFarmReply reply = answer(request);
    if (reply.delayMs && !waitUnlessStopped(reply.delayMs)) return;
    if (reply.noReply) continue;
    if (reply.closeAfter >= 0) {
      std::vector<uint8_t> bytes = replyBytes(request, reply);
      size_t cut = std::min(bytes.size(), static_cast<size_t>(reply.closeAfter));
      connection.writeAll(bytes.data(), cut);
      return;
    }
    if (!writeReply(connection, request, reply)) return;
    if (reply.follow) {
      bool open = true;
      reply.follow([&](const TestFarmReply& next) {
        open = open && !stop_ && writeReply(connection, request, next);
        return open;
      });
      if (!open) return;
    }
  }
}

TestFarmReply TestFarmServer::answer(const TestFarmRequest& request) {
  TestFarmHandler handler;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = handlers_.find(request.header.type);
    if (found != handlers_.end()) handler = found->second;
  }
  return handler ? handler(request) : TestFarmReply::withStatus(2);
}

bool TestFarmServer::waitUnlessStopped(uint32_t ms) {
  std::unique_lock<std::mutex> lock(mutex_);
  return !stopped_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stop_.load(); });
}

void TestFarmServer::on(uint32_t type, TestFarmHandler handler) {
  std::lock_guard<std::mutex> lock(mutex_);
  handlers_[type] = std::move(handler);
}

void TestFarmServer::onConnection(TestFarmConnectionHandler handler) {
  std::lock_guard<std::mutex> lock(mutex_);
  connectionHandler_ = std::move(handler);
}

void TestFarmServer::onForeignFrame(TestFarmFrameHandler handler) {
  std::lock_guard<std::mutex> lock(mutex_);
  frameHandler_ = std::move(handler);
}

std::vector<TestFarmRequest> TestFarmServer::received() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return received_;
}

size_t TestFarmServer::receivedCount(uint32_t type) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto found = receivedCounts_.find(type);
  return found == receivedCounts_.end() ? 0 : found->second;
}

void TestFarmServer::recordAtMost(uint32_t type, size_t limit) {
  std::lock_guard<std::mutex> lock(mutex_);
  recordLimits_[type] = limit;
}

void TestFarmServer::stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stop_.exchange(true) && listener_ < 0) return;
    for (int fd : clientFds_) shutdown(fd, SHUT_RDWR);
  }
  stopped_.notify_all();
  if (acceptThread_.joinable()) acceptThread_.join();
  std::vector<std::thread> threads;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    threads.swap(threads_);
  }
  for (std::thread& t : threads) t.join();
  if (listener_ >= 0) close(listener_);
  listener_ = -1;
}

// ---------------------------------------------------------------------------
// TLS

namespace {

// The certificate folders of the TLS servers alive now.
struct LiveFolders {
  std::mutex mutex;
  std::set<std::string> paths;
};

LiveFolders& liveFolders() {
  static LiveFolders* folders = new LiveFolders;  // read by the signal thread until the end
  return *folders;
}

}  // namespace

void testFarmRemoveFoldersOnSignals() {
  static std::once_flag once;
  std::call_once(once, [] {
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGTERM);
    // Every thread started from here on inherits the mask: only the wait
    // below takes the signals.
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);
    std::thread([stop] {
      int received = 0;
      sigwait(&stop, &received);
      {
        LiveFolders& folders = liveFolders();
        std::lock_guard<std::mutex> lock(folders.mutex);
        std::error_code ignored;
        for (const std::string& path : folders.paths) std::filesystem::remove_all(path, ignored);
      }
      std::signal(received, SIG_DFL);
      sigset_t only;
      sigemptyset(&only);
      sigaddset(&only, received);
      pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
      raise(received);
    }).detach();
  });
}

TestFarmTlsServer::TestFarmTlsServer(const std::string& altNames) : folder_(std::make_unique<TempDir>()) {
  // A client that goes away mid-answer must not end the process: TLS writes
  // to its socket cannot ask for MSG_NOSIGNAL.
  std::signal(SIGPIPE, SIG_IGN);
  const std::string& dir = folder_->path();
  {
    std::lock_guard<std::mutex> lock(liveFolders().mutex);
    liveFolders().paths.insert(dir);
  }
  if (!TestCertificates::makeAuthority(dir)) return;
  std::string name = "server";
  if (!altNames.empty()) {
    name = "named";
    if (!TestCertificates::makeServer(dir, name, altNames)) return;
  }
  SSL_CTX* context = SSL_CTX_new(TLS_server_method());
  if (!context) return;
  SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
  if (SSL_CTX_use_certificate_chain_file(context, (dir + "/" + name + ".pem").c_str()) != 1 ||
      SSL_CTX_use_PrivateKey_file(context, (dir + "/" + name + ".key").c_str(), SSL_FILETYPE_PEM) != 1) {
    SSL_CTX_free(context);
    return;
  }
  context_ = context;
  dropAllButCaFile();
  if (listenLoopback()) startAccepting();
}

// The keys live in the context from here on: only the CA file, which clients
// are pointed at, stays in the folder until the server goes.
void TestFarmTlsServer::dropAllButCaFile() {
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(folder_->path(), ignored))
    if (entry.path().filename() != "ca.pem") std::filesystem::remove(entry.path(), ignored);
}

TestFarmTlsServer::~TestFarmTlsServer() {
  stop();
  SSL_CTX_free(static_cast<SSL_CTX*>(context_));
  std::lock_guard<std::mutex> lock(liveFolders().mutex);
  liveFolders().paths.erase(folder_->path());
  folder_.reset();
}

std::string TestFarmTlsServer::caFile() const { return folder_->file("ca.pem"); }

void TestFarmTlsServer::trustForClient() const {
  hlvSettingOverride(HLV_SETTING_TLS_CA_FILE, caFile().c_str());
}

std::unique_ptr<TestFarmConnection> TestFarmTlsServer::accept(int fd) {
  SSL* ssl = SSL_new(static_cast<SSL_CTX*>(context_));
  if (!ssl) return nullptr;
  SSL_set_fd(ssl, fd);
  if (SSL_accept(ssl) != 1) {
    ERR_clear_error();
    SSL_free(ssl);
    return nullptr;
  }
  return std::make_unique<TlsConnection>(ssl);
}

// ---------------------------------------------------------------------------
// Plain TCP

TestFarmTrayServer::TestFarmTrayServer() {
  if (listenLoopback()) startAccepting();
}

TestFarmTrayServer::~TestFarmTrayServer() { stop(); }

std::unique_ptr<TestFarmConnection> TestFarmTrayServer::accept(int fd) {
  return std::make_unique<PlainConnection>(fd);
}
